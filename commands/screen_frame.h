// The editor's screen frame as the commands use it.
#pragma once

#include <string>

// Status row: "Row:" row "│" FormRows " Col:" col "│" FormCols at column 58.
void WriteStatusRow(int row, int col);
// F9 and F10 samples on the status row.
void WriteSamples();
// The form's file name on the title row.
void WriteTitleRow();
// A message on the command line, shown until the next key clears it: as it
// is, or after a blank and cut to fit.
void ShowCommandLineText(const std::string& line);
void ShowCommandLineMessage(const std::string& text);
void ClearCommandLineMessage();
// Full-screen bracket: save and restore rows 1..WindowBottom + 2.
void SaveFullScreen();
void RestoreFullScreen();
