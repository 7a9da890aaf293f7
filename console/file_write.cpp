// Opening files to write under one link rule, temporary files that never
// outlive a failure or a signal, and writes bounded by the stall limit.
#include "console/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "console/system.h"
#include "console/terminal_backend.h"

namespace {

constexpr int kMaxLinks = 40;              // as the kernel's own limit of links in a path
constexpr time_t kStaleTempSeconds = 300;  // a temporary file older than this is left over
constexpr const char* kTempMarker = ".cobalt-tmp-";
constexpr size_t kTempRandom = 6;          // the XXXXXX of mkostemp
constexpr int kDefaultStallMs = 30000;
constexpr int kSliceMs = 50;

int g_stallLimitMs = 0;  // 0: not yet read from the environment
int g_failSyncErrno = 0;
int g_failSyncCount = 0;

// The temporary files of writes under way (a job of many PNG pages has one
// a page), in slots that a signal handler can read: a slot's name is
// complete before it is marked used, and unmarked before it is freed.
constexpr int kMaxTemps = 1024;
char* g_temps[kMaxTemps];
volatile sig_atomic_t g_tempUsed[kMaxTemps];
volatile sig_atomic_t g_commandGroup = 0;

// Remembers a temporary file for removal by CleanUpUnfinishedWrites.
void NoteTemp(const std::string& path) {
  for (int i = 0; i < kMaxTemps; ++i)
    if (!g_tempUsed[i]) {
      std::free(g_temps[i]);
      g_temps[i] = ::strdup(path.c_str());
      if (g_temps[i]) g_tempUsed[i] = 1;
      return;
    }
}

// Forgets a temporary file that has been renamed or removed.
void ForgetTemp(const std::string& path) {
  for (int i = 0; i < kMaxTemps; ++i)
    if (g_tempUsed[i] && path == g_temps[i]) {
      g_tempUsed[i] = 0;
      std::free(g_temps[i]);
      g_temps[i] = nullptr;
    }
}

// Removes the write's temporary file and forgets it.
void RemoveTemp(FileWrite& w) {
  if (w.temp.empty()) return;
  ::unlink(w.temp.c_str());
  ForgetTemp(w.temp);
  w.temp.clear();
}

// `dir` and `part` joined with one "/" ("" stands for the current directory).
std::string Joined(const std::string& dir, const std::string& part) {
  if (dir.empty()) return part;
  return dir.back() == '/' ? dir + part : dir + "/" + part;
}

// The parts of a path between its "/"s, empty ones left out.
std::deque<std::string> PathParts(const std::string& path) {
  std::deque<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    if (slash > from) parts.push_back(path.substr(from, slash - from));
    from = slash + 1;
  }
  return parts;
}

// Whether a link may be followed: the user's own or root's.
bool TrustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The part of a target's name its temporary file carries: the whole name,
// cut where the marker and the random letters would not fit in one entry.
std::string TempStem(const std::string& name) {
  const size_t room = kMaxNameBytes - 1 - std::strlen(kTempMarker) - kTempRandom;
  return name.size() > room ? name.substr(0, room) : name;
}

// Removes the user's own temporary files of `name` in `dir` that writes
// killed half-way left behind: regular files of this program's temporary
// name, owned by the user and older than any write still under way could be.
void RemoveStaleTempFiles(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const time_t cutoff = ::time(nullptr) - kStaleTempSeconds;
  while (dirent* e = ::readdir(d)) {
    if (!IsTempFileNameOf(e->d_name, name)) continue;
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime < cutoff)
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// open(2), repeated after an interruption.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// The permission bits a new file gets under the process's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Opens the file itself: emptied or made new (Afresh), or as it is
// (Existing). 0 or the errno.
int OpenInPlace(FileWrite& w, WriteWay way, int noFollow) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    struct stat st;
    const bool found = ::lstat(w.target.c_str(), &st) == 0;
    int flags = O_WRONLY | noFollow;
    if (way == WriteWay::Existing) {
      if (!found) return ENOENT;
    } else if (found) {
      flags |= O_TRUNC;
    } else {
      flags |= O_CREAT | O_EXCL | O_NOFOLLOW;  // a new file, never through a name made meanwhile
    }
    w.fd = OpenRetrying(w.target, flags, 0666);
    if (w.fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Makes the temporary file beside the target (Replace, NewName). 0 or the errno.
int OpenTemp(FileWrite& w, WriteWay way) {
  struct stat st;
  if (::lstat(w.target.c_str(), &st) == 0) {
    if (way == WriteWay::NewName) return EEXIST;
    // A file that may not be written is not replaced behind its back (the
    // rename would succeed wherever the folder is writable).
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (::access(w.target.c_str(), W_OK) != 0) return errno;
    w.mode = st.st_mode & 07777;
  } else {
    w.mode = NewFileMode();
  }
  std::string dir, name;
  SplitDirAndName(w.target, dir, name);
  if (name.empty()) return EISDIR;
  RemoveStaleTempFiles(dir, name);
  std::string temp = Joined(dir == "." && w.target.find('/') == std::string::npos ? "" : dir,
                            "." + TempStem(name) + kTempMarker + std::string(kTempRandom, 'X'));
  int fd = -1;
  do fd = ::mkostemp(temp.data(), O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    w.tempRefused = true;
    return errno;
  }
  NoteTemp(temp);
  w.temp = temp;
  w.fd = fd;
  return 0;
}

// Flushes the folder of `path` to disk, so a rename in it is kept.
void SyncFolderOf(const std::string& path) {
  std::string dir, name;
  SplitDirAndName(path, dir, name);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// The signal handler of a run without a screen.
void EndRunOnSignal(int sig) {
  CleanUpUnfinishedWrites();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

// Walks the path part by part, putting each link's text in its place while
// the link's owner may be trusted; /proc's links name open files and are
// left to the kernel.
std::string WriteTargetOf(const std::string& path) {
  if (path.empty()) return path;
  std::deque<std::string> rest = PathParts(path);
  std::string done = path[0] == '/' ? "/" : "";
  int links = 0;
  while (!rest.empty()) {
    const std::string part = rest.front();
    rest.pop_front();
    if (part == ".") continue;
    const std::string next = Joined(done, part);
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    if (!TrustedOwner(st.st_uid) || ++links > kMaxLinks) return {};
    if (next.rfind("/proc/", 0) == 0) {
      done = next;
      continue;
    }
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink(next.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
    const std::string text(buf.data(), static_cast<size_t>(n));
    std::deque<std::string> parts = PathParts(text);
    rest.insert(rest.begin(), parts.begin(), parts.end());
    if (text[0] == '/') done = "/";
  }
  // A path without links is written as it was given.
  if (links == 0) return path;
  return done.empty() ? "." : done;
}

// Resolves the name by the link rule, then opens the device, the file itself or a temporary file beside it.
// O_TMPFILE where the file system has it, else a file removed at once.
int OpenScratchFile(int& fd) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp && *tmp ? tmp : "/tmp";
  fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return 0;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  std::string path = dir + "/.cobalt-k-scratch-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  ::unlink(path.c_str());
  return 0;
}

int OpenFileWrite(const std::string& path, WriteWay way, FileWrite& w) {
  w = FileWrite{};
  w.way = way;
  w.target = WriteTargetOf(path);
  if (w.target.empty()) return ELOOP;
  // The target holds no link of its own any more, except a /proc one.
  const int noFollow = w.target.rfind("/proc/", 0) == 0 ? 0 : O_NOFOLLOW;
  struct stat st;
  const bool found = ::stat(w.target.c_str(), &st) == 0;
  if (found && S_ISDIR(st.st_mode)) return EISDIR;
  if (found && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    // A device or pipe is written into, never replaced by a regular file.
    if (way == WriteWay::NewName) return EEXIST;
    w.fd = OpenRetrying(w.target, O_WRONLY | O_NONBLOCK | noFollow);
    if (w.fd < 0) return errno;
    w.special = true;
    return 0;
  }
  // A device under /dev is never made as a file.
  if (!found && w.target.rfind("/dev/", 0) == 0) return ENOENT;
  // A /proc link names a file some descriptor holds open (/dev/stdout
  // redirected to a file): written into in place, as a redirection would.
  if (noFollow == 0 && way == WriteWay::Replace) way = WriteWay::Afresh;
  if (way == WriteWay::Afresh || way == WriteWay::Existing) return OpenInPlace(w, way, noFollow);
  return OpenTemp(w, way);
}

// Gives a temporary file its mode, flushes it to disk and closes the file.
int FlushFileWrite(FileWrite& w) {
  if (w.fd < 0) return 0;
  int failure = 0;
  if (!w.temp.empty() && ::fchmod(w.fd, w.mode) != 0) failure = errno;
  if (failure == 0 && (!w.temp.empty() || w.way == WriteWay::Existing) && SyncFile(w.fd) != 0)
    failure = errno;
  if (::close(w.fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  w.fd = -1;
  if (failure != 0) RemoveTemp(w);
  return failure;
}

// Renames the temporary file over the target (links it for NewName) and flushes the folder.
int CommitFileWrite(FileWrite& w) {
  if (w.temp.empty()) return 0;
  int failure = 0;
  if (w.way == WriteWay::NewName) {
    // link() never replaces a name that exists.
    if (::link(w.temp.c_str(), w.target.c_str()) != 0) failure = errno;
    RemoveTemp(w);
  } else {
    while (::rename(w.temp.c_str(), w.target.c_str()) != 0)
      if (errno != EINTR) {
        failure = errno;
        break;
      }
    if (failure != 0) RemoveTemp(w);
    ForgetTemp(w.temp);
    w.temp.clear();
  }
  if (failure == 0) SyncFolderOf(w.target);
  return failure;
}

// Flushes, then commits.
int FinishFileWrite(FileWrite& w) {
  const int failure = FlushFileWrite(w);
  return failure != 0 ? failure : CommitFileWrite(w);
}

// Closes the file and removes its temporary file.
void AbandonFileWrite(FileWrite& w) {
  if (w.fd >= 0) ::close(w.fd);
  w.fd = -1;
  RemoveTemp(w);
}

// "." + the cut name + the marker + six letters or digits.
bool IsTempFileNameOf(const std::string& name, const std::string& target) {
  const std::string prefix = "." + TempStem(target) + kTempMarker;
  if (name.size() != prefix.size() + kTempRandom || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes every noted temporary file and kills the command being fed (async-signal-safe).
void CleanUpUnfinishedWrites() {
  for (int i = 0; i < kMaxTemps; ++i)
    if (g_tempUsed[i]) {
      ::unlink(g_temps[i]);
      g_tempUsed[i] = 0;
    }
  if (const pid_t group = g_commandGroup; group > 0) {
    ::kill(-group, SIGKILL);
    g_commandGroup = 0;
  }
}

// Remembers the process group a write feeds.
void NoteCommandBeingFed(pid_t group) { g_commandGroup = group; }

// Installs the handler that cleans up and ends the run on every termination signal.
void CleanUpWritesOnSignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = EndRunOnSignal;
  for (int sig : TerminationSignals()) ::sigaction(sig, &sa, nullptr);
}

// The stall limit: COBALT_STALL_LIMIT_MS when it holds a sane number, else 30 s.
int StallLimitMs() {
  if (g_stallLimitMs == 0) {
    g_stallLimitMs = kDefaultStallMs;
    if (const char* env = std::getenv("COBALT_STALL_LIMIT_MS"); env && *env) {
      char* end = nullptr;
      const long ms = std::strtol(env, &end, 10);
      if (end && *end == 0 && ms > 0 && ms <= 24L * 3600 * 1000) g_stallLimitMs = static_cast<int>(ms);
    }
  }
  return g_stallLimitMs;
}

// Sets the limit for a test; 0 reads it from the environment again.
void SetStallLimitForTest(int milliseconds) { g_stallLimitMs = milliseconds > 0 ? milliseconds : 0; }

// fsync(2) unless a test asked for a failure.
int SyncFile(int fd) {
  if (g_failSyncCount > 0) {
    --g_failSyncCount;
    errno = g_failSyncErrno;
    return -1;
  }
  return ::fsync(fd);
}

// Makes the next SyncFile calls fail.
void FailNextFileSyncsForTest(int errnoValue, int count) {
  g_failSyncErrno = errnoValue;
  g_failSyncCount = count;
}

// Writes without blocking, polling in slices; the limit starts again after every byte that goes.
int WriteWithinStallLimit(int fd, std::string_view bytes, size_t& done) {
  using Clock = std::chrono::steady_clock;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto deadline = Clock::now() + std::chrono::milliseconds(StallLimitMs());
  done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      deadline = Clock::now() + std::chrono::milliseconds(StallLimitMs());
      continue;
    }
    const int e = n < 0 ? errno : EAGAIN;
    if (PendingTerminationSignal()) return EINTR;
    if (e == EINTR) continue;
    if (e != EAGAIN && e != EWOULDBLOCK) return e;
    if (Clock::now() >= deadline) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, kSliceMs);
  }
  return 0;
}
