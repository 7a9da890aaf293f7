// Laser (PCL) output of one print line: line characters as rules and
// raster images, shading, printer codes and the picture marker.
#pragma once

#include <string>
#include <vector>

#include "model/file_io.h"

void LaserLine(const std::string& line, bool& shadeHeightFlag, PrinterChannel& channel);
// ESC "&a" (col - 1) * 72 "H": moves the print position to a column.
std::string PositionToColumn(int col);

// A number as laser commands carry it: a blank (or a minus sign) before the
// digits and a blank after them.
std::string LaserNumber(int value);
// The bytes of one line cut where the picture goes: LaserLine sends piece 0,
// the picture, piece 1, the picture, ... (one piece more than pictures).
// `pictureExists` says whether the form's picture file is there; the flag
// is in and out as for LaserLine.
std::vector<std::string> LaserLinePieces(const std::string& line, bool& shadeHeightFlag,
                                         bool pictureExists);
// The bytes of one line when the form has no picture file.
std::string LaserLineBytes(const std::string& line, bool& shadeHeightFlag);
// The form's picture file: its PcxName without blanks and NULs plus ".PCX",
// when that names a plain file in the form's directory that exists; else "".
std::string LaserPictureFile();
