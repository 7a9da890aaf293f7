// Filling the open form from a data file: the checked batch run on the
// printer port with the header rewrite at its end, and the menu command with
// the file selector, the column-names question, the print dialog, progress,
// pause, abort and the summary.
#include "commands/fill_data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "commands/file_commands.h"
#include "commands/fill_out.h"
#include "commands/number_lock.h"
#include "commands/print_command.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/system.h"
#include "dialogs/catalogue.h"
#include "dialogs/file_select.h"
#include "model/editor_state.h"
#include "model/file_io.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/form_lock.h"
#include "model/formats.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "print/page_job.h"
#include "print/pdf_render.h"

namespace {

constexpr int kMessageColour = 112;
constexpr int kNoFieldsDialog = 7, kPausedDialog = 955;
constexpr int kColumnNamesDialog = 960, kRefusalDialog = 961, kSummaryDialog = 962,
              kFilledOutDialog = 963, kEncodingDialog = 966, kTemplateDialog = 967,
              kReplaceDialog = 922, kSaveReminder = 5;

// A number as it appears in the progress messages: a blank (or the minus
// sign) before it and a blank after it.
std::string NumberText(int n) { return (n < 0 ? "" : " ") + std::to_string(n) + " "; }

// The text without trailing blanks.
std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The progress box: the pause box, the record and the copy.
void RecordBox(int record, int records, int copy, int copies) {
  PrintingBox(copy, copies);
  WriteText(10, 25, kMessageColour,
            "Printing Record " + NumberText(record) + " of " + NumberText(records));
}

// Looks for the pause and abort keys between rows; false to abort.
bool CheckPause(const FillProgress& p) {
  int row = 0, col = 0;
  const int key = PollKey(row, col);
  if (key == 0) return true;
  if (key == key::Esc) return false;
  if (AskDialog(kPausedDialog) == -1) return false;
  RecordBox(p.record, p.records, p.print.copy, p.print.copies);
  return true;
}

// The screen side of a job's steps: progress, pause and abort; the
// alignment question only before the first record.
bool ShowProgress(const FillProgress& p) {
  if (p.recordStart) return true;
  switch (p.print.step) {
    case PrintStep::Alignment:
      return p.record > 1 || AskDialog(102) != -1;
    case PrintStep::CopyStart:
      RecordBox(p.record, p.records, p.print.copy, p.print.copies);
      return true;
    case PrintStep::RowStart:
      WriteText(13, 25, kMessageColour,
                "Printing Line " + NumberText(p.print.row) + " of " +
                    NumberText(p.print.lastRow));
      return true;
    case PrintStep::RowEnd:
      return CheckPause(p);
  }
  return true;
}

// The lines of a port problem as one text.
std::string JoinedProblem(const std::vector<std::string>& problem) {
  std::string text;
  for (const std::string& line : problem) text += (text.empty() ? "" : "; ") + line;
  return text;
}

// The file-system path of a name the file selector gave in a directory.
std::string DataDiskPath(const std::string& path, const std::string& name) {
  return FormDiskPath(NativePath(path), name);
}

// Opens the port of a run; false with the result's port problem when it
// cannot be opened (nothing is printed then).
bool OpenRunPort(int port, PrinterChannel& channel, FillRunResult& result) {
  channel = OpenPrinterPort(port);
  if (channel.fd >= 0) return true;
  result.checked = false;
  result.portProblem = channel.problem;
  if (result.portProblem.empty())
    result.portProblem = {"LPT" + std::to_string(port) + " cannot be opened"};
  result.message = JoinedProblem(result.portProblem);
  return false;
}

// Sends a complete job to the port of the settings; false with `error`.
bool DeliverToPort(int port, const std::string& bytes, std::string& error) {
  FillRunResult opened;
  PrinterChannel channel;
  if (!OpenRunPort(port, channel, opened)) {
    error = opened.message;
    return false;
  }
  try {
    WritePrinter(channel, bytes);
  } catch (...) {
    ClosePrinterPort(channel);
    throw;
  }
  ClosePrinterPort(channel);
  if (channel.problem.empty() && !channel.stopped) return true;
  error = channel.problem.empty() ? "the job was not sent whole" : JoinedProblem(channel.problem);
  return false;
}

// The open form's file name as the messages of a run name it.
std::string RunFormName() { return form.FormFileName.empty() ? "NONAME" : form.FormFileName; }

// The editor's wait for the lock, with its notice on the bottom line.
LockWait ScreenLockWait() {
  auto wait = std::make_shared<EditorLockWait>(DiskNameToCp437(RunFormName()));
  return [wait](int waited) { return wait->Function()(waited); };
}

}  // namespace

// The PDF kind of the menu item: one file with a page per record, named
// after the form in the current directory as F6 names it, asked about
// before it is replaced, written whole; the summary names it.
void FillToPdf(const DataFile& data, PrintSettings& settings) {
  const std::string name = ExistingPathIgnoringCase(PdfFileName());
  std::string target = name;
  if (FileExists(name)) {
    // A link is followed only when it is the user's own, as a save does.
    target = SaveTarget(name);
    if (target.empty()) {
      ErrorBeep();
      ShowWrapped(kSummaryDialog, name + " is another user's link; nothing was written.");
      return;
    }
    DialogValues values(6);
    if (target != name) values[1] = DiskNameToCp437(target);
    int number = kReplaceDialog;
    ShowDialog(number, values);
    if (number != 1) return;
  }
  if (LandscapeOffered(form) && !AskLandscape(settings)) return;
  const int lines = Screen().rows;
  CellBuffer saved;
  SaveRect(1, 1, lines, 80, saved);
  std::string bytes, error;
  NumberingRun run;
  NumberingGuard guard{run};
  FillRunResult result;
  if (!BeginFillNumbering(ScreenLockWait(), run, result)) {
    RestoreRect(1, 1, lines, 80, saved);
    ErrorBeep();
    ShowWrapped(kSummaryDialog, result.message);
    return;
  }
  result = MakeFillJob(data, settings, ShowProgress, bytes);
  RestoreRect(1, 1, lines, 80, saved);
  if (result.checked && !bytes.empty() && !WriteFilesWhole({{target, bytes}}, error)) {
    result.checked = false;
    result.message = error;
  }
  if (!result.checked) {
    EndNumbering(run);
    ErrorBeep();
    ShowWrapped(kSummaryDialog, result.message + "; nothing was written.");
    return;
  }
  FinishFillRun(result, run);
  if (!bytes.empty()) result.message += " The PDF file is " + name + ".";
  ShowWrapped(kSummaryDialog, result.message);
}


// Reads, parses, maps and checks the data file for the open form.
DataRead ReadFillData(const std::string& diskPath, const DataReadOptions& options, DataFile& data,
                      std::string& error) {
  if (form.FieldTable[1][1] > 0) {
    error = "the form is filled out; load it again (F4) to fill it from a data file";
    return DataRead::Unreadable;
  }
  std::error_code ec;
  if (diskPath.empty() || !std::filesystem::is_regular_file(diskPath, ec)) {
    error = "no such data file";
    return DataRead::Unreadable;
  }
  const auto size = std::filesystem::file_size(diskPath, ec);
  if (ec || size > static_cast<std::uintmax_t>(kMaxDataFileBytes)) {
    error = "the data file is larger than " + std::to_string(kMaxDataFileBytes / 1024 / 1024) +
            " MB";
    return DataRead::Unreadable;
  }
  std::string bytes;
  if (!ReadWholeFile(diskPath, bytes)) {
    error = "no such data file";
    return DataRead::Unreadable;
  }
  if (bytes.empty() || bytes == "\xEF\xBB\xBF") {
    error = "the data file is empty";
    return DataRead::Unreadable;
  }
  if (!ParseDataFile(bytes, options.header, data, error, options.encoding))
    return data.notUtf8 ? DataRead::NotUtf8 : DataRead::Unreadable;
  if (data.records.size() > kMaxDataRecords) {
    error = "the data file holds " + std::to_string(data.records.size()) +
            " records; one run prints at most " + std::to_string(kMaxDataRecords);
    return DataRead::Unreadable;
  }
  bool shape = false;
  if (!PrepareFillJob(form, data, OpenFormFillSettings(), error, &shape))
    return shape ? DataRead::Refused : DataRead::Unreadable;
  return DataRead::Ready;
}

// FORMNAME-columns.csv beside the form.
std::string ColumnTemplatePath() {
  std::string name = form.FormFileName.empty() ? "NONAME" : form.FormFileName;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return FormDiskPath(NativePath(form.FormPath), name + "-columns.csv");
}

// The whole job in bytes: the printer's stream, or for the PDF kind the
// laser stream drawn as pages (a record stopped part-way left out).
FillRunResult MakeFillJob(const DataFile& data, const PrintSettings& settings,
                          const std::function<bool(const FillProgress&)>& step,
                          std::string& bytes, const PageOptions& pages) {
  FillRunResult result;
  result.checked = true;
  const bool pdf = settings.printerKind == kPdfKind;
  const FillJob job{form, data, OpenFormFillSettings(), settings, PrinterCodeTable,
                    form.FormPath};
  std::string stream;
  size_t recordStart = 0;
  FillSink sink;
  sink.write = [&](std::string_view part) {
    stream += part;
    return true;
  };
  sink.step = [&](const FillProgress& p) {
    if (p.recordStart) recordStart = stream.size();
    return !step || step(p);
  };
  result.outcome = RunFillJob(job, sink);
  FillOutcome& o = result.outcome;
  if (!pdf) {
    bytes = std::move(stream);
    return result;
  }
  if (o.partial) {
    stream.resize(recordStart);
    o.partial = false;
    o.sequence = o.completeSequence;
    if (o.sequence.empty()) o.firstSequence.clear();
  }
  bytes.clear();
  if (o.printed == 0) return result;
  PageOptions options = pages;
  if (options.title.empty())
    options.title = form.FormFileName.empty() ? "NONAME" : DiskNameToCp437(form.FormFileName);
  std::string error;
  if (!RenderPclToPdf(stream, options, bytes, error)) {
    result.checked = false;
    result.message = "the PDF could not be made: " + error;
  }
  return result;
}

// Takes the lock on the form file for a run that numbers forms (the open
// form's number becomes the larger of its own and the file's); false with
// the result's message when the header cannot be rewritten or the wait was
// given up, before anything is printed.
bool BeginFillNumbering(const LockWait& wait, NumberingRun& run, FillRunResult& result) {
  run = NumberingRun{};
  if (!OpenFormStampsNumbers(ed.SeqCode)) return true;
  std::string why;
  switch (BeginNumbering(wait, run, why)) {
    case LockOutcome::Refused:
      result.checked = false;
      result.message = CannotUpdateMessage(RunFormName(), why);
      return false;
    case LockOutcome::GaveUp:
      result.checked = false;
      result.message = RunFormName() + " is being printed by another run; nothing was printed.";
      return false;
    default:
      return true;
  }
}

// Keeps the last printed record's number and rewrites the stored header
// with it under the run's lock, once; then the summary, which says so when
// the numbers could not be kept.
void FinishFillRun(FillRunResult& result, NumberingRun& run) {
  const FillOutcome& o = result.outcome;
  if (!o.sequence.empty() && o.numbered) form.Header.SequenceNumber = o.sequence;
  result.message = FillSummary(o);
  if (!KeepNumbers(run)) {
    const int e = errno;
    result.kept = false;
    result.message += " " + RunFormName() + " could not be updated (" + std::strerror(e) +
                      "): these numbers may be issued again.";
  }
  EndNumbering(run);
}

// The job streamed to the port with the steps (a PDF made whole and then
// sent), then the number kept and the header rewritten.
FillRunResult RunFillFromData(const DataFile& data, const PrintSettings& settings,
                              const std::function<bool(const FillProgress&)>& step) {
  NumberingRun run;
  NumberingGuard guard{run};
  FillRunResult result;
  if (!BeginFillNumbering(ScreenLockWait(), run, result)) return result;
  if (settings.printerKind == kPdfKind) {
    std::string bytes, error;
    result = MakeFillJob(data, settings, step, bytes);
    if (result.checked && !bytes.empty() && !DeliverToPort(settings.port, bytes, error)) {
      result.checked = false;
      result.message = error;
    }
    if (!result.checked) {
      EndNumbering(run);
      return result;
    }
    FinishFillRun(result, run);
    return result;
  }
  result.checked = true;
  PrinterChannel channel;
  if (!OpenRunPort(settings.port, channel, result)) {
    EndNumbering(run);
    return result;
  }
  const FillJob job{form, data, OpenFormFillSettings(), settings, PrinterCodeTable,
                    form.FormPath};
  FillSink sink;
  sink.write = [&](std::string_view bytes) {
    WritePrinter(channel, bytes);
    return !channel.stopped;
  };
  sink.step = step;
  try {
    result.outcome = RunFillJob(job, sink);
    // A job given up ends its print command, as F6 does.
    if (result.outcome.stopped && !channel.stopped) channel.cancelled = true;
  } catch (...) {
    ClosePrinterPort(channel);
    throw;
  }
  ClosePrinterPort(channel);
  FinishFillRun(result, run);
  if (!channel.problem.empty())
    result.message += " The printer reported: " + JoinedProblem(channel.problem) + ".";
  return result;
}

// Reads and checks, makes the whole job, delivers it, then keeps the number.
FillRunResult FillFromDataFile(const std::string& diskPath, const DataReadOptions& options,
                               const PrintSettings& settings, const JobDelivery& deliver,
                               const PageOptions& pages, const LockWait& wait) {
  DataFile data;
  FillRunResult result;
  if (ReadFillData(diskPath, options, data, result.message) != DataRead::Ready) return result;
  NumberingRun run;
  NumberingGuard guard{run};
  if (!BeginFillNumbering(wait, run, result)) {
    result.lockRefused = true;
    return result;
  }
  std::string bytes;
  result = MakeFillJob(data, settings, {}, bytes, pages);
  std::string error;
  if (result.checked && !(deliver ? deliver(bytes, error) : DeliverToPort(settings.port, bytes, error))) {
    result.checked = false;
    result.message = error;
  }
  if (!result.checked) {
    EndNumbering(run);
    return result;
  }
  FinishFillRun(result, run);
  if (!data.notes.empty()) result.message += " " + data.notes;
  return result;
}

// "3 of 3 records printed, sequence numbers 0000000002 to 0000000004.", or
// where printing stopped and which numbers were used.
std::string FillSummary(const FillOutcome& o) {
  const std::string of = " of " + std::to_string(o.records);
  std::string text;
  if (!o.stopped)
    text = std::to_string(o.printed) + of + (o.records == 1 ? " record" : " records") + " printed";
  else if (o.partial)
    text = "Printing was stopped in record " + std::to_string(o.printed + 1) + of + "; " +
           std::to_string(o.printed) + (o.printed == 1 ? " record" : " records") +
           " printed in full";
  else if (o.printed > 0)
    text = "Printing was stopped after record " + std::to_string(o.printed) + of;
  else
    return "Printing was stopped before the first record; nothing was printed.";
  if (o.numbered && !o.sequence.empty()) {
    const std::string first = TrimRight(o.firstSequence), last = TrimRight(o.sequence);
    text += first == last ? ", sequence number " + last
                          : ", sequence numbers " + first + " to " + last;
  }
  return text + ".";
}

// Offers the open form's column template after a data file was refused
// for its columns, and writes it when the user says yes.
void OfferColumnTemplate(const RecordFields& fields) {
  const std::string path = ColumnTemplatePath();
  DialogValues values(2);
  values[1] = DiskNameToCp437(path.substr(path.rfind('/') + 1));
  int number = kTemplateDialog;
  ShowDialog(number, values);
  if (number != 1) return;
  std::string error;
  if (!WriteFilesWhole({{path, ColumnTemplate(fields.fields)}}, error)) {
    ErrorBeep();
    ShowWrapped(kSummaryDialog, error + "; nothing was written.");
    return;
  }
  ShowWrapped(kSummaryDialog, "The column template is " + path +
                                  ": its first row names the form's fields in the order they "
                                  "are filled.");
}

// Fill Out/DB item 3.
void FillFromDataCommand() {
  if (form.FieldTable[1][1] > 0) {
    AskDialog(kFilledOutDialog);
    return;
  }
  // The save question comes after the filled-out check, which would make
  // saving pointless.
  if (form.FormChanged && (!form.FilledOut || form.FillOutTyped) &&
      AskDialog(kSaveReminder) == 1)
    SaveCommand();
  const RecordFields fields = DataFieldsOf(form, OpenFormFillSettings());
  if (fields.fields.empty()) {
    AskDialog(kNoFieldsDialog);
    return;
  }
  // As in fill-out mode, the fields past the limit are left out.
  if (fields.leftOut) ShowFieldLimit(kFillOutFieldLimit);
  std::string path = form.FormPath, file, spec = "*.CSV";
  int picked = 1;
  SelectFile(path, file, spec, 112, picked);
  if (picked == -1 || file.empty()) return;
  const int answer = AskDialog(kColumnNamesDialog);
  if (answer != 1 && answer != 2) return;

  DataFile data;
  std::string error;
  DataReadOptions options;
  options.header = answer == 1;
  DataRead read = ReadFillData(DataDiskPath(path, file), options, data, error);
  if (read == DataRead::NotUtf8) {
    // A spreadsheet saved on Windows writes its own code page.
    if (AskDialog(kEncodingDialog) != 1) return;
    options.encoding = TextEncoding::Windows1252;
    read = ReadFillData(DataDiskPath(path, file), options, data, error);
  }
  if (read != DataRead::Ready) {
    ErrorBeep();
    ShowWrapped(kRefusalDialog, error + ".");
    if (read == DataRead::Refused) OfferColumnTemplate(fields);
    return;
  }
  // A port that cannot be opened asks the printer-error question: Try
  // Again runs again, Switch Printer Ports asks the options again.
  PrintSettings settings;
  bool askOptions = true;
  FillRunResult result;
  for (;;) {
    if (askOptions) {
      if (!PrintOptions(settings)) return;
      if (settings.printerKind == kPdfKind) {
        FillToPdf(data, settings);
        return;
      }
      if (settings.printerKind == 'L' && LandscapeOffered(form) && !AskLandscape(settings))
        return;
    }
    const int lines = Screen().rows;
    CellBuffer saved;
    SaveRect(1, 1, lines, 80, saved);
    result = RunFillFromData(data, settings, ShowProgress);
    RestoreRect(1, 1, lines, 80, saved);
    if (result.portProblem.empty()) break;
    const int answer = PrinterErrorQuestion(result.portProblem);
    if (answer == -1) return;
    askOptions = answer == 3;
  }
  if (!result.checked) ErrorBeep();
  if (result.checked && !data.notes.empty()) result.message += " " + data.notes;
  ShowWrapped(kSummaryDialog, result.message);
}
