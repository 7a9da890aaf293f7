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
#include <string_view>

#include "commands/fill_data.h"
#include "commands/preview.h"
#include "console/cp437.h"
#include "console/system.h"
#include "editor/main_loop.h"
#include "model/editor_state.h"
#include "model/error_trap.h"
#include "model/file_io.h"
#include "model/form.h"
#include "model/form_file.h"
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
  InitEditorState();
  LoadSettings();
}

// Reports a failure of a script command on standard error; exit status 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "cobalt-k: %s\n", message.c_str());
  return 1;
}

// The print settings of the choices of --print or --fill. The page kinds'
// landscape page is as long as their paper unless the command line names a
// length.
PrintSettings SettingsOf(const PrintChoices& c) {
  const bool pages = c.printerKind == kPdfKind || c.printerKind == kPngKind;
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
  return options;
}

}  // namespace

// Checks the form argument, reads the file and loads it as the open form.
bool LoadFormForScript(const std::string& argument, std::string& error) {
  const FormArgument checked = CheckFormArgument(argument);
  if (checked.kind == FormFileKind::Missing) {
    error = argument + ": no such form file";
    return false;
  }
  if (checked.kind == FormFileKind::Refused) {
    error = argument + ": " + checked.message;
    return false;
  }
  std::string bytes;
  if (!ReadAll(checked.path, bytes)) {
    error = argument + ": " + std::strerror(errno);
    return false;
  }
  form.FormFileName = checked.name;
  form.FormPath = checked.dir;
  if (!LoadFormBytes(bytes)) {
    error = argument + (bytes.empty() ? ": the file is empty" : ": the file is shorter than its header says");
    return false;
  }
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
      error = path + ": no such device (is the printer connected?)";
      return false;
    }
  } else if (S_ISDIR(st.st_mode)) {
    error = path + ": is a directory";
    return false;
  } else if (S_ISCHR(st.st_mode) && !PrinterReady(PrinterStatusOf(path))) {
    error = "the printer at " + path + " is not ready (busy, out of paper or off)";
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
  const bool pages = c.printerKind == kPdfKind || c.printerKind == kPngKind;
  if ((c.printerKind == 'L' || pages) && c.landscape && !LandscapeOffered(form))
    return Fail(line.form + ": --landscape is for forms wider than 80 columns");
  const PrintSettings settings = SettingsOf(c);
  const PrintJob job{form, settings, PrinterCodeTable, form.FormPath};
  if (pages) {
    const PageOptions options = PageOptionsOf(c);
    const bool written = c.printerKind == kPdfKind
                             ? WritePdfJob(job, options, c.output, error)
                             : WritePngJob(job, options, c.output, error);
    if (!written) return Fail(line.form + ": " + error);
    return 0;
  }
  const std::string bytes = PrintJobBytes(job);
  const std::string target = c.output.empty() ? PrinterPortTarget(c.port) : c.output;
  if (!DeliverPrintJob(target, bytes, error)) return Fail(error);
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
    return Fail(line.form + ": --landscape is for forms wider than 80 columns");
  const std::string target = c.output.empty() ? PrinterPortTarget(c.port) : c.output;
  bool undelivered = false;
  const FillRunResult result = FillFromDataFile(
      line.data, line.header, SettingsOf(c),
      [&](JobTarget& job, std::string& why) {
        std::string path;
        undelivered = true;
        return CheckPrintTarget(target, path, why) && OpenJobTarget(path, job, why);
      },
      PageOptionsOf(c));
  if (!result.checked) return Fail(undelivered ? result.message : line.data + ": " + result.message);
  std::fprintf(stderr, "cobalt-k: %s: %s\n", line.form.c_str(), result.message.c_str());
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
    return Fail(line.form + ": the preview has " + std::to_string(pages) +
                (pages == 1 ? " page" : " pages") + ", not " + std::to_string(line.page));
  if (!WritePreviewPng(state.picture, line.png))
    return Fail(RenderModule() ? line.png + ": cannot be written" : RenderModuleError());
  return 0;
}
