// The commands that run from a script without a screen: --print makes the
// print core's bytes for a form and hands the complete job to its target;
// --preview draws one preview page and writes it as a PNG file.
#include "editor/batch_commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

extern char** environ;

namespace {

// The display type whose preview is the 640 x 350 sixteen-colour picture.
constexpr int kColourVga = 7;

// Ready: bit 7 (not busy) set and bit 5 (paper out) clear.
bool PrinterReady(int status) { return (status & 0x80) != 0 && (status & 0x20) == 0; }

// Writes all of `bytes` to `fd`; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// SIGPIPE ignored while it lives, so that a reader that went away makes a
// write fail with EPIPE instead of ending the program.
struct BrokenPipeIgnored {
  BrokenPipeIgnored() { previous = std::signal(SIGPIPE, SIG_IGN); }
  ~BrokenPipeIgnored() { std::signal(SIGPIPE, previous); }
  void (*previous)(int);
};

// Sends the job to the input of `/bin/sh -c command`, started only now that
// the job is complete, and waits for the command to end.
bool PipeToCommand(const std::string& command, const std::string& bytes, std::string& error) {
  if (command.find_first_not_of(" \t") == std::string::npos) {
    error = "the print command is empty";
    return false;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot start the print command: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    error = std::string("cannot start the print command: ") + std::strerror(spawned);
    return false;
  }
  bool written;
  int writeError = 0;
  {
    BrokenPipeIgnored ignored;
    written = WriteAll(fds[1], bytes);
    if (!written) writeError = errno;
    ::close(fds[1]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string named = "the print command '" + command + "'";
  if (WIFSIGNALED(status)) {
    error = named + " was ended by signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    error = named + " failed with exit status " + std::to_string(WEXITSTATUS(status));
    return false;
  }
  if (!written) {
    error = named + " did not take the whole job: " + std::strerror(writeError);
    return false;
  }
  return true;
}

// Writes the job into a device or pipe opened as it is.
bool WriteIntoDevice(const std::string& path, const std::string& bytes, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  BrokenPipeIgnored ignored;
  const bool written = WriteAll(fd, bytes);
  int e = errno;
  const bool closed = ::close(fd) == 0;
  if (written && !closed) e = errno;
  if (!written || !closed) error = path + ": " + std::strerror(e);
  return written && closed;
}

// Writes the job as the whole file `path`: a temporary file in the same
// directory first, renamed over the target once every byte is written.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
  std::string target = path;
  // A link is followed, so that the file it points to gets the job.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  std::string dir, name;
  SplitDirAndName(target, dir, name);
  mode_t mode = 0666;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (::access(target.c_str(), W_OK) != 0) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  std::string temp = (dir == "/" ? std::string("/") : dir + "/") + "." + name + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int e = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    error = path + ": " + std::strerror(e);
  }
  return ok;
}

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

// Sends a complete job to standard output, a command, a device or a file.
bool DeliverPrintJob(const std::string& target, const std::string& bytes, std::string& error) {
  if (target == "-") {
    BrokenPipeIgnored ignored;
    if (WriteAll(STDOUT_FILENO, bytes)) return true;
    error = std::string("standard output: ") + std::strerror(errno);
    return false;
  }
  if (!target.empty() && target[0] == '|') return PipeToCommand(target.substr(1), bytes, error);
  if (target.empty()) {
    error = "the printer target is empty";
    return false;
  }
  const std::string path = ExistingPathIgnoringCase(target);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // A device is never created as a file; one that is not there is a
    // printer that is off or unplugged.
    if (path.rfind("/dev/", 0) == 0) {
      error = path + ": no such device (is the printer connected?)";
      return false;
    }
    return WriteWholeFile(path, bytes, error);
  }
  if (S_ISDIR(st.st_mode)) {
    error = path + ": is a directory";
    return false;
  }
  if (S_ISCHR(st.st_mode)) {
    if (!PrinterReady(PrinterStatusOf(path))) {
      error = "the printer at " + path + " is not ready (busy, out of paper or off)";
      return false;
    }
    return WriteIntoDevice(path, bytes, error);
  }
  if (!S_ISREG(st.st_mode)) return WriteIntoDevice(path, bytes, error);
  return WriteWholeFile(path, bytes, error);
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
  PrintSettings settings;
  settings.copies = c.copies;
  settings.printerKind = c.printerKind;
  settings.port = c.port;
  settings.overlayMode = c.overlayMode;
  settings.landscape = (c.printerKind == 'L' || pages) && c.landscape;
  settings.pageLengthCode = c.pageLengthCode;
  // The page kinds' landscape page is as long as their paper unless the
  // command line names a length.
  if (pages && !c.pageLengthGiven) settings.pageLengthCode = PageLengthCodeFor(c.paper);
  const PrintJob job{form, settings, PrinterCodeTable, form.FormPath};
  if (pages) {
    PageOptions options;
    options.paper = c.paper;
    options.dpi = c.dpi;
    options.title = DiskNameToCp437(form.FormFileName);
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
  if (!WritePreviewPng(state.picture, line.png)) return Fail(line.png + ": cannot be written");
  return 0;
}
