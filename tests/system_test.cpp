// System services: path checks, weekdays, file queries over a temporary
// directory, sorting and text helpers, byte reads and printer status.
#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/system.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

TEST(ValidPathTest, Table) {
  struct Case {
    const char* name;
    int valid;
    const char* why;  // part of NameRefusal's text
  };
  // Every name Linux allows is taken; "\\" reads as "/".
  const std::vector<Case> cases = {
      {"INVOICE.CKF", -1, ""},
      {"A:/FORMS/INVOICE.CKF", -1, ""},
      {"A:\\FORMS\\INVOICE.CKF", -1, ""},
      {"/FORMS/X", -1, ""},
      {"forms/sub/x.ckf", -1, ""},
      {"Space Test.ckf", -1, ""},
      {"A.B.C", -1, ""},
      {".hidden", -1, ""},
      {"../forms/x.ckf", -1, ""},
      {"a+b,c;d=e[1].ckf", -1, ""},
      {"A*?|<>\"", -1, ""},
      {"Gr\xC3\xBC" "\xC3\x9F" "e.ckf", -1, ""},
      {"A:", -1, ""},
      {"", 0, "empty"},
      {"FORMS/", 0, "end with \"/\""},
      {"FORMS\\", 0, "end with \"/\""},
      {".", 0, "\".\" names a folder"},
      {"forms/..", 0, "\"..\" names a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidPath(c.name), c.valid);
    EXPECT_NE(NameRefusal(c.name).find(c.why), std::string::npos) << NameRefusal(c.name);
  }
  EXPECT_EQ(ValidPath(std::string("A\0B", 3)), 0);
  EXPECT_NE(NameRefusal(std::string("A\0B", 3)).find("NUL"), std::string::npos);
  // Each part as long as a Linux directory entry allows (255 bytes), and no longer.
  EXPECT_EQ(ValidPath(std::string(255, 'A')), -1);
  EXPECT_EQ(ValidPath(std::string(256, 'A')), 0);
  EXPECT_NE(NameRefusal("d/" + std::string(256, 'A')).find("longer than 255"), std::string::npos);
  EXPECT_EQ(ValidPath(std::string(251, 'a') + ".ckf"), -1);
}

// Days count from 1 for Sunday to 7 for Saturday, and 0 means the text is not a usable date.
// Separators may be left out and trailing blanks are ignored, but month and day need two digits.
// Two-digit years start at 80, so "12-31-79" gives 0. A year such as 3026 keeps only its last two
// digits and is read as 2026, hence the same Sunday.
TEST(DayOfWeekTest, Table) {
  struct Case {
    const char* date;
    int day;
  };
  const std::vector<Case> cases = {
      {"05-25-92", 2},    {"05/25/1992", 2}, {"052592", 2},      {"05251992", 2},
      {"05-2592", 2},     {"05-25-92  ", 2}, {"02-29-92", 7},    {"02-30-92", 0},
      {"02-29-93", 0},    {"02-29-2000", 3}, {"13-01-92", 0},    {"00-10-92", 0},
      {"01-00-92", 0},    {"5-25", 0},       {"5-25-92", 0},     {"", 0},
      {"01-01-80", 3},    {"12-31-79", 0},   {"01-01-2099", 5},  {"12-20-2026", 1},
      {"12-20-3026", 1},  // any other century: 20yy
      {"05-25-992", 0},   {"ab-cd-ef", 0},   {"05-25-9x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DayOfWeek(c.date), c.day);
  }
}

// A temporary directory with a few files, a directory and a link.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "Forms");
    fs::create_directories(dir / "sub.ckf");  // a directory that matches *.CKF
    // The names mix upper and lower case so that a match proves case is ignored. README has no dot
    // and .hidden.ckf starts with one, which exercises the wildcard rules.
    for (const char* name : {"invoice.ckf", "Order.CKF", "notes.txt", "README", ".hidden.ckf"})
      test::WriteFile(dir / name, "x");
    test::WriteFile(dir / "Forms" / "Inner.ckf", "y");
  }

  // An empty pattern yields the folder's path with a slash at its end, which names no file, so the
  // count expected for it is 0.
  std::string Spec(const std::string& pattern) const { return (dir / pattern).string(); }

  // Must stay declared before dir: members are initialised in declaration order, and dir copies
  // scratch.path.
  test::ScratchDir scratch{"system_test"};
  const fs::path dir = scratch.path;
};

TEST_F(FilesTest, CountAndExistIgnoreCaseAndSkipDirectories) {
  struct Case {
    std::string pattern;
    int count;
  };
  const std::vector<Case> cases = {
      {"*.CKF", 3},          {"*.ckf", 3},       {"INVOICE.CKF", 1}, {"order.ckf", 1},
      {"?????.CKF", 1},      {"*.*", 5},         {"*", 5},           {"README.*", 1},
      {"*.TXT", 1},          {"sub.ckf", 0},     {"nothing.*", 0},   {"", 0},
      {"FORMS/*.CKF", 1},    {"forms\\inner.CKF", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(CountFiles(Spec(c.pattern)), c.count);
    EXPECT_EQ(FileExists(Spec(c.pattern)), c.count ? -1 : 0);
  }
  EXPECT_EQ(CountFiles(Spec("missing/*.*")), 0);
  EXPECT_EQ(FileExists("/nonexistent-drive/x/*.CKF"), 0);
}

// Element 0 is left alone and filling starts at 1. Three files match but only two slots exist, so
// the third is dropped without writing past the array. Directory order is not fixed, hence the
// test accepts any two different names out of the three.
TEST_F(FilesTest, ListFilesPadsAndStopsAtTheArray) {
  std::vector<std::string> names(3, std::string(14, '#'));
  names[0] = "unused";
  ListFiles(Spec("*.CKF"), names);
  EXPECT_EQ(names[0], "unused");
  std::vector<std::string> got(names.begin() + 1, names.end());
  for (const std::string& n : got) EXPECT_EQ(n.size(), 14u);
  std::vector<std::string> all = {".hidden.ckf   ", "Order.CKF     ", "invoice.ckf   "};
  for (const std::string& n : got) EXPECT_NE(std::find(all.begin(), all.end(), n), all.end()) << n;
  EXPECT_NE(got[0], got[1]);

  std::vector<std::string> none(2, std::string(12, ' '));
  ListFiles(Spec("missing/*.*"), none);
  EXPECT_EQ(none[1], std::string(12, ' '));
}

// A name that matches nothing comes back as given, so a new file keeps the spelling typed.
// ResolvePathIgnoringCase works part by part: in "\forms\new.ckf" the folder becomes Forms while
// new.ckf stays. NativePath drops the drive letter, which leaves "a:x" as the relative path "x".
TEST_F(FilesTest, NamesAreFoundRegardlessOfCase) {
  EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), "INVOICE.CKF"), "invoice.ckf");
  EXPECT_EQ(ExistingNameIgnoringCase(dir.string() + "/", "order.ckf"), "Order.CKF");
  EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), "new.ckf"), "new.ckf");
  EXPECT_EQ(ExistingNameIgnoringCase(dir.string() + "/missing", "x"), "x");
  EXPECT_EQ(ResolvePathIgnoringCase(dir.string() + "/FORMS/INNER.CKF"), dir.string() + "/Forms/Inner.ckf");
  EXPECT_EQ(ResolvePathIgnoringCase(dir.string() + "\\forms\\new.ckf"), dir.string() + "/Forms/new.ckf");
  EXPECT_EQ(NativePath("C:\\FORMS\\X.CKF"), "/FORMS/X.CKF");
  EXPECT_EQ(NativePath("a:x"), "x");
}

// Case-insensitive look-up covers the letters code page 437 has in both
// cases; a character it lacks never matches a "?".
TEST_F(FilesTest, LettersBeyondAsciiMatchInEitherCase) {
  for (const char* name : {"rechnung-m\xC3\xBCller-2027.ckf", "\xC3\x9C" "bersicht.ckf",
                           "\xC3\xA9t\xC3\xA9.ckf", "pre\xE2\x82\xAC.ckf"})
    test::WriteFile(dir / name, "z");
  struct Case {
    const char* typed;
    const char* found;
  };
  const Case cases[] = {
      {"RECHNUNG-M\xC3\x9CLLER-2027.CKF", "rechnung-m\xC3\xBCller-2027.ckf"},
      {"\xC3\xBC" "bersicht.CKF", "\xC3\x9C" "bersicht.ckf"},
      {"\xC3\x89T\xC3\x89.CKF", "\xC3\xA9t\xC3\xA9.ckf"},
      {"PRE?.CKF", "PRE?.CKF"},
      {"\xC3\xA4" "bersicht.ckf", "\xC3\xA4" "bersicht.ckf"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), c.typed), c.found) << c.typed;
  EXPECT_EQ(Cp437Lower(154), 129);
  EXPECT_EQ(Cp437Lower(129), 129);
  EXPECT_EQ(Cp437Lower('Q'), 'q');
}

// The listing a look-up keeps for a directory that has not changed for a
// while serves the next look-ups, and a file added, renamed or removed
// afterwards is seen at once, whether the directory was settled or not.
TEST_F(FilesTest, KeptListingFollowsChanges) {
  const auto settle = [&] {
    fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  for (const bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "settled" : "just changed");
    if (settled) settle();
    EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), "LATER.CKF"), "LATER.CKF");
    EXPECT_EQ(FileExists(Spec("later.*")), 0);
    test::WriteFile(dir / "Later.ckf", "x");
    if (settled) settle();  // an hour back again: a change the time alone would not show
    EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), "LATER.CKF"), "Later.ckf");
    EXPECT_EQ(FileExists(Spec("later.*")), -1);
    fs::rename(dir / "Later.ckf", dir / "Gone.ckf");
    EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), "LATER.CKF"), "LATER.CKF");
    EXPECT_EQ(CountFiles(Spec("gone.CKF")), 1);
    fs::remove(dir / "Gone.ckf");
    EXPECT_EQ(CountFiles(Spec("gone.CKF")), 0);
  }
}

// A folder changed in the last seconds is listed again for each look-up,
// unless a FolderListingsHeld lives: its look-ups share one listing (a name
// added in the same tick of the folder's clock is not seen until it ends),
// and a change the folder's time shows is still seen at once.
TEST_F(FilesTest, HeldListingIsReadOnce) {
  const auto sameTick = [&](const std::function<void()>& change) {
    const auto time = fs::last_write_time(dir);
    change();
    fs::last_write_time(dir, time);
  };
  // A second back: not settled yet, and a change now shows in the time.
  fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::seconds(1));
  {
    FolderListingsHeld held;
    EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), "LATER.CKF"), "LATER.CKF");
    sameTick([&] { test::WriteFile(dir / "Later.ckf", "x"); });
    EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), "LATER.CKF"), "LATER.CKF");
    EXPECT_EQ(FileExists(Spec("later.*")), 0);
    fs::rename(dir / "Later.ckf", dir / "Moved.ckf");  // the folder's time moves on
    EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), "MOVED.CKF"), "Moved.ckf");
    sameTick([&] { fs::rename(dir / "Moved.ckf", dir / "Later.ckf"); });
  }
  EXPECT_EQ(ExistingNameIgnoringCase(dir.string(), "LATER.CKF"), "Later.ckf");
  EXPECT_EQ(FileExists(Spec("later.*")), -1);
}

TEST_F(FilesTest, CurrentDirAndReadBytes) {
  // The working directory belongs to the whole process, so it is saved here and put back before
  // other tests run and before the scratch directory is removed.
  fs::path before = fs::current_path();
  fs::current_path(dir);
  std::string cwd = CurrentDir("");
  // Compared with current_path() rather than dir, because the temporary directory may be reached
  // through a link and the system then reports the resolved path.
  EXPECT_EQ(cwd, fs::current_path().string() + "/");
  EXPECT_EQ(CurrentDir("c"), cwd);
  EXPECT_EQ(CountFiles("*.ckf"), 3);
  fs::current_path("/");
  // The root already ends in a slash and must not get a second one.
  EXPECT_EQ(CurrentDir(""), "/");
  fs::current_path(before);
  EXPECT_EQ(CurrentDrive(), 'C');

  int fd = open((dir / "notes.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  // Asking for zero bytes counts as a failure, unlike reaching the end of the file, which gives 0.
  // A request for 8 bytes from this one-byte file returns 1, the number actually read.
  EXPECT_EQ(ReadBytes(fd, buf, 0), -1);
  EXPECT_EQ(ReadBytes(fd, buf, 8), 1);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(ReadBytes(fd, buf, 8), 0);
  close(fd);
  EXPECT_EQ(ReadBytes(fd, buf, 8), -1);
}

TEST(SortStringsTest, UnsignedBytesAndPrefixes) {
  std::vector<std::string> names = {"unused", "b", "\xE0", "ab", "a", "B", "abc"};
  // The second argument is the last element to sort, counted from 1, and the third selects
  // descending order when it is 1. Element 0 never moves. The byte E0 must sort after "b", which a
  // signed comparison would get wrong.
  SortStrings(names, 6, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"unused", "B", "a", "ab", "abc", "b", "\xE0"}));
  SortStrings(names, 6, 1);
  EXPECT_EQ(names, (std::vector<std::string>{"unused", "\xE0", "b", "abc", "ab", "a", "B"}));
  SortStrings(names, 3, 0);  // only elements 1..3
  EXPECT_EQ(names, (std::vector<std::string>{"unused", "abc", "b", "\xE0", "ab", "a", "B"}));
  SortStrings(names, 99, 0);  // n beyond the array is cut to it
  EXPECT_EQ(names[1], "B");
}

TEST(TextHelpersTest, TrimAndAsciiBoxChars) {
  EXPECT_EQ(TrimSpacesAndNuls("   "), "");
  // The length 9 is given because the text holds NULs, at which a plain C string would end. The
  // blank between "ab" and "c" is kept; only the ends are trimmed.
  EXPECT_EQ(TrimSpacesAndNuls(std::string("\0 ab c \0\0", 9)), "ab c");
  EXPECT_EQ(TrimSpacesAndNuls(""), "");

  struct Case {
    int from, to;
  };
  // Codes 175 and 224 lie just outside the range 176 to 223 that is replaced, so they must come
  // back unchanged.
  const std::vector<Case> cases = {
      {1, ' '},   {32, ' '},  {176, ' '}, {178, ' '}, {179, '|'}, {182, '|'}, {183, '+'},
      {185, '|'}, {186, '|'}, {187, '+'}, {195, '|'}, {196, '-'}, {197, '+'}, {198, '|'},
      {199, '|'}, {204, '|'}, {205, '='}, {206, '+'}, {218, '+'}, {219, '|'}, {223, '|'},
      {224, 224}, {175, 175}, {'A', 'A'}, {250, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    std::string text(1, static_cast<char>(c.from));
    AsciiBoxChars(text);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), c.to);
  }
}

TEST(PrinterStatusTest, DefaultTargetsAreReady) {
  unsetenv("COBALT_LPT2");
  EXPECT_EQ(PrinterStatus(2), 0x90);  // the file LPT2.PRN
  setenv("COBALT_LPT2", "|cat", 1);
  EXPECT_EQ(PrinterStatus(2), 0x90);
  setenv("COBALT_LPT2", "/dev/null", 1);  // a device without a status
  EXPECT_EQ(PrinterStatus(2), 0x90);
  unsetenv("COBALT_LPT2");
  // No target is set for printer 1 here, so only two bits are checked instead of the whole value.
  int s = PrinterStatus(1);
  EXPECT_TRUE((s & 0x80) && !(s & 0x20));
  EXPECT_EQ(PrinterStatus(4) & 0x80, 0);
}

// A target that cannot be opened is not ready, and says why; one that can
// is ready. A pipe nobody reads is found out without waiting for a reader.
TEST(PrinterStatusTest, TargetsThatCannotBeOpenedAreNotReady) {
  test::ScratchDir scratch("printer_status");
  const fs::path dir = scratch.path;
  const std::string fifo = (dir / "queue").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string readFifo = (dir / "read-queue").string();
  ASSERT_EQ(mkfifo(readFifo.c_str(), 0600), 0);
  // Without O_NONBLOCK this open would wait for a writer. The descriptor has to stay open until
  // the loop is done, since the read-queue case is ready only while something reads the pipe.
  int reader = open(readFifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct Case {
    std::string target;
    const char* problem;  // empty: ready
  } cases[] = {
      {(dir / "out.prn").string(), ""},
      {"/nonexistent-cobalt/dir/out.prn", "/nonexistent-cobalt/dir: no such folder"},
      {dir.string(), "it is a folder"},
      {"/dev/null", ""},
      {"/dev/usb/cobalt-lp9", "no such device"},
      {fifo, "nothing reads this pipe"},
      {readFifo, ""},
      {"|sh -c 'exit 3'", ""},
      {"|cat > out.prn", ""},
      {"|cobalt-no-such-command -d office", "cobalt-no-such-command: command not found"},
      {"|/nonexistent-cobalt/lp", "/nonexistent-cobalt/lp: command not found"},
      {"|LANG=C lp", ""},  // not read: left to the command's own exit status
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // The old text proves that PrinterStatusOf empties the string when the target is ready.
    std::string problem = "stale";
    int status = PrinterStatusOf(c.target, &problem);
    if (*c.problem == 0) {
      EXPECT_EQ(status, 0x90);
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_EQ(status & 0x80, 0);
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
  close(reader);
}

// Files the program takes instructions from: only what no one but the user
// can change is opened; everything else is refused with the reason.
TEST(OpenTrustedFileTest, OnlyFilesNoOneElseCanChange) {
  if (geteuid() != 0) GTEST_SKIP() << "the cases with other owners need root";
  test::ScratchDir scratch("trusted");
  const fs::path dir = scratch.path;
  // The folder's own mode is judged too, so it is set explicitly rather than left to the umask.
  chmod(dir.c_str(), 0755);
  const fs::path good = dir / "good.cfg";
  test::WriteFile(good, "LPT1=|lp\n");
  // Each make function runs just before its open and changes files that later cases use again, so
  // the order of the table matters.
  struct Case {
    const char* name;
    std::function<fs::path()> make;
    const char* problem;  // empty: opened
  } cases[] = {
      {"own file, 644", [&] { chmod(good.c_str(), 0644); return good; }, ""},
      {"group-writable, the user's private group",
       [&] { chmod(good.c_str(), 0664); chown(good.c_str(), 0, 0); return good; }, ""},
      {"group-writable, a shared group",
       [&] { chmod(good.c_str(), 0664); chown(good.c_str(), 0, 4); return good; },
       "its group can write it"},
      {"writable by others", [&] { chown(good.c_str(), 0, 0); chmod(good.c_str(), 0646); return good; },
       "others can write it"},
      {"another user's file", [&] { chmod(good.c_str(), 0644); chown(good.c_str(), 1, 0); return good; },
       "it is not yours"},
      {"a link to the user's own file",
       [&] {
         // Gives the file back after the previous case handed it to user 1, so that the link is
         // the only reason left to refuse.
         chown(good.c_str(), 0, 0);
         fs::create_symlink(good, dir / "link.cfg");
         return dir / "link.cfg";
       },
       "it is a link"},
      {"a pipe (opened without waiting)",
       [&] { mkfifo((dir / "fifo.cfg").c_str(), 0600); return dir / "fifo.cfg"; }, "it is not a plain file"},
      {"a folder others can write into",
       [&] {
         fs::create_directory(dir / "open");
         // An explicit chmod is needed because the umask would strip the write bits. The file
         // inside is 0644, which leaves the folder as the sole cause. The next case adds the
         // sticky bit, which stops others from replacing files they do not own, and expects the
         // open to succeed.
         chmod((dir / "open").c_str(), 0777);
         test::WriteFile(dir / "open" / "a.cfg", "x");
         chmod((dir / "open" / "a.cfg").c_str(), 0644);
         return dir / "open" / "a.cfg";
       },
       "others can write its folder"},
      {"the same folder, sticky",
       [&] { chmod((dir / "open").c_str(), 01777); return dir / "open" / "a.cfg"; }, ""},
      {"a folder that belongs to another user",
       [&] {
         fs::create_directory(dir / "theirs");
         test::WriteFile(dir / "theirs" / "a.cfg", "x");
         chmod((dir / "theirs" / "a.cfg").c_str(), 0644);
         chown((dir / "theirs").c_str(), 1, 1);
         return dir / "theirs" / "a.cfg";
       },
       "its folder is not yours"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = c.make();
    std::string problem = "stale";
    int fd = OpenTrustedFile(path.string(), O_RDONLY, problem);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(fd >= 0, *c.problem == 0);
    if (fd >= 0) close(fd);
  }
  std::string problem = "stale";
  // A missing file gives -1 with an empty problem, so callers must test the descriptor and can
  // tell absence from refusal.
  EXPECT_EQ(OpenTrustedFile((dir / "missing.cfg").string(), O_RDONLY, problem), -1);
  EXPECT_EQ(problem, "");
}

}  // namespace
