// The editor's screen frame as the commands use it.
#pragma once

// Status row: "Row:" row "│" FormRows " Col:" col "│" FormCols at column 58.
void WriteStatusRow(int row, int col);
// F9 and F10 samples on the status row.
void WriteSamples();
// The form's file name on the title row.
void WriteTitleRow();
// Full-screen bracket: save and restore rows 1..WindowBottom + 2.
void SaveFullScreen();
void RestoreFullScreen();
