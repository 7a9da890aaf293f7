// Filling the open form from a data file: the checked batch run on the
// printer port with the header rewrite at its end, and the menu command with
// the file selector, the column-names question, the print dialog, progress,
// pause, abort and the summary.
#include "commands/fill_data.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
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

// Looks for the pause and abort keys between rows (when it is time to);
// false to abort.
bool CheckPause(const FillProgress& p) {
  static KeyCheckPace pace;
  if (p.record == 1 && p.print.row == 1) pace = KeyCheckPace{};  // a new run looks at once
  if (!KeyCheckDue(pace)) return true;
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

// A port problem as the printer-error question shows it; the run is refused.
void PortProblem(int port, const std::string& target, const std::string& why,
                 FillRunResult& result) {
  result.checked = false;
  result.portProblem = {"LPT" + std::to_string(port) + " = " + target, why};
  result.message = JoinedProblem(result.portProblem);
}

// Whether a port's target takes a job as it is made: an existing device,
// pipe or socket (a file or a command gets the job when it is finished).
bool LivePort(const std::string& target) {
  if (target.empty() || target[0] == '|') return false;
  struct stat st;
  return ::stat(ExistingPathIgnoringCase(target).c_str(), &st) == 0 &&
         (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Looks, before a run whose job is held, whether its port can take the job
// at the end: a command that can be started, a file in a directory that is
// there. False with the result's port problem.
bool HeldPortUsable(int port, FillRunResult& result) {
  const std::string target = PrinterPortTarget(port);
  std::string why;
  if (!target.empty() && target[0] == '|') {
    PrinterStatusOf(target, &why);
  } else {
    std::string dir, name;
    SplitDirAndName(ExistingPathIgnoringCase(target), dir, name);
    struct stat st;
    if (name.empty())
      why = "no file name";
    else if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0)
      why = std::strerror(errno);
    else if (!S_ISDIR(st.st_mode))
      why = std::strerror(ENOTDIR);
  }
  if (why.empty()) return true;
  PortProblem((port < 1 || port > 3) ? 1 : port, target, why, result);
  return false;
}

// Sends a held job (whole, or its complete forms) to the port, opened only
// now; false with the result refused and the port's problem in it.
bool SendHeldToPort(int port, JobTarget& held, bool whole, FillRunResult& result) {
  PrinterChannel channel;
  FillRunResult opened;
  if (!OpenRunPort(port, channel, opened)) {
    result.checked = false;
    result.portProblem = opened.portProblem;
    result.message = opened.message;
    return false;
  }
  bool copied = false;
  try {
    copied = CopyHeldJob(held, whole, [&](std::string_view piece) {
      WritePrinter(channel, piece);
      return !channel.stopped;
    });
  } catch (...) {
    ClosePrinterPort(channel);
    throw;
  }
  const int readError = copied || channel.stopped ? 0 : errno;
  ClosePrinterPort(channel);
  if (copied && channel.problem.empty() && !channel.stopped) return true;
  result.checked = false;
  result.message = !channel.problem.empty() ? JoinedProblem(channel.problem)
                   : readError != 0 ? std::string("the held job could not be read: ") +
                                          std::strerror(readError)
                                    : "the job was not sent whole";
  return false;
}

// The open form's file name as the messages of a run name it.
std::string RunFormName() { return form.FormFileName.empty() ? "NONAME" : form.FormFileName; }

// The editor's wait for the lock, with its notice on the bottom line.
LockWait ScreenLockWait() {
  auto wait = std::make_shared<EditorLockWait>(DiskNameToCp437(RunFormName()));
  return [wait](int waited) { return wait->Function()(waited); };
}

// A job held until its end keeps only the forms printed in full: a record
// stopped part-way is left out and its number is not used.
void KeepCompleteForms(FillOutcome& o) {
  if (!o.partial) return;
  o.partial = false;
  o.leftOut = true;
  o.sequence = o.completeSequence;
  if (o.sequence.empty()) o.firstSequence.clear();
}

// Whether a finished run hands on the whole job or only its complete forms:
// a PDF is whole once it has a page; other kinds are whole unless stopped.
bool WholeJob(const PrintSettings& settings, const FillOutcome& o) {
  return settings.printerKind == kPdfKind ? o.printed > 0 : !o.stopped;
}

// Makes the job into an open target and finishes it; then the number is kept.
FillRunResult RunIntoTarget(const FillData& data, const PrintSettings& settings,
                            const std::function<bool(const FillProgress&)>& step,
                            JobTarget& target, const PageOptions& pages, NumberingRun& run) {
  FillOutput out;
  out.write = [&](std::string_view bytes, std::string& error) {
    return WriteJobTarget(target, bytes, error);
  };
  out.formEnd = [&] { MarkJobComplete(target); };
  FillRunResult result = MakeFillJob(data, settings, step, out, pages);
  if (!result.checked) {
    AbandonJobTarget(target);
    EndNumbering(run);
    return result;
  }
  FillOutcome& o = result.outcome;
  const bool held = JobTargetHeld(target);
  if (held) KeepCompleteForms(o);
  std::string error;
  if (!FinishJobTarget(target, WholeJob(settings, o) || !held, error)) {
    result.checked = false;
    result.message = error;
    EndNumbering(run);
    return result;
  }
  FinishFillRun(result, run);
  return result;
}

}  // namespace

// The PDF kind of the menu item: one file with a page per record, named
// after the form in the current directory as F6 names it, asked about
// before it is replaced, written page by page under a temporary name and
// renamed at the end; the summary names it.
void FillToPdf(const FillData& data, PrintSettings& settings) {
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
  NumberingRun run;
  NumberingGuard guard{run};
  FillRunResult result;
  if (!BeginFillNumbering(ScreenLockWait(), run, result)) {
    RestoreRect(1, 1, lines, 80, saved);
    ErrorBeep();
    ShowWrapped(kSummaryDialog, result.message);
    return;
  }
  JobTarget job;
  if (!OpenJobTarget(target, job, result.message)) {
    result.checked = false;
    EndNumbering(run);
  } else {
    result = RunIntoTarget(data, settings, ShowProgress, job, {}, run);
  }
  RestoreRect(1, 1, lines, 80, saved);
  if (!result.checked) {
    ErrorBeep();
    ShowWrapped(kSummaryDialog, result.message + "; nothing was written.");
    return;
  }
  if (result.outcome.printed > 0) result.message += " The PDF file is " + name + ".";
  ShowWrapped(kSummaryDialog, result.message);
}

// Reads the file record by record: its columns are matched to the fields
// by the header, each record is checked as it comes, and all are counted.
DataRead ReadFillData(const std::string& diskPath, const DataReadOptions& options, FillData& data,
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
  if (size <= 3) {
    std::string bytes;
    if (!ReadWholeFile(diskPath, bytes)) {
      error = "no such data file";
      return DataRead::Unreadable;
    }
    if (bytes.empty() || bytes == "\xEF\xBB\xBF") {
      error = "the data file is empty";
      return DataRead::Unreadable;
    }
  }
  const FillSettings fill = OpenFormFillSettings();
  const RecordFields fields = DataFieldsOf(form, fill);
  if (fields.fields.empty()) {
    error = "the form has no Auto-Edit fields to fill";
    return DataRead::Unreadable;
  }
  data = FillData{};
  data.path = diskPath;
  data.options = options;
  bool fit = true;
  ColumnMap map;
  DataReader reader;
  StartDataReader(
      reader, options.header,
      [&](size_t record, const std::vector<std::string>& values) {
        // The header is complete before the first record.
        if (record == 1) map = MapColumns(reader.columnNames, fields.fields);
        // Past the limit the records are only counted, for the message.
        if (fit && record <= kMaxDataRecords)
          fit = CheckRecord(record, values, fields.fields, map, reader.columnNames, error,
                            fill.config.office.numberStyle);
        return fit;
      },
      options.encoding);
  if (!ReadFileInPieces(diskPath, [&](std::string_view piece) { return FeedDataReader(reader, piece); })) {
    error = "no such data file";
    return DataRead::Unreadable;
  }
  if (!fit) return DataRead::Refused;
  if (!reader.failed && !reader.stopped) FinishDataReader(reader);
  if (!fit) return DataRead::Refused;
  if (reader.failed) {
    error = reader.error;
    return reader.notUtf8 ? DataRead::NotUtf8 : DataRead::Unreadable;
  }
  if (reader.records > kMaxDataRecords) {
    error = "the data file holds " + std::to_string(reader.records) +
            " records; one run prints at most " + std::to_string(kMaxDataRecords);
    return DataRead::Unreadable;
  }
  data.records = reader.records;
  data.columnNames = reader.columnNames;
  data.notes = ColumnMapNotes(map);
  return DataRead::Ready;
}

// FORMNAME-columns.csv beside the form.
std::string ColumnTemplatePath() {
  std::string name = form.FormFileName.empty() ? "NONAME" : form.FormFileName;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return FormDiskPath(NativePath(form.FormPath), name + "-columns.csv");
}

// The records read from the file again, each handed on as it is read.
RecordSource RecordsOfFile(const FillData& data) {
  RecordSource source;
  source.count = data.records;
  source.columnNames = data.columnNames;
  source.read = [data](const RecordVisitor& each, std::string& error) {
    DataReader reader;
    StartDataReader(reader, data.options.header, each, data.options.encoding);
    if (!ReadFileInPieces(data.path,
                          [&](std::string_view piece) { return FeedDataReader(reader, piece); })) {
      error = "it is gone";
      return false;
    }
    if (reader.stopped) return true;
    if (!reader.failed) FinishDataReader(reader);
    if (reader.failed) error = reader.error;
    return !reader.failed;
  };
  return source;
}

// The job made record by record into `out`: the printer's stream as it
// comes, or for the PDF kind each record's laser stream drawn as its pages
// once the record is complete (a record stopped part-way left out).
FillRunResult MakeFillJob(const FillData& data, const PrintSettings& settings,
                          const std::function<bool(const FillProgress&)>& step,
                          const FillOutput& out, const PageOptions& pages) {
  FillRunResult result;
  result.checked = true;
  const bool pdf = settings.printerKind == kPdfKind;
  const FillJob job{form, RecordsOfFile(data), OpenFormFillSettings(), settings, PrinterCodeTable,
                    form.FormPath};
  PageOptions options = pages;
  if (options.title.empty())
    options.title = form.FormFileName.empty() ? "NONAME" : DiskNameToCp437(form.FormFileName);
  std::string writeError, drawError;
  bool writeFailed = false, drawFailed = false;
  PdfStream document;
  std::string record;  // the PDF kind: the laser stream of the record being made
  PclCache pageCache;  // most lines of a record draw as the record before's
  if (pdf) {
    document.write = [&](std::string_view bytes) {
      writeFailed = writeFailed || !out.write(bytes, writeError);
      return !writeFailed;
    };
    if (!StartPdfStream(document, options, drawError)) {
      result.checked = false;
      result.message = "the PDF could not be made: " + drawError;
      return result;
    }
  }
  // The paper is looked up once for the whole job.
  PaperSize paper;
  if (pdf && !ResolvePaper(options.paper, paper, drawError)) {
    result.checked = false;
    result.message = "the PDF could not be made: " + drawError;
    return result;
  }
  // Draws the complete record's pages into the PDF, laid out on the paper
  // as a whole job is (scaled down onto it with options.fit, else refused
  // when the paper cuts the form).
  auto drawRecord = [&] {
    PaperFit fit;
    const std::vector<PageDrawing> drawn =
        LayOutPcl(record, paper, options.paper != PaperChoice::System, options.fit, fit, &pageCache);
    record.clear();
    if (fit.cut && !options.fit) {
      drawError = PaperTooSmallText(fit);
      drawFailed = true;
      return false;
    }
    drawFailed = !AddPdfPages(document, drawn, drawError);
    return !drawFailed && !writeFailed;
  };
  FillSink sink;
  sink.write = [&](std::string_view part) {
    if (pdf) {
      record += part;
      return true;
    }
    writeFailed = !out.write(part, writeError);
    return !writeFailed;
  };
  sink.step = [&](const FillProgress& p) {
    if (p.recordStart && p.record > 1) {
      if (pdf && !drawRecord()) return false;
      if (!pdf && out.formEnd) out.formEnd();
    }
    return !step || step(p);
  };
  result.outcome = RunFillJob(job, sink);
  FillOutcome& o = result.outcome;
  if (!o.stopped) {
    if (pdf) drawRecord();
    else if (out.formEnd) out.formEnd();
  }
  if (pdf) {
    KeepCompleteForms(o);
    if (!drawFailed && !writeFailed && !FinishPdfStream(document, drawError)) drawFailed = !writeFailed;
  }
  // A port that takes nothing more without saying why (cancelled at a
  // device wait, its command ended) stops the job as the user's Esc does;
  // a PDF cut short there is no document, though.
  const bool portStopped = writeFailed && writeError.empty();
  if (portStopped && !pdf) {
    o.stopped = true;
  } else if (writeFailed) {
    result.checked = false;
    result.message = portStopped ? "the job was not sent whole" : writeError;
  } else if (drawFailed) {
    result.checked = false;
    result.message = "the PDF could not be made: " + drawError;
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
  if (!o.readError.empty()) result.message = "Printing stopped: " + o.readError + ". " + result.message;
  if (!KeepNumbers(run)) {
    const int e = errno;
    result.kept = false;
    result.message += " " + RunFormName() + " could not be updated (" + std::strerror(e) +
                      "): these numbers may be issued again.";
  }
  EndNumbering(run);
}

namespace {

// A device or pipe port gets the job through the channel as it is made; any
// other port gets it held, once it is finished. Then the number is kept.
// `wait` is called while another run holds the form file.
FillRunResult RunOnPort(const FillData& data, const PrintSettings& settings,
                        const std::function<bool(const FillProgress&)>& step, const LockWait& wait) {
  NumberingRun run;
  NumberingGuard guard{run};
  FillRunResult result;
  if (!BeginFillNumbering(wait, run, result)) {
    result.lockRefused = true;
    return result;
  }
  result.checked = true;
  if (!LivePort(PrinterPortTarget(settings.port))) {
    if (!HeldPortUsable(settings.port, result)) {
      EndNumbering(run);
      return result;
    }
    JobTarget held;
    if (!OpenHeldJob(held, result.message)) {
      result.checked = false;
      EndNumbering(run);
      return result;
    }
    FillOutput out;
    out.write = [&](std::string_view bytes, std::string& error) {
      return WriteJobTarget(held, bytes, error);
    };
    out.formEnd = [&] { MarkJobComplete(held); };
    result = MakeFillJob(data, settings, step, out);
    FillOutcome& o = result.outcome;
    if (result.checked) {
      KeepCompleteForms(o);
      const bool whole = WholeJob(settings, o);
      if ((whole ? held.written : held.complete) > 0 &&
          !SendHeldToPort(settings.port, held, whole, result)) {
        AbandonJobTarget(held);
        EndNumbering(run);
        return result;
      }
      FinishFillRun(result, run);
    } else {
      EndNumbering(run);
    }
    AbandonJobTarget(held);
    return result;
  }
  PrinterChannel channel;
  if (!OpenRunPort(settings.port, channel, result)) {
    EndNumbering(run);
    return result;
  }
  FillOutput out;
  out.write = [&](std::string_view bytes, std::string&) {
    WritePrinter(channel, bytes);
    return !channel.stopped;
  };
  try {
    result = MakeFillJob(data, settings, step, out);
    // A job given up ends its print command, as F6 does.
    if (result.outcome.stopped && !channel.stopped) channel.cancelled = true;
  } catch (...) {
    ClosePrinterPort(channel);
    throw;
  }
  ClosePrinterPort(channel);
  if (!result.checked) {
    EndNumbering(run);
    return result;
  }
  FinishFillRun(result, run);
  if (!channel.problem.empty())
    result.message += " The printer reported: " + JoinedProblem(channel.problem) + ".";
  return result;
}

}  // namespace

// The port's run with the editor's wait for the lock.
FillRunResult RunFillFromData(const FillData& data, const PrintSettings& settings,
                              const std::function<bool(const FillProgress&)>& step) {
  return RunOnPort(data, settings, step, ScreenLockWait());
}

// Reads and checks, opens the target, makes the job into it record by
// record, then keeps the number.
FillRunResult FillFromDataFile(const std::string& diskPath, const DataReadOptions& options,
                               const PrintSettings& settings, const TargetOpener& open,
                               const PageOptions& pages, const LockWait& wait) {
  FillData data;
  FillRunResult result;
  if (ReadFillData(diskPath, options, data, result.message) != DataRead::Ready) return result;
  if (!open) {
    result = RunOnPort(data, settings, {}, wait);
  } else {
    NumberingRun run;
    NumberingGuard guard{run};
    if (!BeginFillNumbering(wait, run, result)) {
      result.lockRefused = true;
      return result;
    }
    JobTarget target;
    if (!open(target, result.message)) {
      EndNumbering(run);
      return result;
    }
    result = RunIntoTarget(data, settings, {}, target, pages, run);
  }
  if (result.checked && !data.notes.empty()) result.message += " " + data.notes;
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
  else if (o.leftOut)
    return "Printing was stopped in record 1" + of + "; nothing was printed.";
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

  FillData data;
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
