// Cursor movement, the form window, and the marking loop shared by the
// editor, the block commands and fill-out mode.
#pragma once

#include <string>

// Changes the working cursor and window for one KeyCode.
void CursorKeys(int key);
// Brings the working cell back into the window (scrolling the working window
// by one where it left it) and recomputes NextRow, NextCol.
void ClampWorking();
// Keeps the working window within the form's width and the working cell
// within the form.
void ClampHorizontal();
// Takes the working set as the committed cursor and window; nothing while
// MarkingActive is set.
void CommitCursor();
// Draws the window from topRow, leftCol (both corrected in place); raw 0
// shows control and marker characters as blanks.
void DrawFormWindow(int raw, int& topRow, int& leftCol);
// Waits until no mouse button is held; pending keystrokes are kept.
void DrainKeys();
// Copies the committed cursor and window into the working set.
void CopyCursorToWorking();
// Blanks screen columns FormCols + 1..80 of the window rows (forms narrower
// than 80 columns).
void BlankRightOfForm();
// Moves a working cursor by keys (and by the mouse with mouseFlag) until the
// user accepts (key 13) or cancels (27), or, with hiliteChar 255, leaves by
// Tab, Shift-Tab or Ctrl-F9 (returned as they are); previews the area being
// marked: the frame of `kind` in `boxStyle`, the dotted frame with
// frameFlag, the block picture of extentRows x extentCols with dragFlag,
// and writes drawChar (when not 0) into every cell the cursor reaches.
void MarkingLoop(bool mouseFlag, int& key, int boxStyle, const std::string& boxChars, int kind,
                 int extentRows, int extentCols, int drawChar, int hiliteChar, bool dragFlag,
                 bool frameFlag);
