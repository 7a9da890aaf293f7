// The dialog engine: turns a dialog script into a framed, shadowed box with
// buttons, check boxes, radio buttons, text fields and a list, runs the
// keyboard and mouse interaction and hands the answers back.
#include "dialogs/dialog.h"

#include <algorithm>
#include <cctype>

#include "console/console.h"
#include "console/widgets.h"

namespace {

enum class Kind { Text, Button, Check, Radio, Field, InlineField, List };

// Layout record of one script line.
struct LineLayout {
  Kind kind = Kind::Text;
  int width = 0;          // fields: characters
  bool numeric = false;   // fields: numbers only
  int row = 0, col = 0;   // where the cursor stands while the line has the focus
  int start = 0;          // buttons: first column of the button's text
  int length = 0;         // buttons: length of the button's text
};

// Everything one call lays out: box, colours, lines, list and mouse table.
struct Layout {
  int top = 0, left = 0, bottom = 0, right = 0, w = 0, h = 0;
  int style = 1, boxColour = 112, edgeColour = 112, textColour = 112, defaultColour = 7;
  int buttons = 0;
  int listLine = 0, listColumns = 1, listRows = 0, itemWidth = 0, listWidth = 0;
  int listRow = 0, listCol = 0, itemCount = 0;
  std::vector<LineLayout> lines;
  std::vector<HitRect> hits = std::vector<HitRect>(1);  // entry 0 unused
};

constexpr int kPressedColour = 15, kEditColour = 15, kShadowColour = 8;
constexpr int kMaxWidth = 76;        // box and shadow stay within 80 columns
constexpr int kMaxField = 60;
constexpr int kCursorStart = 3, kCursorEnd = 7;   // tall enough for insert mode

// Whether every character of `s` is a digit (and there is at least one).
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Reads and strips a field width prefix ("{nn}" or "{fnn}" with a flag character
// for numbers only; the same with tildes); false when the line has none.
bool TakeFieldPrefix(std::string& text, char close, int& width, bool& numeric) {
  size_t p = text.find(close, 1);
  if (p == std::string::npos || p < 2 || p > 4) return false;
  numeric = (p == 4);
  std::string digits = numeric ? text.substr(2, 2) : text.substr(1, p - 1);
  if (!AllDigits(digits)) return false;
  width = std::clamp(std::stoi(digits), 1, kMaxField);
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
    case '{': return TakeFieldPrefix(text, '}', line.width, line.numeric) ? Kind::Field : Kind::Text;
    case '~':
      return TakeFieldPrefix(text, '~', line.width, line.numeric) ? Kind::InlineField : Kind::Text;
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
  if (z == 1) {
    row.erase(gap, 1);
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

// Draws the boxed text field of a field line with its value.
void DrawField(const Layout& lay, int row, int col, int width, const std::string& value) {
  int frameLeft = width == 1 ? col - 2 : col - 1;
  int frameRight = width == 1 ? col + 2 : col + width;
  DrawBox("", ' ', row - 1, frameLeft, row + 1, frameRight, 1, lay.boxColour, lay.edgeColour,
          lay.textColour);
  WriteText(row, col, lay.textColour, value);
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

// The interaction state of one running dialog.
struct DialogRun {
  Layout& lay;
  DialogScript& script;
  DialogValues& values;
  const ListItems& items;
  int focus = 1;
  int shownDefault = 0;        // button drawn in the default colour
  int fieldCursor = 0;         // cursor column for the focused field
  int listCurrent = 1, listTop = 1;
  bool done = false;
  int ended = 0;               // button that ended the dialog, 0 for Esc

  int last() const { return static_cast<int>(script.size()) - 1; }
  Kind kind(int i) const { return lay.lines[i].kind; }

  // Whether line `i` is a focus stop.
  bool IsStop(int i) const {
    Kind k = kind(i);
    if (k == Kind::Text) return false;
    if (k == Kind::List) return lay.itemCount >= 1 && lay.listWidth > 0;
    return true;
  }
  int GroupStart(int i) const {
    while (i - 1 > lay.buttons && kind(i - 1) == Kind::Radio) --i;
    return i;
  }
  int GroupEnd(int i) const {
    while (i + 1 <= last() && kind(i + 1) == Kind::Radio) ++i;
    return i;
  }
  // The selected radio of the group holding `i`, 0 when none is selected.
  int SelectedRadio(int i) const {
    for (int j = GroupStart(i); j <= GroupEnd(i); ++j)
      if (values[j] == RadioMark) return j;
    return 0;
  }

  // The stop that arriving forwards at line `i` (or after it) gives.
  int ArriveForward(int i, bool wrap) const {
    for (int steps = 0; steps <= last(); ++steps) {
      if (i > last()) {
        if (!wrap) return 0;
        i = 1;
      }
      if (IsStop(i)) {
        if (kind(i) != Kind::Radio) return i;
        if (int sel = SelectedRadio(i)) return sel;
        i = GroupEnd(i);
      }
      ++i;
    }
    return 0;
  }
  // Next focus stop (Tab): a radio group counts as one stop.
  int NextStop(int from) const {
    int i = kind(from) == Kind::Radio ? GroupEnd(from) : from;
    int next = ArriveForward(i + 1, true);
    return next != 0 ? next : from;
  }
  // Previous focus stop (Shift-Tab): radio groups are passed over as a whole.
  int PrevStop(int from) const {
    int i = kind(from) == Kind::Radio ? GroupStart(from) : from;
    for (int steps = 0; steps <= last(); ++steps) {
      i = i - 1 < 1 ? last() : i - 1;
      if (!IsStop(i)) continue;
      if (kind(i) == Kind::Radio) {
        i = GroupStart(i);
        continue;
      }
      return i;
    }
    return from;
  }

  // Moves the focus to line `i`; a field starts editing at its first column.
  void FocusOn(int i) {
    focus = i;
    if (kind(i) == Kind::Field || kind(i) == Kind::InlineField) fieldCursor = lay.lines[i].col;
  }

  // Draws the default button's highlight, places the cursor and the pointer.
  void ShowFocus() {
    int def = (lay.buttons != 0) ? (kind(focus) == Kind::Button ? focus : 1) : 0;
    if (def != shownDefault) {
      if (shownDefault != 0) PaintFace(shownDefault, lay.textColour);
      if (def != 0) PaintFace(def, lay.defaultColour);
      shownDefault = def;
    }
    const LineLayout& line = lay.lines[focus];
    SetCursorShape(kCursorStart, kCursorEnd);
    LocateCursor(line.row, line.col);
    ShowCursor(true);
    if (focus == 1 && kind(1) == Kind::Button) MouseMoveTo(line.row, line.col);
  }
  // Recolours a button's face between its first and last characters.
  void PaintFace(int b, int colour) {
    const LineLayout& line = lay.lines[b];
    Recolour(line.row, line.start + 1, line.start + line.length - 2, colour);
  }

  // Ends the dialog with button `b`.
  void EndWith(int b) {
    ended = b;
    done = true;
  }
  void Cancel() {
    ended = 0;
    done = true;
  }

  void ToggleCheck(int i) {
    values[i] = values[i] == CheckMark ? std::string() : CheckMark;
    DrawMark(i);
  }
  void DrawMark(int i) {
    const LineLayout& line = lay.lines[i];
    WriteText(line.row, line.col, lay.textColour, values[i].empty() ? std::string(" ") : values[i].substr(0, 1));
  }
  // Selects radio `i` and clears the others of its group.
  void SelectRadio(int i) {
    for (int j = GroupStart(i); j <= GroupEnd(i); ++j) {
      values[j] = (j == i) ? RadioMark : std::string();
      DrawMark(j);
    }
  }

  // The control under the cell (row, col): a line number, a button number or 0.
  int HitAt(int row, int col) const {
    for (int i = static_cast<int>(lay.hits.size()) - 1; i >= 1; --i) {
      const HitRect& h = lay.hits[i];
      if (h.top <= row && row <= h.bottom && h.left <= col && col <= h.right) return h.id;
    }
    return 0;
  }
  // The list item under (row, col), or 0 on a gap or outside the items.
  int ItemAt(int row, int col) const {
    int w = lay.itemWidth;
    if (w <= 0 || row < lay.listRow || row >= lay.listRow + lay.listRows || col < lay.listCol) return 0;
    int column = (col - lay.listCol) / (w + 1);
    if (column >= lay.listColumns || (col - lay.listCol) % (w + 1) >= w) return 0;
    return std::min(listTop + column * lay.listRows + (row - lay.listRow), lay.itemCount);
  }

  // Polls until no mouse button is held (keys typed meanwhile stay pending).
  static void WaitRelease() {
    long activeAt = 0;
    WidgetIdle(activeAt, true);
    int r = 0, c = 0;
    while (MousePresent() && MouseButtons(r, c) != 0) WidgetIdle(activeAt, false);
  }
  // Polls until neither a key nor a mouse button is pending.
  static void DrainInput() {
    long activeAt = 0;
    WidgetIdle(activeAt, true);
    int r = 0, c = 0;
    while (PollKey(r, c) != 0) WidgetIdle(activeAt, false);
  }

  // A mouse press on control `hit` at (row, col), the button still held.
  void PressOn(int hit, int row, int col) {
    if (hit == 0) {
      WaitRelease();
      return;
    }
    if (hit <= lay.buttons) {
      PaintFace(hit, kPressedColour);
      shownDefault = -1;
      WaitRelease();
      EndWith(hit);
      return;
    }
    switch (kind(hit)) {
      case Kind::Check:
        WaitRelease();
        focus = hit;
        ToggleCheck(hit);
        break;
      case Kind::Radio:
        SelectRadio(hit);
        focus = hit;
        WaitRelease();
        break;
      case Kind::Field:
      case Kind::InlineField:
        WaitRelease();
        focus = hit;
        fieldCursor = std::clamp(col, lay.lines[hit].col, lay.lines[hit].col + lay.lines[hit].width - 1);
        break;
      case Kind::List:
        if (!IsStop(hit)) {
          WaitRelease();
          break;
        }
        if (int item = ItemAt(row, col)) listCurrent = item;
        WaitRelease();
        focus = hit;
        break;
      default:
        WaitRelease();
        break;
    }
  }

  // Keys and mouse while a button, check box or radio button has the focus.
  void RunControl() {
    ShowFocus();
    long activeAt = 0;
    WidgetIdle(activeAt, true);
    int row = 0, col = 0;
    int k = 0;
    while ((k = PollKey(row, col)) == 0) WidgetIdle(activeAt, false);
    if (k >= key::MouseLeft && k <= key::MouseMiddle) {
      PressOn(HitAt(row, col), row, col);
      return;
    }
    if (k <= -key::CtrlOffset) k += key::CtrlOffset;
    const Kind here = kind(focus);
    switch (k) {
      case key::Tab:
      case key::PgDn:
        FocusOn(NextStop(focus));
        break;
      case key::ShiftTab:
      case key::PgUp:
        FocusOn(PrevStop(focus));
        break;
      case key::Enter:
        if (here == Kind::Button) EndWith(focus);
        else FocusOn(NextStop(focus));
        break;
      case key::Space:
        if (here == Kind::Button) EndWith(focus);
        else if (here == Kind::Check) ToggleCheck(focus);
        break;
      case key::Up:
      case key::Right:
        if (here == Kind::Radio && focus > GroupStart(focus)) {
          SelectRadio(focus - 1);
          focus -= 1;
        }
        break;
      case key::Down:
      case key::Left:
        if (here == Kind::Radio && focus < GroupEnd(focus)) {
          SelectRadio(focus + 1);
          focus += 1;
        }
        break;
      case key::Esc:
        Cancel();
        break;
      default:
        break;
    }
  }

  // Edits the focused text field.
  void RunField() {
    ShowFocus();
    LineLayout& line = lay.lines[focus];
    std::string text = values[focus];
    int used = 0, k = 0, row = line.row, col = line.col;
    EditField("", text, used, k, line.numeric ? 1 : 0, 0, lay.textColour, kEditColour, row, col,
              fieldCursor);
    values[focus] = text;
    switch (k) {
      case key::Enter: FocusOn(NextStop(focus)); break;
      case key::Esc: Cancel(); break;
      case key::MouseLeft: {
        int hit = HitAt(row, col);
        if (hit != 0 && hit != focus) PressOn(hit, row, col);
        else WaitRelease();
        break;
      }
      case key::MouseRight:
      case key::MouseMiddle:
        WaitRelease();
        FocusOn(NextStop(focus));
        break;
      default: break;
    }
  }

  // Keeps the current list item on the visible page.
  void ScrollToCurrent() {
    const int page = lay.listRows * lay.listColumns;
    listTop -= (listTop - 1) % lay.listRows;
    while (listCurrent < listTop) listTop -= lay.listRows;
    while (listCurrent >= listTop + page) listTop += lay.listRows;
    listTop = std::max(listTop, 1);
  }
  // Moves the current item one item column forward or back.
  void MoveColumn(bool forward) {
    const int rows = lay.listRows, page = rows * lay.listColumns;
    if (forward) {
      listCurrent = std::min(listCurrent + rows, lay.itemCount);
      if (listCurrent - listTop >= page) listTop += rows;
    } else if (listCurrent <= rows) {
      listCurrent = listTop = 1;
    } else {
      listCurrent -= rows;
      if (listCurrent < listTop) listTop -= rows;
    }
  }
  // Type-ahead: the next item whose first non-blank character is `ch`.
  void JumpToLetter(int ch) {
    auto first = [&](int n) {
      const std::string& t = items[n];
      size_t p = t.find_first_not_of(' ');
      return p == std::string::npos ? -1 : std::toupper(static_cast<unsigned char>(t[p]));
    };
    const int want = std::toupper(ch);
    int found = 0;
    for (int n = listCurrent + 1; n <= lay.itemCount && !found; ++n)
      if (first(n) == want) found = n;
    for (int n = 1; n <= lay.itemCount && !found; ++n)
      if (first(n) == want) found = n;
    listCurrent = found != 0 ? found : 1;
    ScrollToCurrent();
  }
  // Redraws the list with no item highlighted, as it stands without the focus.
  void UnfocusList() { DrawItems(lay, items, listCurrent, listTop, lay.textColour); }

  // Runs the pick list while the list has the focus.
  void RunList() {
    ShowFocus();
    int k = 0, row = lay.listRow, col = lay.listCol;
    PickList(items, listCurrent, listTop, lay.itemCount, k, lay.textColour, kEditColour,
             lay.listRows, lay.listColumns, 1, row, col);
    if (k == key::Enter || k == key::Space || k == key::DoubleClick) {
      values[focus] = items[listCurrent];
      DrainInput();
      UnfocusList();
      FocusOn(NextStop(focus));
      if (kind(focus) == Kind::Button) EndWith(focus);
      else if (kind(focus) == Kind::Check) ToggleCheck(focus);
      return;
    }
    if (k >= 33 && k <= 168) {
      JumpToLetter(k);
      return;
    }
    switch (k) {
      case key::Backspace: case key::Del: case key::Ins: case key::PgUp: case key::PgDn:
      case key::Home: case key::End:
        return;
      case key::MouseLeft: {
        if (row == lay.bottom - 3 && col >= lay.listCol && col < lay.listCol + lay.listWidth) {
          bool forward = col > lay.listCol + lay.listWidth / 2;
          for (int i = 0; i < 3; ++i) MoveColumn(forward);
          WaitRelease();
          return;
        }
        int hit = HitAt(row, col);
        if (hit != 0 && hit != focus) {
          UnfocusList();
          PressOn(hit, row, col);
        } else {
          WaitRelease();
        }
        return;
      }
      case key::Esc:
        Cancel();
        return;
      case key::ShiftTab:
        UnfocusList();
        FocusOn(PrevStop(focus));
        return;
      default:
        if (k <= key::F1 && k >= key::F10) return;
        UnfocusList();
        if (k == key::MouseRight || k == key::MouseMiddle) WaitRelease();
        FocusOn(NextStop(focus));
        return;
    }
  }

  void Run() {
    // A press that began before the dialog opened is no press inside it.
    WaitRelease();
    int first = ArriveForward(lay.buttons + 1, false);
    if (first == 0) first = ArriveForward(lay.buttons + 1, true);
    FocusOn(first != 0 ? first : 1);
    if (!IsStop(focus) && lay.buttons == 0) {
      // Nothing to focus and no button: only Esc ends the dialog.
      int r = 0, c = 0;
      while (WaitKey(r, c) != key::Esc) {
      }
      Cancel();
      return;
    }
    while (!done) {
      switch (kind(focus)) {
        case Kind::Field:
        case Kind::InlineField: RunField(); break;
        case Kind::List: RunList(); break;
        default: RunControl(); break;
      }
    }
  }
};

// Whether the text holds "CANCEL" in any mix of capitals and small letters.
bool MentionsCancel(const std::string& text) {
  std::string up = text;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return up.find("CANCEL") != std::string::npos;
}

}  // namespace

// Lays out, draws and runs a dialog script; see dialog.h.
void RunDialog(int& result, DialogScript& script, DialogValues& values, const ListItems& items,
               int topRow, int& style, int& boxColour, int textColour, int& mode) {
  if (script.empty()) script.emplace_back();
  if (values.size() < script.size()) values.resize(script.size());
  const DialogValues entry = values;

  Layout lay;
  ChooseColours(lay, textColour);
  style = lay.style;
  boxColour = lay.boxColour;
  MeasureDialog(lay, script, items, topRow);

  bool controls = false;
  const int n = static_cast<int>(script.size()) - 1;
  for (int i = lay.buttons + 1; i <= n; ++i) {
    const LineLayout& line = lay.lines[i];
    if (line.kind == Kind::Field || line.kind == Kind::InlineField) values[i].resize(line.width, ' ');
    if (line.kind != Kind::Text) controls = true;
  }

  const ScreenModel& screen = Screen();
  const int cursorRow = screen.cursorRow, cursorCol = screen.cursorCol;
  const bool cursorVisible = screen.cursorVisible;
  int shapeStart = 6, shapeEnd = 7;
  GetCursorShape(shapeStart, shapeEnd);

  CellBuffer saved;
  SaveRect(lay.top, lay.left, lay.bottom + 1, lay.right + 2, saved);
  DrawDialog(lay, script, values, items);
  if (mode == kDialogShowOnly) {
    result = 1;
    return;
  }

  DialogRun run{lay, script, values, items};
  run.Run();

  const bool cancelled = run.ended == 0 || MentionsCancel(script[run.ended]);
  if (cancelled) {
    result = -1;
    if (controls)
      for (size_t i = 1; i < values.size(); ++i) values[i] = entry[i];
  } else {
    result = run.ended;
    for (int i = lay.buttons + 1; i <= n; ++i)
      if (lay.lines[i].kind == Kind::Check && values[i] != CheckMark) values[i].clear();
  }

  MouseHide();
  RestoreRect(lay.top, lay.left, lay.bottom + 1, lay.right + 2, saved);
  mode = kDialogRun;
  SetCursorShape(shapeStart, shapeEnd);
  LocateCursor(cursorRow, cursorCol);
  ShowCursor(cursorVisible);
}
