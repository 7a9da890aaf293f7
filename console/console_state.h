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
  int lastFillColour = 0;           // last non-zero fill colour given to DrawBox
  int adapter = 0;                  // cached VideoAdapter result (0: not computed)
};

ConsoleState& State();

// Takes one event from the backend (blocking when `wait`) and applies it to
// the keystroke buffer and the mouse state; false when nothing came.
bool Pump(bool wait);

// Index of a 1-based screen cell in the model, or -1 when it lies off screen.
inline int CellIndex(int row, int col) {
  const ScreenModel& s = State().screen;
  if (row < 1 || row > s.rows || col < 1 || col > kScreenCols) return -1;
  return (row - 1) * kScreenCols + (col - 1);
}

}  // namespace console_detail
