// Laser (PCL) output of one print line: line characters as rules and
// raster images, shading, printer codes and the picture marker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "print/print_output.h"

// Where laser printing finds the form's picture: the directory searched and
// the picture's file name (empty when the form has no picture file).
struct LaserPicture {
  std::string dir;
  std::string file;
  // What the picture prints as, read once by LaserPictureOf; null: read at
  // each marker.
  std::shared_ptr<const std::string> raster;
};

// One row's laser bytes as a run of forms made them last: the line, the
// shade-height flag it began and ended with, whether it held the picture,
// and its pieces. A row printed again as it was is not made afresh.
struct LaserRowBytes {
  bool made = false;
  std::string line;
  bool shadeIn = false, withPicture = false, shadeOut = false;
  std::vector<std::string> pieces;
};
// The rows of one job's last form, by row number (the printer codes and the
// picture stay those of the job).
using LaserLineCache = std::vector<LaserRowBytes>;

// Prints one prepared line: the pieces of LaserLinePieces with the picture
// sent at each marker; the flag is in and out. With `cached`, the pieces
// come from it when the line and the flag are what they were, and are kept
// in it otherwise. False when `write` ended the print.
bool LaserLine(const std::string& line, bool& shadeHeightFlag, const LaserPicture& picture,
               const PrinterCodes& codes, const ByteWriter& write,
               LaserRowBytes* cached = nullptr);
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
                                         bool pictureExists, const PrinterCodes& codes);
// The bytes of one line when the form has no picture file.
std::string LaserLineBytes(const std::string& line, bool& shadeHeightFlag,
                           const PrinterCodes& codes);
// The picture's file name for the name in the form's options: without
// blanks and NULs, with ".PCX" added unless it ends so in any case; "" for
// no name.
std::string PictureFileName(const std::string& pcxName);
// The form's picture file: PictureFileName of `pcxName`, when that names a
// plain file in directory `dir` that exists; else "".
std::string LaserPictureFile(const std::string& pcxName, const std::string& dir);
// The picture of a form whose PcxName is `pcxName` in directory `dir`, its
// file named as it is spelled on disk and its raster read, so that a job
// printing it at many markers (or a run of many forms) reads it once.
LaserPicture LaserPictureOf(const std::string& pcxName, const std::string& dir);
