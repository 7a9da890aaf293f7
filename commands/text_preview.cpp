// The preview in text: the cell rules as characters and text effects, the
// layout of a page on screen lines (two line rows on one when compressed),
// the page on the screen model, and the choice between text and picture.
#include "commands/text_preview.h"

#include <algorithm>
#include <string>

#include "console/backend.h"
#include "console/console.h"
#include "model/form.h"
#include "model/program_state.h"

namespace {

// Whether a cell shows nothing.
bool Blank(uint8_t ch) { return ch == ' ' || ch == 255; }

// The line characters with an arm reaching up, and those with one reaching
// down (single and double lines).
bool ArmUp(uint8_t c) {
  switch (c) {
    case 179: case 180: case 181: case 182: case 185: case 186: case 188: case 189:
    case 190: case 192: case 193: case 195: case 197: case 198: case 199: case 200:
    case 202: case 204: case 206: case 207: case 208: case 211: case 212: case 215:
    case 216: case 217:
      return true;
    default:
      return false;
  }
}
bool ArmDown(uint8_t c) {
  switch (c) {
    case 179: case 180: case 181: case 182: case 183: case 184: case 185: case 186:
    case 187: case 191: case 194: case 195: case 197: case 198: case 199: case 201:
    case 203: case 204: case 206: case 209: case 210: case 213: case 214: case 215:
    case 216: case 218:
      return true;
    default:
      return false;
  }
}

bool Vertical(uint8_t c) { return c == 179 || c == 186; }
bool Horizontal(uint8_t c) { return c == 196 || c == 205; }
bool LineChar(uint8_t c) { return c >= 179 && c <= 218; }
// The full block and the upper and lower half blocks.
bool HalfOrFull(uint8_t c) { return c == 219 || c == 220 || c == 223; }

// A cell of one row of a packed pair whose other cell is blank: blocks take
// the half of their row, everything else shows as it is.
uint8_t AloneInPair(uint8_t c, bool top) {
  if (HalfOrFull(c)) return top ? 223 : 220;
  return c;
}

}  // namespace

PreviewKind ChoosePreviewKind(GraphicsMode mode, std::string_view environment,
                              std::string_view setting) {
  for (std::string_view choice : {environment, setting}) {
    if (choice == "text") return PreviewKind::Text;
    if (choice == "graphics") return PreviewKind::Graphics;
  }
  return mode == GraphicsMode::Symbols ? PreviewKind::Text : PreviewKind::Graphics;
}

PictureSymbols DensestSymbolsFor(std::string_view term, bool utf8, int vteVersion,
                                 std::string_view termProgram, bool octants) {
  if (!utf8) return PictureSymbols::Ascii;
  if (term.starts_with("linux")) return PictureSymbols::HalfBlocks;
  // Terminals that draw block elements themselves: VTE from 0.58 (sextants)
  // and 0.78 (octants), foot, WezTerm and kitty.
  const bool drawsOctants = vteVersion >= 7800 || term.starts_with("foot") ||
                            termProgram == "WezTerm" || term.find("kitty") != std::string_view::npos;
  if (octants && drawsOctants) return PictureSymbols::Octants;
  if (drawsOctants || vteVersion >= 5800) return PictureSymbols::Sextants;
  return PictureSymbols::Braille;
}

std::vector<TextCell> TextPreviewRow(const GridRow& row, int cols, TextEffects& fx) {
  cols = std::clamp(cols, 0, kGridCols);
  std::vector<TextCell> out(static_cast<size_t>(cols));
  for (int c = 1; c <= cols; ++c) {
    const uint8_t k = row[c];
    int ch = k;
    switch (k) {
      case 225: fx.bold = true; ch = ' '; break;
      case 226: fx.bold = false; ch = ' '; break;
      case 227: fx.underline = true; ch = ' '; break;
      case 228: fx.underline = false; ch = ' '; break;
      case 229: fx.italic = true; ch = ' '; break;
      case 230: fx.italic = false; ch = ' '; break;
      case 1: case 2: case 16: case 17: case 30: case 31:
        break;
      default:
        if (k >= 32 && k <= 175) {
          fx.text = true;
        } else if (k < 32) {
          ch = 250;  // control codes show as a centred dot
        } else {
          fx.text = false;
          if (k == 224 || (k >= 231 && k <= 243)) ch = ' ';  // printer-code markers
        }
    }
    TextCell& cell = out[static_cast<size_t>(c - 1)];
    cell.ch = static_cast<uint8_t>(ch);
    if (!Blank(cell.ch)) {
      if (fx.text && fx.bold) cell.effects |= kEffectBold;
      if (fx.italic) cell.effects |= kEffectItalic;
    }
    if (k != 227 && fx.text && fx.underline) cell.effects |= kEffectUnderline;
  }
  return out;
}

bool LineOnlyRow(const GridRow& row, int cols) {
  for (int c = 1; c <= std::min(cols, kGridCols); ++c) {
    const uint8_t k = row[c];
    if (!Blank(k) && (k < 176 || k > 243)) return false;
  }
  return true;
}

uint8_t PackedGlyph(uint8_t top, uint8_t bottom) {
  const bool t = !Blank(top), b = !Blank(bottom);
  if (!t && !b) return ' ';
  if (!b) return AloneInPair(top, true);
  if (!t) return AloneInPair(bottom, false);
  if (top == bottom) return top == 196 ? 205 : top;  // two rules side by side
  // A line that goes on from one row into the other keeps the shape of the
  // row where it turns or branches.
  if (Vertical(bottom) && ArmDown(top)) return top;
  if (Vertical(top) && ArmUp(bottom)) return bottom;
  if (LineChar(top) && LineChar(bottom)) return Horizontal(top) ? bottom : top;
  if (HalfOrFull(top) && HalfOrFull(bottom)) return 219;
  return LineChar(top) ? bottom : top;  // shades and blocks before lines
}

TextPage LayoutTextPage(int first, int pageSize, int lines, bool compressed) {
  TextPage page;
  page.first = first;
  const int cols = std::clamp(form.FormCols, 0, kGridCols);
  const int last = std::min(form.FormRows, kGridRows);
  TextEffects fx;
  int row = first;
  std::vector<TextCell> next;  // row `row` already drawn, when not empty
  while (row <= last && page.rows < pageSize && static_cast<int>(page.lines.size()) < lines) {
    std::vector<TextCell> cells = next.empty() ? TextPreviewRow(form.FormGrid[row], cols, fx) : next;
    next.clear();
    auto plain = [](const std::vector<TextCell>& r) {
      return std::all_of(r.begin(), r.end(), [](const TextCell& c) { return c.effects == 0; });
    };
    bool pair = false;
    if (compressed && row + 1 <= last && page.rows + 2 <= pageSize &&
        LineOnlyRow(form.FormGrid[row], cols) && plain(cells)) {
      next = TextPreviewRow(form.FormGrid[row + 1], cols, fx);
      pair = LineOnlyRow(form.FormGrid[row + 1], cols) && plain(next);
    }
    if (pair) {
      for (size_t i = 0; i < cells.size(); ++i) cells[i].ch = PackedGlyph(cells[i].ch, next[i].ch);
      next.clear();
      page.rows += 2;
      row += 2;
    } else {
      page.rows += 1;
      row += 1;
    }
    page.lines.push_back(std::move(cells));
  }
  return page;
}

int PreviousTextPageStart(int first, int pageSize, int lines, bool compressed) {
  int start = first;
  for (int s = first - 1; s >= 1; --s) {
    if (LayoutTextPage(s, pageSize, lines, compressed).rows < first - s) break;
    start = s;
  }
  return std::max(1, std::min(start, first - 1));
}

int TextPageLines(int screenRows) { return std::max(1, screenRows - kTextPageTop); }

void DrawTextPage(const TextPage& page, int leftCol, std::string_view notice) {
  const int rows = Screen().rows;
  ClearScreen(kTextPaperColour);
  WriteText(1, 1, kTextBarColour, std::string(kScreenCols, ' '));
  WriteText(1, kPreviewKeyLineColumn, kTextLegendColour, kPreviewKeyLine);
  const int lines = std::min(static_cast<int>(page.lines.size()), TextPageLines(rows));
  for (int l = 0; l < lines; ++l) {
    const std::vector<TextCell>& cells = page.lines[static_cast<size_t>(l)];
    const int row = kTextPageTop + l;
    for (int c = 1; c <= kScreenCols; ++c) {
      const size_t at = static_cast<size_t>(leftCol - 1 + c - 1);
      if (at >= cells.size()) break;
      WriteText(row, c, kTextPaperColour, std::string(1, static_cast<char>(cells[at].ch)));
      SetCellEffects(row, c, cells[at].effects);
    }
  }
  std::string bottom(notice.substr(0, kScreenCols));
  bottom.resize(kScreenCols, ' ');
  WriteText(rows, 1, kTextBarColour, bottom);
}
