// Start-up and the main editor loop.
#pragma once

// Runs the program: start-up, the editor loop, the confirmed exit. Returns
// the process exit status.
int RunEditor(int argc, char** argv);
// Start-up on the current console backend: colours, error trap, editor
// state, the empty form, the settings files, the screen and the mouse; a
// form file named on the command line is loaded.
void StartUp(int argc, char** argv);
// Resets form, win and ed to their start-up values (no screen output).
void InitEditorState();
// One pass of the editor loop; returns false once the program should end.
bool EditorPass();
// Steps after the read of one pass: repeat, undo snapshot, save first,
// dispatch through the command table.
void RunCommand(int command);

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

// The editor's own commands (the others belong to their families).
void LeaveProgram(int key);        // Esc, right button, Alt-Q: the exit question
void OptionsCommand(int key);      // Alt-O
void FillOutCommand(int key);      // Alt-F
void PreviewCommand(int key);      // Alt-P
void HelpCommand(int key);         // F1: topic = the Help menu item chosen
void NextBoxStyle(int key);        // F9
void NextShadeChar(int key);       // F10
void MoveCursorCommand(int key);   // cursor keys, Tab, Shift-Tab, Ctrl-Left/Right
