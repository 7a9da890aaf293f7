// The open form and its helpers. (Placeholder until the editor spine lands.)
#include "editor/form.h"

// Holds the one open form and cursor window, with grid helpers that count columns from 1.
FormData form;
CursorWindow win;

void ClearGrid(Grid& grid) { for (auto& r : grid) r.fill(' '); }
// Text past column kGridCols is dropped; the caller must pass a valid row and col.
void PutGridText(Grid& grid, int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size() && col + (int)i <= kGridCols; ++i) grid[row][col + i] = (uint8_t)text[i];
}
// Skips element 0, so grid column 1 becomes string index 0; trailing blanks stay.
std::string GridRowText(const Grid& grid, int row) { return std::string(grid[row].begin() + 1, grid[row].end()); }
void ResetFormulaTable() {}
void ResetFieldTable() {}
void ResetForm() {}
void ValidateSequenceNumber() {}
void ResetWindowHeight() {}
void ResetCursor() {}
int PrinterCodeEntry(int) { return 0; }
