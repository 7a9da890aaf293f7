// The form file's number lock: flock on the file, the number read from disk
// under it, the header's sequence field rewritten in place.
#include "model/form_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "model/file_io.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/program_state.h"

namespace {

constexpr size_t kRecord = 48;
constexpr size_t kSequenceAt = 21, kSequenceWidth = 10;
constexpr const char kMagic[] = "C~K Form";
constexpr int kDefaultWaitSeconds = 60;

int g_failNextRewrite = 0;  // test hook: errno of the next rewrite to fail

// The text without trailing blanks.
std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Reads up to 48 bytes from the start of an open file (fewer for a short file).
std::string ReadRecord(int fd) {
  char buffer[kRecord];
  ssize_t n = 0;
  do n = ::pread(fd, buffer, sizeof buffer, 0);
  while (n < 0 && errno == EINTR);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The validated sequence field of a header record.
std::string NumberOf(const std::string& record) {
  FormHeader header;
  header.SequenceNumber = record.size() >= kSequenceAt + kSequenceWidth
                              ? record.substr(kSequenceAt, kSequenceWidth)
                              : std::string();
  ValidateSequenceNumber(header);
  return header.SequenceNumber;
}

// What kind of character a sequence position holds, for comparing shapes.
int ShapeOf(unsigned char c) {
  if (c >= '0' && c <= '9') return -1;
  if (c >= 'A' && c <= 'Z') return -2;
  if (c >= 'a' && c <= 'z') return -3;
  return c;
}

// Whether an open file and the path still name the same file.
bool SameFile(int fd, const std::string& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Why a file cannot be opened for writing, in the words of the messages.
std::string RefusalText(int e) {
  if (e == EACCES || e == EPERM || e == EROFS || e == ETXTBSY) return "read-only";
  return std::strerror(e);
}

// Opens the form file for the lock: -1 with `outcome` and `why` set when
// it cannot be.
int OpenForLock(const std::string& target, bool forRewrite, LockOutcome& outcome,
                std::string& why) {
  const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  for (;;) {
    int fd = ::open(target.c_str(), (forRewrite ? O_RDWR : O_RDONLY) | flags);
    struct stat st;
    // A file whose mode lets no one write is read-only for every user, as
    // a save treats it.
    if (fd >= 0 && forRewrite && ::fstat(fd, &st) == 0 && (st.st_mode & 0222) == 0) {
      ::close(fd);
      fd = -1;
      errno = EACCES;
    }
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    const int e = errno;
    outcome = e == ENOENT ? LockOutcome::NoFile : LockOutcome::Refused;
    why = RefusalText(e);
    if (outcome == LockOutcome::Refused && forRewrite) {
      // A file that keeps no number (a text file) is never rewritten, so it
      // may well be read-only.
      const int readOnly = ::open(target.c_str(), O_RDONLY | flags);
      if (readOnly >= 0) {
        const bool numbered = HasFormMagic(ReadRecord(readOnly));
        ::close(readOnly);
        if (!numbered) outcome = LockOutcome::NoFile;
      }
    }
    return -1;
  }
}

}  // namespace

bool HasFormMagic(const std::string& bytes) {
  if (bytes.size() < 9) return false;
  return TrimRight(bytes.substr(0, 9)) == kMagic;
}

// Opens, locks and reads the form file; see form_lock.h.
LockOutcome LockFormNumber(const std::string& diskPath, bool forRewrite, const LockWait& wait,
                           FormNumberLock& lock, std::string& why) {
  lock = FormNumberLock{};
  why.clear();
  int waited = 0;
  for (;;) {
    const std::string target = SaveTarget(ExistingPathIgnoringCase(diskPath));
    if (target.empty()) {
      why = "reached through another user's link";
      return LockOutcome::Refused;
    }
    LockOutcome outcome = LockOutcome::Locked;
    const int fd = OpenForLock(target, forRewrite, outcome, why);
    if (fd < 0) return outcome;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      why = "not a regular file";
      return LockOutcome::Refused;
    }
    bool held = false;
    while (!held) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = true;
      } else if (errno == EWOULDBLOCK) {
        if (!wait || !wait(waited++)) {
          ::close(fd);
          return LockOutcome::GaveUp;
        }
      } else if (errno != EINTR) {
        // A file system without locks: the number is still read now.
        break;
      }
    }
    // A save that replaced the file while this run waited left the lock on
    // the old one: start again on the file the path names now.
    if (!SameFile(fd, target)) {
      ::close(fd);
      continue;
    }
    lock.fd = fd;
    lock.path = target;
    lock.record = ReadRecord(fd);
    lock.numbered = HasFormMagic(lock.record) && lock.record.size() >= kSequenceAt + kSequenceWidth;
    if (lock.numbered) lock.diskNumber = NumberOf(lock.record);
    return LockOutcome::Locked;
  }
}

// Rewrites the locked header's sequence field; see form_lock.h.
bool RewriteLockedNumber(FormNumberLock& lock, const std::string& number) {
  if (lock.fd < 0 || !lock.numbered) {
    errno = EBADF;
    return false;
  }
  std::string stored = LargerSequence(number, lock.diskNumber);
  stored.resize(kSequenceWidth, ' ');
  if (g_failNextRewrite != 0) {
    errno = g_failNextRewrite;
    g_failNextRewrite = 0;
    return false;
  }
  size_t done = 0;
  while (done < stored.size()) {
    const ssize_t n = ::pwrite(lock.fd, stored.data() + done, stored.size() - done,
                               static_cast<off_t>(kSequenceAt + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(lock.fd) != 0 && errno != EINVAL) return false;
  lock.record.replace(kSequenceAt, kSequenceWidth, stored);
  lock.diskNumber = stored;
  lock.rewritten = true;
  return true;
}

void UnlockFormNumber(FormNumberLock& lock) {
  if (lock.fd >= 0) {
    ::flock(lock.fd, LOCK_UN);
    ::close(lock.fd);
  }
  lock.fd = -1;
}

// The larger of two numbers of one shape, `own` otherwise.
std::string LargerSequence(const std::string& own, const std::string& disk) {
  const std::string a = TrimRight(own), b = TrimRight(disk);
  if (b.empty() || a.size() != b.size()) return own;
  for (size_t i = 0; i < a.size(); ++i) {
    const int sa = ShapeOf(static_cast<unsigned char>(a[i]));
    if (sa != ShapeOf(static_cast<unsigned char>(b[i]))) return own;
  }
  // Same shape: counting order is the order of the characters from the left.
  return b > a ? disk : own;
}

std::string SequenceOnDisk(const std::string& diskPath) {
  if (diskPath.empty()) return {};
  const std::string target = SaveTarget(ExistingPathIgnoringCase(diskPath));
  if (target.empty()) return {};
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st;
  std::string record;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) record = ReadRecord(fd);
  ::close(fd);
  return HasFormMagic(record) ? NumberOf(record) : std::string();
}

int LockWaitSeconds() {
  const char* text = std::getenv("COBALT_LOCK_WAIT");
  if (!text || !*text) return kDefaultWaitSeconds;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (*end != '\0' || seconds < 0) return kDefaultWaitSeconds;
  return seconds > 86400 ? 86400 : static_cast<int>(seconds);
}

void FailNextRewriteForTest(int errnoValue) { g_failNextRewrite = errnoValue; }

// Takes the lock on the open form's file and the larger number; see form_lock.h.
LockOutcome BeginNumbering(const LockWait& wait, NumberingRun& run, std::string& why) {
  run = NumberingRun{};
  ValidateSequenceNumber();
  if (form.FormFileName.empty()) {
    run.startNumber = form.Header.SequenceNumber;
    return LockOutcome::NoFile;
  }
  // Asked before the lock: the rewrite under it changes the stamp.
  run.unchangedBefore = DiskFileUnchanged();
  const LockOutcome outcome = LockFormNumber(OpenFormDiskPath(), true, wait, run.lock, why);
  run.locked = outcome == LockOutcome::Locked;
  if (run.locked && run.lock.numbered)
    form.Header.SequenceNumber = LargerSequence(form.Header.SequenceNumber, run.lock.diskNumber);
  run.startNumber = form.Header.SequenceNumber;
  return outcome;
}

bool KeepNumbers(NumberingRun& run) {
  if (!run.locked || !run.lock.numbered) return true;
  if (TrimRight(form.Header.SequenceNumber) == TrimRight(run.lock.diskNumber)) return true;
  return RewriteLockedNumber(run.lock, form.Header.SequenceNumber);
}

void EndNumbering(NumberingRun& run) {
  const bool rewritten = run.lock.rewritten;
  UnlockFormNumber(run.lock);
  run.lock = FormNumberLock{};
  run.locked = false;
  if (rewritten && run.unchangedBefore) RememberDiskStamp();
}

NumberingGuard::~NumberingGuard() { EndNumbering(run); }

bool OpenFormStampsNumbers(const std::string& seqCode) {
  if (seqCode.empty()) return false;
  auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  std::string code;
  for (char c : seqCode) code += upper(c);
  const int rows = std::min(form.FormRows, kMaxFormRows);
  for (int r = 1; r <= rows; ++r) {
    std::string row;
    for (int c = 1; c <= kGridCols; ++c) row += upper(static_cast<char>(form.FormGrid[r][c]));
    if (row.find(code) != std::string::npos) return true;
  }
  return false;
}

std::string CannotUpdateMessage(const std::string& formName, const std::string& why) {
  return formName + " cannot be updated (" + why +
         "): its sequence numbers would repeat. Copy the form to a folder you may write into.";
}

std::string RecoveryFormBytes() {
  const std::string own = form.Header.SequenceNumber;
  if (!form.FormFileName.empty())
    form.Header.SequenceNumber = LargerSequence(own, SequenceOnDisk(OpenFormDiskPath()));
  std::string bytes = FormFileBytes();
  form.Header.SequenceNumber = own;
  return bytes;
}
