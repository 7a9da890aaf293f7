// Cursor movement, the form window, and the marking loop shared by the
// editor, the block commands and fill-out mode.
#pragma once

#include <string>

void CursorKeys(int key);
void ClampWorking();
void ClampHorizontal();
void CommitCursor();
void DrawFormWindow(int raw, int& topRow, int& leftCol);
void DrainKeys();
void MarkingLoop(bool mouseFlag, int& key, int boxStyle, const std::string& boxChars, int kind,
                 int extentRows, int extentCols, int drawChar, int hiliteChar, bool dragFlag,
                 bool frameFlag);
