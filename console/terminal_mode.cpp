// The terminal mode's sequences and choices for one terminal.
#include "console/terminal_mode.h"

#include <cstdlib>

#include "console/terminfo.h"

namespace {

// The value of an environment variable, empty when unset.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

constexpr char kAltScreenOn[] = "\x1b[?1049h";
constexpr char kAltScreenOff[] = "\x1b[?1049l";
// Presses, drags and all motion, in the SGR form.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// Focus reports, bracketed paste, Alt as an Esc prefix (its setting saved
// first) and modifyOtherKeys.
constexpr char kKeysOn[] = "\x1b[?1004h\x1b[?2004h\x1b[?1036s\x1b[?1036h\x1b[>4;2m";
constexpr char kKeysOff[] = "\x1b[>4m\x1b[?1036r\x1b[?2004l\x1b[?1004l";
constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";
// Colours, cursor back; the cursor shape is put back by the backend.
constexpr char kReset[] = "\x1b[0m\x1b[?25h";
// Asks whether the terminal has synchronized output (DECRQM 2026), for its
// cursor shape (DECRQSS) and its number of colours (XTGETTCAP, which tells a
// 256-colour xterm with TERM=xterm apart), then for its device attributes,
// which every terminal answers and so mark the end of the answers.
constexpr char kQueries[] = "\x1b[?2026$p\x1bP$q q\x1b\\\x1bP+q636f6c6f7273\x1b\\\x1b[c";
constexpr char kQueriesLinux[] = "\x1b[c";

// Whether a setting says on (true), off (false) or nothing (`fallback`).
bool Setting(const std::string& value, bool fallback) {
  if (value == "on" || value == "1" || value == "yes") return true;
  if (value == "off" || value == "0" || value == "no") return false;
  return fallback;
}

}  // namespace

TerminalEnvironment ReadTerminalEnvironment() {
  TerminalEnvironment env;
  env.term = Env("TERM");
  if (env.term.empty()) env.term = "xterm";
  env.insideTmux = !Env("TMUX").empty();
  env.insideScreen = !Env("STY").empty();
  env.mouse = Env("COBALT_MOUSE");
  env.eightBitAlt = Env("COBALT_ALT8BIT");
  return env;
}

bool UnderGnuScreen(const TerminalEnvironment& env) {
  return env.insideScreen || (env.term.rfind("screen", 0) == 0 && !env.insideTmux);
}

TerminalMode MakeTerminalMode(const TerminfoEntry& info, const TerminalEnvironment& env) {
  TerminalMode m;
  bool linuxConsole = env.term.rfind("linux", 0) == 0;
  m.mouse = Setting(env.mouse, !UnderGnuScreen(env));
  // A typed é and an Alt-i sent as the eighth bit are the same character:
  // only the user can say which the terminal sends.
  m.eightBitAlt = Setting(env.eightBitAlt, false);
  std::string mouseOn = m.mouse ? kMouseOn : "";
  std::string mouseOff = m.mouse ? kMouseOff : "";
  if (linuxConsole) {
    // No keyboard or cursor-shape sequences, which it would print instead of obeying.
    m.enter = kAltScreenOn + info.smkx + mouseOn + kPasteOn;
    m.leave = std::string(kReset) + kPasteOff + mouseOff + info.rmkx + kAltScreenOff;
    m.queries = kQueriesLinux;
    return m;
  }
  m.enter = kAltScreenOn + info.smkx + mouseOn + kKeysOn;
  m.leave = std::string(kReset) + kKeysOff + mouseOff + info.rmkx + kAltScreenOff;
  m.queries = kQueries;
  return m;
}
