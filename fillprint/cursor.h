// Cursor movement, the form window, and the marking loop shared by the
// editor, the block commands and fill-out mode.
#pragma once

#include <string>

// Changes the working cursor and window for one KeyCode.
void CursorKeys(int key);
void ClampWorking();
void ClampHorizontal();
void CommitCursor();
void DrawFormWindow(int raw, int& topRow, int& leftCol);
void DrainKeys();
// Copies the committed cursor and window into the working set.
void CopyCursorToWorking();
// Blanks screen columns FormCols + 1..80 of the window rows (forms narrower
// than 80 columns).
void BlankRightOfForm();
void MarkingLoop(bool mouseFlag, int& key, int boxStyle, const std::string& boxChars, int kind,
                 int extentRows, int extentCols, int drawChar, int hiliteChar, bool dragFlag,
                 bool frameFlag);
