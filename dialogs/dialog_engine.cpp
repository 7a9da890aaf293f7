// The dialog engine: turns a dialog script into a framed, shadowed box with
// buttons, check boxes, radio buttons, text fields and a list, runs the
// keyboard and mouse interaction and hands the answers back.
#include "dialogs/dialog.h"

#include <algorithm>
#include <cctype>

#include "console/console.h"
#include "console/widgets.h"
#include "dialogs/dialog_layout.h"

namespace {

using namespace dialog_layout;

// The interaction state of one running dialog.
struct DialogRun {
  Layout& lay;
  DialogScript& script;
  DialogValues& values;
  const ListItems& items;
  int focus = 1;
  int shownDefault = 0;        // button drawn in the default colour
  int shownFocus = 0;          // focus when the cursor was last placed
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
    if (focus != shownFocus && focus == 1 && kind(1) == Kind::Button) MouseMoveTo(line.row, line.col);
    shownFocus = focus;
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
  // The list item under (row, col), or 0 on a gap, an empty slot or outside the items.
  int ItemAt(int row, int col) const {
    int w = lay.itemWidth;
    if (w <= 0 || row < lay.listRow || row >= lay.listRow + lay.listRows || col < lay.listCol) return 0;
    int column = (col - lay.listCol) / (w + 1);
    if (column >= lay.listColumns || (col - lay.listCol) % (w + 1) >= w) return 0;
    int item = listTop + column * lay.listRows + (row - lay.listRow);
    return item <= lay.itemCount ? item : 0;
  }

  // Waits until no mouse button is held (keys typed meanwhile stay pending).
  static void WaitRelease() { WaitButtonsReleased(); }
  // Waits until no mouse button is held; keys typed ahead stay pending.
  static void DrainInput() { WaitRelease(); }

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
  const bool cursorVisible = screen.cursorVisible, pointerVisible = screen.pointerVisible;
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

  // The pointer is hidden for the restore and shown again when it was shown before.
  MouseHide();
  RestoreRect(lay.top, lay.left, lay.bottom + 1, lay.right + 2, saved);
  mode = kDialogRun;
  SetCursorShape(shapeStart, shapeEnd);
  LocateCursor(cursorRow, cursorCol);
  ShowCursor(cursorVisible);
  if (pointerVisible) MouseShow();
}
