// The print core on forms built here, with their own printer codes: the
// bytes of each kind, the settings, the picture directory, the sink's steps
// and stops, and two forms printed into one job. The program's open form
// and printer codes hold other data meanwhile, which must neither show in
// the output nor change.
#include "print/print_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/program_state.h"
#include "model/settings.h"
#include "print/epson.h"
#include "print/laser.h"
#include "print/pcx_print.h"
#include "support.h"

namespace {

using test::Bytes;

const std::string kCrLf = "\r\n";
const std::string kLaserFonts = "\x1B(8U\x1B(s0p10h12v0s0b3T\x1B&l1E\x1B&a0R\x1B&a0L";
const std::string kEpsonSetUp = "\x1B@\x1BP\x1B" "2\x1BU\x01";
// The LQ selects its PC437 character table as well.
const std::string kEpsonLqSetUp = kEpsonSetUp + "\x1Bt\x01";

// A form of `rows` x `cols` whose first rows hold `lines`, blank elsewhere.
std::unique_ptr<FormData> MakeForm(int rows, int cols, const std::vector<std::string>& lines) {
  auto f = std::make_unique<FormData>();
  ClearGrid(f->FormGrid);
  ClearGrid(f->UndoGrid);
  f->FormRows = rows;
  f->FormCols = cols;
  for (size_t i = 0; i < lines.size(); ++i)
    PutGridText(f->FormGrid, static_cast<int>(i) + 1, 1, lines[i]);
  return f;
}

// Settings of one kind and number of copies, the rest as the defaults.
PrintSettings Kind(char kind, int copies = 1) {
  PrintSettings s;
  s.printerKind = kind;
  s.copies = copies;
  return s;
}

class PrintCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedForm = std::make_unique<FormData>(form);
    savedCodes = PrinterCodeTable;
    // What the open form and the program's codes hold meanwhile.
    ClearGrid(form.FormGrid);
    PutGridText(form.FormGrid, 1, 1, "OPEN FORM \xE0");
    form.FormRows = 3;
    form.FormCols = 11;
    form.FieldTable = {};
    form.FieldTable[1] = {0, 1 * 256 + 1, 4, 0};
    form.Header.PcxName = "OPEN    ";
    form.FormPath = (scratch.path / "open").string();
    PrinterCodeTable = {};
    PrinterCodeTable[1] = "GLOBAL";
    poisonedForm = std::make_unique<FormData>(form);

    codes[1] = std::string("  <B>\0 ", 7);
    codes[11] = std::string(8, ' ');
    // 10 columns, 5 rows (the last blank): a field, a printer code, a
    // shaded area between two delimiters and box characters.
    invoice = MakeForm(5, 10, {"Name:\xFAN   ",
                               Bytes({218, 196, 191, ' ', 'x', 224}),
                               "",
                               Bytes({247, 177, 'T', 'o', 't', 177, 247})});
  }
  void TearDown() override {
    EXPECT_EQ(form.FormGrid, poisonedForm->FormGrid);
    EXPECT_EQ(form.FieldTable, poisonedForm->FieldTable);
    EXPECT_EQ(PrinterCodeTable[1], "GLOBAL");
    form = *savedForm;
    PrinterCodeTable = savedCodes;
  }

  // A job of `f` with the local codes.
  PrintJob Job(const FormData& f, const PrintSettings& s, const std::string& pictureDir = "") {
    return PrintJob{f, s, codes, pictureDir};
  }

  test::ScratchDir scratch{"print_core"};
  std::unique_ptr<FormData> savedForm, poisonedForm;
  PrinterCodes savedCodes;
  PrinterCodes codes;
  std::unique_ptr<FormData> invoice;
};

// As-Is and Translate: the form's own rows up to the last non-blank one, its
// own printer codes, once per copy with a form feed.
TEST_F(PrintCoreTest, TextKindsPrintTheGivenFormWithItsCodes) {
  const std::string asIs = "Name:     " + kCrLf + Bytes({218, 196, 191, ' ', 'x'}) + " <B>    " +
                           kCrLf + std::string(10, ' ') + kCrLf +
                           Bytes({247, 177, 'T', 'o', 't', 177, 247}) + "   " + kCrLf;
  const std::string translated = "Name:     " + kCrLf + "+-+ x <B>    " + kCrLf +
                                 std::string(10, ' ') + kCrLf + "  Tot     " + kCrLf;
  struct Case {
    const char* name;
    PrintSettings settings;
    std::string expected;
  } cases[] = {
      {"as-is", Kind('O'), asIs + "\f"},
      {"as-is, two copies", Kind('O', 2), asIs + "\f" + asIs + "\f"},
      {"translate: the shading delimiters print as blanks", Kind('T'), translated + "\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrintJobBytes(Job(*invoice, c.settings)), c.expected);
  }
}

// The set-up of each kind on a blank form, with the laser's copies count,
// landscape and page length taken from the settings.
TEST_F(PrintCoreTest, SetUpFollowsTheSettings) {
  auto blank = MakeForm(3, 80, {});
  auto laser = [](int copies, bool landscape, const std::string& page) {
    PrintSettings s = Kind('L', copies);
    s.landscape = landscape;
    s.pageLengthCode = page;
    return s;
  };
  const std::string reset = LaserResetBytes();
  struct Case {
    const char* name;
    PrintSettings settings;
    std::string expected;
  } cases[] = {
      {"laser portrait, the printer makes 3 copies", laser(3, false, "&l84P"),
       reset + kLaserFonts + "\x1B&l 3X\r\n\r\n\x1B" "E"},
      {"laser landscape on A4: the paper, then the page length", laser(1, true, "&l70P"),
       reset + "\x1B&l26A\x1B&l70P\x1B&l1O" + kLaserFonts + "\x1B&l 1X\r\n\r\n\x1B" "E"},
      {"laser landscape, a length of no known paper", laser(1, true, "&l60P"),
       reset + "\x1B&l60P\x1B&l1O" + kLaserFonts + "\x1B&l 1X\r\n\r\n\x1B" "E"},
      {"laser landscape, no page length", laser(1, true, ""),
       reset + "\x1B&l1O" + kLaserFonts + "\x1B&l 1X\r\n\r\n\x1B" "E"},
      {"epson LQ, two copies", Kind('Q', 2), kEpsonLqSetUp + "\f\f"},
      {"epson FX", Kind('F'), kEpsonSetUp + "\f"},
      {"as-is", Kind('O'), "\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrintJobBytes(Job(*blank, c.settings)), c.expected);
  }
  EXPECT_FALSE(LandscapeOffered(*blank));
  blank->FormCols = 81;
  EXPECT_TRUE(LandscapeOffered(*blank));
  blank->FormCols = 80;
  blank->SizeCode = 4;
  EXPECT_TRUE(LandscapeOffered(*blank));
}

// Overlay takes the fields of the given form's own table and its formula
// results; the Epson and laser kinds send the same prepared lines.
TEST_F(PrintCoreTest, OverlayAndLineKindsUseTheGivenForm) {
  PutGridText(invoice->FormGrid, 1, 6, "Ann");
  invoice->FieldTable[1] = {0, 1 * 256 + 6, 3, 0};
  invoice->FormulaCount = 1;
  invoice->FormulaTable[1].resultRow = 4;
  invoice->FormulaTable[1].resultLeft = 3;
  invoice->FormulaTable[1].resultRight = 5;
  PrintSettings overlay = Kind('O');
  overlay.overlayMode = 1;
  EXPECT_EQ(PrintJobBytes(Job(*invoice, overlay)),
            "     Ann  " + kCrLf + "      <B>    " + kCrLf + std::string(10, ' ') + kCrLf +
                "  Tot     " + kCrLf + "\f");

  // Epson and laser: the set-up, then each row as the line printers make it.
  std::vector<std::string> lines;
  for (int row = 1; row <= 4; ++row) lines.push_back(PrintLine(*invoice, row, Kind('Q')));
  EXPECT_EQ(lines[0], "Name:Ann  ");
  LineSpacingPair spacing = InitialLineSpacing('Q');
  std::string epson = kEpsonLqSetUp;
  for (const std::string& line : lines) epson += EpsonLineBytes(line, 'Q', spacing, codes);
  EXPECT_EQ(PrintJobBytes(Job(*invoice, Kind('Q'))), epson + "\f");

  bool shadeHeight = false;
  std::string laser = LaserResetBytes() + kLaserFonts + "\x1B&l 1X\r\n\r\n";
  for (const std::string& line : lines) laser += LaserLineBytes(line, shadeHeight, codes);
  EXPECT_EQ(PrintJobBytes(Job(*invoice, Kind('L'))), laser + "\x1B" "E");
}

// The picture is read from the directory the job names, under the given
// form's picture name; without it the marker prints nothing.
TEST_F(PrintCoreTest, PictureComesFromTheJobsDirectory) {
  const test::fs::path dir = scratch.path / "pictures";
  test::fs::create_directories(dir);
  // 8 x 1 pixels, one plane of one byte a line.
  std::string pcx(128, '\0');
  pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 1;
  pcx[8] = 7, pcx[65] = 1, pcx[66] = 1;
  pcx += Bytes({0x0F});
  test::WriteFile(dir / "logo.pcx", pcx);
  std::string raster;
  ASSERT_TRUE(PcxRasterBytes(pcx, true, raster));

  auto f = MakeForm(1, 10, {"A\x03" "B"});
  f->Header.PcxName = "LOGO    ";
  bool flag = false;
  std::vector<std::string> pieces = LaserLinePieces("A\x03" "B       ", flag, true, codes);
  ASSERT_EQ(pieces.size(), 2u);
  const std::string setUp = LaserResetBytes() + kLaserFonts + "\x1B&l 1X\r\n\r\n";
  EXPECT_EQ(PrintJobBytes(Job(*f, Kind('L'), dir.string())),
            setUp + pieces[0] + raster + pieces[1] + "\x1B" "E");

  flag = false;
  EXPECT_EQ(PrintJobBytes(Job(*f, Kind('L'), (scratch.path / "none").string())),
            setUp + LaserLineBytes("A\x03" "B       ", flag, codes) + "\x1B" "E");

  // The name as typed in the options, with or without its extension.
  for (const char* name : {"LOGO    ", "LOGO.PCX", "logo.pcx", "Logo.Pcx", " LOGO   "}) {
    SCOPED_TRACE(name);
    f->Header.PcxName = name;
    EXPECT_EQ(PrintJobBytes(Job(*f, Kind('L'), dir.string())),
              setUp + pieces[0] + raster + pieces[1] + "\x1B" "E");
    EXPECT_EQ(PictureNotPrinted(Job(*f, Kind('L'), dir.string())), "");
  }
}

// A picture the page should carry and does not is named with the reason;
// a form without a marker on its printed rows, or a kind that prints no
// pictures, has nothing to say.
TEST_F(PrintCoreTest, PictureNotPrintedSaysWhy) {
  const test::fs::path dir = scratch.path;
  test::WriteFile(dir / "SHORT.PCX", "not a picture");
  test::fs::create_directories(dir / "FOLDER.PCX");
  auto f = MakeForm(2, 10, {"A\x03" "B"});
  struct Case {
    const char* name;
    char kind;
    std::string said;
  } cases[] = {
      {"MISSING ", 'L', "The picture MISSING.PCX was not printed: there is no such file."},
      {"missing.pcx", 'P', "The picture missing.pcx was not printed: there is no such file."},
      {"SHORT", 'L', "The picture SHORT.PCX was not printed: it is no PCX picture that can be printed."},
      {"FOLDER", 'L', "The picture FOLDER.PCX was not printed: it is not a plain file."},
      {"..", 'L', "The picture ...PCX was not printed: its name is not a plain file name."},
      {"        ", 'L', "The picture was not printed: the form names no picture (Alt-O)."},
      {"MISSING ", 'Q', ""},  // Epson prints no pictures
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->Header.PcxName = c.name;
    EXPECT_EQ(PictureNotPrinted(Job(*f, Kind(c.kind), dir.string())), c.said);
  }
  // No marker on the printed rows: nothing to say.
  auto plain = MakeForm(2, 10, {"AB"});
  plain->Header.PcxName = "MISSING ";
  EXPECT_EQ(PictureNotPrinted(Job(*plain, Kind('L'), dir.string())), "");
}

// One line per sink call: "w:" and the bytes, or the step with its numbers.
struct Trace {
  std::vector<std::string> events;
  PrintSink Sink() {
    return {[this](std::string_view bytes) {
              events.push_back("w:" + std::string(bytes));
              return true;
            },
            [this](const PrintProgress& p) {
              static const char* names[] = {"align", "copy", "row", "end"};
              events.push_back(std::string(names[static_cast<int>(p.step)]) + " " +
                               std::to_string(p.copy) + "/" + std::to_string(p.copies) + " " +
                               std::to_string(p.row) + "/" + std::to_string(p.lastRow));
              return true;
            }};
  }
};

// The sink sees the set-up, the alignment dot, every copy and every row in
// order, each row's bytes between its start and its end; a laser job counts
// one copy, as its printer makes them.
TEST_F(PrintCoreTest, SinkSeesEveryStepInOrder) {
  auto f = MakeForm(3, 2, {"ab", "", "c"});
  PrintSettings s = Kind('O', 2);
  s.overlayMode = -1;
  f->FieldTable[1] = {0, 1 * 256 + 1, 2, 0};
  Trace trace;
  EXPECT_TRUE(RunPrintJob(Job(*f, s), trace.Sink()));
  const std::vector<std::string> copy = {"row 1/2 1/3", "w:ab\r\n",      "end 1/2 1/3",
                                         "row 1/2 2/3", "w:  \r\n",      "end 1/2 2/3",
                                         "row 1/2 3/3", "w:  \r\n",      "end 1/2 3/3"};
  std::vector<std::string> expected = {"w:.\b", "align 0/2 0/3", "copy 1/2 0/3"};
  expected.insert(expected.end(), copy.begin(), copy.end());
  expected.push_back("w:\f");
  expected.push_back("copy 2/2 0/3");
  for (std::string e : copy) {
    if (e[0] != 'w') e[4] = '2';
    expected.push_back(e);
  }
  expected.push_back("w:\f");
  EXPECT_EQ(trace.events, expected);

  Trace laser;
  EXPECT_TRUE(RunPrintJob(Job(*f, Kind('L', 5)), laser.Sink()));
  ASSERT_GE(laser.events.size(), 2u);
  EXPECT_TRUE(laser.events[0].find("\x1B&l 5X") != std::string::npos);
  EXPECT_EQ(laser.events[1], "copy 1/1 0/3");
}

// A sink that says stop ends the job at once: nothing more is written, no
// page end, and the run reports the stop.
TEST_F(PrintCoreTest, SinkStopsTheJobAtOnce) {
  auto f = MakeForm(2, 2, {"ab", "cd"});
  struct Case {
    const char* name;
    PrintStep step;
    int copy, row;
    std::string expected;
  } cases[] = {
      {"at the alignment", PrintStep::Alignment, 0, 0, ".\b"},
      {"at the start of the first copy", PrintStep::CopyStart, 1, 0, ".\b"},
      {"before row 2", PrintStep::RowStart, 1, 2, ".\bab\r\n"},
      {"after row 1", PrintStep::RowEnd, 1, 1, ".\bab\r\n"},
      {"at the second copy", PrintStep::CopyStart, 2, 0, ".\bab\r\ncd\r\n\f"},
      {"after the last row", PrintStep::RowEnd, 2, 2, ".\bab\r\ncd\r\n\fab\r\ncd\r\n"},
  };
  PrintSettings s = Kind('O', 2);
  s.overlayMode = -1;
  f->FieldTable[1] = {0, 1 * 256 + 1, 2, 0};
  f->FieldTable[2] = {0, 2 * 256 + 1, 2, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    PrintSink sink{[&](std::string_view b) {
                     bytes += b;
                     return true;
                   },
                   [&](const PrintProgress& p) {
                     return !(p.step == c.step && p.copy == c.copy && p.row == c.row);
                   }};
    EXPECT_FALSE(RunPrintJob(Job(*f, s), sink));
    EXPECT_EQ(bytes, c.expected);
  }

  // A writer that refuses stops the job too, also inside a laser row.
  int writes = 0;
  PrintSink refusing{[&](std::string_view) { return ++writes < 2; }, {}};
  EXPECT_FALSE(RunPrintJob(Job(*f, Kind('L')), refusing));
  EXPECT_EQ(writes, 2);
}

// Two forms printed one after the other into one sink: the job is the two
// forms' bytes in turn, the second starting afresh (its own set-up, line
// spacing and shade height), and the steps count each form's own rows.
TEST_F(PrintCoreTest, TwoFormsIntoOneJob) {
  // The first form changes the Epson spacing (234) and sets tall shades
  // (251) on its last row; the second has text and a shade.
  auto first = MakeForm(2, 6, {"one", Bytes({'x', 234, 251})});
  auto second = MakeForm(3, 6, {"two", Bytes({176, 176}), "end"});
  for (char kind : {'Q', 'F', 'L', 'O'}) {
    SCOPED_TRACE(kind);
    std::string bytes;
    std::vector<int> lastRows;
    PrintSink sink{[&](std::string_view b) {
                     bytes += b;
                     return true;
                   },
                   [&](const PrintProgress& p) {
                     if (p.step == PrintStep::CopyStart) lastRows.push_back(p.lastRow);
                     return true;
                   }};
    EXPECT_TRUE(RunPrintJob(Job(*first, Kind(kind)), sink));
    EXPECT_TRUE(RunPrintJob(Job(*second, Kind(kind, 2)), sink));
    const std::string firstBytes = PrintJobBytes(Job(*first, Kind(kind)));
    const std::string secondBytes = PrintJobBytes(Job(*second, Kind(kind, 2)));
    EXPECT_EQ(bytes, firstBytes + secondBytes);
    const std::vector<int> expected =
        kind == 'L' ? std::vector<int>{2, 3} : std::vector<int>{2, 3, 3};
    EXPECT_EQ(lastRows, expected);
  }

  // The second form's Epson rows use the start spacing again, and its
  // laser shades are one line high again.
  const std::string lq = PrintJobBytes(Job(*second, Kind('Q')));
  const std::string startFeeds = Bytes({27, '3', 20, 13, 10, 27, '3', 10, 13, 10});
  EXPECT_NE(lq.find("two   " + startFeeds), std::string::npos);
  const std::string laser = PrintJobBytes(Job(*second, Kind('L')));
  EXPECT_NE(laser.find("\x1B*p-15x-63Y"), std::string::npos);
  EXPECT_EQ(laser.find("\x1B*p-36Y\x1B*c"), std::string::npos);
}

}  // namespace
