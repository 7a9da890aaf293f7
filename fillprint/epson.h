// Epson LQ/FX output of one print line: line characters as bit images and
// the form's line-spacing characters.
#pragma once

#include <string>

#include "fillprint/file_io.h"

// The line spacing in force (two values, carried from line to line).
struct LineSpacingPair {
  int first = 0, second = 0;
};

void EpsonLine(const std::string& line, PrinterChannel& channel, char printerKind,
               LineSpacingPair& spacing);
