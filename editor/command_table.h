// The editor's one command table: every KeyCode the editor acts on, with the
// facts the loop applies before running it.
#pragma once

struct EditorCommand {
  int from, to;          // KeyCodes from..to (either order), inclusive
  const char* name;      // what the command does
  bool snapshot;         // takes the undo snapshot, sets FormChanged, becomes LastCommand
  bool savesSize;        // with the snapshot, SavedSize takes FormRows, FormCols
  bool saveFirst;        // offers to save a changed form before it runs
  bool fullScreen;       // runs inside the full-screen bracket
  void (*run)(int key);  // null: nothing further happens
};

// The table entry for `key`, or null when the code is no command.
const EditorCommand* FindCommand(int key);
