// The PDF kind of the print command on the in-memory console, and the page
// jobs behind it: the file named after the form read back with poppler's
// tools (pages, page size, text), landscape and copies, the replace
// question, cancelled and empty jobs, and the output targets of the
// command line (files written whole, standard output, a command's input).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "commands/print_command.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/dialog.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "model/form_file.h"
#include "print/page_job.h"
#include "print/render_module.h"
#include "run_program.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// What pdfinfo says of a PDF file: its page count and the first page's size
// in points.
struct PdfInfo {
  int pages = 0;
  double width = 0, height = 0;
};

PdfInfo ReadPdfInfo(const fs::path& pdf) {
  const std::string info = test::RunTool("pdfinfo '" + pdf.string() + "'");
  PdfInfo r;
  std::smatch m;
  if (std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) r.pages = std::stoi(m[1]);
  if (std::regex_search(info, m, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+)"))) {
    r.width = std::stod(m[1]);
    r.height = std::stod(m[2]);
  }
  return r;
}

// The text of a PDF as pdftotext extracts it, page by page, in reading order.
std::string PdfText(const fs::path& pdf) {
  return test::RunTool("pdftotext -layout '" + pdf.string() + "' -");
}

const std::string M = RadioMark;
constexpr int kPdfChoice = 5;  // the sixth printer of the dialog

class PdfPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
    InitEditorState();
    ResetPrinterCodes();
    ResetForm();
    PrintOptionValues.clear();
    form.FormRows = 60;
    form.FormCols = 80;
    form.FormFileName = "INVOICE.CKF";
    setenv("PAPERSIZE", "a4", 1);
    fs::remove_all(scratch.path);
    fs::create_directories(scratch.path);
    setenv("COBALT_LPT1", (scratch.path / "lpt1.out").c_str(), 1);
    fs::current_path(scratch.path);
  }
  void TearDown() override {
    fs::current_path(home);
    unsetenv("PAPERSIZE");
    unsetenv("COBALT_LPT1");
  }
  // Chooses the PDF kind with `copies` and scripts the dialog's acceptance.
  void ChoosePdf(const std::string& copies, bool overlay = false) {
    PrintOptionValues.assign(21, std::string());
    PrintOptionValues[4] = copies;
    PrintOptionValues[6 + kPdfChoice] = M;
    PrintOptionValues[14] = M;
    if (overlay) PrintOptionValues[18] = CheckMark;
    for (int i = 0; i < 6; ++i) mb.Key(key::Enter);
  }
  // Lets the polls after each printed row see nothing, so that the next
  // scripted key reaches the dialog or message that waits for it.
  void PassRowPolls() {
    for (int i = 0; i < 70; ++i) mb.MouseMove(10, 10);
  }
  // The key that closes the message on the bottom line.
  void CloseMessage() {
    PassRowPolls();
    mb.Key(key::Enter);
  }
  // Runs the print command; fails when it waits for more input.
  void Print() {
    try {
      PrintForm();
    } catch (const ScriptEnd&) {
      ADD_FAILURE() << "the print command waited for more input";
    }
  }
  // The bottom line as last shown.
  std::string BottomLine() {
    const ScreenModel& shown = mb.LastPresented();
    std::string t;
    for (int c = 1; c <= 80; ++c) t += static_cast<char>(shown.At(Screen().rows, c) & 0xFF);
    return t;
  }
  // Files of the scratch directory other than `except`.
  int OtherFiles(const std::string& except) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(scratch.path))
      if (e.path().filename() != except) ++n;
    return n;
  }

  fs::path home = fs::current_path();
  test::ScratchDir scratch{"pdf_print"};
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

// A small form becomes FORMNAME.pdf on the system's paper: one page, its
// text (code page 437 letters as Unicode), nothing sent to the port, a
// message that names the file; the cursor comes back.
TEST_F(PdfPrintTest, TheFormBecomesItsPdfFile) {
  PutGridText(form.FormGrid, 1, 1, "INVOICE            No. 17");
  PutGridText(form.FormGrid, 3, 1, "Customer: Caf\x82 Central \xFANR");
  PutGridText(form.FormGrid, 4, 1, "\xDA\xC4\xC4\xC4\xBF");
  win.CursorRow = 3;
  win.CursorCol = 7;
  ChoosePdf("1");
  CloseMessage();
  Print();
  ASSERT_TRUE(fs::exists("INVOICE.pdf"));
  const PdfInfo info = ReadPdfInfo("INVOICE.pdf");
  EXPECT_EQ(info.pages, 1);
  EXPECT_NEAR(info.width, 595.3, 0.5);  // A4
  EXPECT_NEAR(info.height, 841.9, 0.5);
  const std::string text = PdfText("INVOICE.pdf");
  EXPECT_NE(text.find("INVOICE            No. 17"), std::string::npos) << text;
  EXPECT_NE(text.find("Customer: Café Central"), std::string::npos) << text;
  EXPECT_EQ(text.find("NR"), std::string::npos) << "placeholders are blanked";
  EXPECT_NE(BottomLine().find("Printed to INVOICE.pdf (1 page)."), std::string::npos)
      << BottomLine();
  EXPECT_FALSE(fs::exists(scratch.path / "lpt1.out"));
  EXPECT_EQ(OtherFiles("INVOICE.pdf"), 0) << "no temporary file is left";
  EXPECT_EQ(win.CursorRow, 3);
  EXPECT_EQ(win.CursorCol, 7);

  // A new form has no name: NONAME.pdf.
  SetUp();
  form.FormFileName.clear();
  PutGridText(form.FormGrid, 1, 1, "x");
  ChoosePdf("1");
  CloseMessage();
  Print();
  EXPECT_TRUE(fs::exists("NONAME.pdf"));
}

// Copies print as pages; a wide form asks the landscape question, whose
// page length starts from the system's paper, so an A4 system gets A4 in
// landscape; the laser's page length is not changed.
// "PDF form (fillable)" writes FORMNAME-form.pdf with a field over each
// field of the form, and says so on the bottom line.
TEST_F(PdfPrintTest, TheFillableFormIsItsOwnFile) {
  PutGridText(form.FormGrid, 1, 1, "Name: \xFA\xFA\xFA\xFA\xFA\xFA");
  PrintOptionValues.assign(21, std::string());
  PrintOptionValues[4] = "1";
  PrintOptionValues[6 + kPdfChoice + 1] = M;
  PrintOptionValues[14] = M;
  for (int i = 0; i < 6; ++i) mb.Key(key::Enter);
  CloseMessage();
  Print();
  ASSERT_TRUE(fs::exists("INVOICE-form.pdf"));
  EXPECT_FALSE(fs::exists("INVOICE.pdf"));
  EXPECT_NE(BottomLine().find("The fillable PDF form is INVOICE-form.pdf."), std::string::npos)
      << BottomLine();
  const std::string fields = test::RunTool("qpdf --json --json-key=acroform INVOICE-form.pdf");
  EXPECT_NE(fields.find("\"fullname\": \"Name\""), std::string::npos) << fields;
  EXPECT_EQ(OtherFiles("INVOICE-form.pdf"), 0) << "no temporary file is left";
}

TEST_F(PdfPrintTest, CopiesAndLandscape) {
  PutGridText(form.FormGrid, 1, 1, "Copy me");
  ChoosePdf("3");
  CloseMessage();
  Print();
  EXPECT_EQ(ReadPdfInfo("INVOICE.pdf").pages, 3);
  const std::string text = PdfText("INVOICE.pdf");
  size_t n = 0;
  for (size_t at = text.find("Copy me"); at != std::string::npos; at = text.find("Copy me", at + 1))
    ++n;
  EXPECT_EQ(n, 3u);

  struct Case {
    const char* name;
    const char* paper;
    double width, height;
  } cases[] = {{"A4 system", "a4", 841.9, 595.3}, {"letter system", "letter", 792, 612}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    setenv("PAPERSIZE", c.paper, 1);
    form.FormCols = 132;
    PutGridText(form.FormGrid, 1, 1, "Wide");
    PutGridText(form.FormGrid, 2, 95, "right edge");  // beyond 80 columns
    ChoosePdf("1");
    mb.Key(key::Enter);  // landscape: OK
    mb.Key(key::Enter).Key(key::Enter);  // page length as offered: OK
    CloseMessage();
    const std::string laserLength = ed.LaserPageLength;
    Print();
    const PdfInfo info = ReadPdfInfo("INVOICE.pdf");
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.width, c.width, 0.5);
    EXPECT_NEAR(info.height, c.height, 0.5);
    EXPECT_NE(PdfText("INVOICE.pdf").find("right edge"), std::string::npos);
    EXPECT_EQ(ed.LaserPageLength, laserLength) << "the laser's page length stays";
  }
  EXPECT_TRUE(PrintedPageSettings().landscape);
  EXPECT_EQ(PrintedPageSettings().pageLengthCode, "&l66P");  // letter, as PAPERSIZE says
}

// An existing file: No keeps it as it was, OK replaces it; Esc in the
// options, an aborted job and a form with nothing to print leave no file.
// Paper that would cut the form gets the page scaled down onto it, and the
// message says so; rows whose ink falls into the printer's margin are named
// after the job, for the PDF kind and for the laser printer alike.
TEST_F(PdfPrintTest, ScaledToFitAndRowsInTheMargin) {
  setenv("PAPERSIZE", "a5", 1);
  PutGridText(form.FormGrid, 1, 1, "\xDA" + std::string(60, '\xC4') + "\xBF");
  PutGridText(form.FormGrid, 2, 1, "\xC0" + std::string(60, '\xC4') + "\xD9");
  ChoosePdf("1");
  CloseMessage();
  Print();
  PdfInfo info = ReadPdfInfo("INVOICE.pdf");
  EXPECT_NEAR(info.width, 419.5, 0.5);  // A5
  EXPECT_NEAR(info.height, 595.3, 0.5);
  EXPECT_NE(BottomLine().find("Printed to INVOICE.pdf (1 page, scaled to fit A5)."),
            std::string::npos)
      << BottomLine();

  SetUp();  // A4 paper again
  form.FormRows = 125;
  for (int r = 1; r <= 125; ++r) PutGridText(form.FormGrid, r, 1, "Row " + std::to_string(r));
  ChoosePdf("1");
  CloseMessage();
  CloseMessage();
  Print();
  EXPECT_EQ(ReadPdfInfo("INVOICE.pdf").pages, 2);
  EXPECT_NE(BottomLine().find("Rows 67 to 68 fall into the printer's margin on A4."),
            std::string::npos)
      << BottomLine();

  // The laser printer prints as always, then names the rows (once, however
  // many copies it printed).
  PrintOptionValues.assign(20, std::string());
  PrintOptionValues[4] = "3";
  PrintOptionValues[6] = M;
  PrintOptionValues[13] = M;
  for (int i = 0; i < 6; ++i) mb.Key(key::Enter);
  CloseMessage();
  Print();
  EXPECT_TRUE(fs::exists(scratch.path / "lpt1.out"));
  EXPECT_NE(BottomLine().find("Rows 67 to 68 fall into the printer's margin on A4."),
            std::string::npos)
      << BottomLine();
}

TEST_F(PdfPrintTest, ReplaceCancelAndNothingToPrint) {
  PutGridText(form.FormGrid, 1, 1, "New text");
  test::WriteFile("INVOICE.pdf", "old contents");
  ChoosePdf("1");
  mb.Key(key::Tab).Key(key::Enter);  // the replace question: No
  Print();
  EXPECT_EQ(test::ReadFile("INVOICE.pdf"), "old contents");
  EXPECT_EQ(OtherFiles("INVOICE.pdf"), 0);

  ChoosePdf("1");
  mb.Key(key::Enter);  // OK
  CloseMessage();
  Print();
  EXPECT_NE(PdfText("INVOICE.pdf").find("New text"), std::string::npos);

  SetUp();
  mb.Key(key::Esc);
  Print();
  EXPECT_FALSE(fs::exists("INVOICE.pdf"));

  // Esc while the rows print (seen by the poll after row 2) aborts.
  for (int r = 1; r <= 5; ++r) PutGridText(form.FormGrid, r, 1, "row");
  ChoosePdf("1");
  mb.Key(key::Esc);
  Print();
  EXPECT_FALSE(fs::exists("INVOICE.pdf"));
  EXPECT_EQ(OtherFiles(""), 0);

  // A blank form, or an overlay with nothing filled in, prints nothing.
  for (bool overlay : {false, true}) {
    SetUp();
    if (overlay) PutGridText(form.FormGrid, 1, 1, "Only the form's text");
    ChoosePdf("1", overlay);
    CloseMessage();
    const long bells = mb.bells;
    Print();
    EXPECT_FALSE(fs::exists("INVOICE.pdf"));
    EXPECT_NE(BottomLine().find("Nothing to print"), std::string::npos) << BottomLine();
    EXPECT_GT(mb.bells, bells);
  }
}

// A name that cannot take the file (here a directory of that name): the
// failure is on the bottom line, the program goes on, nothing is left.
TEST_F(PdfPrintTest, AFailedWriteIsReported) {
  PutGridText(form.FormGrid, 1, 1, "x");
  fs::create_directory("INVOICE.pdf");
  ChoosePdf("1");
  mb.Key(key::Enter);  // replace: OK
  CloseMessage();
  Print();
  EXPECT_TRUE(fs::is_directory("INVOICE.pdf"));
  EXPECT_NE(BottomLine().find("INVOICE.pdf: Is a directory"), std::string::npos) << BottomLine();
  EXPECT_EQ(OtherFiles("INVOICE.pdf"), 0);
}

// Without the renderer module the PDF kind says so on the bottom line and
// writes nothing; the program goes on.
TEST_F(PdfPrintTest, AMissingRendererIsReported) {
  PutGridText(form.FormGrid, 1, 1, "x");
  SetRenderModulePathForTest((scratch.path / "gone" / kRenderModuleName).string());
  ChoosePdf("1");
  CloseMessage();
  Print();
  SetRenderModulePathForTest(COBALT_RENDER_MODULE);
  EXPECT_NE(BottomLine().find("The PDF and picture renderer is missing: reinstall cobalt-k"),
            std::string::npos)
      << BottomLine();
  EXPECT_EQ(OtherFiles(""), 0);
}

// The fillable-PDF module is loaded apart: without it a fillable PDF fails
// with the same message while PDF pages are still drawn.
TEST_F(PdfPrintTest, TheFillablePdfModuleIsLoadedApart) {
  const fs::path only = scratch.path / "only-render";
  fs::create_directory(only);
  fs::copy_file(COBALT_RENDER_MODULE, only / kRenderModuleName);
  SetRenderModulePathForTest((only / kRenderModuleName).string());
  std::string pdf, error;
  const bool drawn = RenderPclToPdf("\x1B" "EText\x0C", PageOptions{}, pdf, error);
  std::string fillable, why;
  const bool fields = AddPdfFormFields(pdf, PdfFormFields{}, fillable, why);
  SetRenderModulePathForTest(COBALT_RENDER_MODULE);
  EXPECT_TRUE(drawn) << error;
  EXPECT_FALSE(fields);
  EXPECT_EQ(why, "The PDF and picture renderer is missing: reinstall cobalt-k");
  ASSERT_TRUE(AddPdfFormFields(pdf, PdfFormFields{}, fillable, why)) << why;
  EXPECT_EQ(fillable.substr(0, 5), "%PDF-");
}

// A program installed without its renderer module: the page kinds, a PDF
// fill and the preview picture fail with the message and exit status 1;
// the printer kinds, which need no renderer, still work.
TEST(RendererModule, AProgramWithoutItFailsCleanly) {
  test::ScratchDir scratch{"no_renderer"};
  const fs::path bin = scratch.path / "bin";
  fs::create_directory(bin);
  fs::copy_file(COBALT_BINARY, bin / "cobalt-k");
  const std::string program = (bin / "cobalt-k").string();
  PutGridText(form.FormGrid, 1, 1, "Order \xFA\xFA\xFA\xFA");
  form.FormRows = 2;
  test::WriteFile(scratch.path / "ORDER.CKF", FormFileBytes());
  test::WriteFile(scratch.path / "orders.csv", "a\nb\n");
  const std::string message = "The PDF and picture renderer is missing: reinstall cobalt-k";
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--print", "ORDER.CKF", "--printer", "pdf", "--output", "o.pdf"}, 1},
      {{"--print", "ORDER.CKF", "--printer", "png", "--output", "o.png"}, 1},
      {{"--fill", "ORDER.CKF", "--data", "orders.csv", "--printer", "pdf", "--output", "f.pdf"}, 1},
      {{"--print", "ORDER.CKF", "--printer", "laser", "--output", "o.prn"}, 0},
      {{"--preview", "ORDER.CKF", "--png", "p.png"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 1]);
    const test::RunResult run = test::RunBinary(c.args, scratch.path, {}, program);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.find(message) != std::string::npos, c.status == 1) << run.err;
  }
  EXPECT_FALSE(fs::exists(scratch.path / "o.pdf"));
  EXPECT_FALSE(fs::exists(scratch.path / "f.pdf"));
  EXPECT_TRUE(fs::exists(scratch.path / "o.prn"));
  EXPECT_FALSE(fs::exists(scratch.path / "p.png"));
  ResetForm();
}

// ---- page jobs as the command line uses them --------------------------------

class PageJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = std::make_unique<FormData>();
    ClearGrid(data->FormGrid);
    data->FormRows = 60;
    data->FormCols = 80;
    PutGridText(data->FormGrid, 1, 1, "Page job");
    settings.printerKind = kPdfKind;
  }
  PrintJob Job() { return PrintJob{*data, settings, codes, ""}; }

  test::ScratchDir scratch{"page_job"};
  std::unique_ptr<FormData> data;
  PrintSettings settings;
  PrinterCodes codes{};
  PageOptions letter{PaperChoice::Letter, kDefaultPngDpi, "Job"};
};

// The page length that selects each paper in portrait.
TEST_F(PageJobTest, PageLengthOfThePaper) {
  EXPECT_EQ(PageLengthCodeFor(PaperChoice::Letter), "&l66P");
  EXPECT_EQ(PageLengthCodeFor(PaperChoice::Legal), "&l84P");
  EXPECT_EQ(PageLengthCodeFor(PaperChoice::A4), "&l70P");
}

// A PDF to a file, through a command, and the failures: a failing command,
// a missing directory, a read-only file (kept), an empty form.
TEST_F(PageJobTest, PdfTargets) {
  std::string error;
  const fs::path file = scratch.path / "job.pdf";
  PageJobReport report;
  ASSERT_TRUE(WritePdfJob(Job(), letter, file.string(), error, &report)) << error;
  EXPECT_EQ(report.sheets, 1);
  EXPECT_NEAR(ReadPdfInfo(file).width, 612, 0.5);

  const fs::path piped = scratch.path / "piped.pdf";
  ASSERT_TRUE(WritePdfJob(Job(), letter, "|cat > '" + piped.string() + "'", error)) << error;
  EXPECT_EQ(test::ReadFile(piped).substr(0, 5), "%PDF-");

  EXPECT_FALSE(WritePdfJob(Job(), letter, "|cat >/dev/null; exit 3", error));
  EXPECT_NE(error.find("exit status 3"), std::string::npos) << error;
  EXPECT_FALSE(WritePdfJob(Job(), letter, "|   ", error));

  EXPECT_FALSE(WritePdfJob(Job(), letter, (scratch.path / "no/such.pdf").string(), error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

  const fs::path readOnly = scratch.path / "kept.pdf";
  test::WriteFile(readOnly, "kept");
  ::chmod(readOnly.c_str(), 0444);
  EXPECT_FALSE(WritePdfJob(Job(), letter, readOnly.string(), error));
  EXPECT_EQ(test::ReadFile(readOnly), "kept");

  ClearGrid(data->FormGrid);
  EXPECT_FALSE(WritePdfJob(Job(), letter, (scratch.path / "empty.pdf").string(), error));
  EXPECT_EQ(error, "Nothing to print");
  EXPECT_FALSE(fs::exists(scratch.path / "empty.pdf"));

  size_t files = 0;
  for (const auto& e : fs::directory_iterator(scratch.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 3u) << "no temporary file is left";
}

// A link names the file it points to, which gets the output.
TEST_F(PageJobTest, ALinkWritesItsTarget) {
  const fs::path real = scratch.path / "real.pdf", link = scratch.path / "link.pdf";
  test::WriteFile(real, "old");
  fs::create_symlink(real, link);
  std::string error;
  ASSERT_TRUE(WritePdfJob(Job(), letter, link.string(), error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadFile(real).substr(0, 5), "%PDF-");
}

// PNG pictures: one file per sheet, numbered when there are several, at the
// resolution asked for; several sheets cannot go to one stream.
TEST_F(PageJobTest, PngPictures) {
  std::string error;
  const fs::path one = scratch.path / "page.png";
  PageOptions options = letter;
  options.dpi = 100;
  ASSERT_TRUE(WritePngJob(Job(), options, one.string(), error)) << error;
  const std::string png = test::ReadFile(one);
  ASSERT_GT(png.size(), 24u);
  auto be32 = [&](const std::string& b, size_t at) {
    return (static_cast<uint8_t>(b[at]) << 24) | (static_cast<uint8_t>(b[at + 1]) << 16) |
           (static_cast<uint8_t>(b[at + 2]) << 8) | static_cast<uint8_t>(b[at + 3]);
  };
  EXPECT_EQ(be32(png, 16), 850u);   // 8.5 in at 100 dpi
  EXPECT_EQ(be32(png, 20), 1100u);  // 11 in

  settings.copies = 2;
  PageJobReport report;
  ASSERT_TRUE(WritePngJob(Job(), letter, (scratch.path / "copies.png").string(), error, &report));
  EXPECT_EQ(report.sheets, 2);
  EXPECT_TRUE(fs::exists(scratch.path / "copies-1.png"));
  EXPECT_TRUE(fs::exists(scratch.path / "copies-2.png"));
  EXPECT_FALSE(fs::exists(scratch.path / "copies.png"));
  EXPECT_FALSE(WritePngJob(Job(), letter, "-", error));
  EXPECT_NE(error.find("need a file name"), std::string::npos) << error;

  options.dpi = 5;
  EXPECT_FALSE(WritePngJob(Job(), options, (scratch.path / "low.png").string(), error));
  EXPECT_FALSE(fs::exists(scratch.path / "low.png"));
}

// Several files are written whole together: when one cannot be written,
// none of them is.
TEST_F(PageJobTest, FilesAreWrittenTogetherOrNotAtAll) {
  std::string error;
  const fs::path a = scratch.path / "a.png";
  test::WriteFile(a, "old a");
  EXPECT_FALSE(WriteFilesWhole({{a.string(), "new a"}, {(scratch.path / "x/b.png").string(), "b"}},
                               error));
  EXPECT_EQ(test::ReadFile(a), "old a");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(scratch.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

}  // namespace
