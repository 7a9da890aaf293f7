// The console backend for a real terminal: raw mode, alternate screen and
// mouse reporting; input through the key decoder, output through the screen
// writer; the terminal is put back on every way out of the program.
#include "console/terminal_backend.h"

#include <fcntl.h>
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
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/terminal_output.h"

namespace {

// Alternate screen, mouse reports (presses, drags, all motion; SGR form),
// bracketed paste, Alt as an Esc prefix (its setting saved first) and xterm's modifyOtherKeys.
constexpr char kEnterMode[] =
    "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h\x1b[?2004h\x1b[?1036s\x1b[?1036h"
    "\x1b[>4;2m";
// Undoes kEnterMode and what the screen writer changes (colours, cursor).
constexpr char kLeaveMode[] =
    "\x1b[0m\x1b[?25h\x1b[0 q\x1b[>4m\x1b[?1036r\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
    "\x1b[?1049l";
// The Linux console: no keyboard or cursor-shape sequences, which it would
// print instead of obeying.
constexpr char kEnterModeLinux[] =
    "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h\x1b[?2004h";
constexpr char kLeaveModeLinux[] =
    "\x1b[0m\x1b[?25h\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1049l";

// The terminal's state, shared with the signal handlers.
struct TerminalState {
  volatile sig_atomic_t active = 0;  // the terminal is in the program's mode
  const char* enter = kEnterMode;    // the mode's sequences for this terminal
  const char* leave = kLeaveMode;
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

// Enters the program's mode; uses only async-signal-safe calls.
void EnterMode() {
  if (g_term.active) return;
  tcsetattr(g_term.in, TCSANOW, &g_term.raw);
  WriteAll(g_term.out, g_term.enter, std::strlen(g_term.enter));
  g_term.active = 1;
}

void Wake() {
  if (g_term.wakeWrite >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = write(g_term.wakeWrite, "!", 1);
    errno = saved;
  }
}

// SIGTERM, SIGHUP, SIGINT: noted for the input loop, which ends the program
// through the termination path. A second one while the first is still
// waiting, or one while the terminal is not in the program's mode (nobody
// reads input then), ends the program at once.
void OnTermination(int sig) {
  if (g_term.terminationSignal || !g_term.active) {
    LeaveMode();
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
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, &g_term.previous[sig]);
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
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ})
    sigaction(sig, &crash, &g_term.previous[sig]);
  std::atexit(RestoreTerminal);
}

// The number of colours in the terminfo entry of `term` (0 for an entry
// without colours, -1 when there is no entry); reads the compiled entry.
int TerminfoColours(const std::string& term) {
  if (term.empty() || term.find('/') != std::string::npos) return -1;
  std::string dirs;
  if (const char* t = std::getenv("TERMINFO")) dirs += std::string(t) + ":";
  if (const char* h = std::getenv("HOME")) dirs += std::string(h) + "/.terminfo:";
  if (const char* t = std::getenv("TERMINFO_DIRS")) dirs += std::string(t) + ":";
  dirs += "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      std::ifstream f(dir + "/" + sub + "/" + term, std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (data.size() < 12) continue;
      auto u16 = [&](size_t at) {
        return static_cast<int>(static_cast<unsigned char>(data[at]) |
                                (static_cast<unsigned char>(data[at + 1]) << 8));
      };
      int magic = u16(0);
      if (magic != 0432 && magic != 01036) continue;
      int numberSize = magic == 01036 ? 4 : 2;
      size_t at = 12 + u16(2) + u16(4);
      if (at % 2) ++at;
      constexpr int kMaxColours = 13;  // index of "colors" among the numbers
      // An entry without the number has no colours.
      if (u16(6) <= kMaxColours) return 0;
      at += kMaxColours * numberSize;
      if (at + numberSize > data.size()) return 0;
      long value = u16(at);
      if (numberSize == 4) value |= static_cast<long>(u16(at + 2)) << 16;
      if (numberSize == 2 ? value >= 0x8000 : value >= 0x80000000L) return 0;  // absent
      return static_cast<int>(value);
    }
  }
  return -1;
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
  TerminalBackend(const std::string& term, int colours) {
    OpenKeyDecoderWith(decoder_, term.c_str(), {});  // its key strings: at the first read
    term_ = term;
    bool linuxConsole = term.rfind("linux", 0) == 0;
    out_.colour = colours >= 8;
    out_.brightColours = colours >= 16 || (colours >= 8 && !linuxConsole);
    out_.cursorShapes = !linuxConsole;
    ReadSize(out_);
    g_active = this;
  }
  ~TerminalBackend() override {
    if (g_active == this) g_active = nullptr;
    RestoreTerminal();
    CloseKeyDecoder(decoder_);
  }

  // Sends what changed since the last frame, in one write.
  void Present(const ScreenModel& screen) override {
    last_ = screen;
    havePresented_ = true;
    if (!g_term.active) return;
    std::string bytes = RenderFrame(out_, screen);
    WriteAll(g_term.out, bytes.data(), bytes.size());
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
    if (ticks <= 0) return;
    double seconds = ticks / 18.2;
    timespec ts{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }

  // Rings the terminal bell (one byte out; nothing waits for it).
  void Bell() override {
    if (g_term.active) WriteAll(g_term.out, "\a", 1);
  }

  // Terminal rows (at most 50), whether it has colours, and the mouse.
  int AvailableRows() override { return std::min(out_.termRows, kMaxScreenRows); }
  bool HasColour() override { return out_.colour; }
  bool HasMouse() override { return true; }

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

  // Asks the terminal for its primary device attributes and returns the
  // parameters of the answer ("62;4;6"), empty when none comes within a
  // short wait. Other input read meanwhile goes to the key decoder.
  std::string DeviceAttributes() {
    if (!g_term.active) return {};
    WriteAll(g_term.out, "\x1b[c", 3);
    std::string pending;
    std::string answer;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      size_t at = pending.find("\x1b[?");
      if (at != std::string::npos) {
        size_t end = pending.find('c', at);
        if (end != std::string::npos) {
          answer = pending.substr(at + 3, end - at - 3);
          pending.erase(at, end - at + 1);
          break;
        }
      }
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (elapsedMs >= kAttributeWaitMs) break;
      pollfd p{g_term.in, POLLIN, 0};
      int n = poll(&p, 1, static_cast<int>(kAttributeWaitMs - elapsedMs));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      char buf[256];
      ssize_t got = read(g_term.in, buf, sizeof buf);
      if (got <= 0) break;
      pending.append(buf, static_cast<size_t>(got));
    }
    while (!pending.empty()) {
      size_t space = KeyDecoderSpace(decoder_);
      if (space == 0) break;
      size_t take = std::min(space, pending.size());
      PushKeyBytes(decoder_, std::string_view(pending.data(), take));
      pending.erase(0, take);
    }
    return answer;
  }

  // Sends bytes to the terminal as they are.
  bool WriteRaw(const std::string& bytes) {
    if (!g_term.active) return false;
    WriteAll(g_term.out, bytes.data(), bytes.size());
    return true;
  }

  // The next frame repaints everything.
  void Invalidate() { InvalidateOutput(out_); }

  // While a picture is shown, what redraws it on a repaint.
  std::function<void()> pictureRedraw;

 private:
  static constexpr int kAttributeWaitMs = 300;

  // Draws the last frame again from scratch, or the picture that covers it
  // (the text frame is then repainted once the picture is gone).
  void Repaint() {
    if (pictureRedraw) {
      pictureRedraw();
      return;
    }
    InvalidateOutput(out_);
    if (havePresented_) Present(last_);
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
      long now = NowMs();
      bool escDue = escPending_ && now - escSince_ >= escWaitMs_;
      DecodeResult r = DecodeNext(decoder_, event, escDue);
      if (r == DecodeResult::Incomplete) {
        if (!escPending_) escSince_ = now;
        escPending_ = true;
      } else {
        escPending_ = false;
      }
      if (r == DecodeResult::Event) {
        bool input = event.type == InputEvent::Type::Key || event.type == InputEvent::Type::Mouse;
        if (input && TooSmall()) continue;
        return true;
      }
      if (r == DecodeResult::Empty && escDue) continue;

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
      pollfd fds[2] = {{g_term.in, POLLIN, 0}, {g_term.wakeRead, POLLIN, 0}};
      int n = poll(fds, 2, timeout);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) {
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

  // Reads what the terminal has sent into the decoder. End of input means
  // the terminal is gone: the program ends as on a hang-up.
  void ReadInput() {
    char buf[4096];
    size_t space = std::min(sizeof buf, KeyDecoderSpace(decoder_));
    if (space == 0) return;
    ssize_t n = read(g_term.in, buf, space);
    if (n > 0) {
      PushKeyBytes(decoder_, std::string_view(buf, static_cast<size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      LeaveMode();
      EndOnSignal(SIGHUP);
    }
  }

  KeyDecoder decoder_;
  std::string term_;        // TERM, whose key strings the decoder reads
  bool keysRead_ = false;   // they have been read
  long escWaitMs_ = EscapeWaitMs();
  bool escPending_ = false;  // the decoder holds what may begin a sequence
  long escSince_ = 0;        // when that began (ms)
  TerminalOutput out_;
  ScreenModel last_;
  bool havePresented_ = false;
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
  const char* termEnv = std::getenv("TERM");
  std::string term = termEnv && *termEnv ? termEnv : "xterm";
  int colours = TerminfoColours(term);
  if (colours < 0) colours = 8;  // an unknown terminal is taken as a colour one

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
  bool linuxConsole = term.rfind("linux", 0) == 0;
  g_term.enter = linuxConsole ? kEnterModeLinux : kEnterMode;
  g_term.leave = linuxConsole ? kLeaveModeLinux : kLeaveMode;

  auto backend = std::make_unique<TerminalBackend>(term, colours);
  InstallHandlers();
  EnterMode();
  return backend;
}

void RestoreTerminal() { LeaveMode(); }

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
