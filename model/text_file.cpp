// Text files opened as forms: UTF-8 to code page 437 through iconv.
#include "model/text_file.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "console/cp437.h"
#include "console/letters.h"

namespace {

// The characters of valid UTF-8 `bytes` as UTF-32; false when the bytes are
// no valid UTF-8 (or iconv is not there).
bool DecodeUtf8(std::string_view bytes, std::u32string& out) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> wide(bytes.size() * 4 + 4);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outPtr = wide.data();
  size_t outLeft = wide.size();
  const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1) || inLeft != 0) return false;
  const size_t count = static_cast<size_t>(outPtr - wide.data()) / 4;
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const auto* b = reinterpret_cast<const uint8_t*>(wide.data() + i * 4);
    out[i] = static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  }
  return true;
}

// Appends the code page 437 form of one character of a UTF-8 text file.
void AppendCharacter(char32_t ch, std::string& out, int& replaced) {
  if (ch < 128) {
    out += static_cast<char>(ch);
    return;
  }
  if (ch == U'\u00DF') {
    out += "ss";
    return;
  }
  const int code = UnicodeToCp437(ch);
  if (code < 32 || IsMarkerLetter(static_cast<uint8_t>(code))) {
    out += '?';
    ++replaced;
    return;
  }
  out += static_cast<char>(code);
}

}  // namespace

std::string TextFileAsCp437(std::string_view bytes, TextFileNote& note) {
  note = TextFileNote{};
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<uint8_t>(c) < 128; });
  std::u32string chars;
  if (ascii || !DecodeUtf8(bytes, chars)) return std::string(bytes);
  note.utf8 = true;
  std::string out;
  out.reserve(bytes.size());
  for (char32_t ch : chars) AppendCharacter(ch, out, note.replaced);
  return out;
}

std::string TextFileNoteText(const TextFileNote& note) {
  if (!note.utf8 || note.replaced == 0) return {};
  // Short enough for the bottom line beside the cursor counters.
  return "Read as UTF-8; " + std::to_string(note.replaced) +
         (note.replaced == 1 ? " character" : " characters") + " it cannot take became \"?\"";
}
