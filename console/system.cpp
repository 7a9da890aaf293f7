// System services on Linux: file and directory queries (wildcards and names
// matched without regard to case), path checks, printer status, timing and
// sound, weekdays and small text helpers.
#include "console/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <linux/lp.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <ctime>

#include "console/console.h"
#include "console/cp437.h"
#include "console/console_state.h"

namespace {

// ASCII lower case; other bytes stay as they are.
unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Glob match of "*" and "?" without regard to case.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Wildcard match as the PC does it: a pattern ending in ".*" also matches a
// name without an extension ("*.*" matches every file).
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

// Whether the path names an existing file system entry.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Whether the path names a regular file (following links).
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Splits a wildcard spec into its directory ("." when none) and name pattern.
void SplitSpec(std::string_view spec, std::string& dir, std::string& pattern) {
  SplitDirAndName(NativePath(spec), dir, pattern);
  dir = ResolvePathIgnoringCase(dir);
}

// The names of the directory last read for a case-blind look-up or a file
// match, kept while the directory is unchanged, so that several look-ups
// (the settings files at start-up, a form and its picture) read it once.
struct DirectoryNames {
  std::string dir;
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
  bool settled = false;  // read when the change lay well in the past
  std::vector<std::string> names;
};

// How many FolderListingsHeld live.
int g_listingsHeld = 0;

// How long after its last change a directory's listing is not kept: a
// change within the same tick of the file system's clock would not show in
// its time.
constexpr time_t kSettledSeconds = 2;

// The names in `dir` (ending in '/'), from the kept listing while the
// directory's identity and change time are those it was read at and that
// time lay well in the past when it was read (or a FolderListingsHeld
// lives); false when the directory cannot be read.
bool NamesIn(const std::string& dir, const std::vector<std::string>*& names) {
  static DirectoryNames kept;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return false;
  const bool settled = ::time(nullptr) - st.st_mtim.tv_sec > kSettledSeconds;
  const bool same = kept.dir == dir && kept.device == st.st_dev && kept.inode == st.st_ino &&
                    kept.changed.tv_sec == st.st_mtim.tv_sec &&
                    kept.changed.tv_nsec == st.st_mtim.tv_nsec;
  if (same && (kept.settled || g_listingsHeld > 0)) {
    names = &kept.names;
    return true;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  DirectoryNames read{dir, st.st_dev, st.st_ino, st.st_mtim, settled, {}};
  while (dirent* e = readdir(d)) read.names.emplace_back(e->d_name);
  closedir(d);
  kept = std::move(read);
  names = &kept.names;
  return true;
}

// Names of the files (not directories) in the directory of `spec` that match
// its pattern, in directory order; empty when the directory cannot be read.
std::vector<std::string> MatchingFiles(std::string_view spec) {
  std::vector<std::string> names;
  std::string dir, pattern;
  SplitSpec(spec, dir, pattern);
  if (pattern.empty()) return names;
  const std::vector<std::string>* entries = nullptr;
  const std::string base = dir.empty() ? "./" : dir.back() == '/' ? dir : dir + "/";
  if (!NamesIn(base, entries)) return names;
  for (const std::string& name : *entries) {
    if (name == "." || name == ".." || !WildcardMatch(pattern, name)) continue;
    if (IsRegularFile(dir + "/" + name)) names.push_back(name);
  }
  return names;
}

// Converts the PC status register of a parallel port (as Linux reads it) to
// the PC status byte: acknowledge and error are active low on the wire.
int StatusByteFromRegister(int reg) { return ((reg & 0xF8) ^ 0x48) & 0xFF; }

}  // namespace

FolderListingsHeld::FolderListingsHeld() { ++g_listingsHeld; }
FolderListingsHeld::~FolderListingsHeld() { --g_listingsHeld; }

// The path with "\" read as "/" and a leading drive prefix ("A:") dropped,
// since the one file tree has no drives.
std::string NativePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.size() >= 2 && out[1] == ':' && std::isalpha(static_cast<unsigned char>(out[0]))) out.erase(0, 2);
  return out;
}

// The path with each part that does not exist as written replaced by an
// entry of its directory that differs only in case; parts that match nothing
// are kept as written.
std::string ResolvePathIgnoringCase(std::string_view path) {
  std::string p = NativePath(path);
  if (p.empty() || Exists(p)) return p;
  std::string out = p[0] == '/' ? "/" : "";
  size_t i = 0;
  bool resolving = true;
  while (i < p.size()) {
    size_t end = p.find('/', i);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(i, end - i);
    i = end + 1;
    if (part.empty()) continue;
    if (resolving && !Exists(out + part)) {
      std::string found = ExistingNameIgnoringCase(out.empty() ? "." : out, part);
      if (found == part) resolving = false;
      part = found;
    }
    out += part;
    if (end < p.size()) out += '/';
  }
  return out;
}

// -1 when at least one file matches `spec`, else 0. A name without
// wildcards that exists as written needs no look at its folder.
int FileExists(std::string_view spec) {
  if (spec.find_first_of("*?") == std::string_view::npos && IsRegularFile(NativePath(spec))) return -1;
  return MatchingFiles(spec).empty() ? 0 : -1;
}

// The number of files matching `spec`.
int CountFiles(std::string_view spec) { return static_cast<int>(MatchingFiles(spec).size()); }

// Stores the matching names into names[1..], each padded with spaces to the
// element's present length (a longer name is stored whole).
void ListFiles(std::string_view spec, std::vector<std::string>& names) {
  std::vector<std::string> found = MatchingFiles(spec);
  for (size_t i = 0; i < found.size() && i + 1 < names.size(); ++i) {
    std::string& slot = names[i + 1];
    size_t width = std::max<size_t>(slot.size(), 12);
    slot = found[i];
    if (slot.size() < width) slot.append(width - slot.size(), ' ');
  }
}

// Sorts names[1..n] byte by byte (unsigned; a prefix comes first).
void SortStrings(std::vector<std::string>& names, int n, int descending) {
  if (names.empty()) return;
  n = std::min(n, static_cast<int>(names.size()) - 1);
  if (n < 2) return;
  auto first = names.begin() + 1, last = names.begin() + 1 + n;
  if (descending) std::sort(first, last, std::greater<std::string>());
  else std::sort(first, last);
}

// The one file tree counts as drive C.
int CurrentDrive() { return 'C'; }

// The working directory as an absolute path ending in "/" ("/" for the
// root), whatever drive letter is named; the empty text when it cannot be
// read.
std::string CurrentDir(std::string_view drive) {
  std::vector<char> buf(4096);
  if (!getcwd(buf.data(), buf.size())) return {};
  std::string dir = buf.data();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Why `name` cannot be a file's path and name on Linux, or the empty text
// when it can: every name the system allows is taken (blanks, several dots,
// "+ , ; = [ ]", any letter); "\\" counts as "/", which parts the folders.
std::string NameRefusal(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.find('\0') != std::string_view::npos) return "a name cannot hold the character NUL";
  if (name.size() > static_cast<size_t>(kMaxPathBytes))
    return "the name is longer than " + std::to_string(kMaxPathBytes) + " bytes";
  const char last = name.back();
  if (last == '/' || last == '\\') return "a name cannot end with \"/\", which parts folders";
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '/' && name[i] != '\\') continue;
    const std::string_view part = name.substr(start, i - start);
    if (part.size() > static_cast<size_t>(kMaxNameBytes))
      return "\"" + std::string(part.substr(0, 20)) + "...\" is longer than " +
             std::to_string(kMaxNameBytes) + " bytes";
    if (i == name.size() && (part == "." || part == ".."))
      return "\"" + std::string(part) + "\" names a folder, not a file";
    start = i + 1;
  }
  return {};
}

// -1 when `name` is a path and file name Linux allows (NameRefusal says
// why not), else 0.
int ValidPath(std::string_view name) { return NameRefusal(name).empty() ? -1 : 0; }

// Reads up to `count` bytes from an open file descriptor; the number read,
// or -1 for a read error or a count of 0 or less.
int ReadBytes(int handle, void* buffer, int count) {
  if (count <= 0 || !buffer) return -1;
  for (;;) {
    ssize_t n = read(handle, buffer, static_cast<size_t>(count));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

// The entry of `dir` that equals `name` without regard to case (the exact
// spelling first), or `name` itself when none does.
std::string ExistingNameIgnoringCase(const std::string& dir, const std::string& name) {
  std::string base = dir.empty() ? "." : dir;
  if (!base.empty() && base.back() != '/') base += '/';
  if (name.empty() || Exists(base + name)) return name;
  const std::vector<std::string>* names = nullptr;
  if (!NamesIn(base, names)) return name;
  for (const std::string& entry : *names)
    if (SameNameIgnoringCase(entry, name)) return entry;
  return name;
}

namespace {

// Whether group `gid` is the user's private group: the user's primary group,
// named as the user, with no other member.
bool IsPrivateGroup(gid_t gid) {
  const passwd* pw = getpwuid(getuid());
  if (!pw || pw->pw_gid != gid) return false;
  const std::string user = pw->pw_name;
  const group* gr = getgrgid(gid);
  if (!gr || user != gr->gr_name) return false;
  for (char** m = gr->gr_mem; m && *m; ++m)
    if (user != *m) return false;
  return true;
}

// Why another user could change what a file with this status holds; empty
// when only the user (and root) can.
std::string WritableByOthers(const struct stat& st, bool isDirectory) {
  if (st.st_uid != getuid() && st.st_uid != 0)
    return isDirectory ? "its folder is not yours" : "it is not yours";
  if (isDirectory && (st.st_mode & S_ISVTX)) return {};
  if (st.st_mode & S_IWOTH) return isDirectory ? "others can write its folder" : "others can write it";
  if ((st.st_mode & S_IWGRP) && !IsPrivateGroup(st.st_gid))
    return isDirectory ? "its group can write its folder" : "its group can write it";
  return {};
}

// The directory part of a path for the trust rule ("." when it has none).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a "|command" names a program that cannot be found: its first word,
// when it is a plain program name, is neither a shell built-in nor a file
// that can be run (on PATH when it has no "/"). Anything the check cannot
// read (quotes, assignments, redirections) counts as found.
std::string MissingCommand(const std::string& command) {
  size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return "no command given";
  size_t end = command.find_first_of(" \t;|&<>()", start);
  std::string word = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
  for (unsigned char c : word)
    if (!std::isalnum(c) && !std::strchr("._-+/", c)) return {};
  static const char* const kBuiltins[] = {
      "exec", "eval", "cd", "command", "echo", "printf", "read", "set", "test", "true",
      "false", "trap", "wait", "exit", "export", "ulimit", "umask", "if", "for", "while",
      "until", "case", "time", "nice", "env", "."};
  for (const char* b : kBuiltins)
    if (word == b) return {};
  auto runnable = [](const std::string& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0;
  };
  if (word.find('/') != std::string::npos) return runnable(word) ? "" : word + ": command not found";
  const char* env = std::getenv("PATH");
  std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  while (from <= path.size()) {
    size_t colon = path.find(':', from);
    if (colon == std::string::npos) colon = path.size();
    std::string dir = path.substr(from, colon - from);
    if (runnable((dir.empty() ? std::string(".") : dir) + "/" + word)) return {};
    from = colon + 1;
  }
  return word + ": command not found";
}

// Why a file target cannot take a print job (a folder's problem names the
// folder); empty when it can. `path` does not exist or is not a device.
std::string FileTargetProblem(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
  }
  if (path.rfind("/dev/", 0) == 0) return "no such device";
  std::string dir = DirectoryOf(path);
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dir + ": no such folder";
  if (access(dir.c_str(), W_OK) != 0) return dir + ": " + std::strerror(errno);
  return {};
}

}  // namespace

// Opens a file the program takes instructions from, without following a
// link and without waiting on a pipe; refuses it (with the reason) unless
// only the user can change it.
int OpenTrustedFile(const std::string& path, int flags, std::string& problem) {
  problem.clear();
  int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) problem = "it is a link";
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISLNK(st.st_mode)) {
    problem = "it is a link";
  } else if (!S_ISREG(st.st_mode)) {
    problem = "it is not a plain file";
  } else {
    problem = WritableByOthers(st, false);
    struct stat dir;
    if (problem.empty() && stat(DirectoryOf(path).c_str(), &dir) == 0)
      problem = WritableByOthers(dir, true);
  }
  if (problem.empty()) return fd;
  close(fd);
  return -1;
}

// Status byte of a printer target: a parallel-port device reports its real
// status, other character devices that cannot report, pipes with a reader,
// writable files and commands that can be found are ready (0x90); a target
// that cannot be opened (a missing device or folder, a pipe nobody reads, a
// command that is not there) reports an I/O error and busy (0x08), and why.
int PrinterStatusOf(const std::string& target, std::string* problem) {
  std::string why;
  int status = 0x90;
  if (target.empty()) {
    why = "no printer target";
  } else if (target[0] == '|') {
    why = MissingCommand(target.substr(1));
  } else {
    std::string path = ResolvePathIgnoringCase(target);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))) {
      why = FileTargetProblem(path);
    } else {
      int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 && S_ISCHR(st.st_mode))
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        why = errno == ENXIO && S_ISFIFO(st.st_mode) ? "nothing reads this pipe"
                                                     : std::strerror(errno);
      } else {
        int reg = 0;
        if (!S_ISCHR(st.st_mode)) {
        } else if (ioctl(fd, LPGETSTATUS, &reg) == 0) {
          status = StatusByteFromRegister(reg);
        } else if (ioctl(fd, PPCLAIM) == 0) {
          unsigned char r = 0;
          if (ioctl(fd, PPRSTATUS, &r) == 0) status = StatusByteFromRegister(r);
          ioctl(fd, PPRELEASE);
        }
        close(fd);
      }
    }
  }
  if (!why.empty()) status = 0x08;
  if (problem) *problem = why;
  return status;
}

// Status byte of parallel port 1-3 at its default target: the path in
// COBALT_LPTn, else the file LPTn.PRN (ready). Other ports report busy.
int PrinterStatus(int port) {
  if (port < 1 || port > 3) return 0x08;
  std::string var = "COBALT_LPT" + std::to_string(port);
  const char* target = std::getenv(var.c_str());
  if (target && *target) return PrinterStatusOf(target);
  return 0x90;
}

// Waits `ticks` clock ticks on the backend's clock (the screen is shown
// first); input that arrives meanwhile is taken in and stays pending. With
// no backend there is nothing to wait for.
void Delay(long ticks) {
  if (ticks <= 0 || !Backend()) return;
  long deadline = Ticks() + ticks;
  while (Ticks() < deadline) {
    Flush();
    console_detail::Pump(true, deadline);
  }
}

// A tone: rings the bell (once between two waits for input) and goes on at
// once; below 37 Hz nothing. The duration is not waited for.
void Sound(int frequency, long ticks) {
  if (frequency < 37) return;
  RingBell();
}

// Weekday 1 (Sunday) .. 7 (Saturday) of a month-day-year text ("05-25-92",
// "05/25/1992", "052592"), 0 for a text shorter than 6 characters or a date
// the PC calendar (1980-2099) does not hold. Trailing blanks are ignored.
int DayOfWeek(std::string_view date) {
  if (date.size() < 6) return 0;
  std::string text = TrimSpacesAndNuls(date);
  size_t pos = 0;
  auto digits = [&](size_t n, int& value) {
    if (pos + n > text.size()) return false;
    value = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = text[pos + i];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    pos += n;
    return true;
  };
  auto separator = [&] {
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '/')) ++pos;
  };
  int month = 0, day = 0, year = 0;
  if (!digits(2, month)) return 0;
  separator();
  if (!digits(2, day)) return 0;
  separator();
  size_t yearDigits = text.size() - pos;
  if (yearDigits != 2 && yearDigits != 4) return 0;
  if (!digits(yearDigits, year)) return 0;
  if (yearDigits == 2) year += 1900;
  else if (year / 100 != 19) year = 2000 + year % 100;
  if (year < 1980 || year > 2099 || month < 1 || month > 12) return 0;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int monthDays = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > monthDays) return 0;
  static constexpr int kOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int y = month < 3 ? year - 1 : year;
  return (y + y / 4 - y / 100 + y / 400 + kOffset[month - 1] + day) % 7 + 1;
}

// The text without leading and trailing spaces and zero bytes.
std::string TrimSpacesAndNuls(std::string_view text) {
  size_t first = text.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(std::string_view(" \0", 2));
  return std::string(text.substr(first, last - first + 1));
}

namespace {

// Characters that print nothing yet change how a line reads: format and
// direction controls, line and paragraph separators, tags.
bool NonPrinting(char32_t c) {
  return c == 0xAD || c == 0x61C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F) ||
         (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF);
}

// The UTF-8 character at the start of `text`: its code and length; length 0
// when the bytes are no well-formed character.
size_t DecodeUtf8(std::string_view text, char32_t& code) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = b(0);
  size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                  : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || length > text.size()) return 0;
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b(i) & 0x3F);
  }
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// A code as an escape: "\x1b" up to 255, "\u202e" above.
std::string Escape(unsigned value, bool wide) {
  char buf[16];
  std::snprintf(buf, sizeof buf, wide ? "\\u%04x" : "\\x%02x", value);
  return buf;
}

}  // namespace

// Up to kMessageValueChars characters, escapes for what does not print,
// "…" when cut.
std::string ShownForMessage(std::string_view text) {
  std::string out;
  size_t chars = 0;
  while (!text.empty()) {
    if (chars == kMessageValueChars) {
      out += "\xE2\x80\xA6";  // …
      break;
    }
    char32_t code = 0;
    const size_t length = DecodeUtf8(text, code);
    if (length == 0) {
      out += Escape(static_cast<unsigned char>(text[0]), false);
      text.remove_prefix(1);
    } else {
      if (code < 0x20 || (code >= 0x7F && code < 0xA0)) out += Escape(code, false);
      else if (NonPrinting(code)) out += Escape(code, true);
      else out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
    ++chars;
  }
  return out;
}

std::string QuotedForMessage(std::string_view text) { return "'" + ShownForMessage(text) + "'"; }

// A name cut to `width` in the middle with "~": its start, then its end,
// which holds the whole extension when that takes at most half the room.
std::string CutInMiddle(std::string_view name, int width, int shift) {
  const int length = static_cast<int>(name.size());
  if (length <= width) return std::string(name);
  const int room = width - 1;
  if (room < 2) return std::string(name.substr(0, static_cast<size_t>(std::max(width, 0))));
  int extension = 0;
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
    extension = length - static_cast<int>(dot);
  if (extension > room / 2) extension = 0;
  int head = (room + 1) / 2 - shift;
  int tail = room - head;
  if (tail < extension) {
    tail = extension;
    head = room - tail;
  }
  if (head < 1) return {};
  return std::string(name.substr(0, static_cast<size_t>(head))) + "~" +
         std::string(name.substr(static_cast<size_t>(length - tail)));
}

// Replaces line and shade characters by ASCII: blanks for controls, the
// space and shades, "|" for verticals and blocks, "-" and "=" for the
// horizontals and "+" for the other corners and junctions.
void AsciiBoxChars(std::string& text) {
  for (char& ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 33 || (c >= 176 && c <= 178)) ch = ' ';
    else if ((c >= 179 && c <= 182) || c == 185 || c == 186 || c == 195 || c == 198 || c == 199 ||
             c == 204 || (c >= 219 && c <= 223))
      ch = '|';
    else if (c == 196) ch = '-';
    else if (c == 205) ch = '=';
    else if (c >= 183 && c <= 218) ch = '+';
  }
}

// The directory part of a "/" path ("." when it has none, "/" for the root)
// and the name after the last "/".
void SplitDirAndName(const std::string& path, std::string& dir, std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// Two tones, 523 Hz for 2 ticks and 330 Hz for 3; a terminal has one bell,
// which rings once and holds nothing up.
void ErrorBeep() {
  Sound(523, 2);
  Sound(330, 3);
}
