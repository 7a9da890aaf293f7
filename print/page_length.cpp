// The laser page length of a landscape print: reading the user's answer and
// the bytes that select the paper and the length.
#include "print/page_length.h"

#include <cctype>
#include <string>

namespace {

// The page length in lines of a command "&lNP", 0 when it is none.
int LinesOf(std::string_view code) {
  if (code.size() < 4 || code.substr(0, 2) != "&l" || code.back() != 'P') return 0;
  const std::string_view digits = code.substr(2, code.size() - 3);
  if (digits.size() > 3) return 0;
  int lines = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    lines = lines * 10 + (c - '0');
  }
  return lines;
}

}  // namespace

const char* const kPageLengthHint =
    "Type &l, the lines (1 to 255) and P, or letter, legal or a4.";

// Reads a page-length answer; see page_length.h.
bool ReadPageLength(std::string_view answer, std::string& code) {
  while (!answer.empty() && answer.front() == ' ') answer.remove_prefix(1);
  while (!answer.empty() && answer.back() == ' ') answer.remove_suffix(1);
  std::string word(answer);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "letter") code = "&l66P";
  else if (word == "legal") code = "&l84P";
  else if (word == "a4") code = "&l70P";
  else if (const int lines = LinesOf(answer); lines >= 1 && lines <= 255)
    code = "&l" + std::to_string(lines) + "P";
  else
    return false;
  return true;
}

// Paper size, then page length; see page_length.h.
std::string PageLengthBytes(const std::string& code) {
  if (code.empty()) return {};
  std::string bytes;
  const int lines = LinesOf(code);
  if (lines == 66) bytes = "\x1B&l2A";
  if (lines == 84) bytes = "\x1B&l3A";
  if (lines == 70) bytes = "\x1B&l26A";
  return bytes + "\x1B" + code;
}
