// In-memory console backend for tests: a script of keystrokes, mouse reports
// and clock steps, and the last presented screen.
#include "console/memory_backend.h"

#include <algorithm>

#include "console/console.h"

namespace {
constexpr long kMaxEmptyPolls = 100000;
}  // namespace

MemoryBackend::MemoryBackend(int availableRows, bool colour)
    : availableRows_(availableRows), colour_(colour) {}

// Typed bytes, one keystroke each; control bytes other than Backspace, Tab,
// Enter and Esc arrive as Ctrl-letters, as a terminal delivers them.
MemoryBackend& MemoryBackend::Type(std::string_view text) {
  for (unsigned char ch : text) {
    bool ctrl = ch >= 1 && ch <= 31 && ch != key::Backspace && ch != key::Tab && ch != key::Enter &&
                ch != key::Esc;
    Keystroke(::Keystroke{ch, 0, ctrl});
  }
  return *this;
}

// The keystroke WaitKey reports as `keyCode`; a mouse KeyCode (1000-1002) is
// a click of that button where the pointer is.
MemoryBackend& MemoryBackend::Key(int keyCode) {
  if (keyCode >= key::MouseLeft && keyCode <= key::MouseMiddle) {
    static constexpr int kBits[3] = {kButtonLeft, kButtonRight, kButtonMiddle};
    return Click(pointerRow_, pointerCol_, kBits[keyCode - key::MouseLeft]);
  }
  ::Keystroke k;
  if (keyCode >= 1 && keyCode <= 255) {
    k.ch = static_cast<uint8_t>(keyCode);
  } else if (keyCode <= -key::CtrlOffset && keyCode > -(key::CtrlOffset + 256)) {
    int n = -keyCode - key::CtrlOffset;
    k.ctrl = true;
    if (n < 32) k.ch = static_cast<uint8_t>(n);
    else k.scan = static_cast<uint8_t>(n);
  } else if (keyCode <= -1 && keyCode >= -255) {
    k.scan = static_cast<uint8_t>(-keyCode);
  } else {
    throw std::invalid_argument("MemoryBackend::Key: not a keystroke KeyCode: " + std::to_string(keyCode));
  }
  return Keystroke(k);
}

// One keystroke record as it is.
MemoryBackend& MemoryBackend::Keystroke(const ::Keystroke& k) {
  Item item;
  item.event.type = InputEvent::Type::Key;
  item.event.key = k;
  events_.push_back(item);
  return *this;
}

// A mouse report: the pointer moves with the held buttons unchanged.
MemoryBackend& MemoryBackend::MouseMove(int row, int col) {
  pointerRow_ = row;
  pointerCol_ = col;
  Item item;
  item.event.type = InputEvent::Type::Mouse;
  item.event.row = row;
  item.event.col = col;
  item.event.buttons = buttons_;
  events_.push_back(item);
  return *this;
}

// A mouse report: `button` goes down at the cell.
MemoryBackend& MemoryBackend::MouseDown(int row, int col, int button) {
  buttons_ |= button;
  return MouseMove(row, col);
}

// A mouse report: all buttons are released at the cell.
MemoryBackend& MemoryBackend::MouseUp(int row, int col) {
  buttons_ = 0;
  return MouseMove(row, col);
}

// Press and release of `button` at one cell.
MemoryBackend& MemoryBackend::Click(int row, int col, int button) {
  MouseDown(row, col, button);
  return MouseUp(row, col);
}

// A clock step of `ticks`, taken when the script reaches it.
MemoryBackend& MemoryBackend::Wait(long ticks) {
  Item item;
  item.waitTicks = ticks > 0 ? ticks : 0;
  item.clockOnly = true;
  events_.push_back(item);
  return *this;
}

// PasteBegin, the text as pasted keystrokes ("\n" as a pasted Enter), PasteEnd.
MemoryBackend& MemoryBackend::Paste(std::string_view text) {
  Item item;
  item.event.type = InputEvent::Type::PasteBegin;
  events_.push_back(item);
  for (unsigned char ch : text) {
    ::Keystroke k{ch == '\n' ? static_cast<uint8_t>(13) : ch, 0, false, true};
    Keystroke(k);
  }
  item.event.type = InputEvent::Type::PasteEnd;
  events_.push_back(item);
  return *this;
}

// A resize report.
MemoryBackend& MemoryBackend::Resize() {
  Item item;
  item.event.type = InputEvent::Type::Resize;
  events_.push_back(item);
  return *this;
}

// Keeps a copy of the screen as shown.
void MemoryBackend::Present(const ScreenModel& screen) {
  if (recording_ && !SameFrame(presented_, screen)) {
    FramePresented(gate_);
    pollGaps_ = 0;  // the pause before the next key starts after the change
  }
  presented_ = screen;
}

// Starts the byte log with a terminal of these abilities.
void MemoryBackend::RecordTerminalBytes(const TerminalOutput& terminal) {
  recording_ = true;
  terminal_ = terminal;
  writes.clear();
}

// Renders the last presented frame into the byte log when it is due.
void MemoryBackend::WriteFrameIfDue(bool blocking) {
  if (!recording_ || !FrameDue(gate_, blocking)) return;
  ScreenModel shown = presented_;
  shown.pointerVisible = shown.pointerVisible && mouseSeen_;
  std::string bytes = RenderFrame(terminal_, shown);
  if (!bytes.empty()) writes.push_back(std::move(bytes));
}

// The next scripted event. A blocking read lets the clock steps before it
// pass and takes the next event or throws ScriptEnd; a non-blocking read
// takes no time, sees one empty poll before each event, and throws
// ScriptEnd after 100000 empty polls in a row that find nothing.
bool MemoryBackend::NextEvent(InputEvent& event, bool wait) {
  // Only a blocking read lets the script's clock steps pass; a poll takes
  // no time and sees nothing until they have.
  while (wait && !events_.empty() && events_.front().clockOnly) {
    ticks_ += events_.front().waitTicks;
    events_.pop_front();
  }
  if (!events_.empty() && events_.front().clockOnly) {
    if (++emptyPolls_ >= kMaxEmptyPolls) throw ScriptEnd();
    return false;
  }
  if (events_.empty()) {
    WriteFrameIfDue(wait);
    if (wait || ++emptyPolls_ >= kMaxEmptyPolls) throw ScriptEnd();
    return false;
  }
  emptyPolls_ = 0;
  if (!wait && pollGaps_ < (recording_ ? kIdlePollsBeforeFrame : 1)) {
    ++pollGaps_;
    WriteFrameIfDue(false);
    return false;
  }
  if (wait) WriteFrameIfDue(true);
  event = events_.front().event;
  events_.pop_front();
  pollGaps_ = 0;
  if (event.type == InputEvent::Type::Mouse) mouseSeen_ = true;
  return true;
}

// Clock steps before the next event pass the time; a deadline reached
// within one ends the wait there. With the script exhausted the clock moves
// to the deadline; waiting like that over and over ends the script.
bool MemoryBackend::NextEventBy(InputEvent& event, long deadline) {
  if (deadline < 0) return NextEvent(event, true);
  WriteFrameIfDue(true);
  while (!events_.empty() && events_.front().clockOnly) {
    Item& step = events_.front();
    if (ticks_ + step.waitTicks > deadline) {
      long passed = std::max(0L, deadline - ticks_);
      step.waitTicks -= passed;
      ticks_ += passed;
      return false;
    }
    ticks_ += step.waitTicks;
    events_.pop_front();
  }
  if (events_.empty()) {
    if (++emptyPolls_ >= kMaxEmptyPolls) throw ScriptEnd();
    ticks_ = std::max(ticks_, deadline);
    return false;
  }
  emptyPolls_ = 0;
  event = events_.front().event;
  events_.pop_front();
  pollGaps_ = 0;
  if (event.type == InputEvent::Type::Mouse) mouseSeen_ = true;
  return true;
}

ScopedBackend::ScopedBackend(ConsoleBackend* backend) : previous(Backend()) { SetBackend(backend); }
ScopedBackend::~ScopedBackend() { SetBackend(previous); }
