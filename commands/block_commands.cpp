// Block and field commands over a marked area, and their repeat.
#include "commands/block_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/system.h"
#include "console/console.h"
#include "console/keycode.h"
#include "dialogs/catalogue.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/rounding.h"
#include "model/settings.h"
#include "commands/cursor.h"
#include "commands/block.h"
#include "commands/drawing.h"
#include "commands/fill_out.h"

namespace {

// What the block and field commands remember for Alt-R.
struct RepeatState {
  int gridColumns = 0, gridBlankRows = 0;        // last grid's counts
  int sourceRows = 0, sourceCols = 0;            // last copy/move/centre source extent
  int destRows = 0, destCols = 0;                // last copy/move destination offset
  std::string fieldFlags;                        // last Auto-Edit field's flags
};
RepeatState repeat;

// The end corner for a repeated command: the cursor plus the last extent.
void RepeatEndCorner() {
  win.NextRow = win.CursorRow + ed.LastBlockRows;
  win.NextCol = win.CursorCol + ed.LastBlockCols;
}

// A dialog answer as the nearest whole number (0 when it is not a number).
int WholeNumber(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  double value = std::strtod(start, &end);
  if (end == start || !std::isfinite(value)) return 0;
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<int>(NearestWholeHalfEven(value));
}

constexpr uint8_t kPlaceholder = 250;
constexpr int kFieldCoveredNotice = 929;

// Whether a cell holds a kind letter (N, R, T) of a field.
bool KindLetter(uint8_t c) { return c == 'N' || c == 'R' || c == 'T'; }

// The column where the field that covers column `col` of `g` starts (its
// first placeholder, which its kind letters follow), 0 when no field does.
int FieldStartAt(const GridRow& g, int col) {
  if (col < 1 || col > kGridCols) return 0;
  if (KindLetter(g[col])) {
    if (col > 1 && g[col - 1] == kPlaceholder) return col - 1;
    if (col > 2 && g[col] == 'R' && (g[col - 1] == 'N' || g[col - 1] == 'T') &&
        g[col - 2] == kPlaceholder)
      return col - 2;
    return 0;
  }
  if (g[col] != kPlaceholder) return 0;
  int start = col;
  while (start > 1 && g[start - 1] == kPlaceholder) --start;
  if (start > 1 && KindLetter(g[start - 1]))
    if (const int lettered = FieldStartAt(g, start - 1); lettered > 0) return lettered;
  return start;
}

// Blanks the field that starts at `col`: its placeholders and kind letters.
void BlankField(GridRow& g, int col) {
  g[col] = ' ';
  int c = col + 1;
  if (c <= kGridCols && KindLetter(g[c])) {
    const bool pair = (g[c] == 'N' || g[c] == 'T') && c < kGridCols && g[c + 1] == 'R';
    g[c] = ' ';
    ++c;
    if (pair) g[c++] = ' ';
  }
  for (; c <= kGridCols && g[c] == kPlaceholder; ++c) g[c] = ' ';
}

// Writes one Auto-Edit field on every row of the marked rectangle whose
// first cell is not a line character; a rectangle marked upwards covers the
// same rows as one marked downwards. A field that starts at the first
// column is defined anew; a row whose first column lies inside a field is
// left alone, and a notice says why.
void ApplyField(const std::string& flags) {
  int width = std::abs(win.NextCol - win.CursorCol) + 1;
  int first = std::min(win.NextCol, win.CursorCol);
  if (first < 1) return;
  std::string text = "\xFA" + flags + std::string(width, '\xFA');
  text.resize(width);
  int top = std::min(win.CursorRow, win.NextRow), bottom = std::max(win.CursorRow, win.NextRow);
  bool covered = false;
  for (int r = top; r <= bottom; ++r) {
    if (r < 1 || r > form.FormRows) continue;
    GridRow& g = form.FormGrid[r];
    const int start = FieldStartAt(g, first);
    if (start == first) {
      BlankField(g, first);
    } else if (start > 0) {
      covered = true;
      continue;
    }
    if (g[first] < 179) PutGridText(form.FormGrid, r, first, text);
  }
  if (covered) AskDialog(kFieldCoveredNotice);
}

// The field dialog's answers for the field that starts at the cursor: its
// kind (numbers only or not) and whether it is right-justified; the first
// choice for any other cell.
DialogValues FieldDialogValues() {
  DialogValues values(16);
  values[5] = RadioMark;
  if (win.CursorRow < 1 || win.CursorRow > form.FormRows) return values;
  const GridRow& g = form.FormGrid[win.CursorRow];
  const int col = win.CursorCol;
  if (FieldStartAt(g, col) != col || col >= kGridCols) return values;
  const uint8_t a = g[col + 1], b = col + 1 < kGridCols ? g[col + 2] : 0;
  if (a == 'N') {
    values[5].clear();
    values[6] = RadioMark;
  }
  if (a == 'R' || ((a == 'N' || a == 'T') && b == 'R')) values[13] = CheckMark;
  return values;
}

// How many fields of the form fill-out mode would leave out by its limit.
int FieldsPastFillOutLimit() {
  return FieldsPastLimit(form.FormGrid, form.FormRows, kFillOutFieldLimit, ed.SeqCode,
                         ed.DateCode, ed.TimeCode);
}

// Takes back a field definition that fill-out mode could not visit: when
// the form now has more fields past the limit than `pastBefore`, the grid
// `before` is put back and the limit dialog says why.
void RefuseFieldsPastLimit(const Grid& before, int pastBefore) {
  if (FieldsPastFillOutLimit() <= pastBefore) return;
  form.FormGrid = before;
  ErrorBeep();
  ShowFieldLimit(kFillOutFieldLimit);
}

// Marks an area unless repeating; false when the user cancelled.
bool MarkOrRepeat(MarkParams& params) {
  if (ed.Repeating) {
    RepeatEndCorner();
  } else if (Mark(params) == key::Esc) {
    return false;
  }
  ClampHorizontal();
  return true;
}

}  // namespace

// Lets the user mark an area from the cursor and remembers its extent.
int Mark(MarkParams& params) {
  win.MarkingActive = true;
  int key = 0;
  MarkingLoop(ed.MousePresent, key, ed.BoxStyle, ed.BoxChars, params.kind, params.extentRows,
              params.extentCols, params.drawChar, params.hiliteChar, params.dragFlag,
              params.frameFlag);
  win.MarkingActive = false;
  params.frameFlag = false;
  ed.LastBlockRows = win.NextRow - win.CursorRow;
  ed.LastBlockCols = win.NextCol - win.CursorCol;
  return key == key::Enter ? key::Enter : key::Esc;
}

// Alt-L: a grid of lines over a marked area.
void GridCommand() {
  MarkParams params;
  if (ed.Repeating && ed.LastBlockRows != 0 && ed.LastBlockCols != 0) {
    RepeatEndCorner();
  } else {
    int number = 130;
    DialogValues values(6);
    ShowDialog(number, values);
    if (number < 0) return;
    repeat.gridColumns = WholeNumber(values[4]);
    repeat.gridBlankRows = WholeNumber(values[5]);
    params.frameFlag = true;
    if (Mark(params) == key::Esc) return;
  }
  ClampHorizontal();
  int notice = 29;
  DialogValues none;
  ShowDialog(notice, none);
  int col2 = win.NextCol;
  DrawGrid(repeat.gridColumns, repeat.gridBlankRows, win.CursorRow, win.CursorCol, win.NextRow,
           col2);
}

// Alt-D, Alt-B, Alt-H, Alt-V: a line or box over a marked area.
void DrawCommand(int) {
  MarkParams params;
  params.kind = 2;
  params.hiliteChar = ed.BoxChars.empty() ? 218 : (uint8_t)ed.BoxChars[0];
  if (!MarkOrRepeat(params)) return;
  DrawMarkedArea(win.CursorRow, win.CursorCol, win.NextRow, win.NextCol);
}

// Alt-W: every cell the cursor passes takes the character under the cursor.
void DrawWithCharacterCommand() {
  MarkParams params;
  std::string under = ReadScreenText(win.ScreenRow, win.ScreenCol, 1);
  int ch = under.empty() ? ' ' : (uint8_t)under[0];
  params.hiliteChar = ch;
  params.drawChar = ch;
  Mark(params);
}

// Alt-C copy, Alt-M move, Ctrl-C centre a marked block.
void BlockCommand(int key) {
  int mode = key == key::AltC ? 0 : key == key::AltM ? -1 : -99;
  int hilite = mode == 0 ? 'C' : mode == -1 ? 'M' : 29;
  int farRow, farCol;
  if (!ed.Repeating) {
    MarkParams source;
    source.frameFlag = true;
    source.hiliteChar = hilite;
    if (Mark(source) == key::Esc) return;
    ClampHorizontal();
    farRow = win.NextRow;
    farCol = win.NextCol;
    repeat.sourceRows = farRow - win.CursorRow;
    repeat.sourceCols = farCol - win.CursorCol;
    if (mode != -99) {
      MarkParams dest;
      dest.dragFlag = true;
      dest.hiliteChar = hilite;
      dest.extentRows = repeat.sourceRows;
      dest.extentCols = repeat.sourceCols;
      if (Mark(dest) == key::Esc) return;
      ClampHorizontal();
      repeat.destRows = win.NextRow - win.CursorRow;
      repeat.destCols = win.NextCol - win.CursorCol;
    }
  } else {
    farRow = win.CursorRow + repeat.sourceRows;
    farCol = win.CursorCol + repeat.sourceCols;
    ed.LastBlockRows = std::abs(repeat.sourceRows);
    ed.LastBlockCols = std::abs(repeat.sourceCols);
    win.NextRow = win.CursorRow + repeat.destRows;
    win.NextCol = win.CursorCol + repeat.destCols;
    ClampHorizontal();
  }
  if (mode == -99)
    BlockPaste(mode, win.CursorRow, win.CursorCol, farRow, farCol, farRow, farCol);
  else
    BlockPaste(mode, win.CursorRow, win.CursorCol, win.NextRow, win.NextCol, farRow, farCol);
}

// Alt-S: the marked area filled with the current shade character.
void ShadeCommand() {
  MarkParams params;
  params.kind = params.hiliteChar = ed.ShadeChar;
  if (!MarkOrRepeat(params)) return;
  FillArea(win.CursorRow, win.CursorCol, win.NextRow, win.NextCol, ed.ShadeChar);
}

// Alt-E: the marked area erased to blanks.
void EraseCommand() {
  MarkParams params;
  params.kind = params.hiliteChar = 69;
  if (!MarkOrRepeat(params)) return;
  FillArea(win.CursorRow, win.CursorCol, win.NextRow, win.NextCol, 69);
}

// Alt-A: an Auto-Edit field on each row of a marked area, or a stamp code
// at the cursor.
void FieldCommand() {
  const auto before = std::make_unique<Grid>(form.FormGrid);
  const int pastBefore = FieldsPastFillOutLimit();
  if (ed.Repeating && ed.LastBlockCols != 0) {
    win.NextRow = win.CursorRow + std::abs(ed.LastBlockRows);
    win.NextCol = win.CursorCol + ed.LastBlockCols;
    ClampHorizontal();
    ApplyField(repeat.fieldFlags);
    RefuseFieldsPastLimit(*before, pastBefore);
    return;
  }
  int number = 1;
  DialogValues values = FieldDialogValues();  // a field at the cursor shows its settings
  ShowDialog(number, values);
  if (number < 0) return;
  values.resize(16);
  int choice = 0;  // 1..6 = the radio lines 5..10
  for (int i = 5; i <= 10; ++i)
    if (!values[i].empty()) {
      choice = i - 4;
      break;
    }
  std::string flags;
  const std::string* stamp = nullptr;
  switch (choice) {
    case 1:
    case 6: break;  // Database Link: a text field, which a data file's values fill
    case 2: flags = "N"; break;
    case 3: stamp = &ed.DateCode; break;
    case 4: stamp = &ed.TimeCode; break;
    case 5: stamp = &ed.SeqCode; break;
    default: return;  // Database Link, or nothing chosen
  }
  if (stamp) {
    PutGridText(form.FormGrid, win.CursorRow, win.CursorCol, *stamp);
    RefuseFieldsPastLimit(*before, pastBefore);
    return;
  }
  if (!values[13].empty() && (values[13][0] == 'X' || values[13][0] == 'x')) flags += "R";
  MarkParams params;
  params.hiliteChar = 'A';
  params.frameFlag = true;
  if (Mark(params) == key::Esc) return;
  ClampHorizontal();
  repeat.fieldFlags = flags;
  ApplyField(flags);
  RefuseFieldsPastLimit(*before, pastBefore);
}
