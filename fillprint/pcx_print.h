// Printing a PCX picture on a laser printer at the picture marker.
#pragma once

#include <string>

#include "model/file_io.h"

// `fileName` is the picture name plus ".PCX" (a plain file name in the
// form's directory); `combineWithOr` selects OR (true) or AND of the colour
// planes.
void PrintPcx(const std::string& fileName, bool combineWithOr, PrinterChannel& channel);

// The PCL raster graphics for the bytes of a PCX file: resolution, raster
// start, one row command and row per scan line of the picture's height,
// raster end. False (and `out` empty) when the header is unusable: shorter
// than 68 bytes, a width or height outside 1..32767, no colour planes or more
// than 4, or fewer bytes per plane line than a row needs.
bool PcxRasterBytes(const std::string& pcxFileBytes, bool combineWithOr, std::string& out);
