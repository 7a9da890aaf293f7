// The fillable PDF of a form: its fields read back with qpdf, its page
// against the PDF kind's page, a fill by another tool collected back, and
// its calculation scripts run by node against the program's own results.
#define POINTERHOLDER_TRANSITION 4
#include <gtest/gtest.h>

#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/program_state.h"
#include "console/cp437.h"
#include "model/calculate.h"
#include "model/editor_state.h"
#include "model/fill_record.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/office_settings.h"
#include "model/settings.h"
#include "print/fillable_pdf.h"
#include "print/pdf_render.h"
#include "print/print_core.h"
#include "run_program.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::string Dots(int n) { return std::string(static_cast<size_t>(n), '\xFA'); }

// An invoice: a text field, a numbers-only field, a right-justified numbers
// field, a right-justified text field, the stamps, the amount (quantity
// times price) and the total (the amounts added up, as currency).
void InvoiceForm(FormData& f) {
  ClearGrid(f.FormGrid);
  ClearGrid(f.UndoGrid);
  f.FieldTable.fill(FieldDef{});
  f.FormRows = 10;
  f.FormCols = 40;
  f.FormFileName = "INVOICE.CKF";
  f.FormPath.clear();
  f.Header.SequenceNumber = "0000000041";
  PutGridText(f.FormGrid, 1, 1, "Invoice &SEQ");
  PutGridText(f.FormGrid, 2, 1, "Date: &date");
  PutGridText(f.FormGrid, 3, 1, "Name:  " + Dots(12));
  PutGridText(f.FormGrid, 4, 1, "Qty:   \xFAN" + Dots(3));
  PutGridText(f.FormGrid, 5, 1, "Price: \xFANR" + Dots(6));
  PutGridText(f.FormGrid, 6, 1, "Note:  \xFAR" + Dots(8));
  PutGridText(f.FormGrid, 7, 1, "Amount:");
  PutGridText(f.FormGrid, 8, 1, "Total:");
  for (int n = 1; n <= kMaxFormulas; ++n) f.FormulaTable[n].label[0] = '@';
  f.FormulaTable[1] = test::MakeFormula("Amount", 'M', 'F', 2, {7, 8, 17, 4, 8, 12, 5, 8, 15});
  f.FormulaTable[2] = test::MakeFormula("Total", 'A', 'C', 2, {8, 8, 17, 7, 8, 17, 7, 0, 0});
  f.FormulaCount = 2;
}

FillSettings InvoiceFill(char suppressZeros = '1') {
  FillSettings s;
  s.texts = {" May 25, 1992", "3:35 pm"};
  s.config = DefaultConfig(15);
  s.config.SuppressZeros = suppressZeros;
  return s;
}

PrintSettings PortraitPdf() {
  PrintSettings s;
  s.printerKind = kPdfKind;
  return s;
}

PageOptions Letter() {
  PageOptions o;
  o.paper = PaperChoice::Letter;
  return o;
}

// A field of the PDF as read back.
struct ReadField {
  std::string name, value;
  double rect[4] = {0, 0, 0, 0};
  int maxLength = 0, quadding = 0, flags = 0;
  bool keystroke = false, calculate = false;
};

// The fields of a PDF in the order of the page's annotations, its
// calculation order and its document script.
struct ReadForm {
  std::vector<ReadField> fields;
  std::vector<std::string> calculationOrder;
  std::string documentScript;
  std::vector<std::string> calculateScripts;  // of the fields in calculation order
};

std::string StreamText(QPDFObjectHandle js) {
  if (js.isStream()) {
    std::shared_ptr<Buffer> b = js.getStreamData();
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
  }
  return js.isString() ? js.getUTF8Value() : std::string();
}

ReadForm ReadBack(const std::string& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("f.pdf", bytes.data(), bytes.size());
  ReadForm out;
  QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
  for (QPDFObjectHandle a : page.getKey("/Annots").getArrayAsVector()) {
    QPDFFormFieldObjectHelper f(a);
    ReadField r;
    r.name = f.getFullyQualifiedName();
    r.value = f.getValueAsString();
    const auto rect = a.getKey("/Rect").getArrayAsRectangle();
    r.rect[0] = rect.llx, r.rect[1] = rect.lly, r.rect[2] = rect.urx, r.rect[3] = rect.ury;
    r.maxLength = a.getKey("/MaxLen").getIntValueAsInt();
    r.quadding = f.getQuadding();
    r.flags = f.getFlags();
    r.keystroke = a.getKey("/AA").isDictionary() && a.getKey("/AA").hasKey("/K");
    r.calculate = a.getKey("/AA").isDictionary() && a.getKey("/AA").hasKey("/C");
    out.fields.push_back(r);
  }
  QPDFObjectHandle acro = pdf.getRoot().getKey("/AcroForm");
  for (QPDFObjectHandle c : acro.getKey("/CO").getArrayAsVector()) {
    out.calculationOrder.push_back(QPDFFormFieldObjectHelper(c).getFullyQualifiedName());
    out.calculateScripts.push_back(StreamText(c.getKey("/AA").getKey("/C").getKey("/JS")));
  }
  QPDFObjectHandle names = pdf.getRoot().getKey("/Names").getKey("/JavaScript").getKey("/Names");
  out.documentScript = StreamText(names.getArrayItem(1).getKey("/JS"));
  return out;
}

class PdfFormTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch{"pdf_form"};
  std::unique_ptr<FormData> design = std::make_unique<FormData>();
  PrinterCodes codes{};
  void SetUp() override { InvoiceForm(*design); }
  FillablePdf Make(const FillSettings& fill = InvoiceFill()) {
    const FillablePdfJob job{*design, fill, PortraitPdf(), codes, "", Letter(), "INVOICE.CKF"};
    FillablePdf pdf;
    std::string error;
    EXPECT_TRUE(MakeFillablePdf(job, pdf, error)) << error;
    return pdf;
  }
};

// Every field: name, tab order, length, alignment, flags, scripts; the
// stamps carry the next number; the results come in the form's order.
TEST_F(PdfFormTest, FieldsCarryTheFormsFields) {
  const FillablePdf pdf = Make();
  EXPECT_TRUE(pdf.numbered);
  EXPECT_EQ(pdf.sequence, "0000000042");
  const ReadForm read = ReadBack(pdf.bytes);
  struct Expect {
    const char* name;
    int maxLength, quadding;
    bool readOnly, keystroke, calculate;
  } expected[] = {
      {"Name", 12, 0, false, false, false},  {"Qty", 5, 0, false, true, false},
      {"Price", 9, 2, false, true, false},   {"Note", 10, 2, false, false, false},
      {"Amount", 10, 2, true, false, true},  {"Total", 10, 2, true, false, true},
  };
  ASSERT_EQ(read.fields.size(), std::size(expected));
  for (size_t i = 0; i < read.fields.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const ReadField& f = read.fields[i];
    EXPECT_EQ(f.name, expected[i].name);
    EXPECT_EQ(f.maxLength, expected[i].maxLength);
    EXPECT_EQ(f.quadding, expected[i].quadding);
    EXPECT_EQ((f.flags & 1) != 0, expected[i].readOnly);
    EXPECT_EQ(f.keystroke, expected[i].keystroke);
    EXPECT_EQ(f.calculate, expected[i].calculate);
  }
  EXPECT_EQ(read.calculationOrder, (std::vector<std::string>{"Amount", "Total"}));
  EXPECT_EQ(read.fields[4].value, "0.00");
  EXPECT_EQ(read.fields[5].value, "$0.00");
}

// Each field lies over exactly its cells: as wide as its characters, one
// line high, on the line of its label and as many characters right of it
// as the form has cells between them (the label's place read by poppler).
TEST_F(PdfFormTest, RectanglesLieOverTheCells) {
  const FillablePdf pdf = Make();
  const std::string file = (scratch.path / "f.pdf").string();
  test::WriteFile(file, pdf.bytes);
  const std::string boxes = test::RunTool("pdftotext -bbox '" + file + "' -");
  // The x and the vertical middle of a word's box.
  auto word = [&](const std::string& text, double& x, double& middle) {
    const size_t at = boxes.find(">" + text + "<");
    ASSERT_NE(at, std::string::npos) << text;
    const size_t open = boxes.rfind("<word", at);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::sscanf(boxes.c_str() + open, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                &x0, &y0, &x1, &y1);
    x = x0;
    middle = (y0 + y1) / 2;
  };
  const ReadForm read = ReadBack(pdf.bytes);
  const double pageHeight = 11 * 72;
  const struct {
    const char* label;
    int field, cellsRight, width;
  } cases[] = {{"Name:", 0, 7, 12}, {"Qty:", 1, 7, 5},     {"Price:", 2, 7, 9},
               {"Note:", 3, 7, 10}, {"Amount:", 4, 7, 10}, {"Total:", 5, 7, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    double x = 0, middle = 0;
    word(c.label, x, middle);
    const double* r = read.fields[c.field].rect;
    EXPECT_NEAR(r[0], x + c.cellsRight * 7.2, 0.5);
    EXPECT_NEAR(r[2] - r[0], c.width * 7.2, 0.5);
    EXPECT_NEAR(r[3] - r[1], 12, 0.5);
    const double top = pageHeight - r[3], bottom = pageHeight - r[1];
    EXPECT_LT(top, middle);
    EXPECT_GT(bottom, middle);
  }
}

// With nothing typed the page renders as the PDF kind's page of the
// stamped form; only the result cells differ, which hold their values.
TEST_F(PdfFormTest, EmptyFormRendersAsThePrintedPage) {
  const FillablePdf pdf = Make();
  auto stamped = std::make_unique<FormData>(*design);
  const FillSettings fill = InvoiceFill();
  ScanFormFields(*stamped, fill.maxFields, fill.codes, fill.texts);
  for (int slot : FieldSlots(*stamped))
    if (stamped->FieldTable[slot][1] > 0) PrepareField(*stamped, stamped->FieldTable[slot]);
  CalculateFormulas(*stamped, fill.config);
  PrintSettings laser;
  std::string flat, error;
  ASSERT_TRUE(RenderPclToPdf(PrintJobBytes({*stamped, laser, codes, ""}), Letter(), flat, error));
  const std::string a = (scratch.path / "fillable.pdf").string(), b = (scratch.path / "flat.pdf").string();
  test::WriteFile(a, pdf.bytes);
  test::WriteFile(b, flat);
  test::RunTool("pdftoppm -r 72 -gray '" + a + "' '" + (scratch.path / "a").string() + "'");
  test::RunTool("pdftoppm -r 72 -gray '" + b + "' '" + (scratch.path / "b").string() + "'");
  const std::string pa = test::ReadFile(scratch.path / "a-1.pgm"),
                    pb = test::ReadFile(scratch.path / "b-1.pgm");
  ASSERT_EQ(pa.size(), pb.size());
  ASSERT_FALSE(pa.empty());
  // Header "P5\n612 792\n255\n", then 612 x 792 bytes.
  const size_t header = pa.size() - 612 * 792;
  const ReadForm read = ReadBack(pdf.bytes);
  int outside = 0, inside = 0;
  for (int y = 0; y < 792; ++y)
    for (int x = 0; x < 612; ++x) {
      const size_t at = header + static_cast<size_t>(y) * 612 + x;
      const int diff = std::abs(static_cast<unsigned char>(pa[at]) - static_cast<unsigned char>(pb[at]));
      if (diff < 64) continue;
      bool inResult = false;
      for (int i = 4; i < 6; ++i) {
        const double* r = read.fields[i].rect;
        inResult |= x >= r[0] - 1 && x <= r[2] + 1 && 792 - y >= r[1] - 1 && 792 - y <= r[3] + 1;
      }
      ++(inResult ? inside : outside);
    }
  EXPECT_EQ(outside, 0);
}

// The scripts, run by node over a stand-in for the reader's getField and
// event, give what the program's own calculation gives for the same values.
TEST_F(PdfFormTest, CalculationScriptsGiveTheProgramsResults) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  OfficeSettings euro;
  euro.numberStyle = NumberStyle::Comma;
  euro.currency = "EUR";
  euro.currencyAfter = true;
  OfficeSettings blank = euro;
  blank.numberStyle = NumberStyle::Space;
  blank.currency = "\x9C";  // £ before the number
  blank.currencyAfter = false;
  OfficeSettings minus;
  minus.leadingMinus = true;
  struct Case {
    const char* qty;
    const char* price;
    char suppressZeros;
    OfficeSettings office;
  } cases[] = {
      {"3", "85.50", '1', {}},      {"", "", '1', {}},           {"", "", '2', {}},
      {"2", "", '2', {}},           {"12", "1,234.5", '1', {}},  {"l0", "$3.333", '1', {}},
      {"1 2", "0.005", '1', {}},    {"99999", "99999", '1', {}}, {"-2", "10", '1', {}},
      {".5", "3", '2', {}},         {"3", "1.234,5", '1', euro}, {"12", "85,50", '1', blank},
      {"-2", "10", '1', minus},     {"-2", "10", '2', minus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.qty) + " x " + c.price + " suppress " + c.suppressZeros +
                 " style " + std::to_string(static_cast<int>(c.office.numberStyle)));
    FillSettings fill = InvoiceFill(c.suppressZeros);
    fill.config.office = c.office;
    const FillablePdf pdf = Make(fill);
    const ReadForm read = ReadBack(pdf.bytes);
    // The program: the design filled with the values and calculated.
    auto filled = std::make_unique<FormData>();
    FillFromRecord(*design, "0000000041", {"Ann", c.qty, c.price, ""}, fill, *filled);
    auto cells = [&](int row) {
      std::string text = GridRowText(filled->FormGrid, row).substr(7, 10);
      text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
      text.erase(text.find_last_not_of(' ') + 1);
      std::string utf8;  // the fixed blank of the blank style as a reader shows it
      for (char ch : text) utf8 += ch == '\xFF' ? "\xC2\xA0" : Cp437ToUtf8(std::string(1, ch));
      return utf8;
    };
    // The scripts, in calculation order.
    std::string harness = read.documentScript +
                          "\nvar values = {Name: 'Ann', Qty: " + "'" + c.qty + "', Price: '" +
                          c.price + "', Note: ''};\n"
                          "var doc = {getField: function (n) { return {value: values[n], "
                          "valueAsString: values[n]}; }};\n"
                          "var event = {};\nvar out = [];\n";
    for (size_t i = 0; i < read.calculateScripts.size(); ++i)
      harness += "(function () { " + read.calculateScripts[i] + " }).call(doc);\nvalues['" +
                 read.calculationOrder[i] + "'] = event.value; out.push(event.value);\n";
    harness += "console.log(JSON.stringify(out));\n";
    const std::string script = (scratch.path / "calc.js").string();
    test::WriteFile(script, harness);
    const std::string got = test::RunTool("node '" + script + "' 2>&1");
    EXPECT_EQ(got, "[\"" + cells(7) + "\",\"" + cells(8) + "\"]\n");
  }
}

// Fills a fillable PDF with pypdf, another tool that fills forms (Debian's
// python3, where python3-pypdf installs it).
bool FillWithPypdf(const fs::path& in, const fs::path& out,
                   const std::vector<std::pair<std::string, std::string>>& values) {
  std::string dict;
  for (const auto& [name, value] : values) dict += "'" + name + "': '" + value + "', ";
  const std::string script =
      "import sys\nfrom pypdf import PdfReader, PdfWriter\n"
      "r = PdfReader('" + in.string() + "')\nw = PdfWriter()\nw.clone_reader_document_root(r)\n"
      "w.update_page_form_field_values(w.pages[0], {" + dict + "})\n"
      "w.write('" + out.string() + "')\n";
  const fs::path file = in.parent_path() / "fill.py";
  test::WriteFile(file, script);
  return std::system(("/usr/bin/python3 '" + file.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

class PdfFormFileTest : public PdfFormTest {
 protected:
  void SetUp() override {
    PdfFormTest::SetUp();
    InitEditorState();
    form = *design;
    test::WriteFile(scratch.path / "INVOICE.CKF", FormFileBytes());
  }
  test::RunResult Run(const std::vector<std::string>& args) {
    return test::RunBinary(args, scratch.path);
  }
  void WriteFillable(const std::string& name) {
    const test::RunResult r = Run({"--print", "INVOICE.CKF", "--printer", "pdf-form", "--paper",
                                   "letter", "--output", name});
    ASSERT_EQ(r.status, 0) << r.err;
  }
};

// The command line writes the fillable PDF and moves the stored number on;
// filled by another tool, --collect reads the values back exactly, and the
// CSV fills the form again.
TEST_F(PdfFormFileTest, FilledByAnotherToolCollectsBack) {
  if (std::system("/usr/bin/python3 -c 'import pypdf' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pypdf is not installed";
  WriteFillable("invoice-form.pdf");
  ASSERT_TRUE(LoadFormFromPath((scratch.path / "INVOICE.CKF").string()));
  EXPECT_EQ(form.Header.SequenceNumber, "0000000042");
  ASSERT_TRUE(FillWithPypdf(scratch.path / "invoice-form.pdf", scratch.path / "a.pdf",
                            {{"Name", "M\u00fcller & Co"}, {"Qty", "3"}, {"Price", "85.50"},
                             {"Note", "rush, now"}}));
  ASSERT_TRUE(FillWithPypdf(scratch.path / "invoice-form.pdf", scratch.path / "b.pdf",
                            {{"Name", "Lee"}, {"Qty", "1"}, {"Price", "2"}}));
  test::RunResult r = Run({"--collect", "INVOICE.CKF", "a.pdf", "b.pdf", "--output", "in.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(scratch.path / "in.csv"),
            "Name,Qty,Price,Note\r\n"
            "M\xC3\xBCller & Co,3,85.50,\"rush, now\"\r\n"
            "Lee,1,2,\r\n");
  r = Run({"--fill", "INVOICE.CKF", "--data", "in.csv", "--header", "--printer", "asis",
           "--output", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Name:  M\x81ller & Co"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Amount:    256.50"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Invoice 0000000043"), std::string::npos) << r.out;
}

// A PDF of another form, of an older layout of this one, or a flat PDF is
// refused by name, and nothing is written.
TEST_F(PdfFormFileTest, CollectRefusesPdfsOfOtherForms) {
  WriteFillable("invoice-form.pdf");
  ASSERT_EQ(Run({"--print", "INVOICE.CKF", "--printer", "pdf", "--output", "flat.pdf"}).status, 0);
  form = *design;
  form.FormFileName = "OTHER.CKF";
  PutGridText(form.FormGrid, 9, 1, "Extra: " + Dots(4));
  test::WriteFile(scratch.path / "OTHER.CKF", FormFileBytes());
  ASSERT_EQ(Run({"--print", "OTHER.CKF", "--printer", "pdf-form", "--output", "other.pdf"}).status, 0);
  struct Case {
    const char* pdf;
    std::string error;
  } cases[] = {
      {"other.pdf", "other.pdf: is a PDF of the form OTHER.CKF, not of INVOICE.CKF"},
      {"flat.pdf", "flat.pdf: is not a fillable PDF of a Cobalt-K form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdf);
    const test::RunResult r = Run({"--collect", "INVOICE.CKF", "invoice-form.pdf", c.pdf,
                                   "--output", "out.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cobalt-k: " + c.error + "\n");
    EXPECT_FALSE(fs::exists(scratch.path / "out.csv"));
  }
  // The same form with a field more: the old PDF no longer fits.
  fs::copy_file(scratch.path / "OTHER.CKF", scratch.path / "INVOICE.CKF",
                fs::copy_options::overwrite_existing);
  const test::RunResult r = Run({"--collect", "INVOICE.CKF", "invoice-form.pdf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("invoice-form.pdf: was made from an older layout of INVOICE.CKF"),
            std::string::npos)
      << r.err;
}

}  // namespace
