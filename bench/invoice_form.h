// The invoice form of the fill benchmark: 80 x 40 cells with a box, a
// sequence and a date stamp, customer fields, five item lines of text,
// numbers-only and right-justified fields, and a formula on each line.
#pragma once

#include <cstdio>
#include <string>

#include "model/form.h"

namespace bench {

// `n` field placeholders.
inline std::string Dots(int n) { return std::string(static_cast<size_t>(n), '\xFA'); }

// Fills the shared form with the invoice form.
inline void FillInvoiceForm() {
  ResetForm();
  form.FormRows = 40;
  form.FormCols = 80;
  form.Header.SequenceNumber = "0000000001";
  const std::string rule(78, '\xC4');
  PutGridText(form.FormGrid, 1, 1, "\xDA" + rule + "\xBF");
  for (int r = 2; r <= 39; ++r) {
    PutGridText(form.FormGrid, r, 1, "\xB3");
    PutGridText(form.FormGrid, r, 80, "\xB3");
  }
  PutGridText(form.FormGrid, 40, 1, "\xC0" + rule + "\xD9");
  PutGridText(form.FormGrid, 3, 4, "INVOICE   No. &SEQ");
  PutGridText(form.FormGrid, 3, 50, "Date: &DATE");
  PutGridText(form.FormGrid, 6, 4, "Customer: " + Dots(30));
  PutGridText(form.FormGrid, 7, 4, "Address:  " + Dots(30));
  PutGridText(form.FormGrid, 8, 4, "City:     " + Dots(20));
  PutGridText(form.FormGrid, 11, 4, "Item                      Qty    Price       Total");
  PutGridText(form.FormGrid, 12, 2, std::string(78, '\xC4'));
  for (int i = 0; i < 5; ++i) {
    const int row = 13 + i * 2;
    PutGridText(form.FormGrid, row, 4, Dots(24) + "  \xFAN" + Dots(3) + "  \xFANR" + Dots(6));
    Formula f{};
    std::snprintf(f.label, sizeof f.label, "L%d", i + 1);
    f.function = 'M';
    f.format = 'C';
    f.decimals = 2;
    f.firstRow = f.secondRow = f.resultRow = static_cast<int16_t>(row);
    f.firstLeft = 30, f.firstRight = 34;
    f.secondLeft = 37, f.secondRight = 45;  // the price field
    f.resultLeft = 48, f.resultRight = 58;
    form.FormulaTable[i + 1] = f;
  }
  form.FormulaCount = 5;
  PutGridText(form.FormGrid, 24, 2, std::string(78, '\xC4'));
  PutGridText(form.FormGrid, 26, 4, "Thank you for your order.  Payable within 30 days.");
  PutGridText(form.FormGrid, 28, 4, "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0 Paid \xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1");
}

}  // namespace bench
