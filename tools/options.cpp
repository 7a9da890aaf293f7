// Options, colours, the printer-codes display and the companion program.
#include "tools/options.h"

void OptionsDialog(std::string&, int&) {}
void ShowPrinterCodes() {}
void RunCompanionProgram() {}
