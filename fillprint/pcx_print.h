// Printing a PCX picture on a laser printer at the picture marker.
#pragma once

#include <string>

#include "fillprint/file_io.h"

// `fileName` is the picture name plus ".PCX" (a plain file name in the
// form's directory); `combineWithOr` selects OR (true) or AND of the colour
// planes.
void PrintPcx(const std::string& fileName, bool combineWithOr, PrinterChannel& channel);
