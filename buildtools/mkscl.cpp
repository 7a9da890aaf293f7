// Builds the screen library file (COBALT-K.SCL) from readable screen sources.
//
// Usage: mkscl OUTPUT.SCL SOURCE.scr...
//
// A source file holds one or more screens. Lines starting with "#" are
// comments; blank lines outside the grids are ignored.
//
//   screen FILE3          the screen's name, 1 to 8 characters
//   rect 1 1 16 31        top, left, bottom, right on the 80-column screen
//   text File menu        optional: the 15-character text of the entry
//   value 0               optional: the 16-bit value of the entry
//   colour . 112          a legend character and the attribute it stands for
//   colour h 116          (foreground + 16 * background); the first one is
//                         the default colour
//   cells                 then one line per screen row: "|" + exactly
//   |...|                 right - left + 1 characters (UTF-8, code page 437
//                         glyphs such as ┌─┐│▒) + "|"
//   colours               optional, then one line per row: "|" + legend
//   |...|                 characters; a short row or a blank takes the
//                         default colour
//
// The output is the library format the program reads: record 1 a header,
// records 2..101 the index of 37-byte entries (blank after the last screen),
// then each screen's cells as 16-bit words (character, attribute), where
// four or more equal cells in a row become a run (0x001A, count, cell).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace {

constexpr int kRecord = 37;
constexpr int kIndexEntries = 100;
constexpr uint16_t kRunEscape = 0x001A;

struct Screen {
  std::string name, text;
  int top = 0, left = 0, bottom = 0, right = 0, value = 0;
  std::vector<std::vector<int>> chars, attrs;
};

// An error at a line of a source file.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

// Splits a UTF-8 text into its characters, each as a code page 437 code.
std::vector<int> DecodeRow(const std::string& utf8, const std::string& file, int line) {
  std::vector<int> codes;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char lead = utf8[i];
    size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + len > utf8.size()) Fail(file, line, "broken UTF-8");
    int code = Utf8ToCp437(std::string_view(utf8).substr(i, len));
    if (code < 0) Fail(file, line, "character without a code page 437 glyph: " + utf8.substr(i, len));
    codes.push_back(code);
    i += len;
  }
  return codes;
}

// The text between the first and the last "|" of a grid line.
std::string GridText(const std::string& line, const std::string& file, int n, bool needClose) {
  size_t open = line.find('|');
  if (open == std::string::npos) Fail(file, n, "grid line must start with |");
  size_t close = line.rfind('|');
  if (close == open) {
    if (needClose) Fail(file, n, "grid line must end with |");
    return line.substr(open + 1);
  }
  return line.substr(open + 1, close - open - 1);
}

// Reads every screen of one source file.
std::vector<Screen> ReadSource(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file + ": cannot open");
  std::vector<Screen> screens;
  std::map<char, int> legend;
  char defaultKey = 0;
  std::string line;
  int n = 0;

  // Reads the rows of a grid section into `rows` (chars) or as legend keys.
  auto readGrid = [&](Screen& s, bool colours) {
    int height = s.bottom - s.top + 1, width = s.right - s.left + 1;
    for (int r = 0; r < height; ++r) {
      if (!std::getline(in, line)) Fail(file, n, "grid ends early");
      ++n;
      if (!colours) {
        std::vector<int> row = DecodeRow(GridText(line, file, n, true), file, n);
        if (int(row.size()) != width)
          Fail(file, n, "row has " + std::to_string(row.size()) + " cells, rectangle is " +
                            std::to_string(width) + " wide");
        s.chars.push_back(row);
      } else {
        std::string keys = GridText(line, file, n, false);
        if (int(keys.size()) > width) Fail(file, n, "colour row is wider than the rectangle");
        std::vector<int>& row = s.attrs[r];
        for (size_t c = 0; c < keys.size(); ++c) {
          char k = keys[c] == ' ' ? defaultKey : keys[c];
          auto it = legend.find(k);
          if (it == legend.end()) Fail(file, n, std::string("colour key not in the legend: ") + k);
          row[c] = it->second;
        }
      }
    }
  };

  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "screen") {
      Screen s;
      words >> s.name;
      if (s.name.empty() || s.name.size() > 8) Fail(file, n, "screen name must have 1 to 8 characters");
      screens.push_back(s);
      legend.clear();
      defaultKey = 0;
      continue;
    }
    if (screens.empty()) Fail(file, n, "expected a screen line first");
    Screen& s = screens.back();
    if (word == "rect") {
      if (!(words >> s.top >> s.left >> s.bottom >> s.right) || s.top < 1 || s.left < 1 ||
          s.bottom < s.top || s.right < s.left || s.bottom > 50 || s.right > 80)
        Fail(file, n, "rect needs top left bottom right within 50 x 80");
    } else if (word == "text") {
      std::getline(words >> std::ws, s.text);
      if (s.text.size() > 15) Fail(file, n, "text is longer than 15 characters");
    } else if (word == "value") {
      words >> s.value;
    } else if (word == "colour") {
      std::string key;
      int attr = -1;
      words >> key >> attr;
      if (key.size() != 1 || attr < 0 || attr > 255) Fail(file, n, "colour needs a key character and 0..255");
      legend[key[0]] = attr;
      if (!defaultKey) defaultKey = key[0];
    } else if (word == "cells") {
      if (s.top == 0) Fail(file, n, "rect must come before cells");
      if (!defaultKey) Fail(file, n, "at least one colour must come before cells");
      readGrid(s, false);
      s.attrs.assign(s.chars.size(), std::vector<int>(s.right - s.left + 1, legend[defaultKey]));
    } else if (word == "colours") {
      if (s.chars.empty()) Fail(file, n, "cells must come before colours");
      readGrid(s, true);
    } else {
      Fail(file, n, "unknown line: " + word);
    }
  }
  for (const Screen& s : screens)
    if (s.chars.empty()) throw std::runtime_error(file + ": screen " + s.name + " has no cells");
  return screens;
}

// The cell words of a screen, with runs of four or more equal cells.
std::vector<uint16_t> EncodeCells(const Screen& s) {
  std::vector<uint16_t> words;
  for (size_t r = 0; r < s.chars.size(); ++r) {
    const auto& chars = s.chars[r];
    for (size_t c = 0; c < chars.size();) {
      uint16_t cell = uint16_t(chars[c] | (s.attrs[r][c] << 8));
      size_t run = 1;
      while (c + run < chars.size() && run < 80 &&
             uint16_t(chars[c + run] | (s.attrs[r][c + run] << 8)) == cell)
        ++run;
      if (run >= 4 || cell == kRunEscape) {
        words.insert(words.end(), {kRunEscape, uint16_t(run), cell});
      } else {
        words.insert(words.end(), run, cell);
      }
      c += run;
    }
  }
  return words;
}

// Appends a little-endian integer of `bytes` bytes.
void PutLE(std::string& out, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkscl OUTPUT.SCL SOURCE.scr...\n");
    return 2;
  }
  try {
    std::vector<Screen> screens;
    for (int i = 2; i < argc; ++i)
      for (Screen& s : ReadSource(argv[i])) screens.push_back(std::move(s));
    if (screens.size() > size_t(kIndexEntries)) throw std::runtime_error("more than 100 screens");

    std::string out(size_t(kRecord) * (kIndexEntries + 1), '\0');
    const std::string header = "Cobalt-K screen library";
    out.replace(0, header.size(), header);
    std::map<std::string, bool> seen;
    for (size_t i = 0; i < screens.size(); ++i) {
      const Screen& s = screens[i];
      std::string upper = s.name;
      for (char& c : upper) c = char(std::toupper((unsigned char)c));
      if (seen[upper]) throw std::runtime_error("screen " + s.name + " defined twice");
      seen[upper] = true;
      std::vector<uint16_t> words = EncodeCells(s);
      if (words.size() > 32767) throw std::runtime_error("screen " + s.name + " is too large");
      size_t at = size_t(kRecord) * (i + 1);
      std::string name = upper + std::string(8 - upper.size(), ' ');
      std::string text = s.text + std::string(15 - s.text.size(), ' ');
      out.replace(at, 8, name);
      out.replace(at + 8, 15, text);
      PutLE(out, at + 23, uint32_t(out.size() + 1), 4);
      out[at + 27] = char(s.top);
      out[at + 28] = char(s.left);
      out[at + 29] = char(s.bottom);
      out[at + 30] = char(s.right);
      PutLE(out, at + 31, uint32_t(words.size()), 2);
      PutLE(out, at + 33, uint32_t(uint16_t(s.value)), 2);
      for (uint16_t w : words) {
        out.push_back(char(w & 0xFF));
        out.push_back(char(w >> 8));
      }
    }
    std::string tmp = std::string(argv[1]) + ".tmp";
    {
      std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
      f.write(out.data(), std::streamsize(out.size()));
      if (!f) throw std::runtime_error(tmp + ": cannot write");
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) throw std::runtime_error(std::string(argv[1]) + ": cannot write");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkscl: %s\n", e.what());
    return 1;
  }
  return 0;
}
