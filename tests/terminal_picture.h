// A small terminal for the tests: it applies the escape sequences the
// terminal writer sends (cursor moves, erases, SGR colours, the line-drawing
// set) to a grid of cells, so that a test can compare what a terminal would
// show with the screen model.
#pragma once

#include <string>
#include <vector>

#include "console/cp437.h"

namespace test {

// Models a terminal's screen as a grid of cells. Apply walks the bytes, handing escape sequences
// to Escape and printable characters to Put, which stamps the current colours and effects on the
// cell it writes. The cursor, the pending wrap, the character set and the colours carry over from
// one Apply call to the next, so frames have to be applied in the order they were sent. A sequence
// cut off at the end of one call is dropped, not resumed by the next.
struct PictureCell {
  std::string glyph = " ";
  std::string fg = "default", bg = "default";
  bool bold = false, italic = false, underline = false;
  bool operator==(const PictureCell&) const = default;
};

class TerminalPicture {
 public:
  TerminalPicture(int rows = 25, int cols = 80) : rows_(rows), cols_(cols), cells_(rows * cols) {}

  // Applies the bytes a frame sent.
  void Apply(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = Escape(bytes, i + 1);
      } else if (c == '\r') {
        col_ = 1, ++i;
      } else if (c == '\n') {
        // A line feed keeps the column, and on the last row the cursor stays put: nothing scrolls.
        row_ = std::min(row_ + 1, rows_), ++i;
      } else if (c < 0x20) {
        ++i;
      } else {
        // The lead byte tells how many bytes make up one cell's glyph: U+2500 starts with 0xE2, so
        // three bytes are taken together.
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string glyph = bytes.substr(i, length);
        if (lineDrawing_ && length == 1) glyph = LineDrawingGlyph(glyph[0]);
        Put(glyph);
        i += length;
      }
    }
  }

  // Rows and columns count from 1: with 80 columns, row 2, column 1 is index 80. Both must lie on
  // the grid, as nothing checks them here.
  const PictureCell& At(int row, int col) const { return cells_[(row - 1) * cols_ + (col - 1)]; }
  // The glyphs of a row (UTF-8), trailing blanks kept.
  std::string RowText(int row) const {
    std::string s;
    for (int c = 1; c <= cols_; ++c) s += At(row, c).glyph;
    return s;
  }
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  // The Unicode glyph of a VT100 line-drawing character.
  static std::string LineDrawingGlyph(char c) {
    switch (c) {
      case 'q': return "\u2500";
      case 'x': return "\u2502";
      case 'l': return "\u250C";
      case 'k': return "\u2510";
      case 'm': return "\u2514";
      case 'j': return "\u2518";
      case 't': return "\u251C";
      case 'u': return "\u2524";
      case 'w': return "\u252C";
      case 'v': return "\u2534";
      case 'n': return "\u253C";
      case '0': return "\u2588";
      default: return std::string(1, c);
    }
  }

  void Put(const std::string& glyph) {
    // The wrap is delayed: a glyph in the last column leaves the cursor there, and only the next
    // glyph moves to column 1 of the row below. A full row therefore doesn't move the cursor down
    // by itself.
    if (pendingWrap_) {
      col_ = 1;
      row_ = std::min(row_ + 1, rows_);
      pendingWrap_ = false;
    }
    PictureCell& cell = cells_[(row_ - 1) * cols_ + (col_ - 1)];
    cell.glyph = glyph;
    cell.fg = fg_;
    cell.bg = bg_;
    cell.bold = bold_;
    cell.italic = italic_;
    cell.underline = underline_;
    if (col_ == cols_) pendingWrap_ = true;
    else ++col_;
  }

  // Erased cells lose their effects and foreground but take the current background. A range past
  // the right edge is cut off.
  void Erase(int row, int from, int to) {
    for (int c = from; c <= to && c <= cols_; ++c) {
      PictureCell& cell = cells_[(row - 1) * cols_ + (c - 1)];
      cell = PictureCell{};
      cell.bg = bg_;
    }
  }

  // Reads one escape sequence from `at` (after the Esc); returns where the
  // next byte is.
  size_t Escape(const std::string& b, size_t at) {
    if (at >= b.size()) return at;
    if (b[at] == '(') {
      // "(0" switches line drawing on; any other set, such as "(B", switches it off.
      lineDrawing_ = at + 1 < b.size() && b[at + 1] == '0';
      return at + 2;
    }
    if (b[at] != '[') return at + 1;
    size_t i = at + 1;
    std::string params;
    while (i < b.size() && (b[i] < 0x40 || b[i] > 0x7E)) params += b[i++];
    if (i >= b.size()) return i;
    char final = b[i++];
    // A colour change between two glyphs keeps the pending wrap; every other sequence that ends
    // here cancels it.
    pendingWrap_ = pendingWrap_ && final == 'm';
    std::vector<int> n;
    bool question = !params.empty() && params[0] == '?';
    {
      std::string p = question ? params.substr(1) : params;
      size_t s = 0;
      // Using <= gives even an empty parameter string one entry, -1, so a bare "m" still reaches
      // Sgr as a reset. "1;;4" becomes 1, -1, 4.
      while (s <= p.size()) {
        size_t e = p.find(';', s);
        if (e == std::string::npos) e = p.size();
        std::string part = p.substr(s, e - s);
        n.push_back(part.empty() || part.find_first_not_of("0123456789") != std::string::npos
                        ? -1
                        : std::stoi(part));
        s = e + 1;
      }
    }
    // A missing, empty or zero parameter takes the default, so "0C" moves one column like "C".
    auto arg = [&](size_t k, int dflt) { return k < n.size() && n[k] > 0 ? n[k] : dflt; };
    switch (final) {
      case 'H': row_ = arg(0, 1), col_ = arg(1, 1); break;
      case 'A': row_ = std::max(1, row_ - arg(0, 1)); break;
      case 'B': row_ = std::min(rows_, row_ + arg(0, 1)); break;
      case 'C': col_ = std::min(cols_, col_ + arg(0, 1)); break;
      case 'D': col_ = std::max(1, col_ - arg(0, 1)); break;
      case 'J':  // 2: the whole screen; 0: from the cursor on
        if (arg(0, 0) == 2) {
          for (int r = 1; r <= rows_; ++r) Erase(r, 1, cols_);
        } else {
          Erase(row_, col_, cols_);
          for (int r = row_ + 1; r <= rows_; ++r) Erase(r, 1, cols_);
        }
        break;
      case 'K': Erase(row_, col_, cols_); break;
      // Clears cells without moving the cursor: a count of 3 at column 5 blanks columns 5 to 7.
      case 'X': Erase(row_, col_, col_ + arg(0, 1) - 1); break;
      case 'h': if (question && arg(0, 0) == 25) cursorVisible_ = true; break;
      case 'l': if (question && arg(0, 0) == 25) cursorVisible_ = false; break;
      case 'm': Sgr(n); break;
      default: break;
    }
    return i;
  }

  void Sgr(const std::vector<int>& n) {
    for (size_t k = 0; k < n.size(); ++k) {
      int v = n[k] < 0 ? 0 : n[k];
      // Colours are kept as text: 37 gives "7", 97 gives "15". Palette entries get a "p", so "p7"
      // differs from the basic "7".
      if (v == 0) fg_ = bg_ = "default", bold_ = italic_ = underline_ = false;
      else if (v == 1 || v == 22) bold_ = v == 1;
      else if (v == 3 || v == 23) italic_ = v == 3;
      else if (v == 4 || v == 24) underline_ = v == 4;
      else if (v >= 30 && v <= 37) fg_ = std::to_string(v - 30);
      else if (v >= 90 && v <= 97) fg_ = std::to_string(v - 90 + 8);
      else if (v >= 40 && v <= 47) bg_ = std::to_string(v - 40);
      else if (v >= 100 && v <= 107) bg_ = std::to_string(v - 100 + 8);
      else if ((v == 38 || v == 48) && k + 2 < n.size() && n[k + 1] == 5) {
        (v == 38 ? fg_ : bg_) = "p" + std::to_string(n[k + 2]);
        // Skips the parameters already used; otherwise the 4 in "38;5;4" would also switch
        // underline on.
        k += 2;
      } else if ((v == 38 || v == 48) && k + 4 < n.size() && n[k + 1] == 2) {
        (v == 38 ? fg_ : bg_) = std::to_string(n[k + 2]) + ":" + std::to_string(n[k + 3]) + ":" +
                                std::to_string(n[k + 4]);
        k += 4;
      }
    }
  }

  int rows_, cols_;
  std::vector<PictureCell> cells_;
  int row_ = 1, col_ = 1;
  bool pendingWrap_ = false;
  bool lineDrawing_ = false;
  bool cursorVisible_ = true;
  std::string fg_ = "default", bg_ = "default";
  bool bold_ = false, italic_ = false, underline_ = false;
};

}  // namespace test
