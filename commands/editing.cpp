// Editing commands: text entry, Ins and Del, markers, stamps, rows and
// columns, undo.
#include "commands/editing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/system.h"
#include "console/console.h"
#include "console/keycode.h"
#include "console/letters.h"
#include "console/widgets.h"
#include "dialogs/catalogue.h"
#include "commands/screen_frame.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "commands/cursor.h"
#include "model/formats.h"
#include "model/program_state.h"
#include "model/rounding.h"
#include "model/settings.h"
#include "commands/big_text.h"
#include "dialogs/help.h"

namespace {

// Keys besides Enter and Esc that end the text-entry field: Ctrl-C, Alt-C,
// F1, PgDn, Down, Up, PgUp, and the two saves, Ctrl-S and F2.
const std::string kTextEntryExitKeys = {
    char(-fieldkey::CtrlC), char(scan::AltC), char(scan::F1), char(scan::PgDn), char(scan::Down),
    char(scan::Up), char(scan::PgUp), char(-fieldkey::CtrlS), char(scan::F2)};
// Ctrl-S and F2 as the field editor returns them.
constexpr int kFieldCtrlS = fieldkey::CtrlS, kFieldF2 = key::F2;

// Line-drawing characters, which the insert commands carry into a new row or column.
bool IsLineCharacter(uint8_t ch) { return ch >= 176 && ch <= 223; }

// `text` padded with blanks or cut to `width`.
std::string Fit(std::string text, int width) {
  text.resize(std::max(width, 0), ' ');
  return text;
}

// Moves every formula row field at or below `row` by `delta`.
void ShiftFormulaRows(int row, int delta) {
  for (int i = 1; i <= form.FormulaCount && i <= kMaxFormulas; ++i) {
    Formula& f = form.FormulaTable[i];
    for (int16_t* field : {&f.resultRow, &f.firstRow, &f.secondRow})
      if (*field >= row) *field = (int16_t)(*field + delta);
  }
}

// Moves every formula column field at or right of `col` by `delta`.
void ShiftFormulaCols(int col, int delta) {
  for (int i = 1; i <= form.FormulaCount && i <= kMaxFormulas; ++i) {
    Formula& f = form.FormulaTable[i];
    for (int16_t* field : {&f.resultLeft, &f.resultRight, &f.firstLeft, &f.firstRight,
                           &f.secondLeft, &f.secondRight})
      if (*field >= col) *field = (int16_t)(*field + delta);
  }
}

// Writes `text` into the cursor row from the cursor column on.
void PutAtCursor(const std::string& text) {
  if (win.CursorRow < 1 || win.CursorRow > kGridRows) return;
  if (win.CursorCol < 1) return;
  PutGridText(form.FormGrid, win.CursorRow, win.CursorCol, text);
}

// Whether a cell ends the text-entry field: the codes above 126 (lines,
// blocks, markers), except the accented letters 128-165 of code page 437.
bool EndsTextEntry(uint8_t ch) { return ch > 126 && !(ch >= 128 && ch <= 165); }

}  // namespace

// The marker character a placing key stands for, 0 for other keys.
int PlaceCodeForKey(int key) {
  if (key == key::ShiftF1) return 14;
  if (key == key::ShiftF1 - 1) return 15;
  if (key <= key::ShiftF1 - 2 && key >= key::ShiftF1 - 9) return 18 + (key::ShiftF1 - 2 - key);
  if (key <= key::Alt1 && key >= key::Alt1 - 9) return 224 + (key::Alt1 - key);
  if (key <= key::AltF1 && key >= key::AltF1 - 9) return 234 + (key::AltF1 - key);
  if (key == key::AltZ) return 247;
  if (key == key::AltG) return 252;
  if (key == key::Ctrl('P')) return 3;
  return 0;
}

// Centres `text` in a field of `width`: blanks trimmed, then half the spare
// room in front (a half rounds to the even neighbour).
std::string CentreText(const std::string& text, int width) {
  size_t first = text.find_first_not_of(' ');
  std::string core;
  if (first != std::string::npos) core = text.substr(first, text.find_last_not_of(' ') - first + 1);
  int pad = static_cast<int>(NearestWholeHalfEven((width - (int)core.size()) / 2.0));
  pad = std::max(pad, 0);
  return Fit(std::string(pad, ' ') + core, width);
}

// Types text into the cursor row, up to the form's last column and never
// over a line or other special character; a save key ends it as Enter does
// and is returned. On a form wider than the screen the field runs on past
// the screen's edge and the window scrolls with the cursor; afterwards the
// window stays there while the cursor's cell is in it, and goes back where
// it was otherwise.
int TextEntry() {
  int width = std::max(form.FormCols - win.CursorCol + 1, 1);
  std::string text(width, ' ');
  int position = 0;  // 0-based field position copying starts at
  int col = win.CursorCol;
  if (!ed.TypedChar.empty()) {
    // A typed ß shows at once as the first of its two letters "ss".
    text[0] = static_cast<uint8_t>(ed.TypedChar[0]) == kSharpS ? 's' : ed.TypedChar[0];
    StuffKeys(ed.TypedChar.substr(0, 1));
    ed.TypedChar.clear();
    position = 1;
    col = win.CursorCol + 1;
  }
  int row = win.CursorRow;
  for (; position < width; ++position, ++col) {
    uint8_t ch = (row >= 1 && row <= kGridRows && col >= 1 && col <= kGridCols)
                     ? form.FormGrid[row][col]
                     : ' ';
    if (EndsTextEntry(ch)) {
      width = std::max(position, 1);
      text.resize(width);
      break;
    }
    text[position] = (char)ch;
  }

  const int startLeft = win.LeftCol;
  int shift = 0;
  FieldWindow window;
  window.scroll = [&](int by) {
    shift = by;
    int top = win.TopRow, left = startLeft + shift;
    DrawFormWindow(-1, top, left);
  };
  int key = 0;
  for (;;) {
    if (shift != 0) window.scroll(0);  // each edit starts from the window as it was
    int used = 0, fieldRow = win.ScreenRow, fieldCol = win.ScreenCol, cursor = win.ScreenCol;
    EditWindowField(kTextEntryExitKeys, text, window, used, key, ed.NormalColour, 112, fieldRow,
                    fieldCol, cursor);
    text = Fit(text, width);
    if (key == fieldkey::AltC || key == fieldkey::CtrlC) {
      text = CentreText(text, width);
    } else if (key == key::F1) {
      SaveFullScreen();
      ShowHelpTopic(3);
      RestoreFullScreen();
    } else {
      break;
    }
  }
  // The window stays where typing took it while the cursor's cell shows.
  if (shift != 0 && win.ScreenCol - shift >= 1) {
    win.LeftCol = startLeft + shift;
    win.ScreenCol -= shift;
  }
  if (key == key::Esc) return 0;
  PutAtCursor(text);
  if (key == kFieldCtrlS) return key::CtrlS;
  if (key == kFieldF2) return key::F2;
  return 0;
}

namespace {
int g_pasteFirst = 0;  // the first key of the paste the editor has begun to read
}  // namespace

// Notes the first key of a paste that the editor loop has read.
void NotePasteStart(int firstCode) { g_pasteFirst = firstCode; }

namespace {

// A pasted line as typing would give it: ß as "ss", a letter whose code is
// a printer-code marker as "?" (the first such letter goes into `refused`).
std::string PastedLineText(const std::string& line, uint8_t& refused) {
  std::string out = SharpSAsSs(line);
  for (char& c : out) {
    const auto code = static_cast<uint8_t>(c);
    if (!IsMarkerLetter(code)) continue;
    if (refused == 0) refused = code;
    c = '?';
  }
  return out;
}

}  // namespace

// Pasted text: each pasted line goes on the next form row, from the cursor
// column on, cut at the form's last column; rows below the form are dropped.
void PasteText() {
  std::vector<std::string> lines = TakePastedLines(g_pasteFirst);
  uint8_t refused = 0;
  g_pasteFirst = 0;
  if (win.CursorCol < 1 || win.CursorCol > form.FormCols) return;
  int room = form.FormCols - win.CursorCol + 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    int row = win.CursorRow + static_cast<int>(i);
    if (row < 1 || row > form.FormRows) break;
    std::string line = PastedLineText(lines[i], refused).substr(0, static_cast<size_t>(room));
    PutGridText(form.FormGrid, row, win.CursorCol, line);
  }
  if (refused != 0) {
    ErrorBeep();
    ShowCommandLineMessage(MarkerLetterRefusal(refused) + "; pasted as ?");
  }
}

// Ins: a blank at the cursor, the rest of the row one place right.
void InsertBlank() {
  if (win.CursorCol >= form.FormCols || win.CursorCol < 1) return;
  if (win.CursorRow < 1 || win.CursorRow > kGridRows) return;
  GridRow& cells = form.FormGrid[win.CursorRow];
  cells[form.FormCols] = ' ';
  for (int c = kGridCols; c > win.CursorCol; --c) cells[c] = cells[c - 1];
  cells[win.CursorCol] = ' ';
}

// Del: the character at the cursor goes, the rest of the row one place left.
void DeleteCharacter() {
  if (win.CursorCol >= form.FormCols || win.CursorCol < 1) return;
  if (win.CursorRow < 1 || win.CursorRow > kGridRows) return;
  GridRow& cells = form.FormGrid[win.CursorRow];
  for (int c = win.CursorCol; c < kGridCols; ++c) cells[c] = cells[c + 1];
  cells[kGridCols] = ' ';
}

// Places a marker character at the cursor; a negative argument is the key
// that asked for it.
void PlaceCode(int code) {
  if (code < 0) code = PlaceCodeForKey(code);
  if (code <= 0 || code > 255) return;
  PutAtCursor(std::string(1, (char)code));
}

// Alt-J: the character picked in the character chooser goes to the cursor.
void PlaceChosenCharacter() {
  int code = CharacterChooser();
  if (std::abs(code) == 27 || std::abs(code) == 26 || code <= 0 || code > 255) {
    ed.LastChosenChar = 0;
    return;
  }
  PutAtCursor(std::string(1, (char)code));
  ed.LastChosenChar = code;
}

// Ctrl-D: today's date in the user's format at the cursor.
void DateStamp() { PutAtCursor(FormatDate()); }

// Ctrl-T: the time in the user's format at the cursor.
void TimeStamp() { PutAtCursor(FormatTime()); }

// Alt-I: a new row at the cursor; lines running down through it continue.
void InsertRow() {
  if (form.FormRows + 1 > kMaxFormRows) {
    ErrorBeep();
    return;
  }
  int cursorRow = std::clamp(win.CursorRow, 1, form.FormRows);
  form.FormRows += 1;
  ClearGrid(form.FormGrid);
  ResetFieldTable();
  // The window takes in the new row when it was lowered for a short form.
  ResetWindowHeight();
  for (int r = form.FormRows; r >= std::max(cursorRow + 1, 2); --r)
    form.FormGrid[r] = form.UndoGrid[r - 1];
  for (int r = 1; r <= cursorRow; ++r) form.FormGrid[r] = form.UndoGrid[r];
  GridRow& fresh = form.FormGrid[cursorRow];
  fresh.fill(' ');
  for (int c = 1; c <= form.FormCols; ++c) {
    uint8_t below = form.FormGrid[cursorRow + 1][c];
    if (IsLineCharacter(below)) fresh[c] = below;
  }
  // The snapshot becomes the form without the new row, for undo.
  ClearGrid(form.UndoGrid);
  for (int r = 1; r < form.FormRows; ++r)
    form.UndoGrid[r] = form.FormGrid[r < cursorRow ? r : r + 1];
  ShiftFormulaRows(cursorRow, 1);
}

// Alt-X: the cursor row goes, the rows below move up.
void DeleteRow() {
  if (form.FormRows <= 1) {
    ErrorBeep();
    return;
  }
  int cursorRow = std::clamp(win.CursorRow, 1, form.FormRows);
  form.FormGrid[form.FormRows + 1].fill(' ');
  for (int r = cursorRow; r <= form.FormRows; ++r) form.FormGrid[r] = form.FormGrid[r + 1];
  form.FormRows -= 1;
  if (win.WindowHeight > form.FormRows) win.WindowHeight = form.FormRows;
  ClampWorking();
  ClampHorizontal();
  if (ed.MousePresent) MouseMoveTo(win.NextScreenRow, win.NextScreenCol);
  CommitCursor();
  ShiftFormulaRows(cursorRow, -1);
}

// Ctrl-I: a new column at the cursor; lines running across it continue.
void InsertColumn() {
  if (form.FormCols + 1 > kGridCols) {
    ErrorBeep();
    return;
  }
  int col = std::clamp(win.CursorCol, 1, form.FormCols);
  for (int r = 1; r <= form.FormRows; ++r) {
    GridRow& cells = form.FormGrid[r];
    for (int c = kGridCols; c > col; --c) cells[c] = cells[c - 1];
    cells[col] = ' ';
    if (IsLineCharacter(cells[col + 1])) cells[col] = cells[col + 1];
  }
  form.FormCols += 1;
  ShiftFormulaCols(col, 1);
}

// Ctrl-X: the cursor column goes, the columns right of it move left.
void DeleteColumn() {
  if (form.FormCols < 76) {
    ErrorBeep();
    return;
  }
  int col = std::clamp(win.CursorCol, 1, form.FormCols);
  for (int r = 1; r <= form.FormRows; ++r) {
    GridRow& cells = form.FormGrid[r];
    if (col == form.FormCols) {
      cells[col] = ' ';
    } else {
      for (int c = col; c < kGridCols; ++c) cells[c] = cells[c + 1];
    }
  }
  form.FormCols -= 1;
  if (win.ScreenCol > form.FormCols) win.ScreenCol = form.FormCols;
  // The cursor and window never stay on a column the form no longer has.
  if (win.CursorCol > form.FormCols || (win.LeftCol > 1 && win.LeftCol + 79 > form.FormCols)) {
    ClampWorking();
    ClampHorizontal();
    CommitCursor();
  }
  if (form.FormCols < kScreenCols) {
    std::string blanks(kScreenCols - form.FormCols, ' ');
    for (int r = win.WindowTop; r <= win.WindowBottom; ++r)
      WriteText(r, form.FormCols + 1, ed.NormalColour, blanks);
  }
  ShiftFormulaCols(col, -1);
}

// Alt-U: the form as the last snapshot holds it; refused after fill-out and
// for size changes of a form with formulas.
void Undo() {
  const int rowsBefore = form.FormRows, colsBefore = form.FormCols;
  if (ed.LastCommand == key::AltF) {
    int number = 880;
    DialogValues values;
    ShowDialog(number, values);
    return;
  }
  if (form.FormulaCount > 0 &&
      (ed.LastCommand == key::AltX || ed.LastCommand == key::AltI ||
       ed.LastCommand == key::Ctrl('X') || ed.LastCommand == key::Ctrl('I'))) {
    int number = 888;
    DialogValues values;
    ShowDialog(number, values);
    return;
  }
  if (ed.SavedSizeRows != 0 || ed.SavedSizeCols != 0) {
    form.FormRows = std::clamp(ed.SavedSizeRows, 1, kMaxFormRows);
    form.FormCols = std::clamp(ed.SavedSizeCols, 1, kGridCols);
    ed.SavedSizeRows = ed.SavedSizeCols = 0;
    if (win.CursorRow > form.FormRows) win.CursorRow = form.FormRows;
    // Nor may the cursor stay on a column the restored form does not have.
    if (win.CursorCol > form.FormCols) {
      ClampWorking();
      ClampHorizontal();
      CommitCursor();
    }
    WriteTitleRow();
  }
  // The window shows as many rows as the restored form has, up to its own
  // height, so no row is left out of sight after a size change.
  ResetWindowHeight();
  const Grid before = form.FormGrid;
  for (int r = 1; r <= form.FormRows; ++r) form.FormGrid[r] = form.UndoGrid[r];
  // Rows a size change left behind below the form stay blank.
  for (int r = form.FormRows + 1; r <= kGridRows; ++r) form.FormGrid[r].fill(' ');
  if (form.FormRows != rowsBefore || form.FormCols != colsBefore || form.FormGrid != before)
    form.FormChanged = true;
  ResetFieldTable();
  if (form.FormRows - win.TopRow + 1 < win.WindowHeight && win.TopRow > 1) win.TopRow -= 1;
}
