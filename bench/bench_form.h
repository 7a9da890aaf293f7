// The benchmark form: 125 x 200 cells of boxes, text, shading and fields,
// with 25 formulas multiplying pairs of number cells.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "model/form.h"
#include "model/program_state.h"

namespace bench {

// Fills the shared form with the benchmark form.
inline void FillBenchForm() {
  ResetForm();
  form.FormRows = kMaxFormRows;
  form.FormCols = kGridCols;
  for (int r = 1; r <= form.FormRows; ++r) {
    for (int c = 1; c <= form.FormCols; ++c) {
      uint8_t ch = ' ';
      int br = (r - 1) % 10, bc = (c - 1) % 25;  // a grid of 10 x 25 boxes
      if (br == 0 && bc == 0) ch = 218;
      else if (br == 0 && bc == 24) ch = 191;
      else if (br == 9 && bc == 0) ch = 192;
      else if (br == 9 && bc == 24) ch = 217;
      else if (br == 0 || br == 9) ch = 196;
      else if (bc == 0 || bc == 24) ch = 179;
      else if (br == 2) ch = static_cast<uint8_t>("Invoice item description "[bc % 25]);
      else if (br == 4 && bc < 12) ch = 250;  // a field
      else if (br == 6) ch = static_cast<uint8_t>(176 + c % 3);  // shading
      form.FormGrid[r][c] = ch;
    }
  }
  for (int i = 1; i <= kMaxFormulas; ++i) {
    Formula f{};
    std::snprintf(f.label, sizeof f.label, "F%d", i);
    f.function = 'M';
    f.format = 'C';
    f.decimals = 2;
    int row = 3 + (i - 1) * 4;  // inside the boxes, on free rows
    f.resultRow = static_cast<int16_t>(row + 2);
    f.resultLeft = 160;
    f.resultRight = 172;
    f.firstRow = f.secondRow = static_cast<int16_t>(row);
    f.firstLeft = 152;
    f.firstRight = 156;
    f.secondLeft = 158;
    f.secondRight = 160;
    PutGridText(form.FormGrid, row, 152, "12.50 4  ");
    form.FormulaTable[i] = f;
  }
  form.FormulaCount = kMaxFormulas;
}

}  // namespace bench
