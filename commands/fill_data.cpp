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
#include <string_view>
#include <system_error>

#include "commands/fill_out.h"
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
#include "model/formats.h"
#include "model/settings.h"
#include "print/page_job.h"
#include "print/pdf_render.h"

namespace {

constexpr int kMessageColour = 112;
constexpr int kNoFieldsDialog = 7, kPausedDialog = 955;
constexpr int kColumnNamesDialog = 960, kRefusalDialog = 961, kSummaryDialog = 962,
              kFilledOutDialog = 963, kReplaceDialog = 922;
// The width of the lines the refusal and summary boxes show a text in.
constexpr size_t kMessageWidth = 64;
constexpr int kMessageLines = 4;

// A number as it appears in the progress messages: a blank (or the minus
// sign) before it and a blank after it.
std::string NumberText(int n) { return (n < 0 ? "" : " ") + std::to_string(n) + " "; }

// The text without trailing blanks.
std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A UTF-8 message as the screen shows it: each character in code page 437,
// "?" for one it has no form for.
std::string ScreenText(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    length = std::min(length, utf8.size() - i);
    const int code = Utf8ToCp437(std::string_view(utf8).substr(i, length));
    out += code > 0 ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

// A text broken at blanks into lines of at most kMessageWidth characters
// (a longer word is cut), at most kMessageLines of them.
std::vector<std::string> WrapText(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty() && static_cast<int>(lines.size()) < kMessageLines) {
    if (rest.size() <= kMessageWidth) {
      lines.push_back(rest);
      break;
    }
    size_t cut = rest.rfind(' ', kMessageWidth);
    if (cut == std::string::npos || cut == 0) cut = kMessageWidth;
    lines.push_back(rest.substr(0, cut));
    const size_t next = rest.find_first_not_of(' ', cut);
    rest = next == std::string::npos ? std::string() : rest.substr(next);
  }
  return lines;
}

// Shows a message box whose lines 1..4 carry a wrapped UTF-8 text.
void ShowWrapped(int number, const std::string& text) {
  DialogValues values(6);
  const std::vector<std::string> lines = WrapText(ScreenText(text));
  for (size_t i = 0; i < lines.size(); ++i) values[1 + i] = lines[i];
  ShowDialog(number, values);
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
  if (key == 27) return false;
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
                            JobTarget& target, const PageOptions& pages) {
  FillOutput out;
  out.write = [&](std::string_view bytes, std::string& error) {
    return WriteJobTarget(target, bytes, error);
  };
  out.formEnd = [&] { MarkJobComplete(target); };
  FillRunResult result = MakeFillJob(data, settings, step, out, pages);
  if (!result.checked) {
    AbandonJobTarget(target);
    return result;
  }
  FillOutcome& o = result.outcome;
  const bool held = JobTargetHeld(target);
  if (held) KeepCompleteForms(o);
  std::string error;
  if (!FinishJobTarget(target, WholeJob(settings, o) || !held, error)) {
    result.checked = false;
    result.message = error;
    return result;
  }
  FinishFillRun(result);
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
  FillRunResult result;
  JobTarget job;
  if (!OpenJobTarget(target, job, result.message))
    result.checked = false;
  else
    result = RunIntoTarget(data, settings, ShowProgress, job, {});
  RestoreRect(1, 1, lines, 80, saved);
  if (!result.checked) {
    ErrorBeep();
    ShowWrapped(kSummaryDialog, result.message + "; nothing was written.");
    return;
  }
  if (result.outcome.printed > 0) result.message += " The PDF file is " + name + ".";
  ShowWrapped(kSummaryDialog, result.message);
}

// The open form's limit, codes, date, time and configuration.
FillSettings OpenFormFillSettings() {
  FillSettings s;
  s.maxFields = kFillOutFieldLimit;
  s.codes = {ed.SeqCode, ed.DateCode, ed.TimeCode};
  s.texts = {FormatDate(), FormatTime()};
  s.config = Config;
  return s;
}

// Reads the file record by record: each is checked as it comes, and all
// are counted.
bool ReadFillData(const std::string& diskPath, bool header, FillData& data, std::string& error) {
  if (form.FieldTable[1][1] > 0) {
    error = "the form is filled out; load it again (F4) to fill it from a data file";
    return false;
  }
  std::error_code ec;
  if (diskPath.empty() || !std::filesystem::is_regular_file(diskPath, ec)) {
    error = "no such data file";
    return false;
  }
  const auto size = std::filesystem::file_size(diskPath, ec);
  if (ec || size > static_cast<std::uintmax_t>(kMaxDataFileBytes)) {
    error = "the data file is larger than " + std::to_string(kMaxDataFileBytes / 1024 / 1024) +
            " MB";
    return false;
  }
  if (size <= 3) {
    std::string bytes;
    if (!ReadWholeFile(diskPath, bytes)) {
      error = "no such data file";
      return false;
    }
    if (bytes.empty() || bytes == "\xEF\xBB\xBF") {
      error = "the data file is empty";
      return false;
    }
  }
  const RecordFields fields = DataFieldsOf(form, OpenFormFillSettings());
  if (fields.fields.empty()) {
    error = "the form has no Auto-Edit fields to fill";
    return false;
  }
  data = FillData{diskPath, header, 0};
  bool fit = true;
  DataReader reader;
  StartDataReader(reader, header, [&](size_t record, const std::vector<std::string>& values) {
    // Past the limit the records are only counted, for the message.
    if (fit && record <= kMaxDataRecords) fit = CheckRecord(record, values, fields.fields, error);
    return fit;
  });
  if (!ReadFileInPieces(diskPath, [&](std::string_view piece) { return FeedDataReader(reader, piece); })) {
    error = "no such data file";
    return false;
  }
  if (!fit) return false;
  if (!reader.failed && !reader.stopped) FinishDataReader(reader);
  if (!fit) return false;
  if (reader.failed) {
    error = reader.error;
    return false;
  }
  if (reader.records > kMaxDataRecords) {
    error = "the data file holds " + std::to_string(reader.records) +
            " records; one run prints at most " + std::to_string(kMaxDataRecords);
    return false;
  }
  data.records = reader.records;
  return true;
}

// The records read from the file again, each handed on as it is read.
RecordSource RecordsOfFile(const FillData& data) {
  RecordSource source;
  source.count = data.records;
  source.read = [data](const RecordVisitor& each, std::string& error) {
    DataReader reader;
    StartDataReader(reader, data.header, each);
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
  // Draws the complete record's pages into the PDF.
  auto drawRecord = [&] {
    const std::vector<PageDrawing> drawn =
        InterpretPcl(record, paper, options.paper != PaperChoice::System);
    drawFailed = !AddPdfPages(document, drawn, drawError);
    record.clear();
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

// Keeps the last printed record's number and rewrites the stored header
// with it, once; then the summary.
void FinishFillRun(FillRunResult& result) {
  const FillOutcome& o = result.outcome;
  if (!o.sequence.empty() && o.numbered) {
    form.Header.SequenceNumber = o.sequence;
    if (ValidPath(form.FormFileName) != 0) RewriteHeaderAfterFillOut();
  }
  result.message = FillSummary(o);
  if (!o.readError.empty()) result.message = "Printing stopped: " + o.readError + ". " + result.message;
}

// A device or pipe port gets the job through the channel as it is made; any
// other port gets it held, once it is finished. Then the number is kept.
FillRunResult RunFillFromData(const FillData& data, const PrintSettings& settings,
                              const std::function<bool(const FillProgress&)>& step) {
  FillRunResult result;
  result.checked = true;
  if (!LivePort(PrinterPortTarget(settings.port))) {
    if (!HeldPortUsable(settings.port, result)) return result;
    JobTarget held;
    if (!OpenHeldJob(held, result.message)) {
      result.checked = false;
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
        return result;
      }
      FinishFillRun(result);
    }
    AbandonJobTarget(held);
    return result;
  }
  PrinterChannel channel;
  if (!OpenRunPort(settings.port, channel, result)) return result;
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
  if (!result.checked) return result;
  FinishFillRun(result);
  if (!channel.problem.empty())
    result.message += " The printer reported: " + JoinedProblem(channel.problem) + ".";
  return result;
}

// Reads and checks, opens the target, makes the job into it record by
// record, then keeps the number.
FillRunResult FillFromDataFile(const std::string& diskPath, bool header,
                               const PrintSettings& settings, const TargetOpener& open,
                               const PageOptions& pages) {
  FillData data;
  FillRunResult result;
  if (!ReadFillData(diskPath, header, data, result.message)) return result;
  if (!open) return RunFillFromData(data, settings, {});
  JobTarget target;
  if (!open(target, result.message)) return result;
  return RunIntoTarget(data, settings, {}, target, pages);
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

// Fill Out/DB item 3.
void FillFromDataCommand() {
  if (form.FieldTable[1][1] > 0) {
    AskDialog(kFilledOutDialog);
    return;
  }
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
  if (!ReadFillData(DataDiskPath(path, file), answer == 1, data, error)) {
    ErrorBeep();
    ShowWrapped(kRefusalDialog, error + ".");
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
  ShowWrapped(kSummaryDialog, result.message);
}
