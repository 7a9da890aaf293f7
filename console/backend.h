// The seam between the console layer and what shows it: a real terminal or
// an in-memory screen driven by a test script.
#pragma once

#include <cstdint>

constexpr int kScreenCols = 80;
constexpr int kMaxScreenRows = 50;

// One keystroke as the PC keyboard delivers it: a character code, or 0 and a
// scan code for an extended key, whether Ctrl was held, and whether it came
// from pasted text (a pasted line break is Enter with `pasted` set).
struct Keystroke {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool ctrl = false;
  bool pasted = false;
  bool operator==(const Keystroke&) const = default;
};

// Mouse button bits in InputEvent::buttons.
constexpr int kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4;

struct InputEvent {
  // PasteBegin and PasteEnd enclose the keys of a bracketed paste.
  enum class Type { None, Key, Mouse, Resize, PasteBegin, PasteEnd };
  Type type = Type::None;
  Keystroke key;     // Type::Key
  int row = 0;       // Type::Mouse: pointer cell, 1-based
  int col = 0;
  int buttons = 0;   // Type::Mouse: buttons held after this event (bit mask)
};

// Text effects a cell may carry beside its attribute (bits of
// ScreenModel::effects).
constexpr uint8_t kEffectBold = 1, kEffectUnderline = 2, kEffectItalic = 4;

// The text screen: rows x 80 cells, each a code page 437 character (low byte)
// and an attribute (high byte), plus the text cursor.
struct ScreenModel {
  int rows = 25;
  uint16_t cells[kMaxScreenRows * kScreenCols] = {};
  // The text effects of each cell (kEffect* bits): set only by
  // SetCellEffects, cleared whenever a cell's character is written.
  uint8_t effects[kMaxScreenRows * kScreenCols] = {};
  int cursorRow = 1, cursorCol = 1;
  bool cursorVisible = true;
  int cursorStart = 6, cursorEnd = 7;  // scan lines of the cursor shape
  bool brightBackground = false;
  // Mouse pointer, drawn by the backend as an inverted cell; never stored in cells.
  bool pointerVisible = false;
  int pointerRow = 1, pointerCol = 1;

  uint16_t& At(int row, int col) { return cells[(row - 1) * kScreenCols + (col - 1)]; }
  uint16_t At(int row, int col) const { return cells[(row - 1) * kScreenCols + (col - 1)]; }
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Paints the screen model (only what changed since the last call).
  virtual void Present(const ScreenModel& screen) = 0;
  // Takes the next input event. With wait, blocks until one arrives;
  // without, returns false when nothing is pending.
  virtual bool NextEvent(InputEvent& event, bool wait) = 0;
  // Blocks until an event arrives (true) or the clock reaches `deadline`
  // ticks (false); a deadline below 0 waits as long as it takes.
  virtual bool NextEventBy(InputEvent& event, long deadline) {
    if (deadline < 0) return NextEvent(event, true);
    while (Ticks() < deadline)
      if (NextEvent(event, false)) return true;
    return NextEvent(event, false);
  }
  // Clock ticks (18.2 a second) since some fixed moment.
  virtual long Ticks() = 0;
  // Waits the given number of ticks.
  virtual void Sleep(long ticks) = 0;
  // Rings the bell; never waits.
  virtual void Bell() = 0;
  // Rows the display can show (the program uses 25, 43 or 50 of them).
  virtual int AvailableRows() = 0;
  // Whether the display shows colours.
  virtual bool HasColour() = 0;
  // Whether mouse reports arrive.
  virtual bool HasMouse() { return true; }
};
