// The fillable PDF of a form: the page drawn as the PDF kind draws it, the
// field rectangles found where the printer puts the fields' cells, and the
// fields added with their scripts.
#include "print/fillable_pdf.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <tuple>

#include "console/cp437.h"
#include "model/calculate.h"
#include "model/field_names.h"
#include "model/fields.h"
#include "print/pdf_form.h"
#include "print/pdf_form_script.h"
#include "print/pdf_render.h"

namespace {

constexpr double kPointsPerDot = 72.0 / kDotsPerInch;
// The laser prints six lines an inch; a character cell reaches three
// quarters of a line above its baseline and a quarter below.
constexpr double kLineDots = 50;
constexpr char kProbe = 'X';

// Where a character of a printed page stands.
struct Glyph {
  int page = 0;
  double baseline = 0, x = 0, advance = 30;
  bool operator<(const Glyph& o) const {
    return std::tie(page, baseline, x) < std::tie(o.page, o.baseline, o.x);
  }
};

// A run of cells on one row that becomes one PDF field.
struct CellRun {
  int row = 0, col = 0, width = 0;
};

// Every probe character of the pages, in reading order.
std::vector<Glyph> ProbeGlyphs(const std::vector<PageDrawing>& pages) {
  std::vector<Glyph> glyphs;
  for (size_t p = 0; p < pages.size(); ++p)
    for (const PageOp& op : pages[p].ops)
      if (const auto* text = std::get_if<TextOp>(&op))
        for (size_t i = 0; i < text->text.size(); ++i)
          if (text->text[i] == static_cast<char32_t>(kProbe))
            glyphs.push_back({static_cast<int>(p), text->y, text->x + i * text->advance,
                              text->advance});
  std::sort(glyphs.begin(), glyphs.end());
  return glyphs;
}

// The pages of a form printed as the PDF kind prints it.
bool PagesOf(const FillablePdfJob& job, const FormData& form, std::vector<PageDrawing>& pages,
             std::string& error) {
  PrintSettings settings = job.settings;
  settings.printerKind = 'L';
  settings.overlayMode = 0;
  settings.copies = 1;
  const PrintJob print{form, settings, job.printerCodes, job.pictureDir};
  return PclPages(PrintJobBytes(print), job.pages, pages, error);
}

// The rectangle of a run of cells from the glyphs of its first and last cell.
bool RunRect(const Glyph& first, const Glyph& last, const std::vector<PageDrawing>& pages,
             PdfTextField& field) {
  if (first.page != last.page || first.baseline != last.baseline) return false;
  const double height = pages[first.page].height * kPointsPerDot;
  field.page = first.page;
  field.left = first.x * kPointsPerDot;
  field.right = (last.x + last.advance) * kPointsPerDot;
  field.top = height - (first.baseline - 0.75 * kLineDots) * kPointsPerDot;
  field.bottom = height - (first.baseline + 0.25 * kLineDots) * kPointsPerDot;
  return true;
}

// A name not taken yet (compared as names are), with "_2", "_3" ... when it is.
std::string UniqueName(std::string base, std::set<std::string>& taken) {
  std::string name = base;
  for (int n = 2; taken.count(NameKey(name)); ++n) name = base + "_" + std::to_string(n);
  taken.insert(NameKey(name));
  return name;
}

// The result cell of formula `f` within the form, or width 0.
CellRun ResultRun(const FormData& form, const Formula& f) {
  const int left = std::min<int>(f.resultLeft, f.resultRight);
  const int right = std::min<int>(std::max<int>(f.resultLeft, f.resultRight), form.FormCols);
  if (f.resultRow < 1 || f.resultRow > form.FormRows || left < 1 || right < left) return {};
  return {f.resultRow, left, right - left + 1};
}

}  // namespace

std::string LayoutFingerprint(const std::vector<DataField>& fields) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  auto add = [&](const std::string& text) {
    for (unsigned char c : text) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
  };
  for (const DataField& f : fields)
    add(f.name + "|" + std::to_string(f.row) + "|" + std::to_string(f.col) + "|" +
        std::to_string(f.width) + "|" + (f.numbersOnly ? "N" : "") + (f.rightJustified ? "R" : "") +
        ";");
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool MakeFillablePdf(const FillablePdfJob& job, FillablePdf& out, std::string& error) {
  out = {};
  const RecordFields named = DataFieldsOf(job.design, job.fill);

  // The form as fill-out leaves it with every field empty: stamped, each
  // field readied and stored blank.
  auto stamped = std::make_unique<FormData>(job.design);
  const FieldScan scan =
      ScanFormFields(*stamped, job.fill.maxFields, job.fill.codes, job.fill.texts);
  out.numbered = stamped->FieldTable[0][1] > 0;
  out.sequence = stamped->Header.SequenceNumber;
  std::vector<int> slots;
  for (int slot : FieldSlots(*stamped))
    if (!scan.stamp[slot]) slots.push_back(slot);
  for (int slot : slots) {
    const FieldDef f = stamped->FieldTable[slot];
    PrepareField(*stamped, f);
    StoreField(*stamped, f, std::string(), false);
  }
  if (slots.size() != named.fields.size()) {
    error = "the form's fields could not be named";
    return false;
  }

  // The runs of cells that become fields: the typed-into fields, then the
  // result cells of the formulas (those not over a field).
  std::vector<CellRun> runs;
  for (const DataField& f : named.fields) runs.push_back({f.row, f.col, f.width});
  std::vector<int> resultFormulas;
  auto calculated = std::make_unique<FormData>(*stamped);
  CalculateFormulas(*calculated, job.fill.config);
  const int count = std::clamp(stamped->FormulaCount, 0, kMaxFormulas);
  for (int n = 1; n <= count; ++n) {
    const Formula& f = stamped->FormulaTable[n];
    if (f.label[0] == '@') break;
    const CellRun run = ResultRun(*stamped, f);
    if (run.width == 0) continue;
    bool overField = false;
    for (const DataField& d : named.fields)
      overField |= d.row == run.row && d.col < run.col + run.width && run.col < d.col + d.width;
    if (overField) continue;
    runs.push_back(run);
    resultFormulas.push_back(n);
  }

  // Where the printer puts those cells: a page of probe characters in them.
  auto probe = std::make_unique<FormData>(*stamped);
  ClearGrid(probe->FormGrid);
  probe->FormulaCount = 0;
  probe->FieldTable.fill(FieldDef{});
  for (const CellRun& run : runs)
    PutGridText(probe->FormGrid, run.row, run.col, std::string(run.width, kProbe));
  std::vector<PageDrawing> probePages;
  if (!PagesOf(job, *probe, probePages, error)) return false;
  const std::vector<Glyph> glyphs = ProbeGlyphs(probePages);
  // Each probe cell in reading order, and the run it belongs to.
  std::vector<std::tuple<int, int, size_t>> cells;
  for (size_t i = 0; i < runs.size(); ++i)
    for (int c = 0; c < runs[i].width; ++c) cells.emplace_back(runs[i].row, runs[i].col + c, i);
  std::sort(cells.begin(), cells.end());
  if (cells.size() != glyphs.size()) {
    error = "the fields do not all fall on the printed page";
    return false;
  }
  std::vector<int> firstGlyph(runs.size(), -1), lastGlyph(runs.size(), -1);
  for (size_t k = 0; k < cells.size(); ++k) {
    const size_t run = std::get<2>(cells[k]);
    if (firstGlyph[run] < 0) firstGlyph[run] = static_cast<int>(k);
    lastGlyph[run] = static_cast<int>(k);
  }

  // The page: the stamped form with the result cells left for their fields.
  auto page = std::make_unique<FormData>(*stamped);
  for (size_t i = named.fields.size(); i < runs.size(); ++i)
    PutGridText(page->FormGrid, runs[i].row, runs[i].col, std::string(runs[i].width, ' '));
  std::vector<PageDrawing> pages;
  if (!PagesOf(job, *page, pages, error)) return false;
  std::string flat;
  if (!RenderPagesToPdf(pages, job.pages, flat, error)) return false;

  PdfFormFields form;
  form.identity = {job.formName, LayoutFingerprint(named.fields)};
  std::set<std::string> taken;
  std::vector<ScriptField> scriptFields;
  for (const DataField& f : named.fields) taken.insert(NameKey(f.name));
  for (size_t i = 0; i < runs.size(); ++i) {
    PdfTextField field;
    const bool result = i >= named.fields.size();
    if (!RunRect(glyphs[firstGlyph[i]], glyphs[lastGlyph[i]], probePages,
                 field)) {
      error = "a field is split over two lines of the printed page";
      return false;
    }
    field.maxLength = runs[i].width;
    if (!result) {
      const DataField& d = named.fields[i];
      field.name = Cp437ToUtf8(d.name);
      field.rightAligned = d.rightJustified;
      if (d.numbersOnly) field.keystrokeScript = NumbersOnlyKeystrokeScript();
      scriptFields.push_back({field.name, d.row, d.col, d.width, d.rightJustified});
      out.fieldNames.push_back(field.name);
    } else {
      const int n = resultFormulas[i - named.fields.size()];
      const Formula& f = stamped->FormulaTable[n];
      std::string label = NameOfLabel(std::string_view(f.label, sizeof f.label));
      if (label.empty()) label = "Result_" + std::to_string(n);
      field.name = Cp437ToUtf8(UniqueName(label, taken));
      field.rightAligned = true;
      field.readOnly = true;
      std::string shown = GridRowText(calculated->FormGrid, runs[i].row).substr(runs[i].col - 1, runs[i].width);
      shown.erase(0, std::min(shown.size(), shown.find_first_not_of(' ')));
      shown.erase(shown.find_last_not_of(' ') + 1);
      // The fixed blank (255) of the blank number style shows as U+00A0.
      for (char ch : shown) field.value += ch == '\xFF' ? "\xC2\xA0" : Cp437ToUtf8(std::string(1, ch));
      field.calculateScript = ResultScript(n);
      form.calculationOrder.push_back(i);
      out.resultNames.push_back(field.name);
    }
    form.fields.push_back(field);
  }
  if (!form.calculationOrder.empty())
    form.documentScript = CalculationScript(*stamped, scriptFields, job.fill.config);
  return AddPdfFormFields(flat, form, out.bytes, error);
}
