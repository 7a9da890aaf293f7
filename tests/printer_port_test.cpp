// Printer ports: targets that cannot be opened, print commands that fail,
// and targets that block (a pipe nobody reads, a command that never reads or
// never ends), which wait with a limit, stop on Esc and end the program on
// a termination signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "console/terminal_backend.h"
#include "model/error_trap.h"
#include "model/file_io.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

struct ExitCalled {
  int status;
};

[[noreturn]] void ThrowOnExit(int status) { throw ExitCalled{status}; }

// A user who types nothing while the program works and answers each
// question the program waits on with the next scripted key; with `escape`
// set, Esc is pressed while the program works.
class AnsweringBackend : public MemoryBackend {
 public:
  bool NextEvent(InputEvent& event, bool wait) override {
    if (!wait) {
      if (!escape) return false;
      escape = false;
      event = InputEvent{};
      event.type = InputEvent::Type::Key;
      event.key.ch = 27;
      return true;
    }
    questions.push_back(ReadScreenText(Screen().rows, 1, 80));
    if (answers.empty()) throw ScriptEnd();
    event = InputEvent{};
    event.type = InputEvent::Type::Key;
    event.key.ch = static_cast<uint8_t>(answers.front());
    answers.pop_front();
    return true;
  }
  std::deque<char> answers;
  bool escape = false;
  std::vector<std::string> questions;  // the bottom line at each question
};

const std::string kTimeOut =
    "\xB3 Error: 24 (Printer/Disk).  Check it out.  Press: <C>ontinue or <Q>uit";

class PrinterPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    SetExitFunctionForTest(ThrowOnExit);
    SetDeviceWaitLimitForTest(100);
    NoteTerminationSignal(0);
    SettingsDir = dir.string();
  }
  void TearDown() override {
    SetExitFunctionForTest(nullptr);
    SetDeviceWaitLimitForTest(0);
    NoteTerminationSignal(0);
    SettingsDir.clear();
    unsetenv("COBALT_LPT1");
    form.FormChanged = false;
    form.FormFileName.clear();
    form.FormPath.clear();
  }
  // Points LPT1 at `target` and opens it.
  PrinterChannel Open(const std::string& target) {
    setenv("COBALT_LPT1", target.c_str(), 1);
    return OpenPrinterPort(1);
  }
  // A pipe with a reader that never reads (closed with the test).
  std::string PipeNobodyEmpties() {
    const std::string fifo = (dir / "stuck").string();
    mkfifo(fifo.c_str(), 0600);
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    return fifo;
  }
  ~PrinterPortTest() override {
    if (reader >= 0) close(reader);
  }

  test::ScratchDir scratch{"printer_port"};
  fs::path dir = scratch.path;
  AnsweringBackend mb;
  ScopedBackend use{&mb};
  int reader = -1;
  const std::string job = std::string(1 << 20, 'x');  // more than a pipe holds
};

// A target that cannot be opened gives a closed channel that says why; no
// question is asked, nothing ends the program and no device is created.
TEST_F(PrinterPortTest, TargetsThatCannotBeOpenedSayWhy) {
  mkfifo((dir / "queue").c_str(), 0600);
  const std::string device = "/dev/cobalt-test-lp-" + std::to_string(getpid());
  struct Case {
    std::string target;
    std::string why;
  } cases[] = {
      {"/nonexistent-cobalt/dir/out.prn", "/nonexistent-cobalt/dir: no such folder"},
      {device, "no such device"},
      {(dir / "queue").string(), "nothing reads this pipe"},
      {"|cobalt-no-such-command -d office", "cobalt-no-such-command: command not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    PrinterChannel ch = Open(c.target);
    EXPECT_LT(ch.fd, 0);
    EXPECT_EQ(ch.problem, (std::vector<std::string>{"LPT1 = " + c.target, c.why}));
    WritePrinter(ch, "ignored");
    ClosePrinterPort(ch);
  }
  EXPECT_FALSE(fs::exists(device));
  EXPECT_TRUE(mb.questions.empty());
}

// A file target that is a link is followed only when the link is the
// user's: one planted by another user is refused, the file it names kept.
TEST_F(PrinterPortTest, LinksOfOtherUsersAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "the planted link needs root";
  const fs::path victim = dir / "victim.ckf";
  test::WriteFile(victim, "the user's form");
  const fs::path link = dir / "LPT1.PRN";
  fs::create_symlink(victim, link);
  lchown(link.c_str(), 1, 1);
  PrinterChannel ch = Open(link.string());
  EXPECT_LT(ch.fd, 0);
  EXPECT_EQ(ch.problem,
            (std::vector<std::string>{"LPT1 = " + link.string(),
                                      "a link that belongs to another user"}));
  EXPECT_EQ(test::ReadFile(victim), "the user's form");

  lchown(link.c_str(), 0, 0);
  ch = Open(link.string());
  ASSERT_GE(ch.fd, 0);
  WritePrinter(ch, "job");
  ClosePrinterPort(ch);
  EXPECT_EQ(test::ReadFile(victim), "job");
}

// A print command that fails is a printer error: how it ended and the first
// lines of what it wrote on its standard error.
TEST_F(PrinterPortTest, FailedCommandSaysHowItEnded) {
  struct Case {
    std::string command;
    std::vector<std::string> problem;  // after the "LPT1 = ..." line
  } cases[] = {
      {"|sh -c 'exit 3'", {"The command ended with exit status 3."}},
      {"|cat >/dev/null; printf 'lp: queue office is disabled\\n\\nsecond\\nthird\\n' >&2; exit 1",
       {"The command ended with exit status 1.", "lp: queue office is disabled", "second"}},
      {"|\"cobalt-no-such-command\"",
       {"The command ended with exit status 127.", "sh: 1: cobalt-no-such-command: not found"}},
      {"|kill -9 $$", {"The command was ended by signal 9."}},
      {"|true", {"The command ended before it took the whole job."}},
      {"|cat >/dev/null", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PrinterChannel ch = Open(c.command);
    ASSERT_GE(ch.fd, 0);
    WritePrinter(ch, job);
    WritePrinter(ch, "\f");
    ClosePrinterPort(ch);
    std::vector<std::string> expected;
    if (!c.problem.empty()) expected.push_back("LPT1 = " + c.command.substr(0, 57));
    expected.insert(expected.end(), c.problem.begin(), c.problem.end());
    EXPECT_EQ(ch.problem, expected);
    EXPECT_FALSE(ch.cancelled);
  }
  EXPECT_TRUE(mb.questions.empty());
}

// Targets that take nothing: the write waits up to the limit, then asks the
// device time-out; Continue waits again, Quit stops the job (never the
// program), Esc stops it without a question.
TEST_F(PrinterPortTest, BlockedTargetsWaitWithALimit) {
  struct Case {
    const char* name;
    bool fifo;
    std::string command;
    std::string answers;
    bool escape;
    size_t questions;
  } cases[] = {
      {"a pipe nobody empties, Continue then Quit", true, "", "cq", false, 2},
      {"a command that never reads, Quit", false, "|sleep 30", "q", false, 1},
      {"a command that never reads, Esc", false, "|sleep 30", "", true, 0},
      {"a command that reads but never ends, Quit", false, "|cat >/dev/null; sleep 30", "q", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mb.questions.clear();
    mb.answers.assign(c.answers.begin(), c.answers.end());
    mb.escape = c.escape;
    PrinterChannel ch = Open(c.fifo ? PipeNobodyEmpties() : c.command);
    ASSERT_GE(ch.fd, 0);
    WritePrinter(ch, c.command.find("cat") != std::string::npos ? "small job" : job);
    ClosePrinterPort(ch);
    EXPECT_TRUE(ch.cancelled);
    EXPECT_TRUE(ch.problem.empty());
    ASSERT_EQ(mb.questions.size(), c.questions);
    for (const std::string& q : mb.questions) EXPECT_EQ(q, (kTimeOut + std::string(40, ' ')).substr(0, 80));
    if (c.fifo) {
      close(reader);
      reader = -1;
      fs::remove(dir / "stuck");
    }
  }
}

// A termination signal while a write waits ends the program at once, with
// the recovery file of the changed form.
TEST_F(PrinterPortTest, TerminationSignalWhileBlockedEndsTheProgram) {
  form.FormChanged = true;
  form.FormFileName = "ORDER.CKF";
  form.FormPath = dir.string();
  PrinterChannel ch = Open("|sleep 30");
  ASSERT_GE(ch.fd, 0);
  NoteTerminationSignal(SIGTERM);
  try {
    WritePrinter(ch, job);
    ADD_FAILURE() << "the write went on";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.status, 128 + SIGTERM);
  }
  EXPECT_TRUE(fs::exists(dir / "ORDER-RECOVERED.CKF"));
  NoteTerminationSignal(0);
  mb.escape = true;
  ClosePrinterPort(ch);
}

// Saving onto a pipe and reading a settings file that is a pipe never wait
// for the other end: no reader is "device unavailable", a reader that never
// reads times out and Esc gives the save up.
TEST_F(PrinterPortTest, PipesInPlaceOfFilesNeverHang) {
  const fs::path fifo = dir / "FORM.CKF";
  mkfifo(fifo.c_str(), 0600);
  const std::string unavailable =
      ("\xB3 Error: 68 (Printer/Disk).  Check it out.  Press: <C>ontinue or <Q>uit" +
       std::string(40, ' ')).substr(0, 80);

  mb.answers = {'c', 'q', '\r'};
  EXPECT_THROW(WriteFileSafely(fifo.string(), "form bytes"), ExitCalled);
  ASSERT_EQ(mb.questions.size(), 3u);  // asked, asked again after Continue, the last message
  EXPECT_EQ(mb.questions[0], unavailable);
  EXPECT_EQ(mb.questions[1], unavailable);

  mb.questions.clear();
  reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  mb.escape = true;
  EXPECT_FALSE(WriteFileSafely(fifo.string(), job));
  mb.answers = {'c'};
  EXPECT_THROW(WriteFileSafely(fifo.string(), job), ScriptEnd);  // the time-out, then Continue
  ASSERT_GE(mb.questions.size(), 1u);
  EXPECT_EQ(mb.questions[0], (kTimeOut + std::string(40, ' ')).substr(0, 80));

  mb.questions.clear();
  mkfifo((dir / kConfigFileName).c_str(), 0600);
  mb.answers = {'q', '\r'};
  EXPECT_THROW(LoadSettings(), ExitCalled);
  ASSERT_EQ(mb.questions.size(), 2u);
  EXPECT_EQ(mb.questions[0], unavailable);
}

}  // namespace
