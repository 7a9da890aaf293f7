// Cursor movement, the form window and the marking loop. (Placeholder.)
#include "fillprint/cursor.h"

void CursorKeys(int) {}
void ClampWorking() {}
void ClampHorizontal() {}
void CommitCursor() {}
void DrawFormWindow(int, int&, int&) {}
void DrainKeys() {}
void MarkingLoop(bool, int& key, int, const std::string&, int, int, int, int, int, bool, bool) { key = 27; }
