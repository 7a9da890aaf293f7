// Writing files: every writer of the program follows one link rule (a link
// is followed only while each on the way is the user's or root's), leaves no
// temporary file behind on a failure or a signal, and gives up on a device,
// pipe or command that takes nothing for the stall limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/program_state.h"
#include "commands/preview.h"
#include "console/file_write.h"
#include "console/output_target.h"
#include "editor/batch_commands.h"
#include "model/error_trap.h"
#include "model/file_io.h"
#include "model/form.h"
#include "print/page_job.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

struct ExitCalled {};
[[noreturn]] void ThrowOnExit(int) { throw ExitCalled{}; }

// Every file below `dir` whose name holds the temporary marker.
std::vector<std::string> TempFilesIn(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find("cobalt-tmp") != std::string::npos)
      found.push_back(e.path().string());
  return found;
}

class FileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetExitFunctionForTest(ThrowOnExit);
    SetStallLimitForTest(300);
    form.FormChanged = false;
  }
  void TearDown() override {
    SetExitFunctionForTest(nullptr);
    SetStallLimitForTest(0);
    unsetenv("COBALT_LPT1");
    form.FormChanged = false;
    form.FormPath.clear();
    form.FormFileName.clear();
  }
  test::ScratchDir scratch{"file_write"};
  fs::path dir = scratch.path;
};

// One of the program's writers: writes `bytes` onto `path`; true when it
// says the bytes were written.
struct Writer {
  const char* name;
  std::function<bool(const std::string& path, const std::string& bytes)> write;
  bool needsExistingFile = false;  // writes into a file that is there (a header rewrite)
};

const Writer kWriters[] = {
    {"form save",
     [](const std::string& path, const std::string& bytes) {
       try {
         return WriteFileSafely(path, bytes);
       } catch (const ExitCalled&) {
         return false;  // refused: the trap's access error, then Quit
       }
     }},
    {"header rewrite",
     [](const std::string& path, const std::string& bytes) {
       try {
         return WriteFileAt(path, 0, bytes);
       } catch (const ExitCalled&) {
         return false;
       }
     },
     true},
    {"port file",
     [](const std::string& path, const std::string& bytes) {
       setenv("COBALT_LPT1", path.c_str(), 1);
       PrinterChannel ch = OpenPrinterPort(1);
       if (ch.fd < 0) return false;
       WritePrinter(ch, bytes);
       ClosePrinterPort(ch);
       return ch.problem.empty();
     }},
    {"--output of --print and --fill",
     [](const std::string& path, const std::string& bytes) {
       std::string error;
       return DeliverPrintJob(path, bytes, error);
     }},
    {"PDF of F6 and of a fill",
     [](const std::string& path, const std::string& bytes) {
       std::string error;
       return DeliverOutput(path, bytes, error);
     }},
    {"PNG pages",
     [](const std::string& path, const std::string& bytes) {
       std::string error;
       return WriteFilesWhole({{path, bytes}}, error);
     }},
    {"one new file by its own name",
     [](const std::string& path, const std::string& bytes) {
       FileWrite w;
       if (OpenFileWrite(path, WriteWay::Afresh, w) != 0) return false;
       const bool ok = ::write(w.fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
       return FinishFileWrite(w) == 0 && ok;
     }},
};

// The link cases: where the name leads and whether the write may go there.
struct LinkCase {
  const char* name;
  // Makes the name to write onto in `dir`; the file the link leads to is
  // dir/victim/file.
  std::function<fs::path(const fs::path& dir)> make;
  bool followed;
  bool dangling;  // the file the link leads to is not there
};

const LinkCase kLinkCases[] = {
    {"the user's own link",
     [](const fs::path& d) {
       fs::create_symlink(d / "victim" / "file", d / "out");
       return d / "out";
     },
     true, false},
    {"another user's link",
     [](const fs::path& d) {
       fs::create_symlink(d / "victim" / "file", d / "out");
       lchown((d / "out").c_str(), kOtherUser, kOtherUser);
       return d / "out";
     },
     false, false},
    {"the user's own dangling link",
     [](const fs::path& d) {
       fs::remove(d / "victim" / "file");
       fs::create_symlink(d / "victim" / "file", d / "out");
       return d / "out";
     },
     true, true},
    {"another user's dangling link",
     [](const fs::path& d) {
       fs::remove(d / "victim" / "file");
       fs::create_symlink(d / "victim" / "file", d / "out");
       lchown((d / "out").c_str(), kOtherUser, kOtherUser);
       return d / "out";
     },
     false, true},
    {"another user's link in a sticky folder everyone writes into",
     [](const fs::path& d) {
       fs::create_directory(d / "shared");
       chmod((d / "shared").c_str(), 01777);
       fs::create_symlink(d / "victim" / "file", d / "shared" / "out");
       lchown((d / "shared" / "out").c_str(), kOtherUser, kOtherUser);
       return d / "shared" / "out";
     },
     false, false},
    {"the user's own link in a sticky folder everyone writes into",
     [](const fs::path& d) {
       fs::create_directory(d / "shared");
       chmod((d / "shared").c_str(), 01777);
       fs::create_symlink(d / "victim" / "file", d / "shared" / "out");
       return d / "shared" / "out";
     },
     true, false},
    {"a chain of links, the second another user's",
     [](const fs::path& d) {
       fs::create_symlink(d / "victim" / "file", d / "hop");
       lchown((d / "hop").c_str(), kOtherUser, kOtherUser);
       fs::create_symlink("hop", d / "out");
       return d / "out";
     },
     false, false},
    {"a folder on the way that is another user's link",
     [](const fs::path& d) {
       fs::create_symlink(d / "victim", d / "folder");
       lchown((d / "folder").c_str(), kOtherUser, kOtherUser);
       return d / "folder" / "file";
     },
     false, false},
    {"a folder on the way that is the user's own link",
     [](const fs::path& d) {
       fs::create_symlink(d / "victim", d / "folder");
       return d / "folder" / "file";
     },
     true, false},
};

// Every writer over every link case: a link is followed only while each
// link on the way is the user's; otherwise nothing is written anywhere.
TEST_F(FileWriteTest, EveryWriterFollowsOnlyTheUsersOwnLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  for (const Writer& w : kWriters) {
    for (const LinkCase& c : kLinkCases) {
      if (c.dangling && w.needsExistingFile) continue;
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      fs::remove_all(dir);
      fs::create_directories(dir / "victim");
      test::WriteFile(dir / "victim" / "file", "the victim's file");
      const fs::path name = c.make(dir);
      const bool written = w.write(name.string(), "the job");
      EXPECT_EQ(written, c.followed);
      if (c.followed) {
        // A header rewrite writes over the start of the file and keeps the rest.
        EXPECT_EQ(test::ReadFile(dir / "victim" / "file").substr(0, 7), "the job");
      } else if (c.dangling) {
        EXPECT_FALSE(fs::exists(dir / "victim" / "file"));
      } else {
        EXPECT_EQ(test::ReadFile(dir / "victim" / "file"), "the victim's file");
      }
      EXPECT_TRUE(fs::is_symlink(name) || fs::is_symlink(name.parent_path()));
      EXPECT_EQ(TempFilesIn(dir), std::vector<std::string>{});
    }
  }
}

// The recovery file goes next to the form only when the way there holds no
// stranger's link; otherwise it goes to the home folder.
TEST_F(FileWriteTest, RecoveryFileFollowsOnlyTheUsersOwnLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "own folder link" : "another user's folder link");
    fs::remove_all(dir);
    fs::create_directories(dir / "victim");
    fs::create_directories(dir / "home");
    fs::create_symlink(dir / "victim", dir / "forms");
    if (!own) lchown((dir / "forms").c_str(), kOtherUser, kOtherUser);
    setenv("HOME", (dir / "home").c_str(), 1);
    form.FormPath = (dir / "forms").string() + "/";
    form.FormFileName = "INVOICE.CKF";
    form.FormChanged = true;
    const std::string path = WriteRecoveryFile();
    EXPECT_EQ(fs::exists(dir / "victim" / "INVOICE-RECOVERED.CKF"), own);
    EXPECT_EQ(fs::exists(dir / "home" / "INVOICE-RECOVERED.CKF"), !own) << path;
    EXPECT_EQ(TempFilesIn(dir), std::vector<std::string>{});
  }
  setenv("HOME", savedHome.c_str(), 1);
}

// The preview picture is written by way of the same rule.
TEST_F(FileWriteTest, PreviewPictureRefusesAnotherUsersLink) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  PreviewPicture picture;
  picture.width = 2;
  picture.height = 2;
  picture.pixels.assign(4, 1);
  test::WriteFile(dir / "victim.png", "the victim's file");
  fs::create_symlink(dir / "victim.png", dir / "p.png");
  lchown((dir / "p.png").c_str(), kOtherUser, kOtherUser);
  EXPECT_FALSE(WritePreviewPng(picture, (dir / "p.png").string()));
  EXPECT_EQ(test::ReadFile(dir / "victim.png"), "the victim's file");
  lchown((dir / "p.png").c_str(), 0, 0);
  EXPECT_TRUE(WritePreviewPng(picture, (dir / "p.png").string()));
  EXPECT_EQ(test::ReadFile(dir / "victim.png").substr(1, 3), "PNG");
  EXPECT_EQ(TempFilesIn(dir), std::vector<std::string>{});
}

// A new file is made exclusively and never through a name that someone
// links meanwhile: the name that is new is created with O_EXCL.
TEST_F(FileWriteTest, TemporaryFilesCarryTheProgramsMarker) {
  FileWrite w;
  ASSERT_EQ(OpenFileWrite((dir / "invoice.ckf").string(), WriteWay::Replace, w), 0);
  const std::string temp = fs::path(w.temp).filename().string();
  EXPECT_TRUE(IsTempFileNameOf(temp, "invoice.ckf")) << temp;
  EXPECT_FALSE(IsTempFileNameOf(".invoice.ckf.backup", "invoice.ckf"));
  EXPECT_FALSE(IsTempFileNameOf(".invoice.ckf.a1B2c3", "invoice.ckf"));
  AbandonFileWrite(w);
  EXPECT_TRUE(fs::is_empty(dir));

  // NewName never replaces a name that is there.
  test::WriteFile(dir / "taken", "kept");
  EXPECT_EQ(OpenFileWrite((dir / "taken").string(), WriteWay::NewName, w), EEXIST);
  EXPECT_EQ(test::ReadFile(dir / "taken"), "kept");
}

// A termination signal in the middle of a write ends the run at once and
// leaves neither a temporary file nor a half-written target.
TEST_F(FileWriteTest, SignalDuringAWriteLeavesNoTemporaryFile) {
  test::WriteFile(dir / "out.prn", "the old job");
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    const pid_t child = fork();
    if (child == 0) {
      CleanUpWritesOnSignals();
      FileWrite w;
      if (OpenFileWrite((dir / "out.prn").string(), WriteWay::Replace, w) != 0) _exit(3);
      const std::string half(100000, 'x');
      if (::write(w.fd, half.data(), half.size()) < 0) _exit(4);
      ::raise(sig);
      _exit(5);  // not reached: the signal ends the run
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(TempFilesIn(dir), std::vector<std::string>{});
    EXPECT_EQ(test::ReadFile(dir / "out.prn"), "the old job");
  }
  // The editor's way out (the error trap) cleans up the same way.
  FileWrite w;
  ASSERT_EQ(OpenFileWrite((dir / "out.prn").string(), WriteWay::Replace, w), 0);
  RemoveUnfinishedTempFile();
  EXPECT_EQ(TempFilesIn(dir), std::vector<std::string>{});
  ::close(w.fd);
}

// Batch targets that take nothing give up after the stall limit, naming
// the target: a pipe nobody reads, a reader that stopped reading, a
// command that reads nothing.
TEST_F(FileWriteTest, TargetsThatTakeNothingEndWithinTheStallLimit) {
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string job(300000, 'x');  // more than a pipe holds
  struct Case {
    const char* what;
    std::string target;
    bool reader;  // a reader that opens the pipe and never reads
    const char* error;
  } cases[] = {
      {"a pipe nobody reads", fifo, false, "nothing read this pipe for 0.3 s"},
      {"a reader that stopped reading", fifo, true, "took nothing for 0.3 s"},
      {"a command that reads nothing", "|sleep 100", false,
       "the print command 'sleep 100' took nothing for 0.3 s"},
      {"a small job a command never reads", "|sleep 100", false, "took nothing for 0.3 s"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int reader = c.reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    std::string error;
    const std::string bytes = std::string(c.what).find("small") != std::string::npos ? "job" : job;
    EXPECT_FALSE(DeliverPrintJob(c.target, bytes, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (reader >= 0) close(reader);
  }
  EXPECT_EQ(TempFilesIn(dir), std::vector<std::string>{});
}

}  // namespace
