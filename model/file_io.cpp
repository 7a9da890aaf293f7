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
#include <memory>
#include <vector>

#include "console/console.h"
#include "console/file_write.h"
#include "console/system.h"
#include "console/terminal_backend.h"
#include "model/program_state.h"

namespace {

constexpr int kAccessError = 70;          // the trap's "permission denied"

int g_failErrno = 0;
int g_failCount = 0;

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
int RawSync(int fd) { return SyncFile(fd); }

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

// The value on the "KEY=" line (`key` in capitals, matched without regard
// to case) of settings file `fileName`, or empty. The file is read only when
// no one but the user can change it; otherwise `refused` says why.
std::string ValueFromSettingsFile(std::string_view fileName, std::string_view key,
                                  std::string& refused) {
  refused.clear();
  const std::string path = ExistingPathIgnoringCase(SettingsPath(fileName));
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
    if (line.size() <= key.size() || line[key.size()] != '=') continue;
    bool match = true;
    for (size_t i = 0; i < key.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(line[i])) != key[i]) match = false;
    if (match) return line.substr(key.size() + 1);
  }
  return {};
}

using Clock = std::chrono::steady_clock;
constexpr int kWaitSliceMs = 50;

// The moment a device wait started now runs out.
Clock::time_point WaitDeadline() { return Clock::now() + std::chrono::milliseconds(StallLimitMs()); }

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
  NoteCommandBeingFed(pid);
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

void RemoveUnfinishedTempFile() { CleanUpUnfinishedWrites(); }

void FailNextWritesForTest(int errnoValue, int count) {
  g_failErrno = errnoValue;
  g_failCount = count;
}

void FailNextSyncsForTest(int errnoValue, int count) { FailNextFileSyncsForTest(errnoValue, count); }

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
  // Left unset (not a zeroed vector): a small file then touches only the
  // pages it fills.
  constexpr size_t kPiece = 65536;
  std::unique_ptr<char[]> buf(new char[kPiece]);
  for (;;) {
    ssize_t n = Trapped([&] { return ::read(fd, buf.get(), kPiece); });
    if (n == 0 || !each(std::string_view(buf.get(), static_cast<size_t>(n)))) break;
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

// Writes all bytes into the open file of a save; 0 or the errno.
int WriteAllInto(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = RawWrite(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) done += static_cast<size_t>(n);
    else if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

// The file a save onto `path` writes, by the one rule of every write.
std::string SaveTarget(const std::string& path) { return WriteTargetOf(path); }

// Replaces the file by way of a flushed temporary file in its directory, so
// the old contents stay whole until the new ones are on disk. Any failure
// removes the temporary file; Continue in the trap repeats the whole save.
bool WriteFileSafely(const std::string& path, const std::string& bytes, bool* directoryRefused) {
  if (directoryRefused) *directoryRefused = false;
  for (;;) {
    FileWrite w;
    int failure = OpenFileWrite(ExistingPathIgnoringCase(path), WriteWay::Replace, w);
    if (failure == ELOOP) {
      ErrorTrap(kAccessError);
      continue;
    }
    if (failure == 0 && w.special) {
      // A device or pipe is written into, never replaced by a regular file.
      const bool whole = WriteAllToDevice(w.fd, bytes);
      AbandonFileWrite(w);
      return whole;
    }
    if (failure == 0) failure = WriteAllInto(w.fd, bytes);
    if (failure == 0) failure = FinishFileWrite(w);
    else AbandonFileWrite(w);
    if (failure == 0) return true;
    // No file may be made in that directory: Continue would only fail again,
    // so a caller that can ask for another place is told instead.
    if (directoryRefused && w.tempRefused &&
        (failure == EACCES || failure == EPERM || failure == EROFS)) {
      *directoryRefused = true;
      return false;
    }
    ErrorTrap(ErrorNumberFor(failure));
  }
}

// Writes bytes at `offset` of an existing file; false when it does not exist.
bool WriteFileAt(const std::string& path, long offset, const std::string& bytes) {
  FileWrite w;
  for (;;) {
    const int failure = OpenFileWrite(ExistingPathIgnoringCase(path), WriteWay::Existing, w);
    if (failure == 0) break;
    if (failure == ENOENT || failure == ENOTDIR) return false;
    ErrorTrap(failure == ELOOP ? kAccessError : ErrorNumberFor(failure));
  }
  if (w.special) {
    WriteAllToDevice(w.fd, bytes);
    AbandonFileWrite(w);
    return true;
  }
  WriteAllAt(w.fd, bytes, static_cast<off_t>(offset < 0 ? 0 : offset));
  Trapped([&] { return RawSync(w.fd); });
  AbandonFileWrite(w);
  return true;
}

std::string SettingsFileValue(std::string_view fileName, std::string_view key) {
  std::string refused;
  return ValueFromSettingsFile(fileName, key, refused);
}

// The target of printer port `port`: environment, settings file, default file.
std::string PrinterPortTarget(int port, std::string* refused, std::string* refusal) {
  if (refused) refused->clear();
  if (refusal) refusal->clear();
  if (port < 1 || port > 3) port = 1;
  const std::string var = "COBALT_LPT" + std::to_string(port);
  if (const char* env = std::getenv(var.c_str()); env && *env) return env;
  std::string why;
  std::string fromFile =
      ValueFromSettingsFile(kPortSettingsFileName, "LPT" + std::to_string(port), why);
  if (!fromFile.empty()) return fromFile;
  const std::string fallback = "LPT" + std::to_string(port) + ".PRN";
  if (!why.empty()) {
    const std::string reason = std::string(kPortSettingsFileName) + " refused, " + why;
    if (refused) *refused = reason + "; using " + fallback + ".  Press a key";
    if (refusal) *refusal = reason;
  }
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
  for (;;) {
    FileWrite w;
    const int e = OpenFileWrite(p, WriteWay::Afresh, w);
    if (e == 0) {
      ch.fd = w.fd;
      break;
    }
    ActOnTermination();
    if (e == EINTR) continue;
    struct stat st;
    const bool fifo = ::stat(w.target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    std::string why;
    if (e == ELOOP)
      why = "a link that belongs to another user";
    else if (e == ENXIO && fifo)
      why = "nothing reads this pipe";
    else if (e == ENOENT && p.rfind("/dev/", 0) == 0)
      why = "no such device";
    else
      PrinterStatusOf(ch.target, &why);
    if (why.empty()) why = std::strerror(e);
    ch.problem = OpenProblem(ch, why);
    return ch;
  }
  ::fcntl(ch.fd, F_SETFL, ::fcntl(ch.fd, F_GETFL) | O_NONBLOCK);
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
    NoteCommandBeingFed(0);
  }
  if (channel.errorsFd >= 0) ::close(channel.errorsFd);
  channel.errorsFd = -1;
}

void SetDeviceWaitLimitForTest(int milliseconds) { SetStallLimitForTest(milliseconds); }

std::string SettingsDir;

std::string SettingsPath(std::string_view fileName) {
  if (SettingsDir.empty()) return std::string(fileName);
  std::string p = SettingsDir;
  if (p.back() != '/') p += '/';
  return p + std::string(fileName);
}
