// Page jobs: the laser stream of a job drawn as pages, made into a PDF or
// PNG pictures, and the whole result handed to a file (temporary name, then
// renamed), standard output or a command's input.
#include "print/page_job.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "console/system.h"

extern char** environ;

namespace {

constexpr double kLineDots = kDotsPerInch / 6;  // one line at 6 lines an inch
constexpr size_t kJobPieceBytes = 1 << 16;       // a job is written in pieces this large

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

// Writes a job into a descriptor; false with errno set when a write fails.
using JobFeed = std::function<bool(int fd)>;

// Sends the output to the input of `/bin/sh -c command` and waits for the
// command; false when it cannot start, takes not all of it or fails.
bool PipeToCommand(const std::string& command, const JobFeed& feed, std::string& error) {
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
    written = feed(fds[1]);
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

// A file written under its temporary name, waiting to be renamed.
struct TempFile {
  std::string temp, target;
};

// Removes the temporary files of a job that did not finish.
void RemoveTemps(const std::vector<TempFile>& temps) {
  for (const TempFile& t : temps) ::unlink(t.temp.c_str());
}

// Creates the temporary file of `path` next to the file it will replace
// (a link followed to the file it points to), open for writing; `mode` is
// what the file gets. With `nameless` the file has no name until CloseTemp
// gives it one (where the file system allows), so a program that is killed
// meanwhile leaves nothing behind. False with `error` set (nothing is left
// behind).
bool OpenTemp(const std::string& path, TempFile& opened, int& fd, mode_t& mode,
              std::string& error, bool nameless = false) {
  if (path.empty()) {
    error = "No output file name";
    return false;
  }
  std::string target = path;
  // A link is followed, so that the file it points to gets the output.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  std::string dir, name;
  SplitDirAndName(target, dir, name);
  if (name.empty()) {
    error = SystemError(path, EISDIR);
    return false;
  }
  mode = 0666;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = SystemError(path, EISDIR);
      return false;
    }
    // A file that may not be written is not replaced behind its back.
    if ((st.st_mode & 0222) == 0) {
      error = SystemError(path, EACCES);
      return false;
    }
    if (::access(target.c_str(), W_OK) != 0) {
      error = SystemError(path, errno);
      return false;
    }
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (nameless) {
    fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      opened = {"", target};
      return true;
    }
  }
  std::string temp = (dir == "/" ? std::string("/") : dir + "/") + "." + name + ".XXXXXX";
  fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = SystemError(path, errno);
    return false;
  }
  opened = {temp, target};
  return true;
}

// Gives a nameless temporary file a name next to its target ("." + the
// target's name + a number); false with errno set.
bool NameTemp(int fd, TempFile& temp) {
  std::string dir, name;
  SplitDirAndName(temp.target, dir, name);
  const std::string stem = (dir == "/" ? std::string("/") : dir + "/") + "." + name + ".";
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (unsigned n = 0; n < 100; ++n) {
    const std::string candidate = stem + std::to_string(::getpid()) + "-" + std::to_string(n);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp.temp = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// Gives a written temporary file its mode, flushes it, names it when it is
// nameless and closes it; false with `error` naming `path` (the temporary
// file is removed then).
bool CloseTemp(int fd, mode_t mode, TempFile& temp, const std::string& path,
               std::string& error) {
  bool ok = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 && (!temp.temp.empty() || NameTemp(fd, temp));
  int e = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    if (!temp.temp.empty()) ::unlink(temp.temp.c_str());
    error = SystemError(path, e);
  }
  return ok;
}

// Writes one file under a temporary name next to where it goes; false with
// `error` set (nothing is left behind).
bool WriteTemp(const OutputFile& file, TempFile& written, std::string& error) {
  int fd = -1;
  mode_t mode = 0666;
  if (!OpenTemp(file.path, written, fd, mode, error)) return false;
  if (!WriteAll(fd, file.bytes)) {
    const int e = errno;
    ::close(fd);
    ::unlink(written.temp.c_str());
    error = SystemError(file.path, e);
    return false;
  }
  return CloseTemp(fd, mode, written, file.path, error);
}

// Renames a written temporary file over its target and flushes the
// directory; false with `error` naming `path` (the temporary file removed).
bool RenameTemp(const TempFile& temp, const std::string& path, std::string& error) {
  if (::rename(temp.temp.c_str(), temp.target.c_str()) != 0) {
    error = SystemError(path, errno);
    ::unlink(temp.temp.c_str());
    return false;
  }
  std::string dir, name;
  SplitDirAndName(temp.target, dir, name);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// A temporary file without a name (in $TMPDIR or /tmp), open for reading
// and writing, gone when it is closed; -1 with errno set.
int OpenNamelessTemp() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp && *tmp ? tmp : "/tmp";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without nameless files: a named one, removed at once.
  std::string path = dir + "/.cobalt-k-job.XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

// Copies the first `length` bytes of a held job's file into `write`;
// false when reading fails (errno set) or `write` does.
bool CopyHeld(int fd, off_t length, const std::function<bool(std::string_view)>& write) {
  std::string buffer(1 << 16, '\0');
  off_t at = 0;
  while (at < length) {
    const size_t want = static_cast<size_t>(std::min<off_t>(length - at, buffer.size()));
    const ssize_t n = ::pread(fd, buffer.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    if (!write(std::string_view(buffer.data(), static_cast<size_t>(n)))) return false;
    at += n;
  }
  return true;
}

// The pages of a job's laser stream drawn and made into PNG pictures.
bool PngPictures(const PrintJob& job, const PageOptions& options, std::vector<std::string>& pngs,
                 std::string& error) {
  std::vector<PageDrawing> pages;
  return PrintedPagesOfJob(job, options, pages, error) &&
         RenderPagesToPng(pages, options, pngs, error);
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
                  std::vector<PageDrawing>& pages, std::string& error) {
  pages.clear();
  PaperSize paper;
  if (!ResolvePaper(options.paper, paper, error)) return false;
  pages = InterpretPcl(laserStream, paper, options.paper != PaperChoice::System);
  if (pages.empty()) {
    error = "Nothing to print";
    return false;
  }
  return true;
}

// Runs the job as the laser kind makes it and draws its pages.
bool PrintedPagesOfJob(const PrintJob& job, const PageOptions& options,
                       std::vector<PageDrawing>& pages, std::string& error) {
  PrintJob laser{job.form, job.settings, job.printerCodes, job.pictureDir};
  if (!LaserStreamKind(laser.settings.printerKind)) laser.settings.printerKind = kPdfKind;
  return PrintedPages(PrintJobBytes(laser), options, pages, error);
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
    if (!RenameTemp(temps[i], files[i].path, error)) {
      RemoveTemps(std::vector<TempFile>(temps.begin() + static_cast<std::ptrdiff_t>(i) + 1, temps.end()));
      return false;
    }
  }
  return true;
}

// Opens the target by its form: "-", "|command", device, file.
bool OpenJobTarget(const std::string& target, JobTarget& job, std::string& error) {
  job = JobTarget{};
  job.name = target;
  if (target == "-") {
    job.fd = STDOUT_FILENO;
    job.name = "standard output";
    return true;
  }
  if (!target.empty() && target[0] == '|') {
    job.way = TargetWay::Command;
    job.command = target.substr(1);
    if (job.command.find_first_not_of(" \t") == std::string::npos) {
      error = "the print command is empty";
      return false;
    }
    return OpenHeldJob(job, error);
  }
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 &&
      (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    // A device or pipe is written into, never replaced by a regular file.
    job.fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (job.fd < 0) {
      error = SystemError(target, errno);
      return false;
    }
    job.ownsFd = true;
    return true;
  }
  job.way = TargetWay::File;
  TempFile temp;
  if (!OpenTemp(target, temp, job.fd, job.mode, error, true)) return false;
  job.ownsFd = true;
  job.temp = temp.temp;
  job.path = temp.target;
  return true;
}

// A nameless temporary file for the job.
bool OpenHeldJob(JobTarget& job, std::string& error) {
  if (job.name.empty()) job.name = "the print job";
  if (job.way == TargetWay::Stream) job.way = TargetWay::Held;
  job.fd = OpenNamelessTemp();
  if (job.fd < 0) {
    error = SystemError("Cannot hold the print job in a temporary file", errno);
    return false;
  }
  job.ownsFd = true;
  return true;
}

// Sends what the target holds back to its descriptor, a broken pipe an
// error; false with `error` set.
bool FlushJobTarget(JobTarget& job, std::string& error) {
  if (!job.failure.empty()) {
    error = job.failure;
    return false;
  }
  if (job.pending.empty()) return true;
  BrokenPipeIgnored ignored;
  const bool ok = WriteAll(job.fd, job.pending);
  job.pending.clear();
  if (!ok) {
    job.failure = SystemError(job.name, errno);
    error = job.failure;
  }
  return ok;
}

// Collects the bytes and writes them in large pieces.
bool WriteJobTarget(JobTarget& job, std::string_view bytes, std::string& error) {
  if (!job.failure.empty()) {
    error = job.failure;
    return false;
  }
  job.pending.append(bytes);
  job.written += static_cast<off_t>(bytes.size());
  return job.pending.size() < kJobPieceBytes || FlushJobTarget(job, error);
}

// A stream gets the complete form at once; a failure shows at the next write.
void MarkJobComplete(JobTarget& job) {
  job.complete = job.written;
  std::string error;
  if (job.way == TargetWay::Stream) FlushJobTarget(job, error);
}

bool JobTargetHeld(const JobTarget& job) { return job.way != TargetWay::Stream; }

// Copies the held job (whole, or up to the mark) into `write`.
bool CopyHeldJob(JobTarget& job, bool whole, const std::function<bool(std::string_view)>& write) {
  std::string error;
  if (!FlushJobTarget(job, error)) return false;
  return CopyHeld(job.fd, whole ? job.written : job.complete, write);
}

// Closes a stream; renames a held file, or hands a held job to its command.
bool FinishJobTarget(JobTarget& job, bool whole, std::string& error) {
  const off_t length = whole ? job.written : job.complete;
  if (!FlushJobTarget(job, error)) {
    AbandonJobTarget(job);
    return false;
  }
  bool ok = true;
  switch (job.way) {
    case TargetWay::Stream:
      if (job.ownsFd && ::close(job.fd) != 0) {
        error = SystemError(job.name, errno);
        ok = false;
      }
      job.ownsFd = false;
      break;
    case TargetWay::File: {
      TempFile temp{job.temp, job.path};
      if (length == 0 && !whole) {
        AbandonJobTarget(job);
        return true;
      }
      if (::ftruncate(job.fd, length) != 0) {
        error = SystemError(job.name, errno);
        AbandonJobTarget(job);
        return false;
      }
      job.ownsFd = false;
      ok = CloseTemp(job.fd, job.mode, temp, job.name, error) && RenameTemp(temp, job.name, error);
      job.temp.clear();
      break;
    }
    case TargetWay::Command:
      if (length > 0 || whole)
        ok = PipeToCommand(
            job.command,
            [&](int fd) {
              return CopyHeld(job.fd, length, [&](std::string_view piece) { return WriteAll(fd, piece); });
            },
            error);
      AbandonJobTarget(job);
      break;
    case TargetWay::Held:
      AbandonJobTarget(job);
      break;
  }
  job.fd = -1;
  return ok;
}

// Closes the descriptor and removes a named temporary file.
void AbandonJobTarget(JobTarget& job) {
  if (job.ownsFd && job.fd >= 0) ::close(job.fd);
  job.ownsFd = false;
  job.fd = -1;
  if (!job.temp.empty()) ::unlink(job.temp.c_str());
  job.temp.clear();
}

// Opens the target, writes the whole output and finishes; a command gets
// the bytes straight into its input.
bool DeliverOutput(const std::string& target, std::string_view bytes, std::string& error) {
  if (!target.empty() && target[0] == '|')
    return PipeToCommand(target.substr(1), [&](int fd) { return WriteAll(fd, bytes); }, error);
  JobTarget job;
  if (!OpenJobTarget(target, job, error)) return false;
  if (!WriteJobTarget(job, bytes, error)) {
    AbandonJobTarget(job);
    return false;
  }
  return FinishJobTarget(job, true, error);
}

// Draws the job, makes its PDF and delivers it.
bool WritePdfJob(const PrintJob& job, const PageOptions& options, const std::string& target,
                 std::string& error, int* sheets) {
  std::vector<PageDrawing> pages;
  std::string pdf;
  if (!PrintedPagesOfJob(job, options, pages, error) ||
      !RenderPagesToPdf(pages, options, pdf, error))
    return false;
  if (!DeliverOutput(target, pdf, error)) return false;
  if (sheets) *sheets = SheetCount(pages);
  return true;
}

// Draws the job, makes its PNG pictures and writes or delivers them.
bool WritePngJob(const PrintJob& job, const PageOptions& options, const std::string& target,
                 std::string& error, int* sheets) {
  std::vector<std::string> pngs;
  if (!PngPictures(job, options, pngs, error)) return false;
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
  if (sheets) *sheets = count;
  return true;
}
