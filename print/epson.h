// Epson LQ/FX output of one print line: line characters as bit images and
// the form's line-spacing characters.
#pragma once

#include <string>

#include "print/print_output.h"

// The line spacing in force: the two line-feed commands (each ESC "3" and a
// count byte) sent after the first and after the second pass of every line;
// together they make one line pitch. Carried from line to line; the default
// is the LQ start value, InitialLineSpacing gives the one for each kind.
struct LineSpacingPair {
  std::string first = std::string("\x1B" "3") + char(20);
  std::string second = std::string("\x1B" "3") + char(10);
  bool operator==(const LineSpacingPair&) const = default;
};

// The spacing a print starts with: FX ("F") 24 and 12 (36/216 inch), LQ
// (any other kind) 20 and 10 (30/180 inch).
LineSpacingPair InitialLineSpacing(char printerKind);

// The bytes that print one prepared line on an LQ ("Q") or FX ("F") printer;
// a spacing character 233..236 replaces `spacing` at once, so its own line
// already ends with the new line feeds and the lines after it keep them.
// Printer-code characters send their entries from `codes`.
std::string EpsonLineBytes(const std::string& line, char printerKind, LineSpacingPair& spacing,
                           const PrinterCodes& codes);

// Prints one prepared line (the bytes of EpsonLineBytes); false when `write`
// ended the print.
bool EpsonLine(const std::string& line, char printerKind, LineSpacingPair& spacing,
               const PrinterCodes& codes, const ByteWriter& write);
