// Printing a PCX picture on a laser printer. (Placeholder until it lands.)
#include "fillprint/pcx_print.h"

void PrintPcx(const std::string&, bool, PrinterChannel&) {}
