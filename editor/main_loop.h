// Start-up and the main editor loop.
#pragma once

#include <string>

// What the command line asks of the editor at start-up.
struct EditorStart {
  bool monochrome = false;  // "/M"
  std::string formPath;     // the form or text file to open; empty for none
  bool newForm = false;     // formPath does not exist: the new form takes its name
};

// Runs the editor on the terminal: start-up, the editor loop, the confirmed
// exit. Returns the process exit status.
int RunEditor(const EditorStart& start);
// Start-up on the current console backend: colours, error trap, editor
// state, the empty form, the settings files, the screen and the mouse; the
// form named at start is loaded, or a new form takes its name and the bottom
// line says so.
void StartUp(const EditorStart& start);
// Start-up from program arguments: "/M" and the first other argument as the
// form (a missing one becomes the new form's name).
void StartUp(int argc, char** argv);
// The line the bottom row shows after start-up when the named form does not
// exist yet.
std::string NewFormNotice(const std::string& name);
// Resets form, win and ed to their start-up values (no screen output).
void InitEditorState();
// One pass of the editor loop; returns false once the program should end.
bool EditorPass();
// Steps after the read of one pass: repeat, undo snapshot, save first,
// dispatch through the command table.
void RunCommand(int command);
