// Whole laser print jobs for the page tests: the laser kind's set-up bytes,
// the lines as the laser code prints them, and the closing reset.
#pragma once

#include <string>
#include <vector>

#include "fillprint/laser.h"

namespace test {

// PCL written readably: every "~" stands for the escape character.
inline std::string Esc(std::string text) {
  for (char& c : text)
    if (c == '~') c = 27;
  return text;
}

// The laser set-up for `copies`; a non-empty `pageLength` (such as
// "&l66P") asks for landscape with that page length.
inline std::string LaserSetUp(int copies = 1, const std::string& pageLength = "") {
  std::string bytes = Esc("~E~&l0l0O");
  if (!pageLength.empty()) bytes += Esc("~" + pageLength + "~&l1O");
  return bytes + Esc("~(8U~(s0p10h12v0s0b3T~&l1E~&a0R~&a0L~&l ") + std::to_string(copies) +
         "X\r\n\r\n";
}

// A whole job: set-up, every line through the laser line code, reset.
inline std::string LaserJob(const std::vector<std::string>& lines, int copies = 1,
                            const std::string& pageLength = "") {
  std::string bytes = LaserSetUp(copies, pageLength);
  bool shadeHeight = false;
  for (const std::string& line : lines) bytes += LaserLineBytes(line, shadeHeight);
  return bytes + Esc("~E");
}

// Where the laser grid puts things on a portrait letter page, in dots: the
// logical page starts 75 dots from the paper's left edge, the top margin is
// one line of 50 dots, the first line's baseline is 3/4 line below it, and
// the set-up's two line ends come before the first form row.
constexpr double kLetterLeft = 75;
constexpr double kFirstBaseline = 50 + 37.5 + 2 * 50;

// The left edge of a form column and the baseline of a form row (1-based).
constexpr double ColumnX(int col, double left = kLetterLeft) { return left + (col - 1) * 30.0; }
constexpr double RowBaseline(int row) { return kFirstBaseline + (row - 1) * 50.0; }

}  // namespace test
