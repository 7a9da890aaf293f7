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
#include "console/terminal_backend.h"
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

TEST(TerminalBackendTest, AnswersAreTakenOutOfTheTypedInput) {
  // Keys typed while the answers arrive stay for the key decoder; a
  // sequence cut by the read waits for its rest.
  std::string pending = "ab\x1b[?2026;2$y\x1b[A\x1bP1$r2";
  std::string answers;
  EXPECT_FALSE(TakeTerminalAnswers(pending, answers));
  EXPECT_EQ(pending, "ab\x1b[A\x1bP1$r2");
  EXPECT_EQ(answers, "\x1b[?2026;2$y");
  pending += " q\x1b\\c\x1b[?62;4c\x1b[B";
  EXPECT_TRUE(TakeTerminalAnswers(pending, answers));
  EXPECT_EQ(pending, "ab\x1b[Ac\x1b[B");
  EXPECT_TRUE(ParseTerminalAnswers(answers).syncOutput);
  EXPECT_EQ(ParseTerminalAnswers(answers).cursorStyle, 2);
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
