// The print command on the in-memory console: options, set-up bytes, the
// text kinds' exact output, overlay, pause and abort, the printer-error
// dialog, landscape and page length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/dialog.h"
#include "editor/cbk.h"
#include "editor/editor_state.h"
#include "editor/form.h"
#include "fillprint/print_engine.h"
#include "fillprint/settings.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string M = RadioMark;
const std::string kLaserSetUp = "\x1B" "E" "\x1B&l0l0O";
const std::string kLaserFonts = "\x1B(8U\x1B(s0p10h12v0s0b3T\x1B&l1E\x1B&a0R\x1B&a0L";
const std::string kEpsonSetUp = "\x1B@\x1BP\x1B" "2\x1BU\x01";

// The statuses the printer-error tests hand out, one per test, then ready.
std::vector<int> statuses;
int ScriptedStatus(int) {
  if (statuses.empty()) return 0x90;
  int s = statuses.front();
  statuses.erase(statuses.begin());
  return s;
}

class PrintEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mb = MemoryBackend();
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
    PrintOptionValues.assign(20, std::string());
    PrintOptionValues[4] = copies;
    PrintOptionValues[6 + printer] = M;
    PrintOptionValues[12 + port] = M;
    if (overlay) PrintOptionValues[17] = CheckMark;
    if (dot) PrintOptionValues[18] = CheckMark;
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
  MemoryBackend mb;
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
      {"epson LQ", 1, "2", kEpsonSetUp + "\f\f"},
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
  OverlayLine(1, line, fields);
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
  EXPECT_EQ(Printed(), kEpsonSetUp + ".\b");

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
  EXPECT_LT(PrintOptionValues.size(), 20u);   // the next dialog starts from its defaults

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
       kLaserSetUp + "\x1B&l66P\x1B&l1O" + tail},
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

// The page length answer without its trailing blanks becomes the code
// sent and kept; an empty answer sends only landscape.
TEST_F(PrintEngineTest, PageLengthAnswerIsKept) {
  const std::string tail = kLaserFonts + "\x1B&l 1X\r\n\r\n" + "\x1B" "E";
  form.FormCols = 132;
  ed.LaserPageLength = "&l84P";
  Options("1", 0);
  mb.Key(key::Enter).Key(key::Enter).Key(key::Enter);
  Print();
  EXPECT_EQ(Printed(), kLaserSetUp + "\x1B&l84P\x1B&l1O" + tail);

  SetUp();
  form.FormCols = 132;
  ed.LaserPageLength = "";
  Options("1", 0);
  mb.Key(key::Enter).Key(key::Enter).Key(key::Enter);
  Print();
  EXPECT_EQ(Printed(), kLaserSetUp + "\x1B&l1O" + tail);
  EXPECT_EQ(ed.LaserPageLength, "");
}

}  // namespace
