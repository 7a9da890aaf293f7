// The Options dialog and its Colors and Date & Time sub-dialogs, the
// configuration file they rewrite, the printer-codes display and the
// companion-program hand-over, on the in-memory console.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/dialog.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "support.h"
#include "commands/options.h"

namespace {

namespace fs = std::filesystem;

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(true); }
  void TearDown() override {
    fs::current_path(savedDir);
    SettingsDir = savedSettingsDir;
  }

  // A new run on a colour or monochrome display, in an empty scratch directory.
  void Fresh(bool colour) {
    mb = MemoryBackend(50, colour);
    ResetConsole();
    MouseReset();
    InitEditorState();
    Config = DefaultConfig(static_cast<uint8_t>(ed.NormalColour));
    ResetPrinterCodes();
    savedSettingsDir = SettingsDir;
    SettingsDir.clear();
    fs::current_path(scratch.path);
    for (const auto& entry : fs::directory_iterator(scratch.path)) fs::remove_all(entry.path());
  }

  void Keys(const std::vector<int>& keys) {
    for (int k : keys) mb.Key(k);
  }
  // From the sequence field to button `n` of the Options dialog, pressed.
  void PressOptionsButton(int n) {
    Keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    for (int i = 1; i < n; ++i) mb.Key(key::Tab);
    mb.Key(key::Enter);
  }
  // Runs the Options dialog as the editor does; returns the lines result.
  int RunOptions(std::string& sequence) {
    int lines = win.WindowBottom;
    OptionsDialog(sequence, lines);
    return lines;
  }
  int RunOptions() {
    std::string sequence = form.Header.SequenceNumber;
    return RunOptions(sequence);
  }

  // Characters of row `r` of the screen as last shown, from column `c`.
  std::string Shown(int r, int c, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i)
      text.push_back(static_cast<char>(mb.LastPresented().At(r, c + i) & 0xFF));
    return text;
  }
  bool ShownAnywhere(const std::string& text) const {
    for (int r = 1; r <= mb.LastPresented().rows; ++r)
      if (Shown(r, 1, 80).find(text) != std::string::npos) return true;
    return false;
  }
  std::string ConfigFile() const { return test::ReadFile(scratch.path / kConfigFileName); }

  static inline test::ScratchDir scratch{"options"};
  fs::path savedDir = fs::current_path();
  std::string savedSettingsDir;
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

// The lines result for each way out of the Options dialog.
TEST_F(OptionsTest, LinesResult) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int lines;
  };
  const int E = key::Enter, T = key::Tab, D = key::Down;
  const Case cases[] = {
      {"OK keeps 25", {E, E, E, E, E, E, E}, 25},
      {"43 chosen", {E, E, E, D, E, E, E, E}, 43},
      {"50 chosen", {E, E, E, D, D, E, E, E, E}, 50},
      {"Esc", {key::Esc}, -1},
      {"Cancel button", {E, E, E, E, E, E, T, E}, -1},
      {"Date & Time cancelled", {E, E, E, D, E, E, E, T, T, T, E, key::Esc}, 23},
      {"Colors, then done", {E, E, E, D, E, E, E, T, T, E, key::Enter}, 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(true);
    Keys(c.keys);
    EXPECT_EQ(RunOptions(), c.lines);
    EXPECT_TRUE(mb.ScriptDone());
  }
}

// The dialogs start from the screen lines and the configuration as they
// stand, so confirming changes only what the user changed.
TEST_F(OptionsTest, DialogsStartFromTheCurrentSettings) {
  const int E = key::Enter, D = key::Down, T = key::Tab;
  struct Case {
    const char* name;
    char suppress, thousands;
    int windowBottom;
    std::vector<int> keys;
    int lines;
    char suppressAfter, thousandsAfter;
  };
  const Case cases[] = {
      {"OK with both boxes clear", '1', '1', 23, {E, E, E, E, E, E, E}, 25, '1', '1'},
      {"OK with both boxes ticked", '2', '2', 23, {E, E, E, E, E, E, E}, 25, '2', '2'},
      {"OK on 43 lines", '1', '2', 41, {E, E, E, E, E, E, E}, 43, '1', '2'},
      {"OK on 50 lines", '2', '1', 48, {E, E, E, E, E, E, E}, 50, '2', '1'},
      {"only the lines changed", '1', '1', 23, {E, E, E, D, E, E, E, E}, 43, '1', '1'},
      {"only the zeros box changed", '2', '2', 23, {E, E, E, E, key::Space, E, E, E}, 25, '1',
       '2'},
      {"Date & Time confirmed", '1', '2', 23, {E, E, E, E, E, E, T, T, T, E, E, E, T, E}, 25,
       '1', '2'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(true);
    Config.SuppressZeros = c.suppress;
    Config.ThousandsSeparator = c.thousands;
    Keys(c.keys);
    std::string sequence = form.Header.SequenceNumber;
    int lines = c.windowBottom;
    OptionsDialog(sequence, lines);
    EXPECT_TRUE(mb.ScriptDone());
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(Config.SuppressZeros, c.suppressAfter);
    EXPECT_EQ(Config.ThousandsSeparator, c.thousandsAfter);
  }

  // The Date & Time dialog shows the stored date format, time format and
  // language, and OK keeps them; a stored date format outside 0-9 shows as
  // the first-run choice.
  struct DateCase {
    char date, language, time;
    char dateAfter, timeAfter;
  };
  const DateCase dateCases[] = {
      {'5', 'F', '2', '5', '2'}, {'0', 'D', '1', '0', '1'}, {'9', 'I', 0, '9', '2'},
      {'x', 'E', '1', '1', '1'},
  };
  for (const DateCase& c : dateCases) {
    SCOPED_TRACE(std::string("date format ") + c.date);
    Fresh(true);
    Config.DateFormat = c.date;
    Config.Language = c.language;
    Config.TimeFormat = c.time;
    PressOptionsButton(4);
    Keys({E, E, T, E});
    EXPECT_EQ(RunOptions(), 25);
    EXPECT_TRUE(mb.ScriptDone());
    EXPECT_EQ(Config.DateFormat, c.dateAfter);
    EXPECT_EQ(Config.Language, c.language);
    EXPECT_EQ(Config.TimeFormat, c.timeAfter);
  }

  // Settings read from CB.cfg at start-up: choosing 43 lines keeps the
  // stored formula flags and date format in the file.
  Fresh(true);
  std::string bytes = ConfigBytes(Config);
  bytes[48] = '3';
  bytes[51] = '1';
  bytes[52] = '1';
  test::WriteFile(scratch.path / kConfigFileName, bytes);
  ASSERT_TRUE(LoadSettings());
  Keys({E, E, E, D, E, E, E, E});
  EXPECT_EQ(RunOptions(), 43);
  const std::string after = ConfigFile();
  ASSERT_EQ(after.size(), 172u);
  EXPECT_EQ(after[48], '3');
  EXPECT_EQ(after[51], '1');
  EXPECT_EQ(after[52], '1');
}

// Sequence text and the two names come back; names in capitals, 8 characters.
TEST_F(OptionsTest, SequenceAndNamesRoundTrip) {
  form.FormChanged = false;
  mb.Type("1234567890").Key(key::Enter).Type("help").Key(key::Enter).Type("logo");
  Keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
  std::string sequence = form.Header.SequenceNumber;
  RunOptions(sequence);
  EXPECT_EQ(sequence, "1234567890");
  EXPECT_EQ(form.Header.HelpFormName, "HELP    ");
  EXPECT_EQ(form.Header.PcxName, "LOGO    ");
  EXPECT_FALSE(form.FormChanged);

  // The next time the fields show what the form holds.
  mb.Key(key::Esc);
  sequence = "0000000007";
  EXPECT_EQ(RunOptions(sequence), -1);
  EXPECT_EQ(Shown(mb.LastPresented().cursorRow, mb.LastPresented().cursorCol, 10), "0000000007");
  EXPECT_TRUE(ShownAnywhere("HELP    "));
  EXPECT_EQ(sequence, "0000000007");
}

// A name with a path in it is refused with the invalid-name notice and the
// Options dialog comes back with the old name in the field, for the user to
// enter it again; the other answers are kept, and only the confirmed second
// round is stored.
TEST_F(OptionsTest, NamesWithPathsAreRefused) {
  const char* bad[] = {"../x", "a/b", "a\\b", "..", "x..y"};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    for (bool toTheNotice : {true, false}) {
      Fresh(true);
      form.Header.HelpFormName = "OLD     ";
      form.Header.PcxName = "PIC     ";
      mb.Key(key::Enter).Type(name);
      Keys({key::Enter, key::Enter, key::Down, key::Enter, key::Enter, key::Enter, key::Enter});
      long bells = mb.bells;
      if (toTheNotice) {
        EXPECT_THROW(RunOptions(), ScriptEnd);
        EXPECT_TRUE(ShownAnywhere(" is an invalid file name.  Please re-enter it."));
        EXPECT_GT(mb.bells, bells);
        continue;
      }
      mb.Key(key::Enter);  // the notice
      PressOptionsButton(1);
      EXPECT_EQ(RunOptions(), 43);
      EXPECT_TRUE(mb.ScriptDone());
      EXPECT_EQ(form.Header.HelpFormName, "OLD     ");
      EXPECT_EQ(form.Header.PcxName, "PIC     ");
    }
  }

  // The name entered again is taken; a cancelled second round stores nothing.
  Fresh(true);
  mb.Key(key::Enter).Type("a/b");
  Keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
  mb.Key(key::Enter);  // the notice
  mb.Key(key::Enter).Type("good");
  Keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
  EXPECT_EQ(RunOptions(), 25);
  EXPECT_EQ(form.Header.HelpFormName, "GOOD    ");
  EXPECT_TRUE(fs::exists(scratch.path / kConfigFileName));

  Fresh(true);
  mb.Key(key::Enter).Type("a/b");
  Keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
  mb.Key(key::Enter).Key(key::Esc);
  EXPECT_EQ(RunOptions(), -1);
  EXPECT_FALSE(fs::exists(scratch.path / kConfigFileName));
}

// Confirming rewrites the first 172 bytes of CB.cfg and keeps what follows;
// cancelling writes nothing.
TEST_F(OptionsTest, ConfigurationFileRewritten) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<char>(i + 3));
  test::WriteFile(scratch.path / kConfigFileName, bytes);
  ASSERT_TRUE(LoadSettings());

  mb.Key(key::Esc);
  RunOptions();
  EXPECT_EQ(ConfigFile(), bytes);

  PressOptionsButton(1);
  RunOptions();
  std::string after = ConfigFile();
  ASSERT_EQ(after.size(), 200u);
  EXPECT_EQ(after.substr(172), bytes.substr(172));
  EXPECT_EQ(after.substr(0, 51), bytes.substr(0, 51));
  // Flags other than "2" show as clear boxes and are stored as "1".
  EXPECT_EQ(after[51], '1');
  EXPECT_EQ(after[52], '1');
  EXPECT_EQ(after.substr(53, 119), bytes.substr(53, 119));
}

// Date & Time: the chosen format, language and time reach the record and the
// file; cancelling it stores nothing, not even the Options answers.
TEST_F(OptionsTest, DateAndTimeFormats) {
  form.Header.HelpFormName = "OLD     ";
  mb.Key(key::Enter).Type("new");
  Keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
  Keys({key::Tab, key::Tab, key::Tab, key::Enter});
  Keys({key::Down, key::Down, key::Enter, key::Down, key::Enter, key::Esc});
  std::string sequence = form.Header.SequenceNumber;
  int lines = 23;
  OptionsDialog(sequence, lines);
  EXPECT_EQ(lines, 23);
  EXPECT_EQ(form.Header.HelpFormName, "OLD     ");
  EXPECT_EQ(Config.DateFormat, '1');
  EXPECT_FALSE(fs::exists(scratch.path / kConfigFileName));

  struct Case {
    const char* name;
    std::vector<int> keys;  // inside the Date & Time dialog
    char date, language, time;
  };
  const Case cases[] = {
      {"Monday May 25, 24-hour, German", {key::Down, key::Down, key::Enter, key::Down, key::Enter,
                                          key::Down, key::Enter}, '3', 'D', '2'},
      {"defaults confirmed", {key::Enter, key::Enter, key::Tab, key::Enter}, '1', 0, '1'},
      {"last format, Italian", {key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
                                key::Down, key::Down, key::Enter, key::Enter, 'I', key::Enter},
       '9', 'I', '1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(true);
    Config.TimeFormat = '1';
    PressOptionsButton(4);
    Keys(c.keys);
    EXPECT_EQ(RunOptions(), 25);
    EXPECT_EQ(Config.DateFormat, c.date);
    EXPECT_EQ(Config.Language, c.language);
    EXPECT_EQ(Config.TimeFormat, c.time);
    std::string file = ConfigFile();
    ASSERT_EQ(file.size(), 172u);
    EXPECT_EQ(file[48], c.date);
    EXPECT_EQ(file[49], c.language);
    EXPECT_EQ(file[50], c.time);
  }
}

// The further date formats and the Numbers & Currency dialog go into the
// office settings file; CB.cfg keeps the date format it had.
TEST_F(OptionsTest, OfficeSettingsFromTheirDialogs) {
  const int E = key::Enter, D = key::Down, T = key::Tab;
  auto Run = [&](int step) {
    try {
      return RunOptions();
    } catch (const ScriptEnd&) {
      ADD_FAILURE() << "step " << step << " waited for more keys";
      return -2;
    }
  };
  Fresh(true);
  Config.DateFormat = '5';
  PressOptionsButton(4);
  Keys({D, D, D, D, D, E, E, T, E});  // from "25 May 1992" down to dd.mm.yyyy
  EXPECT_EQ(Run(1), 25);
  EXPECT_EQ(Config.office.date, ExtraDate::DotDmy);
  EXPECT_EQ(ConfigFile()[48], '5');
  EXPECT_EQ(LoadOfficeSettings().date, ExtraDate::DotDmy);

  // The dialog shows the chosen further format; a format of the ten ends it.
  Fresh(true);
  Config.DateFormat = '5';
  Config.office.date = ExtraDate::Iso;
  PressOptionsButton(4);
  Keys({key::Up, key::Up, key::Up, key::Up, E, E, T, E});  // yyyy-mm-dd up to the ninth
  EXPECT_EQ(Run(2), 25);
  EXPECT_EQ(Config.office.date, ExtraDate::None);
  EXPECT_EQ(Config.DateFormat, '8');

  Fresh(true);
  PressOptionsButton(5);
  mb.Key(D).Key(E).Key(key::Space).Key(E).Key(key::CtrlHome).Type("EUR").Key(E).Key(D).Key(E).Key(E);
  EXPECT_EQ(Run(3), 25);
  EXPECT_EQ(Config.office.numberStyle, NumberStyle::Comma);
  EXPECT_TRUE(Config.office.leadingMinus);
  EXPECT_EQ(Config.office.currency, "EUR");
  EXPECT_TRUE(Config.office.currencyAfter);
  EXPECT_EQ(LoadOfficeSettings(), Config.office);
  EXPECT_EQ(ConfigFile().size(), 172u);

  // A symbol that cannot be used beeps and shows the dialog again.
  Fresh(true);
  const long bells = mb.bells;
  PressOptionsButton(5);
  mb.Key(E).Key(E).Key(key::CtrlHome).Type("12").Key(E).Key(E).Key(E);
  mb.Key(E).Key(E).Key(key::CtrlHome).Type("\x9C").Key(E).Key(E).Key(E);
  EXPECT_EQ(Run(4), 25);
  EXPECT_GT(mb.bells, bells);
  EXPECT_EQ(Config.office.currency, "\x9C");
  fs::remove(scratch.path / kOfficeSettingsFileName);
}

// ColourAttribute and the F1/F2/F3 steps of the colour box.
TEST_F(OptionsTest, ColourSteps) {
  EXPECT_EQ(ColourAttribute(15, 1), 31);
  EXPECT_EQ(ColourAttribute(31, 1), 128 + 31);
  EXPECT_EQ(ColourAttribute(4, 15), 4 + 7 * 16);

  struct Case {
    const char* name;
    bool colourDisplay;
    int start;
    std::vector<int> keys;
    int leave;
    int colour;
    bool bright;
  };
  const std::vector<int> f1x16(16, key::F1), f2x8(8, key::F2);
  const Case cases[] = {
      {"F1 steps the foreground", true, 31, {key::F1}, key::Enter, 16, false},
      {"F1 sixteen times", true, 31, f1x16, key::Enter, 31, false},
      {"F2 steps the background", true, 31, {key::F2}, key::Enter, 15 + 32, false},
      {"F2 eight times", true, 31, f2x8, key::Enter, 31, false},
      {"F3 bright backgrounds", true, 31, {key::F3}, key::Enter, 128 + 31, true},
      {"F3 twice", true, 31, {key::F3, key::F3}, key::Enter, 31, false},
      {"F3 on a monochrome display", false, 15, {key::F3}, key::Enter, 15, false},
      {"Esc keeps the steps", true, 31, {key::F1, key::F1}, key::Esc, 17, false},
      {"right button leaves", true, 31, {key::F2}, key::MouseRight, 15 + 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(c.colourDisplay);
    ed.NormalColour = c.start;
    Keys(c.keys);
    mb.Key(c.leave);
    ColourDialog(23);
    EXPECT_EQ(ed.NormalColour, c.colour);
    EXPECT_EQ(Config.ScreenColour, c.colour);
    EXPECT_EQ(Config.BrightBackground != 0, c.bright);
    EXPECT_EQ(Screen().brightBackground, c.bright);
  }
}

// With bright backgrounds on, F1 keeps the foreground in 16-31 (high bit set).
TEST_F(OptionsTest, BrightForegroundsStayBright) {
  ed.NormalColour = 31;
  Keys(std::vector<int>(1, key::F3));
  for (int i = 0; i < 16; ++i) mb.Key(key::F1);
  mb.Key(key::Enter);
  ColourDialog(23);
  EXPECT_EQ(ed.NormalColour, 128 + 31);
}

// The box, its sample in the colour being chosen, clicks on the key line, and
// the screen put back afterwards.
TEST_F(OptionsTest, ColourBoxLayoutAndClicks) {
  ed.NormalColour = 31;
  WriteText(12, 20, 7, "underneath");
  Flush();
  ScreenModel before = Screen();
  // h = 12: the key line is row 15.
  mb.Click(15, 12).Click(15, 31).Click(10, 40).Click(15, 66);
  ColourDialog(23);
  const ScreenModel& s = mb.LastPresented();
  EXPECT_NE(Shown(7, 8, 65).find(" Change Colors "), std::string::npos);
  EXPECT_EQ(Shown(15, 11, 4), "\xB3" "F1\xB3");
  EXPECT_EQ(Shown(15, 65, 6), "\xB3" "Done\xB3");
  EXPECT_EQ(Shown(17, 10, 62), "Changing palettes may cause temporary blinking. Done=fixes it.");
  EXPECT_NE(Shown(9, 15, 80 - 15).find(" Sample Window:  ABCD \xDA \xC9 \xB1 \xDD \xDF "),
            std::string::npos);
  EXPECT_EQ(s.At(9, 15) >> 8, 32);  // F1 then F2 from 31
  EXPECT_EQ(s.At(13, 65) >> 8, 32);
  EXPECT_EQ(s.At(18, 74) >> 8, 8);       // the shadow
  EXPECT_EQ(ed.NormalColour, 32);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(Screen().At(r, c), before.At(r, c)) << r << "," << c;
}

// The printer codes: descriptions with their key labels, the codes beside them.
TEST_F(OptionsTest, PrinterCodesDisplay) {
  std::string file(1024, '\0');
  auto put = [&](size_t offset, const std::string& text) { file.replace(offset, text.size(), text); };
  put(1, "Office laser codes");
  put(22, "Heading");
  put(32, "Bold on");            // entry 1, Alt-1
  put(32 + 19 * 10, "Last Alt");  // entry 20, Alt-F10
  put(32 + 20 * 10, "Small");     // entry 21, Shift-F1
  put(32 + 29 * 10, "Final");     // entry 30, Shift-F10
  put(512 + 1, "Office laser codes");  // the codes block's title, often the same
  put(512 + 32, "\x1b(s3B");
  test::WriteFile(scratch.path / kPrinterCodesFileName, file);

  mb.Key('x');
  PrinterCodesViewer();
  EXPECT_TRUE(mb.ScriptDone());
  EXPECT_NE(Shown(1, 1, 80).find("Printer control codes in CB-Ptr.Xfg  Press any key to continue. . ."),
            std::string::npos);
  EXPECT_EQ(Shown(1, 1, 1), "\xC9");
  EXPECT_EQ(Shown(25, 80, 1), "\xBC");
  // One title, not the two blocks' titles written over each other.
  EXPECT_EQ(Shown(3, 8, 18), "Office laser codes");
  EXPECT_EQ(Shown(3, 26, 19).find("Office"), std::string::npos);
  EXPECT_EQ(Shown(3, 45, 7), "Heading");
  EXPECT_EQ(Shown(5, 4, 18), " Alt- 1 \xE0  Bold on");
  EXPECT_EQ(Shown(13, 4, 9), " Alt- 9 \xE8");
  EXPECT_EQ(Shown(14, 4, 9), " Alt- 0 \xE9");
  EXPECT_EQ(Shown(15, 4, 9), " Alt-F1 \xEA");
  EXPECT_EQ(Shown(24, 4, 19), "Alt-F10 \xF3  Last Alt");
  EXPECT_EQ(Shown(5, 42, 17), "Shift-F1 \x0E  Small");
  EXPECT_EQ(Shown(6, 42, 10), "Shift-F2 \x0F");
  EXPECT_EQ(Shown(7, 42, 10), "Shift-F3 \x12");
  EXPECT_EQ(Shown(14, 42, 17), "Shift-F10 \x19 Final");
  EXPECT_EQ(Shown(5, 30, 5), "\x1b(s3B");
}

// Without the file: the file-not-found notice and no codes.
TEST_F(OptionsTest, PrinterCodesFileMissing) {
  mb.Key(key::Enter);
  PrinterCodesViewer();
  EXPECT_TRUE(mb.ScriptDone());
  EXPECT_TRUE(ShownAnywhere("File:  CB-Ptr.Xfg"));
  EXPECT_TRUE(ShownAnywhere("Path:  The current directory."));
  EXPECT_FALSE(ShownAnywhere(" Alt- 1 "));
}

// The companion program: missing or not executable gives the notice; No and a
// cancelled save question return to the editor.
TEST_F(OptionsTest, CompanionRefusals) {
  mb.Key(key::Enter);
  RunCompanion();
  EXPECT_TRUE(ShownAnywhere("PD.Exe isn't in the current directory."));
  EXPECT_TRUE(mb.ScriptDone());

  test::WriteFile(scratch.path / "PD.Exe", "#!/bin/sh\n");
  EXPECT_EQ(CompanionProgramPath(), "");
  mb.Key(key::Enter);
  RunCompanion();
  EXPECT_TRUE(ShownAnywhere("PD.Exe isn't in the current directory."));

  fs::remove(scratch.path / "PD.Exe");
  test::WriteFile(scratch.path / "pd.exe", "#!/bin/sh\n");
  fs::permissions(scratch.path / "pd.exe", fs::perms::owner_all);
  EXPECT_EQ(CompanionProgramPath(), "./pd.exe");
  mb.Key(key::Tab).Key(key::Enter);
  RunCompanion();
  EXPECT_TRUE(ShownAnywhere("   Run Post Desk?   Are you sure?  "));
  EXPECT_TRUE(mb.ScriptDone());

  form.FormChanged = true;
  mb.Key(key::Enter).Key(key::Esc);
  RunCompanion();
  EXPECT_TRUE(ShownAnywhere(" Form hasn't been saved.  Would you like to do it now? "));
  EXPECT_TRUE(mb.ScriptDone());
}

// The companion program runs only when no one but the user can change it;
// otherwise the bottom line says why and the editor goes on.
TEST_F(OptionsTest, CompanionUnderTheOwnershipRule) {
  if (geteuid() != 0) GTEST_SKIP() << "the case with another owner needs root";
  const fs::path program = scratch.path / "PD.Exe";
  const fs::path elsewhere = scratch.path / "mail-program";
  test::WriteFile(elsewhere, "#!/bin/sh\n");
  chmod(elsewhere.c_str(), 0755);
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;  // empty: it runs
  } cases[] = {
      {"the user's own, 755", [&] { fs::copy_file(elsewhere, program); chmod(program.c_str(), 0755); }, ""},
      {"others can write it", [&] { fs::copy_file(elsewhere, program); chmod(program.c_str(), 0757); },
       "others can write it"},
      {"another user's", [&] { fs::copy_file(elsewhere, program); chown(program.c_str(), 1, 1); },
       "it is not yours"},
      {"a link to the user's own program", [&] { fs::create_symlink(elsewhere, program); }, "it is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(program);
    c.make();
    std::string refused = "stale";
    const std::string path = CompanionProgramPath(&refused);
    if (*c.reason == 0) {
      EXPECT_EQ(path, "./PD.Exe");
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_EQ(path, "");
      EXPECT_EQ(refused, std::string("PD.Exe refused, ") + c.reason + ".  Press a key");
      mb.Key(key::Enter);  // the notice; no question, no hand-over
      RunCompanion();
      EXPECT_TRUE(mb.ScriptDone());
      EXPECT_FALSE(ShownAnywhere("Run Post Desk?"));
    }
  }
  fs::remove(program);
}

// Yes hands the process over to the companion program (run in a child).
TEST_F(OptionsTest, CompanionReplacesTheProgram) {
  test::WriteFile(scratch.path / "PD.Exe", "#!/bin/sh\necho \"$0\" > ran.txt\nexit 7\n");
  fs::permissions(scratch.path / "PD.Exe", fs::perms::owner_all);
  form.FormChanged = true;
  mb.Key(key::Enter).Key(key::Tab).Key(key::Enter);  // run it; do not save
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      RunCompanion();
    } catch (...) {
    }
    _exit(99);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(test::ReadFile(scratch.path / "ran.txt"), "./PD.Exe\n");
}

}  // namespace
