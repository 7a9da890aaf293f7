// The error trap: its bottom-line messages, Continue retrying a failed write,
// Quit and the fatal path with the recovery file of a changed form.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/error_trap.h"
#include "model/file_io.h"
#include "model/program_state.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

struct ExitCalled {
  int status;
};

[[noreturn]] void ThrowOnExit(int status) { throw ExitCalled{status}; }

// A memory backend that notes the bottom line each time the program waits
// for a key, so the messages the trap showed can be checked afterwards.
class RecordingBackend : public MemoryBackend {
 public:
  bool NextEvent(InputEvent& event, bool wait) override {
    if (wait) {
      const int rows = Screen().rows;
      bottomLines.push_back(ReadScreenText(rows, 1, 80));
      lineAbove.push_back(ReadScreenText(rows - 1, 1, 80));
      if (whileWaiting) whileWaiting();
    }
    return MemoryBackend::NextEvent(event, wait);
  }
  std::vector<std::string> bottomLines, lineAbove;
  std::function<void()> whileWaiting;  // what the user does before answering
};

using test::ReadFile;

// Padded with 40 blanks and cut to 80, as the trap shows its messages.
std::string Shown(const std::string& text) { return (text + std::string(40, ' ')).substr(0, 80); }

class ErrorTrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    MouseReset();
    SetExitFunctionForTest(ThrowOnExit);
    FailNextWritesForTest(0, 0);
    form.FormChanged = false;
    form.FormFileName.clear();
    form.FormPath.clear();
  }
  void TearDown() override {
    SetExitFunctionForTest(nullptr);
    FailNextWritesForTest(0, 0);
    form.FormChanged = false;
    form.FormFileName.clear();
    form.FormPath.clear();
  }
  test::ScratchDir scratch{"trap"};
  fs::path dir = scratch.path;
};

TEST(ErrorTrapMessages, TextByErrorNumber) {
  const std::string deviceEnd = ".  Check it out.  Press: <C>ontinue or <Q>uit";
  for (int code : {24, 25, 27, 57, 68, 72})
    EXPECT_EQ(ErrorTrapMessage(code),
              "\xB3 Error: " + std::to_string(code) + " (Printer/Disk)" + deviceEnd);
  EXPECT_EQ(ErrorTrapMessage(70), "\xB3 Error: 70 Disk not ready" + deviceEnd);
  EXPECT_EQ(ErrorTrapMessage(71), "\xB3 Error: 71 Disk not ready" + deviceEnd);
  for (int code : {61, 67})
    EXPECT_EQ(ErrorTrapMessage(code), "Disk Error (Full or Too Many Files/Directory Entries).");
  for (int code : {53, 64, 75, 76})
    EXPECT_EQ(ErrorTrapMessage(code),
              "FILE Error.  Path error or can't find file.  Press a key. . .");
  for (int code : {0, 5, 51, 62, 69}) EXPECT_EQ(ErrorTrapMessage(code), "") << code;
  EXPECT_EQ(FatalMessage(61), "Error 61.  Can't continue.  Press any key to exit to the shell.");
  EXPECT_LE(ErrorTrapMessage(27).size(), 80u);
}

TEST(ErrorTrapMessages, ErrnoMapping) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70}, {EPERM, 70},    {EROFS, 70},
      {ENOSPC, 61}, {EDQUOT, 61},  {EMFILE, 67}, {ENFILE, 67},   {EIO, 57},
      {ETIMEDOUT, 24}, {ENXIO, 68}, {ENODEV, 68}, {EISDIR, 75}, {EINVAL, 51},
  };
  for (const auto& [e, number] : cases) EXPECT_EQ(ErrorNumberFor(e), number) << e;
}

TEST_F(ErrorTrapTest, ContinueRetriesTheFailedWrite) {
  RecordingBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  WriteText(25, 1, 31, "status row text");
  LocateCursor(10, 20);
  mb.Key('c');

  FailNextWritesForTest(EIO, 1);
  const fs::path file = dir / "FORM.CKF";
  EXPECT_TRUE(WriteFileSafely(file.string(), "form bytes"));
  EXPECT_EQ(ReadFile(file), "form bytes");

  ASSERT_EQ(mb.bottomLines.size(), 1u);
  EXPECT_EQ(mb.bottomLines[0],
            Shown("\xB3 Error: 57 (Printer/Disk).  Check it out.  Press: <C>ontinue or <Q>uit"));
  EXPECT_EQ(Screen().At(25, 1) >> 8, 31);  // the bottom line is back
  EXPECT_EQ(ReadScreenText(25, 1, 15), "status row text");
  EXPECT_EQ(Screen().cursorRow, 10);
  EXPECT_EQ(Screen().cursorCol, 20);
}

TEST_F(ErrorTrapTest, QuitEndsAfterTheSecondMessageAndKeepsTheOldFile) {
  RecordingBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  const fs::path file = dir / "FORM.CKF";
  test::WriteFile(file, "old form");
  mb.Key('q').Key(key::Enter);
  FailNextWritesForTest(ETIMEDOUT, 1);
  try {
    WriteFileSafely(file.string(), "new form");
    FAIL() << "the trap returned after Quit";
  } catch (const ExitCalled& e) {
    EXPECT_NE(e.status, 0);
  }
  ASSERT_EQ(mb.bottomLines.size(), 2u);
  EXPECT_EQ(mb.bottomLines[0],
            Shown("\xB3 Error: 24 (Printer/Disk).  Check it out.  Press: <C>ontinue or <Q>uit"));
  EXPECT_EQ(mb.bottomLines[1], Shown("Error 24.  Can't continue.  Press any key to exit to the shell."));
  EXPECT_EQ(ReadFile(file), "old form");
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // the unfinished temporary file is gone
}

// The temporary files of saves of `name` in `dir`.
std::vector<fs::path> TempFilesOf(const fs::path& dir, const std::string& name) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("." + name + ".", 0) == 0) found.push_back(e.path());
  return found;
}

// A flush that fails may have lost bytes of the temporary file: Continue
// writes the whole file again instead of renaming what is there.
TEST_F(ErrorTrapTest, ContinueAfterAFailedFlushRepeatsTheWholeSave) {
  RecordingBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  const fs::path file = dir / "FORM.CKF";
  test::WriteFile(file, "old form");
  // While the trap waits, whatever temporary file is left loses its bytes,
  // as the write-back that failed would have lost them.
  mb.whileWaiting = [&] {
    EXPECT_EQ(test::ReadFile(file), "old form");
    for (const fs::path& temp : TempFilesOf(dir, "FORM.CKF")) fs::resize_file(temp, 3);
  };
  mb.Key('c');
  FailNextSyncsForTest(EIO, 1);
  EXPECT_TRUE(WriteFileSafely(file.string(), "the whole new form"));
  FailNextSyncsForTest(0, 0);
  ASSERT_EQ(mb.bottomLines.size(), 1u);
  EXPECT_EQ(mb.bottomLines[0],
            Shown("\xB3 Error: 57 (Printer/Disk).  Check it out.  Press: <C>ontinue or <Q>uit"));
  EXPECT_EQ(ReadFile(file), "the whole new form");
  EXPECT_TRUE(TempFilesOf(dir, "FORM.CKF").empty());
}

// A save clears the temporary files that killed saves of the same file left:
// only the user's own, of that file's name pattern, and old enough that no
// save can still be writing them.
TEST_F(ErrorTrapTest, SaveRemovesItsOwnStaleTemporaryFiles) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(30);
  struct Case {
    const char* name;
    bool old, removed;
  } cases[] = {
      {".FORM.CKF.cobalt-tmp-a1B2c3", true, true},    // left by a killed save
      {".FORM.CKF.cobalt-tmp-Zz9yX8", false, false},  // a save may be writing it now
      {".OTHER.CKF.cobalt-tmp-abcdef", true, false},  // another form's
      {".FORM.CKF.cobalt-tmp-abc", true, false},      // not the pattern
      {".FORM.CKF.cobalt-tmp-abc-ef", true, false},
      {".FORM.CKF.backup", true, false},              // the user's own files
      {".FORM.CKF.a1B2c3", true, false},
      {".FORM.CKF.cobalt-tmp-a1B2c3x", true, false},
  };
  for (const Case& c : cases) {
    test::WriteFile(dir / c.name, "half a form");
    if (c.old) fs::last_write_time(dir / c.name, old);
  }
  const bool root = getuid() == 0;
  if (root) {
    test::WriteFile(dir / ".FORM.CKF.cobalt-tmp-xYz123", "someone else's");
    fs::last_write_time(dir / ".FORM.CKF.cobalt-tmp-xYz123", old);
    ASSERT_EQ(chown((dir / ".FORM.CKF.cobalt-tmp-xYz123").c_str(), 65534, 65534), 0);
  }
  EXPECT_TRUE(WriteFileSafely((dir / "FORM.CKF").string(), "form"));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  if (root) {
    EXPECT_TRUE(fs::exists(dir / ".FORM.CKF.cobalt-tmp-xYz123"));
  }
  EXPECT_EQ(ReadFile(dir / "FORM.CKF"), "form");

  // An hour-old backup of the user's is no temporary file of a save.
  test::WriteFile(dir / ".invoice.ckf.backup", "the user's backup");
  fs::last_write_time(dir / ".invoice.ckf.backup", old - std::chrono::minutes(30));
  EXPECT_TRUE(WriteFileSafely((dir / "invoice.ckf").string(), "form"));
  EXPECT_EQ(ReadFile(dir / ".invoice.ckf.backup"), "the user's backup");
}

// Another user's link is not followed: the access error, and Quit ends the
// program with the file the link points to untouched.
TEST_F(ErrorTrapTest, SaveRefusesAnotherUsersLink) {
  if (getuid() != 0) GTEST_SKIP() << "making another user's link needs root";
  RecordingBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  const fs::path victim = dir / "victim.ckf", link = dir / "REPORT.CKF";
  test::WriteFile(victim, "victim's file");
  fs::create_symlink(victim, link);
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  mb.Key('q').Key(key::Enter);
  EXPECT_THROW(WriteFileSafely(link.string(), "planted"), ExitCalled);
  ASSERT_FALSE(mb.bottomLines.empty());
  EXPECT_EQ(mb.bottomLines[0],
            Shown("\xB3 Error: 70 Disk not ready.  Check it out.  Press: <C>ontinue or <Q>uit"));
  EXPECT_EQ(ReadFile(victim), "victim's file");
  EXPECT_EQ(SaveTarget(link.string()), "");

  // The user's own link chain is followed to its end.
  const fs::path own = dir / "OWN.CKF", hop = dir / "hop";
  fs::create_symlink("victim.ckf", hop);
  fs::create_symlink(hop, own);
  EXPECT_EQ(SaveTarget(own.string()), victim.string());
}

TEST_F(ErrorTrapTest, ReadOnlyFileIsNotReplacedUntilTheUserAllowsIt) {
  RecordingBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  const fs::path file = dir / "FORM.CKF";
  test::WriteFile(file, "old form");
  chmod(file.c_str(), 0444);
  // At the trap's message the user makes the file writable, then continues.
  mb.whileWaiting = [&] {
    ASSERT_EQ(test::ReadFile(file), "old form");
    chmod(file.c_str(), 0644);
  };
  mb.Key('c');
  EXPECT_TRUE(WriteFileSafely(file.string(), "new form"));
  ASSERT_EQ(mb.bottomLines.size(), 1u);
  EXPECT_EQ(mb.bottomLines[0],
            Shown("\xB3 Error: 70 Disk not ready.  Check it out.  Press: <C>ontinue or <Q>uit"));
  EXPECT_EQ(ReadFile(file), "new form");
}

// A missing printer device is a printer that is not ready: no trap message,
// the program goes on, and the device is never created as a file.
TEST_F(ErrorTrapTest, MissingPrinterDeviceIsNotReadyAndNeverCreated) {
  RecordingBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  const std::string device = "/dev/cobalt-test-lp-" + std::to_string(getpid());
  setenv("COBALT_LPT2", device.c_str(), 1);
  PrinterChannel ch = OpenPrinterPort(2);
  unsetenv("COBALT_LPT2");
  EXPECT_LT(ch.fd, 0);
  EXPECT_EQ(ch.problem, (std::vector<std::string>{"LPT2 = " + device, "no such device"}));
  EXPECT_FALSE(fs::exists(device));
  EXPECT_TRUE(mb.bottomLines.empty());
}

TEST_F(ErrorTrapTest, DiskFullEndsWhateverKeyIsPressed) {
  RecordingBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  mb.Key('c').Key('c');
  FailNextWritesForTest(ENOSPC, 1);
  EXPECT_THROW(WriteFileSafely((dir / "X.CKF").string(), "x"), ExitCalled);
  ASSERT_EQ(mb.bottomLines.size(), 2u);
  EXPECT_EQ(mb.bottomLines[0], Shown("Disk Error (Full or Too Many Files/Directory Entries)."));
  EXPECT_EQ(mb.bottomLines[1], Shown("Error 61.  Can't continue.  Press any key to exit to the shell."));
}

TEST_F(ErrorTrapTest, OtherNumbersGoStraightToTheLastMessage) {
  RecordingBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  mb.Key('c');
  EXPECT_THROW(ErrorTrap(51), ExitCalled);
  ASSERT_EQ(mb.bottomLines.size(), 1u);
  EXPECT_EQ(mb.bottomLines[0], Shown("Error 51.  Can't continue.  Press any key to exit to the shell."));
}

TEST_F(ErrorTrapTest, MissingFilesAreNoError) {
  std::string bytes = "stale";
  EXPECT_FALSE(ReadWholeFile((dir / "none.cfg").string(), bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(WriteFileAt((dir / "none.ckf").string(), 0, "x"));
  EXPECT_FALSE(ReadFileAt((dir / "none.scl").string(), 0, 10, bytes));
}

TEST_F(ErrorTrapTest, RandomAccessReadAndWrite) {
  const fs::path file = dir / "LIB.SCL";
  test::WriteFile(file, "0123456789");
  EXPECT_TRUE(WriteFileAt(file.string(), 3, "abc"));
  EXPECT_EQ(ReadFile(file), "012abc6789");
  std::string bytes;
  EXPECT_TRUE(ReadFileAt(file.string(), 8, 10, bytes));
  EXPECT_EQ(bytes, "89");
}

TEST_F(ErrorTrapTest, FatalPathWritesRecoveryFileBesideTheForm) {
  RecordingBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  form.FormChanged = true;
  form.FormFileName = "INVOICE.CKF";
  form.FormPath = dir.string();
  mb.Key(key::Enter).Key(key::Enter);
  EXPECT_THROW(FatalExit(61), ExitCalled);
  const fs::path recovery = dir / "INVOICE-RECOVERED.CKF";
  ASSERT_TRUE(fs::exists(recovery));
  EXPECT_EQ(ReadFile(recovery), FormFileBytes());
  ASSERT_EQ(mb.lineAbove.size(), 1u);
  EXPECT_NE(mb.lineAbove[0].find(recovery.string()), std::string::npos) << mb.lineAbove[0];

  // A second recovery never overwrites the first.
  EXPECT_THROW(FatalExit(61), ExitCalled);
  EXPECT_TRUE(fs::exists(dir / "INVOICE-RECOVERED-2.CKF"));
}

// A form with the longest name a directory entry takes still gets its
// recovery file beside it, under a name cut to fit.
TEST_F(ErrorTrapTest, RecoveryOfTheLongestNameFits) {
  form.FormChanged = true;
  form.FormFileName = std::string(251, 'n') + ".ckf";
  form.FormPath = dir.string();
  const std::string path = WriteRecoveryFile();
  const std::string name = std::string(238, 'n') + "-RECOVERED.CKF";
  EXPECT_EQ(path, (dir / name).string());
  EXPECT_EQ(ReadFile(dir / name), FormFileBytes());
  // The second one ("-2"; "-99" would still fit) as well.
  EXPECT_EQ(fs::path(WriteRecoveryFile()).filename().string(), std::string(238, 'n') + "-RECOVERED-2.CKF");
}

TEST_F(ErrorTrapTest, RecoveryGoesToHomeWhenTheFormDirectoryFails) {
  const fs::path home = dir / "home";
  fs::create_directory(home);
  const char* oldHome = std::getenv("HOME");
  std::string saved = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  form.FormChanged = true;
  form.FormFileName = "";
  form.FormPath = (dir / "gone").string();
  std::string path = WriteRecoveryFile();
  if (oldHome) setenv("HOME", saved.c_str(), 1);
  else unsetenv("HOME");
  EXPECT_EQ(path, (home / "UNTITLED-RECOVERED.CKF").string());
  EXPECT_TRUE(fs::exists(home / "UNTITLED-RECOVERED.CKF"));
}

// Sets an environment variable (or unsets it for nullptr) for one scope.
struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : name(name) {
    const char* old = std::getenv(name);
    had = old != nullptr;
    if (had) saved = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had) setenv(name, saved.c_str(), 1);
    else unsetenv(name);
  }
  const char* name;
  bool had = false;
  std::string saved;
};

// When neither the form's directory nor $HOME takes the recovery file it goes
// to $TMPDIR, then /tmp, and the last message names it; when nothing can be
// written the last message says the changes are lost.
TEST_F(ErrorTrapTest, RecoveryFallsBackToTmpdirThenTmp) {
  RecordingBackend mb;
  ScopedBackend use(&mb);
  const fs::path tmpdir = dir / "tmpdir";
  fs::create_directory(tmpdir);
  const std::string gone = (dir / "gone").string();
  const std::string stem = "TRAPTEST" + std::to_string(getpid());
  form.FormChanged = true;
  form.FormFileName = stem + ".CKF";
  form.FormPath = gone;
  ScopedEnv home("HOME", gone.c_str());

  {
    ScopedEnv tmp("TMPDIR", tmpdir.c_str());
    mb.Key(key::Enter);
    EXPECT_THROW(FatalExit(61), ExitCalled);
    const fs::path recovery = tmpdir / (stem + "-RECOVERED.CKF");
    EXPECT_EQ(ReadFile(recovery), FormFileBytes());
    ASSERT_EQ(mb.lineAbove.size(), 1u);
    // (The line is cut at the screen's edge.)
    EXPECT_NE(mb.lineAbove[0].find("saved as " + tmpdir.string()), std::string::npos)
        << mb.lineAbove[0];
  }

  ScopedEnv tmp("TMPDIR", gone.c_str());
  const fs::path inTmp = fs::path("/tmp") / (stem + "-RECOVERED.CKF");
  EXPECT_EQ(WriteRecoveryFile(), inTmp.string());
  EXPECT_EQ(ReadFile(inTmp), FormFileBytes());

  // Every name /tmp could take is taken.
  std::vector<fs::path> taken = {inTmp};
  for (int n = 2; n <= 99; ++n) {
    taken.push_back(fs::path("/tmp") / (stem + "-RECOVERED-" + std::to_string(n) + ".CKF"));
    test::WriteFile(taken.back(), "taken");
  }
  mb.lineAbove.clear();
  mb.Key(key::Enter);
  EXPECT_THROW(FatalExit(61), ExitCalled);
  for (const fs::path& p : taken) fs::remove(p);
  ASSERT_EQ(mb.lineAbove.size(), 1u);
  EXPECT_NE(mb.lineAbove[0].find("The changes could not be saved"), std::string::npos)
      << mb.lineAbove[0];
}

TEST_F(ErrorTrapTest, UnexpectedFailureTakesTheFatalPath) {
  // The child must be a fork of this process, so that it sees this test's
  // scratch directory rather than making its own.
  GTEST_FLAG_SET(death_test_style, "fast");
  form.FormChanged = true;
  form.FormFileName = "ORDER.CKF";
  form.FormPath = dir.string();
  EXPECT_EXIT(
      {
        SetExitFunctionForTest(nullptr);
        InstallErrorTrap();
        std::terminate();
      },
      ::testing::ExitedWithCode(1), "Error 51\\..*saved as .*ORDER-RECOVERED\\.CKF");
  EXPECT_TRUE(fs::exists(dir / "ORDER-RECOVERED.CKF"));
}

TEST_F(ErrorTrapTest, TerminationSignalWritesRecoveryAndEnds) {
  form.FormChanged = true;
  form.FormFileName = "MEMO.CKF";
  form.FormPath = dir.string();
  try {
    TerminationExit(SIGTERM);
    FAIL();
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.status, 128 + SIGTERM);
  }
  EXPECT_TRUE(fs::exists(dir / "MEMO-RECOVERED.CKF"));
  // The whole form, written under its name only when complete.
  EXPECT_EQ(test::ReadFile(dir / "MEMO-RECOVERED.CKF"), FormFileBytes());
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".cobalt-recovery-"), std::string::npos);

  // An unchanged form leaves nothing behind.
  form.FormChanged = false;
  EXPECT_EQ(WriteRecoveryFile(), "");
}

}  // namespace
