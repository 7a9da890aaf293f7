// The print engine: print options, printer set-up and the row-by-row print
// run with progress, pause and abort.
#pragma once

#include <array>
#include <string>

#include "dialogs/dialog.h"
#include "model/form.h"

// The answers of the print-options dialog for one print run.
struct PrintSettings {
  int copies = 1;
  char printerKind = 'L';  // L laser, Q Epson LQ, F Epson FX, O as-is, T translate
  int port = 1;            // 1..3
  int overlayMode = 0;     // 0 normal, 1 overlay, -1 overlay with dot and pause
};

// The print-options dialog's values, kept for the whole run (empty: the
// dialog starts from its defaults).
extern DialogValues PrintOptionValues;

// The print command: options, printer test, set-up, then every row up to
// the last non-blank one, once per copy.
void PrintForm();
// Asks for the print options and tests the printer; false when cancelled.
// Sets ed.PrinterPort's port digit.
bool PrintOptions(PrintSettings& settings);
// Turns field placeholders (250) and their kind letters into blanks.
void BlankFieldMarkers(std::string& line);
// The overlay line of `row`: printer codes, code 252, field contents and
// formula results of the row, blanks elsewhere; as wide as the form.
void OverlayLine(int row, std::string& line, const std::array<FieldDef, 41>& fieldTable);
// The pause box with "Printing Copy n of m".
void PrintingBox(int copy, int copies);
// The last form row that is not blank; 0 when all are blank.
int LastPrintRow();

// Test hook: the status byte of a port comes from `status` instead of the
// port's target (nullptr restores the real test).
using PrinterStatusFunction = int (*)(int port);
void SetPrinterStatusForTest(PrinterStatusFunction status);
