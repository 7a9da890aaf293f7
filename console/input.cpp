// Console input: the keystroke buffer, KeyCodes, WaitKey and PollKey, and the
// mouse (pointer cell, held buttons, press counts, hit tables).
#include <algorithm>
#include <chrono>

#include "console/console.h"
#include "console/console_state.h"

using console_detail::State;

namespace {

constexpr int kButtonBits[3] = {kButtonLeft, kButtonRight, kButtonMiddle};
constexpr size_t kMaxPendingKeys = 4096;  // a paste beyond this is dropped
constexpr long kLatchTicks = 3;           // an unseen press is forgotten after this

// The pointer cell kept within the mouse limits and the screen.
void ConfinePointer() {
  auto& st = State();
  int bottom = std::min(st.limitBottom, st.screen.rows);
  int right = std::min(st.limitRight, kScreenCols);
  st.screen.pointerRow = Clamp(st.screen.pointerRow, std::max(1, st.limitTop), std::max(1, bottom));
  st.screen.pointerCol = Clamp(st.screen.pointerCol, std::max(1, st.limitLeft), std::max(1, right));
}

// Applies one mouse report: the pointer cell, the held buttons and a press
// count for each button that went down.
void ApplyMouse(const InputEvent& ev) {
  auto& st = State();
  st.screen.pointerRow = ev.row;
  st.screen.pointerCol = ev.col;
  ConfinePointer();
  for (int b = 0; b < 3; ++b) {
    if ((ev.buttons & kButtonBits[b]) && !(st.buttons & kButtonBits[b])) {
      ++st.pressCount[b];
      st.latchedPresses |= kButtonBits[b];
      st.latchedAt = Ticks();
      st.pressRow[b] = st.screen.pointerRow;
      st.pressCol[b] = st.screen.pointerCol;
    }
  }
  st.buttons = ev.buttons & (kButtonLeft | kButtonRight | kButtonMiddle);
}

// KeyCode of a single held button (1000 left, 1001 right, 1002 middle); 0
// for none or several.
int ButtonCode(int buttons) {
  switch (buttons) {
    case kButtonLeft: return key::MouseLeft;
    case kButtonRight: return key::MouseRight;
    case kButtonMiddle: return key::MouseMiddle;
    default: return 0;
  }
}

// The buttons a read reports: those held and those pressed but not yet seen.
int ReportedButtons() {
  auto& st = State();
  if (st.latchedPresses && Ticks() - st.latchedAt > kLatchTicks) st.latchedPresses = 0;
  int held = st.buttons | st.latchedPresses;
  st.justReported = st.latchedPresses;
  st.latchedPresses = 0;
  return held;
}

// Takes the oldest pending keystroke's KeyCode.
int PopKeyCode() {
  State().bellRung = false;  // input taken: a new command may ring again
  Keystroke k = State().keys.front();
  State().keys.pop_front();
  return KeyCodeOf(k);
}

}  // namespace

namespace console_detail {
// Applies one event to the keystroke buffer, the mouse and the paste state.
static void Apply(const InputEvent& ev) {
  auto& st = State();
  switch (ev.type) {
    case InputEvent::Type::Key:
      if (st.keys.size() < kMaxPendingKeys) st.keys.push_back(ev.key);
      break;
    case InputEvent::Type::Mouse:
      ApplyMouse(ev);
      break;
    case InputEvent::Type::PasteBegin:
      st.pasteOpen = true;
      break;
    case InputEvent::Type::PasteEnd:
      st.pasteOpen = false;
      break;
    case InputEvent::Type::Resize:
    case InputEvent::Type::None:
      break;
  }
}

// Takes one event (see console_state.h).
bool Pump(bool wait, long deadline) {
  auto& st = State();
  if (!st.backend) return false;
  st.justReported = 0;
  InputEvent ev;
  bool got = wait ? st.backend->NextEventBy(ev, deadline) : st.backend->NextEvent(ev, false);
  if (got) Apply(ev);
  return got;
}

// Takes one event unless the one a wait took has not been looked at yet.
static void PumpUnlessFresh() {
  auto& st = State();
  if (st.fresh) return;
  Pump(false);
}
}  // namespace console_detail

using console_detail::Pump;
using console_detail::PumpUnlessFresh;

// KeyCode of a keystroke: characters as themselves, extended keys as the
// negated scan code, and with Ctrl held a control or extended key is made
// negative and moved 5000 further down.
int KeyCodeOf(const Keystroke& k) {
  if (k.ch >= 32) return k.ch;
  int code = k.ch != 0 ? k.ch : -static_cast<int>(k.scan);
  if (k.ctrl) code = -(key::CtrlOffset + (code < 0 ? -code : code));
  return code;
}

// Blocks until input has arrived (a key, a mouse report, a resize, a
// signal the backend acts on) or the clock reaches `deadline` ticks (below
// 0: no deadline); the screen is shown first. True when input came or keys
// are pending.
bool WaitForInput(long deadline) {
  auto& st = State();
  Flush();
  st.bellRung = false;
  if (!st.keys.empty()) return true;
  st.fresh = Pump(true, deadline);
  return st.fresh;
}

// Blocks until no mouse button is held; keys that arrive meanwhile stay
// pending, and a press already let go is forgotten.
void WaitButtonsReleased() {
  auto& st = State();
  Flush();
  st.fresh = false;
  while (st.backend && st.mousePresent && st.buttons != 0) Pump(true);
  st.latchedPresses = 0;
}

// Waits until no mouse button is held, keeping the keys that arrive, then
// for the next keystroke or single-button press. For a press the pointer's
// cell goes into row and col. With no backend nothing can arrive, and Esc
// is returned so that a waiting loop ends.
int WaitKey(int& row, int& col) {
  auto& st = State();
  Flush();
  st.latchedPresses = 0;
  st.lastKeyPasted = false;
  st.fresh = false;
  if (!st.backend) return key::Esc;
  st.bellRung = false;
  while (st.mousePresent && st.buttons != 0) Pump(true);
  for (;;) {
    if (!st.keys.empty()) {
      st.lastKeyPasted = st.keys.front().pasted;
      return PopKeyCode();
    }
    int before = st.buttons;
    Flush();  // the pointer follows the mouse while nothing else happens
    Pump(true);
    if (!st.mousePresent || !st.keys.empty()) continue;
    if ((st.buttons & ~before) != 0) {
      int code = ButtonCode(st.buttons);
      if (code != 0) {
        st.latchedPresses = 0;
        row = st.screen.pointerRow;
        col = st.screen.pointerCol;
        return code;
      }
    }
  }
}

// Without waiting: a pending keystroke, else (with a mouse) the held button
// (a quick click whose release has already arrived still counts once)
// as 1000/1001/1002 (0 for none or several) with the pointer's cell in row
// and col; with no mouse and no key 0, row and col untouched.
int PollKey(int& row, int& col) {
  return PollKeyIf([](int) { return true; }, row, col);
}

// PollKey that leaves a pending key the caller does not want.
int PollKeyIf(bool (*wanted)(int code), int& row, int& col) {
  auto& st = State();
  Flush();
  if (st.keys.empty()) PumpUnlessFresh();
  st.fresh = false;
  st.lastKeyPasted = false;
  if (!st.keys.empty()) {
    if (!wanted(KeyCodeOf(st.keys.front()))) return 0;
    st.lastKeyPasted = st.keys.front().pasted;
    return PopKeyCode();
  }
  if (!st.mousePresent) return 0;
  row = st.screen.pointerRow;
  col = st.screen.pointerCol;
  return ButtonCode(ReportedButtons());
}

// Whether the key WaitKey or PollKey returned last was pasted text.
bool LastKeyPasted() { return State().lastKeyPasted; }

// Whether the oldest pending keystroke was pasted (pumps the backend once).
bool PastedKeyPending() {
  auto& st = State();
  if (st.keys.empty()) PumpUnlessFresh();
  return !st.keys.empty() && st.keys.front().pasted;
}

// The rest of the paste whose first key (`firstCode`, 13 for a line break)
// has been read, waiting for it to arrive in full: its lines, in code page
// 437 characters.
std::vector<std::string> TakePastedLines(int firstCode) {
  auto& st = State();
  std::vector<std::string> lines(1);
  auto add = [&](int code) {
    if (code == key::Enter) lines.emplace_back();
    else if (code >= 32 && code <= 255) lines.back().push_back(static_cast<char>(code));
  };
  add(firstCode);
  for (;;) {
    if (!st.keys.empty()) {
      if (!st.keys.front().pasted) break;
      add(PopKeyCode());
      continue;
    }
    if (!st.pasteOpen || !Pump(true)) break;
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // a final line break
  return lines;
}

// Drops the rest of the paste whose keys are being read, waiting for its end.
void DropPasteRest() {
  auto& st = State();
  for (;;) {
    if (!st.keys.empty()) {
      if (!st.keys.front().pasted) return;
      st.keys.pop_front();
      continue;
    }
    if (!st.pasteOpen || !Pump(true)) return;
  }
}

// Drops every keystroke that has arrived (the error trap's question must
// not be answered by keys typed before it showed).
void DropTypeAhead() {
  auto& st = State();
  Flush();
  while (Pump(false)) {
  }
  st.keys.clear();
}

// Rings the bell unless it rang already since input was last waited for,
// so that a run of refusals within one command rings once; never waits.
void RingBell() {
  auto& st = State();
  if (!st.backend || st.bellRung) return;
  st.bellRung = true;
  st.backend->Bell();
}

// Puts the keystrokes of `keys` (0 then c is the extended key of scan code
// c; at most 15) before the pending ones, so the next reads return them in
// order; keys already typed stay behind them.
void StuffKeys(std::string_view keys) {
  auto& st = State();
  std::deque<Keystroke> stuffed;
  for (size_t i = 0; i < keys.size() && stuffed.size() < 15; ++i) {
    auto ch = static_cast<uint8_t>(keys[i]);
    if (ch == 0) {
      if (i + 1 >= keys.size()) break;
      stuffed.push_back(Keystroke{0, static_cast<uint8_t>(keys[++i]), false});
    } else {
      stuffed.push_back(Keystroke{ch, 0, false});
    }
  }
  st.keys.insert(st.keys.begin(), stuffed.begin(), stuffed.end());
}

// Takes a pending keystroke without waiting.
bool TakeKeystroke(Keystroke& k) {
  auto& st = State();
  Flush();
  if (st.keys.empty()) PumpUnlessFresh();
  if (st.keys.empty()) return false;
  k = st.keys.front();
  st.keys.pop_front();
  st.bellRung = false;
  return true;
}

// Takes Esc when it is the next keystroke; other keys stay pending.
bool TakeEscapeKey() {
  auto& st = State();
  Flush();
  Pump(false);
  if (st.keys.empty() || st.keys.front().ch != key::Esc) return false;
  st.keys.pop_front();
  return true;
}

// Whether a keystroke is pending.
bool KeystrokePending() {
  Flush();
  if (State().keys.empty()) PumpUnlessFresh();
  return !State().keys.empty();
}

// The buttons held now (a press already released counts until it has been
// seen) and the pointer's cell; 0 and row/col untouched with no mouse.
int MouseButtons(int& row, int& col) {
  auto& st = State();
  Flush();
  PumpUnlessFresh();
  st.fresh = false;
  if (!st.mousePresent) return 0;
  row = st.screen.pointerRow;
  col = st.screen.pointerCol;
  return ReportedButtons();
}

// Clock ticks, 18.2 a second: the backend's clock, or the monotonic clock
// when there is no backend.
long Ticks() {
  if (State().backend) return State().backend->Ticks();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch()).count();
  return static_cast<long>(ms * 182 / 10000);
}

// Counts the mouse as present when the backend reports one (-1), else 0;
// resets the pointer to hidden in the middle of the screen, the limits to
// the screen and the counts.
int MouseReset() {
  auto& st = State();
  st.mousePresent = st.backend && st.backend->HasMouse();
  if (!st.mousePresent) return 0;
  st.screen.pointerVisible = false;
  st.screen.pointerRow = st.screen.rows / 2 + 1;
  st.screen.pointerCol = kScreenCols / 2 + 1;
  st.limitTop = 1;
  st.limitLeft = 1;
  st.limitBottom = kMaxScreenRows;
  st.limitRight = kScreenCols;
  for (int& n : st.pressCount) n = 0;
  ConfinePointer();
  return -1;
}

// Whether MouseReset found a mouse.
bool MousePresent() { return State().mousePresent; }

// Shows the pointer.
void MouseShow() {
  if (State().mousePresent) State().screen.pointerVisible = true;
}

// Hides the pointer.
void MouseHide() {
  if (State().mousePresent) State().screen.pointerVisible = false;
}

// Puts the pointer on a cell (within the limits).
void MouseMoveTo(int row, int col) {
  auto& st = State();
  if (!st.mousePresent) return;
  st.screen.pointerRow = row;
  st.screen.pointerCol = col;
  ConfinePointer();
}

// Confines the pointer to a rectangle of cells.
void MouseLimits(int top, int left, int bottom, int right) {
  auto& st = State();
  if (!st.mousePresent) return;
  st.limitTop = std::min(top, bottom);
  st.limitBottom = std::max(top, bottom);
  st.limitLeft = std::min(left, right);
  st.limitRight = std::max(left, right);
  ConfinePointer();
}

// Chooses the pointer's look; the only look is the inverted cell (-2, -2),
// which the backend draws.
void MouseTextCursor(int foreground, int background) {}

// Buttons held, presses of `button` (1 left, 2 right, 3 middle) since the
// last query and the pixel position (8 x 8 cells) of its last press; the
// query clears the count.
MousePressResult MousePressInfo(int button) {
  auto& st = State();
  MousePressResult result;
  if (!st.mousePresent) return result;
  result.buttons = st.buttons;
  if (button < 1 || button > 3) return result;
  int b = button - 1;
  result.count = st.pressCount[b];
  result.x = (st.pressCol[b] - 1) * 8;
  result.y = (st.pressRow[b] - 1) * 8;
  st.pressCount[b] = 0;
  return result;
}

// Pointer cell into row/col; with a button held, button = 1 (left) or 2
// (right), its press count cleared, and hit = the id (or entry number for a
// negative id) of the last table entry 1..count that holds the cell, else 0.
// Reads the mouse state as the last poll left it.
void MouseHitTable(const std::vector<HitRect>& table, int count, int& row, int& col, int& button,
                   int& hit) {
  auto& st = State();
  if (!st.mousePresent) return;
  row = st.screen.pointerRow;
  col = st.screen.pointerCol;
  int held = st.buttons | st.latchedPresses | st.justReported;
  if ((held & (kButtonLeft | kButtonRight)) == 0) return;
  st.latchedPresses = 0;
  button = (held & kButtonLeft) ? 1 : 2;
  st.pressCount[button - 1] = 0;
  hit = 0;
  int last = std::min(count, static_cast<int>(table.size()) - 1);
  for (int i = last; i >= 1; --i) {
    const HitRect& h = table[i];
    if (h.top <= row && row <= h.bottom && h.left <= col && col <= h.right) {
      hit = h.id < 0 ? i : h.id;
      return;
    }
  }
}
