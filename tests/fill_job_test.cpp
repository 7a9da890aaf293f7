// Filling a form from a data file: each record's filled-out form as printed,
// consecutive sequence numbers, one job for every printer kind, the header
// rewrite at the end, the refusals that print nothing, abort, and the Fill
// Out/DB menu item driven by keys.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands/fill_data.h"
#include "commands/print_command.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keycode.h"
#include "console/memory_backend.h"
#include "dialogs/dialog.h"
#include "editor/main_loop.h"
#include "model/data_file.h"
#include "model/editor_state.h"
#include "model/fill_record.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/formats.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "print/fill_job.h"
#include "print/page_job.h"
#include "print/page_layout.h"
#include "print/pdf_page.h"
#include "print/pdf_render.h"
#include "run_program.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::string Dots(int n) { return std::string(n, '\xFA'); }

// A 40-column order form: a sequence stamp, a date stamp, a text field, a
// numbers-only field, a right-justified numbers field, a right-justified
// text field, and a formula multiplying quantity and price into row 7.
void OrderForm(FormData& f) {
  ClearGrid(f.FormGrid);
  ClearGrid(f.UndoGrid);
  f.FieldTable.fill(FieldDef{});
  f.FormRows = 8;
  f.FormCols = 40;
  f.Header.SequenceNumber = "0000000001";
  PutGridText(f.FormGrid, 1, 1, "Order &SEQ");
  PutGridText(f.FormGrid, 2, 1, "Date: &date");
  PutGridText(f.FormGrid, 3, 1, "Name:  " + Dots(12));
  PutGridText(f.FormGrid, 4, 1, "Qty:   \xFAN" + Dots(3));
  PutGridText(f.FormGrid, 5, 1, "Price: \xFANR" + Dots(5));
  PutGridText(f.FormGrid, 6, 1, "Note:  \xFAR" + Dots(8));
  PutGridText(f.FormGrid, 7, 1, "Total:");
  for (int n = 1; n <= kMaxFormulas; ++n) f.FormulaTable[n].label[0] = '@';
  f.FormulaTable[1] = test::MakeFormula("Total", 'M', 'F', 2, {7, 8, 17, 4, 8, 12, 5, 8, 15});
  f.FormulaCount = 1;
}

// Three records with a byte-order mark, column names, quoting (a comma and
// doubled quotes inside), UTF-8 text and a record of empty values.
const std::string kOrders =
    "\xEF\xBB\xBF" "Name,Qty,Price,Note\r\n"
    "\"Smith, J\",2,3.50,\"say \"\"hi\"\"\"\r\n"
    "M\xC3\xBCller,10,1.25,ok\r\n"
    "Lee,,,\r\n";

// A print line as the text kinds send it: 40 columns and CR LF.
std::string Line(const std::string& text) {
  std::string line = text;
  line.resize(40, ' ');
  return line + "\r\n";
}

// One record's form as Print As-Is sends it.
std::string OrderPrinted(const std::string& seq, const std::string& name, const std::string& qty,
                         const std::string& price, const std::string& note,
                         const std::string& total) {
  return Line("Order " + seq) + Line("Date:  May 25, 1992") + Line("Name:  " + name) +
         Line("Qty:   " + qty) + Line("Price: " + price) + Line("Note:  " + note) +
         Line("Total: " + total) + "\f";
}

const std::string kRecord1 =
    OrderPrinted("0000000002", "Smith, J", "2", "    3.50", "  say \"hi\"", "      7.00");
const std::string kRecord2 =
    OrderPrinted("0000000003", "M\x81ller", "10", "    1.25", "        ok", "     12.50");
const std::string kRecord3 = OrderPrinted("0000000004", "Lee", "", "", "", "      0.00");

FillSettings OrderSettings() {
  FillSettings s;
  s.texts = {" May 25, 1992", "3:35 pm"};
  s.config = DefaultConfig(15);
  return s;
}

// `text` `times` times over.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Occurrences of `part` in `text`.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// ---- the fill core and the job, without files --------------------------------

TEST(FillJob, EachRecordPrintsItsFilledNumberedCalculatedForm) {
  auto design = std::make_unique<FormData>();
  OrderForm(*design);
  const auto before = std::make_unique<FormData>(*design);
  DataFile data;
  std::string error;
  ASSERT_TRUE(ParseDataFile(kOrders, true, data, error)) << error;
  ASSERT_TRUE(PrepareFillJob(*design, data, OrderSettings(), error)) << error;

  PrinterCodes codes{};
  PrintSettings settings;
  settings.printerKind = 'O';
  const FillJob job{*design, RecordsOf(data), OrderSettings(), settings, codes, ""};
  std::string printed;
  std::vector<int> recordsStarted;
  FillSink sink;
  sink.write = [&](std::string_view bytes) {
    printed += bytes;
    return true;
  };
  sink.step = [&](const FillProgress& p) {
    if (p.recordStart) recordsStarted.push_back(p.record);
    EXPECT_EQ(p.records, 3);
    return true;
  };
  const FillOutcome outcome = RunFillJob(job, sink);

  EXPECT_EQ(printed, kRecord1 + kRecord2 + kRecord3);
  EXPECT_EQ(recordsStarted, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(outcome.printed, 3);
  EXPECT_FALSE(outcome.stopped);
  EXPECT_TRUE(outcome.numbered);
  EXPECT_EQ(outcome.firstSequence, "0000000002");
  EXPECT_EQ(outcome.sequence, "0000000004");
  // The design is not changed: not its grid, not its number.
  EXPECT_EQ(design->FormGrid, before->FormGrid);
  EXPECT_EQ(design->Header.SequenceNumber, "0000000001");
}

// The values go into the fields a user types into, in fill-out's order:
// the stamps are skipped, and a field's edited width (at most 80) is what a
// value must fit.
TEST(FillJob, DataFieldsAreTheTypedFieldsInOrder) {
  auto design = std::make_unique<FormData>();
  OrderForm(*design);
  PutGridText(design->FormGrid, 8, 1, "&TIME " + Dots(90));
  design->FormCols = 120;
  const RecordFields fields = DataFieldsOf(*design, OrderSettings());
  ASSERT_EQ(fields.fields.size(), 5u);
  const int widths[] = {12, 5, 8, 10, 80};
  const bool numbers[] = {false, true, true, false, false};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fields.fields[i].width, widths[i]) << i;
    EXPECT_EQ(fields.fields[i].numbersOnly, numbers[i]) << i;
  }
  EXPECT_FALSE(fields.leftOut);
}

// One job for every kind: each record's pages one after another, each with
// its kind's set-up and page end, the records' texts in order.
TEST(FillJob, EveryKindMakesOneJobOfAllRecords) {
  auto design = std::make_unique<FormData>();
  OrderForm(*design);
  DataFile data;
  std::string error;
  ASSERT_TRUE(ParseDataFile(kOrders, true, data, error));
  struct Case {
    char kind;
    std::string pageStart, pageEnd;
  } cases[] = {
      {'L', "\x1B" "E\x1B&l0l0O", "\x1B&l 1X"},
      {'Q', "\x1B@", ""},
      {'F', "\x1B@", ""},
      {'O', "Order ", "\f"},
      {'T', "Order ", "\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PrinterCodes codes{};
    PrintSettings settings;
    settings.printerKind = c.kind;
    const FillJob job{*design, RecordsOf(data), OrderSettings(), settings, codes, ""};
    std::string printed;
    const FillOutcome outcome =
        RunFillJob(job, {[&](std::string_view b) { return printed += b, true; }, {}});
    EXPECT_EQ(outcome.printed, 3);
    EXPECT_EQ(Count(printed, c.pageStart), 3);
    if (!c.pageEnd.empty()) {
      EXPECT_EQ(Count(printed, c.pageEnd), 3);
    }
    const size_t a = printed.find("0000000002"), b = printed.find("0000000003"),
                 d = printed.find("0000000004");
    EXPECT_TRUE(a != std::string::npos && a < b && b < d && d != std::string::npos);
    EXPECT_LT(printed.find("Smith, J"), printed.find("Lee"));
  }
}

// A run takes over from the record before the rows it prints alike and the
// lines of the page drawn alike: the laser job and each record's page are
// those of every record printed and drawn on its own, with records that
// change some rows and not others, below them a row that sets the tall
// shade and a shaded row printed with it.
TEST(FillJob, RowsAsTheRecordBeforeArePrintedAndDrawnAsAfresh) {
  auto design = std::make_unique<FormData>();
  OrderForm(*design);
  design->FormRows = 12;
  design->FormCols = 70;
  PutGridText(design->FormGrid, 8, 1, "\xFB\xDA" + std::string(66, '\xC4') + "\xBF");
  PutGridText(design->FormGrid, 9, 1, "\xB3 \xB0\xB0\xB0\xB0 shaded \xB1\xB1\xB1" + std::string(52, ' ') + "\xB3");
  PutGridText(design->FormGrid, 10, 1, "\xC0" + std::string(66, '\xC4') + "\xD9");
  const std::string records =
      "Name,Qty,Price,Note\n"
      "Smith,2,3.50,plain\n"
      "Smith,2,3.50,plain\n"
      "Jones,2,3.50,other\n"
      "Jones,3,3.50,plain\n"
      "Lee,3,3.50,\xC3\xBC\n"
      "Lee,3,3.50,plain\n";
  DataFile data;
  std::string error;
  ASSERT_TRUE(ParseDataFile(records, true, data, error)) << error;
  ASSERT_TRUE(PrepareFillJob(*design, data, OrderSettings(), error)) << error;
  PrinterCodes codes{};
  PrintSettings settings;
  settings.printerKind = kPdfKind;
  const FillJob job{*design, RecordsOf(data), OrderSettings(), settings, codes, ""};
  std::vector<std::string> streams;
  FillSink sink;
  sink.write = [&](std::string_view bytes) {
    streams.back() += bytes;
    return true;
  };
  sink.step = [&](const FillProgress& p) {
    if (p.recordStart) streams.emplace_back();
    return true;
  };
  ASSERT_EQ(RunFillJob(job, sink).printed, 6);

  auto filled = std::make_unique<FormData>();
  std::string sequence = design->Header.SequenceNumber;
  PaperSize letter, a5;
  ASSERT_TRUE(PclPaperByName("letter", letter));
  ASSERT_TRUE(PclPaperByName("a5", a5));
  PclCache cache, fitted;
  for (size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE(i);
    FillFromRecord(*design, sequence, data.records[i], OrderSettings(), *filled);
    sequence = filled->Header.SequenceNumber;
    EXPECT_EQ(streams[i], PrintJobBytes(PrintJob{*filled, settings, codes, ""}));
    PaperFit fit, fresh;
    EXPECT_EQ(LayOutPcl(streams[i], letter, true, false, fit, &cache),
              LayOutPcl(streams[i], letter, true, false, fresh));
    // On A5 the form is scaled down: three layouts of every record.
    EXPECT_EQ(LayOutPcl(streams[i], a5, true, true, fit, &fitted),
              LayOutPcl(streams[i], a5, true, true, fresh));
    EXPECT_TRUE(fit.cut);
  }
  EXPECT_NE(streams[0].find("a50b 10 g2P"), std::string::npos) << "the tall shade";
}

// ---- the batch run with the form file and the port ---------------------------

class FillRunTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch{"fill_run"};
  std::string formPath = (scratch.path / "ORDER.CKF").string();
  std::string dataPath = (scratch.path / "orders.csv").string();
  std::string savedForm;

  void SetUp() override {
    InitEditorState();
    ResetPrinterCodes();
    Config = DefaultConfig(15);
    Config.DateFormat = '2';  // May 25, 1992
    std::tm now{};
    now.tm_year = 92, now.tm_mon = 4, now.tm_mday = 25, now.tm_hour = 15, now.tm_min = 35;
    SetClockForTest(now);
    setenv("COBALT_LPT1", (scratch.path / "lpt1.out").c_str(), 1);
    fs::remove(scratch.path / "lpt1.out");
    OrderForm(form);
    form.FormPath.clear();
    form.FormFileName.clear();
    test::WriteFile(formPath, FormFileBytes());
    savedForm = test::ReadFile(formPath);
    ASSERT_TRUE(LoadFormFromPath(formPath));
    test::WriteFile(dataPath, kOrders);
  }
  void TearDown() override {
    SetClockForTest(std::nullopt);
    unsetenv("COBALT_LPT1");
    Config = DefaultConfig(15);
  }
  PrintSettings AsIs() {
    PrintSettings s;
    s.printerKind = 'O';
    return s;
  }
  std::string Printed() { return test::ReadFile(scratch.path / "lpt1.out"); }
  bool PortWritten() { return fs::exists(scratch.path / "lpt1.out"); }
  // The stored form with its sequence field replaced.
  std::string SavedWithSequence(const std::string& seq) {
    std::string bytes = savedForm;
    bytes.replace(21, 10, seq);
    return bytes;
  }
};

// The whole run: every record printed in one port job, the stored form's
// sequence number rewritten to the last record's, nothing else of the file
// changed; the open form keeps its design and continues the numbering.
TEST_F(FillRunTest, PrintsEveryRecordAndRewritesTheHeader) {
  const Grid designGrid = form.FormGrid;
  const FillRunResult result = FillFromDataFile(dataPath, {true}, AsIs());
  ASSERT_TRUE(result.checked) << result.message;
  EXPECT_EQ(Printed(), kRecord1 + kRecord2 + kRecord3);
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000004"));
  EXPECT_EQ(form.Header.SequenceNumber, "0000000004");
  EXPECT_EQ(form.FormGrid, designGrid);
  EXPECT_EQ(form.FieldTable[1][1], 0);
  EXPECT_EQ(result.message, "3 of 3 records printed, sequence numbers 0000000002 to 0000000004.");

  // A second run goes on from there.
  ASSERT_TRUE(FillFromDataFile(dataPath, {true}, AsIs()).checked);
  EXPECT_EQ(Printed().substr(0, 42), Line("Order 0000000005"));
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000007"));
}

// Every refusal prints nothing (the port is not even opened) and leaves the
// form file and the open form as they were, naming the place.
TEST_F(FillRunTest, RefusalsPrintNothingAndChangeNothing) {
  const std::string head = "Name,Qty,Price,Note\n";
  struct Case {
    const char* name;
    std::string data;
    bool header;
    std::string message;
  } cases[] = {
      {"more values than fields", head + "a,1,2,x\nb,1,2,x,y\n", true,
       "record 2, value 5: the record has 5 values, but the header names 4 columns"},
      {"more values than fields, by position", "a,1,2,x\nb,1,2,x,y\n", false,
       "record 2, value 5: the record has 5 values, but the form has 4 fields"},
      {"a letter in a numbers-only field", head + "a,1,2,x\nb,1,2,x\nc,3x,2,x\n", true,
       "record 3, column 'Qty' \u2192 field Qty (numbers only, 5 wide): '3x' is not a number"},
      {"a value wider than its field", "a,1,2,x\nThirteen char,1,2,x\n", false,
       "record 2, value 1 \u2192 field Name (text, 12 wide): 'Thirteen char' has 13 characters, "
       "but the field holds 12"},
      {"a character code page 437 has no form for", "a,1,2,x\nb,1,2,x\nc,1,2,x\n\xE2\x82\xAC,1,2,x\n",
       false, "record 4, value 1: '\xE2\x82\xAC' has no form in code page 437"},
      {"a letter that would send a printer code", "5 \xC2\xB5m,1,2,x\n", false,
       "record 1, value 1 \u2192 field Name (text, 12 wide): '\xC2\xB5' marks a printer "
       "instruction in a form"},
      {"an empty data file", "", false, "the data file is empty"},
      {"a byte-order mark only", "\xEF\xBB\xBF", true, "the data file is empty"},
      {"column names but no records", head, true, "the data file holds column names but no records"},
      {"a quote not closed", "a,1,2,\"x\n", false, "record 1:"},
      {"more records than one run prints", Repeated("a\n", 1000001), false,
       "the data file holds 1000001 records; one run prints at most 1000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(dataPath, c.data);
    const FillRunResult result = FillFromDataFile(dataPath, {c.header}, AsIs());
    EXPECT_FALSE(result.checked);
    EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
    EXPECT_FALSE(PortWritten());
    EXPECT_EQ(test::ReadFile(formPath), savedForm);
    EXPECT_EQ(form.Header.SequenceNumber, "0000000001");
  }
}

// A header row maps columns to fields by name, in any order, case and blanks
// ignored; what is left out on either side is said once in the summary; a
// header that names no field falls back to position.
TEST_F(FillRunTest, HeaderNamesChooseTheColumns) {
  const std::string smith = OrderPrinted("0000000002", "Smith", "2", "    3.50", "        hi",
                                         "      7.00");
  struct Case {
    const char* name;
    std::string data;
    std::string printed, notes;
  } cases[] = {
      {"same order", "Name,Qty,Price,Note\nSmith,2,3.50,hi\n", smith, ""},
      {"other order, other case and blanks", "note,PRICE,q t y,NAME\nhi,3.50,2,Smith\n", smith,
       ""},
      {"an extra column", "CustomerID,Name,Qty,Price,Note\nC-17,Smith,2,3.50,hi\n", smith,
       " Columns not used: CustomerID."},
      {"a missing column", "Name,Qty,Price\nSmith,2,3.50\n",
       OrderPrinted("0000000002", "Smith", "2", "    3.50", "", "      7.00"),
       " Fields with no column (left blank): Note."},
      {"no name matches", "A,B,C,D\nSmith,2,3.50,hi\n", smith,
       " No column name matches a field name; the values fill the fields by position."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(scratch.path / "lpt1.out");
    form.Header.SequenceNumber = "0000000001";
    test::WriteFile(formPath, savedForm);
    test::WriteFile(dataPath, c.data);
    const FillRunResult result = FillFromDataFile(dataPath, {true}, AsIs());
    ASSERT_TRUE(result.checked) << result.message;
    EXPECT_EQ(Printed(), c.printed);
    EXPECT_EQ(result.message, "1 of 1 record printed, sequence number 0000000002." + c.notes);
  }
}

// Each encoding reads its own bytes for é and ü; € (which code page 437
// lacks) is refused with its place, as is a byte the encoding has no
// character for.
TEST_F(FillRunTest, DataFilesReadInTheirEncoding) {
  struct Case {
    TextEncoding encoding;
    std::string bytes;  // "Caf<é> M<ü>ller" and then a value with the euro sign
    std::string euroError;
  } cases[] = {
      {TextEncoding::Utf8, "Caf\xC3\xA9 M\xC3\xBCller,1\n\xE2\x82\xAC" "5,1\n",
       "record 2, value 1: '\xE2\x82\xAC' has no form in code page 437"},
      {TextEncoding::Windows1252, "Caf\xE9 M\xFCller,1\n\x80" "5,1\n",
       "record 2, value 1: '\xE2\x82\xAC' has no form in code page 437"},
      {TextEncoding::Latin9, "Caf\xE9 M\xFCller,1\n\xA4" "5,1\n",
       "record 2, value 1: '\xE2\x82\xAC' has no form in code page 437"},
      {TextEncoding::Latin1, "Caf\xE9 M\xFCller,1\n\x80" "5,1\n",
       "record 2, value 1: holds a control character"},
      {TextEncoding::Cp437, "Caf\x82 M\x81ller,1\n\x1B" "5,1\n",
       "record 2, value 1: holds a control character (code 27)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EncodingName(c.encoding));
    DataFile data;
    std::string error;
    const std::string first = c.bytes.substr(0, c.bytes.find('\n') + 1);
    ASSERT_TRUE(ParseDataFile(first, false, data, error, c.encoding)) << error;
    EXPECT_EQ(data.records[0][0], "Caf\x82 M\x81ller");
    EXPECT_FALSE(ParseDataFile(c.bytes, false, data, error, c.encoding));
    EXPECT_NE(error.find(c.euroError), std::string::npos) << error;
  }
  DataFile data;
  std::string error;
  EXPECT_FALSE(ParseDataFile("a\x81,1\n", false, data, error, TextEncoding::Windows1252));
  EXPECT_EQ(error, "record 1, value 1: byte 0x81 is not a character in WINDOWS-1252");
  EXPECT_FALSE(ParseDataFile("M\xFCller,1\n", false, data, error));
  EXPECT_TRUE(data.notUtf8);
}

// --fields prints the header row a data file for the form wants, and with
// --describe a line for each field.
TEST_F(FillRunTest, FieldsNameTheColumnsTheFormWants) {
  test::RunResult run = test::RunBinary({"--fields", "ORDER.CKF"}, scratch.path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Name,Qty,Price,Note\n");
  run = test::RunBinary({"--fields", "ORDER.CKF", "--describe"}, scratch.path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "name   kind                           width  row  column\n"
            "Name   text                              12    3       8\n"
            "Qty    numbers only                       5    4       8\n"
            "Price  numbers only, right-justified      8    5       8\n"
            "Note   text, right-justified             10    6       8\n");
  run = test::RunBinary({"--fill", "ORDER.CKF", "--data", "orders.csv", "--encoding", "EBCDIC"},
                        scratch.path);
  EXPECT_EQ(run.status, 2);
}

// A form already filled out by hand is refused; so is a missing data file.
TEST_F(FillRunTest, FilledOutFormAndMissingFileAreRefused) {
  FillRunResult result = FillFromDataFile((scratch.path / "none.csv").string(), {true}, AsIs());
  EXPECT_FALSE(result.checked);
  EXPECT_EQ(result.message, "no such data file");
  form.FieldTable[1] = {0, 3 * 256 + 8, 12, 0};
  result = FillFromDataFile(dataPath, {true}, AsIs());
  EXPECT_FALSE(result.checked);
  EXPECT_NE(result.message.find("filled out"), std::string::npos);
  EXPECT_FALSE(PortWritten());
  EXPECT_EQ(test::ReadFile(formPath), savedForm);
}

// Abort after the first record: that record printed, the header holds its
// number. The port's file gets the job only at its end, so a record stopped
// part-way is left out (nothing at all when it is the first), no temporary
// file stays behind, and the file keeps what it held. Abort before any
// record: nothing printed, nothing changed. A command gets its job at the
// end too; a device or a pipe gets the bytes as they are made.
TEST_F(FillRunTest, AbortKeepsTheNumberOfTheLastRecordPrinted) {
  const fs::path tmp = scratch.path / "tmp";
  fs::create_directory(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  FillData data;
  std::string error;
  ASSERT_EQ(ReadFillData(dataPath, {true}, data, error), DataRead::Ready) << error;
  FillRunResult result =
      RunFillFromData(data, AsIs(), [](const FillProgress& p) { return p.record < 2; });
  EXPECT_EQ(Printed(), kRecord1);
  EXPECT_TRUE(result.outcome.stopped);
  EXPECT_EQ(result.outcome.printed, 1);
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000002"));
  EXPECT_EQ(form.Header.SequenceNumber, "0000000002");
  EXPECT_EQ(result.message, "Printing was stopped after record 1 of 3, sequence number 0000000002.");

  // Stopped within the first record after its first row: nothing reaches
  // the port, the number is not used.
  const auto inFirstRecord = [](const FillProgress& p) {
    return !(p.print.step == PrintStep::RowEnd && p.print.row == 1);
  };
  result = RunFillFromData(data, AsIs(), inFirstRecord);
  EXPECT_EQ(result.outcome.printed, 0);
  EXPECT_EQ(Printed(), kRecord1);
  EXPECT_EQ(result.message, "Printing was stopped in record 1 of 3; nothing was printed.");
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000002"));

  // Stopped before anything printed.
  const std::string stored = test::ReadFile(formPath);
  result = RunFillFromData(data, AsIs(), [](const FillProgress&) { return false; });
  EXPECT_EQ(Printed(), kRecord1);
  EXPECT_EQ(test::ReadFile(formPath), stored);
  EXPECT_EQ(form.Header.SequenceNumber, "0000000002");
  EXPECT_EQ(result.message, "Printing was stopped before the first record; nothing was printed.");

  // A command gets the forms printed in full once the job ends; stopped
  // within the first record it is not started at all.
  const fs::path piped = scratch.path / "piped";
  setenv("COBALT_LPT1", ("|cat > '" + piped.string() + "'").c_str(), 1);
  result = RunFillFromData(data, AsIs(), inFirstRecord);
  EXPECT_FALSE(fs::exists(piped));
  result = RunFillFromData(data, AsIs(), [](const FillProgress& p) {
    return !(p.record == 2 && p.print.step == PrintStep::RowEnd && p.print.row == 2);
  });
  EXPECT_EQ(result.message, "Printing was stopped after record 1 of 3, sequence number 0000000003.");
  EXPECT_EQ(test::ReadFile(piped),
            OrderPrinted("0000000003", "Smith, J", "2", "    3.50", "  say \"hi\"", "      7.00"));

  // A device takes the bytes as they are made: a record stopped part-way
  // has used its number.
  setenv("COBALT_LPT1", "/dev/null", 1);
  result = RunFillFromData(data, AsIs(), inFirstRecord);
  EXPECT_EQ(result.message,
            "Printing was stopped in record 1 of 3; 0 records printed in full, sequence number "
            "0000000004.");
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000004"));

  // A pipe gets the bytes as they are made, the whole job when none stops.
  const fs::path fifo = scratch.path / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string fromPipe;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    fromPipe.assign(std::istreambuf_iterator<char>(in), {});
  });
  setenv("COBALT_LPT1", fifo.c_str(), 1);
  // The reader may not have opened the pipe yet: the port waits for it.
  for (int tries = 0; tries < 200; ++tries) {
    result = RunFillFromData(data, AsIs(), {});
    if (result.portProblem.empty()) break;
    ::usleep(10000);
  }
  reader.join();
  fs::remove(fifo);
  EXPECT_EQ(result.message, "3 of 3 records printed, sequence numbers 0000000005 to 0000000007.");
  EXPECT_EQ(fromPipe,
            OrderPrinted("0000000005", "Smith, J", "2", "    3.50", "  say \"hi\"", "      7.00") +
                OrderPrinted("0000000006", "M\x81ller", "10", "    1.25", "        ok",
                             "     12.50") +
                OrderPrinted("0000000007", "Lee", "", "", "", "      0.00"));

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(scratch.path))
    if (entry.path().filename().string()[0] == '.') left.push_back(entry.path().filename());
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_TRUE(fs::is_empty(tmp));
  unsetenv("TMPDIR");
}

// A PDF without its creation date, which cairo stamps with the clock.
std::string WithoutCreationDate(std::string pdf) {
  const size_t at = pdf.find("/CreationDate (");
  if (at != std::string::npos) pdf.erase(at, pdf.find(')', at) - at + 1);
  return pdf;
}

// The job streamed record by record into a file or a command is, byte for
// byte, the job made whole in memory from the same records, for every kind;
// also when the first record's text (a black square) has the PDF draw its text as
// outlines.
TEST_F(FillRunTest, StreamedJobIsTheWholeJobOfEveryKind) {
  // Each run starts from the same stored number (a run continues from the
  // larger of the open form's and the file's).
  const std::string stored = test::ReadFile(formPath);
  const std::string square = "Name,Qty,Price,Note\r\n\xE2\x96\xA0 Ltd,1,2.00,x\r\nLee,,,\r\n";
  for (const std::string& orders : {kOrders, square})
  for (const char kind : {'L', 'Q', 'F', 'O', 'T', kPdfKind}) {
    for (const bool command : {false, true}) {
      SCOPED_TRACE(std::string(1, kind) + (command ? " to a command" : " to a file") +
                   (orders == square ? ", square" : ""));
      test::WriteFile(dataPath, orders);
      DataFile data;
      std::string error;
      ASSERT_TRUE(ParseDataFile(orders, true, data, error)) << error;
      test::WriteFile(formPath, stored);
      PrintSettings settings;
      settings.printerKind = kind;
      const std::string sequence = form.Header.SequenceNumber;
      // The whole job as one string, the data held in memory.
      const FillJob job{form, RecordsOf(data), OpenFormFillSettings(), settings, PrinterCodeTable,
                        form.FormPath};
      std::string whole;
      RunFillJob(job, {[&](std::string_view b) { return whole += b, true; }, {}});
      if (kind == kPdfKind) {
        PageOptions options;
        options.title = DiskNameToCp437(form.FormFileName);
        std::string pdf;
        ASSERT_TRUE(RenderPclToPdf(whole, options, pdf, error)) << error;
        whole = pdf;
      }
      const fs::path out = scratch.path / "job.out";
      fs::remove(out);
      const std::string target = command ? "|cat > '" + out.string() + "'" : out.string();
      const FillRunResult result = FillFromDataFile(
          dataPath, {true}, settings,
          [&](JobTarget& t, std::string& why) { return OpenJobTarget(target, t, why); });
      ASSERT_TRUE(result.checked) << result.message;
      EXPECT_EQ(WithoutCreationDate(test::ReadFile(out)), WithoutCreationDate(whole));
      form.Header.SequenceNumber = sequence;
    }
  }
}

// The page count pdfinfo reads from a PDF file (0 when it reads none).
int PdfPages(const std::string& file) {
  const std::string info = test::RunTool("pdfinfo '" + file + "' 2>&1");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// A fill run's PDF is laid out on the paper as a whole job is: a paper that
// cuts the form refuses the run before anything is written, and the fit
// option scales each record's page down onto it.
TEST_F(FillRunTest, PdfOnPaperThatCutsTheFormIsRefusedUnlessFitted) {
  form.FormCols = 62;
  PutGridText(form.FormGrid, 8, 55, "Signed");
  setenv("PAPERSIZE", "a5", 1);
  PrintSettings pdf;
  pdf.printerKind = kPdfKind;
  const std::string out = (scratch.path / "orders.pdf").string();
  const TargetOpener toFile = [&](JobTarget& t, std::string& why) {
    return OpenJobTarget(out, t, why);
  };
  FillRunResult result = FillFromDataFile(dataPath, {true}, pdf, toFile);
  EXPECT_FALSE(result.checked);
  EXPECT_EQ(result.message,
            "the PDF could not be made: A5 paper is too narrow for the form: 53 of its 61 "
            "columns fit across it");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(test::ReadFile(formPath), savedForm);
  PageOptions fit;
  fit.fit = true;
  result = FillFromDataFile(dataPath, {true}, pdf, toFile, fit);
  unsetenv("PAPERSIZE");
  ASSERT_TRUE(result.checked) << result.message;
  EXPECT_EQ(PdfPages(out), 3);
}

// The PDF kind: one file on the port with a page per record, each page the
// record's filled-out form; a record stopped part-way is left out of the
// file and its number is not used.
TEST_F(FillRunTest, PdfIsOneFileWithAPagePerRecord) {
  PrintSettings pdf;
  pdf.printerKind = kPdfKind;
  FillRunResult result = FillFromDataFile(dataPath, {true}, pdf);
  ASSERT_TRUE(result.checked) << result.message;
  const std::string file = (scratch.path / "lpt1.out").string();
  EXPECT_EQ(Printed().substr(0, 5), "%PDF-");
  EXPECT_EQ(PdfPages(file), 3);
  const std::string text = test::RunTool("pdftotext -layout '" + file + "' -");
  const size_t page2 = text.find('\f'), page3 = text.find('\f', page2 + 1);
  ASSERT_NE(page3, std::string::npos);
  EXPECT_LT(text.find("Order 0000000002"), page2);
  EXPECT_LT(text.find("Smith, J"), page2);
  EXPECT_GT(text.find("Order 0000000003"), page2);
  EXPECT_LT(text.find("12.50"), page3);
  EXPECT_GT(text.find("Lee"), page3);
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000004"));

  FillData data;
  std::string error;
  ASSERT_EQ(ReadFillData(dataPath, {true}, data, error), DataRead::Ready) << error;
  result = RunFillFromData(data, pdf, [](const FillProgress& p) {
    return !(p.record == 2 && p.print.step == PrintStep::RowEnd && p.print.row == 3);
  });
  EXPECT_EQ(PdfPages(file), 1);
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000005"));
  EXPECT_EQ(result.message, "Printing was stopped after record 1 of 3, sequence number 0000000005.");
}

// A port that cannot be opened prints nothing and changes nothing.
TEST_F(FillRunTest, PortThatCannotBeOpenedChangesNothing) {
  setenv("COBALT_LPT1", (scratch.path / "no-such-dir" / "lpt1.out").c_str(), 1);
  FillRunResult result = FillFromDataFile(dataPath, {true}, AsIs());
  EXPECT_FALSE(result.checked);
  EXPECT_NE(result.message.find("no-such-dir"), std::string::npos) << result.message;
  FillData data;
  std::string error;
  ASSERT_EQ(ReadFillData(dataPath, {true}, data, error), DataRead::Ready) << error;
  result = RunFillFromData(data, AsIs(), {});
  EXPECT_FALSE(result.checked);
  EXPECT_FALSE(result.portProblem.empty());
  EXPECT_EQ(test::ReadFile(formPath), savedForm);
  EXPECT_EQ(form.Header.SequenceNumber, "0000000001");
}

// A job's text without its date lines (the program run by the test stamps
// today's date).
std::string WithoutDates(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    const size_t date = line.find("Date:");
    out += date == std::string::npos ? line : line.substr(0, date);
    start = end;
  }
  return out;
}

// The command line: the same job as the menu item's, the summary on
// standard error and the header rewritten; a bad record prints nothing,
// leaves the form file as it was and names the place; pdf is one file.
TEST_F(FillRunTest, CommandLineFillsFromTheDataFile) {
  test::RunResult run = test::RunBinary(
      {"--fill", "order", "--data", "orders.csv", "--header", "--printer", "asis", "--output", "-"},
      scratch.path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(WithoutDates(run.out), WithoutDates(kRecord1 + kRecord2 + kRecord3));
  EXPECT_EQ(run.err,
            "cobalt-k: order: 3 of 3 records printed, sequence numbers 0000000002 to "
            "0000000004.\n");
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000004"));

  test::WriteFile(dataPath, "Name,Qty\nAnn,1\nBob,2x\n");
  const std::string stored = test::ReadFile(formPath);
  run = test::RunBinary({"--fill", "ORDER.CKF", "--data", "orders.csv", "--header", "--output",
                         "job.prn"},
                        scratch.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "cobalt-k: orders.csv: record 2, column 'Qty' \u2192 field Qty (numbers only, 5 "
            "wide): '2x' is not a number\n");
  EXPECT_FALSE(fs::exists(scratch.path / "job.prn"));
  EXPECT_EQ(test::ReadFile(formPath), stored);

  test::WriteFile(dataPath, kOrders);
  run = test::RunBinary({"--fill", "ORDER.CKF", "--data", "orders.csv", "--header", "--printer",
                         "pdf", "--output", "orders.pdf"},
                        scratch.path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PdfPages((scratch.path / "orders.pdf").string()), 3);
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000007"));
}

// ---- the menu item ---------------------------------------------------------

class FillMenuTest : public FillRunTest {
 protected:
  MemoryBackend mb;
  ScopedBackend use{&mb};

  void SetUp() override {
    FillRunTest::SetUp();
    ResetConsole();
    MouseReset();
    SetPrinterStatusForTest([](int) { return 0x90; });
    PrintOptionValues.assign(21, std::string());
    PrintOptionValues[4] = "1";
    PrintOptionValues[6 + 3] = RadioMark;  // Print As-Is
    PrintOptionValues[14] = RadioMark;     // LPT1
  }
  void TearDown() override {
    SetPrinterStatusForTest(nullptr);
    PrintOptionValues.clear();
    FillRunTest::TearDown();
  }
  bool ScreenShows(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (ReadScreenText(r, 1, 80).find(text) != std::string::npos) return true;
    if (getenv("DUMP_SCREEN"))
      for (int r = 1; r <= 25; ++r) fprintf(stderr, "%s\n", ReadScreenText(r, 1, 80).c_str());
    return false;
  }
  // Fill Out/DB, item 3 by its hot letter, the file selector's only file
  // (the selector drops keys typed ahead of a list choice; the pointer's
  // move ends the keys it drops).
  void ChooseItemAndFile() {
    mb.Type("/").Key(key::Left).Key(key::Left).Key(key::Left).Key('E').Key(key::Enter);
    mb.Key(key::Enter).Key(key::Enter).Key(key::Enter).MouseMove(25, 80);
  }
};

// The item runs the whole dialogue: file, column names, print options, the
// job, and the summary, which stays until a key.
TEST_F(FillMenuTest, MenuItemFillsFromTheChosenFile) {
  ChooseItemAndFile();
  mb.Key(key::Enter);                           // Yes: the first row holds names
  for (int i = 0; i < 6; ++i) mb.Key(key::Enter);  // the print options as they stand
  test::RunEditorPasses();
  EXPECT_TRUE(ScreenShows("3 of 3 records printed, sequence numbers 0000000002 to"));
  EXPECT_EQ(Printed(), kRecord1 + kRecord2 + kRecord3);
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000004"));
}

// No: the first row is a record, whose "Qty" is refused in the numbers-only
// field; the message names the place and nothing is printed. The message's
// characters show in code page 437.
TEST_F(FillMenuTest, RefusalIsShownBeforeThePrintDialog) {
  ChooseItemAndFile();
  mb.Key(key::Tab).Key(key::Enter);  // No
  test::RunEditorPasses();
  EXPECT_TRUE(ScreenShows("record 1, value 2 \x1A field Qty (numbers only, 5 wide): 'Qty'"));
  EXPECT_FALSE(PortWritten());
  EXPECT_EQ(test::ReadFile(formPath), savedForm);

  FillMenuTest::SetUp();
  test::WriteFile(dataPath, "M\xC3\xBCller-Schwarzenberger,1,2,x\n");
  ChooseItemAndFile();
  mb.Key(key::Tab).Key(key::Enter);  // No
  test::RunEditorPasses();
  EXPECT_TRUE(ScreenShows("'M\x81ller-Schwarzenberger' has 22 characters,"));
}

// A data file refused for its columns brings the offer of a column
// template, which writes the form's header row beside it.
TEST_F(FillMenuTest, RefusedColumnsOfferATemplate) {
  ChooseItemAndFile();
  mb.Key(key::Tab).Key(key::Enter);  // No: the first row is a record, and refused
  mb.Key(key::Enter);                // OK
  mb.Key(key::Enter);                // Yes: write the template
  test::RunEditorPasses();
  EXPECT_TRUE(ScreenShows("The column template is"));
  EXPECT_EQ(test::ReadFile(scratch.path / "ORDER-columns.csv"), "Name,Qty,Price,Note\r\n");
  EXPECT_FALSE(PortWritten());
}

// A file that is not UTF-8 is offered as Windows-1252, what a spreadsheet
// on Windows saves.
TEST_F(FillMenuTest, AFileThatIsNotUtf8IsOfferedAsWindows1252) {
  test::WriteFile(dataPath, "M\xFCller,10,1.25,ok\n");
  ChooseItemAndFile();
  mb.Key(key::Tab).Key(key::Enter);                // No: no column names
  mb.Key(key::Enter);                              // Yes: read it as Windows-1252
  for (int i = 0; i < 6; ++i) mb.Key(key::Enter);  // the print options as they stand
  test::RunEditorPasses();
  EXPECT_EQ(Printed(), OrderPrinted("0000000002", "M\x81ller", "10", "    1.25", "        ok",
                                    "     12.50"));
}

// On a filled-out form the item says so before it asks about saving.
TEST_F(FillMenuTest, TheFilledOutCheckComesBeforeTheSaveQuestion) {
  form.FieldTable[1] = {0, 3 * 256 + 8, 12, 0};
  form.FormChanged = true;
  mb.Type("/").Key(key::Left).Key(key::Left).Key(key::Left).Key('E').Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_TRUE(ScreenShows("This form is filled out."));
  EXPECT_FALSE(ScreenShows("saved"));
}

// The PDF file of the print dialog: named after the form in the current
// directory, a page per record; the summary names it, the header moves on.
TEST_F(FillMenuTest, PdfFileHasAPagePerRecord) {
  const fs::path home = fs::current_path();
  fs::current_path(scratch.path);
  PrintOptionValues[6 + 3].clear();
  PrintOptionValues[6 + 5] = RadioMark;  // PDF file
  ChooseItemAndFile();
  mb.Key(key::Enter);                              // Yes: the first row holds names
  for (int i = 0; i < 6; ++i) mb.Key(key::Enter);  // the print options as they stand
  test::RunEditorPasses();
  fs::current_path(home);
  EXPECT_TRUE(ScreenShows("3 of 3 records printed, sequence numbers 0000000002 to"));
  EXPECT_EQ(PdfPages((scratch.path / "ORDER.pdf").string()), 3);
  EXPECT_FALSE(PortWritten());
  EXPECT_EQ(test::ReadFile(formPath), SavedWithSequence("0000000004"));
}

// Esc in the file selector ends the command without a trace.
TEST_F(FillMenuTest, CancelInTheSelectorChangesNothing) {
  mb.Click(1, 45).Key('E').Key(key::Enter).Key(key::Esc);
  test::RunEditorPasses();
  EXPECT_FALSE(ScreenShows("column names"));
  EXPECT_FALSE(PortWritten());
  EXPECT_EQ(form.Header.SequenceNumber, "0000000001");
}

}  // namespace
