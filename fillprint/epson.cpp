// Epson LQ/FX output of one print line. (Placeholder until it lands.)
#include "fillprint/epson.h"

void EpsonLine(const std::string&, PrinterChannel&, char, LineSpacingPair&) {}
