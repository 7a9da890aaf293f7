// The file selector and the form-file name prompt over real temporary
// directories, driven by scripted keys; and the two path helpers.
#include <gtest/gtest.h>

#include <algorithm>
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

// The selector is 20 rows high with its list at the right, as many item
// columns as the longest name allows in a list 51 columns wide. Short names
// (up to 8 characters) take five columns of 9: box rows 3..22, columns
// 3..77; items from row 7, columns 27, 37, 47, 57 and 67, each a blank and
// the name; the path field at row 7 from column 8, the file pattern at row
// 11 from column 10.
TEST_F(FileSelectTest, ShortNamesFillAsManyColumnsAsFit) {
  mb.Key(key::Esc);
  Selection s = Select(dir + "/", "*.CKF");
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(s.path, dir + "/");
  EXPECT_EQ(s.spec, "*.CKF");
  EXPECT_EQ(s.file, "untouched");
  EXPECT_EQ(mb.LastPresented().At(3, 3) & 0xFF, 219);
  EXPECT_EQ(mb.LastPresented().At(22, 77) & 0xFF, 219);
  EXPECT_EQ(Text(5, 5, 12), " Which path?");
  EXPECT_EQ(Text(7, 8, 16), (dir + "/").substr(0, 16));
  EXPECT_EQ(Text(11, 10, 12), "*.CKF       ");
  EXPECT_EQ(Text(5, 26, 30), "Double Click/Space/<CR>=SELECT");
  EXPECT_EQ(Text(7, 27, 9), " F01.CKF ");
  EXPECT_EQ(Text(18, 27, 9), " F12.CKF ");
  EXPECT_EQ(Text(7, 37, 9), " F13.CKF ");
  EXPECT_EQ(Text(18, 37, 9), " F24.CKF ");
  EXPECT_EQ(Text(7, 47, 9), " F25.CKF ");
  EXPECT_EQ(Text(12, 47, 9), " F30.CKF ");
  EXPECT_EQ(Text(13, 47, 9), std::string(9, ' '));
  EXPECT_EQ(Text(7, 57, 19), std::string(19, ' '));
  EXPECT_EQ(Text(19, 6, 14), std::string(14, ' '));
}

// Down from the last name of a full page scrolls one column; Enter chooses
// and returns the name.
TEST_F(FileSelectTest, ScrollAndChoose) {
  fs::create_directory(dir + "/many");
  for (int i = 1; i <= 65; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "G%02d.CKF", i);
    Touch(dir + "/many/" + name);
  }
  Keys({key::Enter, key::Enter, key::Right, key::Right, key::Right, key::Right});  // G49
  for (int i = 0; i < 12; ++i) mb.Key(key::Down);                                   // G61
  mb.Key(key::Enter);
  Selection s = Select(dir + "/many/", "*.CKF");
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.file, "G61.CKF");
  EXPECT_EQ(Text(7, 27, 9), " G13.CKF ");
  EXPECT_EQ(Text(7, 67, 9), " G61.CKF ");
  EXPECT_EQ(Attr(7, 67), 15);
  EXPECT_EQ(Text(11, 67, 9), " G65.CKF ");
  EXPECT_EQ(Text(12, 67, 9), std::string(9, ' '));
}

// With no names the list has the two-column shape: box columns 2..78.
TEST_F(FileSelectTest, NoFilesFound) {
  mb.Key(key::Esc);
  Selection s = Select(dir + "/", "*.XYZ");
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(Text(19, 5, 14), "NO FILES found");
  EXPECT_EQ(Text(7, 26, 25), std::string(25, ' '));
  EXPECT_EQ(mb.LastPresented().At(22, 78) & 0xFF, 219);

  Fresh();
  mb.Key(key::Esc);
  Select(dir + "/missing/", "*.CKF");
  EXPECT_EQ(Text(19, 5, 14), "NO FILES found");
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
  EXPECT_EQ(Text(11, 10, 12), "*.*         ");
  EXPECT_EQ(Text(18, 37, 9), " F24.CKF ");
  EXPECT_EQ(Text(13, 47, 9), " note.txt");
  // 31 names: F01..F30 then note.txt (byte order)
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
  EXPECT_EQ(Text(7, 27, 9), " note.txt");
}

// An edited path (typed with "\", longer than the field shows) lists that
// directory; Cancel keeps the last listing's path and spec. A nine-character
// name takes four columns of 12 (box columns 2..78, items from column 26).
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
  EXPECT_EQ(Text(7, 26, 12), " inner.ckf  ");
  EXPECT_EQ(Text(7, 39, 12), std::string(12, ' '));
}

// The list takes the column count that cuts the fewest names (of those, the
// most columns): names of up to 24 characters in two columns of 25 (items
// from columns 26 and 52), longer ones in one column of 51 (a blank and up to
// 50 characters); only a name longer than that is cut in the middle with "~",
// keeping start and extension. Box columns 2..78 in both shapes.
TEST_F(FileSelectTest, ListShapeCutsOnlyWhatDoesNotFit) {
  const std::string fifty = "Blue-Harbor-Invoice-2026-Quarterly-Northern-Region";  // 50
  auto pad = [](const std::string& name, size_t width) {
    return (" " + name).append(width - std::min(width, name.size()), ' ');
  };
  auto wide = [&](const std::string& name) { return pad(name, 50); };
  auto half = [&](const std::string& name) { return pad(name, 24); };
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back("a" + std::to_string(10 + i) + ".ckf");
  std::vector<std::string> thirteen = twelve;
  thirteen.push_back("zBlue-Harbor-Invoice.ckf");  // 24
  std::vector<std::string> mixed(twelve.begin(), twelve.begin() + 6);
  for (const char* f : {"b-quarterly-invoice-2026.ckf", "c-Blue-Harbor-Invoice-2026-Quarterly-Northern-Region.ckf",
                        "d.ckf"})
    mixed.push_back(f);
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::pair<int, std::string>> cells;  // {row, text from column 26}
  } cases[] = {
      {"one long name in full in one wide column",
       {"Blue-Harbor-Invoice-2026-Quarterly.CKF"},
       {{7, wide("Blue-Harbor-Invoice-2026-Quarterly.CKF")}, {8, wide("")}}},
      {"names of 24 in full in two columns",
       thirteen,
       {{7, half("a11.ckf") + " " + half("zBlue-Harbor-Invoice.ckf")}, {18, half("a22.ckf") + " " + half("")}}},
      {"a name of 50 fits the wide column", {fifty, "a.ckf"}, {{7, wide(fifty)}, {8, wide("a.ckf")}}},
      {"many names, a few long ones: only those beyond 50 are cut",
       mixed,
       {{7, wide("a11.ckf")},
        {13, wide("b-quarterly-invoice-2026.ckf")},
        {14, wide("c-Blue-Harbor-Invoice-202~erly-Northern-Region.ckf")},
        {15, wide("d.ckf")},
        {16, wide("")}}},
      {"long names that differ only in the middle stay distinguishable",
       {"quarterly-report-for-harbor-AAAA-office-final-version-1.ckf",
        "quarterly-report-for-harbor-BBBB-office-final-version-1.ckf"},
       {{7, wide("quarterly-report-for-~A-office-final-version-1.ckf")},
        {8, wide("quarterly-report-for-~B-office-final-version-1.ckf")}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir + "/shape" + std::to_string(++n);
    fs::create_directory(folder);
    for (const std::string& f : c.files) Touch(folder + "/" + f);
    Fresh();
    mb.Key(key::Esc);
    Select(folder + "/", "*.*");
    for (const auto& [row, text] : c.cells) EXPECT_EQ(Text(row, 26, static_cast<int>(text.size())), text) << row;
    EXPECT_EQ(mb.LastPresented().At(22, 78) & 0xFF, 219);
  }
}

// Choosing a name returns it whole: one shown in full in the wide column, and
// ones cut in the middle (also those cut further to tell them apart).
TEST_F(FileSelectTest, ChosenCutNameReturnsFullName) {
  fs::create_directory(dir + "/long");
  const std::vector<std::string> files = {
      "Blue-Harbor-Invoice-2026-Quarterly.CKF",
      "quarterly-report-for-harbor-AAAA-office-final-version-1.ckf",
      "quarterly-report-for-harbor-BBBB-office-final-version-1.ckf"};
  for (const std::string& f : files) Touch(dir + "/long/" + f);
  for (int pick = 0; pick < 3; ++pick) {
    SCOPED_TRACE(files[pick]);
    Fresh();
    Keys({key::Enter, key::Enter});
    for (int i = 0; i < pick; ++i) mb.Key(key::Down);
    mb.Key(key::Enter);
    Selection s = Select(dir + "/long/", "*.*");
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.file, files[pick]);
  }
}

// UTF-8 names show in code page 437 (e acute is 130); two names that would
// show alike (characters without a code show as "?") are told apart, and the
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
  EXPECT_EQ(Text(7, 26, 12), " caf\x82.ckf   ");
  EXPECT_EQ(Text(8, 26, 12), " snow?~1.ckf");
  EXPECT_EQ(Text(9, 26, 12), " snow?~2.ckf");
}

// ---- the form-file name prompt ------------------------------------------------

// Load prompt geometry: box columns 2..78, rows 7..18; the path field on
// row 10 and the name field on row 14, columns 5..76.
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
               {"an impossible name shows dialog 911", "..", true},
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
    EXPECT_EQ(Text(14, 5, 72), std::string(72, ' '));
    EXPECT_EQ(Text(12, 7, 4), "Save");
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
  EXPECT_EQ(Text(12, 7, 4), "Load");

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
  EXPECT_EQ(Text(7, 7, 3), "A: ");
}

// A path too long for its field is shown under "~" (the field scrolls for
// the rest) and still used whole.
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
  EXPECT_EQ(Text(7, 8, 16), "~/forms-of-the-c");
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
