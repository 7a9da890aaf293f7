// Layout and drawing of a dialog script: parsing of the line kinds and
// their prefixes, the box's size and place, and the drawn box.
#include "dialogs/dialog_layout.h"

#include <algorithm>
#include <cctype>

namespace dialog_layout {
namespace {

// Whether every character of `s` is a digit (and there is at least one).
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Reads and strips a field width prefix ("{nn}" or "{fnn}" with a flag character
// for numbers only; the same with tildes), optionally followed by ":" and the
// number of characters the field holds when that is more than it shows
// ("{72:255}"); false when the line has none.
bool TakeFieldPrefix(std::string& text, char close, int& width, int& room, bool& numeric) {
  size_t p = text.find(close, 1);
  if (p == std::string::npos || p < 2) return false;
  std::string inner = text.substr(1, p - 1);
  int held = 0;
  if (size_t colon = inner.find(':'); colon != std::string::npos) {
    std::string digits = inner.substr(colon + 1);
    if (!AllDigits(digits) || digits.size() > 4) return false;
    held = std::stoi(digits);
    inner.erase(colon);
  }
  if (inner.size() < 1 || inner.size() > 3) return false;
  numeric = inner.size() == 3;
  std::string digits = numeric ? inner.substr(1) : inner;
  if (!AllDigits(digits)) return false;
  width = std::clamp(std::stoi(digits), 1, kMaxField);
  room = std::clamp(held, width, kMaxRoom);
  text.erase(0, p + 1);
  return true;
}

// Reads and strips a list prefix "|r|", "|rr|" or "|crr|".
bool TakeListPrefix(std::string& text, int& columns, int& rows) {
  size_t p = text.find('|', 1);
  if (p == std::string::npos || p < 2 || p > 4) return false;
  std::string digits = text.substr(1, p - 1);
  if (!AllDigits(digits)) return false;
  if (digits.size() == 3) {
    columns = std::max(1, digits[0] - '0');
    rows = std::stoi(digits.substr(1));
  } else {
    columns = 1;
    rows = std::stoi(digits);
  }
  rows = std::max(rows, 1);
  text.erase(0, p + 1);
  return true;
}

// Kind of a body line by its first character, stripping width prefixes.
Kind ParseBodyLine(std::string& text, LineLayout& line, Layout& lay) {
  if (text.empty()) return Kind::Text;
  switch (text[0]) {
    case '[': return Kind::Check;
    case '(': return Kind::Radio;
    case '{':
      return TakeFieldPrefix(text, '}', line.width, line.room, line.numeric) ? Kind::Field
                                                                             : Kind::Text;
    case '~':
      return TakeFieldPrefix(text, '~', line.width, line.room, line.numeric) ? Kind::InlineField
                                                                             : Kind::Text;
    case '|':
      if (lay.listLine == 0 && TakeListPrefix(text, lay.listColumns, lay.listRows)) return Kind::List;
      return Kind::Text;
    default: return Kind::Text;
  }
}

// Whether the line opens with a button's first character.
bool IsButtonText(const std::string& text) {
  return !text.empty() && (static_cast<unsigned char>(text[0]) == 179 || text[0] == '<');
}

// Adds a mouse table entry.
void AddHit(Layout& lay, int top, int left, int bottom, int right, int id) {
  HitRect r;
  r.top = static_cast<int16_t>(top);
  r.left = static_cast<int16_t>(left);
  r.bottom = static_cast<int16_t>(bottom);
  r.right = static_cast<int16_t>(right);
  r.id = static_cast<int16_t>(id);
  lay.hits.push_back(r);
}

// Writes `text` at (row, col), cut so that it stays inside the box.
void WriteInside(const Layout& lay, int row, int col, int colour, const std::string& text) {
  int room = lay.right - col;
  if (room <= 0 || text.empty()) return;
  WriteText(row, col, colour, text.size() > static_cast<size_t>(room) ? text.substr(0, room) : text);
}

// Draws the button row and records where each button landed.
void DrawButtons(Layout& lay, const DialogScript& script) {
  const int z = lay.buttons;
  if (z == 0) return;
  int sum = 0;
  for (int b = 1; b <= z; ++b) sum += lay.lines[b].length;
  const int gap = std::max(0, (lay.w + 1 - sum) / (z + 1));
  std::string row;
  int p = lay.left + 1;
  for (int b = 1; b <= z; ++b) {
    p += gap;
    lay.lines[b].start = p;
    p += lay.lines[b].length;
    row += std::string(gap, ' ') + script[b];
  }
  // A single button sits one column further left: the row loses its first character.
  if (z == 1 && !row.empty()) {
    row.erase(0, 1);
    lay.lines[1].start -= 1;
  }
  WriteInside(lay, lay.bottom - 1, lay.left + 1, lay.textColour, row);
  for (int b = 1; b <= z; ++b) {
    LineLayout& line = lay.lines[b];
    line.row = lay.bottom - 1;
    line.col = line.start + 2;
    AddHit(lay, line.row, line.start, line.row, line.start + line.length - 1, b);
  }
}

// Draws the boxed text field of a field line with the start of its value.
void DrawField(const Layout& lay, int row, int col, int width, const std::string& value) {
  int frameLeft = width == 1 ? col - 2 : col - 1;
  int frameRight = width == 1 ? col + 2 : col + width;
  DrawBox("", ' ', row - 1, frameLeft, row + 1, frameRight, 1, lay.boxColour, lay.edgeColour,
          lay.textColour);
  WriteText(row, col, lay.textColour, value.substr(0, static_cast<size_t>(width)));
}

}  // namespace

// Frame colours by the display: a block frame on colour displays, a single line otherwise.
void ChooseColours(Layout& lay, int textColour) {
  if (VideoAdapter() > 2) {
    lay.boxColour = 127;
    lay.style = 6;
  } else {
    lay.boxColour = 112;
    lay.style = 1;
  }
  lay.edgeColour = lay.boxColour == 127 ? 120 : lay.boxColour;
  int fg = lay.boxColour & 15, bg = (lay.boxColour >> 4) & 7;
  if (fg == 15) fg = 0;
  lay.defaultColour = bg + 16 * (fg & 7);
  lay.textColour = textColour;
}

// Parses the script (stripping prefixes) and works out the box's size and place.
void MeasureDialog(Layout& lay, DialogScript& script, const ListItems& items, int topRow) {
  const int n = static_cast<int>(script.size()) - 1;
  lay.lines.assign(script.size(), LineLayout{});
  lay.itemCount = std::max(0, static_cast<int>(items.size()) - 1);
  int h = 4, w = 0, longest = 0, buttonSum = 0;
  bool otherBody = false, inButtons = true;
  for (int i = 1; i <= n; ++i) {
    LineLayout& line = lay.lines[i];
    std::string& text = script[i];
    if (inButtons && IsButtonText(text)) {
      line.kind = Kind::Button;
      line.length = static_cast<int>(text.size());
      buttonSum += line.length + 2;
      lay.buttons = i;
      continue;
    }
    inButtons = false;
    line.kind = ParseBodyLine(text, line, lay);
    int len = static_cast<int>(text.size());
    switch (line.kind) {
      case Kind::List: lay.listLine = i; continue;
      case Kind::Field: h += 4; w = std::max(w, line.width + 4); break;
      case Kind::InlineField:
        h += 2;
        if (len + line.width + 4 > kMaxWidth) {
          text.resize(std::max(0, kMaxWidth - line.width - 4));
          len = static_cast<int>(text.size());
        }
        w = std::max(w, len + line.width + 4);
        break;
      default: h += 1; break;
    }
    otherBody = true;
    longest = std::max(longest, len);
  }
  w = std::max(w, longest + 6);
  if (lay.listLine != 0) {
    if (!otherBody) w -= 6;
    lay.itemWidth = lay.itemCount >= 1 ? static_cast<int>(items[1].size()) : 0;
    int c = lay.listColumns;
    lay.itemWidth = std::min(lay.itemWidth, std::max(0, (kMaxWidth - 4 - (c - 1)) / c));
    lay.listWidth = c * lay.itemWidth + c - 1;
    w += lay.listWidth + 2;
    h = std::max({h, lay.listRows + 8, 9});
  }
  w = std::clamp(std::max(w, buttonSum), 4, kMaxWidth);

  const int rows = VideoState().rows;
  h = std::min(h, std::max(5, rows - 1));
  int top = topRow == 0 ? (rows / 2 + 1) - (h / 2) : Screen().cursorRow;
  lay.top = std::clamp(top, 1, std::max(1, rows - h));
  lay.h = h;
  lay.w = w;
  lay.left = 40 - (w / 2);
  lay.bottom = lay.top + h - 1;
  lay.right = lay.left + w;
  if (lay.listLine != 0) {
    lay.listRows = h - 8;
    lay.listRow = lay.top + 4;
    lay.listCol = lay.right - lay.listWidth - 1;
  }
}

// Gives characters `from`..`to` of a screen row a new colour.
void Recolour(int row, int from, int to, int colour) {
  if (to < from) return;
  WriteText(row, from, colour, ReadScreenText(row, from, to - from + 1));
}

// Draws the page of list items starting at `top`, `current` in `highlight`.
void DrawItems(const Layout& lay, const ListItems& items, int current, int top, int highlight) {
  const int page = lay.listRows * lay.listColumns;
  for (int k = 0; k < page; ++k) {
    int n = top + k;
    std::string t = (n >= 1 && n <= lay.itemCount) ? items[n] : std::string();
    t.resize(lay.itemWidth, ' ');
    int r = lay.listRow + k % lay.listRows;
    int c = lay.listCol + (k / lay.listRows) * (lay.itemWidth + 1);
    if (!t.empty()) WriteText(r, c, n == current ? highlight : lay.textColour, t);
  }
}

// Draws the box, its shadow, the buttons and every body line.
void DrawDialog(Layout& lay, const DialogScript& script, DialogValues& values,
                const ListItems& items) {
  DrawBox("", ' ', lay.top + 1, lay.left + 2, lay.bottom + 1, lay.right + 2, 255, kShadowColour,
          kShadowColour, kShadowColour);
  std::string title = script[0];
  if (static_cast<int>(title.size()) > lay.w - 3) title.resize(std::max(0, lay.w - 3));
  DrawBox(title, ' ', lay.top, lay.left, lay.bottom, lay.right, lay.style, lay.boxColour,
          lay.edgeColour, lay.textColour);
  WriteText(lay.bottom - 2, lay.left + 1, lay.boxColour, std::string(lay.w - 1, '\xC4'));
  DrawButtons(lay, script);

  const int half = lay.listLine != 0 ? (lay.listWidth + 2) / 2 : 0;
  const int n = static_cast<int>(script.size()) - 1;
  int r = lay.top + 1;
  for (int i = lay.buttons + 1; i <= n; ++i) {
    LineLayout& line = lay.lines[i];
    const std::string& text = script[i];
    const int len = static_cast<int>(text.size());
    switch (line.kind) {
      case Kind::Text:
        WriteInside(lay, r, lay.left + 3, lay.textColour, text);
        ++r;
        break;
      case Kind::Check:
      case Kind::Radio:
        WriteInside(lay, r, lay.left + 3, lay.textColour, text);
        line.row = r;
        line.col = lay.left + 4;
        if (!values[i].empty()) WriteText(r, line.col, lay.textColour, values[i].substr(0, 1));
        AddHit(lay, r, line.col, r, std::min(lay.left + 3 + len - 1, lay.right - 1), i);
        ++r;
        break;
      case Kind::Field:
        WriteInside(lay, r, lay.left + 2, lay.textColour, text);
        line.row = r + 2;
        line.col = 41 - (line.width / 2) - half;
        DrawField(lay, line.row, line.col, line.width, values[i]);
        AddHit(lay, line.row, line.col, line.row, line.col + line.width - 1, i);
        r += 4;
        break;
      case Kind::InlineField: {
        WriteInside(lay, r, lay.left + 2, lay.textColour, text);
        int frameLeft = lay.left + 2 + len;
        line.row = r;
        line.col = line.width == 1 ? frameLeft + 2 : frameLeft + 1;
        DrawField(lay, line.row, line.col, line.width, values[i]);
        AddHit(lay, line.row, line.col, line.row, line.col + line.width - 1, i);
        r += 2;
        break;
      }
      case Kind::List:
        values[i].clear();
        WriteInside(lay, lay.top + 2, lay.listCol - 1, lay.textColour, text);
        DrawBox("", ' ', lay.top + 3, lay.listCol - 1, lay.bottom - 3, lay.listCol + lay.listWidth,
                1, lay.boxColour, lay.edgeColour, lay.textColour);
        if (lay.listWidth > 0)
          WriteText(lay.bottom - 3, lay.listCol, lay.edgeColour, std::string(lay.listWidth, '\xB2'));
        DrawItems(lay, items, 1, 1, lay.textColour);
        line.row = lay.listRow;
        line.col = lay.listCol;
        if (lay.listWidth > 0)
          AddHit(lay, lay.listRow, lay.listCol, lay.listRow + lay.listRows - 1,
                 lay.listCol + lay.listWidth - 1, i);
        break;
      case Kind::Button: break;
    }
  }
  MouseShow();
}

}  // namespace dialog_layout
