// The terminal screen writer: diff against the last frame, cheapest cursor
// moves, SGR colours, UTF-8 glyphs.
#include "console/terminal_output.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"

const char kSmallWindowNotice[] = "Please make this window at least 80 columns by 25 lines.";

namespace {

// ANSI colour number of each PC colour 0-7 (black, blue, green, cyan, red,
// magenta, brown, light grey).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// UTF-8 of every code page 437 glyph.
const std::array<std::string, 256>& Glyphs() {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> g;
    for (int c = 0; c < 256; ++c) AppendUtf8(g[c], Cp437ToUnicode(static_cast<uint8_t>(c)));
    return g;
  }();
  return glyphs;
}

// The rendition a cell attribute stands for on this terminal.
struct Style {
  int fg, bg, blink;
  bool operator==(const Style&) const = default;
};

Style StyleOf(const TerminalOutput& out, uint8_t attr, bool brightBackground) {
  int fg = attr & 15;
  int bg = brightBackground ? (attr >> 4) & 15 : (attr >> 4) & 7;
  int blink = (!brightBackground && (attr & 0x80)) ? 1 : 0;
  if (!out.colour) {
    // Monochrome: a lit background shows reversed, intensity as bold.
    return Style{(fg & 8) ? 15 : 7, (bg & 7) ? 7 : 0, blink};
  }
  return Style{fg, bg, blink};
}

void AppendNumber(std::string& s, int n) { s += std::to_string(n); }

// Appends the SGR parameters that change the rendition from `out`'s to `to`.
void SetStyle(TerminalOutput& out, const Style& to, std::string& s) {
  if (out.fg == to.fg && out.bg == to.bg && out.blink == to.blink) return;
  std::string params;
  auto add = [&](int n) {
    if (!params.empty()) params += ';';
    AppendNumber(params, n);
  };
  if (out.fg < 0 || out.bg < 0 || out.blink < 0) {
    add(0);
    out.blink = 0;
    if (!out.colour) { out.fg = 7; out.bg = 0; }
  }
  if (to.fg != out.fg) {
    if (!out.colour) {
      add(to.fg & 8 ? 1 : 22);
    } else if (out.brightColours) {
      add((to.fg & 8 ? 90 : 30) + kAnsiColour[to.fg & 7]);
    } else {
      add(to.fg & 8 ? 1 : 22);
      add(30 + kAnsiColour[to.fg & 7]);
    }
  }
  if (to.bg != out.bg) {
    if (!out.colour) add(to.bg ? 7 : 27);
    else add((to.bg & 8 && out.brightColours ? 100 : 40) + kAnsiColour[to.bg & 7]);
  }
  if (to.blink != out.blink) add(to.blink ? 5 : 25);
  s += "\x1b[";
  s += params;
  s += 'm';
  out.fg = to.fg;
  out.bg = to.bg;
  out.blink = to.blink;
}

// A CSI sequence with one count parameter, the count left out when it is 1.
std::string CsiCount(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) AppendNumber(s, n);
  s += final;
  return s;
}

// The cells the terminal should show: the model with the pointer inverted.
void DesiredCells(const ScreenModel& screen, int rows, uint16_t* cells) {
  std::copy(screen.cells, screen.cells + rows * kScreenCols, cells);
  if (screen.pointerVisible && screen.pointerRow >= 1 && screen.pointerRow <= rows &&
      screen.pointerCol >= 1 && screen.pointerCol <= kScreenCols) {
    uint16_t& c = cells[(screen.pointerRow - 1) * kScreenCols + (screen.pointerCol - 1)];
    c = static_cast<uint16_t>((c & 0xFF) | (PointerAttribute(c >> 8) << 8));
  }
}

// Moves the terminal cursor to (row, col) by the shortest of the moves that
// are safe here. `cells` are the cells now shown on the terminal; re-sending
// a few unchanged cells in the current colours can beat a move sequence.
void MoveTo(TerminalOutput& out, int row, int col, const uint16_t* cells, bool bright,
            std::string& s) {
  if (out.row == row && out.col == col) return;
  std::string best = "\x1b[";
  if (row != 1 || col != 1) AppendNumber(best, row);
  if (col != 1) {
    best += ';';
    AppendNumber(best, col);
  }
  best += 'H';
  auto consider = [&](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (out.row > 0) {
    if (row == out.row) {
      if (col == 1) consider("\r");
      if (col > out.col) {
        consider(CsiCount(col - out.col, 'C'));
        if (out.valid && col - out.col <= 8) {
          std::string again;
          Style current{out.fg, out.bg, out.blink};
          bool same = true;
          for (int c = out.col; c < col && same; ++c) {
            uint16_t cell = cells[(row - 1) * kScreenCols + (c - 1)];
            same = StyleOf(out, cell >> 8, bright) == current;
            again += Glyphs()[cell & 0xFF];
          }
          if (same) consider(again);
        }
      } else {
        consider(CsiCount(out.col - col, 'D'));
      }
    } else if (row > out.row) {
      // A line feed never scrolls here: the target row is below and on screen.
      if (col == 1) consider("\r" + std::string(row - out.row, '\n'));
      if (col == out.col) {
        consider(std::string(row - out.row, '\n'));
        consider(CsiCount(row - out.row, 'B'));
      }
    } else if (col == out.col) {
      consider(CsiCount(out.row - row, 'A'));
    }
  }
  s += best;
  out.row = row;
  out.col = col;
}

// DECSCUSR style for a cursor shape: blinking underline for the small
// shapes, blinking block for tall ones.
int CursorStyle(const ScreenModel& screen) {
  return screen.cursorEnd - screen.cursorStart + 1 >= 4 ? 1 : 3;
}

// The one-line notice for a terminal that is too small for `rows` lines.
std::string Notice(TerminalOutput& out, int rows) {
  std::string s;
  if (out.noticeRows == out.termRows && out.noticeCols == out.termCols) return s;
  s = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
  std::string text = kSmallWindowNotice;
  if (rows > 25) text.replace(text.find("25"), 2, std::to_string(rows));
  if (static_cast<int>(text.size()) >= out.termCols) text.resize(std::max(0, out.termCols - 1));
  s += text;
  InvalidateOutput(out);
  out.cursorVisible = 0;
  out.noticeRows = out.termRows;
  out.noticeCols = out.termCols;
  return s;
}

}  // namespace

uint8_t PointerAttribute(uint8_t attr) {
  int fg = (attr & 7) ^ 7;
  int bg = ((attr >> 4) & 7) ^ 7;
  return static_cast<uint8_t>(fg | (bg << 4));
}

void InvalidateOutput(TerminalOutput& out) {
  out.valid = false;
  out.row = out.col = 0;
  out.fg = out.bg = out.blink = -1;
  out.cursorVisible = -1;
  out.cursorStyle = -1;
  out.noticeRows = out.noticeCols = 0;
}

std::string RenderFrame(TerminalOutput& out, const ScreenModel& screen) {
  // The screen needs 80 columns and all of its 25, 43 or 50 lines (the
  // status row is the last one).
  int rows = std::clamp(screen.rows, 1, kMaxScreenRows);
  int needed = std::max(25, rows);
  if (out.termCols < kScreenCols || out.termRows < needed) return Notice(out, needed);
  out.noticeRows = out.noticeCols = 0;

  std::string s;
  if (out.valid && (rows != out.shownRows || screen.brightBackground != out.shownBright))
    out.valid = false;
  if (!out.valid) {
    s += "\x1b[0m\x1b[H\x1b[2J";
    out.fg = out.bg = out.blink = -1;
    out.row = out.col = 1;
  }
  uint16_t want[kMaxScreenRows * kScreenCols];
  DesiredCells(screen, rows, want);
  int drawRows = std::min(rows, out.termRows);
  const auto& glyphs = Glyphs();
  for (int r = 1; r <= drawRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      int i = (r - 1) * kScreenCols + (c - 1);
      uint16_t cell = want[i];
      if (out.valid && out.shown[i] == cell) continue;
      MoveTo(out, r, c, out.shown, screen.brightBackground, s);
      SetStyle(out, StyleOf(out, cell >> 8, screen.brightBackground), s);
      s += glyphs[cell & 0xFF];
      out.shown[i] = cell;
      // At the right margin the terminal's cursor position is not certain.
      if (++out.col > out.termCols) out.row = out.col = 0;
    }
  }
  out.valid = true;
  out.shownRows = rows;
  out.shownBright = screen.brightBackground;

  bool visible = screen.cursorVisible && screen.cursorRow >= 1 && screen.cursorRow <= drawRows &&
                 screen.cursorCol >= 1 && screen.cursorCol <= kScreenCols;
  if (visible) {
    MoveTo(out, screen.cursorRow, screen.cursorCol, out.shown, screen.brightBackground, s);
    int style = CursorStyle(screen);
    if (out.cursorShapes && style != out.cursorStyle) {
      s += "\x1b[";
      AppendNumber(s, style);
      s += " q";
      out.cursorStyle = style;
    }
    if (out.cursorVisible != 1) s += "\x1b[?25h";
    out.cursorVisible = 1;
  } else if (out.cursorVisible != 0) {
    s += "\x1b[?25l";
    out.cursorVisible = 0;
  }
  return s;
}
