// Page jobs: the laser stream of a job drawn as pages, made into a PDF or
// PNG pictures, and the whole result handed to a file (temporary name, then
// renamed), standard output or a command's input.
#include "print/page_job.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/system.h"

extern char** environ;

namespace {

constexpr double kLineDots = kDotsPerInch / 6;  // one line at 6 lines an inch

// Writes all of `bytes` to `fd`; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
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
  BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
  BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;
  void (*previous)(int);
};

// A system error on `what` as an error text.
std::string SystemError(const std::string& what, int errorNumber) {
  return what + ": " + std::strerror(errorNumber);
}

// Sends the output to the input of `/bin/sh -c command` and waits for the
// command; false when it cannot start, takes not all of it or fails.
bool PipeToCommand(const std::string& command, std::string_view bytes, std::string& error) {
  if (command.find_first_not_of(" \t") == std::string::npos) {
    error = "the print command is empty";
    return false;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = SystemError("Cannot start '" + command + "'", errno);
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
  const int spawned =
      posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    error = SystemError("Cannot start '" + command + "'", spawned);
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
    error = SystemError(named + " did not take the whole job", writeError);
    return false;
  }
  return true;
}

// Writes the output into an open descriptor that is not a regular file
// (standard output, a device, a pipe); false with `error` naming `what`.
bool WriteInto(int fd, std::string_view bytes, const std::string& what, std::string& error) {
  BrokenPipeIgnored ignored;
  if (WriteAll(fd, bytes)) return true;
  error = SystemError(what, errno);
  return false;
}

// A file written under its temporary name, waiting to be renamed.
struct TempFile {
  std::string temp, target;
};

// Removes the temporary files of a job that did not finish.
void RemoveTemps(const std::vector<TempFile>& temps) {
  for (const TempFile& t : temps) ::unlink(t.temp.c_str());
}

// Writes one file under a temporary name next to where it goes; false with
// `error` set (nothing is left behind).
bool WriteTemp(const OutputFile& file, TempFile& written, std::string& error) {
  if (file.path.empty()) {
    error = "No output file name";
    return false;
  }
  std::string target = file.path;
  // A link is followed, so that the file it points to gets the output.
  if (char* real = ::realpath(file.path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  std::string dir, name;
  SplitDirAndName(target, dir, name);
  if (name.empty()) {
    error = SystemError(file.path, EISDIR);
    return false;
  }
  mode_t mode = 0666;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = SystemError(file.path, EISDIR);
      return false;
    }
    // A file that may not be written is not replaced behind its back.
    if ((st.st_mode & 0222) == 0) {
      error = SystemError(file.path, EACCES);
      return false;
    }
    if (::access(target.c_str(), W_OK) != 0) {
      error = SystemError(file.path, errno);
      return false;
    }
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  std::string temp = (dir == "/" ? std::string("/") : dir + "/") + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = SystemError(file.path, errno);
    return false;
  }
  bool ok = WriteAll(fd, file.bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int e = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    error = SystemError(file.path, e);
    return false;
  }
  written = {temp, target};
  return true;
}

// The pages of a job's laser stream drawn and made into PNG pictures.
bool PngPictures(const PrintJob& job, const PageOptions& options, std::vector<std::string>& pngs,
                 std::string& error, PageJobReport& report) {
  std::vector<PageDrawing> pages;
  if (!PrintedPagesOfJob(job, options, pages, error, &report.fit) ||
      !RenderPagesToPng(pages, options, pngs, error))
    return false;
  report.marginNotice = MarginNotice(pages);
  return true;
}

}  // namespace

// The paper's portrait length in whole lines of 1/6 inch.
std::string PageLengthCodeFor(const PaperSize& paper) {
  const long lines = std::lround(paper.height / kLineDots);
  return "&l" + std::to_string(lines > 0 ? lines : 66) + "P";
}

// The page-length command of the resolved paper.
std::string PageLengthCodeFor(PaperChoice choice) {
  PaperSize paper;
  std::string error;
  if (!ResolvePaper(choice, paper, error)) return "&l66P";
  return PageLengthCodeFor(paper);
}

// Interprets the stream on the resolved paper; no pages is an error.
bool PrintedPages(std::string_view laserStream, const PageOptions& options,
                  std::vector<PageDrawing>& pages, std::string& error, PaperFit* paperFit) {
  pages.clear();
  PaperSize paper;
  if (!ResolvePaper(options.paper, paper, error)) return false;
  PaperFit own;
  PaperFit& fit = paperFit ? *paperFit : own;
  pages = LayOutPcl(laserStream, paper, options.paper != PaperChoice::System, options.fit, fit);
  if (pages.empty()) {
    error = "Nothing to print";
    return false;
  }
  if (fit.cut && !options.fit) {
    pages.clear();
    error = PaperTooSmallText(fit);
    return false;
  }
  return true;
}

// Every page's margin lines as form rows.
std::vector<int> MarginRows(const std::vector<PageDrawing>& pages) {
  std::vector<int> rows;
  for (const PageDrawing& page : pages)
    for (int line : page.marginLines)
      if (LaserLineRow(line) >= 1) rows.push_back(LaserLineRow(line));
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// The rows in runs of consecutive numbers, the paper of the first page that
// has any.
std::string MarginNotice(const std::vector<PageDrawing>& pages) {
  const std::vector<int> rows = MarginRows(pages);
  if (rows.empty()) return {};
  std::string paper;
  for (const PageDrawing& page : pages)
    if (paper.empty() && !page.marginLines.empty()) paper = page.paperName;
  std::vector<std::string> groups;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    groups.push_back(j == i ? std::to_string(rows[i])
                            : std::to_string(rows[i]) + " to " + std::to_string(rows[j]));
    i = j + 1;
  }
  std::string list;
  for (size_t g = 0; g < groups.size(); ++g)
    list += (g == 0 ? "" : g + 1 == groups.size() ? " and " : ", ") + groups[g];
  const bool one = rows.size() == 1;
  return std::string(one ? "Row " : "Rows ") + list + (one ? " falls" : " fall") +
         " into the printer's margin on " + PaperDisplayName(paper);
}

// Lays the stream out on the system's paper, which its page length may change.
std::string LaserMarginNotice(std::string_view laserStream) {
  PaperSize paper;
  std::string error;
  if (!ResolvePaper(PaperChoice::System, paper, error)) return {};
  return MarginNotice(InterpretPcl(laserStream, paper, false));
}

// Runs the job as the laser kind makes it and draws its pages.
bool PrintedPagesOfJob(const PrintJob& job, const PageOptions& options,
                       std::vector<PageDrawing>& pages, std::string& error, PaperFit* fit) {
  PrintJob laser{job.form, job.settings, job.printerCodes, job.pictureDir};
  if (!LaserStreamKind(laser.settings.printerKind)) laser.settings.printerKind = kPdfKind;
  return PrintedPages(PrintJobBytes(laser), options, pages, error, fit);
}

// Writes every temporary file, then renames them all.
bool WriteFilesWhole(const std::vector<OutputFile>& files, std::string& error) {
  std::vector<TempFile> temps;
  for (const OutputFile& file : files) {
    TempFile written;
    if (!WriteTemp(file, written, error)) {
      RemoveTemps(temps);
      return false;
    }
    temps.push_back(written);
  }
  for (size_t i = 0; i < temps.size(); ++i) {
    if (::rename(temps[i].temp.c_str(), temps[i].target.c_str()) != 0) {
      error = SystemError(files[i].path, errno);
      RemoveTemps(std::vector<TempFile>(temps.begin() + static_cast<std::ptrdiff_t>(i), temps.end()));
      return false;
    }
    std::string dir, name;
    SplitDirAndName(temps[i].target, dir, name);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  return true;
}

// Chooses the way to the target by its form: "-", "|command", device, file.
bool DeliverOutput(const std::string& target, std::string_view bytes, std::string& error) {
  if (target == "-") return WriteInto(STDOUT_FILENO, bytes, "standard output", error);
  if (!target.empty() && target[0] == '|') return PipeToCommand(target.substr(1), bytes, error);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 &&
      (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    // A device or pipe is written into, never replaced by a regular file.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error = SystemError(target, errno);
      return false;
    }
    bool ok = WriteInto(fd, bytes, target, error);
    if (::close(fd) != 0 && ok) {
      error = SystemError(target, errno);
      ok = false;
    }
    return ok;
  }
  return WriteFilesWhole({{target, std::string(bytes)}}, error);
}

// Draws the job, makes its PDF and delivers it.
bool WritePdfJob(const PrintJob& job, const PageOptions& options, const std::string& target,
                 std::string& error, PageJobReport* report) {
  PageJobReport own;
  PageJobReport& r = report ? *report : own;
  r = PageJobReport();
  std::vector<PageDrawing> pages;
  std::string pdf;
  if (!PrintedPagesOfJob(job, options, pages, error, &r.fit) ||
      !RenderPagesToPdf(pages, options, pdf, error))
    return false;
  if (!DeliverOutput(target, pdf, error)) return false;
  r.sheets = SheetCount(pages);
  r.marginNotice = MarginNotice(pages);
  return true;
}

// Draws the job, makes its PNG pictures and writes or delivers them.
bool WritePngJob(const PrintJob& job, const PageOptions& options, const std::string& target,
                 std::string& error, PageJobReport* report) {
  PageJobReport own;
  PageJobReport& r = report ? *report : own;
  r = PageJobReport();
  std::vector<std::string> pngs;
  if (!PngPictures(job, options, pngs, error, r)) return false;
  const int count = static_cast<int>(pngs.size());
  const bool stream = target == "-" || (!target.empty() && target[0] == '|');
  if (stream) {
    if (count > 1) {
      error = "The job prints " + std::to_string(count) +
              " pages; PNG pictures of several pages need a file name";
      return false;
    }
    if (!DeliverOutput(target, pngs.front(), error)) return false;
  } else {
    std::vector<OutputFile> files;
    for (int i = 0; i < count; ++i)
      files.push_back({PngPageFileName(target, i, count), std::move(pngs[i])});
    if (!WriteFilesWhole(files, error)) return false;
  }
  r.sheets = count;
  return true;
}
