// Reader of the screen library file: the 37-byte record index and the cell
// data it points to, and where the program's data files are found.
#include "dialogs/screen_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <filesystem>

#include "console/console.h"
#include "console/system.h"

namespace {

constexpr int kIndexEntries = 100;  // records 2..101

// Reads a little-endian 16-bit signed integer.
int16_t Int16At(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Reads a little-endian 32-bit unsigned integer.
uint32_t Uint32At(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The text in capitals with leading and trailing blanks and zero bytes removed.
std::string IndexName(std::string_view raw) {
  size_t first = raw.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string_view::npos) return {};
  size_t last = raw.find_last_not_of(std::string_view(" \0", 2));
  std::string name(raw.substr(first, last - first + 1));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return name;
}

// Reads `length` bytes at `offset` of an open file; fewer at its end (the
// count read is returned, -1 for a file that is not open or cannot be read).
long ReadAt(int fd, uint8_t* into, size_t length, off_t offset) {
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, into + done, length - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

// Reads record `n` (from 1); bytes past the end of the file read as zeros.
std::array<uint8_t, kScreenRecordSize> ReadRecord(int fd, int n) {
  std::array<uint8_t, kScreenRecordSize> record{};
  ReadAt(fd, record.data(), record.size(), static_cast<off_t>(n - 1) * kScreenRecordSize);
  return record;
}

// Closes the library file when it goes out of scope.
struct OpenFile {
  int fd;
  explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Whether `path` names an existing regular file.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Finds a screen by name and reads its cells.
void LoadScreen(std::vector<uint16_t>& buffer, const std::string& baseName, std::string& screenName,
                std::string& text, int& top, int& left, int& bottom, int& right, int& count,
                int& status) {
  size_t end = screenName.find_last_not_of(' ');
  screenName.resize(end == std::string::npos ? 0 : end + 1);
  for (char& c : screenName)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (screenName.empty()) {
    status = -99;
    return;
  }
  status = 0;
  // Plain reads: a file stream would set up the C++ locale, which start-up
  // does not otherwise need.
  const OpenFile in(FindDataFile(baseName + ".SCL"));

  std::array<uint8_t, kScreenRecordSize> entry{};
  bool found = false;
  for (int i = 2; i <= kIndexEntries + 1 && !found; ++i) {
    entry = ReadRecord(in.fd, i);
    std::string name = IndexName(std::string_view(reinterpret_cast<const char*>(entry.data()), 8));
    if (name.empty()) break;
    found = name == screenName;
  }
  if (!found) {
    status = -99;
    return;
  }

  text.assign(reinterpret_cast<const char*>(entry.data() + 8), 15);
  uint32_t position = Uint32At(entry.data() + 23);
  top = entry[27];
  left = entry[28];
  bottom = entry[29];
  right = entry[30];
  count = Int16At(entry.data() + 31);
  int16_t value = Int16At(entry.data() + 33);

  // A rectangle that cannot stand on an 80-column screen of at most 50 lines
  // is treated like unreadable data.
  bool fits = top >= 1 && left >= 1 && top <= bottom && left <= right &&
              bottom <= kMaxScreenRows && right <= kScreenCols;
  if (count <= 0 || position == 0 || !fits) {
    status = -1;
    return;
  }
  buffer.assign(size_t(count) + 11, 0);
  buffer[0] = static_cast<uint16_t>(value);
  std::vector<uint8_t> bytes(size_t(count) * 2);
  if (ReadAt(in.fd, bytes.data(), bytes.size(), static_cast<off_t>(position - 1)) !=
      static_cast<long>(bytes.size())) {
    status = -1;
    return;
  }
  for (int k = 0; k < count; ++k)
    buffer[k + 1] = static_cast<uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
  status = count * 2;
}

namespace {

// The data directory of an installed program: share/cobalt-k beside the
// directory the running program is in (so a package installed under any
// prefix finds its files); empty when the program's path is unknown.
std::string InstalledDataDir() {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return {};
  return (program.parent_path().parent_path() / "share" / "cobalt-k").string();
}

}  // namespace

// Looks for a data file in the current directory, the data directory beside
// the program, the configured installed data directory and the build tree's
// data directory.
std::string FindDataFile(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) {
    std::string dir = name.substr(0, slash + 1);
    return dir + ExistingNameIgnoringCase(dir, name.substr(slash + 1));
  }
  static const std::string besideProgram = InstalledDataDir();
  for (const std::string& dir : {std::string("."), besideProgram, std::string(COBALT_DATA_DIR),
                                std::string(COBALT_BUILD_DATA_DIR)}) {
    if (dir.empty()) continue;
    std::string found = ExistingNameIgnoringCase(dir, name);
    std::string path = dir == "." ? found : dir + "/" + found;
    if (IsFile(path)) return path;
  }
  return name;
}

// Whether FindDataFile finds `name`.
bool DataFileExists(const std::string& name) { return IsFile(FindDataFile(name)); }

// Whether COBALT-K.SCL can be found.
bool ScreenLibraryExists() { return DataFileExists(std::string(kScreenLibraryName) + ".SCL"); }

// Loads one screen of the program's library and checks that it fits.
bool LoadLibraryScreen(const std::string& name, LibraryScreen& screen) {
  std::string screenName = name;
  int status = 0;
  LoadScreen(screen.buffer, kScreenLibraryName, screenName, screen.text, screen.top, screen.left,
             screen.bottom, screen.right, screen.count, status);
  return status > 0 && screen.bottom <= Screen().rows;
}

// Paints a loaded screen (its runs included) over its rectangle.
void PaintLibraryScreen(const LibraryScreen& screen) {
  if (screen.buffer.size() < 2) return;
  size_t words = std::min(screen.buffer.size() - 1, size_t(screen.count));
  RestoreRect(screen.top, screen.left, screen.bottom, screen.right, screen.buffer.data() + 1, words);
}
