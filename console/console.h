// Console services: the text screen model and every operation that writes,
// saves and restores it, keyboard and mouse input as KeyCodes, and the mouse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/keycode.h"

// A rectangle of screen cells: one word per cell, character low byte,
// attribute high byte; RestoreRect also reads runs (0x001A, count, cell).
using CellBuffer = std::vector<uint16_t>;

// One entry of a mouse hit table (inclusive cell rectangle and an id).
struct HitRect {
  int16_t top = 0, left = 0, bottom = 0, right = 0, id = 0;
};

struct VideoStateInfo {
  int mode = 3, page = 0, pageSize = 4000, rows = 25, columns = 80;
};

struct MousePressResult {
  int buttons = 0, count = 0, x = 0, y = 0;
};

// ---- backend and screen model ------------------------------------------
void SetBackend(ConsoleBackend* backend);  // not owned
ConsoleBackend* Backend();
ScreenModel& Screen();
// Clears the screen model and all input and mouse state (start-up, tests).
void ResetConsole();
// Sends the model to the backend; input operations call it before they wait.
void Flush();
// Switches the number of screen lines (25, 43, 50); returns the lines shown
// afterwards, which stay as they were when the display has too few rows.
int SetScreenLines(int lines);

// ---- display queries ----------------------------------------------------
int VideoAdapter();
VideoStateInfo VideoState();
// Character bitmaps for a cell `height` pixels tall: 8 gives codes 0-127 of the
// 8 x 8 set; 14 and 16 (and 28, 32) all 256 codes, the 8 x 8 glyphs stretched to
// that many rows; empty for other heights.
std::vector<uint8_t> RomFont(int height);
// All 256 glyphs of the 8 x 8 set, 8 bytes each (bit 7 leftmost).
std::vector<uint8_t> RomFont8All();

// ---- writing --------------------------------------------------------------
void WriteText(int row, int col, int colour, std::string_view text);
std::string ReadScreenText(int row, int col, int length);
void WriteRowSlice(const uint8_t* rows, int rowLength, int rowCount, int startColumn,
                   int count, int colour, int page, int raw);
void PutCells(int top, int left, int bottom, int right, int rowWidth, const uint16_t* cells);
void DrawBox(std::string_view title, int fill, int top, int left, int bottom, int right,
             int style, int borderColour, int fillColour, int titleColour, int page = -1);
void SaveRect(int top, int left, int bottom, int right, CellBuffer& buffer);
void RestoreRect(int top, int left, int bottom, int right, const uint16_t* buffer, size_t words);
inline void RestoreRect(int top, int left, int bottom, int right, const CellBuffer& buffer) {
  RestoreRect(top, left, bottom, right, buffer.data(), buffer.size());
}
void SetBrightBackground(int on);
// Clears the whole screen to blanks in `colour`.
void ClearScreen(int colour);
// Gives a cell bold, underline and italic (kEffect* bits); the next write
// of the cell's character clears them.
void SetCellEffects(int row, int col, int effects);

// ---- text cursor ------------------------------------------------------------
void LocateCursor(int row, int col);
void ShowCursor(bool visible);
void SetCursorShape(int startLine, int endLine);
void GetCursorShape(int& startLine, int& endLine);

// ---- keyboard and mouse -----------------------------------------------------
int WaitKey(int& row, int& col);
int PollKey(int& row, int& col);
// Blocks until input arrives (key, mouse report, resize, signal) or the
// clock reaches `deadline` ticks (below 0: no deadline); the one place where
// the program's loops wait. True when input came or keys are pending.
bool WaitForInput(long deadline = -1);
// PollKey that takes the oldest pending key only when `wanted` accepts its
// KeyCode; another key stays pending and 0 is returned.
int PollKeyIf(bool (*wanted)(int code), int& row, int& col);
// Blocks until no mouse button is held (keys arriving meanwhile stay
// pending; a press already released is forgotten).
void WaitButtonsReleased();
// Whether the key WaitKey or PollKey returned last came from pasted text.
bool LastKeyPasted();
// Whether the oldest pending keystroke is pasted text.
bool PastedKeyPending();
// The lines of the paste whose first key `firstCode` has been read (13 for
// a line break), once it has arrived in full.
std::vector<std::string> TakePastedLines(int firstCode);
// Drops the rest of the paste being read.
void DropPasteRest();
// Drops every keystroke that has arrived so far.
void DropTypeAhead();
// Rings the bell at once, at most once between two waits for input.
void RingBell();
void StuffKeys(std::string_view keys);
// KeyCode of one keystroke by the rules of WaitKey (Ctrl offset included).
int KeyCodeOf(const Keystroke& k);

int MouseReset();
bool MousePresent();
void MouseShow();
void MouseHide();
void MouseMoveTo(int row, int col);
void MouseLimits(int top, int left, int bottom, int right);
void MouseTextCursor(int foreground, int background);
MousePressResult MousePressInfo(int button);
// `table` is indexed from 1 (element 0 unused); searches entries count..1.
void MouseHitTable(const std::vector<HitRect>& table, int count, int& row, int& col,
                   int& button, int& hit);

// Raw input for the widgets, which read keys themselves.
// Takes a pending keystroke without waiting (pumps the backend once).
bool TakeKeystroke(Keystroke& k);
// True when a keystroke is pending (pumps the backend once).
bool KeystrokePending();
// Takes the next keystroke when it is Esc (pumps the backend once); any
// other key stays pending for whoever reads keys next.
bool TakeEscapeKey();
// Buttons held now (kButtonLeft | kButtonRight | kButtonMiddle) and the
// pointer's cell; pumps the backend once.
int MouseButtons(int& row, int& col);
// Clock ticks (18.2 a second).
long Ticks();

// ---- text and number utilities ----------------------------------------------
int FirstChar(std::string_view text);
int LastChar(std::string_view text);
int CharAt(std::string_view text, int n);
int Clamp(int value, int low, int high);
