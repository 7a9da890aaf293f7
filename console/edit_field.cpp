// The one-line field editor: insert and overwrite typing, cursor keys, undo,
// exit keys and mouse presses over a field that already stands on the screen.
#include "console/console.h"
#include "console/widgets.h"

namespace {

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

// The editing state of one call: the field's characters and where it stands.
struct Field {
  std::string cells;
  int row, col;
  int width() const { return int(cells.size()); }
  int last() const { return col + width() - 1; }
  // Writes cells from field position `from` (0-based) to the end, keeping
  // attributes unless `colour` names one.
  void Show(int from, int colour = 255) const {
    if (from < width()) WriteText(row, col + from, colour, cells.substr(from));
  }
  // Deletes the character at position `at`: the rest moves left, a space enters.
  void DeleteAt(int at) {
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

// One call's options and editing state.
struct EditState {
  Field f;
  std::string original;
  const std::string& exitKeys;
  int numericOnly, upperCase, editColour;
  int cursor;
  bool insert;
};

// Types the printable character `c` at the cursor.
void TypeChar(EditState& s, char c) {
  Field& f = s.f;
  const int pos = s.cursor - f.col;
  if (s.upperCase == 1) c = Capital(c);
  if (s.insert) {
    f.cells.insert(f.cells.begin() + pos, c);
    f.cells.pop_back();
  } else {
    f.cells[pos] = c;
  }
  f.Show(pos);
  if (s.cursor < f.last()) ++s.cursor;
}

// Carries out one extended key; returns its exit code, or 0 to go on editing.
int ExtendedKey(EditState& s, int scanCode) {
  Field& f = s.f;
  const int pos = s.cursor - f.col;
  switch (scanCode) {
    case scan::Del: f.DeleteAt(pos); break;
    case scan::Left: if (s.cursor > f.col) --s.cursor; break;
    case scan::Right: if (s.cursor < f.last()) ++s.cursor; break;
    case scan::Home: s.cursor = f.col; break;
    case scan::End: s.cursor = Clamp(f.col + LastUsed(f.cells), f.col, f.last()); break;
    case scan::CtrlHome:
      f.cells.assign(f.cells.size(), ' ');
      f.Show(0, s.editColour);
      s.cursor = f.col;
      break;
    case scan::CtrlEnd:
      if (s.cursor < f.last()) {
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
  if (k.ch >= 32) {
    if (s.numericOnly != 1 || NumericAllowed(k.ch)) TypeChar(s, char(k.ch));
    return 0;
  }
  if (k.ch == key::Backspace) {
    if (s.cursor > s.f.col) {
      --s.cursor;
      s.f.DeleteAt(s.cursor - s.f.col);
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
  if ((buttons & kButtonLeft) && mr == s.f.row && mc >= s.f.col && mc <= s.f.last()) {
    s.cursor = mc;
    return 0;
  }
  row = mr;
  col = mc;
  if (buttons & kButtonLeft) return key::MouseLeft;
  if (buttons & kButtonRight) return key::MouseRight;
  return key::MouseMiddle;
}

}  // namespace

// Edits one field; see widgets.h.
void EditField(const std::string& exitKeys, std::string& text, int& used, int& key,
               int numericOnly, int upperCase, int exitColour, int editColour,
               int& row, int& col, int& cursor) {
  if (text.empty()) return;

  int savedStart = kUnderlineStart, savedEnd = kUnderlineEnd;
  GetCursorShape(savedStart, savedEnd);

  EditState s{Field{text, row, col}, {}, exitKeys, numericOnly, upperCase, editColour,
              0, savedEnd - savedStart >= 4};
  if (upperCase == 1)
    for (char& c : s.f.cells) c = Capital(c);
  s.original = s.f.cells;
  s.f.Show(0, editColour);
  s.cursor = Clamp(cursor, s.f.col, s.f.last());

  long activeAt = 0;
  WidgetIdle(activeAt, true);
  int ending = 0;
  while (ending == 0) {
    if (s.insert) SetCursorShape(kHalfBlockStart, kHalfBlockEnd);
    else SetCursorShape(kUnderlineStart, kUnderlineEnd);
    LocateCursor(s.f.row, s.cursor);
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
    if (k.pasted && k.ch == key::Enter) {
      DropPasteRest();  // a field takes the first line of a paste
      continue;
    }
    ending = EditKey(s, k);
  }

  key = ending;
  cursor = s.cursor;
  text = ReadScreenText(s.f.row, s.f.col, s.f.width());
  used = LastUsed(text);
  if (exitColour != 255) WriteText(s.f.row, s.f.col, exitColour, text);
  SetCursorShape(savedStart, savedEnd);
}
