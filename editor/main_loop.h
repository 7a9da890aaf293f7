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
