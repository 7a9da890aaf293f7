// Printing a PCX picture on a laser printer at the picture marker.
#pragma once

#include <string>

#include "print/print_output.h"

// The path of `name` in directory `dir` ("" is the current directory), the
// name spelled as it exists there when it exists only in another case.
std::string PictureFilePath(const std::string& dir, const std::string& name);

// Sends the picture file `fileName` (PictureFileName of the form's picture
// name, a plain file name in directory `dir`) as raster graphics; pictures
// of one bit a pixel print their bits (`combineWithOr` selects OR (true) or
// AND of the colour planes), pictures of 2, 4 or 8 bits a pixel in one plane
// (palette colours) or 8 bits in three or four planes (red, green, blue)
// print a dot black where the colour's luminance is below half of white. A name with a directory part, a
// file that is missing, not a plain file, unreadable or unusable sends
// nothing. False when `write` ended the print.
bool PrintPcx(const std::string& dir, const std::string& fileName, bool combineWithOr,
              const ByteWriter& write);

// The bytes PrintPcx sends for the picture file, made once (a job that
// prints the picture many times keeps them).
std::string PcxRasterOfFile(const std::string& dir, const std::string& fileName,
                            bool combineWithOr);

// The PCL raster graphics for the bytes of a PCX file: resolution, raster
// start, one row command and row per scan line of the picture's height,
// raster end. False (and `out` empty) when the header is unusable: shorter
// than 68 bytes, a width or height outside 1..32767, no colour planes or more
// than 4, or fewer bytes per plane line than a row needs (any other bits a
// pixel value is read as one bit).
bool PcxRasterBytes(const std::string& pcxFileBytes, bool combineWithOr, std::string& out);

// Why the picture file `fileName` in directory `dir` cannot be printed, in a
// few words for a message ("there is no such file", "it cannot be read",
// "it is no PCX picture that can be printed" ...); "" when it can.
std::string PictureProblem(const std::string& dir, const std::string& fileName);
