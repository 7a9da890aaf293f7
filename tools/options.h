// Options, colours, the printer-codes display and the companion program.
#pragma once

#include <string>

// `lines` comes in as the editor's WindowBottom and returns 25, 43 or 50,
// -1 for cancel, or the WindowBottom it was given when nothing was chosen.
void OptionsDialog(std::string& sequenceNumber, int& lines);
void ShowPrinterCodes();
void RunCompanionProgram();
