// The open form and its helpers: grids, resets, validation, markers.
#include "model/form.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "model/program_state.h"

FormData form;
CursorWindow win;

namespace {
// The form starts blank, with its formula table reset, before anything runs.
const bool g_formReady = (ResetForm(), true);
}  // namespace

// Sets every cell of every row to blank.
void ClearGrid(Grid& grid) {
  for (auto& r : grid) r.fill(' ');
}

// Writes `text` into `row` from `col` on, replacing cells, cut at column 200.
void PutGridText(Grid& grid, int row, int col, std::string_view text) {
  if (row < 1 || row > kGridRows) return;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c > kGridCols) break;
    if (c >= 1) grid[row][c] = static_cast<uint8_t>(text[i]);
  }
}

// The 200 cells of a row as text (blanks for a row outside the grid).
std::string GridRowText(const Grid& grid, int row) {
  std::string text;
  AssignGridRow(grid, row, kGridCols, text);
  return text;
}

// The first cells of a row in `out` (blanks for a row outside the grid).
void AssignGridRow(const Grid& grid, int row, size_t cols, std::string& out) {
  cols = std::min<size_t>(cols, kGridCols);
  if (row < 1 || row > kGridRows)
    out.assign(cols, ' ');
  else
    out.assign(grid[row].begin() + 1, grid[row].begin() + 1 + static_cast<std::ptrdiff_t>(cols));
}

// Zeroes every formula record, labels them "@" + 9 blanks, no formula in use.
void ResetFormulaTable(FormData& form) {
  for (auto& f : form.FormulaTable) {
    std::memset(&f, 0, sizeof f);
    std::memcpy(f.label, "@         ", 10);
  }
  form.FormulaCount = 0;
}

// Empties the field table (all slots zero).
void ResetFieldTable(FormData& form) {
  for (auto& slot : form.FieldTable) slot.fill(0);
}

// Blanks both grids and resets the formula and field tables.
void ResetForm(FormData& form) {
  ClearGrid(form.FormGrid);
  ClearGrid(form.UndoGrid);
  ResetFormulaTable(form);
  ResetFieldTable(form);
}

// The same for the open form.
void ResetFormulaTable() { ResetFormulaTable(form); }
void ResetFieldTable() { ResetFieldTable(form); }
void ResetForm() { ResetForm(form); }

// Replaces a sequence number that does not sort above ten blanks or whose
// first character is 170 or above by "0000000001".
void ValidateSequenceNumber() { ValidateSequenceNumber(form.Header); }

// Replaces an invalid sequence number of `header` by 0000000001.
void ValidateSequenceNumber(FormHeader& header) {
  std::string& seq = header.SequenceNumber;
  if (!(seq > std::string(10, ' ')) || static_cast<uint8_t>(seq[0]) >= 170)
    seq = "0000000001";
}

// Sets WindowHeight from the window rows, lowered to FormRows.
void ResetWindowHeight() {
  win.WindowHeight = win.WindowBottom - win.WindowTop + 1;
  if (win.WindowHeight > form.FormRows) win.WindowHeight = form.FormRows;
}

// Puts the committed and working cursor on the window's first cell.
void ResetCursor() {
  win.TopRow = win.LeftCol = 1;
  win.ScreenRow = win.WindowTop;
  win.ScreenCol = 1;
  win.CursorRow = win.CursorCol = 1;
  win.NextTopRow = win.NextLeftCol = 1;
  win.NextScreenRow = win.WindowTop;
  win.NextScreenCol = 1;
  win.NextRow = win.NextCol = 1;
}

// Copies rows 1..FormRows of the form grid into the undo grid.
void TakeUndoSnapshot() {
  for (int r = 1; r <= form.FormRows && r <= kGridRows; ++r) form.UndoGrid[r] = form.FormGrid[r];
}

// Printer-code entry 1..30 that a marker character stands for, 0 if none.
int PrinterCodeEntry(int code) {
  if (code >= 224 && code <= 243) return code - 223;
  if (code == 14 || code == 15) return code + 7;
  if (code >= 18 && code <= 25) return code + 5;
  return 0;
}

// Marker character of printer-code entry 1..30, 0 if none.
int PrinterCodeMarker(int entry) {
  if (entry >= 1 && entry <= 20) return entry + 223;
  if (entry == 21 || entry == 22) return entry - 7;
  if (entry >= 23 && entry <= 30) return entry - 5;
  return 0;
}
