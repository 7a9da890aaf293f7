// File and printer-port wrappers whose failed system calls go to the error trap.
#include "model/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "console/system.h"
#include "model/settings.h"

namespace {

constexpr int kAccessError = 70;          // the trap's "permission denied"
constexpr time_t kStaleTempSeconds = 300;  // a save's temporary file older than this is left over

int g_failErrno = 0;
int g_failCount = 0;
int g_failSyncErrno = 0;
int g_failSyncCount = 0;
std::string g_unfinishedTemp;  // temporary file of a save under way

// Runs a system call until it succeeds: EINTR repeats it at once, any other
// failure goes to the trap and Continue repeats it. With `missingOk`, a file
// that does not exist (ENOENT, ENOTDIR) returns the failure instead.
template <class Call>
auto Trapped(Call call, bool missingOk = false) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0) return result;
    int e = errno;
    if (e == EINTR) continue;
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

// Writes all bytes; each failed write goes to the trap, Continue writes the
// rest again.
void WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = Trapped([&] { return RawWrite(fd, bytes.data() + done, bytes.size() - done); });
    done += static_cast<size_t>(n);
  }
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

// Reads the port settings file: the target on its "LPTn=" line, or empty.
std::string PortFromSettingsFile(int port, bool& trusted) {
  trusted = false;
  std::string path = ExistingPathIgnoringCase(SettingsPath(kPortSettingsFileName));
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  trusted = st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  std::ifstream in(path);
  std::string line;
  const std::string key = "LPT" + std::to_string(port) + "=";
  while (std::getline(in, line)) {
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

// Starts `/bin/sh -c command` reading from a pipe; the write end is returned
// (its output goes to /dev/null so it cannot disturb the screen).
int StartPrintCommand(const std::string& command, int& childPid) {
  int fds[2];
  Trapped([&] { return ::pipe2(fds, O_CLOEXEC); });
  pid_t pid = Trapped([&] { return static_cast<int>(::fork()); });
  if (pid == 0) {
    ::dup2(fds[0], 0);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  childPid = pid;
  // A command that ends early makes writes fail with EPIPE instead of a signal.
  std::signal(SIGPIPE, SIG_IGN);
  return fds[1];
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
  const std::string p = ExistingPathIgnoringCase(path);
  int fd = Trapped([&] { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }, true);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = Trapped([&] { return ::read(fd, buf, sizeof buf); });
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// Reads up to `count` bytes from `offset`; false when the file does not exist.
bool ReadFileAt(const std::string& path, long offset, long count, std::string& bytes) {
  bytes.clear();
  if (offset < 0 || count < 0) return true;
  const std::string p = ExistingPathIgnoringCase(path);
  int fd = Trapped([&] { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }, true);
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
                        const std::string& target, mode_t mode, const std::string& bytes) {
  std::string temp = (dir == "/" ? std::string("/") : dir + "/") + "." + TempStem(name) + ".XXXXXX";
  int fd = -1;
  do fd = ::mkostemp(temp.data(), O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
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
bool WriteFileSafely(const std::string& path, const std::string& bytes) {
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
      int fd = Trapped([&] { return ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); });
      WriteAll(fd, bytes);
      ::close(fd);
      return true;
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
    const int failure = SaveThroughTempFile(dir, name, target, mode, bytes);
    if (failure == 0) break;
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
std::string PrinterPortTarget(int port) {
  if (port < 1 || port > 3) port = 1;
  const std::string var = "COBALT_LPT" + std::to_string(port);
  if (const char* env = std::getenv(var.c_str()); env && *env) return env;
  bool trusted = false;
  std::string fromFile = PortFromSettingsFile(port, trusted);
  if (!fromFile.empty() && (fromFile[0] != '|' || trusted)) return fromFile;
  return "LPT" + std::to_string(port) + ".PRN";
}

// Opens the port's target for one job: a command's input, or a file or
// device opened afresh.
PrinterChannel OpenPrinterPort(int port) {
  PrinterChannel ch;
  ch.port = (port < 1 || port > 3) ? 1 : port;
  ch.target = PrinterPortTarget(ch.port);
  if (!ch.target.empty() && ch.target[0] == '|') {
    ch.fd = StartPrintCommand(ch.target.substr(1), ch.childPid);
    return ch;
  }
  const std::string p = ExistingPathIgnoringCase(ch.target);
  if (p.rfind("/dev/", 0) == 0) {
    // A device is opened as it is, never created as a file; one that is not
    // there (a printer switched off or unplugged) is unavailable and can be
    // tried again.
    for (;;) {
      ch.fd = ::open(p.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (ch.fd >= 0) return ch;
      int e = errno;
      if (e == EINTR) continue;
      ErrorTrap(e == ENOENT || e == ENOTDIR ? 68 : ErrorNumberFor(e));
    }
  }
  ch.fd = Trapped([&] {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  });
  return ch;
}

// Sends bytes to an open port.
void WritePrinter(PrinterChannel& channel, std::string_view bytes) {
  if (channel.fd < 0) return;
  WriteAll(channel.fd, bytes);
}

// Closes the port; for a command, waits until it has taken the whole job.
void ClosePrinterPort(PrinterChannel& channel) {
  if (channel.fd >= 0) ::close(channel.fd);
  channel.fd = -1;
  if (channel.childPid > 0) {
    int status = 0;
    while (::waitpid(channel.childPid, &status, 0) < 0 && errno == EINTR) {
    }
    channel.childPid = -1;
  }
}
