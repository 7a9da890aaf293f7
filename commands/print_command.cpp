// The print command (F6): the print options and the printer test, the
// landscape question, and the print core's job sent to the port with
// progress, pause and abort.
#include "commands/print_command.h"

#include "commands/number_lock.h"
#include "commands/pdf_form_command.h"
#include <chrono>
#include <functional>

#include <cctype>
#include <filesystem>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/system.h"
#include "dialogs/catalogue.h"
#include "model/editor_state.h"
#include "model/error_trap.h"
#include "model/file_io.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "print/page_job.h"
#include "print/page_length.h"

DialogValues PrintOptionValues;

namespace {

constexpr int kMessageColour = 112;
constexpr int kDialogReplace = 922;
constexpr int kPageLengthRefused = 928;  // an answer that is no page length

PrinterStatusFunction statusForTest = nullptr;


// A number as it appears in the progress messages: a blank (or the minus
// sign) before it and a blank after it.
std::string NumberText(int n) { return (n < 0 ? "" : " ") + std::to_string(n) + " "; }

// The integer value at the start of a typed text (blanks skipped, 0 when
// there are no digits).
int IntegerValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 10000)
    value = value * 10 + (text[i++] - '0');
  return negative ? -value : value;
}

// Whether a check box or radio value is set.
bool Ticked(const std::string& value) { return !value.empty() && value != " "; }

// The status byte of a port's configured target; `problem` says why a
// target that cannot be opened is not ready.
int PortStatus(int port, std::vector<std::string>& problem) {
  problem.clear();
  if (statusForTest) return statusForTest(port);
  const std::string target = PrinterPortTarget(port);
  std::string why;
  int status = PrinterStatusOf(target, &why);
  if (!why.empty()) problem = {"LPT" + std::to_string(port) + " = " + target, why};
  return status;
}

}  // namespace

// The printer-error question, with what is wrong shown in it: 1 Try Again,
// 3 Switch Printer Ports, -1 Cancel. Its answer reuses the print options'
// storage, so they start again from their defaults.
int PrinterErrorQuestion(const std::vector<std::string>& problem) {
  ErrorBeep();
  PrintOptionValues.clear();
  DialogValues values(6);
  for (size_t i = 0; i < problem.size() && i < 4; ++i) {
    if (values.size() < 5 + i) values.resize(5 + i);
    values[4 + i] = problem[i];
  }
  int number = 101;
  ShowDialog(number, values);
  return number;
}

namespace {

// Ready: bit 7 (not busy) set and bit 5 (paper out) clear.
bool PrinterReady(int status) { return (status & 0x80) != 0 && (status & 0x20) == 0; }

// Reads the answers of the print-options dialog.
void ReadPrintOptions(const DialogValues& v, PrintSettings& s) {
  s.copies = IntegerValue(v[4]);
  static const char kinds[] = {'L', 'Q', 'F', 'O', 'T', kPdfKind, kPdfFormKind};
  s.printerKind = 'L';
  for (int i = 0; i < 7; ++i)
    if (v[6 + i] == RadioMark) s.printerKind = kinds[i];
  s.port = 1;
  for (int i = 0; i < 3; ++i)
    if (v[14 + i] == RadioMark) s.port = 1 + i;
  s.overlayMode = 0;
  if (Ticked(v[18])) s.overlayMode = Ticked(v[19]) ? -1 : 1;
}

}  // namespace

namespace {

int g_keyCheckMs = kKeyCheckMs;

}  // namespace

// Due at the first look of a job, then once the interval has passed.
bool KeyCheckDue(KeyCheckPace& pace) {
  if (g_keyCheckMs == 0) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < pace.next) return false;
  pace.next = now + std::chrono::milliseconds(g_keyCheckMs);
  return true;
}

void SetKeyCheckIntervalForTest(int milliseconds) {
  g_keyCheckMs = milliseconds < 0 ? kKeyCheckMs : milliseconds;
}

// Asks about landscape for a wide laser print or PDF; the laser's page
// length is kept for the next print, a PDF's starts from the system's paper
// each time; false when the user cancels.
bool AskLandscape(PrintSettings& s) {
  const bool pdf = s.printerKind == kPdfKind;
  int answer = AskDialog(9);
  if (answer == -1) return false;
  if (answer != 1) return true;
  DialogValues values(6);
  values[5] = pdf ? PageLengthCodeFor(PaperChoice::System) : ed.LaserPageLength;
  std::string code;
  // An answer that is no page length is refused with a word why and asked again.
  for (;;) {
    int number = 927;
    ShowDialog(number, values);
    if (number == -1) return false;
    if (ReadPageLength(values[5], code)) break;
    DialogValues refusal(6);
    refusal[1] = values[5];
    refusal[2] = kPageLengthHint;
    number = kPageLengthRefused;
    ShowDialog(number, refusal);
  }
  if (!pdf) ed.LaserPageLength = code;
  s.landscape = true;
  s.pageLengthCode = code;
  return true;
}

namespace {

// Looks for the pause and abort keys between rows (when it is time to);
// `flush` sends what is held before the pause box; false to abort.
bool CheckPause(int copy, int copies, KeyCheckPace& pace, const std::function<bool()>& flush) {
  if (!KeyCheckDue(pace)) return true;
  int row = 0, col = 0;
  int key = PollKey(row, col);
  if (key == 0) return true;
  if (key == key::Esc) return false;
  if (flush && !flush()) return false;
  if (AskDialog(955) == -1) return false;
  PrintingBox(copy, copies);
  return true;
}

// Runs the open form's job into `write`, showing the progress and taking
// the pause and abort keys between rows; false when the user aborted. A
// PDF is not put on paper, so its alignment dot asks nothing. `flush`, when
// given, sends the bytes `write` holds back before a question is asked.
bool PrintWithProgress(const PrintSettings& settings, const ByteWriter& write,
                       const std::function<bool()>& flush = {}) {
  const PrintJob job{form, settings, PrinterCodeTable, form.FormPath};
  PrintSink sink;
  sink.write = write;
  const bool pdf = settings.printerKind == kPdfKind;
  KeyCheckPace pace;
  sink.step = [pdf, &pace, &flush](const PrintProgress& p) {
    switch (p.step) {
      case PrintStep::Alignment:
        if (pdf) return true;
        return (!flush || flush()) && AskDialog(102) != -1;
      case PrintStep::CopyStart:
        PrintingBox(p.copy, p.copies);
        return true;
      case PrintStep::RowStart:
        WriteText(13, 25, kMessageColour,
                  "Printing Line " + NumberText(p.row) + " of " + NumberText(p.lastRow));
        return true;
      case PrintStep::RowEnd:
        return CheckPause(p.copy, p.copies, pace, flush);
    }
    return true;
  };
  const bool done = RunPrintJob(job, sink);
  // A picture the page should carry and does not is said, not left out silently.
  if (const std::string why = PictureNotPrinted(job); done && !why.empty())
    BottomLineNotice(DiskNameToCp437(why));
  return done;
}

// Sends the open form's job to the port with progress, pause and abort, in
// pieces of up to 64 KiB (sent before a question, at the end and when the
// job is aborted).
bool PrintToPort(const PrintSettings& settings, PrinterChannel& channel) {
  constexpr size_t kPieceBytes = 1 << 16;
  std::string held;
  // Sends what is held; false once the port takes nothing more.
  const std::function<bool()> send = [&] {
    if (!held.empty()) WritePrinter(channel, held);
    held.clear();
    return !channel.stopped;
  };
  const bool printed = PrintWithProgress(
      settings,
      [&](std::string_view bytes) {
        held += bytes;
        return held.size() < kPieceBytes || send();
      },
      send);
  const bool sent = send();
  return printed && sent;
}

// Shows a message on the bottom line until a key is pressed.
void BottomLineMessage(const std::string& text) {
  const int bottom = Screen().rows;
  CellBuffer saved;
  SaveRect(bottom, 1, bottom, 80, saved);
  std::string line = " " + text + "  Press any key.";
  line.resize(80, ' ');
  WriteText(bottom, 1, kMessageColour, line);
  int row = 0, col = 0;
  WaitKey(row, col);
  RestoreRect(bottom, 1, bottom, 80, saved);
}

// The file a PDF kind writes in the current directory: `name` (found
// without regard to case), asked about before it is replaced and followed
// through a link only when the link is the user's own, as a save does;
// empty when the user says no or the link is refused.
std::string PdfTargetAsked(const std::string& name) {
  std::string target = name;
  if (!FileExists(name)) return target;
  target = SaveTarget(name);
  if (target.empty()) {
    ErrorBeep();
    BottomLineMessage(DiskNameToCp437(name) + " is another user's link; nothing was written.");
    return {};
  }
  DialogValues values(6);
  if (target != name) values[1] = DiskNameToCp437(target);
  int number = kDialogReplace;
  ShowDialog(number, values);
  return number == 1 ? target : std::string();
}

// Prints the open form as the PDF file named after it in the current
// directory: the replace question, the landscape question, the job with
// progress, then the file written whole, or nothing when it is cancelled or
// fails; a message names the file or the failure.
void PrintToPdf(PrintSettings& settings) {
  const std::string name = ExistingPathIgnoringCase(PdfFileName());
  const std::string shown = DiskNameToCp437(name);
  const std::string target = PdfTargetAsked(name);
  if (target.empty()) return;
  if (LandscapeOffered(form) && !AskLandscape(settings)) return;
  std::string stream;
  if (!PrintWithProgress(settings, [&](std::string_view bytes) {
        stream += bytes;
        return true;
      }))
    return;
  PageOptions options;
  options.title = form.FormFileName.empty() ? "NONAME" : DiskNameToCp437(form.FormFileName);
  // A paper that would cut the form gets the page scaled down onto it.
  options.fit = true;
  std::vector<PageDrawing> pages;
  std::string pdf, error;
  if (!PrintedPages(stream, options, pages, error) ||
      !RenderPagesToPdf(pages, options, pdf, error) ||
      !WriteFilesWhole({{target, std::move(pdf)}}, error)) {
    ErrorBeep();
    BottomLineMessage(error == "Nothing to print" ? "Nothing to print: no PDF file was written."
                                                  : DiskNameToCp437(error));
    return;
  }
  const int sheets = SheetCount(pages);
  const bool scaled = pages.front().scale < 1;
  BottomLineMessage("Printed to " + shown + " (" + std::to_string(sheets) +
                    (sheets == 1 ? " page" : " pages") +
                    (scaled ? ", scaled to fit " + PaperDisplayName(pages.front().paperName) : "") +
                    ").");
  if (const std::string notice = MarginNotice(pages); !notice.empty())
    BottomLineMessage(notice + ".");
}

// Writes the open form's fillable PDF as FORMNAME-form.pdf in the current
// directory: the replace and landscape questions, then the file written
// whole (its sequence number used, as printing uses it); a message names the
// file or the failure.
void PrintToPdfForm(PrintSettings& settings) {
  const std::string name = ExistingPathIgnoringCase(PdfFormFileName());
  const std::string shown = DiskNameToCp437(name);
  const std::string target = PdfTargetAsked(name);
  if (target.empty()) return;
  if (LandscapeOffered(form) && !AskLandscape(settings)) return;
  PageOptions options;
  std::string error;
  EditorLockWait notice(DiskNameToCp437(form.FormFileName.empty() ? "NONAME" : form.FormFileName));
  if (!WriteOpenFormPdf(settings, options, target, notice.Function(), error)) {
    ErrorBeep();
    BottomLineMessage(DiskNameToCp437(error));
    return;
  }
  BottomLineMessage("The fillable PDF form is " + shown + ".");
}

}  // namespace

// The stem of the form's file name with ".pdf".
std::string PdfFileName() {
  std::string stem = std::filesystem::path(form.FormFileName).filename().stem().string();
  if (stem.empty() || stem == "." || stem == "..") stem = "NONAME";
  return stem + ".pdf";
}

// The dialog's last choices as a one-copy PDF job of the open form.
PrintSettings PrintedPageSettings() {
  PrintSettings settings;
  DialogValues values = PrintOptionValues;
  if (values.size() >= 21) ReadPrintOptions(values, settings);
  settings.copies = 1;
  settings.printerKind = kPdfKind;
  if (LandscapeOffered(form)) {
    settings.landscape = true;
    settings.pageLengthCode = PageLengthCodeFor(PaperChoice::System);
  }
  return settings;
}

// Replaces the printer-status test (tests only).
void SetPrinterStatusForTest(PrinterStatusFunction status) { statusForTest = status; }

// Asks for copies, printer kind, port and overlay, then tests the printer.
bool PrintOptions(PrintSettings& settings) {
  while (true) {
    int number = 10;
    ShowDialog(number, PrintOptionValues);
    if (number != 1) return false;
    ReadPrintOptions(PrintOptionValues, settings);
    if (settings.copies <= 0) return false;
    // Printer codes from a file someone else could change are not used.
    if (!PrinterCodesRefusal.empty() && !statusForTest)
      BottomLineNotice(PrinterCodesRefusal + "; its codes are not used.  Press a key");
    // A file: no printer to test.
    if (settings.printerKind == kPdfKind || settings.printerKind == kPdfFormKind) return true;
    if (ed.PrinterPort.size() < 4) ed.PrinterPort = "LPT1:BIN";
    ed.PrinterPort[3] = static_cast<char>('0' + settings.port);
    std::string refused;
    PrinterPortTarget(settings.port, &refused);
    if (!refused.empty() && !statusForTest) BottomLineNotice(DiskNameToCp437(refused));
    bool switchPorts = false;
    std::vector<std::string> problem;
    while (!PrinterReady(PortStatus(settings.port, problem))) {
      number = PrinterErrorQuestion(problem);
      if (number == -1) return false;
      if (number == 3) {
        switchPorts = true;
        break;
      }
    }
    if (!switchPorts) return true;
  }
}

// Shows the pause box and the copy being printed.
void PrintingBox(int copy, int copies) {
  AskDialog(199);
  WriteText(11, 25, kMessageColour,
            "Printing Copy " + NumberText(copy) + " of " + NumberText(copies));
}

// The print command.
void PrintForm() {
  int cursorRow = win.CursorRow, cursorCol = win.CursorCol;
  int lines = Screen().rows;
  CellBuffer saved;
  SaveRect(1, 1, lines, 80, saved);
  PrintSettings settings;
  // A port that cannot be opened or a print command that fails asks the
  // printer-error question: Try Again prints again, Switch Printer Ports
  // asks the options again, Cancel ends the command. The PDF kind writes its
  // file instead and reports on the bottom line.
  bool askOptions = true;
  std::string marginNotice;  // what a laser job that printed leaves in the printer's margin
  while (!askOptions || PrintOptions(settings)) {
    PrintSettings run = settings;
    if (run.printerKind == kPdfKind) {
      PrintToPdf(run);
      break;
    }
    if (run.printerKind == kPdfFormKind) {
      PrintToPdfForm(run);
      break;
    }
    PrinterChannel channel = OpenPrinterPort(run.port);
    if (channel.fd >= 0) {
      try {
        // A cancelled landscape question leaves the printer reset, as every
        // laser job begins; a job given up (cancelled or aborted) also ends
        // its print command.
        if (run.printerKind == 'L' && LandscapeOffered(form) && !AskLandscape(run)) {
          WritePrinter(channel, LaserResetBytes());
          channel.cancelled = true;
        } else if (!PrintToPort(run, channel) && !channel.stopped) {
          channel.cancelled = true;  // aborted between rows
        } else if (run.printerKind == 'L' && !channel.stopped) {
          // Every copy prints the same page: one copy shows what falls into the
          // margin without holding the whole job in memory.
          PrintSettings one = run;
          one.copies = 1;
          marginNotice =
              LaserMarginNotice(PrintJobBytes(PrintJob{form, one, PrinterCodeTable, form.FormPath}));
        }
      } catch (...) {
        ClosePrinterPort(channel);
        throw;
      }
      ClosePrinterPort(channel);
    }
    if (channel.problem.empty()) break;
    marginNotice.clear();
    RestoreRect(1, 1, lines, 80, saved);
    int answer = PrinterErrorQuestion(channel.problem);
    if (answer == -1) break;
    askOptions = answer == 3;
  }
  RestoreRect(1, 1, lines, 80, saved);
  if (!marginNotice.empty()) BottomLineMessage(marginNotice + ".");
  win.CursorRow = cursorRow;
  win.CursorCol = cursorCol;
}
