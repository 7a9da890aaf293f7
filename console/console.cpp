// Console services: the backend seam, the screen model, console reset, the
// display queries and the small text and number utilities.
#include "console/console.h"

#include "console/console_state.h"

using console_detail::State;

extern const uint8_t kRomFont8[256 * 8];

namespace console_detail {
// The one console state of the program.
ConsoleState& State() {
  static ConsoleState state;
  return state;
}
}  // namespace console_detail

// Makes `backend` the display and input source (null: none).
void SetBackend(ConsoleBackend* backend) { State().backend = backend; }

// The current backend, or null.
ConsoleBackend* Backend() { return State().backend; }

// The screen model every console operation writes.
ScreenModel& Screen() { return State().screen; }

// Clears the screen model, the keystroke buffer, the mouse state, the last
// fill colour and the cached adapter type; keeps the backend.
void ResetConsole() {
  ConsoleBackend* backend = State().backend;
  State() = console_detail::ConsoleState();
  State().backend = backend;
}

// Hands the screen model to the backend to paint.
void Flush() {
  if (State().backend) State().backend->Present(State().screen);
}

// Switches to 25, 43 or 50 lines when the display has that many rows (with
// no display, always); the switch clears the screen as a mode change does.
// Returns the lines shown.
int SetScreenLines(int lines) {
  auto& st = State();
  if (lines != 25 && lines != 43 && lines != 50) return st.screen.rows;
  if (st.backend && st.backend->AvailableRows() < lines) return st.screen.rows;
  st.screen.rows = lines;
  for (uint16_t& cell : st.screen.cells) cell = 0x0720;
  for (uint8_t& effects : st.screen.effects) effects = 0;
  st.screen.cursorRow = 1;
  st.screen.cursorCol = 1;
  st.limitTop = 1;
  st.limitLeft = 1;
  st.limitBottom = lines;
  st.limitRight = kScreenCols;
  if (st.screen.pointerRow > lines) st.screen.pointerRow = lines;
  return lines;
}

// Display type: colour VGA (7) on a colour display or with no display at
// all, the monochrome adapter (1) otherwise. Computed once and kept.
int VideoAdapter() {
  auto& st = State();
  if (st.adapter == 0) st.adapter = (!st.backend || st.backend->HasColour()) ? 7 : 1;
  return st.adapter;
}

// Text mode, page and size of the screen.
VideoStateInfo VideoState() {
  VideoStateInfo info;
  bool mono = VideoAdapter() <= 2;
  info.mode = mono ? 7 : 3;
  info.rows = mono ? 25 : State().screen.rows;
  info.columns = kScreenCols;
  info.pageSize = info.rows * kScreenCols * 2;
  return info;
}

// Character bitmaps: height 8 gives codes 0-127 of the 8 x 8 set; 14 and 16
// (and 28, 32, which name the same sets) give all 256 codes, each 8 x 8 glyph
// stretched to that many rows. Other heights give nothing.
std::vector<uint8_t> RomFont(int height) {
  if (height == 8) return std::vector<uint8_t>(kRomFont8, kRomFont8 + 128 * 8);
  if (height == 28) height = 14;
  if (height == 32) height = 16;
  if (height != 14 && height != 16) return {};
  std::vector<uint8_t> out(256 * height);
  for (int ch = 0; ch < 256; ++ch)
    for (int r = 0; r < height; ++r) out[ch * height + r] = kRomFont8[ch * 8 + r * 8 / height];
  return out;
}

// All 256 glyphs of the 8 x 8 set (the upper half serves as the table the
// preview installs for codes 128-255).
std::vector<uint8_t> RomFont8All() { return std::vector<uint8_t>(kRomFont8, kRomFont8 + 256 * 8); }

// Code of the first character, -1 for an empty text.
int FirstChar(std::string_view text) { return text.empty() ? -1 : static_cast<unsigned char>(text.front()); }

// Code of the last character, -1 for an empty text.
int LastChar(std::string_view text) { return text.empty() ? -1 : static_cast<unsigned char>(text.back()); }

// Code of character n (1-based), -1 outside the text.
int CharAt(std::string_view text, int n) {
  if (n < 1 || n > static_cast<int>(text.size())) return -1;
  return static_cast<unsigned char>(text[n - 1]);
}

// `value` kept within low..high.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }
