// The file selector and the form-file name prompt over real temporary
// directories, driven by scripted keys; and the two path helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/file_select.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

class FileSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh();
    for (int i = 1; i <= 30; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%02d.CKF", i);
      Touch(dir + "/" + name);
    }
    Touch(dir + "/note.txt");
    fs::create_directory(dir + "/sub");
    Touch(dir + "/sub/inner.ckf");
  }
  void Fresh() {
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
  }
  static void Touch(const std::string& path) { test::WriteFile(path, "x"); }
  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) mb.Key(k);
  }
  std::string Text(int row, int col, int length) const {
    std::string s;
    for (int c = col; c < col + length; ++c)
      s.push_back(static_cast<char>(mb.LastPresented().At(row, c) & 0xFF));
    return s;
  }
  int Attr(int row, int col) const { return mb.LastPresented().At(row, col) >> 8; }

  struct Selection {
    std::string path, file = "untouched", spec;
    int result = -99;
  };
  Selection Select(const std::string& path, const std::string& spec) {
    Selection s{path, "untouched", spec};
    SelectFile(s.path, s.file, s.spec, 112, s.result);
    return s;
  }

  test::ScratchDir scratch{"select"};
  std::string dir = scratch.path.string();
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

// The selector is 75 x 20 with the list of two columns of 12 names at the
// right: box rows 3..22, columns 3..78; items from row 7, columns 48 and 63.
TEST_F(FileSelectTest, ThirtyFilesPageAcrossTwoColumns) {
  mb.Key(key::Esc);
  Selection s = Select(dir + "/", "*.CKF");
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(s.path, dir + "/");
  EXPECT_EQ(s.spec, "*.CKF");
  EXPECT_EQ(s.file, "untouched");
  EXPECT_EQ(mb.LastPresented().At(3, 3) & 0xFF, 219);
  EXPECT_EQ(mb.LastPresented().At(22, 78) & 0xFF, 219);
  EXPECT_EQ(Text(5, 5, 38), "  Which path? (Blank = Current dr/dir)");
  EXPECT_EQ(Text(7, 9, static_cast<int>(dir.size()) + 1), dir + "/");
  EXPECT_EQ(Text(11, 20, 12), "*.CKF       ");
  EXPECT_EQ(Text(5, 47, 30), "Double Click/Space/<CR>=SELECT");
  EXPECT_EQ(Text(7, 48, 14), "  F01.CKF     ");
  EXPECT_EQ(Text(18, 48, 14), "  F12.CKF     ");
  EXPECT_EQ(Text(7, 63, 14), "  F13.CKF     ");
  EXPECT_EQ(Text(18, 63, 14), "  F24.CKF     ");
  EXPECT_EQ(Text(19, 6, 14), std::string(14, ' '));
}

// Down from name 24 scrolls one column; Enter chooses and returns the name.
TEST_F(FileSelectTest, ScrollAndChoose) {
  Keys({key::Enter, key::Enter, key::Right});
  for (int i = 0; i < 12; ++i) mb.Key(key::Down);
  mb.Key(key::Enter);
  Selection s = Select(dir + "/", "*.CKF");
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.file, "F25.CKF");
  EXPECT_EQ(Text(7, 48, 14), "  F13.CKF     ");
  EXPECT_EQ(Text(7, 63, 14), "  F25.CKF     ");
  EXPECT_EQ(Attr(7, 63), 15);
  EXPECT_EQ(Text(12, 63, 14), "  F30.CKF     ");
  EXPECT_EQ(Text(13, 63, 14), std::string(14, ' '));
}

TEST_F(FileSelectTest, NoFilesFound) {
  mb.Key(key::Esc);
  Selection s = Select(dir + "/", "*.XYZ");
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(Text(19, 6, 14), "NO FILES found");
  EXPECT_EQ(Text(7, 48, 14), std::string(14, ' '));

  Fresh();
  mb.Key(key::Esc);
  Select(dir + "/missing/", "*.CKF");
  EXPECT_EQ(Text(19, 6, 14), "NO FILES found");
}

// OK without touching anything returns 1 and no name.
TEST_F(FileSelectTest, OkWithoutChoosing) {
  Keys({key::Enter, key::Enter, key::Tab, key::Enter});
  Selection s = Select(dir + "/", "*.CKF");
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.file, "");
}

// An empty spec lists every file and shows "*.*"; sub-directories are no files.
TEST_F(FileSelectTest, EmptySpecListsEverything) {
  mb.Key(key::Esc);
  Selection s = Select(dir, "");
  EXPECT_EQ(s.spec, "*.*");
  EXPECT_EQ(s.path, dir + "/");
  EXPECT_EQ(Text(11, 20, 12), "*.*         ");
  EXPECT_EQ(Text(18, 63, 14), "  F24.CKF     ");
  // 31 names: F01..F30 then note.txt (byte order); the second page holds it
  Fresh();
  Keys({key::Enter, key::Enter});
  for (int i = 0; i < 30; ++i) mb.Key(key::Down);
  mb.Key(key::Enter);
  s = Select(dir, "");
  EXPECT_EQ(s.file, "note.txt");
}

// Editing the file pattern and pressing OK lists again; a name chosen then returns.
TEST_F(FileSelectTest, EditedSpecListsAgain) {
  Keys({key::Enter, key::CtrlHome});
  mb.Type("*.txt");
  Keys({key::Enter, key::Tab, key::Enter});       // OK: list again
  Keys({key::Enter, key::Enter, key::Enter});     // choose the one name
  Selection s = Select(dir + "/", "*.CKF");
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.spec, "*.txt");
  EXPECT_EQ(s.file, "note.txt");
  EXPECT_EQ(Text(7, 48, 14), "  note.txt    ");
}

// An edited path (typed with "\") lists that directory; Cancel keeps the
// last listing's path and spec.
TEST_F(FileSelectTest, EditedPathListsAgain) {
  mb.Key(key::CtrlHome);
  std::string typed = dir + "\\sub";
  mb.Type(typed);
  Keys({key::Enter, key::Enter, key::Tab, key::Enter});
  Keys({key::Enter, key::Enter, key::Tab, key::Tab, key::Enter});  // Cancel
  Selection s = Select(dir + "/", "*.ckf");
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(s.path, dir + "/sub/");
  EXPECT_EQ(s.spec, "*.ckf");
  EXPECT_EQ(Text(7, 48, 14), "  inner.ckf   ");
}

// Names longer than twelve characters are shown shortened, each differently,
// and the full name is returned.
TEST_F(FileSelectTest, LongNamesStayPickable) {
  fs::create_directory(dir + "/long");
  Touch(dir + "/long/quarterly-invoice-2024.ckf");
  Touch(dir + "/long/quarterly-invoice-2025.ckf");
  Touch(dir + "/long/short.ckf");
  Keys({key::Enter, key::Enter, key::Down, key::Enter});
  Selection s = Select(dir + "/long/", "*.ckf");
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.file, "quarterly-invoice-2025.ckf");
  EXPECT_EQ(Text(7, 48, 14), "  quarte~1.ckf");
  EXPECT_EQ(Text(8, 48, 14), "  quarte~2.ckf");
  EXPECT_EQ(Text(9, 48, 14), "  short.ckf   ");
}

// UTF-8 names show in code page 437 (é is 130); two names that would show
// alike (characters without a code show as "?") are told apart, and the
// name on disk is returned.
TEST_F(FileSelectTest, Utf8NamesShowAndStayPickable) {
  fs::create_directory(dir + "/utf");
  Touch(dir + "/utf/caf\xC3\xA9.ckf");
  Touch(dir + "/utf/snow\xE2\x98\x83.ckf");
  Touch(dir + "/utf/snow\xE2\x98\x85.ckf");
  Keys({key::Enter, key::Enter, key::Down, key::Down, key::Enter});
  Selection s = Select(dir + "/utf/", "*.ckf");
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.file, "snow\xE2\x98\x85.ckf");
  EXPECT_EQ(Text(7, 48, 14), "  caf\x82.ckf    ");
  EXPECT_EQ(Text(8, 48, 14), "  snow?~1.ckf ");
  EXPECT_EQ(Text(9, 48, 14), "  snow?~2.ckf ");
}

// ---- the form-file name prompt ------------------------------------------------

// Load prompt geometry: the name field on row 14, columns 35..46.
// A typed name keeps the case it was typed in.
TEST_F(FileSelectTest, PromptAcceptsValidNameAsTyped) {
  for (const char* typed : {"inv.ckf", "Inv.Ckf", "INV.CKF"}) {
    SCOPED_TRACE(typed);
    Fresh();
    Keys({key::Enter});
    mb.Type(typed);
    Keys({key::Enter, key::Enter});
    int variant = -1;
    std::string name, path = dir;
    FileNamePrompt(variant, ".CKF", name, path);
    EXPECT_EQ(variant, -1);
    EXPECT_EQ(name, typed);
    EXPECT_EQ(path, dir + "/");
  }
}

TEST_F(FileSelectTest, PromptAsksAgain) {
  struct Case {
    const char* name;
    const char* typed;
    bool beep;
  } cases[] = {{"a star counts as empty", "*", false},
               {"an invalid name shows dialog 911", "a?b", true},
               {"nothing typed", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    mb.Key(key::Enter).Type(c.typed).Key(key::Enter).Key(key::Enter);
    if (c.beep) mb.Key(key::Enter);  // OK in the message
    mb.Key(key::Esc);                // the prompt again
    int variant = 1;
    std::string name, path = dir + "/";
    FileNamePrompt(variant, ".CKF", name, path);
    EXPECT_EQ(variant, -27);
    EXPECT_EQ(Text(14, 35, 12), std::string(12, ' '));
    EXPECT_EQ(Text(12, 22, 4), "Save");
    EXPECT_EQ(mb.bells > 0, c.beep);
  }
}

// Directory opens the selector: Esc there shows the prompt again; a chosen
// name returns at once with the path of the last listing.
TEST_F(FileSelectTest, PromptDirectoryButton) {
  Keys({key::Enter, key::Enter, key::Tab, key::Enter, key::Esc, key::Esc});
  int variant = -1;
  std::string name, path = dir;
  FileNamePrompt(variant, ".CKF", name, path);
  EXPECT_EQ(variant, -27);
  EXPECT_EQ(Text(12, 22, 4), "Load");

  Fresh();
  Keys({key::Enter, key::Enter, key::Tab, key::Enter});   // Directory
  Keys({key::Enter, key::Enter, key::Down, key::Enter});  // F02.CKF
  variant = -1;
  name.clear();
  path = dir;
  FileNamePrompt(variant, ".CKF", name, path);
  EXPECT_EQ(variant, -1);
  EXPECT_EQ(name, "F02.CKF");
  EXPECT_EQ(path, dir + "/");
}

// An empty path starts from the working directory; a typed "\" means "/".
TEST_F(FileSelectTest, PromptPaths) {
  mb.Key(key::Esc);
  int variant = -1;
  std::string name, path;
  FileNamePrompt(variant, ".CKF", name, path);
  std::string cwd = fs::current_path().string() + "/";
  EXPECT_EQ(path, cwd);

  Fresh();
  mb.Key(key::CtrlHome).Type("\\tmp\\forms").Key(key::Enter).Type("x").Key(key::Enter).Key(key::Enter);
  variant = -1;
  name.clear();
  path = dir;
  FileNamePrompt(variant, ".CKF", name, path);
  EXPECT_EQ(path, "/tmp/forms/");
  EXPECT_EQ(name, "x");

  // A relative path is taken from the working directory, ".." resolved.
  Fresh();
  mb.Key(key::CtrlHome).Type("forms/../sub").Key(key::Enter).Type("x").Key(key::Enter).Key(key::Enter);
  variant = -1;
  name.clear();
  path = dir;
  FileNamePrompt(variant, ".CKF", name, path);
  EXPECT_EQ(path, cwd + "sub/");

  // After a drive colon the prompt adds "/", the selector does not.
  Fresh();
  mb.Key(key::Esc);
  variant = -1;
  path = "A:";
  FileNamePrompt(variant, ".CKF", name, path);
  EXPECT_EQ(path, "A:/");
  Fresh();
  mb.Key(key::Esc);
  Selection s = Select("A:", "*.CKF");
  EXPECT_EQ(s.path, "A:");
  EXPECT_EQ(Text(7, 9, 3), "A: ");
}

// A path too long for its field is shown under "~" and still used whole.
TEST_F(FileSelectTest, LongPathUnderHome) {
  std::string deep = dir + "/forms-of-the-company/year-2024";
  fs::create_directories(deep);
  Touch(deep + "/deep.ckf");
  const char* oldHome = std::getenv("HOME");
  std::string saved = oldHome ? oldHome : "";
  setenv("HOME", dir.c_str(), 1);
  Keys({key::Enter, key::Enter, key::Enter});
  Selection s = Select(deep + "/", "*.ckf");
  if (oldHome) setenv("HOME", saved.c_str(), 1);
  else unsetenv("HOME");
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.file, "deep.ckf");
  EXPECT_EQ(s.path, deep + "/");
  EXPECT_EQ(Text(7, 9, 35), "~/forms-of-the-company/year-2024/  ");
}

// ---- path helpers ----------------------------------------------------------------

TEST(PathHelpers, WithBackslash) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"forms", "forms/"},
               {"forms\\", "forms/"}, {"/", "/"}, {"A:", "A:"}};
  for (auto c : cases) EXPECT_EQ(WithBackslash(c.in), c.out) << c.in;
}

TEST(PathHelpers, StripExtension) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"REPORT", "REPORT"},
               {"C:\\FORMS\\INVOICE.CKF", "C:\\FORMS\\INVOICE"},
               {"A:\\X.Y\\FILE", "A:\\X.Y\\FILE"},
               {"/home/u/x.y/file", "/home/u/x.y/file"},
               {"/home/u/invoice.ckf", "/home/u/invoice"},
               {"NAME.CKF and a word", "NAME"},
               {"", ""}};
  for (auto c : cases) EXPECT_EQ(StripExtension(c.in), c.out) << c.in;
}

}  // namespace
