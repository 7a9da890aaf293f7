// The form file: run-length rows, the exact bytes of a save, loading form
// files and plain text, malformed files, the commands and the header rewrite.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "commands/editing.h"
#include "commands/file_commands.h"
#include "model/form_lock.h"
#include "commands/screen_frame.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/memory_backend.h"
#include "model/editor_state.h"
#include "model/error_trap.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/program_state.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

const std::string ESC = "\x1b";

using test::Bytes;
using test::ReadFile;
using test::WriteFile;

std::string Row(int r) {
  std::string s = GridRowText(form.FormGrid, r);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void SetFormula(int n, const char* label, char function, char format, int decimals,
                std::array<int, 9> cells) {
  form.FormulaTable[n] = test::MakeFormula(label, function, format, decimals, cells);
}

// A fresh 60 x 80 form, as after start-up.
void FreshForm() {
  ResetForm();
  form.FormRows = 60;
  form.FormCols = 80;
  form.FormulaCount = 0;
  form.Header = FormHeader{};
  form.FormFileName.clear();
  form.FormPath.clear();
  form.FormChanged = false;
  form.FilledOut = false;
  win = CursorWindow{};
  ed = EditorState{};
}

class FormFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    FreshForm();
  }
};

// ---- run-length rows ------------------------------------------------------

TEST(RunLength, EncodeRowExamples) {
  struct Case {
    std::string row, line;
  } cases[] = {
      {"AB-----", "AB" + ESC + "3---"},
      {"ABCCCCCD", "AB" + ESC + "4CCD"},
      {std::string(80, '-'), ESC + Bytes({126}) + "---"},
      {"CCC", ESC + "1CCC"},                    // a run of three at the end
      {"CC", "CC"},
      {"", ""},
      {"   ", ""},
      {"abc      ", "abc"},
      {"x   y", "x" + ESC + "2  y"},           // blanks inside a row run too
      {"a" + ESC + "b", "a" + ESC + "1" + ESC + "b"},  // a stray 27 is kept as a run of one
      {"a\rb\nc", "a" + ESC + "1\rb" + ESC + "1\nc"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeRow(c.row), c.line) << c.row;
}

TEST(RunLength, DecodeRowExamples) {
  struct Case {
    std::string line, row;
  } cases[] = {
      {ESC + "3x", "xxx"},
      {"plain text   ", "plain text"},
      {"AB" + ESC + "3---", "AB-----"},
      {"ab" + ESC, "ab" + ESC},                // fewer than two follow: kept
      {"ab" + ESC + "3", "ab" + ESC + "3"},
      {"a" + ESC + "/xb", "a"},                // count below zero stops decoding
      {"a" + ESC + "0xb", "ab"},               // a run of none
      {ESC + Bytes({255}) + "z", std::string(200, 'z')},  // 207 copies cut at 200
      {std::string(150, 'a') + ESC + "dq", std::string(150, 'a') + std::string(50, 'q')},
      {std::string(250, 'a'), std::string(250, 'a')},  // no run: the load cuts it
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeRow(c.line), c.row) << c.line;
}

TEST(RunLength, DecodeUndoesEncodeForAnyRow) {
  std::mt19937 rng(7);
  const char alphabet[] = {'-', '-', '-', ' ', ' ', 'a', 'b', '\x1b', '\r', '\n', '\xc4', '\xfa', '0'};
  for (int t = 0; t < 2000; ++t) {
    std::string row(rng() % 201, ' ');
    for (char& c : row) c = alphabet[rng() % sizeof alphabet];
    std::string trimmed = row.substr(0, row.find_last_not_of(' ') + 1);
    if (row.find_last_not_of(' ') == std::string::npos) trimmed.clear();
    std::string line = EncodeRow(row);
    EXPECT_EQ(DecodeRow(line), trimmed);
  }
}

// ---- the bytes of a save ------------------------------------------------------

TEST_F(FormFileTest, NewFormSavesRecordsThenEmptyLines) {
  std::string bytes = FormFileBytes();
  std::string records = "C~K Form " + Bytes({0, 26, 60, 0, 80, 0, 0, 0, 145, 0, 0, 0}) +
                        "0000000001" + Bytes({0, 0}) + "        " + Bytes({0, 0, 0}) + "    " +
                        "        " + std::string(40, '\0') + std::string(48, '\0');
  ASSERT_EQ(records.size(), 144u);
  std::string lines;
  for (int r = 0; r < 60; ++r) lines += "\r\n";
  EXPECT_EQ(bytes, records + lines);
}

TEST_F(FormFileTest, SaveWritesHeaderFieldsFormulasAndRunLines) {
  form.FormRows = 3;
  form.FormCols = 80;
  form.Header.SequenceNumber = "0000000042";
  form.Header.HelpFormName = "HELPME  ";
  form.Header.PcxName = "LOGO    ";
  form.Header.reserved9 = 7;
  form.Header.reserved31 = {1, 2};
  form.Header.reserved41 = {3, 4, 5};
  form.Header.extension1Reserved[0] = 9;
  form.Header.extension2[47] = 8;
  form.FormulaCount = 2;
  SetFormula(1, "Total", 'A', 'C', 2, {20, 31, 40, 10, 50, 58, 14, 50, 58});
  SetFormula(2, "Neg", 'S', 'F', 0, {-2, 300, 1, 0, 0, 0, 1, 2, 3});
  PutGridText(form.FormGrid, 1, 1, "ABCCCCCD");
  PutGridText(form.FormGrid, 3, 1, std::string(80, '-'));
  PutGridText(form.FormGrid, 3, 81, "beyond the form");

  std::string bytes = FormFileBytes();
  ASSERT_GE(bytes.size(), 240u);
  EXPECT_EQ(bytes.substr(0, 48),
            "C~K Form " + Bytes({7, 26, 3, 0, 80, 0, 2, 0, 241, 0, 0, 0}) + "0000000042" +
                Bytes({1, 2}) + "HELPME  " + Bytes({3, 4, 5}) + "    ");
  EXPECT_EQ(bytes.substr(48, 48), "LOGO    " + Bytes({9}) + std::string(39, '\0'));
  EXPECT_EQ(bytes.substr(96, 48), std::string(47, '\0') + Bytes({8}));
  EXPECT_EQ(bytes.substr(144, 48),
            "Total     AC" + Bytes({2, 0, 20, 0, 31, 0, 40, 0}) + std::string(8, '\0') +
                Bytes({10, 0, 50, 0, 58, 0, 14, 0, 50, 0, 58, 0}) + std::string(8, '\0'));
  EXPECT_EQ(bytes.substr(192, 48),
            "Neg       SF" + Bytes({0, 0, 0xFE, 0xFF, 0x2C, 0x01, 1, 0}) + std::string(8, '\0') +
                Bytes({0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0}) + std::string(8, '\0'));
  EXPECT_EQ(bytes.substr(240), "AB" + ESC + "4CCD\r\n\r\n" + ESC + Bytes({126}) + "---\r\n");
}

TEST_F(FormFileTest, SaveValidatesTheSequenceNumber) {
  form.Header.SequenceNumber = "          ";
  EXPECT_EQ(FormFileBytes().substr(21, 10), "0000000001");
  form.Header.SequenceNumber = "\xb0" "000000001";
  EXPECT_EQ(FormFileBytes().substr(21, 10), "0000000001");
  form.Header.SequenceNumber = "12";
  EXPECT_EQ(FormFileBytes().substr(21, 10), "12        ");
}

// ---- loading ---------------------------------------------------------------

TEST_F(FormFileTest, RoundTripOfLargeAndOddForms) {
  struct Shape {
    int rows, cols, formulas;
  } shapes[] = {{125, 200, 25}, {1, 1, 0}, {60, 80, 1}, {25, 200, 3}, {46, 135, 0}};
  std::mt19937 rng(11);
  for (const auto& s : shapes) {
    FreshForm();
    form.FormRows = s.rows;
    form.FormCols = s.cols;
    for (int r = 1; r <= s.rows; ++r)
      for (int c = 1; c <= s.cols; ++c) {
        int pick = rng() % 6;
        form.FormGrid[r][c] = pick < 3 ? static_cast<uint8_t>(rng() % 256) : pick == 3 ? 196 : ' ';
      }
    form.FormulaCount = s.formulas;
    for (int n = 1; n <= s.formulas; ++n)
      SetFormula(n, "F", "ASMD"[n % 4], "CFP"[n % 3], n % 6, {n, 1, 10, 1, 2, 3, 4, 5, 6});
    form.Header.SequenceNumber = "0000000777";
    form.Header.PcxName = "PIC     ";
    form.Header.HelpFormName = "HELP    ";
    const Grid grid = form.FormGrid;
    const auto table = form.FormulaTable;
    const std::string saved = FormFileBytes();

    form.FormChanged = true;
    form.FilledOut = true;
    ASSERT_TRUE(LoadFormBytes(saved));
    EXPECT_EQ(form.FormRows, s.rows);
    EXPECT_EQ(form.FormCols, s.cols);
    EXPECT_EQ(form.FormulaCount, s.formulas);
    EXPECT_FALSE(form.FormChanged);
    EXPECT_FALSE(form.FilledOut);
    EXPECT_EQ(form.Header.PcxName, "PIC     ");
    EXPECT_EQ(form.Header.HelpFormName, "HELP    ");
    EXPECT_EQ(form.Header.SequenceNumber, "0000000777");
    for (int r = 1; r <= s.rows; ++r) EXPECT_EQ(form.FormGrid[r], grid[r]) << "row " << r;
    for (int r = 1; r <= s.rows; ++r) EXPECT_EQ(form.UndoGrid[r], grid[r]) << "row " << r;
    for (int n = 1; n <= s.formulas; ++n)
      EXPECT_EQ(std::memcmp(&form.FormulaTable[n], &table[n], sizeof(Formula)), 0) << n;
    EXPECT_EQ(FormFileBytes(), saved);
  }
}

TEST_F(FormFileTest, LoadResetsTheFormAndCursor) {
  form.FormRows = 5;
  form.FormCols = 100;
  PutGridText(form.FormGrid, 2, 1, "new");
  std::string saved = FormFileBytes();
  PutGridText(form.FormGrid, 100, 150, "old");
  form.FormulaCount = 3;
  win.CursorRow = 40;
  win.TopRow = 30;
  ASSERT_TRUE(LoadFormBytes(saved));
  EXPECT_EQ(Row(2), "new");
  EXPECT_EQ(Row(100), "");
  EXPECT_EQ(form.FormulaCount, 0);
  EXPECT_EQ(win.CursorRow, 1);
  EXPECT_EQ(win.TopRow, 1);
  EXPECT_EQ(win.WindowHeight, 5);
}

TEST_F(FormFileTest, NamesWithUnusableFirstCharactersAreBlanked) {
  struct Case {
    std::string help, pcx, wantHelp, wantPcx;
  } cases[] = {
      {"        ", "LOGO    ", "        ", "LOGO    "},
      {"HELP    ", "        ", "HELP    ", "        "},
      {"\x80HELP   ", "\x01LOGO   ", "\x80HELP   ", "        "},
      {"\x9bHELP   ", "\xffLOGO   ", "        ", "        "},
  };
  for (const auto& c : cases) {
    std::string bytes = FormFileBytes();
    bytes.replace(33, 8, c.help);
    bytes.replace(48, 8, c.pcx);
    ASSERT_TRUE(LoadFormBytes(bytes));
    EXPECT_EQ(form.Header.HelpFormName, c.wantHelp);
    EXPECT_EQ(form.Header.PcxName, c.wantPcx);
  }
}

TEST_F(FormFileTest, FileWithoutExtensionRecords) {
  // Flag not 26: formulas follow the header directly, text at 49 + 48 n.
  std::string f(48, '\0');
  std::memcpy(f.data(), "Sum       AF", 12);
  f[12] = 2;
  std::string header = "C~K Form " + Bytes({0, 0, 2, 0, 80, 0, 1, 0, 97, 0, 0, 0}) + "0000000005" +
                       Bytes({0, 0}) + "HELP    " + Bytes({0, 0, 0}) + "    ";
  ASSERT_TRUE(LoadFormBytes(header + f + "one\r\ntwo\r\n"));
  EXPECT_EQ(form.FormulaCount, 1);
  EXPECT_EQ(form.FormulaTable[1].function, 'A');
  EXPECT_EQ(form.FormulaTable[1].decimals, 2);
  EXPECT_EQ(form.FormRows, 2);
  EXPECT_EQ(Row(1), "one");
  EXPECT_EQ(Row(2), "two");
  EXPECT_EQ(form.Header.PcxName, "        ");
  EXPECT_EQ(form.Header.HelpFormName, "HELP    ");
  EXPECT_EQ(form.Header.SequenceNumber, "0000000005");
}

TEST_F(FormFileTest, PlainTextLoads) {
  const std::string l40(40, 'x'), l72(72, 'y');
  struct Case {
    const char* name;
    std::string bytes;
    int rows, cols;
    std::string last;
  } cases[] = {
      {"CR LF", l40 + "\r\n" + l72 + "\r\n", 2, 72, l72},
      {"LF", l40 + "\n" + l72 + "\n", 2, 72, l72},
      {"no last line end", l40 + "\r\n" + l72, 2, 72, l72},
      {"lone CR", l40 + "\r" + l72 + "\r", 2, 72, l72},
      {"empty lines", "\r\n\r\n\r\n", 3, 0, ""},
      {"blank line between", "a\r\n\r\nb\r\n", 3, 1, "b"},
      {"trailing blanks", "ab    \r\n", 1, 2, "ab"},
      {"run code", ESC + "3x\r\n", 1, 3, "xxx"},
  };
  for (const auto& c : cases) {
    FreshForm();
    form.Header.PcxName = "LOGO    ";
    ASSERT_TRUE(LoadFormBytes(c.bytes)) << c.name;
    EXPECT_EQ(form.FormRows, c.rows) << c.name;
    EXPECT_EQ(form.FormCols, c.cols) << c.name;
    EXPECT_EQ(Row(c.rows), c.last) << c.name;
    EXPECT_EQ(form.FormulaCount, 0);
    EXPECT_EQ(form.Header.SequenceNumber, "0000000001");
    EXPECT_EQ(form.Header.HelpFormName, "        ");
    EXPECT_EQ(form.Header.PcxName, "        ");
  }
  // The saved form of a text file: reserved header bytes as the text load sets them.
  ASSERT_TRUE(LoadFormBytes("Hello, world\r\n"));
  std::string saved = FormFileBytes();
  EXPECT_EQ(saved.substr(31, 2), Bytes({0, 0}));
  EXPECT_EQ(saved.substr(41, 3), "   ");
  EXPECT_EQ(saved.substr(144), "Hello, world\r\n");
}

TEST_F(FormFileTest, LongAndManyLinesAreCut) {
  std::string text;
  for (int r = 1; r <= 130; ++r) text += std::string(r == 7 ? 250 : 10, 'a' + r % 26) + "\r\n";
  ASSERT_TRUE(LoadFormBytes(text));
  EXPECT_EQ(form.FormRows, 125);
  EXPECT_EQ(form.FormCols, 200);
  EXPECT_EQ(Row(7), std::string(200, 'a' + 7));
  EXPECT_EQ(Row(125), std::string(10, 'a' + 125 % 26));
  EXPECT_EQ(Row(126), "");
}

TEST_F(FormFileTest, EmptyFileIsRefused) {
  EXPECT_FALSE(LoadFormBytes(""));
  EXPECT_EQ(form.FormRows, 0);
  EXPECT_EQ(form.FormCols, 0);
  EXPECT_EQ(form.FormulaCount, 0);
}

TEST_F(FormFileTest, MalformedHeadersLoadSafely) {
  PutGridText(form.FormGrid, 1, 1, "x");
  const std::string good = FormFileBytes();
  auto with16 = [&](int offset, int value) {
    std::string b = good;
    b[offset] = static_cast<char>(value & 0xFF);
    b[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    return b;
  };
  auto with32 = [&](int value) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[17 + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
    int rows, cols, formulas;
  } cases[] = {
      {"rows negative", with16(11, -5), true, 60, 80, 0},
      {"columns above 200", with16(13, 999), true, 60, 200, 0},
      {"columns negative", with16(13, -1), true, 60, 1, 0},
      {"formula count 30", with16(15, 30), true, 60, 80, 25},
      {"formula count negative", with16(15, -3), true, 60, 80, 0},
      {"text offset past the end", with32(100000), false, 60, 80, 0},
      {"text offset zero", with32(0), false, 60, 80, 0},
      {"text offset negative", with32(-70000), false, 60, 80, 0},
      {"short file", good.substr(0, 100), false, 60, 80, 0},
      {"header only", good.substr(0, 20), false, 60, 80, 0},
  };
  for (const auto& c : cases) {
    FreshForm();
    PutGridText(form.FormGrid, 5, 5, "stale");
    EXPECT_EQ(LoadFormBytes(c.bytes), c.loads) << c.name;
    EXPECT_EQ(form.FormRows, c.rows) << c.name;
    EXPECT_EQ(form.FormCols, c.cols) << c.name;
    EXPECT_EQ(form.FormulaCount, c.formulas) << c.name;
    EXPECT_EQ(Row(5), "") << c.name;
    if (c.loads) {
      EXPECT_EQ(Row(1), "x") << c.name;
    }
  }
}

TEST_F(FormFileTest, RefusedLoadKeepsHeaderSizesWithBlankCells) {
  form.FormRows = 30;
  form.FormCols = 90;
  form.FormulaCount = 2;
  SetFormula(1, "A", 'A', 'C', 2, {1, 1, 5, 1, 1, 5, 2, 1, 5});
  SetFormula(2, "B", 'M', 'F', 0, {1, 1, 5, 1, 1, 5, 2, 1, 5});
  PutGridText(form.FormGrid, 1, 1, "text");
  std::string bytes = FormFileBytes();
  bytes.resize(144 + 96 - 1);  // the text part is missing
  EXPECT_FALSE(LoadFormBytes(bytes));
  EXPECT_EQ(form.FormRows, 30);
  EXPECT_EQ(form.FormCols, 90);
  EXPECT_EQ(form.FormulaCount, 2);
  EXPECT_EQ(Row(1), "");
}

// ---- commands on files ---------------------------------------------------------

class FormFileCommandTest : public FormFileTest {
 protected:
  void SetUp() override {
    FormFileTest::SetUp();
    form.FormPath = dir.string() + "/";
    MouseReset();
  }

  // Types a name into the load or save prompt: the path field, the name
  // field (cleared first), then OK.
  void TypeName(const std::string& name) {
    mb.Key(key::Enter).Key(key::CtrlHome).Type(name).Key(key::Enter).Key(key::Enter);
  }

  test::ScratchDir scratch{"formfile"};
  fs::path dir = scratch.path;
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

TEST_F(FormFileCommandTest, SaveAddsTheExtensionAndWritesTheFormBytes) {
  PutGridText(form.FormGrid, 2, 3, "Invoice");
  form.FormChanged = true;
  // A new file keeps the typed spelling; a name in small letters gets the
  // extension in small letters.
  TypeName("invoice");
  SaveCommand();
  EXPECT_EQ(form.FormFileName, "invoice.ckf");
  EXPECT_EQ(ReadFile(dir / "invoice.ckf"), FormFileBytes());
  EXPECT_FALSE(form.FormChanged);

  const std::pair<const char*, const char*> cases[] = {
      {"inv.frm", "inv.frm"}, {"Report", "Report.CKF"}, {"MEMO", "MEMO.CKF"}};
  for (const auto& [typed, stored] : cases) {
    TypeName(typed);
    SaveCommand();
    EXPECT_EQ(form.FormFileName, stored);
    EXPECT_TRUE(fs::exists(dir / stored)) << stored;
  }
  EXPECT_FALSE(fs::exists(dir / "INVOICE.CKF"));
  EXPECT_FALSE(fs::exists(dir / "REPORT.CKF"));
}

TEST_F(FormFileCommandTest, SavingOntoAnExistingFileAsksFirst) {
  WriteFile(dir / "OLD.CKF", "previous");
  form.FormChanged = true;
  // No: back to the prompt, which is then cancelled.
  TypeName("old");
  mb.Key(key::Tab).Key(key::Enter);
  mb.Key(key::Esc);
  SaveCommand();
  EXPECT_EQ(ReadFile(dir / "OLD.CKF"), "previous");
  EXPECT_TRUE(form.FormChanged);
  // OK: replaced.
  TypeName("old");
  mb.Key(key::Enter);
  SaveCommand();
  EXPECT_EQ(ReadFile(dir / "OLD.CKF"), FormFileBytes());
}

TEST_F(FormFileCommandTest, NameInAnotherCaseIsTheSameFile) {
  WriteFile(dir / "invoice.ckf", "previous");
  TypeName("INVOICE");
  mb.Key(key::Enter);  // replace
  SaveCommand();
  EXPECT_EQ(ReadFile(dir / "invoice.ckf"), FormFileBytes());
  EXPECT_FALSE(fs::exists(dir / "INVOICE.CKF"));
  EXPECT_EQ(form.FormFileName, "invoice.ckf");  // as the file is spelled
}

TEST_F(FormFileCommandTest, AfterFillOutSavingOntoTheOwnFileIsRefused) {
  WriteFile(dir / "FORM.CKF", "previous");
  form.FormFileName = "FORM.CKF";
  form.FilledOut = true;
  TypeName("form");
  mb.Key(key::Enter);  // the Alt-F message
  TypeName("other");   // a unique name works
  SaveCommand();
  EXPECT_EQ(ReadFile(dir / "FORM.CKF"), "previous");
  EXPECT_EQ(ReadFile(dir / "other.ckf"), FormFileBytes());
}

TEST_F(FormFileCommandTest, LoadReadsTheFileAndReportsAMissingOne) {
  form.FormRows = 4;
  form.FormCols = 100;
  PutGridText(form.FormGrid, 4, 90, "corner");
  WriteFile(dir / "SHOWN.CKF", FormFileBytes());
  FreshForm();
  form.FormPath = dir.string() + "/";
  form.FormChanged = true;
  TypeName("missing");
  mb.Key(key::Enter);  // "File not found" message
  TypeName("shown");
  LoadCommand();
  EXPECT_EQ(form.FormFileName, "SHOWN.CKF");
  EXPECT_EQ(form.FormRows, 4);
  EXPECT_EQ(form.FormCols, 100);
  EXPECT_EQ(Row(4), std::string(89, ' ') + "corner");
  EXPECT_FALSE(form.FormChanged);
}

TEST_F(FormFileCommandTest, LoadOfATooShortFileBeeps) {
  WriteFile(dir / "EMPTY.TXT", "");
  TypeName("empty.txt");
  LoadCommand();
  EXPECT_GT(mb.bells, 0);
  EXPECT_EQ(form.FormRows, 0);
}

TEST_F(FormFileCommandTest, LoadFormFromPathOpensFormsAndText) {
  WriteFile(dir / "notes.txt", "first line\nsecond\n");
  ASSERT_TRUE(LoadFormFromPath((dir / "notes.txt").string()));
  EXPECT_EQ(form.FormRows, 2);
  EXPECT_EQ(form.FormCols, 10);
  EXPECT_EQ(Row(1), "first line");
  EXPECT_EQ(form.FormFileName, "notes.txt");
  EXPECT_EQ(form.FormPath, dir.string() + "/");

  form.FormRows = 3;
  PutGridText(form.FormGrid, 3, 1, "form");
  WriteFile(dir / "saved.ckf", FormFileBytes());
  FreshForm();
  ASSERT_TRUE(LoadFormFromPath((dir / "saved").string()));  // the extension is added
  EXPECT_EQ(Row(3), "form");
  EXPECT_EQ(form.FormFileName, "saved.ckf");

  EXPECT_FALSE(LoadFormFromPath((dir / "absent.ckf").string()));
  EXPECT_FALSE(LoadFormFromPath(""));
}

// The header rewrite of a run that issued numbers, as fill-out makes it.
void KeepOpenFormNumber() {
  NumberingRun run;
  std::string why;
  if (BeginNumbering({}, run, why) != LockOutcome::Locked) return;
  EXPECT_TRUE(KeepNumbers(run));
  EndNumbering(run);
}

// A text file that is valid UTF-8 is read as UTF-8: its letters become code
// page 437, ß becomes "ss", and what has no usable code (no code page 437
// form, a printer-code marker's code, a PC symbol below 32) becomes "?" and
// is counted; a file that is not UTF-8 is read as code page 437 bytes.
TEST_F(FormFileCommandTest, TextFilesAreReadAsLinuxWritesThem) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string row;
    bool utf8;
    int replaced;
  };
  const Case cases[] = {
      {"UTF-8 letters", "M\xC3\xBCller, Caf\xC3\xA9 \xE2\x94\x82\n", "M\x81ller, Caf\x82 \xB3", true, 0},
      {"sharp s", "Hauptstra\xC3\x9F" "e 5\n", "Hauptstrasse 5", true, 0},
      {"no form in code page 437", "\xE2\x82\xAC 5, \xC5\x81\n", "? 5, ?", true, 2},
      {"marker codes and PC symbols", "5 \xC2\xB5m \xC2\xB1 \xC2\xA7 3\n", "5 ?m ? ? 3", true, 3},
      {"code page 437 bytes", "M\x81ller \xE1\n", "M\x81ller \xE1", false, 0},
      {"plain ASCII", "Name: ____\n", "Name: ____", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "text.txt", c.bytes);
    FreshForm();
    ASSERT_TRUE(LoadFormFromPath((dir / "text.txt").string()));
    EXPECT_EQ(Row(1), c.row);
    EXPECT_EQ(LastTextFileNote.utf8, c.utf8);
    EXPECT_EQ(LastTextFileNote.replaced, c.replaced);
  }
  EXPECT_EQ(TextFileNoteText({true, 3}),
            "Read as UTF-8; 3 characters it cannot take became \"?\"");
  EXPECT_EQ(TextFileNoteText({true, 0}), "");
}

TEST_F(FormFileCommandTest, HeaderRewriteChangesOnlyTheSequenceNumber) {
  form.FormRows = 3;
  form.FormulaCount = 1;
  SetFormula(1, "Sum", 'A', 'C', 2, {3, 1, 10, 1, 1, 5, 2, 1, 5});
  form.Header.SequenceNumber = "0000000007";
  PutGridText(form.FormGrid, 1, 1, "12");
  const std::string saved = FormFileBytes();
  WriteFile(dir / "SEQ.CKF", saved);
  form.FormFileName = "SEQ.CKF";
  // The form in memory changes after the save; only the number goes to the file.
  form.FormulaCount = 2;
  SetFormula(2, "New", 'M', 'F', 0, {3, 1, 10, 1, 1, 5, 2, 1, 5});
  PutGridText(form.FormGrid, 2, 1, "changed");
  form.Header.SequenceNumber = "0000000008";
  KeepOpenFormNumber();
  std::string expected = saved;
  expected.replace(21, 10, "0000000008");
  EXPECT_EQ(ReadFile(dir / "SEQ.CKF"), expected);

  ASSERT_TRUE(LoadFormFromPath((dir / "SEQ.CKF").string()));
  EXPECT_EQ(form.FormulaCount, 1);
  EXPECT_EQ(form.Header.SequenceNumber, "0000000008");

  // A text file and a missing file are left alone.
  WriteFile(dir / "PLAIN.TXT", "just text\r\n");
  form.FormFileName = "PLAIN.TXT";
  KeepOpenFormNumber();
  EXPECT_EQ(ReadFile(dir / "PLAIN.TXT"), "just text\r\n");
  form.FormFileName = "GONE.CKF";
  KeepOpenFormNumber();
  EXPECT_FALSE(fs::exists(dir / "GONE.CKF"));
}

TEST_F(FormFileCommandTest, NewFormTakesPresetOrOwnSize) {
  form.FormFileName = "OLD.CKF";
  form.FormulaCount = 2;
  form.FilledOut = true;
  form.Header.PcxName = "LOGO    ";
  form.Header.SequenceNumber = "0000000050";
  PutGridText(form.FormGrid, 1, 1, "old");
  // Third preset: 60 x 132.
  mb.Key(key::Down).Key(key::Down).Key(key::Tab).Key(key::Enter).Key(key::Enter).Key(key::Enter);
  NewFormCommand();
  EXPECT_EQ(form.SizeCode, 3);
  EXPECT_EQ(form.FormRows, 60);
  EXPECT_EQ(form.FormCols, 132);
  EXPECT_EQ(form.FormFileName, "");
  EXPECT_EQ(form.FormulaCount, 0);
  EXPECT_FALSE(form.FilledOut);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(form.Header.PcxName, "LOGO    ");
  EXPECT_EQ(form.Header.SequenceNumber, "0000000050");

  // Own size out of range: the error message, then the dialog again.
  mb.Key(key::Tab).Type("20").Key(key::Enter).Type("100").Key(key::Enter).Key(key::Enter);
  mb.Key(key::Enter);  // "Error.  Please re-select size."
  mb.Key(key::Tab).Key(key::CtrlHome).Type("100").Key(key::Enter).Key(key::CtrlHome).Type("150")
      .Key(key::Enter).Key(key::Enter);
  NewFormCommand();
  EXPECT_EQ(form.SizeCode, 6);
  EXPECT_EQ(form.FormRows, 100);
  EXPECT_EQ(form.FormCols, 150);

  // Cancel changes nothing.
  PutGridText(form.FormGrid, 1, 1, "kept");
  mb.Key(key::Esc);
  NewFormCommand();
  EXPECT_EQ(Row(1), "kept");
}

// Undo right after a load or a new form keeps the new form's size: what an
// Alt-I saved of the previous form's size is forgotten.
TEST_F(FormFileCommandTest, UndoAfterLoadOrNewFormKeepsTheNewForm) {
  form.FormRows = 30;
  form.FormCols = 100;
  PutGridText(form.FormGrid, 30, 90, "corner");
  WriteFile(dir / "WIDE.CKF", FormFileBytes());
  FreshForm();
  form.FormPath = dir.string() + "/";

  auto asAfterAltI = [](int rows, int cols) {
    ed.LastCommand = key::AltI;
    ed.SavedSizeRows = rows;
    ed.SavedSizeCols = cols;
  };
  asAfterAltI(60, 80);
  TypeName("wide");
  LoadCommand();
  Undo();
  EXPECT_EQ(form.FormRows, 30);
  EXPECT_EQ(form.FormCols, 100);
  EXPECT_EQ(Row(30), std::string(89, ' ') + "corner");
  EXPECT_FALSE(form.FormChanged);

  asAfterAltI(46, 135);
  mb.Key(key::Tab).Key(key::Enter).Key(key::Enter).Key(key::Enter);  // the first preset
  NewFormCommand();
  Undo();
  EXPECT_EQ(form.FormRows, 60);
  EXPECT_EQ(form.FormCols, 80);
  EXPECT_FALSE(form.FormChanged);
}

// An undo that gives the form other cells is a change, one that restores
// what is there already is not.
TEST_F(FormFileCommandTest, UndoThatChangesTheGridIsAChange) {
  ed.LastCommand = key::AltT;
  PutGridText(form.FormGrid, 1, 1, "typed after the snapshot");
  Undo();
  EXPECT_EQ(Row(1), "");
  EXPECT_TRUE(form.FormChanged);
  form.FormChanged = false;
  Undo();
  EXPECT_FALSE(form.FormChanged);
}

struct ExitCalled {};
[[noreturn]] void ThrowOnExit(int) { throw ExitCalled{}; }

// Whether some screen row shows `text`.
bool ScreenShows(const std::string& text) {
  for (int r = 1; r <= Screen().rows; ++r)
    if (ReadScreenText(r, 1, 80).find(text) != std::string::npos) return true;
  return false;
}

// A save into a directory that does not exist says so and asks again; the
// program goes on.
TEST_F(FormFileCommandTest, SavePromptAsksAgainForAMissingDirectory) {
  SetExitFunctionForTest(ThrowOnExit);
  form.FormChanged = true;
  const std::string missing = dir.string() + "/nosuchdir/";
  mb.Key(key::CtrlHome).Type(missing).Key(key::Enter).Key(key::CtrlHome).Type("form")
      .Key(key::Enter).Key(key::Enter);
  try {
    SaveCommand();  // the script ends in the message
  } catch (const ScriptEnd&) {
  }
  EXPECT_TRUE(ScreenShows("This directory does not exist:"));
  EXPECT_TRUE(ScreenShows(missing));

  mb.Key(key::CtrlHome).Type(missing).Key(key::Enter).Key(key::CtrlHome).Type("form")
      .Key(key::Enter).Key(key::Enter);
  mb.Key(key::Enter);  // OK in the message: the prompt again
  mb.Key(key::CtrlHome).Type(dir.string() + "/").Key(key::Enter).Key(key::Enter).Key(key::Enter);
  EXPECT_NO_THROW(SaveCommand());
  SetExitFunctionForTest(nullptr);
  EXPECT_EQ(ReadFile(dir / "form.ckf"), FormFileBytes());
  EXPECT_FALSE(fs::exists(dir / "nosuchdir"));
  EXPECT_FALSE(form.FormChanged);
}

// A name picked from the list opens exactly that file, also when another
// spelling of it exists; a typed name keeps its case and still finds the file.
TEST_F(FormFileCommandTest, PickedNameOpensThatFile) {
  PutGridText(form.FormGrid, 1, 1, "capitals");
  WriteFile(dir / "DUP.CKF", FormFileBytes());
  PutGridText(form.FormGrid, 1, 1, "mixed   ");
  WriteFile(dir / "Dup.ckf", FormFileBytes());
  FreshForm();
  form.FormPath = dir.string() + "/";
  mb.Key(key::Enter).Key(key::Enter).Key(key::Tab).Key(key::Enter);  // Directory
  mb.Key(key::Enter).Key(key::Enter).Key(key::Down).Key(key::Enter);  // the second name
  LoadCommand();
  EXPECT_EQ(form.FormFileName, "Dup.ckf");
  EXPECT_EQ(Row(1), "mixed");

  WriteFile(dir / "solo.ckf", FormFileBytes());
  TypeName("SOLO");
  LoadCommand();
  EXPECT_EQ(form.FormFileName, "solo.ckf");
}

// A link that belongs to the user is followed, and the replace question
// names the file it leads to; another user's link is refused with the
// access error and nothing is written through it.
TEST_F(FormFileCommandTest, SaveFollowsOnlyTheUsersOwnLinks) {
  SetExitFunctionForTest(ThrowOnExit);
  fs::create_directory(dir / "home");
  const fs::path real = dir / "home" / "real.ckf";
  WriteFile(real, "previous");
  fs::create_symlink(real, dir / "REPORT.CKF");
  form.FormChanged = true;
  TypeName("REPORT.CKF");
  try {
    SaveCommand();  // the script ends in the replace question
  } catch (const ScriptEnd&) {
  }
  EXPECT_TRUE(ScreenShows("It is a link to " + real.string()));
  TypeName("REPORT.CKF");
  mb.Key(key::Enter);  // replace
  SaveCommand();
  EXPECT_EQ(ReadFile(real), FormFileBytes());
  EXPECT_TRUE(fs::is_symlink(dir / "REPORT.CKF"));

  if (getuid() != 0) GTEST_SKIP() << "making another user's link needs root";
  WriteFile(real, "previous");
  fs::create_symlink(real, dir / "PLANTED.CKF");
  ASSERT_EQ(lchown((dir / "PLANTED.CKF").c_str(), 65534, 65534), 0);
  form.FormChanged = true;
  TypeName("PLANTED.CKF");
  try {
    SaveCommand();  // the script ends in the trap's question
  } catch (const ScriptEnd&) {
  }
  EXPECT_NE(ReadScreenText(Screen().rows, 1, 80).find("Error: 70"), std::string::npos);
  TypeName("PLANTED.CKF");
  mb.Key('c');        // Continue: the prompt again
  mb.Key(key::Esc);   // which is cancelled
  SaveCommand();
  SetExitFunctionForTest(nullptr);
  EXPECT_EQ(ReadFile(real), "previous");
  EXPECT_TRUE(form.FormChanged);
}

// Names typed on the screen are code page 437 and are stored in UTF-8; a
// directory typed that way is found; the title shows the name in code page
// 437 again.
TEST_F(FormFileCommandTest, NonAsciiNamesAreUtf8OnDisk) {
  SetDiskLocaleForTest("C.UTF-8");
  fs::create_directory(dir / "f\xC3\xBCr");  // "für"
  form.FormChanged = true;
  mb.Key(key::CtrlHome).Type(dir.string() + "/f\x81r/").Key(key::Enter).Key(key::CtrlHome)
      .Type("caf\x82").Key(key::Enter).Key(key::Enter);
  SaveCommand();
  EXPECT_EQ(ReadFile(dir / "f\xC3\xBCr" / "caf\xC3\xA9.ckf"), FormFileBytes());
  EXPECT_EQ(ReadScreenText(2, 35, 12), "caf\x82.ckf    ");

  // A form named on the command line in UTF-8.
  FreshForm();
  EXPECT_TRUE(LoadFormFromPath((dir / "f\xC3\xBCr" / "caf\xC3\xA9.ckf").string()));
  WriteTitleRow();
  EXPECT_EQ(ReadScreenText(2, 35, 12), "caf\x82.ckf    ");
  SetDiskLocaleForTest("");
}

// A save that fails or is cancelled, and a load that finds nothing, leave the
// open form's name, path and title as they were: Ctrl-S then still writes
// the form's own file without a question.
TEST_F(FormFileCommandTest, FailedOrCancelledPromptKeepsTheFormsName) {
  const std::string own = dir.string() + "/";
  const std::string missing = dir.string() + "/nosuchdir/";
  WriteFile(dir / "OTHER.CKF", "other");
  struct Case {
    const char* what;
    bool load;
    std::function<void(MemoryBackend&)> keys;
  };
  const Case cases[] = {
      {"missing directory, then Esc", false,
       [&](MemoryBackend& m) {
         m.Key(key::CtrlHome).Type(missing).Key(key::Enter).Key(key::CtrlHome).Type("new")
             .Key(key::Enter).Key(key::Enter);
         m.Key(key::Enter).Key(key::Esc);  // OK in the message, Esc in the prompt
       }},
      {"No to the replace question, then Esc", false,
       [&](MemoryBackend& m) {
         m.Key(key::Enter).Key(key::CtrlHome).Type("other").Key(key::Enter).Key(key::Enter);
         m.Key(key::Tab).Key(key::Enter).Key(key::Esc);
       }},
      {"load of a missing file, then Esc", true,
       [&](MemoryBackend& m) {
         m.Key(key::Enter).Key(key::CtrlHome).Type("absent").Key(key::Enter).Key(key::Enter);
         m.Key(key::Enter).Key(key::Esc);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshForm();
    fs::remove(dir / "own.ckf");
    form.FormPath = own;
    PutGridText(form.FormGrid, 1, 1, "own form");
    TypeName("own");
    SaveCommand();
    ASSERT_EQ(form.FormFileName, "own.ckf");
    PutGridText(form.FormGrid, 1, 1, "changed");
    form.FormChanged = true;

    c.keys(mb);
    if (c.load) LoadCommand();
    else SaveCommand();
    EXPECT_EQ(form.FormFileName, "own.ckf");
    EXPECT_EQ(form.FormPath, own);
    EXPECT_EQ(ReadScreenText(2, 35, 12), "own.ckf     ");
    EXPECT_EQ(ReadFile(dir / "OTHER.CKF"), "other");
    EXPECT_FALSE(fs::exists(dir / "absent.ckf"));

    EXPECT_NO_THROW(QuickSaveCommand());  // no prompt: the script is empty
    EXPECT_EQ(ReadFile(dir / "own.ckf"), FormFileBytes());
    EXPECT_FALSE(form.FormChanged);
  }
}

// While the save prompt asks again it shows the path that was typed.
TEST_F(FormFileCommandTest, PromptAskedAgainShowsWhatWasTyped) {
  const std::string missing = dir.string() + "/nosuchdir/";
  form.FormChanged = true;
  mb.Key(key::CtrlHome).Type(missing).Key(key::Enter).Key(key::CtrlHome).Type("typed")
      .Key(key::Enter).Key(key::Enter);
  mb.Key(key::Enter);  // OK in the message; the script ends in the prompt
  EXPECT_THROW(SaveCommand(), ScriptEnd);
  EXPECT_FALSE(ScreenShows("This directory does not exist:"));
  EXPECT_TRUE(ScreenShows(missing));
  EXPECT_TRUE(ScreenShows("typed.ckf"));
  EXPECT_EQ(form.FormFileName, "");
}

// Runs `scenario` in a child process as a user who may write only where
// anyone may (root may write everywhere); its text comes back, empty when
// everything in it went as expected.
std::string AsUnprivilegedUser(const std::function<std::string()>& scenario) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string result;
    if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                            ::setresuid(65534, 65534, 65534) != 0)) {
      result = "could not give up root";
    } else {
      try {
        result = scenario();
      } catch (const ScriptEnd&) {
        result = "the key script ended; bottom row: " + ReadScreenText(Screen().rows, 1, 80);
      } catch (...) {
        result = "exception";
      }
    }
    if (::write(fds[1], result.data(), result.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) result.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child failed)";
  return result;
}

// A directory the user may not write into brings back the save prompt with
// a message naming it, in F2, in Ctrl-S and when a link leads there; another
// directory then takes the form and the program goes on.
TEST_F(FormFileCommandTest, UnwritableDirectoryAsksForAnotherPath) {
  SetExitFunctionForTest(ThrowOnExit);
  const std::string readOnly = (dir / "ro").string() + "/", writable = (dir / "rw").string() + "/";
  fs::create_directory(dir / "ro");
  fs::create_directory(dir / "rw");
  fs::permissions(dir, fs::perms::all);
  fs::permissions(dir / "rw", fs::perms::all);
  WriteFile(dir / "ro" / "TARGET.CKF", "target");
  fs::permissions(dir / "ro" / "TARGET.CKF", fs::perms::all);
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
  const std::string refusal = "You may not write into this directory:";
  // Types a path and a name into the save prompt, then OK.
  auto typePathAndName = [&](const std::string& path, const std::string& name) {
    mb.Key(key::CtrlHome).Type(path).Key(key::Enter).Key(key::CtrlHome).Type(name)
        .Key(key::Enter).Key(key::Enter);
  };
  // Whether the message shows for `path` when the script runs out in it.
  auto refusedIn = [&](const std::function<void()>& command, const std::string& path) {
    try {
      command();
    } catch (const ScriptEnd&) {
    }
    return ScreenShows(refusal) && ScreenShows(path) && ScreenShows("Please enter another path.");
  };

  EXPECT_EQ(AsUnprivilegedUser([&]() -> std::string {
              form.FormChanged = true;
              typePathAndName(readOnly, "form");
              if (!refusedIn(SaveCommand, readOnly)) return "F2: no message";
              typePathAndName(readOnly, "form");
              mb.Key(key::Enter);  // OK in the message: the prompt again
              typePathAndName(writable, "form");
              SaveCommand();
              if (form.FormPath != writable || form.FormChanged) return "F2: not saved";
              return "";
            }),
            "");
  EXPECT_EQ(ReadFile(dir / "rw" / "form.ckf"), FormFileBytes());

  EXPECT_EQ(AsUnprivilegedUser([&]() -> std::string {
              form.FormFileName = "QUICK.CKF";
              form.FormPath = readOnly;
              form.DiskStamp = FileStamp{};  // a new name: no file yet
              form.FormChanged = true;
              if (!refusedIn(QuickSaveCommand, readOnly)) return "Ctrl-S: no message";
              mb.Key(key::Enter);
              typePathAndName(writable, "QUICK");
              QuickSaveCommand();
              if (form.FormPath != writable || form.FormFileName != "QUICK.CKF")
                return "Ctrl-S: not saved";
              return "";
            }),
            "");
  EXPECT_TRUE(fs::exists(dir / "rw" / "QUICK.CKF"));

  // The link passes the check of the typed directory; the file it leads to
  // cannot be replaced, as no file may be made beside it.
  EXPECT_EQ(AsUnprivilegedUser([&]() -> std::string {
              fs::create_symlink(dir / "ro" / "TARGET.CKF", dir / "rw" / "LINK.CKF");
              form.FormChanged = true;
              typePathAndName(writable, "LINK");
              mb.Key(key::Enter);  // replace
              if (!refusedIn(SaveCommand, (dir / "ro").string())) return "link: no message";
              typePathAndName(writable, "LINK");
              mb.Key(key::Enter).Key(key::Enter).Key(key::Esc);  // replace, OK, cancel
              SaveCommand();
              if (!form.FormFileName.empty() || !form.FormChanged) return "link: the form moved";
              return "";
            }),
            "");
  EXPECT_EQ(ReadFile(dir / "ro" / "TARGET.CKF"), "target");
  SetExitFunctionForTest(nullptr);
  fs::permissions(dir / "ro", fs::perms::all);
}

// Undo right after a load or a new form does nothing: what the previous
// form's last command would have refused or restored is forgotten.
TEST_F(FormFileCommandTest, UndoAfterLoadOrNewFormDoesNothing) {
  form.FormRows = 10;
  PutGridText(form.FormGrid, 1, 1, "loaded");
  SetFormula(1, "A", 'A', 'C', 2, {1, 1, 5, 1, 1, 5, 2, 1, 5});
  form.FormulaCount = 1;
  WriteFile(dir / "LOADED.CKF", FormFileBytes());
  const int lastCommands[] = {key::AltF, key::AltX, key::AltI, key::Ctrl('X'), key::AltT};
  for (int last : lastCommands) {
    for (bool load : {true, false}) {
      SCOPED_TRACE(std::to_string(last) + (load ? " load" : " new form"));
      ed.LastCommand = last;
      if (load) {
        TypeName("loaded");
        LoadCommand();
      } else {
        mb.Key(key::Tab).Key(key::Enter).Key(key::Enter).Key(key::Enter);  // the first preset
        NewFormCommand();
      }
      const Grid before = form.FormGrid;
      const int rows = form.FormRows, cols = form.FormCols;
      ResetConsole();
      EXPECT_NO_THROW(Undo());  // no message waits for a key
      EXPECT_FALSE(ScreenShows("Sorry"));
      EXPECT_TRUE(form.FormGrid == before);
      EXPECT_EQ(form.FormRows, rows);
      EXPECT_EQ(form.FormCols, cols);
      EXPECT_FALSE(form.FormChanged);
      if (load) {
        EXPECT_EQ(Row(1), "loaded");
      }
      form.FormPath = dir.string() + "/";
    }
  }
}

}  // namespace
