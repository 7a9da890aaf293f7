// The terminal backend's pieces that need no terminal: which terminals are
// refused, the answers to the start-up queries, the signals that end the
// program through the termination handler, and keys in a terminal's own
// character set.
#include <gtest/gtest.h>

#include <locale.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/keycode.h"
#include "console/terminal_backend.h"
#include "console/terminal_mode.h"
#include "console/terminfo.h"

namespace {

TEST(TerminalBackendTest, TerminalsThatCannotPlaceTheCursorAreRefused) {
  TerminfoEntry dumb = ReadTerminfo("dumb");
  ASSERT_TRUE(dumb.found) << "the dumb entry comes with ncurses-base";
  EXPECT_FALSE(dumb.cursorAddress);
  std::string why = TerminalRefusal("dumb", dumb);
  EXPECT_NE(why.find("TERM=dumb"), std::string::npos) << why;
  EXPECT_NE(why.find("cannot place the cursor"), std::string::npos) << why;

  TerminfoEntry xterm = ReadTerminfo("xterm-256color");
  ASSERT_TRUE(xterm.found);
  EXPECT_TRUE(xterm.cursorAddress);
  EXPECT_TRUE(xterm.backColourErase);
  EXPECT_EQ(xterm.colours, 256);
  EXPECT_NE(xterm.acsc.find("qq"), std::string::npos);
  EXPECT_EQ(TerminalRefusal("xterm-256color", xterm), "");

  // An entry without cup is refused whatever its name; a type the database
  // does not know is tried as an ANSI terminal.
  TerminfoEntry noCup;
  noCup.found = true;
  EXPECT_NE(TerminalRefusal("printer-like", noCup), "");
  TerminfoEntry unknown = ReadTerminfo("no-such-terminal-type");
  EXPECT_FALSE(unknown.found);
  EXPECT_EQ(TerminalRefusal("no-such-terminal-type", unknown), "");
  EXPECT_FALSE(ReadTerminfo("../etc/passwd").found);
}

struct AnswerCase {
  const char* what;
  std::string bytes;
  bool sync;
  int cursorStyle, colours;
  std::string attributes;
};

const AnswerCase kAnswers[] = {
    {"xterm", "\x1b[?2026;0$y\x1bP1$r2 q\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", false, 2, 0,
     "64;1;2;6;9;15;16;17;18;21;22;28"},
    {"a terminal with synchronized output and its colours",
     "\x1b[?2026;2$y\x1bP1$r5 q\x1b\\\x1bP1+r636f6c6f7273=323536\x1b\\\x1b[?62;4c", true, 5, 256,
     "62;4"},
    {"synchronized output on now", "\x1b[?2026;1$y\x1b[?62c", true, 0, 0, "62"},
    {"mode permanently reset", "\x1b[?2026;4$y\x1b[?62c", false, 0, 0, "62"},
    {"device attributes only", "\x1b[?6c", false, 0, 0, "6"},
    {"an invalid shape answer", "\x1bP0$r\x1b\\\x1b[?6c", false, 0, 0, "6"},
    {"nothing", "", false, 0, 0, ""},
};

TEST(TerminalBackendTest, StartUpAnswersAreRead) {
  for (const AnswerCase& c : kAnswers) {
    SCOPED_TRACE(c.what);
    TerminalAnswers a = ParseTerminalAnswers(c.bytes);
    EXPECT_EQ(a.syncOutput, c.sync);
    EXPECT_EQ(a.cursorStyle, c.cursorStyle);
    EXPECT_EQ(a.colours, c.colours);
    EXPECT_EQ(a.deviceAttributes, c.attributes);
    EXPECT_EQ(a.haveDeviceAttributes, !c.attributes.empty());
  }
}

// Decodes what has been pushed: the keys' codes; a piece that may begin a
// sequence waits unless `force`.
std::vector<int> Keys(KeyDecoder& d, bool force = false) {
  std::vector<int> codes;
  InputEvent ev;
  while (DecodeNext(d, ev, force) == DecodeResult::Event)
    if (ev.type == InputEvent::Type::Key) codes.push_back(KeyCodeOf(ev.key));
  return codes;
}

TEST(TerminalBackendTest, AnswersAreTakenOutOfTheTypedInput) {
  // Keys typed while the answers arrive are keys; a DCS answer cut by the
  // read waits for its rest; the device attributes end the wait, after
  // which ESC P is Alt-P again.
  KeyDecoder d;
  OpenKeyDecoder(d, "xterm-256color");
  d.awaitingAnswers = true;
  PushKeyBytes(d, "ab\x1b[?2026;2$y\x1b[A\x1bP1$r2");
  EXPECT_EQ(Keys(d), (std::vector<int>{'a', 'b', key::Up}));
  EXPECT_EQ(d.answers, "\x1b[?2026;2$y");
  PushKeyBytes(d, " q\x1b\\c\x1b[?62;4c\x1b[B");
  EXPECT_EQ(Keys(d), (std::vector<int>{'c', key::Down}));
  EXPECT_FALSE(d.awaitingAnswers);
  TerminalAnswers a = ParseTerminalAnswers(d.answers);
  EXPECT_TRUE(a.syncOutput);
  EXPECT_EQ(a.cursorStyle, 2);
  EXPECT_EQ(a.deviceAttributes, "62;4");
  PushKeyBytes(d, "\x1bPx");
  EXPECT_EQ(Keys(d, true), (std::vector<int>{key::AltP, 'x'}));

  // Alt-Shift-P typed while the answers are still awaited is Alt-P once
  // the Esc wait has passed.
  KeyDecoder waiting;
  OpenKeyDecoder(waiting, "xterm-256color");
  waiting.awaitingAnswers = true;
  PushKeyBytes(waiting, "\x1bP");
  EXPECT_TRUE(Keys(waiting).empty());
  EXPECT_EQ(Keys(waiting, true), (std::vector<int>{key::AltP}));
  EXPECT_TRUE(waiting.answers.empty());
}

// The program's mode on each terminal: the description's keypad-transmit
// string sent on entering and its reset on leaving, mouse reports except
// under GNU screen (unless asked for), eighth-bit Alt-letters only where
// the user asks for them (a typed é stays é, also inside tmux).
struct ModeCase {
  const char* what;
  const char* term;
  bool tmux, sty;
  const char* mouseSetting;
  const char* altSetting;
  bool mouse, eightBitAlt;
};

const ModeCase kModes[] = {
    {"xterm", "xterm-256color", false, false, "", "", true, false},
    {"xterm, TERM=xterm", "xterm", false, false, "", "", true, false},
    {"st", "st-256color", false, false, "", "", true, false},
    {"urxvt", "rxvt-unicode-256color", false, false, "", "", true, false},
    {"kitty", "kitty", false, false, "", "", true, false},
    {"VTE", "vte-256color", false, false, "", "", true, false},
    {"tmux", "tmux-256color", true, false, "", "", true, false},
    {"tmux with TERM=screen", "screen-256color", true, false, "", "", true, false},
    {"GNU screen", "screen-256color", false, true, "", "", false, false},
    {"GNU screen without STY", "screen", false, false, "", "", false, false},
    {"GNU screen, mouse asked for", "screen-256color", false, true, "on", "", true, false},
    {"tmux inside GNU screen", "tmux-256color", true, true, "", "", false, false},
    {"tmux, Alt as the eighth bit", "tmux-256color", true, false, "", "on", true, true},
    {"xterm, mouse turned off", "xterm-256color", false, false, "off", "", false, false},
    {"xterm, Alt as the eighth bit", "xterm-256color", false, false, "", "on", true, true},
    {"tmux, eighth-bit letters kept", "tmux-256color", true, false, "", "off", true, false},
    {"GNU screen, both asked for", "screen", false, true, "1", "yes", true, true},
    {"the Linux console", "linux", false, false, "", "", true, false},
};

TEST(TerminalBackendTest, EachTerminalGetsItsOwnMode) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.what);
    TerminfoEntry info = ReadTerminfo(c.term);
    if (!info.found) {
      ADD_FAILURE() << "no terminfo entry " << c.term;
      continue;
    }
    TerminalEnvironment env;
    env.term = c.term;
    env.insideTmux = c.tmux;
    env.insideScreen = c.sty;
    env.mouse = c.mouseSetting;
    env.eightBitAlt = c.altSetting;
    TerminalMode m = MakeTerminalMode(info, env);
    EXPECT_EQ(m.mouse, c.mouse);
    EXPECT_EQ(m.eightBitAlt, c.eightBitAlt);
    // Keypad transmit right after the alternate screen, its reset just before
    // leaving it.
    EXPECT_EQ(m.enter.rfind("\x1b[?1049h" + info.smkx, 0), 0u);
    std::string tail = info.rmkx + "\x1b[?1049l";
    ASSERT_GE(m.leave.size(), tail.size());
    EXPECT_EQ(m.leave.substr(m.leave.size() - tail.size()), tail);
    if (std::string(c.term) != "linux") {
      EXPECT_FALSE(info.smkx.empty());
    }
    for (const char* mode : {"\x1b[?1000h", "\x1b[?1002h", "\x1b[?1003h", "\x1b[?1006h"})
      EXPECT_EQ(m.enter.find(mode) != std::string::npos, c.mouse) << mode + 1;
    for (const char* mode : {"\x1b[?1000l", "\x1b[?1003l"})
      EXPECT_EQ(m.leave.find(mode) != std::string::npos, c.mouse) << mode + 1;
    EXPECT_NE(m.enter.find("\x1b[?2004h"), std::string::npos);
    EXPECT_NE(m.leave.find("\x1b[?2004l"), std::string::npos);
    EXPECT_EQ(m.queries.back(), 'c');
  }
  EXPECT_EQ(ReadTerminfo("st-256color").smkx, "\x1b[?1h\x1b=");
  EXPECT_EQ(ReadTerminfo("st-256color").rmkx, "\x1b[?1l\x1b>");
}

TEST(TerminalBackendTest, EverySignalThatEndsTheProgramGoesThroughTheHandler) {
  const auto& s = TerminationSignals();
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGIO, SIGPWR, SIGXCPU, SIGXFSZ, SIGRTMIN, SIGRTMAX})
    EXPECT_NE(std::find(s.begin(), s.end(), sig), s.end()) << strsignal(sig);
  // A closed pipe is an error the writer reports, faults are crashes, and
  // job control stops the program rather than ending it.
  for (int sig : {SIGPIPE, SIGSEGV, SIGABRT, SIGTSTP, SIGCONT, SIGWINCH, SIGCHLD})
    EXPECT_EQ(std::find(s.begin(), s.end(), sig), s.end()) << strsignal(sig);
}

TEST(TerminalBackendTest, KeysAreReadInTheTerminalsCharacterSet) {
  // A Latin-1 locale built for the test (localedef, from Debian's locales).
  std::string dir = (std::filesystem::temp_directory_path() / "cobalt-latin1").string();
  std::string command = "localedef -i en_US -f ISO-8859-1 '" + dir + "/latin1' >/dev/null 2>&1";
  std::filesystem::create_directories(dir);
  if (std::system(command.c_str()) != 0 && !std::filesystem::exists(dir + "/latin1/LC_CTYPE"))
    GTEST_SKIP() << "localedef could not build a Latin-1 locale";
  // In a child process: glibc keeps what LOCPATH made it allocate.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("LOCPATH", dir.c_str(), 1);
    locale_t latin1 = newlocale(LC_CTYPE_MASK, "latin1", static_cast<locale_t>(0));
    if (!latin1) _exit(2);
    KeyDecoder d;
    OpenKeyDecoder(d, "xterm-256color");
    SetKeyDecoderCharset(d, false, latin1);
    // e-acute, pound sign and a letter as Latin-1 bytes; the section sign
    // has a code page 437 form (21) among the control codes, so it is not taken.
    PushKeyBytes(d, "\xE9\xA3\xA7" "a");
    std::vector<int> codes;
    InputEvent ev;
    while (DecodeNext(d, ev, true) == DecodeResult::Event) codes.push_back(KeyCodeOf(ev.key));
    bool ok = codes == std::vector<int>{130, 156, 'a'};
    if (!ok)
      for (int c : codes) std::fprintf(stderr, "code %d\n", c);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "the Latin-1 locale did not load";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "keys read wrongly (codes on standard error)";
}

}  // namespace
