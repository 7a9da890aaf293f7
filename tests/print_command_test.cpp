// The print command on the in-memory console: options, set-up bytes, the
// text kinds' exact output, overlay, pause and abort, the printer-error
// dialog, landscape and page length.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/dialog.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "commands/print_command.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string M = RadioMark;
const std::string kLaserSetUp = "\x1B" "E" "\x1B&l0l0O";
const std::string kLaserFonts = "\x1B(8U\x1B(s0p10h12v0s0b3T\x1B&l1E\x1B&a0R\x1B&a0L";
const std::string kEpsonSetUp = "\x1B@\x1BP\x1B" "2\x1BU\x01";
// The LQ selects its PC437 character table as well.
const std::string kEpsonLqSetUp = kEpsonSetUp + "\x1Bt\x01";

// The statuses the printer-error tests hand out, one per test, then ready.
std::vector<int> statuses;
int ScriptedStatus(int) {
  if (statuses.empty()) return 0x90;
  int s = statuses.front();
  statuses.erase(statuses.begin());
  return s;
}

using test::ScreenRecordingBackend;

class PrintEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static_cast<MemoryBackend&>(mb) = MemoryBackend();
    mb.screens.clear();
    ResetConsole();
    MouseReset();
    InitEditorState();
    ResetPrinterCodes();
    PrintOptionValues.clear();
    SetPrinterStatusForTest(nullptr);
    statuses.clear();
    setenv("COBALT_LPT1", (scratch.path / "lpt1.out").c_str(), 1);
    setenv("COBALT_LPT2", (scratch.path / "lpt2.out").c_str(), 1);
    fs::remove(scratch.path / "lpt1.out");
    fs::remove(scratch.path / "lpt2.out");
    form.FormRows = 5;
    form.FormCols = 12;
    PrinterCodeTable[1] = std::string("  \x1B(s3B", 8) + '\0' + " ";
  }
  void TearDown() override {
    SetPrinterStatusForTest(nullptr);
    unsetenv("COBALT_LPT1");
    unsetenv("COBALT_LPT2");
  }

  // Stores the options the dialog shows and scripts its acceptance.
  void Options(const std::string& copies, int printer, int port = 1, bool overlay = false,
               bool dot = false) {
    StoreOptions(copies, printer, port, overlay, dot);
    for (int i = 0; i < 6; ++i) mb.Key(key::Enter);
  }
  // Stores the options the dialog shows (printer 0..4, port 1..3).
  void StoreOptions(const std::string& copies, int printer, int port, bool overlay, bool dot) {
    PrintOptionValues.assign(21, std::string());
    PrintOptionValues[4] = copies;
    PrintOptionValues[6 + printer] = M;
    PrintOptionValues[13 + port] = M;
    if (overlay) PrintOptionValues[18] = CheckMark;
    if (dot) PrintOptionValues[19] = CheckMark;
  }
  // The bytes that reached a port's file.
  std::string Printed(int port = 1) {
    return test::ReadFile(scratch.path / ("lpt" + std::to_string(port) + ".out"));
  }
  bool PortWritten(int port = 1) {
    return fs::exists(scratch.path / ("lpt" + std::to_string(port) + ".out"));
  }
  // A small form with line characters, placeholders and printer codes.
  void SampleForm() {
    PutGridText(form.FormGrid, 1, 1, "\xDA\xC4\xBF Name:\xFANR");
    PutGridText(form.FormGrid, 2, 1, "\xB3" "A\xE0" "b\x0F" "c\xFAT\xFA\xFAR");
    PutGridText(form.FormGrid, 4, 1, "  7");
  }
  // Runs the print command until it returns or the script ends.
  void Print() {
    try {
      PrintForm();
    } catch (const ScriptEnd&) {
      ADD_FAILURE() << "the print command waited for more input";
    }
  }

  test::ScratchDir scratch{"print_engine"};
  ScreenRecordingBackend mb;
  ScopedBackend use{&mb};
};

// Plain and translated text: placeholders blanked, printer codes sent with a
// blank before them, blank rows kept above the last non-blank one.
TEST_F(PrintEngineTest, TextKindsSendTheRowsExactly) {
  const std::string blanks12(12, ' ');
  const std::string asIs = std::string("\xDA\xC4\xBF Name:   \r\n") +
                           "\xB3" "A \x1B(s3Bb c      \r\n" + blanks12 + "\r\n" +
                           "  7         \r\n";
  const std::string translated = std::string("+-+ Name:   \r\n") +
                                 "|A \x1B(s3Bb c      \r\n" + blanks12 + "\r\n" +
                                 "  7         \r\n";
  struct Case {
    const char* name;
    int printer;
    const char* copies;
    std::string expected;
  } cases[] = {
      {"as-is, one copy", 3, "1", asIs + "\f"},
      {"as-is, two copies each with a form feed", 3, "2", asIs + "\f" + asIs + "\f"},
      {"translate", 4, "1 ", translated + "\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SampleForm();
    win.CursorRow = 4;
    win.CursorCol = 9;
    std::string before = ReadScreenText(1, 1, 80);
    Options(c.copies, c.printer);
    Print();
    EXPECT_EQ(Printed(), c.expected);
    EXPECT_EQ(win.CursorRow, 4);
    EXPECT_EQ(win.CursorCol, 9);
    EXPECT_EQ(ReadScreenText(1, 1, 80), before);
    EXPECT_EQ(ed.PrinterPort, "LPT1:BIN");
  }
}

// Set-up, copies and the end of a copy for each kind on an all-blank form.
TEST_F(PrintEngineTest, BlankFormSendsSetUpAndPageEndsOnly) {
  struct Case {
    const char* name;
    int printer;
    const char* copies;
    std::string expected;
  } cases[] = {
      {"laser makes the copies itself", 0, "3",
       kLaserSetUp + kLaserFonts + "\x1B&l 3X\r\n\r\n" + "\x1B" "E"},
      {"epson LQ", 1, "2", kEpsonLqSetUp + "\f\f"},
      {"epson FX", 2, "1", kEpsonSetUp + "\f"},
      {"as-is", 3, "2", "\f\f"},
      {"translate", 4, "1", "\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Options(c.copies, c.printer);
    Print();
    EXPECT_EQ(Printed(), c.expected);
  }
}

// Overlay prints field contents (slots 1.. up to the first empty one),
// formula results, printer codes and code 252, nothing else.
TEST_F(PrintEngineTest, OverlayPrintsFieldsResultsAndCodes) {
  PutGridText(form.FormGrid, 1, 1, "Name: John  ");
  PutGridText(form.FormGrid, 2, 1, "Tot:\xE0\xFC 12.50");
  PutGridText(form.FormGrid, 3, 1, "Skip me   99");
  form.FieldTable[0] = {0, 3 * 256 + 11, 2, 0};   // the sequence stamp: not printed
  form.FieldTable[1] = {0, 1 * 256 + 7, 4, 0};
  form.FieldTable[3] = {0, 3 * 256 + 1, 4, 0};    // after the empty slot: ignored
  form.FormulaCount = 1;
  form.FormulaTable[1].resultRow = 2;
  form.FormulaTable[1].resultLeft = 8;
  form.FormulaTable[1].resultRight = 12;
  Options("1", 3, 1, true);
  Print();
  EXPECT_EQ(Printed(), std::string("      John  \r\n") + "     \x1B(s3B\xFC 12.50\r\n" +
                           std::string(12, ' ') + "\r\n\f");
}

// The overlay line keeps field and result columns within the form.
TEST_F(PrintEngineTest, OverlayLineClampsColumns) {
  PutGridText(form.FormGrid, 1, 1, "abcdefghijkl");
  std::array<FieldDef, 41> fields{};
  fields[1] = {0, 1 * 256 + 10, 99, 0};
  form.FormulaCount = 2;
  form.FormulaTable[1].resultRow = 1;
  form.FormulaTable[1].resultLeft = -5;
  form.FormulaTable[1].resultRight = 2;
  form.FormulaTable[2].resultRow = 1;
  form.FormulaTable[2].resultLeft = 6;
  form.FormulaTable[2].resultRight = 4;   // right before left: nothing
  std::string line;
  OverlayLine(form, 1, fields, line);
  EXPECT_EQ(line, "ab       jkl");
}

TEST_F(PrintEngineTest, BlankFieldMarkersKeepsTheLength) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\xFANRb", "a   b"}, {"\xFATRx", "   x"}, {"\xFAN\xFAT\xFAR", "      "},
      {"\xFA\xFA", "  "},      {"x\xFA", "x "},    {"\xFAQ", " Q"},
      {"\xFAN", "  "},          {"\xFARN", "  N"},
  };
  for (const auto& c : cases) {
    std::string line = c.in;
    BlankFieldMarkers(line);
    EXPECT_EQ(line, c.out) << c.in;
  }
}

// Overlay with the alignment dot: the dot and a backspace, then the
// alignment question; Cancel stops before any row.
TEST_F(PrintEngineTest, AlignmentDotAndPause) {
  PutGridText(form.FormGrid, 1, 1, "x");
  form.FieldTable[1] = {0, 1 * 256 + 1, 1, 0};
  Options("1", 3, 1, true, true);
  mb.Key(key::Enter);
  Print();
  EXPECT_EQ(Printed(), ".\bx" + std::string(11, ' ') + "\r\n\f");

  SetUp();
  PutGridText(form.FormGrid, 1, 1, "x");
  Options("1", 1, 1, true, true);
  mb.Key(key::Esc);
  Print();
  EXPECT_EQ(Printed(), kEpsonLqSetUp + ".\b");

  // The second box alone is no overlay.
  SetUp();
  PutGridText(form.FormGrid, 1, 1, "x");
  Options("1", 3, 1, false, true);
  Print();
  EXPECT_EQ(Printed(), "x" + std::string(11, ' ') + "\r\n\f");
}

// Esc, Cancel and zero copies send nothing and leave the port alone.
TEST_F(PrintEngineTest, CancelledOptionsPrintNothing) {
  SampleForm();
  mb.Key(key::Esc);
  Print();
  EXPECT_FALSE(PortWritten());

  SetUp();
  SampleForm();
  Options("0", 3);
  Print();
  EXPECT_FALSE(PortWritten());

  SetUp();
  SampleForm();
  StoreOptions("1", 3, 1, false, false);
  for (int i = 0; i < 5; ++i) mb.Key(key::Enter);
  mb.Key(key::Tab).Key(key::Enter);   // from the OK button to Cancel
  Print();
  EXPECT_FALSE(PortWritten());
}

// A key between rows pauses (OK goes on with the next row), Esc aborts at
// once with no form feed; the poll after each row sees the script's keys.
TEST_F(PrintEngineTest, PauseAndAbort) {
  const std::string row1 = std::string("\xDA\xC4\xBF Name:   \r\n");
  const std::string row2 = "\xB3" "A \x1B(s3Bb c      \r\n";
  const std::string rest = std::string(12, ' ') + "\r\n" + "  7         \r\n\f";

  Options("1", 3);
  SampleForm();
  mb.Key(key::Esc);
  Print();
  EXPECT_EQ(Printed(), row1 + row2);   // the first poll after row 1 is empty

  SetUp();
  SampleForm();
  Options("1", 3);
  mb.Type("p").Key(key::Enter);
  Print();
  EXPECT_EQ(Printed(), row1 + row2 + rest);

  SetUp();
  SampleForm();
  Options("1", 3);
  mb.Click(20, 5).Key(key::Esc);   // a mouse button pauses; Esc there aborts
  Print();
  EXPECT_EQ(Printed(), row1 + row2);
}

// The progress messages of the pause box, as last shown before the abort.
TEST_F(PrintEngineTest, ProgressMessages) {
  SampleForm();
  Options("2", 3);
  mb.Key(key::Esc);   // seen by the poll after row 2
  Print();
  const ScreenModel& shown = mb.LastPresented();
  auto text = [&](int row) {
    std::string t;
    for (int c = 25; c < 25 + 24; ++c) t += static_cast<char>(shown.At(row, c) & 0xFF);
    return t;
  };
  EXPECT_EQ(text(11), "Printing Copy  1  of  2 ");
  EXPECT_EQ(text(13), "Printing Line  2  of  4 ");
}

// Printer not ready: the error beep and dialog; Try Again tests again,
// Switch Printer Ports asks the options again from their defaults, Cancel
// prints nothing.
TEST_F(PrintEngineTest, PrinterErrorDialog) {
  SetPrinterStatusForTest(ScriptedStatus);
  PutGridText(form.FormGrid, 1, 1, "x");
  const std::string printed = "x" + std::string(11, ' ') + "\r\n\f";

  statuses = {0x10, 0xB0};   // busy, then paper out
  Options("1", 3);
  mb.Key(key::Enter).Key(key::Enter);
  Print();
  EXPECT_EQ(Printed(), printed);
  EXPECT_GE(mb.bells, 2);
  EXPECT_LT(PrintOptionValues.size(), 21u);   // the next dialog starts from its defaults

  SetUp();
  SetPrinterStatusForTest(ScriptedStatus);
  PutGridText(form.FormGrid, 1, 1, "x");
  statuses = {0x10};
  Options("1", 3);
  mb.Key(key::Tab).Key(key::Enter);   // Cancel
  Print();
  EXPECT_FALSE(PortWritten());

  // Switch ports: the options come back with one copy, Laser and LPT1
  // (As-Is was chosen before); here LPT2 is chosen.
  SetUp();
  SetPrinterStatusForTest(ScriptedStatus);
  PutGridText(form.FormGrid, 1, 1, "x");
  statuses = {0x10};
  Options("1", 3);
  mb.Key(key::Tab).Key(key::Tab).Key(key::Enter);
  mb.Key(key::Enter).Key(key::Enter).Key(key::Down).Key(key::Enter).Key(key::Enter);
  mb.Key(key::Enter).Key(key::Enter);
  Print();
  EXPECT_FALSE(PortWritten(1));
  EXPECT_EQ(ed.PrinterPort, "LPT2:BIN");
  EXPECT_TRUE(Printed(2).starts_with(kLaserSetUp));
  EXPECT_TRUE(Printed(2).ends_with("\x1B" "E"));
}

// A port that cannot be opened or a print command that fails is a printer
// error: the question shows what is wrong, Cancel returns to the editor,
// and the program goes on.
TEST_F(PrintEngineTest, PortProblemsAskThePrinterErrorQuestion) {
  PutGridText(form.FormGrid, 1, 1, "x");
  const std::string printed = "x" + std::string(11, ' ') + "\r\n\f";

  setenv("COBALT_LPT1", "/nonexistent-cobalt/dir/out.prn", 1);
  Options("1", 3);
  mb.Key(key::Tab).Key(key::Enter);  // Cancel
  Print();
  EXPECT_TRUE(mb.ScriptDone());
  EXPECT_TRUE(mb.Showed("Printer error"));
  EXPECT_TRUE(mb.Showed(" LPT1 = /nonexistent-cobalt/dir/out.prn "));
  EXPECT_TRUE(mb.Showed(" /nonexistent-cobalt/dir: no such folder "));

  SetUp();
  PutGridText(form.FormGrid, 1, 1, "x");
  const fs::path log = scratch.path / "log.prn";
  const std::string command =
      "|cat >> '" + log.string() + "'; echo 'lp: queue office is disabled' >&2; exit 3";
  setenv("COBALT_LPT1", command.c_str(), 1);
  Options("1", 3);
  mb.Key(key::Tab).Key(key::Enter);  // Cancel
  Print();
  EXPECT_TRUE(mb.ScriptDone());
  EXPECT_EQ(test::ReadFile(log), printed);
  EXPECT_TRUE(mb.Showed(" The command ended with exit status 3. "));
  EXPECT_TRUE(mb.Showed(" lp: queue office is disabled "));
}

// A port settings file that others can change is not used: the bottom line
// says so and why, and the job goes to the port's default file.
TEST_F(PrintEngineTest, RefusedPortSettingsAreSaidOnTheBottomLine) {
  const fs::path cwd = fs::current_path();
  ASSERT_EQ(chdir(scratch.path.c_str()), 0);
  unsetenv("COBALT_LPT1");
  test::WriteFile(scratch.path / "CB-Lpt.cfg", "LPT1=|cat > stolen\n");
  chmod((scratch.path / "CB-Lpt.cfg").c_str(), 0666);
  PutGridText(form.FormGrid, 1, 1, "x");
  Options("1", 3);
  mb.Key(key::Enter);  // the notice
  Print();
  fs::current_path(cwd);
  EXPECT_TRUE(mb.Showed("CB-Lpt.cfg refused, others can write it; using LPT1.PRN.  Press a key"));
  EXPECT_EQ(test::ReadFile(scratch.path / "LPT1.PRN"), "x" + std::string(11, ' ') + "\r\n\f");
  EXPECT_FALSE(fs::exists(scratch.path / "stolen"));
}

// A wide form or a landscape size asks about landscape on the laser.
TEST_F(PrintEngineTest, LandscapeQuestionAndPageLength) {
  const std::string tail = kLaserFonts + "\x1B&l 1X\r\n\r\n" + "\x1B" "E";
  struct Case {
    const char* name;
    int cols, sizeCode;
    std::vector<int> keys;
    std::string expected;
  } cases[] = {
      {"80 columns, portrait size: no question", 80, 1, {}, kLaserSetUp + tail},
      {"132 columns, OK, page length kept", 132, 1, {key::Enter, key::Enter, key::Enter},
       kLaserSetUp + "\x1B&l2A\x1B&l66P\x1B&l1O" + tail},
      {"landscape size at 80 columns, No keeps portrait", 80, 4,
       {key::Tab, key::Tab, key::Enter}, kLaserSetUp + tail},
      {"Cancel stops printing", 105, 5, {key::Tab, key::Enter}, kLaserSetUp},
      {"Esc at the page length stops printing", 132, 1, {key::Enter, key::Esc}, kLaserSetUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    form.FormCols = c.cols;
    form.SizeCode = c.sizeCode;
    Options("1", 0);
    for (int k : c.keys) mb.Key(k);
    Print();
    EXPECT_EQ(Printed(), c.expected);
    EXPECT_EQ(ed.LaserPageLength, "&l66P");
  }
}

// The page-length answer: a command &lNP of 1 to 255 lines or the words
// letter, legal and a4. The three paper lengths select their paper first;
// anything else is refused with a message and asked again, and the code
// taken is kept for the next print.
TEST_F(PrintEngineTest, PageLengthAnswersAndPaper) {
  const std::string tail = "\x1B&l1O" + kLaserFonts + "\x1B&l 1X\r\n\r\n" + "\x1B" "E";
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // typed in turn; all but the last refused
    std::string sent, kept;
  } cases[] = {
      {"letter", {"letter"}, "\x1B&l2A\x1B&l66P", "&l66P"},
      {"legal, any case", {"LeGaL "}, "\x1B&l3A\x1B&l84P", "&l84P"},
      {"a4", {"A4"}, "\x1B&l26A\x1B&l70P", "&l70P"},
      {"the legal length typed as a command", {"&l84P"}, "\x1B&l3A\x1B&l84P", "&l84P"},
      {"another length selects no paper", {"&l60P"}, "\x1B&l60P", "&l60P"},
      {"1 and 255 lines", {"&l1P"}, "\x1B&l1P", "&l1P"},
      {"255 lines", {"&l255P"}, "\x1B&l255P", "&l255P"},
      {"refused, then taken",
       {"legall", "", "&l0P", "&l256P", "&L84P", "&l84p", "&l8x4P", "legal"},
       "\x1B&l3A\x1B&l84P", "&l84P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    form.FormCols = 132;
    Options("1", 0);
    mb.Key(key::Enter);  // landscape: OK
    for (size_t i = 0; i < c.answers.size(); ++i) {
      mb.Key(key::CtrlHome).Type(c.answers[i]).Key(key::Enter).Key(key::Enter);
      if (i + 1 < c.answers.size()) mb.Key(key::Enter);  // the refusal's OK
    }
    Print();
    EXPECT_TRUE(mb.ScriptDone());
    EXPECT_EQ(Printed(), kLaserSetUp + c.sent + tail);
    EXPECT_EQ(ed.LaserPageLength, c.kept);
    if (c.answers.size() > 1) {
      EXPECT_TRUE(mb.Showed(" Sorry.  This is no page length: legall "));
      EXPECT_TRUE(mb.Showed("Type &l, the lines (1 to 255) and P, or letter, legal or a4."));
    }
  }
}

// ---- whole print runs of one small form, one per printer kind -------------
//
// The form (12 columns, 6 rows, the last one blank):
//   1  +---+--+        a box top with a tee (218 196 194 191)
//   2  |No.|..| @      a field placeholder "\xFA" "N", printer code 224 (entry 1)
//   3  +---+--+  P     the box bottom (192 193 217), the picture marker 3
//   4  #:Tot:#    H    a shaded area 247..247 holding 177, then 251 (tall shades)
//   5  ::  x      s    two 176 shades, text, code 234 (entry 11, empty; Epson spacing)
class PrintRunTest : public PrintEngineTest {
 protected:
  void SetUp() override {
    PrintEngineTest::SetUp();
    form.FormRows = 6;
    form.FormCols = 12;
    form.SizeCode = 1;
    PutGridText(form.FormGrid, 1, 1, test::Bytes({218, 196, 196, 196, 194, 196, 196, 191}));
    PutGridText(form.FormGrid, 2, 1,
                test::Bytes({179, 'N', 'o', '.', 179, 250, 'N', 179, ' ', 224}));
    PutGridText(form.FormGrid, 3, 1,
                test::Bytes({192, 196, 196, 196, 193, 196, 196, 217, ' ', 3}));
    PutGridText(form.FormGrid, 4, 1,
                test::Bytes({247, 177, 'T', 'o', 't', 177, 247, ' ', ' ', ' ', ' ', 251}));
    PutGridText(form.FormGrid, 5, 1, test::Bytes({176, 176, ' ', 'x'}));
    PutGridText(form.FormGrid, 5, 12, test::Bytes({234}));
  }
  void TearDown() override {
    form.FormPath.clear();
    form.Header = FormHeader();
    PrintEngineTest::TearDown();
  }
};

const std::string kEntry1 = "\x1B(s3B";   // entry 1 without its blanks and NUL
const std::string kCrLf = "\r\n";

// As-is: every cell as it stands, placeholders blanked, printer codes as a
// blank and their entry (entry 11 is empty: only the blank).
TEST_F(PrintRunTest, AsIsPrintsTheCellsAsTheyStand) {
  const std::string rows =
      test::Bytes({218, 196, 196, 196, 194, 196, 196, 191}) + "    " + kCrLf +
      test::Bytes({179, 'N', 'o', '.', 179, ' ', ' ', 179, ' '}) + " " + kEntry1 + "  " + kCrLf +
      test::Bytes({192, 196, 196, 196, 193, 196, 196, 217, ' ', 3}) + "  " + kCrLf +
      test::Bytes({247, 177, 'T', 'o', 't', 177, 247, ' ', ' ', ' ', ' ', 251}) + kCrLf +
      test::Bytes({176, 176}) + " x       " + " " + kCrLf;
  Options("2", 3);
  Print();
  EXPECT_EQ(Printed(), rows + "\f" + rows + "\f");
}

// Translate: line characters as ASCII, shades, the shading delimiters and
// the picture marker as blanks, the other markers unchanged.
TEST_F(PrintRunTest, TranslatePrintsLineCharactersAsAscii) {
  const std::string rows = "+---+--+    " + kCrLf +
                           "|No.|  | " + " " + kEntry1 + "  " + kCrLf +
                           "+---+--+    " + kCrLf +
                           "  Tot      \xFB" + kCrLf +
                           "   x       " + " " + kCrLf;
  Options("1", 4);
  Print();
  EXPECT_EQ(Printed(), rows + "\f");
}

// Laser: the set-up with the copies count, each row in two passes, the shade
// height switched by 251 for the next row, the picture of the form's
// directory at its marker, one ESC "E" at the end.
TEST_F(PrintRunTest, LaserPrintsRulesShadesPictureAndText) {
  const fs::path formDir = scratch.path / "forms";
  fs::create_directories(formDir);
  form.FormPath = formDir.string();
  form.Header.PcxName = "logo    ";
  // 8 x 2 pixels, one plane of 2 bytes a line: rows F0 and 0F once inverted.
  std::string pcx(128, '\0');
  pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 1;
  pcx[8] = 7, pcx[10] = 1, pcx[65] = 1, pcx[66] = 2;
  test::WriteFile(formDir / "LOGO.pcx", pcx + test::Bytes({0x0F, 0x00, 0xC1, 0xF0, 0x00}));

  auto E = [](const std::string& text) { return "\x1B" + text; };
  auto P = [](int col) { return "\x1B&a " + std::to_string((col - 1) * 72) + " H"; };
  const std::string tee = E("*p-16Y") + E("*c30a3bP") + E("*p+14X") + E("*c3a30bP") + E("*p+16x+16Y");
  auto dash = [&](int w) {
    return E("*p-16Y") + E("*c " + std::to_string(w) + " a3bP") +
           E("*p+ " + std::to_string(w) + " x+16Y");
  };
  const std::string bar = E("*p+14x-36Y") + E("*c3a50bP") + E("*p+16x+36Y");
  const std::string picture = E("*t300R") + E("*r1A") + E("*b1W") + "\xF0" + E("*b1W") + "\x0F" +
                              E("*rB");
  const std::string row1 =
      E("&f0S") + P(1) + E("*p+14x-16Y") + E("*c16a3bP") + E("*c3a30bP") + E("*p+16x+16Y") +
      P(2) + dash(90) + P(5) + tee + P(6) + dash(60) + P(8) + E("*p-16Y") + E("*c14a3bP") +
      E("*p+14X") + E("*c3a30bP") + E("*p+16x+16Y") + E("&f1S") + P(13) + kCrLf;
  const std::string row2 = E("&f0S") + P(1) + bar + P(5) + bar + P(8) + bar + E("&f1S") + P(1) +
                           P(2) + "No." + P(9) + P(10) + kEntry1 + P(13) + kCrLf;
  const std::string row3 =
      E("&f0S") + P(1) + E("*p+14x-16Y") + E("*c16a3bP") + E("*p-20Y") + E("*c3a20bP") +
      E("*p+16x+36Y") + P(2) + dash(90) + P(5) + E("*p-16Y") + E("*c30a3bP") + E("*p+14x-20Y") +
      E("*c3a20bP") + E("*p+16x+36Y") + P(6) + dash(60) + P(8) + E("*p-16Y") + E("*c14a3bP") +
      E("*p+14x-20Y") + E("*c3a23bP") + E("*p+16x+36Y") + P(10) + E("&f0S") + picture +
      E("&f1S") + P(11) + E("&f1S") + P(13) + kCrLf;
  // The area of columns 1..7 in the short (two-line) band of density 25.
  const std::string row4 = E("&f0S") + E("&f0S") + P(1) + E("&f0S") + E("*p-15x-63Y") +
                           E("*c 240 a100b 25 g2P") + E("&f1S") + std::string(7, ' ') +
                           E("&f1S") + " " + P(12) + E("&f1S") + P(2) + P(3) + "Tot" + P(13) +
                           kCrLf;
  // 251 of the row above: the shades are one line high.
  const std::string row5 = E("&f0S") + P(1) + E("&f0S") + E("*p-36Y") + E("*c 60 a50b 10 g2P") +
                           E("&f1S") + "  " + E("&f1S") + P(3) + P(4) + "x       " + P(12) +
                           kCrLf;
  const std::string setUp = E("E") + E("&l0l0O") + E("(8U") + E("(s0p10h12v0s0b3T") +
                            E("&l1E") + E("&a0R") + E("&a0L") + E("&l 2X") + kCrLf + kCrLf;
  Options("2", 0);
  Print();
  EXPECT_EQ(Printed(), setUp + row1 + row2 + row3 + row4 + row5 + E("E"));
}

// A picture that is not there is named on the bottom line once the job is
// sent, instead of being left out without a word.
TEST_F(PrintRunTest, MissingPictureIsNamedOnTheBottomLine) {
  const fs::path formDir = scratch.path / "forms";
  fs::create_directories(formDir);
  form.FormPath = formDir.string();
  form.Header.PcxName = "LOGO.PCX";
  Options("1", 0);
  for (int i = 0; i < 10; ++i) mb.MouseMove(10, 10);  // the polls after each row see nothing
  mb.Key(key::Enter);  // the notice
  Print();
  EXPECT_TRUE(mb.ScriptDone());
  EXPECT_TRUE(mb.Showed("The picture LOGO.PCX was not printed: there is no such file."));
  EXPECT_EQ(Printed().find("\x1B*r1A"), std::string::npos);
}

// The 12 bit-image columns of a character (the glyph table, by character).
std::string Glyph(int c) {
  switch (c) {
    case 176: return test::Bytes({0x22, 0, 0x88, 0, 0x22, 0, 0x88, 0, 0x22, 0, 0x88, 0});
    case 177: return test::Bytes({0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0});
    case 179: return test::Bytes({0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0});
    case 191: return test::Bytes({8, 8, 8, 8, 8, 8, 0x0F, 0, 0, 0, 0, 0});
    case 192: return test::Bytes({0, 0, 0, 0, 0, 0, 0xF8, 8, 8, 8, 8, 8});
    case 193: return test::Bytes({8, 8, 8, 8, 8, 8, 0xF8, 8, 8, 8, 8, 8});
    case 194: return test::Bytes({8, 8, 8, 8, 8, 8, 0x0F, 8, 8, 8, 8, 8});
    case 196: return std::string(12, '\x08');
    case 217: return test::Bytes({8, 8, 8, 8, 8, 8, 0xF8, 0, 0, 0, 0, 0});
    case 218: return test::Bytes({0, 0, 0, 0, 0, 0, 0x0F, 8, 8, 8, 8, 8});
    default: return std::string(12, '\0');
  }
}

// ESC "L" for `columns` glyphs and their images.
std::string Image(std::initializer_list<int> chars) {
  std::string out = test::Bytes({27, 'L', static_cast<int>(12 * chars.size()) % 256,
                                 static_cast<int>(12 * chars.size()) / 256});
  for (int c : chars) out += Glyph(c);
  return out;
}

// The Epson rows of the form with the spacing pair (a, b) in force at the
// start; code 234 of row 5 sends ESC "0" and switches to (a2, b2) at once.
std::string EpsonRows(int a, int b, int a2, int b2) {
  auto feed = [](int n) { return test::Bytes({27, '3', n, 13, 10}); };
  const std::string start = test::Bytes({20, 18});
  const int e = 0;  // an empty image column
  return start + Image({218, 196, 196, 196, 194, 196, 196, 191, e, e, e, e}) + feed(a) +
         Image({179, e, e, e, 179, e, e, 179, e, e, e, e}) + feed(b) +
         start + Image({179}) + "No." + Image({179, e, e, 179, e}) + " " + kEntry1 + "  " +
         feed(a) + Image({179, e, e, e, 179, e, e, 179, e, e, e, e}) + feed(b) +
         start + Image({192, 196, 196, 196, 193, 196, 196, 217, e}) + "   " + feed(a) + feed(b) +
         start + " " + Image({177}) + "Tot" + Image({177, e, e, e, e, e, e}) + feed(a) + feed(b) +
         start + Image({176, 176, e}) + "x       " + " \x1B" "0" + feed(a2) + feed(b2);
}

// Epson LQ: the reset, then both passes of every row; the spacing set by
// code 234 is carried into the second copy.
TEST_F(PrintRunTest, EpsonLqPrintsBitImagesAndCarriesTheSpacing) {
  Options("2", 1);
  Print();
  EXPECT_EQ(Printed(), kEpsonLqSetUp + EpsonRows(20, 10, 15, 8) + "\f" + EpsonRows(15, 8, 15, 8) +
                           "\f");
}

// Epson FX: the same rows with the FX spacing counts.
TEST_F(PrintRunTest, EpsonFxPrintsBitImagesWithItsSpacing) {
  Options("1", 2);
  Print();
  EXPECT_EQ(Printed(), kEpsonSetUp + EpsonRows(24, 12, 18, 9) + "\f");
}

// Overlay on the LQ with the alignment dot: the reset, the dot, then only the
// field's contents, the formula result and the printer-code characters
// (code 234 still switches the spacing); no line character, no filler pass.
TEST_F(PrintRunTest, EpsonOverlayPrintsFieldsResultsAndCodesOnly) {
  PutGridText(form.FormGrid, 2, 6, "42");
  form.FieldTable[1] = {0, 2 * 256 + 6, 2, 0};
  form.FormulaCount = 1;
  form.FormulaTable[1].resultRow = 4;
  form.FormulaTable[1].resultLeft = 3;
  form.FormulaTable[1].resultRight = 5;
  auto feeds = [](int a, int b) { return test::Bytes({27, '3', a, 13, 10, 27, '3', b, 13, 10}); };
  const std::string start = test::Bytes({20, 18});
  const std::string blank(12, ' ');
  Options("1", 1, 1, true, true);
  mb.Key(key::Enter);   // the alignment question
  Print();
  EXPECT_EQ(Printed(), kEpsonLqSetUp + ".\b" + start + blank + feeds(20, 10) + start +
                           "     42  " + " " + kEntry1 + "  " + feeds(20, 10) + start + blank +
                           feeds(20, 10) + start + "  Tot       " + feeds(20, 10) + start +
                           std::string(11, ' ') + " \x1B" "0" + feeds(15, 8) + "\f");
}

}  // namespace
