// Start-up and the main editor loop.
#pragma once

// Runs the program: start-up, the editor loop, the confirmed exit. Returns
// the process exit status.
int RunEditor(int argc, char** argv);
void StartUp(int argc, char** argv);
// One pass of the editor loop; returns false once the program should end.
bool EditorPass();

// Status row: "Row:" row "│" FormRows " Col:" col "│" FormCols at column 58.
void WriteStatusRow(int row, int col);
// F9 and F10 samples on the status row.
void WriteSamples();
// The form's file name on the title row.
void WriteTitleRow();
// Full-screen bracket: save and restore rows 1..WindowBottom + 2.
void SaveFullScreen();
void RestoreFullScreen();
// Switches the screen lines (25, 43, 50) and fixes the window; refusal
// falls back to 25 lines with the ErrorBeep.
void SwitchScreenLines(int lines);
