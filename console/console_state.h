// State shared by the console service files (screen operations, input,
// mouse); not part of the console contract.
#pragma once

#include <deque>

#include "console/backend.h"

namespace console_detail {

struct ConsoleState {
  ScreenModel screen;
  ConsoleBackend* backend = nullptr;
  std::deque<Keystroke> keys;       // pending keystrokes, oldest first
  bool mousePresent = false;        // set by MouseReset only
  int buttons = 0;                  // buttons held now (kButton* bits)
  // Buttons that went down since the state was last reported: a click whose
  // release arrives before any read looked still reads once as a press.
  int latchedPresses = 0;
  long latchedAt = 0;               // tick of the latest latched press
  // Presses a read has just reported that way; MouseHitTable right after
  // that read still sees them (cleared by the next pump).
  int justReported = 0;
  int pressCount[3] = {0, 0, 0};    // presses since the last MousePressInfo: left, right, middle
  int pressRow[3] = {1, 1, 1};      // cell of each button's last press
  int pressCol[3] = {1, 1, 1};
  int limitTop = 1, limitLeft = 1, limitBottom = kMaxScreenRows, limitRight = kScreenCols;
  bool pasteOpen = false;           // a bracketed paste has begun and not ended yet
  bool lastKeyPasted = false;       // the key WaitKey or PollKey returned last came from a paste
  // The event a wait for input took has not been looked at by a mouse read
  // yet: the next poll reports it before taking another.
  bool fresh = false;
  bool bellRung = false;            // the bell rang since input was last waited for
  int lastFillColour = 0;           // last non-zero fill colour given to DrawBox
  int adapter = 0;                  // cached VideoAdapter result (0: not computed)
};

ConsoleState& State();

// Takes one event from the backend and applies it to the keystroke buffer,
// the mouse and the paste state; with `wait` it blocks until an event
// arrives or the clock reaches `deadline` (below 0: no deadline). False
// when nothing came.
bool Pump(bool wait, long deadline = -1);

// Index of a 1-based screen cell in the model, or -1 when it lies off screen.
inline int CellIndex(int row, int col) {
  const ScreenModel& s = State().screen;
  if (row < 1 || row > s.rows || col < 1 || col > kScreenCols) return -1;
  return (row - 1) * kScreenCols + (col - 1);
}

}  // namespace console_detail
