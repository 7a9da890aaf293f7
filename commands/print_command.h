// The print command (F6): the print options, the printer test, the
// landscape question, then the print core's bytes sent to the port with
// progress, pause and abort.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "dialogs/dialog.h"
#include "print/print_core.h"

// The print-options dialog's values, kept for the whole run (empty: the
// dialog starts from its defaults).
extern DialogValues PrintOptionValues;

// The print command: options, printer test, set-up, then every row up to
// the last non-blank one, once per copy; the PDF kind writes the file
// PdfFileName() in the current directory instead of using a port.
void PrintForm();
// The PDF file the print command writes for the open form: its name without
// the extension (NONAME for a new form) and ".pdf".
std::string PdfFileName();
// The settings of the printed page the preview shows: the print dialog's
// last overlay choice, one copy, and for a wide form landscape with the
// page length of the system's paper.
PrintSettings PrintedPageSettings();
// Asks for the print options and tests the printer; false when cancelled.
// Sets ed.PrinterPort's port digit.
bool PrintOptions(PrintSettings& settings);
// How often (in milliseconds) a job looks for the pause and abort keys
// between rows: each look asks the terminal for input, which costs more
// than a fast row.
constexpr int kKeyCheckMs = 5;
// When a job last looked for the keys; a fresh pace looks at once.
struct KeyCheckPace {
  std::chrono::steady_clock::time_point next{};
};
// Whether it is time to look for the keys again (and, if so, the next time
// is set kKeyCheckMs from now).
bool KeyCheckDue(KeyCheckPace& pace);
// Test hook: the time between two looks (0: after every row; below 0
// restores kKeyCheckMs).
void SetKeyCheckIntervalForTest(int milliseconds);
// The landscape question and, on OK, the page length (kept for the run);
// false when the user cancels.
bool AskLandscape(PrintSettings& settings);
// The printer-error question showing what is wrong: 1 Try Again, 3 Switch
// Printer Ports, -1 Cancel (the print options start again from their
// defaults).
int PrinterErrorQuestion(const std::vector<std::string>& problem);
// The pause box with "Printing Copy n of m".
void PrintingBox(int copy, int copies);

// Test hook: the status byte of a port comes from `status` instead of the
// port's target (nullptr restores the real test).
using PrinterStatusFunction = int (*)(int port);
void SetPrinterStatusForTest(PrinterStatusFunction status);
