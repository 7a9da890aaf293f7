// The open form's fillable PDF and the collection of filled ones.
#include "commands/pdf_form_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "commands/fill_out.h"
#include "console/cp437.h"
#include "console/system.h"
#include "model/program_state.h"
#include "model/data_file.h"
#include "model/editor_state.h"
#include "model/field_names.h"
#include "model/fill_record.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/form_lock.h"
#include "model/settings.h"
#include "print/fill_job.h"
#include "print/fillable_pdf.h"
#include "print/page_job.h"
#include "print/pdf_form.h"

namespace {

// A value as one CSV field: quoted when it holds a delimiter, a quote or a
// line end, quotes doubled.
std::string CsvField(const std::string& value) {
  // The semicolon counts as a delimiter too, though rows here are joined with commas. For example,
  // a"b comes out as "a""b", while plain text is returned unchanged.
  if (value.find_first_of(",;\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char ch : value) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// The open form's file name as the PDF keeps it.
std::string OpenFormName() {
  return form.FormFileName.empty() ? std::string("NONAME") : form.FormFileName;
}

}  // namespace

std::string PdfFormFileName() {
  // Directories and the last extension are dropped, so forms/ORDER.FRM gives ORDER-form.pdf in the
  // current directory.
  std::string stem = std::filesystem::path(form.FormFileName).filename().stem().string();
  if (stem.empty() || stem == "." || stem == "..") stem = "NONAME";
  return stem + "-form.pdf";
}

bool WriteOpenFormPdf(const PrintSettings& settings, const PageOptions& pages,
                      const std::string& target, const LockWait& wait, std::string& error) {
  // A fillable PDF is an issued form: its number is taken under the form
  // file's lock, as printing takes it, and kept in the header.
  NumberingRun run;
  // Declared ahead of BeginNumbering so that its scope covers the early returns below as well as
  // the normal end.
  NumberingGuard guard{run};
  // A form that stamps no numbers skips this block, and its run reaches KeepNumbers just as it was
  // constructed.
  if (OpenFormStampsNumbers(ed.SeqCode)) {
    std::string why;
    switch (BeginNumbering(wait, run, why)) {
      case LockOutcome::Refused:
        error = CannotUpdateMessage(OpenFormName(), why);
        return false;
      case LockOutcome::GaveUp:
        error = OpenFormName() + " is being printed by another run; nothing was written.";
        return false;
      default:
        break;
    }
  }
  PageOptions options = pages;
  // A title set by the caller wins; only an empty one is replaced by the form's name.
  if (options.title.empty()) options.title = DiskNameToCp437(OpenFormName());
  const FillablePdfJob job{form,         OpenFormFillSettings(), settings, PrinterCodeTable,
                           form.FormPath, options,               OpenFormName()};
  FillablePdf pdf;
  if (!MakeFillablePdf(job, pdf, error)) return false;
  if (!DeliverOutput(target, pdf.bytes, error)) return false;
  // Reached only after delivery, so a PDF that could not be made or delivered does not advance the
  // number here.
  if (pdf.numbered) form.Header.SequenceNumber = pdf.sequence;
  if (!KeepNumbers(run)) {
    // Saved first, because building the message can allocate memory and change errno. The PDF is
    // already delivered at this point, so false does not mean that nothing was written.
    const int e = errno;
    error = OpenFormName() + " could not be updated (" + std::strerror(e) + "): sequence number " +
            pdf.sequence + " may be issued again.";
    return false;
  }
  return true;
}

bool CollectFilledPdfs(const std::vector<std::string>& paths, std::string& csv, std::string& error) {
  const RecordFields fields = DataFieldsOf(form, OpenFormFillSettings());
  if (fields.fields.empty()) {
    error = "the form has no Auto-Edit fields to fill";
    return false;
  }
  const std::string fingerprint = LayoutFingerprint(fields.fields);
  const std::string header = ColumnTemplate(fields.fields);
  // Rows are added as the PDFs pass, so after a later failure csv holds a partial result and is
  // usable only when true is returned. With no paths it is the header alone.
  csv = header;
  for (const std::string& path : paths) {
    PdfFormIdentity identity;
    std::vector<std::pair<std::string, std::string>> values;
    if (!ReadPdfFormValues(path, identity, values, error)) {
      error = path + ": " + error;
      return false;
    }
    if (identity.fingerprint.empty()) {
      error = path + ": is not a fillable PDF of a Cobalt-K form";
      return false;
    }
    if (identity.fingerprint != fingerprint) {
      // The PDF is refused either way; the name only decides which message is given.
      const bool same = NameKey(identity.formName) == NameKey(OpenFormName());
      error = path + (same ? ": was made from an older layout of " + identity.formName +
                                 "; its fields are not the form's fields now"
                           : ": is a PDF of the form " + identity.formName + ", not of " +
                                 OpenFormName());
      return false;
    }
    std::string row;
    for (size_t i = 0; i < fields.fields.size(); ++i) {
      const std::string name = Cp437ToUtf8(fields.fields[i].name);
      std::string value;
      // There is no early exit, so the last of several equal names wins. A name the PDF lacks
      // leaves the value empty, which keeps the columns aligned.
      for (const auto& [n, v] : values)
        if (n == name) value = v;
      // The values A, nothing and B,C become A,,"B,C".
      row += (i ? "," : "") + CsvField(value);
    }
    row += "\r\n";
    // Each PDF's values are checked as a data file's record is.
    DataFile data;
    std::string why;
    // The header and this one row are parsed as a complete data file, so a bad value is tied to
    // its own PDF before the row joins csv.
    if (!ParseDataFile(header + row, true, data, why) ||
        !PrepareFillJob(form, data, OpenFormFillSettings(), why)) {
      // Each check sees a single record, so the ten characters of "record 1, " would mislead; the
      // path names the PDF instead.
      if (why.rfind("record 1, ", 0) == 0) why.erase(0, 10);
      error = path + ": " + why;
      return false;
    }
    csv += row;
  }
  return true;
}
