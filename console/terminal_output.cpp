// The terminal screen writer: diff against the last frame, cheapest cursor
// moves, erases for runs of blanks, SGR colours, UTF-8 or line-drawing-set
// glyphs.
#include "console/terminal_output.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "console/cp437.h"

const char kSmallWindowNotice[] = "Please make this window at least 80 columns by 25 lines.";

const uint32_t kPcColourRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// ANSI colour number of each PC colour 0-7 (black, blue, green, cyan, red,
// magenta, brown, light grey).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A frame longer than this may reach the terminal in more than one read; without
// synchronized output the cursor is hidden while it is drawn.
constexpr size_t kLongFrame = 512;

// The nearest ASCII character of each code page 437 code.
constexpr char kNearestAscii[257] =
    " oo*****#o#mfdd*><|!PS_|^v><L-^v"                    // 0-31
    " !\"#$%&'()*+,-./0123456789:;<=>?"                   // 32-63
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"                   // 64-95
    "`abcdefghijklmnopqrstuvwxyz{|}~^"                    // 96-127
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"                    // 128-159
    "aiounNao?--%%!<>"                                    // 160-175
    ":%#|++++++|+++++"                                    // 176-191
    "++++-++++++++=+++++++++++++#####"                    // 192-223
    "aBGpSsutFOOd8fen"                                    // 224-239
    "=+><()/~o..vn2# ";                                   // 240-255
static_assert(sizeof kNearestAscii == 257, "one character per code");

// The VT100 line-drawing character (acsc key) for a code page 437 line or
// block character; 0 when it has none.
char LineDrawingKey(uint8_t code) {
  switch (code) {
    case 196: case 205: return 'q';                          // horizontal
    case 179: case 186: return 'x';                          // vertical
    case 218: case 201: case 213: case 214: return 'l';      // top left
    case 191: case 187: case 184: case 183: return 'k';      // top right
    case 192: case 200: case 212: case 211: return 'm';      // bottom left
    case 217: case 188: case 190: case 189: return 'j';      // bottom right
    case 195: case 204: case 198: case 199: return 't';      // tee pointing right
    case 180: case 185: case 181: case 182: return 'u';      // tee pointing left
    case 194: case 203: case 209: case 210: return 'w';      // tee pointing down
    case 193: case 202: case 207: case 208: return 'v';      // tee pointing up
    case 197: case 206: case 216: case 215: return 'n';      // cross
    case 219: case 220: case 221: case 222: case 223: return '0';  // blocks
    default: return 0;
  }
}

// The character `acsc` maps the line-drawing key `key` to; 0 when absent.
char AcscValue(std::string_view acsc, char key) {
  for (size_t i = 0; i + 1 < acsc.size(); i += 2)
    if (acsc[i] == key) return acsc[i + 1];
  return 0;
}

// The glyph of `code` in the locale's character set when it has one byte
// for it there (empty otherwise).
std::string InCodeset(iconv_t cd, uint8_t code) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string utf8;
  AppendUtf8(utf8, Cp437ToUnicode(code));
  char out[8];
  char* in = utf8.data();
  size_t inLeft = utf8.size(), outLeft = sizeof out;
  char* o = out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) return {};
  size_t n = sizeof out - outLeft;
  // Only single bytes: a multi-byte character set may show them two cells wide.
  if (n != 1 || static_cast<unsigned char>(out[0]) < 0x20) return {};
  return std::string(out, 1);
}

// Whether a cell shows no glyph (0, space, 255).
bool IsBlank(uint16_t cell) {
  uint8_t ch = cell & 0xFF;
  return ch == ' ' || ch == 0 || ch == 255;
}

// The cell as the terminal shows it: a blank keeps only its background (its
// foreground and blinking show nothing).
uint16_t Visual(uint16_t cell, bool bright) {
  if (!IsBlank(cell)) return cell;
  int attr = (cell >> 8) & (bright ? 0xF0 : 0x70);
  return static_cast<uint16_t>(' ' | attr << 8);
}

// The effects a cell shows: on a blank only the underline shows.
uint8_t VisualEffects(uint16_t cell, uint8_t effects) {
  return IsBlank(cell) ? effects & kEffectUnderline : effects;
}

// The rendition a cell attribute stands for on this terminal.
struct Style {
  int fg, bg, blink;
  int effects = 0;  // kEffect* bits
  bool operator==(const Style&) const = default;
};

// The rendition of a cell of attribute `attr` with text effects `effects`.
// Where bold stands for intensity (no colours, eight colours), a bold cell
// takes the bright foreground instead.
Style StyleOf(const TerminalOutput& out, uint8_t attr, bool brightBackground, int effects = 0) {
  int fg = attr & 15;
  int bg = brightBackground ? (attr >> 4) & 15 : (attr >> 4) & 7;
  int blink = (!brightBackground && (attr & 0x80)) ? 1 : 0;
  const bool boldIsIntensity =
      out.colours == ColourMode::Mono || out.colours == ColourMode::Ansi8;
  if (boldIsIntensity && (effects & kEffectBold)) {
    fg |= 8;
    effects &= ~kEffectBold;
  }
  if (out.colours == ColourMode::Mono) {
    // Monochrome: a lit background shows reversed, intensity as bold.
    return Style{(fg & 8) ? 15 : 7, (bg & 7) ? 7 : 0, blink, effects};
  }
  return Style{fg, bg, blink, effects};
}

// The SGR parameters that switch bold, italic and underline from `from` to
// `to` (kEffect* bits).
void AddEffects(int from, int to, std::string& params) {
  static constexpr struct {
    int bit;
    const char *on, *off;
  } kEffects[] = {{kEffectBold, "1", "22"}, {kEffectItalic, "3", "23"}, {kEffectUnderline, "4", "24"}};
  for (const auto& e : kEffects) {
    if ((from & e.bit) == (to & e.bit)) continue;
    if (!params.empty()) params += ';';
    params += (to & e.bit) ? e.on : e.off;
  }
}

void AppendNumber(std::string& s, int n) { s += std::to_string(n); }

// The SGR parameters of PC colour `pc` as a foreground or background.
void AddColour(const TerminalOutput& out, int pc, bool background, std::string& params) {
  auto add = [&](const std::string& p) {
    if (!params.empty()) params += ';';
    params += p;
  };
  switch (out.colours) {
    case ColourMode::Mono:
      if (background) add(pc ? "7" : "27");
      else add(pc & 8 ? "1" : "22");
      return;
    case ColourMode::Ansi8:
      if (background) {
        add(std::to_string(40 + kAnsiColour[pc & 7]));
      } else {
        add(pc & 8 ? "1" : "22");
        add(std::to_string(30 + kAnsiColour[pc & 7]));
      }
      return;
    case ColourMode::Ansi16:
      if (background) add(std::to_string((pc & 8 ? 100 : 40) + kAnsiColour[pc & 7]));
      else add(std::to_string((pc & 8 ? 90 : 30) + kAnsiColour[pc & 7]));
      return;
    case ColourMode::Palette256:
      add((background ? "48;5;" : "38;5;") + std::to_string(Palette256Index(pc)));
      return;
    case ColourMode::TrueColour: {
      uint32_t rgb = kPcColourRgb[pc & 15];
      add((background ? "48;2;" : "38;2;") + std::to_string(rgb >> 16) + ";" +
          std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF));
      return;
    }
  }
}

// Appends the SGR sequence that changes the rendition from `out`'s to `to`.
void SetStyle(TerminalOutput& out, const Style& to, std::string& s) {
  if (out.fg == to.fg && out.bg == to.bg && out.blink == to.blink && out.effects == to.effects)
    return;
  std::string params;
  if (out.fg < 0 || out.bg < 0 || out.blink < 0) {
    params = "0";
    out.blink = 0;
    out.effects = 0;
    if (out.colours == ColourMode::Mono) {
      out.fg = 7;
      out.bg = 0;
    } else {
      out.fg = out.bg = -1;
    }
  }
  if (to.fg != out.fg) AddColour(out, to.fg, false, params);
  if (to.bg != out.bg) AddColour(out, to.bg, true, params);
  if (to.blink != out.blink) params += params.empty() ? (to.blink ? "5" : "25") : (to.blink ? ";5" : ";25");
  AddEffects(out.effects, to.effects, params);
  s += "\x1b[";
  s += params;
  s += 'm';
  out.fg = to.fg;
  out.bg = to.bg;
  out.blink = to.blink;
  out.effects = to.effects;
}

// Appends what gives a blank cell its background: a blank shows no
// foreground, so a rendition with the right background serves as it is;
// when the background changes anyway, the foreground of `next` (the text
// that follows on it, if any) comes with it.
void SetBlankStyle(TerminalOutput& out, const Style& to, const Style* next, std::string& s) {
  const int underline = to.effects & kEffectUnderline;
  auto fits = [&](const Style& st) {
    return st.bg == to.bg && (st.effects & kEffectUnderline) == underline;
  };
  if (out.fg >= 0 && out.bg >= 0 && out.blink >= 0 &&
      fits(Style{out.fg, out.bg, out.blink, out.effects}))
    return;
  if (next && fits(*next)) SetStyle(out, *next, s);
  else if (out.fg < 0 || out.bg < 0 || out.blink < 0) SetStyle(out, to, s);
  else SetStyle(out, Style{out.fg, to.bg, out.blink, (out.effects & ~kEffectUnderline) | underline}, s);
}

// Whether a blank of this rendition can be erased rather than written: the
// terminal erases in the current background (bce), or, without colours, the
// blank is not reversed.
bool CanErase(const TerminalOutput& out, const Style& blank) {
  if (blank.effects & kEffectUnderline) return false;  // an erase draws no underline
  if (out.colours == ColourMode::Mono) return blank.bg == 0;
  return out.backColourErase;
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

// Switches the line-drawing set on or off as the glyph of `code` needs.
void SetLineDrawing(TerminalOutput& out, uint8_t code, std::string& s) {
  bool want = out.glyphs.lineDrawing[code];
  if (want == out.lineDrawingOn) return;
  s += want ? out.glyphs.enterLineDrawing : out.glyphs.leaveLineDrawing;
  out.lineDrawingOn = want;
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
          bool same = true;
          for (int c = out.col; c < col && same; ++c) {
            const int at = (row - 1) * kScreenCols + (c - 1);
            uint16_t cell = cells[at];
            Style style = StyleOf(out, cell >> 8, bright, out.shownEffects[at]);
            same = IsBlank(cell) ? style.bg == out.bg && style.effects == (out.effects & kEffectUnderline)
                                 : style == Style{out.fg, out.bg, out.blink, out.effects};
            same = same && out.glyphs.lineDrawing[cell & 0xFF] == out.lineDrawingOn;
            again += out.glyphs.text[cell & 0xFF];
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
  if (out.noticeRows == out.termRows && out.noticeCols == out.termCols &&
      out.noticeShown == out.noticeLeave)
    return s;
  s = out.lineDrawingOn ? out.glyphs.leaveLineDrawing : "";
  s += "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
  // Each line cut to the width, so that none wraps.
  auto fit = [&](std::string text) {
    if (static_cast<int>(text.size()) >= out.termCols) text.resize(std::max(0, out.termCols - 1));
    return text;
  };
  std::string text = kSmallWindowNotice;
  if (rows > 25) text.replace(text.find("25"), 2, std::to_string(rows));
  s += fit(text);
  if (!out.noticeLeave.empty() && out.termRows >= 2) {
    // Code page 437 text, shown glyph by glyph (outside the line-drawing set).
    s += "\r\n";
    for (char c : fit(out.noticeLeave)) {
      auto code = static_cast<uint8_t>(c);
      s += out.glyphs.lineDrawing[code] ? std::string(1, kNearestAscii[code]) : out.glyphs.text[code];
    }
  }
  InvalidateOutput(out);
  out.cursorVisible = 0;
  out.noticeRows = out.termRows;
  out.noticeCols = out.termCols;
  out.noticeShown = out.noticeLeave;
  return s;
}

// Whether the glyph a cell shows may reach into its neighbours: fonts draw
// many non-ASCII glyphs (blocks, shades, arrows) a little wider than their
// cell, and a terminal that repaints only the cell written next to them
// leaves those pixels behind.
bool MaySpill(const TerminalOutput& out, uint16_t shownCell) {
  if (IsBlank(shownCell)) return false;
  uint8_t ch = shownCell & 0xFF;
  return out.glyphs.lineDrawing[ch] || out.glyphs.text[ch].size() > 1;
}

// Clears the whole terminal in the colour most blank cells of `want` have,
// so that those need nothing more; the cells shown become those blanks.
void ClearScreen(TerminalOutput& out, const uint16_t* want, int rows, bool bright,
                 std::string& s) {
  int count[256] = {};
  for (int i = 0; i < rows * kScreenCols; ++i)
    if (IsBlank(want[i])) ++count[Visual(want[i], bright) >> 8];
  int attr = static_cast<int>(std::max_element(count, count + 256) - count);
  if (out.colours == ColourMode::Mono) attr = 0;  // the terminal's own blank
  // The foreground most text on that background has, so that it needs no
  // colour change either.
  int withFg[16] = {};
  int bgMask = bright ? 0xF0 : 0x70;
  for (int i = 0; i < rows * kScreenCols; ++i)
    if (!IsBlank(want[i]) && ((want[i] >> 8) & bgMask) == attr) ++withFg[(want[i] >> 8) & 15];
  int fg = static_cast<int>(std::max_element(withFg, withFg + 16) - withFg);
  if (withFg[fg] == 0) fg = 7;
  bool erasesInColour = out.backColourErase && out.colours != ColourMode::Mono;
  bool clearedKnown = erasesInColour || out.colours == ColourMode::Mono;
  if (out.lineDrawingOn) {
    s += out.glyphs.leaveLineDrawing;
    out.lineDrawingOn = false;
  }
  s += out.glyphs.enableLineDrawing;
  out.fg = out.bg = out.blink = -1;
  out.effects = 0;
  if (erasesInColour) SetStyle(out, StyleOf(out, static_cast<uint8_t>(attr | fg), bright), s);
  else s += "\x1b[0m";
  s += "\x1b[H\x1b[2J";
  out.row = out.col = 1;
  // In a terminal larger than the screen, what lies outside it keeps the
  // terminal's own background.
  if (erasesInColour && (out.termCols > kScreenCols || out.termRows > rows)) {
    s += "\x1b[0m";
    if (out.termCols > kScreenCols)
      for (int r = 1; r <= rows; ++r) s += "\x1b[" + std::to_string(r) + ";81H\x1b[K";
    if (out.termRows > rows) s += "\x1b[" + std::to_string(rows + 1) + "H\x1b[J";
    out.row = out.col = 0;
    out.fg = out.bg = out.blink = -1;
  }
  // Without erasing in colour every cell is sent: a value no cell has.
  uint16_t cleared = clearedKnown ? static_cast<uint16_t>(' ' | attr << 8) : 0xFFFF;
  std::fill(out.shown, out.shown + kMaxScreenRows * kScreenCols, cleared);
  std::fill(out.shownEffects, out.shownEffects + kMaxScreenRows * kScreenCols, uint8_t{0});
  if (!erasesInColour) {
    out.fg = out.bg = out.blink = -1;
    if (out.colours == ColourMode::Mono) {
      out.fg = 7;
      out.bg = 0;
      out.blink = 0;
    }
  }
}

}  // namespace

char NearestAscii(uint8_t code) { return kNearestAscii[code]; }

ColourMode ColourModeFor(int colours, const std::string& colorterm, bool linuxConsole,
                         bool xterm) {
  if (colours < 8) return ColourMode::Mono;
  if (linuxConsole) return colours >= 16 ? ColourMode::Ansi16 : ColourMode::Ansi8;
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourMode::TrueColour;
  if (colours >= 256 || xterm) return ColourMode::Palette256;
  // xterm-compatible terminals with 8 colours in terminfo still have 90-97.
  return ColourMode::Ansi16;
}

// The nearest colour of the 256-colour palette's cube and grey ramp to a PC
// colour, worked out once for all sixteen (frames ask for it per run of cells).
int Palette256Index(int pc) {
  static const std::array<int, 16> nearest = [] {
    std::array<int, 16> table{};
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    for (int colour = 0; colour < 16; ++colour) {
      const uint32_t rgb = kPcColourRgb[colour];
      const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
      int best = 16, bestDistance = 1 << 30;
      for (int i = 16; i < 256; ++i) {
        int r2, g2, b2;
        if (i < 232) {
          r2 = kLevels[(i - 16) / 36];
          g2 = kLevels[(i - 16) / 6 % 6];
          b2 = kLevels[(i - 16) % 6];
        } else {
          r2 = g2 = b2 = 8 + 10 * (i - 232);
        }
        const int d = (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
      table[colour] = best;
    }
    return table;
  }();
  return nearest[pc & 15];
}

const GlyphSet& Utf8Glyphs() {
  static const GlyphSet glyphs = [] {
    GlyphSet g;
    for (int c = 0; c < 256; ++c) AppendUtf8(g.text[c], Cp437ToUnicode(static_cast<uint8_t>(c)));
    return g;
  }();
  return glyphs;
}

GlyphSet FallbackGlyphs(std::string_view acsc, std::string_view smacs, std::string_view rmacs,
                        std::string_view codeset, std::string_view enacs) {
  GlyphSet g;
  bool switchable = !smacs.empty() && !rmacs.empty();
  if (switchable) g.enableLineDrawing = enacs;
  g.enterLineDrawing = smacs;
  g.leaveLineDrawing = rmacs;
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  if (!codeset.empty()) cd = iconv_open(std::string(codeset).c_str(), "UTF-8");
  for (int c = 0; c < 256; ++c) {
    uint8_t code = static_cast<uint8_t>(c);
    char key = LineDrawingKey(code);
    char acs = key && switchable ? AcscValue(acsc, key) : 0;
    if (acs) {
      g.text[c] = std::string(1, acs);
      g.lineDrawing[c] = true;
      continue;
    }
    bool shade = code >= 176 && code <= 178;
    std::string own = (c >= 128 && !key && !shade) ? InCodeset(cd, code) : "";
    g.text[c] = own.empty() ? std::string(1, kNearestAscii[c]) : own;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return g;
}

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

  const bool bright = screen.brightBackground;
  std::string body;
  uint16_t want[kMaxScreenRows * kScreenCols];
  DesiredCells(screen, rows, want);
  if (out.valid && (rows != out.shownRows || bright != out.shownBright)) out.valid = false;
  bool cleared = !out.valid;
  if (cleared) ClearScreen(out, want, rows, bright, body);
  out.valid = true;
  bool cellsSent = !body.empty();

  int drawRows = std::min(rows, out.termRows);
  int rowsChanged = 0;
  for (int r = 1; r <= drawRows; ++r) {
    uint16_t* shownRow = out.shown + (r - 1) * kScreenCols;
    uint8_t* shownFx = out.shownEffects + (r - 1) * kScreenCols;
    const uint16_t* wantRow = want + (r - 1) * kScreenCols;
    const uint8_t* wantFx = screen.effects + (r - 1) * kScreenCols;
    uint16_t visual[kScreenCols];
    uint8_t visualFx[kScreenCols];
    bool dirty[kScreenCols + 2] = {};  // 1-based, with a margin on each side
    for (int c = 1; c <= kScreenCols; ++c) {
      visual[c - 1] = Visual(wantRow[c - 1], bright);
      visualFx[c - 1] = VisualEffects(wantRow[c - 1], wantFx[c - 1]);
      if (visual[c - 1] != shownRow[c - 1] || visualFx[c - 1] != shownFx[c - 1]) {
        dirty[c] = true;
        if (MaySpill(out, shownRow[c - 1])) dirty[c - 1] = dirty[c + 1] = true;
      }
    }
    if (std::find(dirty + 1, dirty + kScreenCols + 1, true) != dirty + kScreenCols + 1) ++rowsChanged;
    for (int c = 1; c <= kScreenCols; ++c) {
      if (!dirty[c]) continue;
      uint16_t cell = wantRow[c - 1];
      uint16_t vis = visual[c - 1];
      const uint8_t fx = visualFx[c - 1];
      Style style = StyleOf(out, cell >> 8, bright, fx);
      cellsSent = true;
      // The text after a run of this blank on the row, whose colours the
      // blank's colour change can bring along.
      Style nextStyle{};
      const Style* next = nullptr;
      if (IsBlank(cell)) {
        int n = c;
        while (n < kScreenCols && visual[n] == vis && visualFx[n] == fx) ++n;
        if (n < kScreenCols && dirty[n + 1] && !IsBlank(wantRow[n])) {
          nextStyle = StyleOf(out, wantRow[n] >> 8, bright, visualFx[n]);
          next = &nextStyle;
        }
      }
      if (IsBlank(cell) && CanErase(out, style)) {
        // A run of this blank: erase it when that is shorter than spaces.
        int end = c, lastDirty = c;
        while (end < kScreenCols && visual[end] == vis && visualFx[end] == fx) {
          ++end;
          if (dirty[end]) lastDirty = end;
        }
        int length = lastDirty - c + 1;
        // Erasing to the end of the line would colour the terminal's
        // columns beyond the screen too.
        bool toEnd = end == kScreenCols && out.termCols <= kScreenCols;
        std::string erase = toEnd ? "\x1b[K" : CsiCount(length, 'X');
        // An erase leaves the cursor where it is, so what follows may need a
        // move that the spaces would not have needed.
        if (static_cast<int>(erase.size()) + (toEnd ? 0 : 3) < length) {
          MoveTo(out, r, c, out.shown, bright, body);
          SetBlankStyle(out, style, next, body);
          body += erase;
          int last = toEnd ? kScreenCols : lastDirty;
          std::fill(shownRow + (c - 1), shownRow + last, vis);
          std::fill(shownFx + (c - 1), shownFx + last, fx);
          c = last;
          continue;
        }
      }
      MoveTo(out, r, c, out.shown, bright, body);
      if (IsBlank(cell)) SetBlankStyle(out, style, next, body);
      else SetStyle(out, style, body);
      SetLineDrawing(out, cell & 0xFF, body);
      body += out.glyphs.text[cell & 0xFF];
      shownRow[c - 1] = vis;
      shownFx[c - 1] = fx;
      // At the right margin the terminal's cursor position is not certain.
      if (++out.col > out.termCols) out.row = out.col = 0;
    }
  }
  if (out.lineDrawingOn) {
    body += out.glyphs.leaveLineDrawing;
    out.lineDrawingOn = false;
  }
  out.shownRows = rows;
  out.shownBright = bright;

  // A frame that changes more than a row goes out as one picture where the
  // terminal has synchronized output; a long frame without it is drawn with
  // the cursor hidden, so that it is not seen jumping across the screen.
  bool sync = cellsSent && out.syncOutput && (cleared || rowsChanged > 1 || body.size() > kSyncFrameBytes);
  std::string s;
  if (sync) s += "\x1b[?2026h";
  if (cellsSent && !out.syncOutput && body.size() > kLongFrame && out.cursorVisible != 0) {
    s += "\x1b[?25l";
    out.cursorVisible = 0;
  }
  s += body;

  bool visible = screen.cursorVisible && screen.cursorRow >= 1 && screen.cursorRow <= drawRows &&
                 screen.cursorCol >= 1 && screen.cursorCol <= kScreenCols;
  if (visible) {
    MoveTo(out, screen.cursorRow, screen.cursorCol, out.shown, bright, s);
    int cursorStyle = CursorStyle(screen);
    if (out.cursorShapes && cursorStyle != out.cursorStyle) {
      s += "\x1b[";
      AppendNumber(s, cursorStyle);
      s += " q";
      out.cursorStyle = cursorStyle;
    }
    if (out.cursorVisible != 1) s += "\x1b[?25h";
    out.cursorVisible = 1;
  } else if (out.cursorVisible != 0) {
    s += "\x1b[?25l";
    out.cursorVisible = 0;
  }
  if (sync) s += "\x1b[?2026l";
  return s;
}

bool SameFrame(const ScreenModel& a, const ScreenModel& b) {
  if (a.rows != b.rows || a.cursorRow != b.cursorRow || a.cursorCol != b.cursorCol ||
      a.cursorVisible != b.cursorVisible || a.cursorStart != b.cursorStart ||
      a.cursorEnd != b.cursorEnd || a.brightBackground != b.brightBackground ||
      a.pointerVisible != b.pointerVisible || a.pointerRow != b.pointerRow ||
      a.pointerCol != b.pointerCol)
    return false;
  int cells = std::clamp(a.rows, 1, kMaxScreenRows) * kScreenCols;
  return std::equal(a.cells, a.cells + cells, b.cells) &&
         std::equal(a.effects, a.effects + cells, b.effects);
}

void FramePresented(FrameGate& gate, long nowMs) {
  if (!gate.pending) gate.pendingSinceMs = nowMs;
  gate.pending = true;
  gate.idlePolls = 0;
}

bool FrameDue(FrameGate& gate, bool blocking, long nowMs) {
  if (!gate.pending) return false;
  if (!blocking && ++gate.idlePolls < kIdlePollsBeforeFrame &&
      nowMs - gate.pendingSinceMs < kPollingFrameMs)
    return false;
  gate.pending = false;
  gate.idlePolls = 0;
  return true;
}
