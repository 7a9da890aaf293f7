// Start-up and the main editor loop. (Placeholder until the spine lands.)
#include "editor/cbk.h"

#include "editor/editor_state.h"

EditorState ed;

int RunEditor(int, char**) { return 0; }
void StartUp(int, char**) {}
bool EditorPass() { return false; }
void WriteStatusRow(int, int) {}
void WriteSamples() {}
void WriteTitleRow() {}
void SaveFullScreen() {}
void RestoreFullScreen() {}
void SwitchScreenLines(int) {}
