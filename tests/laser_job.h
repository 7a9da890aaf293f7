// Whole laser print jobs for the page tests, made by the print core from a
// form whose rows are given as text, and the laser grid's positions.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/form.h"
#include "print/laser.h"
#include "print/print_core.h"

namespace test {

// PCL written readably: every "~" stands for the escape character.
inline std::string Esc(std::string text) {
  for (char& c : text)
    if (c == '~') c = 27;
  return text;
}

// How a test job is printed.
struct JobOptions {
  int copies = 1;
  std::string pageLength;  // landscape with this page length ("&l66P") when not empty
  PrinterCodes codes{};
  std::string pictureDir;  // where the form's picture is
  std::string pcxName;     // the form's picture name
};

// The laser kind's bytes of a form whose rows 1.. hold `rows` (cut to 200
// columns), as wide as its widest row and at least 80 columns.
inline std::string LaserJob(const std::vector<std::string>& rows, const JobOptions& o = {}) {
  auto data = std::make_unique<FormData>();
  ClearGrid(data->FormGrid);
  data->FormRows = std::max<int>(60, static_cast<int>(rows.size()));
  data->FormCols = 80;
  for (size_t i = 0; i < rows.size(); ++i) {
    PutGridText(data->FormGrid, static_cast<int>(i) + 1, 1, rows[i]);
    data->FormCols = std::max<int>(data->FormCols, std::min<int>(200, rows[i].size()));
  }
  data->Header.PcxName = o.pcxName;
  data->Header.PcxName.resize(8, ' ');
  PrintSettings settings;
  settings.copies = o.copies;
  settings.landscape = !o.pageLength.empty();
  settings.pageLengthCode = o.pageLength;
  return PrintJobBytes(PrintJob{*data, settings, o.codes, o.pictureDir});
}

// A job of `rows` with `copies`.
inline std::string LaserJob(const std::vector<std::string>& rows, int copies,
                            const std::string& pageLength = "") {
  JobOptions o;
  o.copies = copies;
  o.pageLength = pageLength;
  return LaserJob(rows, o);
}

// The laser set-up alone (a job of a blank form without its closing reset),
// for hand-written commands that follow it.
inline std::string LaserSetUp() {
  std::string bytes = LaserJob({});
  return bytes.substr(0, bytes.size() - 2);
}

// Where the laser grid puts things on a portrait letter page, in dots: the
// logical page starts 75 dots from the paper's left edge, the top margin is
// one line of 50 dots, the first line's baseline is 3/4 line below it (37.5
// dots, printed on the dot above: 37), and the set-up's two line ends come
// before the first form row.
constexpr double kLetterLeft = 75;
constexpr double kFirstBaseline = 50 + 37 + 2 * 50;

// The left edge of a form column and the baseline of a form row (1-based).
constexpr double ColumnX(int col, double left = kLetterLeft) { return left + (col - 1) * 30.0; }
constexpr double RowBaseline(int row) { return kFirstBaseline + (row - 1) * 50.0; }

}  // namespace test
