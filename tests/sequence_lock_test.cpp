// Sequence numbers are issued once: the lock on the form file, the number
// taken from disk, the header rewritten for every kind of name, saves that
// never lower it, and runs that refuse or report when it cannot be kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "commands/file_commands.h"
#include "commands/fill_data.h"
#include "commands/fill_out.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/memory_backend.h"
#include "editor/main_loop.h"
#include "model/editor_state.h"
#include "model/error_trap.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/form_lock.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "run_program.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// A form with the sequence stamp on row 1 and one text field on row 2.
const char kStampRow[] = "No &seq";
const std::string kFieldRow = "Name: " + std::string(8, '\xFA');

class SequenceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettingsDir = SettingsDir;
    SettingsDir = dir.string();
    SetDiskLocaleForTest("C.UTF-8");
    ResetConsole();
    char program[] = "cobalt-k";
    char* argv[] = {program, nullptr};
    StartUp(1, argv);
    setenv("COBALT_LPT1", (dir / "lpt1.out").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("COBALT_LPT1");
    FailNextRewriteForTest(0);
    ForgetRecoveryFileNow();
    SetDiskLocaleForTest("");
    SettingsDir = savedSettingsDir;
  }

  // Writes the form file `name` with sequence number `number`.
  fs::path WriteForm(const std::string& name, const std::string& number) {
    form.FormRows = 3;
    form.FormCols = 80;
    for (int r = 1; r <= 3; ++r) PutGridText(form.FormGrid, r, 1, std::string(80, ' '));
    PutGridText(form.FormGrid, 1, 1, kStampRow);
    PutGridText(form.FormGrid, 2, 1, kFieldRow);
    form.Header.SequenceNumber = number;
    const fs::path path = dir / name;
    WriteFile(path, FormFileBytes());
    return path;
  }
  // Writes a data file of `count` names.
  std::string WriteData(int count) {
    std::string csv = "Name\n";
    for (int i = 1; i <= count; ++i) csv += "N" + std::to_string(i) + "\n";
    WriteFile(dir / "names.csv", csv);
    return "names.csv";
  }
  static std::string Stored(const fs::path& path) { return ReadFile(path).substr(21, 10); }
  // Runs `--fill` on `form` for the data file into `output`.
  test::RunResult Fill(const std::string& formName, const std::string& output,
                       const std::vector<std::string>& env = {}) {
    return test::RunBinary({"--fill", formName, "--data", "names.csv", "--header", "--printer",
                            "asis", "--output", output},
                           dir, env);
  }
  bool ScreenShows(const std::string& text) {
    for (int r = 1; r <= Screen().rows; ++r)
      if (ReadScreenText(r, 1, 80).find(text) != std::string::npos) return true;
    return false;
  }
  // Fill-out mode as Alt-F runs it; false when it refused.
  bool FillOutNow() {
    return FillOut(form.FormPath, "", kFillOutFieldLimit, ed.SeqCode, ed.DateCode, ed.TimeCode);
  }

  test::ScratchDir scratch{"sequence_lock"};
  fs::path dir = scratch.path;
  std::string savedSettingsDir;
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

// The numbers printed in an As-Is job: the ten characters after each "No ".
std::vector<std::string> PrintedNumbers(const std::string& job) {
  std::vector<std::string> numbers;
  for (size_t at = job.find("No "); at != std::string::npos; at = job.find("No ", at + 1))
    numbers.push_back(job.substr(at + 3, 10));
  return numbers;
}

// Every name shape Linux allows gets its header rewritten by each path that
// issues numbers: --fill, fill-out in the editor, the fill in the editor;
// and a quick save keeps the number the file holds.
TEST_F(SequenceLockTest, EveryNameShapeGetsItsHeaderRewritten) {
  const std::vector<std::string> names = {"Space Test.ckf", "two.dots.ckf", "a+b,c;d=e[1].ckf",
                                          "Gr\xC3\xBC\xC3\x9F" "e.ckf"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path path = WriteForm(name, "0000000041");
    WriteData(2);
    const test::RunResult run = Fill(name, "out.prn");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("sequence numbers 0000000042 to 0000000043"), std::string::npos) << run.err;
    EXPECT_EQ(Stored(path), "0000000043");

    ASSERT_TRUE(LoadFormFromPath(path.string()));
    EXPECT_EQ(form.FormFileName, name);
    mb.Key(key::Esc);
    ASSERT_TRUE(FillOutNow());
    EXPECT_EQ(Stored(path), "0000000044");
    EXPECT_EQ(ReadScreenText(1, 1, 80).size(), 80u);

    ASSERT_TRUE(LoadFormFromPath(path.string()));
    PrintSettings asIs;
    asIs.printerKind = 'O';
    const FillRunResult filled = FillFromDataFile((dir / "names.csv").string(), {true}, asIs);
    ASSERT_TRUE(filled.checked) << filled.message;
    EXPECT_EQ(Stored(path), "0000000046");

    // A save from a copy loaded before the fill keeps the file's number.
    form.Header.SequenceNumber = "0000000044";
    form.FormChanged = true;
    RememberDiskStamp();
    QuickSaveCommand();
    EXPECT_EQ(Stored(path), "0000000046");
    EXPECT_EQ(form.Header.SequenceNumber, "0000000046");
  }
}

// Two --fill runs started together on one form: each prints one unbroken
// range, the ranges do not meet, and the header ends at the sum.
TEST_F(SequenceLockTest, TwoRunsAtOnceIssueDisjointRanges) {
  const fs::path path = WriteForm("SHARED.CKF", "0000000041");
  WriteData(2000);
  auto start = [&](const std::string& output) {
    std::vector<std::string> all = {COBALT_BINARY, "--fill", "SHARED.CKF", "--data", "names.csv",
                                    "--header", "--printer", "asis", "--output", output};
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"COBALT_LOCK_WAIT=600", "ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e) env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  };
  const pid_t first = start("c1.prn"), second = start("c2.prn");
  for (pid_t pid : {first, second}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<long> seen;
  for (const char* output : {"c1.prn", "c2.prn"}) {
    const std::vector<std::string> numbers = PrintedNumbers(ReadFile(dir / output));
    ASSERT_EQ(numbers.size(), 2000u) << output;
    for (size_t i = 0; i < numbers.size(); ++i) {
      EXPECT_EQ(std::stol(numbers[i]), std::stol(numbers[0]) + static_cast<long>(i)) << output;
      EXPECT_TRUE(seen.insert(std::stol(numbers[i])).second) << numbers[i] << " printed twice";
    }
  }
  EXPECT_EQ(*seen.begin(), 42);
  EXPECT_EQ(*seen.rbegin(), 4041);
  EXPECT_EQ(Stored(path), "0000004041");
}

// A --fill between the editor's load and its Ctrl-S: the question names the
// change and the number on disk; Yes keeps the higher number.
TEST_F(SequenceLockTest, SaveAfterAFillElsewhereAsksAndKeepsTheHigherNumber) {
  const fs::path path = WriteForm("INVOICE.CKF", "0000000019");
  ASSERT_TRUE(LoadFormFromPath(path.string()));
  PutGridText(form.FormGrid, 3, 1, "changed design");
  form.FormChanged = true;
  WriteData(3);
  ASSERT_EQ(Fill("INVOICE.CKF", "out.prn").status, 0);
  ASSERT_EQ(Stored(path), "0000000022");

  mb.Key(key::Enter).Key(key::Enter).Key(key::Enter);  // path, name, OK
  EXPECT_THROW(QuickSaveCommand(), ScriptEnd);
  EXPECT_TRUE(ScreenShows("INVOICE.CKF was changed on disk since you loaded it"));
  EXPECT_TRUE(ScreenShows("number now 0000000022). Replace it?"));
  EXPECT_FALSE(ScreenShows("This file already exists."));
  EXPECT_EQ(Stored(path), "0000000022");

  mb = MemoryBackend();
  mb.Key(key::Enter).Key(key::Enter).Key(key::Enter).Key(key::Enter);  // ... and Yes
  QuickSaveCommand();
  EXPECT_EQ(Stored(path), "0000000022");
  EXPECT_EQ(ReadFile(path), FormFileBytes());
  EXPECT_EQ(form.Header.SequenceNumber, "0000000022");
}

// A form that cannot be rewritten prints and stamps nothing and says why:
// a read-only file, and one reached through another user's link.
TEST_F(SequenceLockTest, FormThatCannotBeRewrittenPrintsNothing) {
  const fs::path path = WriteForm("LOCKED.CKF", "0000000041");
  WriteData(2);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = ReadFile(path);
  const test::RunResult run = Fill("LOCKED.CKF", "out.prn");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("LOCKED.CKF cannot be updated (read-only): its sequence numbers would "
                         "repeat. Copy the form to a folder you may write into."),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir / "out.prn"));
  EXPECT_EQ(ReadFile(path), before);

  ASSERT_TRUE(LoadFormFromPath(path.string()));
  EXPECT_THROW(FillOutNow(), ScriptEnd);  // the message waits for OK
  EXPECT_TRUE(ScreenShows("LOCKED.CKF cannot be updated (read-only)"));
  mb.Key(key::Enter);
  EXPECT_FALSE(FillOutNow());
  EXPECT_EQ(form.Header.SequenceNumber, "0000000041");
  EXPECT_EQ(form.FieldTable[1][1], 0);

  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(path, dir / "LINK.CKF");
  ASSERT_EQ(::lchown((dir / "LINK.CKF").c_str(), 12345, 12345) == 0, getuid() == 0);
  if (getuid() == 0) {
    const test::RunResult linked = Fill("LINK.CKF", "out.prn");
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find("cannot be updated (reached through another user's link)"),
              std::string::npos)
        << linked.err;
    EXPECT_FALSE(fs::exists(dir / "out.prn"));
    EXPECT_EQ(ReadFile(path), before);
  }
}

// A rewrite that fails after printing names the numbers used: in the
// summary, on standard error with exit status 1 for --fill, and in the
// editor the recovery file is there before the trap asks.
TEST_F(SequenceLockTest, FailedRewriteNamesTheNumbers) {
  const fs::path path = WriteForm("FULL.CKF", "0000000041");
  WriteData(2);
  ASSERT_TRUE(LoadFormFromPath(path.string()));
  FailNextRewriteForTest(ENOSPC);
  PrintSettings asIs;
  asIs.printerKind = 'O';
  const FillRunResult result = FillFromDataFile((dir / "names.csv").string(), {true}, asIs);
  EXPECT_TRUE(result.checked);
  EXPECT_FALSE(result.kept);
  EXPECT_EQ(result.message,
            "2 of 2 records printed, sequence numbers 0000000042 to 0000000043. FULL.CKF could "
            "not be updated (No space left on device): these numbers may be issued again.");
  EXPECT_EQ(Stored(path), "0000000041");

  // Fill-out: the trap's Continue tries again; the recovery file was
  // written first.
  ASSERT_TRUE(LoadFormFromPath(path.string()));
  FailNextRewriteForTest(EIO);
  mb.Key('c').Key(key::Esc);
  ASSERT_TRUE(FillOutNow());
  EXPECT_EQ(Stored(path), "0000000042");
  EXPECT_TRUE(fs::exists(dir / "FULL-RECOVERED.CKF"));
  EXPECT_EQ(ReadFile(dir / "FULL-RECOVERED.CKF").substr(21, 10), "0000000042");
}

// A run that finds the form locked by another waits as long as
// COBALT_LOCK_WAIT allows, then gives up naming the form; nothing printed.
TEST_F(SequenceLockTest, CommandLineGivesUpWaitingForTheLock) {
  const fs::path path = WriteForm("BUSY.CKF", "0000000041");
  WriteData(2);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const test::RunResult run = Fill("BUSY.CKF", "out.prn", {"COBALT_LOCK_WAIT=0"});
  ::close(fd);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Waiting for BUSY.CKF, which another run is printing\u2026"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("BUSY.CKF is being printed by another run; nothing was printed"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir / "out.prn"));
  EXPECT_EQ(Stored(path), "0000000041");
}

TEST(LargerSequenceTest, Table) {
  struct Case {
    const char* own;
    const char* disk;
    const char* larger;
  } cases[] = {
      {"0000000019", "0000000022", "0000000022"},
      {"0000000022", "0000000019", "0000000022"},
      {"INV 12", "INV 09", "INV 12"},
      {"A-99", "B-00", "B-00"},
      {"0000000019", "INV-0001", "0000000019"},  // another shape: kept
      {"0000000019", "", "0000000019"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.own) + " / " + c.disk);
    EXPECT_EQ(LargerSequence(c.own, c.disk), c.larger);
  }
}

}  // namespace

namespace {

// Ctrl-S and F2 right after typing text on the form end the typing as Enter
// would and save.
TEST_F(SequenceLockTest, SaveKeysEndTypingAndSave) {
  struct Case {
    int key;
    std::vector<int> answers;  // what the save then asks
  } cases[] = {{key::CtrlS, {}}, {key::F2, {key::Enter, key::Enter, key::Enter, key::Enter}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const fs::path path = WriteForm("TYPED.CKF", "0000000041");
    ASSERT_TRUE(LoadFormFromPath(path.string()));
    mb = MemoryBackend();
    mb.Type("Total").Key(c.key);
    for (int k : c.answers) mb.Key(k);
    try {
      RunCommand(key::AltT);
    } catch (const ScriptEnd&) {
    }
    EXPECT_EQ(ReadScreenText(1, 1, 1).size(), 1u);
    EXPECT_EQ(form.FormGrid[win.CursorRow][win.CursorCol], 'T');
    EXPECT_EQ(ReadFile(path), FormFileBytes());
    EXPECT_FALSE(form.FormChanged);
  }
}

}  // namespace

namespace {

struct ExitCalled {
  int status;
};
[[noreturn]] void ThrowOnExit(int status) { throw ExitCalled{status}; }

// An editor that loaded the form before another run numbered forms from it
// goes on from the file's number; Esc while the file is locked gives up
// with nothing stamped.
TEST_F(SequenceLockTest, FillOutTakesTheNumberOnDiskAndEscGivesUpWaiting) {
  const fs::path path = WriteForm("SHOP.CKF", "0000000041");
  ASSERT_TRUE(LoadFormFromPath(path.string()));
  WriteData(2);
  ASSERT_EQ(Fill("SHOP.CKF", "out.prn").status, 0);
  mb.Key(key::Esc);
  ASSERT_TRUE(FillOutNow());
  EXPECT_EQ(ReadScreenText(3, 1, 18), "No 0000000044     ");
  EXPECT_EQ(Stored(path), "0000000044");

  // A recovery file holds the larger number too.
  ASSERT_EQ(Fill("SHOP.CKF", "out.prn").status, 0);
  ASSERT_EQ(Stored(path), "0000000046");
  form.FormChanged = true;
  const std::string recovery = WriteRecoveryFile();
  ASSERT_FALSE(recovery.empty());
  EXPECT_EQ(ReadFile(recovery).substr(21, 10), "0000000046");
  fs::remove(recovery);

  ASSERT_TRUE(LoadFormFromPath(path.string()));
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  mb.Key(key::Esc);
  EXPECT_FALSE(FillOutNow());
  ::close(fd);
  EXPECT_EQ(form.FieldTable[1][1], 0);
  EXPECT_EQ(form.Header.SequenceNumber, "0000000046");
  EXPECT_EQ(Stored(path), "0000000046");
}

// A memory backend that notes, at the first wait for a key, whether a file
// exists (the recovery file, before the trap's question).
class NotingBackend : public MemoryBackend {
 public:
  bool NextEvent(InputEvent& event, bool wait) override {
    if (wait && !noted) {
      noted = true;
      existed = fs::exists(watched);
    }
    return MemoryBackend::NextEvent(event, wait);
  }
  fs::path watched;
  bool noted = false, existed = false;
};

// Quit at the trap after a failed rewrite: the recovery file was there
// before the question, and the last words name it and the number.
TEST_F(SequenceLockTest, QuitAfterAFailedRewriteNamesTheRecoveryFileAndTheNumber) {
  const fs::path path = WriteForm("QUIT.CKF", "0000000041");
  ASSERT_TRUE(LoadFormFromPath(path.string()));
  NotingBackend noting;
  noting.watched = dir / "QUIT-RECOVERED.CKF";
  ScopedBackend useNoting{&noting};
  noting.Key('q').Key(key::Enter);
  SetExitFunctionForTest(ThrowOnExit);
  FailNextRewriteForTest(EIO);
  testing::internal::CaptureStderr();
  EXPECT_THROW(FillOutNow(), ExitCalled);
  const std::string err = testing::internal::GetCapturedStderr();
  SetExitFunctionForTest(nullptr);
  EXPECT_TRUE(noting.existed);
  EXPECT_NE(err.find("QUIT.CKF could not be updated: sequence number 0000000042 may be issued again."),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("QUIT-RECOVERED.CKF"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(dir / "QUIT-RECOVERED.CKF").substr(21, 10), "0000000042");
  EXPECT_EQ(Stored(path), "0000000041");
}

}  // namespace
