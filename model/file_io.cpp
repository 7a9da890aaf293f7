// File and printer-port wrappers whose failed system calls go to the error trap.
#include "model/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "console/console.h"
#include "console/system.h"
#include "console/terminal_backend.h"

namespace {

constexpr int kAccessError = 70;          // the trap's "permission denied"
constexpr time_t kStaleTempSeconds = 300;  // a save's temporary file older than this is left over

int g_failErrno = 0;
int g_failCount = 0;
int g_failSyncErrno = 0;
int g_failSyncCount = 0;
std::string g_unfinishedTemp;  // temporary file of a save under way

// Ends the program when a termination signal has arrived.
void ActOnTermination() {
  if (int sig = PendingTerminationSignal()) TerminationExit(sig);
}

// Runs a system call until it succeeds: EINTR repeats it at once (after a
// termination signal the program ends instead), any other
// failure goes to the trap and Continue repeats it. With `missingOk`, a file
// that does not exist (ENOENT, ENOTDIR) returns the failure instead.
template <class Call>
auto Trapped(Call call, bool missingOk = false) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0) return result;
    int e = errno;
    if (e == EINTR) {
      ActOnTermination();
      continue;
    }
    if (missingOk && (e == ENOENT || e == ENOTDIR)) return result;
    ErrorTrap(ErrorNumberFor(e));
  }
}

// write(2), or the failure a test asked for.
ssize_t RawWrite(int fd, const char* data, size_t size) {
  if (g_failCount > 0) {
    --g_failCount;
    errno = g_failErrno;
    return -1;
  }
  return ::write(fd, data, size);
}

// fsync(2), or the failure a test asked for.
int RawSync(int fd) {
  if (g_failSyncCount > 0) {
    --g_failSyncCount;
    errno = g_failSyncErrno;
    return -1;
  }
  return ::fsync(fd);
}

// pwrite(2) of all bytes at `offset`, or the failure a test asked for.
void WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = Trapped([&]() -> ssize_t {
      if (g_failCount > 0) {
        --g_failCount;
        errno = g_failErrno;
        return -1;
      }
      return ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                      offset + static_cast<off_t>(done));
    });
    done += static_cast<size_t>(n);
  }
}

// The target on the "LPTn=" line of the port settings file, or empty. The
// file is read only when no one but the user can change it; otherwise
// `refused` says why.
std::string PortFromSettingsFile(int port, std::string& refused) {
  refused.clear();
  const std::string path = ExistingPathIgnoringCase(SettingsPath(kPortSettingsFileName));
  int fd = OpenTrustedFile(path, O_RDONLY, refused);
  if (fd < 0) return {};
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > 65536) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  const std::string key = "LPT" + std::to_string(port) + "=";
  size_t from = 0;
  while (from < text.size()) {
    size_t eol = text.find('\n', from);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(from, eol - from);
    from = eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    if (line.size() < key.size()) continue;
    bool match = true;
    for (size_t i = 0; i < key.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(line[i])) != key[i]) match = false;
    if (match) return line.substr(key.size());
  }
  return {};
}

using Clock = std::chrono::steady_clock;
constexpr int kWaitSliceMs = 50;
int g_waitLimitMs = 30000;

// The moment a device wait started now runs out.
Clock::time_point WaitDeadline() { return Clock::now() + std::chrono::milliseconds(g_waitLimitMs); }

// How a write to a device or pipe ended.
struct DeviceWrite {
  size_t done = 0;     // bytes sent
  int error = 0;       // errno of a failed write, 0 when none
  bool stopped = false;  // Esc, or not Continue after the time-out
};

// Writes bytes to a device or pipe opened without blocking. While it cannot
// take more, waits in short slices: Esc stops, a termination signal ends the
// program, and when the limit passes the device time-out (24) is asked,
// through the printer's question (`printer`) or the error trap.
DeviceWrite WriteToDevice(int fd, std::string_view bytes, bool printer) {
  DeviceWrite r;
  Clock::time_point deadline = WaitDeadline();
  bool pollSaidReady = false;
  while (r.done < bytes.size()) {
    ssize_t n = RawWrite(fd, bytes.data() + r.done, bytes.size() - r.done);
    if (n > 0) {
      r.done += static_cast<size_t>(n);
      deadline = WaitDeadline();
      pollSaidReady = false;
      continue;
    }
    int e = n < 0 ? errno : EAGAIN;
    ActOnTermination();
    if (e == EINTR) continue;
    if (e != EAGAIN && e != EWOULDBLOCK) {
      r.error = e;
      return r;
    }
    if (TakeEscapeKey()) {
      r.stopped = true;
      return r;
    }
    if (Clock::now() >= deadline) {
      if (printer) {
        if (!DeviceErrorQuestion(24)) {
          r.stopped = true;
          return r;
        }
      } else {
        ErrorTrap(24);
      }
      deadline = WaitDeadline();
      continue;
    }
    // A device that says it is ready and still takes nothing is given a
    // slice of time instead of being asked again at once.
    if (pollSaidReady) ::poll(nullptr, 0, kWaitSliceMs);
    pollfd p{fd, POLLOUT, 0};
    pollSaidReady = ::poll(&p, 1, kWaitSliceMs) > 0;
  }
  return r;
}

// The run-time error number of a failed printer write: a printer device
// that says it is full is out of paper.
int PrinterErrorNumber(int fd, int e) {
  struct stat st;
  if (e == ENOSPC && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) return 27;
  return ErrorNumberFor(e);
}

// A text as the screen can show it: printable ASCII, other bytes "?", cut
// to `width`.
std::string ShownText(std::string_view text, size_t width) {
  std::string out;
  for (unsigned char c : text) {
    if (out.size() >= width) break;
    out += (c >= 32 && c < 127) ? static_cast<char>(c) : c == '\t' ? ' ' : '?';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

constexpr size_t kProblemWidth = 64;
constexpr int kErrorLinesShown = 2;

// Starts `/bin/sh -c command` in its own process group, reading from a pipe;
// its output goes to /dev/null so it cannot disturb the screen, what it says
// on its standard error is kept for the printer-error question. The write
// end of the pipe is returned, set not to block.
int StartPrintCommand(const std::string& command, int& childPid, int& errorsFd) {
  int fds[2];
  Trapped([&] { return ::pipe2(fds, O_CLOEXEC); });
  errorsFd = ::memfd_create("cobalt-print-errors", MFD_CLOEXEC);
  pid_t pid = Trapped([&] { return static_cast<int>(::fork()); });
  if (pid == 0) {
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(fds[0], 0);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(errorsFd >= 0 ? errorsFd : null, 2);
    }
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::close(fds[0]);
  childPid = pid;
  // A command that ends early makes writes fail with EPIPE instead of a signal.
  std::signal(SIGPIPE, SIG_IGN);
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  return fds[1];
}

// Ends a print command and its pipeline: asked to end, then killed when it
// does not; reaped.
void StopPrintCommand(pid_t pid) {
  if (::kill(-pid, SIGTERM) != 0) ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 20; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    ::poll(nullptr, 0, kWaitSliceMs);
  }
  if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Waits until the print command has ended, in slices like a device write:
// Esc, or not Continue after the time-out, stops it. True with its wait
// status when it ended by itself.
bool WaitForPrintCommand(pid_t pid, int& status) {
  Clock::time_point deadline = WaitDeadline();
  for (;;) {
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) return false;
    ActOnTermination();
    bool stop = TakeEscapeKey();
    if (!stop && Clock::now() >= deadline) {
      stop = !DeviceErrorQuestion(24);
      deadline = WaitDeadline();
    }
    if (stop) {
      StopPrintCommand(pid);
      return false;
    }
    ::poll(nullptr, 0, kWaitSliceMs);
  }
}

// What the printer-error question says about a print command that failed:
// the port and command, how it ended, and the first lines of its standard
// error. Empty when it took the whole job and succeeded.
std::vector<std::string> CommandProblem(const PrinterChannel& ch, int status) {
  std::string how;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    how = "The command ended with exit status " + std::to_string(WEXITSTATUS(status)) + ".";
  else if (WIFSIGNALED(status))
    how = "The command was ended by signal " + std::to_string(WTERMSIG(status)) + ".";
  else if (ch.stopped)
    how = "The command ended before it took the whole job.";
  if (how.empty()) return {};
  std::vector<std::string> lines = {
      ShownText("LPT" + std::to_string(ch.port) + " = " + ch.target, kProblemWidth), how};
  if (ch.errorsFd >= 0) {
    char buf[2048];
    ssize_t n = ::pread(ch.errorsFd, buf, sizeof buf, 0);
    std::string_view text(buf, n > 0 ? static_cast<size_t>(n) : 0);
    int shown = 0;
    while (!text.empty() && shown < kErrorLinesShown) {
      size_t eol = text.find('\n');
      std::string line = ShownText(text.substr(0, eol), kProblemWidth);
      text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      lines.push_back(line.substr(line.find_first_not_of(' ')));
      ++shown;
    }
  }
  return lines;
}

// The problem lines of a port that could not be opened.
std::vector<std::string> OpenProblem(const PrinterChannel& ch, const std::string& why) {
  return {ShownText("LPT" + std::to_string(ch.port) + " = " + ch.target, kProblemWidth),
          ShownText(why, kProblemWidth)};
}

// Opens a file for reading without waiting on a pipe: a pipe, socket or
// device is refused as unavailable (68) and Continue looks again; -1 when
// the file does not exist.
int OpenForReading(const std::string& path) {
  for (;;) {
    int fd = Trapped([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }, true);
    if (fd < 0) return fd;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    ::close(fd);
    ErrorTrap(68);
  }
}

// Writes all bytes into a device or pipe (see WriteToDevice); a failed
// write goes to the trap and Continue writes the rest. False when the user
// stopped it with Esc.
bool WriteAllToDevice(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    DeviceWrite r = WriteToDevice(fd, bytes, false);
    bytes.remove_prefix(r.done);
    if (r.stopped) return false;
    if (r.error != 0) ErrorTrap(ErrorNumberFor(r.error));
  }
  return true;
}

}  // namespace

void RemoveUnfinishedTempFile() {
  if (!g_unfinishedTemp.empty()) ::unlink(g_unfinishedTemp.c_str());
  g_unfinishedTemp.clear();
}

void FailNextWritesForTest(int errnoValue, int count) {
  g_failErrno = errnoValue;
  g_failCount = count;
}

void FailNextSyncsForTest(int errnoValue, int count) {
  g_failSyncErrno = errnoValue;
  g_failSyncCount = count;
}

// The path with each part spelled as it is on disk (the console layer's
// case-blind lookup, so every file of the program follows one rule).
std::string ExistingPathIgnoringCase(const std::string& path) {
  if (path.empty()) return path;
  return ResolvePathIgnoringCase(path);
}

// Reads the whole file into `bytes`; false when the file does not exist.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  return ReadFileInPieces(path, [&](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
}

// Reads the file piece by piece until its end or until `each` says stop.
bool ReadFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& each) {
  const std::string p = ExistingPathIgnoringCase(path);
  int fd = OpenForReading(p);
  if (fd < 0) return false;
  std::vector<char> buf(65536);
  for (;;) {
    ssize_t n = Trapped([&] { return ::read(fd, buf.data(), buf.size()); });
    if (n == 0 || !each(std::string_view(buf.data(), static_cast<size_t>(n)))) break;
  }
  ::close(fd);
  return true;
}

// Reads up to `count` bytes from `offset`; false when the file does not exist.
bool ReadFileAt(const std::string& path, long offset, long count, std::string& bytes) {
  bytes.clear();
  if (offset < 0 || count < 0) return true;
  const std::string p = ExistingPathIgnoringCase(path);
  int fd = OpenForReading(p);
  if (fd < 0) return false;
  std::vector<char> buf(static_cast<size_t>(count));
  size_t done = 0;
  while (done < buf.size()) {
    ssize_t n = Trapped([&] {
      return ::pread(fd, buf.data() + done, buf.size() - done,
                     static_cast<off_t>(offset) + static_cast<off_t>(done));
    });
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.assign(buf.data(), done);
  return true;
}

namespace {

// The part of a target's name its temporary file carries: the whole name,
// cut where "." + it + ".XXXXXX" would be longer than a directory entry holds.
std::string TempStem(const std::string& target) {
  constexpr size_t kRoom = kMaxNameBytes - 8;
  return target.size() > kRoom ? target.substr(0, kRoom) : target;
}

// Whether `name` is a temporary file a save of `target` makes: "." + the
// target's name (cut by TempStem) + "." + six letters or digits.
bool IsTempNameOf(const std::string& name, const std::string& target) {
  const std::string stem = TempStem(target);
  const size_t end = stem.size() + 2;
  if (name.size() != end + 6 || name[0] != '.' || name.compare(1, stem.size(), stem) != 0 ||
      name[end - 1] != '.')
    return false;
  for (size_t i = end; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes the user's own temporary files of `name` in `dir` that saves killed
// half-way left behind: regular files of the temporary name pattern, owned by
// the user and older than any save still under way could be.
void RemoveStaleTempFiles(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const time_t cutoff = ::time(nullptr) - kStaleTempSeconds;
  while (dirent* e = ::readdir(d)) {
    if (!IsTempNameOf(e->d_name, name)) continue;
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_mtime < cutoff)
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// One attempt of a safe save: the bytes into a new temporary file beside
// `target`, flushed, given `mode`, renamed over `target`. 0 on success, else
// the errno of the failed step, with the temporary file removed again.
int SaveThroughTempFile(const std::string& dir, const std::string& name,
                        const std::string& target, mode_t mode, const std::string& bytes,
                        bool& createFailed) {
  std::string temp = (dir == "/" ? std::string("/") : dir + "/") + "." + TempStem(name) + ".XXXXXX";
  int fd = -1;
  do fd = ::mkostemp(temp.data(), O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  createFailed = fd < 0;
  if (fd < 0) return errno;
  g_unfinishedTemp = temp;
  int failure = 0;
  size_t done = 0;
  while (failure == 0 && done < bytes.size()) {
    ssize_t n = RawWrite(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) done += static_cast<size_t>(n);
    else if (errno != EINTR) failure = errno;
  }
  if (failure == 0 && ::fchmod(fd, mode) != 0) failure = errno;
  if (failure == 0 && RawSync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  while (failure == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
    if (errno != EINTR) failure = errno;
  if (failure != 0) ::unlink(temp.c_str());
  g_unfinishedTemp.clear();
  return failure;
}

}  // namespace

// The file a save onto `path` writes: symbolic links are followed while each
// belongs to the user (as the kernel's protected_symlinks rule does in shared
// directories); empty when a link on the way belongs to someone else or the
// links loop.
std::string SaveTarget(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (st.st_uid != ::getuid()) return {};
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
    ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) return {};
    std::string link(buf.data(), static_cast<size_t>(n));
    if (!link.empty() && link[0] != '/') {
      std::string dir, name;
      SplitDirAndName(p, dir, name);
      link = (dir == "/" ? std::string("/") : dir + "/") + link;
    }
    p = link;
  }
  return {};
}

// Replaces the file by way of a flushed temporary file in its directory, so
// the old contents stay whole until the new ones are on disk. Any failure
// removes the temporary file; Continue in the trap repeats the whole save.
bool WriteFileSafely(const std::string& path, const std::string& bytes, bool* directoryRefused) {
  if (directoryRefused) *directoryRefused = false;
  std::string dir, name;
  for (;;) {
    const std::string target = SaveTarget(ExistingPathIgnoringCase(path));
    if (target.empty()) {
      ErrorTrap(kAccessError);
      continue;
    }
    SplitDirAndName(target, dir, name);

    mode_t mode = 0666;
    struct stat st;
    const bool found = ::stat(target.c_str(), &st) == 0;
    if (found && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
      // A device or pipe is written into, never replaced by a regular file.
      int fd = Trapped(
          [&] { return ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
      const bool whole = WriteAllToDevice(fd, bytes);
      ::close(fd);
      return whole;
    }
    if (found && S_ISREG(st.st_mode)) {
      // A read-only file is not replaced behind its back (the rename would
      // succeed wherever the directory is writable); Continue looks again.
      Trapped([&] {
        if (::stat(target.c_str(), &st) != 0) return 0;  // gone meanwhile
        if ((st.st_mode & 0222) == 0) {
          errno = EACCES;
          return -1;
        }
        return ::access(target.c_str(), W_OK);
      });
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode &= ~mask;
    }

    RemoveStaleTempFiles(dir, name);
    bool createFailed = false;
    const int failure = SaveThroughTempFile(dir, name, target, mode, bytes, createFailed);
    if (failure == 0) break;
    // No file may be made in that directory: Continue would only fail again,
    // so a caller that can ask for another place is told instead.
    if (directoryRefused && createFailed &&
        (failure == EACCES || failure == EPERM || failure == EROFS)) {
      *directoryRefused = true;
      return false;
    }
    ErrorTrap(ErrorNumberFor(failure));
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Writes bytes at `offset` of an existing file; false when it does not exist.
bool WriteFileAt(const std::string& path, long offset, const std::string& bytes) {
  std::string p = SaveTarget(ExistingPathIgnoringCase(path));
  while (p.empty()) {
    ErrorTrap(kAccessError);
    p = SaveTarget(ExistingPathIgnoringCase(path));
  }
  int fd = Trapped([&] { return ::open(p.c_str(), O_WRONLY | O_CLOEXEC); }, true);
  if (fd < 0) return false;
  WriteAllAt(fd, bytes, static_cast<off_t>(offset < 0 ? 0 : offset));
  Trapped([&] { return RawSync(fd); });
  ::close(fd);
  return true;
}

// The target of printer port `port`: environment, settings file, default file.
std::string PrinterPortTarget(int port, std::string* refused) {
  if (refused) refused->clear();
  if (port < 1 || port > 3) port = 1;
  const std::string var = "COBALT_LPT" + std::to_string(port);
  if (const char* env = std::getenv(var.c_str()); env && *env) return env;
  std::string why;
  std::string fromFile = PortFromSettingsFile(port, why);
  if (!fromFile.empty()) return fromFile;
  const std::string fallback = "LPT" + std::to_string(port) + ".PRN";
  if (refused && !why.empty())
    *refused = std::string(kPortSettingsFileName) + " refused, " + why + "; using " + fallback +
               ".  Press a key";
  return fallback;
}

// Opens the port's target for one job: a command's input, or a file or
// device opened afresh. A device or pipe is opened without waiting and
// written without blocking; a link is followed only when it is the user's.
PrinterChannel OpenPrinterPort(int port) {
  PrinterChannel ch;
  ch.port = (port < 1 || port > 3) ? 1 : port;
  ch.target = PrinterPortTarget(ch.port);
  if (!ch.target.empty() && ch.target[0] == '|') {
    std::string why;
    PrinterStatusOf(ch.target, &why);
    if (!why.empty()) {
      ch.problem = OpenProblem(ch, why);
      return ch;
    }
    ch.fd = StartPrintCommand(ch.target.substr(1), ch.childPid, ch.errorsFd);
    return ch;
  }
  const std::string p = ExistingPathIgnoringCase(ch.target);
  struct stat st;
  const bool exists = ::stat(p.c_str(), &st) == 0;
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    flags |= O_NONBLOCK;
  } else if (p.rfind("/dev/", 0) != 0) {
    // A file is written afresh; a device under /dev is never created.
    flags |= O_CREAT | O_TRUNC;
    struct stat link;
    if (::lstat(p.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != ::getuid())
      flags |= O_NOFOLLOW;
  }
  for (;;) {
    ch.fd = ::open(p.c_str(), flags, 0666);
    if (ch.fd >= 0) break;
    const int e = errno;
    ActOnTermination();
    if (e == EINTR) continue;
    std::string why;
    if (e == ELOOP)
      why = "a link that belongs to another user";
    else if (e == ENXIO && exists && S_ISFIFO(st.st_mode))
      why = "nothing reads this pipe";
    else if (e == ENOENT && (flags & O_CREAT) == 0)
      why = "no such device";
    else
      PrinterStatusOf(ch.target, &why);
    if (why.empty()) why = std::strerror(e);
    ch.problem = OpenProblem(ch, why);
    return ch;
  }
  if ((flags & O_NONBLOCK) == 0) ::fcntl(ch.fd, F_SETFL, ::fcntl(ch.fd, F_GETFL) | O_NONBLOCK);
  return ch;
}

// Sends bytes to an open port. A failed write is a printer error: Continue
// sends the rest, any other answer stops the job; a command that has ended
// stops it too (ClosePrinterPort says how it ended).
void WritePrinter(PrinterChannel& channel, std::string_view bytes) {
  while (channel.fd >= 0 && !channel.stopped && !bytes.empty()) {
    DeviceWrite r = WriteToDevice(channel.fd, bytes, true);
    bytes.remove_prefix(r.done);
    if (r.stopped) {
      channel.stopped = channel.cancelled = true;
    } else if (r.error == EPIPE && channel.childPid > 0) {
      channel.stopped = true;
    } else if (r.error != 0 && !DeviceErrorQuestion(PrinterErrorNumber(channel.fd, r.error))) {
      channel.stopped = channel.cancelled = true;
    }
  }
}

// Closes the port; for a command, waits (with the device limit) until it has
// taken the whole job, and notes in `problem` when it failed; a job the user
// gave up ends its command.
void ClosePrinterPort(PrinterChannel& channel) {
  if (channel.fd >= 0) ::close(channel.fd);
  channel.fd = -1;
  if (channel.childPid > 0) {
    int status = 0;
    if (channel.cancelled) {
      StopPrintCommand(channel.childPid);  // the user gave the job up
    } else if (WaitForPrintCommand(channel.childPid, status)) {
      if (!channel.cancelled) channel.problem = CommandProblem(channel, status);
    } else {
      channel.cancelled = true;
    }
    channel.childPid = -1;
  }
  if (channel.errorsFd >= 0) ::close(channel.errorsFd);
  channel.errorsFd = -1;
}

void SetDeviceWaitLimitForTest(int milliseconds) {
  g_waitLimitMs = milliseconds > 0 ? milliseconds : 30000;
}

std::string SettingsDir;

std::string SettingsPath(std::string_view fileName) {
  if (SettingsDir.empty()) return std::string(fileName);
  std::string p = SettingsDir;
  if (p.back() != '/') p += '/';
  return p + std::string(fileName);
}
