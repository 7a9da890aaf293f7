// Long, mixed-case and UTF-8 file names through the editor: the name
// prompt's wide fields that scroll, the title row, and the quick save
// (Ctrl-S) with the cases in which it asks first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/file_commands.h"
#include "commands/screen_frame.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/memory_backend.h"
#include "console/system.h"
#include "editor/main_loop.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class FileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettingsDir = SettingsDir;
    SettingsDir = dir.string();
    SetDiskLocaleForTest("C.UTF-8");
    ResetConsole();
    char program[] = "cobalt-k";
    char* argv[] = {program, nullptr};
    StartUp(1, argv);
    form.FormPath = dir.string() + "/";
  }
  void TearDown() override {
    SetDiskLocaleForTest("");
    SettingsDir = savedSettingsDir;
  }

  // Runs one editor command; false when the script ran out inside it (a
  // dialog was waiting for an answer).
  bool Command(int key) {
    try {
      RunCommand(key);
      return true;
    } catch (const ScriptEnd&) {
      return false;
    }
  }
  // Answers the save prompt: the path as shown, the name field cleared and
  // typed, OK.
  void TypeName(const std::string& name) {
    mb.Key(key::Enter).Key(key::CtrlHome).Type(name).Key(key::Enter).Key(key::Enter);
  }
  bool ScreenShows(const std::string& text) {
    for (int r = 1; r <= Screen().rows; ++r)
      if (ReadScreenText(r, 1, 80).find(text) != std::string::npos) return true;
    return false;
  }
  std::string CommandLine() { return ReadScreenText(win.WindowBottom + 2, 1, 80); }
  // A form file on disk, loaded as the open form, then changed in memory.
  void LoadChangedForm(const std::string& name) {
    PutGridText(form.FormGrid, 1, 1, "as saved");
    WriteFile(dir / name, FormFileBytes());
    ASSERT_TRUE(LoadFormFromPath((dir / name).string()));
    PutGridText(form.FormGrid, 1, 1, "changed ");
    form.FormChanged = true;
  }
  // Gives a file a modification time one minute off, as an outside edit would.
  static void Touch(const fs::path& p) {
    fs::last_write_time(p, fs::last_write_time(p) - std::chrono::minutes(1));
  }

  test::ScratchDir scratch{"names"};
  fs::path dir = scratch.path;
  std::string savedSettingsDir;
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

// ---- the title row ------------------------------------------------------------

// Row 2 as it should stand: arrows at the ends, the line in the screen
// colour, and `name` (code page 437) in colour 112 from `from`; a name of up
// to 12 characters in the 12-cell title area at column 35.
void ExpectTitleRow(const std::string& name, int from) {
  std::string want(80, '\xC4');
  want[0] = want[79] = '\x18';
  int start = from, length = static_cast<int>(name.size());
  if (length <= 12) {
    start = 35;
    length = 12;
  }
  std::string slot = name;
  slot.resize(length, ' ');
  want.replace(start - 1, length, slot);
  EXPECT_EQ(ReadScreenText(2, 1, 80), want);
  for (int c = 2; c <= 79; ++c) {
    const bool inSlot = c >= start && c < start + length;
    ASSERT_EQ(Screen().At(2, c) >> 8, inSlot ? 112 : ed.NormalColour) << "column " << c;
  }
}

TEST_F(FileNamesTest, TitleRowShowsTheWholeNameCentredOnTheTitleArea) {
  const std::string seventyEight = "Q" + std::string(73, 'x') + ".ckf";
  const std::string hundred = "Report-" + std::string(89, 'y') + ".ckf";
  struct Case {
    std::string disk, shown;
    int from;
  } cases[] = {
      {"", "", 35},
      {"INV.CKF", "INV.CKF", 35},
      {"ABCDEFGH.CKF", "ABCDEFGH.CKF", 35},
      {"INV1004-RECOVERED.CKF", "INV1004-RECOVERED.CKF", 30},          // 21: 30..50
      {"blue-harbor-invoice-2026.ckf", "blue-harbor-invoice-2026.ckf", 27},  // 28: 27..54
      {"Gr\xC3\xB6\xC3\x9F" "e-\xC3\x9C" "bersicht-2026.ckf", "Gr\x94\xE1" "e-\x9A" "bersicht-2026.ckf",
       29},
      {seventyEight, seventyEight, 2},                                // the whole row
      {hundred, "Report-" + std::string(32, 'y') + "~" + std::string(34, 'y') + ".ckf", 2},
      {"INV.CKF", "INV.CKF", 35},  // after a long name nothing of it is left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disk);
    form.FormFileName = c.disk;
    WriteTitleRow();
    ExpectTitleRow(c.shown, c.from);
  }
}

// ---- the name prompt --------------------------------------------------------------

// A name longer than the 72-cell field is typed in full: the field scrolls
// (showing its last 71 characters and the cursor cell after them), and the
// file gets the whole name, UTF-8 on disk.
TEST_F(FileNamesTest, NameLongerThanTheFieldIsTypedInFull) {
  std::string typed = "Blue-Harbor-Invoice-2026-for-the-Northern-District-Office-caf\x82";
  while (typed.size() < 100) typed += "-Final";
  typed.resize(100);
  form.FormChanged = true;
  const std::string onDisk = Cp437ToDiskName(typed) + ".CKF";
  // First a look at the field while the name is being typed.
  mb.Key(key::Enter).Key(key::CtrlHome).Type(typed);
  EXPECT_FALSE(Command(key::F2));
  const int row = 14;
  EXPECT_EQ(ReadScreenText(row, 5, 72), typed.substr(29) + " ");
  EXPECT_EQ(Screen().At(row, 5) >> 8, 15);  // the field being edited
  EXPECT_EQ(ReadScreenText(row, 4, 1), "\xB3");
  EXPECT_EQ(ReadScreenText(row, 77, 1), "\xB3");
  EXPECT_EQ(Screen().cursorCol, 76);
  // Then the whole answer.
  mb = MemoryBackend();
  TypeName(typed);
  ASSERT_TRUE(Command(key::F2));
  EXPECT_EQ(form.FormFileName, onDisk);
  EXPECT_EQ(ReadFile(dir / onDisk), FormFileBytes());
  EXPECT_FALSE(form.FormChanged);
}

// The name field holds the longest name a directory entry takes (255 bytes)
// and refuses more with the bell; a name that would be too long with the
// default extension is refused by the prompt (dialog 911) and asked again,
// and a name at the limit saves.
TEST_F(FileNamesTest, NamesUpToTheLimitSave) {
  form.FormChanged = true;
  TypeName(std::string(300, 'b'));
  mb.Key(key::Enter);  // OK in the invalid-name message
  TypeName(std::string(251, 'a') + ".ckf");
  ASSERT_TRUE(Command(key::F2));
  EXPECT_EQ(mb.bells, 45 + 1);  // 45 refused characters, the message's beep
  const std::string longest = std::string(251, 'a') + ".ckf";
  EXPECT_EQ(form.FormFileName, longest);
  EXPECT_EQ(ReadFile(dir / longest), FormFileBytes());
  std::error_code tooLong;
  EXPECT_FALSE(fs::exists(dir / (std::string(255, 'b') + ".CKF"), tooLong));
  // Saved again onto itself (the replace question), through the safe save.
  PutGridText(form.FormGrid, 1, 1, "again");
  mb.Key(key::Enter).Key(key::Enter).Key(key::Enter).Key(key::Enter);
  ASSERT_TRUE(Command(key::F2));
  EXPECT_EQ(ReadFile(dir / longest), FormFileBytes());
}

// ---- Ctrl-S -----------------------------------------------------------------------

// A form loaded from its file is written at once: no dialog (the script is
// empty, so any question would end the run), the bytes on disk, and
// "Saved NAME" on the command line until the next key.
TEST_F(FileNamesTest, QuickSaveWritesANamedFormAtOnce) {
  LoadChangedForm("Quarterly Report.ckf");
  ASSERT_TRUE(Command(key::CtrlS));
  EXPECT_EQ(ReadFile(dir / "Quarterly Report.ckf"), FormFileBytes());
  EXPECT_FALSE(form.FormChanged);
  EXPECT_EQ(CommandLine().substr(0, 57), " Saved Quarterly Report.ckf" + std::string(30, ' '));

  // Saved again at once: the stamp of the last save is the one kept.
  PutGridText(form.FormGrid, 2, 1, "more");
  ASSERT_TRUE(Command(key::CtrlS));
  EXPECT_EQ(ReadFile(dir / "Quarterly Report.ckf"), FormFileBytes());

  // The next key puts the command line back.
  mb.Key(key::Down);
  test::RunEditorPasses();
  EXPECT_EQ(CommandLine().substr(25, 25), "F9=<\xDA>  F10=<\xB0> '/'=Menus");
}

// A new form has no name yet: Ctrl-S runs the save prompt; after that save
// the next Ctrl-S asks nothing.
TEST_F(FileNamesTest, QuickSaveOfANewFormPrompts) {
  PutGridText(form.FormGrid, 1, 1, "new");
  form.FormChanged = true;
  EXPECT_FALSE(Command(key::CtrlS));
  EXPECT_TRUE(ScreenShows("Save to which path?"));

  mb = MemoryBackend();
  TypeName("Fresh-Start");
  ASSERT_TRUE(Command(key::CtrlS));
  EXPECT_EQ(ReadFile(dir / "Fresh-Start.CKF"), FormFileBytes());
  EXPECT_EQ(CommandLine().substr(0, 23), " Saved Fresh-Start.CKF ");

  PutGridText(form.FormGrid, 1, 1, "newer");
  ASSERT_TRUE(Command(key::CtrlS));
  EXPECT_EQ(ReadFile(dir / "Fresh-Start.CKF"), FormFileBytes());
}

// Ctrl-S asks (the F2 prompt, then the replace question) when the file was
// changed, replaced or removed on disk since the load, when it is a plain
// text file, and after fill-out; nothing is written before the answers.
TEST_F(FileNamesTest, QuickSaveAsksWhenTheFileIsNotAsLoaded) {
  struct Case {
    const char* name;
    void (*outside)(const fs::path&);
  } cases[] = {
      {"changed on disk",
       [](const fs::path& p) {
         WriteFile(p, "edited elsewhere");
         Touch(p);
       }},
      {"touched on disk", [](const fs::path& p) { Touch(p); }},
      {"removed", [](const fs::path& p) { fs::remove(p); }},
      {"filled out", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const fs::path file = dir / "Shared.ckf";
    LoadChangedForm("Shared.ckf");
    if (c.outside) c.outside(file);
    else form.FilledOut = true;
    const std::string before = fs::exists(file) ? ReadFile(file) : "(none)";
    EXPECT_FALSE(Command(key::CtrlS));
    EXPECT_TRUE(ScreenShows("Save to which path?"));
    EXPECT_EQ(fs::exists(file) ? ReadFile(file) : "(none)", before);
    EXPECT_TRUE(form.FormChanged);
  }

  // Answered: the prompt as it stands, then Yes to the replace question.
  SetUp();
  LoadChangedForm("Shared.ckf");
  WriteFile(dir / "Shared.ckf", "edited elsewhere");
  Touch(dir / "Shared.ckf");
  mb.Key(key::Enter).Key(key::Enter).Key(key::Enter);  // path, name, OK
  EXPECT_FALSE(Command(key::CtrlS));
  EXPECT_TRUE(ScreenShows("Shared.ckf was changed on disk since you loaded it. Replace it?"));
  EXPECT_EQ(ReadFile(dir / "Shared.ckf"), "edited elsewhere");
  mb = MemoryBackend();
  mb.Key(key::Enter).Key(key::Enter).Key(key::Enter).Key(key::Enter);
  ASSERT_TRUE(Command(key::CtrlS));
  EXPECT_EQ(ReadFile(dir / "Shared.ckf"), FormFileBytes());
  EXPECT_EQ(CommandLine().substr(0, 18), " Saved Shared.ckf ");
}

// A name given on the command line for a file that does not exist yet is
// saved at once while there is still nothing of that name; once something
// appears under it, Ctrl-S asks.
TEST_F(FileNamesTest, QuickSaveOfANewNameFromTheCommandLine) {
  std::string path = (dir / "Brand-New-Letter.ckf").string();
  char program[] = "cobalt-k";
  char* argv[] = {program, path.data(), nullptr};
  ResetConsole();
  StartUp(2, argv);
  PutGridText(form.FormGrid, 1, 1, "Dear");
  form.FormChanged = true;
  ASSERT_TRUE(Command(key::CtrlS));
  EXPECT_EQ(ReadFile(path), FormFileBytes());
  EXPECT_EQ(CommandLine().substr(0, 30), " Saved Brand-New-Letter.ckf   ");

  std::string other = (dir / "Other.ckf").string();
  char* argv2[] = {program, other.data(), nullptr};
  ResetConsole();
  StartUp(2, argv2);
  WriteFile(dir / "Other.ckf", "appeared meanwhile");
  EXPECT_FALSE(Command(key::CtrlS));
  EXPECT_TRUE(ScreenShows("Save to which path?"));
  EXPECT_EQ(ReadFile(dir / "Other.ckf"), "appeared meanwhile");
}

// A plain text file loaded as a form is not turned into a form file without
// the replace question.
TEST_F(FileNamesTest, QuickSaveAsksBeforeReplacingATextFile) {
  WriteFile(dir / "notes.txt", "HELLO\r\nWORLD\r\n");
  ASSERT_TRUE(LoadFormFromPath((dir / "notes.txt").string()));
  form.FormChanged = true;
  EXPECT_FALSE(Command(key::CtrlS));
  EXPECT_TRUE(ScreenShows("Save to which path?"));
  EXPECT_EQ(ReadFile(dir / "notes.txt"), "HELLO\r\nWORLD\r\n");
}

// ---- cutting names ----------------------------------------------------------------

TEST(CutInMiddle, KeepsStartEndAndExtension) {
  struct Case {
    const char* name;
    int width, shift;
    const char* cut;
  } cases[] = {
      {"short.ckf", 24, 0, "short.ckf"},
      {"exactly-twenty-four.ckf1", 24, 0, "exactly-twenty-four.ckf1"},
      {"blue-harbor-invoice-2026-final.ckf", 24, 0, "blue-harbor-~6-final.ckf"},
      {"blue-harbor-invoice-2026-final.ckf", 24, 3, "blue-harb~2026-final.ckf"},
      {"no-extension-at-all-in-this-name", 12, 0, "no-ext~-name"},
      {"a.verylongextensionthatdoesnotfit", 12, 0, "a.very~otfit"},
      {"abcdefghijklmnopqrstuvwxyz.ckf", 12, 10, ""},  // no start would be left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutInMiddle(c.name, c.width, c.shift), c.cut);
  }
}

}  // namespace
