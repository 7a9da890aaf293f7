// The printer-codes file as text: writing its fields out as lines
// "description = codes" and reading such lines back into the file's blocks.
#include "model/printer_codes_text.h"

#include <cstdio>

#include "console/cp437.h"
#include "console/system.h"
#include "model/settings.h"

namespace {

constexpr size_t kTitleOffset = 1, kTitleSize = 21, kHeadingOffset = 22, kFieldsOffset = 32,
                 kFieldSize = 10, kEntries = 30;
constexpr size_t kBlock = kPrinterCodeBlockSize;

// The key whose marker stands for entry 1..30, as F8 labels it.
std::string KeyName(int entry) {
  if (entry <= 10) return "Alt-" + std::to_string(entry % 10);
  if (entry <= 20) return "Alt-F" + std::to_string(entry - 10);
  return "Shift-F" + std::to_string(entry - 20);
}

// `size` bytes of the file from `offset`, zero where it is short, without
// the blanks and NULs around them.
std::string Field(std::string_view file, size_t offset, size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size && offset + i < file.size(); ++i) out[i] = file[offset + i];
  return TrimSpacesAndNuls(out);
}

// Code bytes as text: printable ASCII as it is, escapes for the rest.
std::string Escaped(const std::string& code) {
  std::string out;
  for (unsigned char c : code) {
    if (c == 27) {
      out += "\\e";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c >= 32 && c <= 126) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The value of a hexadecimal digit, -1 for another character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a code written with escapes; false with `error` for an
// escape that is none.
bool Unescaped(const std::string& text, std::string& code, std::string& error) {
  code.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      code += text[i];
      continue;
    }
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == 'e' || next == 'E') {
      code += '\x1B';
      ++i;
    } else if (next == '\\') {
      code += '\\';
      ++i;
    } else if ((next == 'x' || next == 'X') && i + 3 < text.size() &&
               HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
      code += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
      i += 3;
    } else {
      error = "\"\\" + std::string(1, next) + "\" is no escape (\\e, \\\\ or \\xHH)";
      return false;
    }
  }
  return true;
}

// A UTF-8 text in code page 437; false for bytes that are no UTF-8 and for
// characters code page 437 lacks.
bool InCp437(const std::string& utf8, std::string& out) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const int code = Utf8ToCp437(std::string_view(utf8).substr(i, length));
    if (code <= 0) return false;
    out += static_cast<char>(code);
    i += length;
  }
  return true;
}

// The text without blanks and tabs at its ends.
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Puts `value` (at most `size` bytes) blank-padded into the file at `offset`.
void PutField(std::string& file, size_t offset, size_t size, const std::string& value) {
  std::string cell = value;
  cell.resize(size, ' ');
  file.replace(offset, size, cell);
}

// One line split at its first "=": both sides trimmed; false without "=".
bool SplitPair(std::string_view line, std::string& left, std::string& right) {
  const size_t at = line.find('=');
  if (at == std::string_view::npos) return false;
  left = Trimmed(line.substr(0, at));
  right = Trimmed(line.substr(at + 1));
  return true;
}

// Reads the "A = B" of a title or heading line into both blocks' fields.
bool ReadTitles(const std::string& value, size_t offset, size_t size, std::string& file,
                std::string& error) {
  std::string a = value, b;
  if (size_t at = value.find('='); at != std::string::npos) {
    a = Trimmed(std::string_view(value).substr(0, at));
    b = Trimmed(std::string_view(value).substr(at + 1));
  }
  std::string a437, b437;
  if (!InCp437(a, a437) || !InCp437(b, b437)) {
    error = "is not UTF-8 text of code page 437 characters";
    return false;
  }
  if (a437.size() > size || b437.size() > size) {
    error = "holds more than " + std::to_string(size) + " characters";
    return false;
  }
  PutField(file, offset, size, a437);
  PutField(file, kBlock + offset, size, b437);
  return true;
}

}  // namespace

// The file's fields as lines; see printer_codes_text.h.
std::string PrinterCodesText(std::string_view file) {
  std::string out =
      "# Printer codes (CB-Ptr.Xfg), as cobalt-k --printer-codes FILE reads them back.\n"
      "# One line for each of the 30 codes, in the order F8 lists them:\n"
      "#   description = codes\n"
      "# In the codes \\e is the escape character, \\\\ a backslash, \\xHH any byte.\n";
  auto pair = [&](size_t offset, size_t size) {
    return Cp437ToUtf8(Field(file, offset, size)) + " = " +
           Cp437ToUtf8(Field(file, kBlock + offset, size));
  };
  out += "title = " + pair(kTitleOffset, kTitleSize) + "\n";
  out += "heading = " + pair(kHeadingOffset, kFieldSize) + "\n";
  for (size_t entry = 1; entry <= kEntries; ++entry) {
    const size_t offset = kFieldsOffset + (entry - 1) * kFieldSize;
    out += "# " + KeyName(static_cast<int>(entry)) + "\n";
    out += Cp437ToUtf8(Field(file, offset, kFieldSize)) + " = " +
           Escaped(Field(file, kBlock + offset, kFieldSize)) + "\n";
  }
  return out;
}

// The file's bytes from the lines; see printer_codes_text.h.
bool PrinterCodesFromText(std::string_view text, std::string& file, std::string& error) {
  std::string bytes(2 * kBlock, '\0');
  for (size_t block = 0; block < 2; ++block) {
    PutField(bytes, block * kBlock + kTitleOffset, kTitleSize, "");
    PutField(bytes, block * kBlock + kHeadingOffset, kFieldSize, "");
  }
  size_t entries = 0, lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    const std::string trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    std::string left, right;
    if (!SplitPair(trimmed, left, right)) {
      error = where + "no \"=\" between the description and the codes";
      return false;
    }
    if (entries == 0 && (left == "title" || left == "heading")) {
      const bool title = left == "title";
      if (!ReadTitles(right, title ? kTitleOffset : kHeadingOffset,
                      title ? kTitleSize : kFieldSize, bytes, error)) {
        error = where + "the " + left + " " + error;
        return false;
      }
      continue;
    }
    if (++entries > kEntries) {
      error = where + "a code past the 30th";
      return false;
    }
    std::string description, code;
    if (!InCp437(left, description)) {
      error = where + "the description is not UTF-8 text of code page 437 characters";
      return false;
    }
    if (description.size() > kFieldSize) {
      error = where + "the description holds more than 10 characters";
      return false;
    }
    if (!Unescaped(right, code, error)) {
      error = where + error;
      return false;
    }
    if (code.size() > kFieldSize) {
      error = where + "the codes take " + std::to_string(code.size()) +
              " bytes; an entry holds at most 10";
      return false;
    }
    const size_t offset = kFieldsOffset + (entries - 1) * kFieldSize;
    PutField(bytes, offset, kFieldSize, description);
    PutField(bytes, kBlock + offset, kFieldSize, code);
  }
  if (entries != kEntries) {
    error = "the text holds " + std::to_string(entries) +
            (entries == 1 ? " code" : " codes") + "; the file needs all 30 (\" = \" for an empty one)";
    return false;
  }
  file = std::move(bytes);
  return true;
}
