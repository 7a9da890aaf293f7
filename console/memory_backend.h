// A console backend for tests: a scripted list of input events, a clock the
// script advances, and the screen model open for inspection.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/terminal_output.h"

// Thrown when the program waits for input after the script has run out.
struct ScriptEnd : std::runtime_error {
  ScriptEnd() : std::runtime_error("input script ended") {}
};

class MemoryBackend : public ConsoleBackend {
 public:
  explicit MemoryBackend(int availableRows = 50, bool colour = true);

  // ---- script -----------------------------------------------------------
  // A typed character (code page 437 byte) or a string of them.
  MemoryBackend& Type(std::string_view text);
  // A keystroke by KeyCode as WaitKey would report it (e.g. key::F2,
  // key::Ctrl('B'), key::CtrlF1, 'a', key::Enter); key::MouseLeft .. MouseMiddle
  // click that button where the script last put the pointer.
  MemoryBackend& Key(int keyCode);
  MemoryBackend& Keystroke(const ::Keystroke& k);
  // Mouse: move the pointer, press, release, or click (press + release).
  MemoryBackend& MouseMove(int row, int col);
  MemoryBackend& MouseDown(int row, int col, int button = kButtonLeft);
  MemoryBackend& MouseUp(int row, int col);
  MemoryBackend& Click(int row, int col, int button = kButtonLeft);
  // Advances the clock by `ticks` when the script reaches this point.
  MemoryBackend& Wait(long ticks);
  // A bracketed paste of `text` (code page 437 bytes; "\n" breaks lines).
  MemoryBackend& Paste(std::string_view text);
  // A resize report.
  MemoryBackend& Resize();

  bool ScriptDone() const { return events_.empty(); }
  // The terminal bytes: with `terminal` set, every frame goes through the
  // terminal writer as the terminal backend sends it (when the program is
  // about to wait, the pointer only once the mouse has reported), and each
  // write is kept in `writes`.
  void RecordTerminalBytes(const TerminalOutput& terminal);
  std::vector<std::string> writes;
  long bells = 0;                 // how often the bell rang
  const ScreenModel& LastPresented() const { return presented_; }

  // ---- ConsoleBackend ---------------------------------------------------
  void Present(const ScreenModel& screen) override;
  bool NextEvent(InputEvent& event, bool wait) override;
  // The next event, or the clock moved to `deadline` when the script holds
  // none before it (a clock step in the script counts as time passing).
  bool NextEventBy(InputEvent& event, long deadline) override;
  long Ticks() override { return ticks_; }
  void Sleep(long ticks) override {
    WriteFrameIfDue(true);
    if (ticks > 0) ticks_ += ticks;
  }
  void Bell() override { ++bells; }
  int AvailableRows() override { return availableRows_; }
  bool HasColour() override { return colour_; }

 private:
  struct Item {
    InputEvent event;
    long waitTicks = 0;  // an item that only advances the clock
    bool clockOnly = false;
  };
  std::deque<Item> events_;
  long ticks_ = 0;
  int availableRows_;
  bool colour_;
  // Non-blocking reads see one empty poll before each event (while the byte
  // log records, as many after the last change as make a pending frame due:
  // the user's pause).
  int pollGaps_ = 0;
  long emptyPolls_ = 0;
  int pointerRow_ = 1, pointerCol_ = 1, buttons_ = 0;
  ScreenModel presented_;
  // Sends the presented frame to the byte log when it is due.
  void WriteFrameIfDue(bool blocking);
  bool recording_ = false;
  TerminalOutput terminal_;
  FrameGate gate_;
  bool mouseSeen_ = false;
};

// Makes `backend` the console backend for the lifetime of this object.
struct ScopedBackend {
  explicit ScopedBackend(ConsoleBackend* backend);
  ~ScopedBackend();
  ConsoleBackend* previous;
};
