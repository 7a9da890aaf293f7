// The screen writer of the terminal backend: turns a screen model into the
// bytes that bring the terminal from what it shows to that model. It keeps
// the last frame, the cursor position and the colours the terminal has, so
// it sends only the changed cells, the cheapest cursor moves and no repeated
// colour changes.
#pragma once

#include <cstdint>
#include <string>

#include "console/backend.h"

// What the terminal can do, and what it shows as far as the writer knows.
struct TerminalOutput {
  // ---- terminal abilities (set before the first frame) ---------------------
  int termRows = 25, termCols = 80;
  bool colour = true;         // SGR colours; otherwise bold/reverse only
  bool brightColours = true;  // SGR 90-97 and 100-107 (16 colours)
  bool cursorShapes = true;   // DECSCUSR is understood

  // ---- what the terminal shows ---------------------------------------------
  bool valid = false;  // `shown` matches the terminal
  int shownRows = 0;
  bool shownBright = false;
  uint16_t shown[kMaxScreenRows * kScreenCols] = {};
  int row = 0, col = 0;  // terminal cursor, 1-based; 0 when not known
  int fg = -1, bg = -1, blink = -1;  // current rendition; -1 when not known
  int cursorVisible = -1;            // -1 when not known
  int cursorStyle = -1;              // DECSCUSR number in effect
  int noticeRows = 0, noticeCols = 0;  // size the small-window notice was drawn for
};

// The notice shown while the terminal is smaller than 80 x 25.
extern const char kSmallWindowNotice[];

// Forgets what the terminal shows, so the next frame repaints everything
// (after a resize, or when something else wrote to the terminal).
void InvalidateOutput(TerminalOutput& out);
// The bytes that bring the terminal to `screen` (empty when nothing changed).
std::string RenderFrame(TerminalOutput& out, const ScreenModel& screen);
// The attribute the mouse pointer shows on a cell of attribute `attr`:
// low three bits of foreground and background flipped, intensity and blink
// cleared.
uint8_t PointerAttribute(uint8_t attr);
