// The console backend for a real terminal: raw mode, alternate screen and
// mouse reporting; input through the key decoder, output through the screen
// writer; the terminal is put back on every way out of the program.
#include "console/terminal_backend.h"
// include circle: console/file_write.h - a signal that ends the program at
// once still removes the temporary files of unfinished writes.
#include "console/file_write.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <clocale>
#include <deque>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/terminal_mode.h"
#include "console/terminal_output.h"
#include "console/terminfo.h"

namespace {

// The terminal's state, shared with the signal handlers.
struct TerminalState {
  volatile sig_atomic_t active = 0;  // the terminal is in the program's mode
  // The mode's sequences for this terminal (TerminalMode); `leave` points
  // at one of the two leave buffers, the other is where a new leave string
  // (with the terminal's own cursor shape) is made before it takes over.
  char enter[512] = {};
  char leaveBuffers[2][512] = {};
  const char* volatile leave = leaveBuffers[0];
  int in = STDIN_FILENO, out = STDOUT_FILENO;
  termios saved{};
  termios raw{};
  int wakeRead = -1, wakeWrite = -1;  // self-pipe the handlers write to
  volatile sig_atomic_t terminationSignal = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  bool handlersInstalled = false;
  struct sigaction previous[NSIG] = {};
};
TerminalState g_term;

// What ends the program after a termination signal or a lost terminal; set
// by the program above this layer (recovery file, then exit).
TerminationHandler g_onTermination = nullptr;

// Plain ASCII and the line-drawing set whatever the locale (--ascii).
bool g_asciiOutput = false;

// The second line of the small-window notice; set by the program above.
SmallWindowText g_smallWindowText = nullptr;

// Copies `text` into a buffer of `size` bytes, cut to fit.
void CopyInto(char* buffer, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Makes `text` the leave string, through the buffer not in use.
void SetLeaveString(const std::string& text) {
  char* spare = g_term.leave == g_term.leaveBuffers[0] ? g_term.leaveBuffers[1] : g_term.leaveBuffers[0];
  CopyInto(spare, sizeof g_term.leaveBuffers[0], text);
  g_term.leave = spare;
}

// The signals whose default action ends the program without a fault: each
// restores the terminal and goes through the termination handler. SIGPIPE is
// not among them: it is ignored, so a write to a closed pipe fails instead.
std::vector<int> MakeTerminationSignals() {
  std::vector<int> s = {SIGHUP,   SIGINT,  SIGTERM, SIGQUIT,   SIGUSR1,  SIGUSR2, SIGALRM,
                        SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,    SIGSTKFLT, SIGXCPU, SIGXFSZ};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) s.push_back(sig);
  return s;
}

// Ends the program for `signalNumber`: the registered handler when there is
// one, otherwise the terminal is restored and the process exits.
[[noreturn]] void EndOnSignal(int signalNumber) {
  if (g_onTermination) g_onTermination(signalNumber);
  RestoreTerminal();
  _exit(128 + signalNumber);
}

// Writes all of `bytes`, retrying after interruptions (async-signal-safe).
void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// Leaves the program's mode; uses only async-signal-safe calls.
void LeaveMode() {
  if (!g_term.active) return;
  g_term.active = 0;
  WriteAll(g_term.out, g_term.leave, std::strlen(g_term.leave));
  // Discards mouse reports still queued, so they do not reach the shell.
  tcsetattr(g_term.in, TCSAFLUSH, &g_term.saved);
}

// Enters the program's mode, sending `more` in the same write; without
// `more` it uses only async-signal-safe calls.
void EnterMode(const std::string* more = nullptr) {
  if (g_term.active) return;
  tcsetattr(g_term.in, TCSANOW, &g_term.raw);
  if (more) {
    std::string bytes = g_term.enter + *more;
    WriteAll(g_term.out, bytes.data(), bytes.size());
  } else {
    WriteAll(g_term.out, g_term.enter, std::strlen(g_term.enter));
  }
  g_term.active = 1;
}

void Wake() {
  if (g_term.wakeWrite >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = write(g_term.wakeWrite, "!", 1);
    errno = saved;
  }
}

// A termination signal: noted for the input loop, which ends the program
// through the termination path. A second one while the first is still
// waiting, or one while the terminal is not in the program's mode (nobody
// reads input then), ends the program at once.
void OnTermination(int sig) {
  if (g_term.terminationSignal || !g_term.active) {
    LeaveMode();
    CleanUpUnfinishedWrites();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_term.terminationSignal = sig;
  Wake();
}

void OnResize(int) {
  g_term.resized = 1;
  Wake();
}

// Stop from outside (kill -TSTP): the terminal is put back first.
void OnStop(int) {
  int saved = errno;
  bool wasActive = g_term.active;
  LeaveMode();
  raise(SIGSTOP);
  if (wasActive) {
    EnterMode();
    g_term.continued = 1;
    Wake();
  }
  errno = saved;
}

// Continued after a stop the program did not see coming (SIGSTOP): the
// terminal's settings may have been changed meanwhile, so they are set again
// and the screen is repainted.
void OnContinue(int) {
  if (!g_term.active) return;
  int saved = errno;
  tcsetattr(g_term.in, TCSANOW, &g_term.raw);
  WriteAll(g_term.out, g_term.enter, std::strlen(g_term.enter));
  errno = saved;
  g_term.continued = 1;
  Wake();
}

// Crashes and the other signals that end the program with a core dump: put
// the terminal back, then let the previous handler (or the default action)
// deal with the signal.
void OnCrash(int sig, siginfo_t* info, void*) {
  LeaveMode();
  CleanUpUnfinishedWrites();
  sigaction(sig, &g_term.previous[sig], nullptr);
  // A fault repeats when the handler returns; a sent signal is sent again.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void InstallHandlers() {
  if (g_term.handlersInstalled) return;
  g_term.handlersInstalled = true;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnTermination;
  for (int sig : TerminationSignals()) sigaction(sig, &sa, &g_term.previous[sig]);
  signal(SIGPIPE, SIG_IGN);
  sa.sa_handler = OnResize;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &g_term.previous[SIGWINCH]);
  sa.sa_handler = OnStop;
  sigaction(SIGTSTP, &sa, &g_term.previous[SIGTSTP]);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, &g_term.previous[SIGCONT]);
  struct sigaction crash {};
  sigemptyset(&crash.sa_mask);
  crash.sa_sigaction = OnCrash;
  crash.sa_flags = SA_SIGINFO;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
    sigaction(sig, &crash, &g_term.previous[sig]);
  std::atexit(RestoreTerminal);
}

// Reads the terminal size into the writer's abilities.
void ReadSize(TerminalOutput& out) {
  winsize ws{};
  if (ioctl(g_term.out, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    out.termRows = ws.ws_row;
    out.termCols = ws.ws_col;
  }
}

class TerminalBackend;
TerminalBackend* g_active = nullptr;  // the terminal backend in use, if any

class TerminalBackend : public ConsoleBackend {
 public:
  TerminalBackend(const std::string& term, const TerminfoEntry& info, const TerminalMode& mode,
                  locale_t charset, bool utf8Locale) {
    OpenKeyDecoderWith(decoder_, term.c_str(), {});  // its key strings: at the first read
    term_ = term;
    mode_ = mode;
    SetKeyDecoderCharset(decoder_, utf8Locale, charset);
    decoder_.eightBitAlt = mode.eightBitAlt;
    linuxConsole_ = term.rfind("linux", 0) == 0;
    // An unknown terminal is taken as a colour one.
    int colours = info.found ? info.colours : 8;
    const char* colorterm = std::getenv("COLORTERM");
    bool xterm = std::getenv("XTERM_VERSION") != nullptr && std::getenv("TMUX") == nullptr &&
                 term.rfind("xterm", 0) == 0;
    out_.colours = ColourModeFor(colours, colorterm ? colorterm : "", linuxConsole_, xterm);
    out_.cursorShapes = !linuxConsole_;
    // tmux and the Linux console erase in the current colour although
    // their terminfo entries do not say so.
    out_.backColourErase = info.backColourErase || !info.found || linuxConsole_ ||
                           term.rfind("tmux", 0) == 0 || std::getenv("TMUX") != nullptr;
    if (!utf8Locale || g_asciiOutput) {
      std::string codeset = g_asciiOutput || !charset ? "" : nl_langinfo_l(CODESET, charset);
      out_.glyphs = FallbackGlyphs(info.acsc, info.smacs, info.rmacs, codeset, info.enacs);
    }
    ReadSize(out_);
    g_active = this;
  }

  // Enters the program's mode and asks the terminal what it can do
  // (synchronized output, its cursor shape, its colours, its device
  // attributes) in the same write, without waiting: the answers are
  // applied as they arrive among the keys.
  void EnterAndAsk() {
    decoder_.awaitingAnswers = true;
    queriesSentMs_ = NowMs();
    EnterMode(&mode_.queries);
  }

  // Applies the answers the decoder has collected: synchronized output from
  // the next frame on, 256 colours with a repaint, the terminal's own
  // cursor shape for the way out.
  void ApplyAnswers() {
    if (decoder_.answers.empty()) return;
    TerminalAnswers a = ParseTerminalAnswers(decoder_.answers);
    decoder_.answers.clear();
    if (a.syncOutput) out_.syncOutput = true;
    if (a.colours >= 256 && (out_.colours == ColourMode::Ansi16 || out_.colours == ColourMode::Ansi8)) {
      out_.colours = ColourMode::Palette256;
      Invalidate();
    }
    if (a.haveDeviceAttributes) {
      deviceAttributes_ = a.deviceAttributes;
      haveDeviceAttributes_ = true;
    }
    if (a.cursorStyle != 0) SetLeave(a.cursorStyle);
  }

  // The leave string with the cursor shape `style` put back (0: the
  // terminal's default) and the line-drawing set left.
  void SetLeave(int style) {
    std::string leave = mode_.leave;
    size_t show = leave.find("\x1b[?25h");
    if (!linuxConsole_ && show != std::string::npos) leave.insert(show + 6, "\x1b[" + std::to_string(style) + " q");
    leave.insert(0, out_.glyphs.leaveLineDrawing);  // empty unless the set is used
    SetLeaveString(leave);
  }

  ~TerminalBackend() override {
    if (g_active == this) g_active = nullptr;
    RestoreTerminal();
    CloseKeyDecoder(decoder_);
  }

  // Keeps the frame; it is sent when the program is about to wait.
  void Present(const ScreenModel& screen) override {
    if (havePresented_ && SameFrame(last_, screen)) return;
    last_ = screen;
    havePresented_ = true;
    FramePresented(gate_, NowMs());
  }

  // Sends what changed since the last frame sent, in one write. The mouse
  // pointer shows only while the terminal reports the mouse inside the
  // screen of a window that has the focus.
  void SendFrame() {
    gate_.pending = false;
    gate_.idlePolls = 0;
    if (!g_term.active || !havePresented_) return;
    bool pointerShown = last_.pointerVisible && mouseSeen_ && mouseInside_ && focused_;
    if (TooSmall()) out_.noticeLeave = g_smallWindowText ? g_smallWindowText() : "";
    std::string bytes;
    if (pointerShown == last_.pointerVisible) {
      bytes = RenderFrame(out_, last_);
    } else {
      ScreenModel shown = last_;
      shown.pointerVisible = pointerShown;
      bytes = RenderFrame(out_, shown);
    }
    WriteAll(g_term.out, bytes.data(), bytes.size());
  }

  // Sends a pending frame when the program is about to wait: always before
  // a blocking wait, in a polling loop only when no input is ready either.
  void BeforeWaiting(bool blocking) {
    if (!gate_.pending) return;
    if (!blocking) {
      pollfd ready{g_term.in, POLLIN, 0};
      if (poll(&ready, 1, 0) > 0) return;
    }
    if (FrameDue(gate_, blocking, NowMs())) SendFrame();
  }

  // Applies what the decoder noted besides the event: focus changes, and
  // where the last mouse report lies (a press outside the screen is not
  // passed on).
  void Observe(InputEvent& event) {
    if (decoder_.focus != 0) {
      focused_ = decoder_.focus > 0;
      // Until the mouse reports again the pointer's cell is not known.
      if (!focused_) mouseInside_ = false;
      decoder_.focus = 0;
      FramePresented(gate_, NowMs());
    }
    if (event.type != InputEvent::Type::Mouse) return;
    int rows = havePresented_ ? last_.rows : 25;
    bool inside = decoder_.mouseRow >= 1 && decoder_.mouseRow <= rows && decoder_.mouseCol >= 1 &&
                  decoder_.mouseCol <= kScreenCols;
    if (!mouseSeen_ || inside != mouseInside_) FramePresented(gate_, NowMs());
    mouseSeen_ = true;
    mouseInside_ = inside;
    // A button pressed outside the screen is ignored until it is released.
    if (!inside) ignoredButtons_ |= event.buttons & ~heldButtons_;
    ignoredButtons_ &= event.buttons;
    event.buttons &= ~ignoredButtons_;
    heldButtons_ = event.buttons;
    event.row = std::clamp(event.row, 1, rows);
  }

  // The next key, mouse report, paste edge or resize without waiting.
  bool NextEvent(InputEvent& event, bool wait) override {
    return Next(event, wait ? -1 : 0, -1);
  }

  // The next event, waiting until it comes or the clock reaches `deadline`.
  bool NextEventBy(InputEvent& event, long deadline) override {
    return Next(event, -1, deadline);
  }

  // Monotonic time in clock ticks of 18.2 a second.
  long Ticks() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>((ts.tv_sec + ts.tv_nsec / 1e9) * 18.2);
  }

  // Waits the given number of clock ticks.
  void Sleep(long ticks) override {
    if (FrameDue(gate_, true)) SendFrame();
    if (ticks <= 0) return;
    double seconds = ticks / 18.2;
    timespec ts{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }

  // Rings the terminal bell (one byte out; nothing waits for it).
  void Bell() override {
    if (FrameDue(gate_, true)) SendFrame();
    if (g_term.active) WriteAll(g_term.out, "\a", 1);
  }

  // Terminal rows (at most 50), whether it has colours, and the mouse.
  int AvailableRows() override { return std::min(out_.termRows, kMaxScreenRows); }
  bool HasColour() override { return out_.colours != ColourMode::Mono; }
  bool HasMouse() override { return mode_.mouse; }

  // The terminal's size in cells and pixels.
  TerminalGeometry Geometry() {
    TerminalGeometry g;
    g.cols = out_.termCols;
    g.rows = out_.termRows;
    winsize ws{};
    if (ioctl(g_term.out, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      g.cols = ws.ws_col;
      g.rows = ws.ws_row;
      g.pixelWidth = ws.ws_xpixel;
      g.pixelHeight = ws.ws_ypixel;
    }
    return g;
  }

  // The parameters of the terminal's primary device attributes ("62;4;6"),
  // as it answered the start-up query; empty when it did not. An answer
  // still on its way is waited for, up to kAnswerWaitMs after the query.
  std::string DeviceAttributes() {
    while (!haveDeviceAttributes_ && decoder_.awaitingAnswers && g_term.active) {
      long left = kAnswerWaitMs - (NowMs() - queriesSentMs_);
      if (left <= 0) break;
      pollfd p{g_term.in, POLLIN, 0};
      int n = poll(&p, 1, static_cast<int>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      ReadInput();
      // Keys that came with the answer wait in the queue for their turn.
      InputEvent ev;
      while (DecodeNext(decoder_, ev) == DecodeResult::Event) queued_.push_back(ev);
      ApplyAnswers();
    }
    return deviceAttributes_;
  }

  // Sends bytes to the terminal as they are, after the frame presented
  // before them.
  bool WriteRaw(const std::string& bytes) {
    if (!g_term.active) return false;
    if (FrameDue(gate_, true)) SendFrame();
    WriteAll(g_term.out, bytes.data(), bytes.size());
    return true;
  }

  // The next frame repaints everything (sent even when the screen has not
  // changed since).
  void Invalidate() {
    InvalidateOutput(out_);
    if (havePresented_) FramePresented(gate_, NowMs());
  }

  // While a picture is shown, what redraws it on a repaint.
  std::function<void()> pictureRedraw;

 private:
  // How long after the start-up queries a caller that needs an answer
  // waits for it; later, a terminal that has not answered never will.
  static constexpr long kAnswerWaitMs = 300;
  static constexpr long kAnswerGiveUpMs = 2000;

  // Draws the last frame again from scratch, or the picture that covers it
  // (the text frame is then repainted once the picture is gone).
  void Repaint() {
    if (pictureRedraw) {
      pictureRedraw();
      return;
    }
    InvalidateOutput(out_);
    if (havePresented_) SendFrame();
  }

  // Milliseconds on the monotonic clock.
  static long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }

  // While the terminal is too small for the screen, the notice shows and
  // input other than a resize is not acted on.
  bool TooSmall() const {
    return out_.termCols < kScreenCols || out_.termRows < std::max(25, last_.rows);
  }

  // Takes the next event. `timeoutMs` 0 never blocks, -1 blocks until an
  // event or `deadline` (clock ticks; -1 none). Signals noted by the handlers
  // are acted on here (termination ends the program, a resize repaints and
  // is an event). An Esc that may begin a sequence is taken alone once the
  // Esc wait has passed since it arrived; a non-blocking read does not wait
  // for that.
  bool Next(InputEvent& event, int timeoutMs, long deadline) {
    if (!keysRead_) {
      keysRead_ = true;
      AddTerminalKeys(decoder_, term_.c_str(), TerminfoKeyStrings(term_.c_str()));
    }
    for (;;) {
      if (!g_term.active) return false;
      if (int sig = g_term.terminationSignal) EndOnSignal(sig);
      if (g_term.continued) {
        g_term.continued = 0;
        Repaint();
      }
      if (g_term.resized) {
        g_term.resized = 0;
        ReadSize(out_);
        Repaint();
        event = InputEvent{};
        event.type = InputEvent::Type::Resize;
        return true;
      }
      if (!queued_.empty()) {
        event = queued_.front();
        queued_.pop_front();
        if (Deliver(event)) return true;
        continue;
      }
      long now = NowMs();
      // A terminal that has not answered by now is not going to: a DCS
      // string is Alt-P again.
      if (decoder_.awaitingAnswers && now - queriesSentMs_ > kAnswerGiveUpMs) decoder_.awaitingAnswers = false;
      bool escDue = escPending_ && now - escSince_ >= escWaitMs_;
      DecodeResult r = DecodeNext(decoder_, event, escDue);
      ApplyAnswers();
      if (r == DecodeResult::Incomplete) {
        if (!escPending_) escSince_ = now;
        escPending_ = true;
      } else {
        escPending_ = false;
      }
      if (r == DecodeResult::Event) {
        if (Deliver(event)) return true;
        continue;
      }
      InputEvent none;
      Observe(none);  // a focus report among the skipped input
      if (r == DecodeResult::Empty && escDue) continue;
      // A paste whose end marker has not come after a second without input
      // ends here; what follows is read as keys.
      long pasteLeft = -1;
      if (decoder_.pasting) {
        pasteLeft = kPasteIdleMs - (now - lastInputMs_);
        if (pasteLeft <= 0) {
          EndPaste(decoder_);
          continue;
        }
      }

      int timeout = timeoutMs;
      if (timeoutMs < 0 && deadline >= 0) {
        long left = static_cast<long>((deadline - Ticks()) * 1000 / 18.2) + 1;
        if (Ticks() >= deadline) return false;
        timeout = static_cast<int>(std::clamp(left, 1L, 3600000L));
      }
      if (escPending_ && timeout != 0) {
        long escLeft = std::max(0L, escWaitMs_ - (now - escSince_));
        timeout = timeout < 0 ? static_cast<int>(escLeft) : std::min(timeout, static_cast<int>(escLeft));
      }
      if (pasteLeft > 0 && timeout != 0)
        timeout = timeout < 0 ? static_cast<int>(pasteLeft) : std::min(timeout, static_cast<int>(pasteLeft));
      if (!escPending_) BeforeWaiting(timeout != 0);
      pollfd fds[2] = {{g_term.in, POLLIN, 0}, {g_term.wakeRead, POLLIN, 0}};
      int n = poll(fds, 2, timeout);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) {
        if (pasteLeft > 0) continue;  // the paste's wait may have run out
        if (escPending_) {
          if (NowMs() - escSince_ >= escWaitMs_) continue;  // take the Esc alone
          if (timeoutMs == 0) return false;
          continue;
        }
        if (timeoutMs == 0) return false;
        if (deadline >= 0 && Ticks() >= deadline) return false;
        continue;
      }
      if (fds[1].revents & POLLIN) {
        char drain[64];
        while (read(g_term.wakeRead, drain, sizeof drain) > 0) {
        }
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    }
  }

  // Passes on an event the decoder gave: noted first (focus, where the
  // mouse is); while the window is too small, keys and clicks do nothing,
  // except Ctrl-Q and the terminal's interrupt key, which end the program
  // as an interrupt does (a changed form goes to its recovery file). False
  // when the event is not passed on.
  bool Deliver(InputEvent& event) {
    Observe(event);
    bool input = event.type == InputEvent::Type::Key || event.type == InputEvent::Type::Mouse;
    if (!input || !TooSmall()) return true;
    if (event.type == InputEvent::Type::Key && IsLeaveKey(event.key)) EndOnSignal(SIGINT);
    return false;
  }

  // Ctrl-Q or the terminal's interrupt character (Ctrl-C as a rule).
  static bool IsLeaveKey(const Keystroke& k) {
    if (k.pasted || k.scan != 0) return false;
    cc_t intr = g_term.saved.c_cc[VINTR];
    return k.ch == 17 || (intr != _POSIX_VDISABLE && intr != 0 && k.ch == intr);
  }

  // Reads what the terminal has sent into the decoder. End of input means
  // the terminal is gone: the program ends as on a hang-up.
  void ReadInput() {
    char buf[4096];
    size_t space = std::min(sizeof buf, KeyDecoderSpace(decoder_));
    if (space == 0) return;
    ssize_t n = read(g_term.in, buf, space);
    if (n > 0) {
      lastInputMs_ = NowMs();
      PushKeyBytes(decoder_, std::string_view(buf, static_cast<size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      LeaveMode();
      EndOnSignal(SIGHUP);
    }
  }

  KeyDecoder decoder_;
  std::deque<InputEvent> queued_;  // decoded while waiting for an answer, not yet taken
  TerminalMode mode_;
  long queriesSentMs_ = 0;  // when the start-up queries went out
  long lastInputMs_ = 0;    // when the terminal last sent something
  std::string term_;        // TERM, whose key strings the decoder reads
  bool keysRead_ = false;   // they have been read
  long escWaitMs_ = EscapeWaitMs();
  bool escPending_ = false;  // the decoder holds what may begin a sequence
  long escSince_ = 0;        // when that began (ms)
  TerminalOutput out_;
  ScreenModel last_;
  bool havePresented_ = false;
  FrameGate gate_;
  bool linuxConsole_ = false;
  bool mouseSeen_ = false;    // the terminal has reported the mouse
  bool mouseInside_ = false;  // its last report lay on the screen
  bool focused_ = true;       // the window has the focus (as far as reported)
  int heldButtons_ = 0;       // buttons the program sees held
  int ignoredButtons_ = 0;    // buttons pressed outside the screen, still held
  std::string deviceAttributes_;
  bool haveDeviceAttributes_ = false;
};

}  // namespace

std::unique_ptr<ConsoleBackend> CreateTerminalBackend() {
  if (g_term.active) return nullptr;  // one terminal backend at a time
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  if (tcgetattr(STDIN_FILENO, &g_term.saved) != 0) return nullptr;
  if (g_term.wakeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    g_term.wakeRead = fds[0];
    g_term.wakeWrite = fds[1];
  }
  TerminalEnvironment env = ReadTerminalEnvironment();
  const std::string& term = env.term;
  TerminfoEntry info = ReadTerminfo(term);
  if (!TerminalRefusal(term, info).empty()) return nullptr;
  TerminalMode mode = MakeTerminalMode(info, env);
  // The terminal's character set is the environment's; the program's own
  // locale stays "C", so that the character classes of code page 437 bytes
  // do not change with it.
  static locale_t charset = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  bool utf8Locale = !charset || std::string_view(nl_langinfo_l(CODESET, charset)) == "UTF-8";

  // Raw input: no line editing, echo, signals, flow control or CR mapping.
  termios raw = g_term.saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_term.raw = raw;
  g_term.in = STDIN_FILENO;
  g_term.out = STDOUT_FILENO;
  g_term.terminationSignal = 0;
  g_term.resized = 0;
  CopyInto(g_term.enter, sizeof g_term.enter, mode.enter);
  SetLeaveString(mode.leave);

  auto backend = std::make_unique<TerminalBackend>(term, info, mode, charset, utf8Locale);
  backend->SetLeave(0);
  InstallHandlers();
  backend->EnterAndAsk();
  return backend;
}

void RestoreTerminal() { LeaveMode(); }

std::string TerminalType() { return ReadTerminalEnvironment().term; }

std::string TerminalRefusal(const std::string& term, const TerminfoEntry& info) {
  bool dumb = term == "dumb" || (info.found && !info.cursorAddress);
  if (!dumb) return {};
  return "this terminal (TERM=" + term +
         ") cannot place the cursor; run cobalt-k in a full-screen terminal such as xterm";
}

std::string TerminalRefusal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return "standard input and output must be a terminal";
  std::string term = TerminalType();
  return TerminalRefusal(term, ReadTerminfo(term));
}

void SetAsciiOutput(bool on) { g_asciiOutput = on; }

bool AsciiOutput() { return g_asciiOutput; }

const std::vector<int>& TerminationSignals() {
  static const std::vector<int> signals = MakeTerminationSignals();
  return signals;
}

TerminalAnswers ParseTerminalAnswers(const std::string& answers) {
  TerminalAnswers a;
  const std::string mode = "\x1b[?2026;";
  size_t at = answers.find(mode);
  if (at != std::string::npos && at + mode.size() < answers.size()) {
    char state = answers[at + mode.size()];
    // 1 set, 2 reset: the mode exists; 0 unknown, 4 permanently reset.
    a.syncOutput = (state == '1' || state == '2') && answers.compare(at + mode.size() + 1, 2, "$y") == 0;
  }
  // DCS 1 $ r Ps SP q ST (some terminals have sent 0 for a valid answer).
  at = answers.find("$r");
  if (at != std::string::npos && at >= 3 && answers.compare(at - 3, 2, "\x1bP") == 0) {
    size_t end = answers.find(" q", at);
    std::string digits = answers.substr(at + 2, end == std::string::npos ? 0 : end - at - 2);
    if (!digits.empty() && digits.size() <= 2 &&
        digits.find_first_not_of("0123456789") == std::string::npos)
      a.cursorStyle = std::stoi(digits);
  }
  // DCS 1 + r 636f6c6f7273 = hex digits ST: the terminal's own colour count.
  const std::string colours = "\x1bP1+r636f6c6f7273=";
  at = answers.find(colours);
  if (at != std::string::npos) {
    size_t end = answers.find("\x1b\\", at);
    std::string hex = answers.substr(at + colours.size(), end == std::string::npos ? 0 : end - at - colours.size());
    std::string digits;
    if (hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        digits += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    if (!digits.empty() && digits.size() <= 8 && digits.find_first_not_of("0123456789") == std::string::npos)
      a.colours = std::stoi(digits);
  }
  at = answers.find("\x1b[?");
  while (at != std::string::npos) {
    size_t end = answers.find_first_not_of("0123456789;", at + 3);
    if (end != std::string::npos && answers[end] == 'c') {
      a.deviceAttributes = answers.substr(at + 3, end - at - 3);
      a.haveDeviceAttributes = true;
      break;
    }
    at = answers.find("\x1b[?", at + 1);
  }
  return a;
}

int PendingTerminationSignal() { return g_term.terminationSignal; }

void NoteTerminationSignal(int signalNumber) {
  g_term.terminationSignal = signalNumber;
  Wake();
}

namespace {

// The terminal backend when it is the console's backend, else null.
TerminalBackend* ActiveTerminal() {
  return g_active && Backend() == static_cast<ConsoleBackend*>(g_active) ? g_active : nullptr;
}

// The picture mode the environment asks for or implies; None when it says
// nothing and the terminal has to be asked.
GraphicsMode GraphicsModeFromEnvironment() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  std::string forced = env("COBALT_GRAPHICS");
  if (forced == "symbols") return GraphicsMode::Symbols;
  if (forced == "sixel") return GraphicsMode::Sixel;
  if (forced == "kitty") return GraphicsMode::Kitty;
  // Inside tmux the kitty protocol does not reach the outer terminal.
  if (env("TMUX").empty() &&
      (!env("KITTY_WINDOW_ID").empty() || env("TERM").find("kitty") != std::string::npos))
    return GraphicsMode::Kitty;
  return GraphicsMode::None;
}

// True when the device attribute parameters ("62;4;6") include 4 (sixel).
bool AttributesHaveSixel(const std::string& params) {
  size_t start = 0;
  while (start <= params.size()) {
    size_t end = params.find(';', start);
    if (end == std::string::npos) end = params.size();
    if (params.compare(start, end - start, "4") == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

GraphicsMode TerminalGraphicsMode() {
  TerminalBackend* t = ActiveTerminal();
  if (!t) return GraphicsMode::None;
  static GraphicsMode known = GraphicsMode::None;
  if (known != GraphicsMode::None) return known;
  known = GraphicsModeFromEnvironment();
  if (known == GraphicsMode::None)
    known = AttributesHaveSixel(t->DeviceAttributes()) ? GraphicsMode::Sixel : GraphicsMode::Symbols;
  return known;
}

TerminalGeometry TerminalSize() {
  TerminalBackend* t = ActiveTerminal();
  return t ? t->Geometry() : TerminalGeometry{};
}

bool WriteTerminalGraphics(const std::string& bytes) {
  TerminalBackend* t = ActiveTerminal();
  return t && t->WriteRaw(bytes);
}

void ForceFullRepaint() {
  if (TerminalBackend* t = ActiveTerminal()) t->Invalidate();
}

void SetTerminalPictureRedraw(std::function<void()> redraw) {
  if (TerminalBackend* t = ActiveTerminal()) t->pictureRedraw = std::move(redraw);
}

void SetTerminationHandler(TerminationHandler handler) { g_onTermination = handler; }

void SetSmallWindowText(SmallWindowText text) { g_smallWindowText = text; }
