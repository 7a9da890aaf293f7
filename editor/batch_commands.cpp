// The commands that run from a script without a screen: --print makes the
// print core's bytes for a form and hands the complete job to its target;
// --preview draws one preview page and writes it as a PNG file.
#include "editor/batch_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string_view>

#include "commands/fill_data.h"
#include "commands/pdf_form_command.h"
#include "commands/preview.h"
#include "console/cp437.h"
#include "console/file_write.h"
#include "console/system.h"
#include "editor/main_loop.h"
#include "model/editor_state.h"
#include "model/error_trap.h"
#include "model/file_io.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/form_lock.h"
#include "model/printer_codes_text.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "print/page_job.h"
#include "print/print_core.h"
#include "print/render_module.h"

extern char** environ;

namespace {

// The display type whose preview is the 640 x 350 sixteen-colour picture.
constexpr int kColourVga = 7;

// Ready: bit 7 (not busy) set and bit 5 (paper out) clear.
bool PrinterReady(int status) { return (status & 0x80) != 0 && (status & 0x20) == 0; }

// Reads the whole regular file `path`; false with errno set.
bool ReadAll(const std::string& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bytes.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// The program state a script command starts from: the editor's start-up
// values, the error trap and the settings files of the current directory.
void StartWithoutScreen() {
  InstallErrorTrap();
  CleanUpWritesOnSignals();
  InitEditorState();
  {
    FolderListingsHeld oneListing;  // the settings files are looked up in one listing
    LoadSettings();
  }
  if (!PrinterCodesRefusal.empty())
    std::fprintf(stderr, "cobalt-k: %s; the printer codes are not used\n", PrinterCodesRefusal.c_str());
}

// The printer port's target for a job without --output; empty with `error`
// when the port settings file was refused (the user's mapping cannot be
// read, so no other place is guessed).
std::string PortTarget(int port, std::string& error) {
  std::string refusal;
  const std::string target = PrinterPortTarget(port, nullptr, &refusal);
  if (!refusal.empty()) {
    error = refusal + "; nothing was printed";
    return {};
  }
  return target;
}

// Reports a failure of a script command on standard error; exit status 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "cobalt-k: %s\n", message.c_str());
  return 1;
}

// Says on standard error when the job's picture will not be on the page.
void WarnPictureNotPrinted(const CommandLine& line, const PrintJob& job) {
  if (const std::string why = PictureNotPrinted(job); !why.empty())
    std::fprintf(stderr, "cobalt-k: %s: %s\n", line.form.c_str(), why.c_str());
}

// Tells on standard error what the user should know about a job that
// printed (nothing when `notice` is empty).
void Note(const std::string& formName, const std::string& notice) {
  if (!notice.empty()) std::fprintf(stderr, "cobalt-k: %s: %s\n", formName.c_str(), notice.c_str());
}

// The print settings of the choices of --print or --fill. The page kinds'
// landscape page is as long as their paper unless the command line names a
// length.
PrintSettings SettingsOf(const PrintChoices& c) {
  const bool pages = c.printerKind == kPdfKind || c.printerKind == kPngKind ||
                     c.printerKind == kPdfFormKind;
  PrintSettings settings;
  settings.copies = c.copies;
  settings.printerKind = c.printerKind;
  settings.port = c.port;
  settings.overlayMode = c.overlayMode;
  settings.landscape = (c.printerKind == 'L' || pages) && c.landscape;
  settings.pageLengthCode = c.pageLengthCode;
  if (pages && !c.pageLengthGiven) settings.pageLengthCode = PageLengthCodeFor(c.paper);
  return settings;
}

// The paper, resolution and document title of the page kinds.
PageOptions PageOptionsOf(const PrintChoices& c) {
  PageOptions options;
  options.paper = c.paper;
  options.dpi = c.dpi;
  options.title = DiskNameToCp437(form.FormFileName);
  options.mono = c.mono;
  options.fit = c.fit;
  return options;
}

// The wait of a run without a screen for a form file another run holds:
// one line on standard error, then a pause between tries, up to
// LockWaitSeconds.
LockWait CommandLineLockWait(const std::string& formName) {
  const long limit = static_cast<long>(LockWaitSeconds()) * 10;  // tries a tenth of a second apart
  return [formName, limit](int waited) {
    if (waited == 0)
      std::fprintf(stderr, "cobalt-k: Waiting for %s, which another run is printing\u2026\n",
                   formName.c_str());
    if (waited >= limit) return false;
    ::usleep(100000);
    return true;
  };
}

}  // namespace

// Checks the form argument, reads the file and loads it as the open form.
bool LoadFormForScript(const std::string& argument, std::string& error) {
  FolderListingsHeld oneListing;  // the listing the settings files were found in serves
  const FormArgument checked = CheckFormArgument(argument);
  if (checked.kind == FormFileKind::Missing) {
    error = ShownForMessage(argument) + ": no such form file";
    return false;
  }
  if (checked.kind == FormFileKind::Refused) {
    error = ShownForMessage(argument) + ": " + checked.message;
    return false;
  }
  std::string bytes;
  if (!ReadAll(checked.path, bytes)) {
    error = ShownForMessage(argument) + ": " + std::strerror(errno);
    return false;
  }
  form.FormFileName = checked.name;
  form.FormPath = checked.dir;
  if (!LoadFormBytes(bytes)) {
    error = ShownForMessage(argument) + (bytes.empty() ? ": the file is empty" : ": the file is shorter than its header says");
    return false;
  }
  // A text file read as UTF-8 that lost characters says so.
  if (const std::string note = TextFileNoteText(LastTextFileNote); !note.empty())
    std::fprintf(stderr, "cobalt-k: %s: %s\n", argument.c_str(),
                 note.c_str());
  return true;
}

// Checks the target of a job: "-" and "|command" as they are; a path
// spelled as on disk, neither a directory nor a device that is missing or
// not ready.
bool CheckPrintTarget(const std::string& target, std::string& path, std::string& error) {
  path = target;
  if (target == "-" || (!target.empty() && target[0] == '|')) return true;
  if (target.empty()) {
    error = "the printer target is empty";
    return false;
  }
  path = ExistingPathIgnoringCase(target);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // A device is never created as a file; one that is not there is a
    // printer that is off or unplugged.
    if (path.rfind("/dev/", 0) == 0) {
      error = ShownForMessage(path) + ": no such device (is the printer connected?)";
      return false;
    }
  } else if (S_ISDIR(st.st_mode)) {
    error = ShownForMessage(path) + ": is a directory";
    return false;
  } else if (S_ISCHR(st.st_mode) && !PrinterReady(PrinterStatusOf(path))) {
    error = "the printer at " + ShownForMessage(path) + " is not ready (busy, out of paper or off)";
    return false;
  }
  return true;
}

// Sends a complete job to standard output, a command, a device or a file.
bool DeliverPrintJob(const std::string& target, const std::string& bytes, std::string& error) {
  std::string path;
  return CheckPrintTarget(target, path, error) && DeliverOutput(path, bytes, error);
}

// Loads the form, makes the print core's job for the choices, delivers it.
int RunPrintCommand(const CommandLine& line) {
  StartWithoutScreen();
  std::string error;
  if (!LoadFormForScript(line.form, error)) return Fail(error);
  const PrintChoices& c = line.print;
  const bool pages =
      c.printerKind == kPdfKind || c.printerKind == kPngKind || c.printerKind == kPdfFormKind;
  if ((c.printerKind == 'L' || pages) && c.landscape && !LandscapeOffered(form))
    return Fail(ShownForMessage(line.form) + ": --landscape is for forms wider than 80 columns");
  const PrintSettings settings = SettingsOf(c);
  if (OverlayPrintsNothing(form, settings)) return Fail(line.form + ": Nothing to print");
  const PrintJob job{form, settings, PrinterCodeTable, form.FormPath};
  WarnPictureNotPrinted(line, job);
  if (c.printerKind == kPdfFormKind) {
    if (!WriteOpenFormPdf(settings, PageOptionsOf(c), c.output,
                          CommandLineLockWait(form.FormFileName), error))
      return Fail(ShownForMessage(line.form) + ": " + error);
    return 0;
  }
  if (pages) {
    const PageOptions options = PageOptionsOf(c);
    PageJobReport report;
    const bool written = c.printerKind == kPdfKind
                             ? WritePdfJob(job, options, c.output, error, &report)
                             : WritePngJob(job, options, c.output, error, &report);
    if (!written) {
      if (report.fit.cut)
        error += !c.landscape && LandscapeOffered(form)
                     ? " (--landscape turns the page, --fit scales it down to fit)"
                     : " (--fit scales the page down to fit)";
      return Fail(ShownForMessage(line.form) + ": " + error);
    }
    Note(ShownForMessage(line.form), report.marginNotice);
    return 0;
  }
  const std::string target = c.output.empty() ? PortTarget(c.port, error) : c.output;
  if (target.empty()) return Fail(error);
  const std::string bytes = PrintJobBytes(job);
  if (!DeliverPrintJob(target, bytes, error)) return Fail(error);
  if (LaserStreamKind(c.printerKind)) Note(line.form, LaserMarginNotice(bytes));
  return 0;
}

// Loads the form, fills and prints it once per record, delivers the job,
// then rewrites the form file's sequence number.
int RunFillCommand(const CommandLine& line) {
  StartWithoutScreen();
  std::string error;
  if (!LoadFormForScript(line.form, error)) return Fail(error);
  const PrintChoices& c = line.print;
  if (c.landscape && !LandscapeOffered(form))
    return Fail(ShownForMessage(line.form) + ": --landscape is for forms wider than 80 columns");
  WarnPictureNotPrinted(line, {form, SettingsOf(c), PrinterCodeTable, form.FormPath});
  const std::string target = c.output.empty() ? PortTarget(c.port, error) : c.output;
  if (target.empty()) return Fail(error);
  bool undelivered = false;
  DataReadOptions options;
  options.header = line.header;
  options.encoding = line.encoding;
  FillRunResult result = FillFromDataFile(
      line.data, options, SettingsOf(c),
      [&](JobTarget& job, std::string& why) {
        std::string path;
        undelivered = true;
        return CheckPrintTarget(target, path, why) && OpenJobTarget(path, job, why);
      },
      PageOptionsOf(c), CommandLineLockWait(form.FormFileName));
  if (!result.checked && result.message.find("is not UTF-8 text") != std::string::npos)
    result.message += " (a file saved by Excel on Windows reads with --encoding WINDOWS-1252)";
  if (!result.checked)
    return Fail(undelivered || result.lockRefused
                    ? result.message
                    : ShownForMessage(line.data) + ": " + result.message);
  std::fprintf(stderr, "cobalt-k: %s: %s\n", ShownForMessage(line.form).c_str(),
               result.message.c_str());
  return result.kept ? 0 : 1;
}

// Loads the form and prints its field names, or a line for each field.
int RunFieldsCommand(const CommandLine& line) {
  StartWithoutScreen();
  std::string error;
  if (!LoadFormForScript(line.form, error)) return Fail(error);
  const RecordFields fields = DataFieldsOf(form, OpenFormFillSettings());
  if (fields.fields.empty()) return Fail(line.form + ": the form has no Auto-Edit fields to fill");
  std::string out;
  if (!line.describe) {
    out = ColumnTemplate(fields.fields);
    out.resize(out.size() - 2);  // a line end of the terminal's, not a CSV file's
    out += '\n';
  } else {
    size_t width = 4;
    for (const DataField& f : fields.fields) width = std::max(width, Cp437ToUtf8(f.name).size());
    auto pad = [](std::string text, size_t to) {
      return text + std::string(to > text.size() ? to - text.size() : 0, ' ');
    };
    out = pad("name", width) + "  " + pad("kind", 29) + "  width  row  column\n";
    for (const DataField& f : fields.fields) {
      std::string kind = f.numbersOnly ? "numbers only" : "text";
      if (f.rightJustified) kind += ", right-justified";
      char numbers[40];
      std::snprintf(numbers, sizeof numbers, "%5d  %3d  %6d", f.width, f.row, f.col);
      out += pad(Cp437ToUtf8(f.name), width) + "  " + pad(kind, 29) + "  " + numbers + "\n";
    }
  }
  if (fields.leftOut)
    std::fprintf(stderr, "cobalt-k: %s: fields past the limit of %d are left out\n",
                 line.form.c_str(), kFillOutFieldLimit);
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Loads the form, reads the filled PDFs and writes their values as CSV.
int RunCollectCommand(const CommandLine& line) {
  StartWithoutScreen();
  std::string error;
  if (!LoadFormForScript(line.form, error)) return Fail(error);
  std::string csv;
  if (!CollectFilledPdfs(line.inputs, csv, error)) return Fail(error);
  const std::string target = line.print.output.empty() ? "-" : line.print.output;
  if (!DeliverOutput(target, csv, error)) return Fail(error);
  return 0;
}

// Loads the form, draws the preview page and writes it as a PNG file.
int RunPreviewCommand(const CommandLine& line) {
  StartWithoutScreen();
  std::string error;
  if (!LoadFormForScript(line.form, error)) return Fail(error);
  PreviewState state;
  int pages = 0;
  if (!PreviewPage(kColourVga, line.page, state, pages))
    return Fail(ShownForMessage(line.form) + ": the preview has " + std::to_string(pages) +
                (pages == 1 ? " page" : " pages") + ", not " + std::to_string(line.page));
  if (!WritePreviewPng(state.picture, line.png))
    return Fail(RenderModule() ? ShownForMessage(line.png) + ": cannot be written" : RenderModuleError());
  return 0;
}

// Writes CB-Ptr.Xfg from the text file of --printer-codes, or the current
// one as text to standard output for "-".
int RunPrinterCodesCommand(const CommandLine& line) {
  StartWithoutScreen();
  const std::string path = ExistingPathIgnoringCase(SettingsPath(kPrinterCodesFileName));
  std::string bytes, error;
  if (line.printerCodes == "-") {
    if (!ReadAll(path, bytes))
      return Fail(std::string(kPrinterCodesFileName) + ": no printer-codes file in " +
                  (SettingsDir.empty() ? std::string("the current directory") : SettingsDir));
    const std::string text = PrinterCodesText(bytes);
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::string text;
  if (!ReadAll(line.printerCodes, text)) return Fail(line.printerCodes + ": " + std::strerror(errno));
  if (!PrinterCodesFromText(text, bytes, error)) return Fail(line.printerCodes + ": " + error);
  bool refused = false;
  if (!WriteFileSafely(path, bytes, &refused) || refused)
    return Fail(path + ": the directory may not be written");
  std::fprintf(stderr, "cobalt-k: %s written from %s (30 codes)\n", kPrinterCodesFileName,
               line.printerCodes.c_str());
  return 0;
}
