// Laser (PCL) output of one print line: line characters as rules and
// raster images, shading, printer codes and the picture marker.
#pragma once

#include <string>

#include "fillprint/file_io.h"

void LaserLine(const std::string& line, bool& shadeHeightFlag, PrinterChannel& channel);
// ESC "&a" (col - 1) * 72 "H": moves the print position to a column.
std::string PositionToColumn(int col);
