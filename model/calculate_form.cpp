// TEMPORARY until calculate.cpp takes the form as a parameter (moved there
// after the merge).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "model/calculate.h"
#include "model/form.h"
#include "model/settings.h"

namespace {

// Columns are 1-based and inclusive, so left 5 and right 9 give five cells starting at string
// offset 4. A right edge past the grid is cut rather than refused.
std::string CellTextOf(const FormData& form, int row, int left, int right) {
  int width = right - left + 1;
  if (width <= 0 || left < 1 || left > kGridCols || row < 1 || row > kGridRows) return {};
  width = std::min(width, kGridCols - left + 1);
  return GridRowText(form.FormGrid, row).substr(left - 1, width);
}

// Text past the last column is dropped: with lastCol 10 and col 8, five characters shrink to
// three.
void WriteCellsOf(FormData& form, int row, int col, std::string_view text) {
  const int lastCol = std::min(form.FormCols, kGridCols);
  if (row < 1 || row > kGridRows || col < 1 || col > lastCol) return;
  text = text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(lastCol - col + 1)));
  PutGridText(form.FormGrid, row, col, text);
}

}  // namespace

int CalculateFormulas(FormData& form, const ConfigRecord& config) {
  int unplaced = 0;
  const int count = std::clamp(form.FormulaCount, 0, kMaxFormulas);
  // Each result goes into the grid before the next formula reads it, so a later formula can build
  // on an earlier one.
  for (int n = 1; n <= count; ++n) {
    const Formula& f = form.FormulaTable[n];
    if (f.label[0] == '@') break;
    double first = 0, second = 0, result = 0;
    switch (f.function) {
      case 'A':
        for (int r = f.firstRow; r <= f.secondRow; ++r) {
          // Leaving the form ends the loop but keeps the sum gathered so far.
          if (r < 1 || r > form.FormRows) break;
          std::string cell = CellTextOf(form, r, f.firstLeft, f.firstRight);
          size_t pos = 0;
          for (std::string word = NextToken(cell, pos); !word.empty(); word = NextToken(cell, pos))
            second += CellValue(word);
        }
        result = second;
        break;
      case 'S':
      case 'M':
      case 'D':
        first = CellValue(CellTextOf(form, f.firstRow, f.firstLeft, f.firstRight));
        second = CellValue(CellTextOf(form, f.secondRow, f.secondLeft, f.secondRight));
        if (f.function == 'S')
          result = first - second;
        else if (f.function == 'M')
          result = first * second;
        else
          result = second <= 0 ? 0 : first / second;
        break;
      default:
        break;
    }
    const double shown = LeadingNumber(DecimalText(result));
    const int row = f.resultRow, left = f.resultLeft, right = f.resultRight;
    const bool rowInForm = row > 0 && row <= form.FormRows;
    const int width = std::abs(right - left) + 1;
    // Blanking comes before the zero test and the layout, so a suppressed or unplaced result
    // leaves no old digits behind.
    if (rowInForm && left > 0) WriteCellsOf(form, row, left, std::string(std::min(width, kGridCols), ' '));
    // Negative results are suppressed too, and the skip does not count as unplaced.
    if (config.SuppressZeros == '2' && shown <= 0) continue;
    std::string out = FormatResult(result, f.format, f.decimals, width);
    // Right-aligns the text: right 20 with eight characters starts at column 13.
    const long start = static_cast<long>(right) - static_cast<long>(out.size()) + 1;
    if (rowInForm && start > 0)
      WriteCellsOf(form, row, static_cast<int>(std::min<long>(start, kGridCols + 1)), out);
    else
      ++unplaced;
  }
  return unplaced;
}
