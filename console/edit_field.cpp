// The one-line field editor: insert and overwrite typing, cursor keys, undo,
// exit keys and mouse presses over a field that already stands on the screen.
#include <algorithm>
#include <functional>

#include "console/console.h"
#include "console/letters.h"
#include "console/widgets.h"

namespace {

// The cells of the field being edited now (FieldBeingEdited).
const std::string* g_fieldBeingEdited = nullptr;

constexpr int kUnderlineStart = 6, kUnderlineEnd = 7;   // overwrite mode
constexpr int kHalfBlockStart = 4, kHalfBlockEnd = 7;   // insert mode

// Whether `c` may be typed into a numbers-only field.
bool NumericAllowed(int c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'E' ||
         c == 'e' || c == '$' || c == ',';
}

// The capital of an ASCII small letter, anything else unchanged.
char Capital(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Whether the character `code` stands in the exit-key text.
bool NamedExitKey(const std::string& exitKeys, int code) {
  for (unsigned char c : exitKeys)
    if (c == code) return true;
  return false;
}

// Position (1-based) of the last non-blank character of `field`, 0 if blank.
int LastUsed(const std::string& field) {
  for (int i = int(field.size()); i >= 1; --i)
    if (field[i - 1] != ' ') return i;
  return 0;
}

// The editing state of one call: the field's characters, where it stands and
// which of them show. A field with more room than cells on the screen shows
// `shown` of them from `offset` on and scrolls sideways with the cursor. A
// field in a window (`window` set) scrolls the window instead: its start
// moves left with it, so the `lead` columns left of the field show the
// field's first positions once it has scrolled.
struct Field {
  std::string cells;
  int row, col, shown;
  int offset = 0;
  const FieldWindow* window = nullptr;
  int lead = 0;
  int editColour = 255;
  int width() const { return int(cells.size()); }
  bool scrolls() const { return !window && shown < width(); }
  // The last position the cursor may take: the last cell, or just past it in
  // a scrolling field (where typing is refused).
  int lastPos() const { return scrolls() ? width() : width() - 1; }
  // The screen column of position `pos`.
  int ColumnOf(int pos) const { return col + pos - offset; }
  // The first position on the screen.
  int FirstShown() const { return std::max(offset - lead, 0); }
  // Writes the shown cells from field position `from` (0-based) to the
  // view's end, keeping attributes unless `colour` names one; a field in a
  // window writes only its own cells.
  void Show(int from, int colour = 255) const {
    const int a = std::max(from, FirstShown());
    const int b = window ? std::min(offset + shown, width()) : offset + shown;
    if (a >= b) return;
    std::string t = a < width() ? cells.substr(a, b - a) : std::string();
    t.resize(b - a, ' ');
    WriteText(row, ColumnOf(a), colour, t);
  }
  // Scrolls the view so that position `pos` shows, with no more blank room
  // after the text than the cursor needs (a field in a window scrolls just
  // as far as the cursor needs); redraws when it moved.
  void Follow(int pos) {
    int want = offset;
    if (window) {
      if (pos < want - lead) want = pos + lead;
      if (pos >= want + shown) want = pos - shown + 1;
      want = Clamp(want, 0, std::max(0, width() - shown));
    } else {
      if (pos < want) want = pos;
      if (pos >= want + shown) want = pos - shown + 1;
      want = std::min(want, std::max(LastUsed(cells), pos) + 1 - shown);
      want = Clamp(want, 0, std::max(0, lastPos() + 1 - shown));
    }
    if (want == offset) return;
    offset = want;
    if (window) {
      window->scroll(offset);  // the window drawn anew, then the field over it
      Show(0, editColour);
    } else {
      Show(0);
    }
  }
  // Deletes the character at position `at`: the rest moves left, a space enters.
  void DeleteAt(int at) {
    if (at >= width()) return;
    cells.erase(at, 1);
    cells.push_back(' ');
    Show(at);
  }
};

}  // namespace

// The waiting step of the input loops: with reset nothing, otherwise it
// blocks until input arrives (the loop found nothing to do).
void WidgetIdle(long& activeAt, bool reset) {
  if (!reset) WaitForInput();
}

namespace {

// One call's options and editing state; `pos` is the cursor's position in
// the field (0-based); `lastTyped` tells that the last key typed a
// character into the last position of a field in a window, whose next
// character then has no room.
struct EditState {
  Field f;
  std::string original;
  const std::string& exitKeys;
  int numericOnly, upperCase, editColour;
  int pos;
  bool insert;
  CellBuffer underNotice;  // the bottom row under a refusal's message
  bool noticeShown = false;
  bool lastTyped = false;
};

// Names a refused character on the bottom row, which the next key puts back.
void ShowRefusal(EditState& s, const std::string& text) {
  const int bottom = Screen().rows;
  if (!s.noticeShown) SaveRect(bottom, 1, bottom, 80, s.underNotice);
  s.noticeShown = true;
  std::string line = " " + text;
  line.resize(80, ' ');
  WriteText(bottom, 1, 112, line);
}

// Puts the bottom row back when a refusal's message shows on it.
void ClearRefusal(EditState& s) {
  if (!s.noticeShown) return;
  s.noticeShown = false;
  const int bottom = Screen().rows;
  RestoreRect(bottom, 1, bottom, 80, s.underNotice);
}

// Sounds the bell for a character the field has no room for or does not take.
void RefuseChar() {
  if (Backend()) Backend()->Bell();
}

// Types the printable character `c` at the cursor. A field that scrolls or
// stands in a window never loses a character: typing past its room or
// inserting into a full field is refused.
void TypeChar(EditState& s, char c) {
  // ß is written "ss"; the letters sharing a printer-code marker's code
  // are refused, since in a form they would be printer instructions.
  if (static_cast<uint8_t>(c) == kSharpS) {
    TypeChar(s, 's');
    TypeChar(s, 's');
    return;
  }
  if (IsMarkerLetter(static_cast<uint8_t>(c))) {
    RefuseChar();
    ShowRefusal(s, MarkerLetterRefusal(static_cast<uint8_t>(c)));
    return;
  }
  Field& f = s.f;
  const int pos = s.pos;
  const bool full = (f.scrolls() || f.window) && s.insert && f.cells.back() != ' ';
  if ((f.scrolls() && pos >= f.width()) || full || s.lastTyped) {
    RefuseChar();
    return;
  }
  // In a window the last position takes one character; the next is refused.
  s.lastTyped = f.window && pos == f.width() - 1;
  if (s.upperCase == 1) c = Capital(c);
  if (s.insert) {
    f.cells.insert(f.cells.begin() + pos, c);
    f.cells.pop_back();
  } else {
    f.cells[pos] = c;
  }
  f.Show(pos);
  if (s.pos < f.lastPos()) ++s.pos;
}

// Carries out one extended key; returns its exit code, or 0 to go on editing.
int ExtendedKey(EditState& s, int scanCode) {
  Field& f = s.f;
  const int pos = s.pos;
  switch (scanCode) {
    case scan::Del: f.DeleteAt(pos); break;
    case scan::Left: if (s.pos > 0) --s.pos; break;
    case scan::Right: if (s.pos < f.lastPos()) ++s.pos; break;
    case scan::Home: s.pos = 0; break;
    case scan::End: s.pos = Clamp(LastUsed(f.cells), 0, f.lastPos()); break;
    case scan::CtrlHome:
      f.cells.assign(f.cells.size(), ' ');
      f.Show(0, s.editColour);
      s.pos = 0;
      break;
    case scan::CtrlEnd:
      if (s.pos < f.width() - 1) {
        for (int i = pos; i < f.width(); ++i) f.cells[i] = ' ';
        f.Show(pos);
      }
      break;
    case -key::AltU:  // undo: the field as it was on entry
      f.cells = s.original;
      f.Show(0, s.editColour);
      break;
    case scan::Ins: s.insert = !s.insert; break;
    default:
      if (scanCode != 0 && NamedExitKey(s.exitKeys, scanCode)) return -scanCode;
      break;
  }
  return 0;
}

// Carries out one keystroke; returns the key that ends editing, or 0.
int EditKey(EditState& s, const Keystroke& k) {
  if (k.ch == key::Enter || k.ch == key::Esc) return k.ch;
  // A control character (127, ⌂, among them) is never typed into a field.
  if (k.ch == 127) return 0;
  // After a character typed into the last position of a field in a window
  // the cursor stands, as it were, after it: Backspace takes that character
  // back, any other key but a character ends the refusal of the next one.
  if (k.ch == key::Backspace && s.lastTyped) {
    s.lastTyped = false;
    s.f.DeleteAt(s.pos);
    return 0;
  }
  if (k.ch < 32) s.lastTyped = false;
  if (k.ch >= 32) {
    if (s.numericOnly != 1 || NumericAllowed(k.ch))
      TypeChar(s, char(k.ch));
    else
      RefuseChar();  // a numbers-only field tells that the key was not taken
    return 0;
  }
  if (k.ch == key::Backspace) {
    if (s.pos > 0) {
      --s.pos;
      s.f.DeleteAt(s.pos);
    }
    return 0;
  }
  if (k.ch != 0) return NamedExitKey(s.exitKeys, k.ch) ? -int(k.ch) : 0;
  return ExtendedKey(s, k.scan);
}

// Reads the mouse: a left press inside the field moves the cursor (returns 0);
// any other press returns its button code with the pointer in row, col.
int EditMouse(EditState& s, int& row, int& col) {
  int mr = 0, mc = 0;
  int buttons = MouseButtons(mr, mc);
  if (buttons == 0) return 0;
  const Field& f = s.f;
  const int first = f.ColumnOf(f.FirstShown()), end = f.col + f.shown;
  if ((buttons & kButtonLeft) && mr == f.row && mc >= first && mc < end &&
      mc <= f.ColumnOf(f.lastPos())) {
    s.pos = std::min(f.offset + mc - f.col, f.lastPos());
    s.lastTyped = false;
    return 0;
  }
  row = mr;
  col = mc;
  if (buttons & kButtonLeft) return key::MouseLeft;
  if (buttons & kButtonRight) return key::MouseRight;
  return key::MouseMiddle;
}

}  // namespace

namespace {

// The editing loop of the three entry points; `window` is set for a field
// in a window.
void EditFieldIn(const std::string& exitKeys, std::string& text, int shown,
                 const FieldWindow* window, int& used, int& key, int numericOnly, int upperCase,
                 int exitColour, int editColour, int& row, int& col, int& cursor) {
  if (text.empty()) return;

  int savedStart = kUnderlineStart, savedEnd = kUnderlineEnd;
  GetCursorShape(savedStart, savedEnd);

  const int width = static_cast<int>(text.size());
  EditState s{Field{text, row, col, Clamp(shown, 1, width)}, {}, exitKeys, numericOnly,
              upperCase, editColour, 0, savedEnd - savedStart >= 4, {}, false};
  s.f.window = window;
  s.f.editColour = editColour;
  if (window) {
    s.f.shown = std::max(window->lastColumn - col + 1, 1);
    s.f.lead = std::max(col - window->firstColumn, 0);
  }
  if (upperCase == 1)
    for (char& c : s.f.cells) c = Capital(c);
  s.original = s.f.cells;
  // What is typed stays in reach of the recovery file until editing ends.
  struct Open {
    const std::string* before;
    explicit Open(const std::string* cells) : before(g_fieldBeingEdited) { g_fieldBeingEdited = cells; }
    ~Open() { g_fieldBeingEdited = before; }
  } open(&s.f.cells);
  s.f.Show(0, editColour);
  s.pos = Clamp(cursor, s.f.col, s.f.col + std::min(s.f.shown, width) - 1) - s.f.col;

  long activeAt = 0;
  WidgetIdle(activeAt, true);
  int ending = 0;
  while (ending == 0) {
    s.f.Follow(s.pos);
    if (s.insert) SetCursorShape(kHalfBlockStart, kHalfBlockEnd);
    else SetCursorShape(kUnderlineStart, kUnderlineEnd);
    LocateCursor(s.f.row, s.f.ColumnOf(s.pos));
    ShowCursor(true);

    if (MousePresent() && !KeystrokePending()) {
      ending = EditMouse(s, row, col);
      if (ending != 0) break;
    }
    Keystroke k;
    if (!TakeKeystroke(k)) {
      WidgetIdle(activeAt, false);
      continue;
    }
    WidgetIdle(activeAt, true);
    ClearRefusal(s);
    if (k.pasted && k.ch == key::Enter) {
      DropPasteRest();  // a field takes the first line of a paste
      continue;
    }
    ending = EditKey(s, k);
  }

  ClearRefusal(s);
  key = ending;
  cursor = s.f.ColumnOf(s.pos);
  text = s.f.cells;
  used = LastUsed(text);
  // The field shows its start again once editing ends; a field in a window
  // leaves the window where it is to its caller.
  if (!window) s.f.offset = 0;
  s.f.Show(0, exitColour);
  SetCursorShape(savedStart, savedEnd);
}

}  // namespace

const std::string* FieldBeingEdited() { return g_fieldBeingEdited; }

// Edits one field; see widgets.h.
void EditField(const std::string& exitKeys, std::string& text, int& used, int& key,
               int numericOnly, int upperCase, int exitColour, int editColour,
               int& row, int& col, int& cursor) {
  EditFieldIn(exitKeys, text, static_cast<int>(text.size()), nullptr, used, key, numericOnly,
              upperCase, exitColour, editColour, row, col, cursor);
}

// Edits a field that shows `shown` of its characters; see widgets.h.
void EditScrollingField(const std::string& exitKeys, std::string& text, int shown, int& used,
                        int& key, int numericOnly, int upperCase, int exitColour, int editColour,
                        int& row, int& col, int& cursor) {
  EditFieldIn(exitKeys, text, shown, nullptr, used, key, numericOnly, upperCase, exitColour,
              editColour, row, col, cursor);
}

// Edits a field that runs on past the window's edge; see widgets.h.
void EditWindowField(const std::string& exitKeys, std::string& text, const FieldWindow& window,
                     int& used, int& key, int exitColour, int editColour, int& row, int& col,
                     int& cursor) {
  EditFieldIn(exitKeys, text, static_cast<int>(text.size()), &window, used, key, 0, 0,
              exitColour, editColour, row, col, cursor);
}
