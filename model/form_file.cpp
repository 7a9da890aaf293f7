// The form file: the bytes of a saved form, loading a form or text file, and
// the header rewrite after fill-out.
#include "model/form_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "console/system.h"
#include "model/form.h"
#include "model/file_io.h"
#include "model/calculate.h"
#include "model/text_file.h"

namespace {

constexpr int kRecord = 48;
constexpr uint8_t kRunEscape = 27;
constexpr uint8_t kExtensionFlag = 26;
constexpr const char kMagic[] = "C~K Form ";  // nine bytes


// Byte `offset` of `bytes`, zero past the end (records read past the end of
// a file come back as zeros).
uint8_t ByteAt(const std::string& bytes, size_t offset) {
  return offset < bytes.size() ? static_cast<uint8_t>(bytes[offset]) : 0;
}

// A little-endian 16-bit signed integer at `offset`.
int16_t Int16At(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(ByteAt(bytes, offset) | (ByteAt(bytes, offset + 1) << 8));
}

// A little-endian 32-bit signed integer at `offset`.
int32_t Int32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | ByteAt(bytes, offset + i);
  return static_cast<int32_t>(v);
}

// `count` bytes from `offset` as text (zeros past the end).
std::string TextAt(const std::string& bytes, size_t offset, size_t count) {
  std::string s(count, '\0');
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(ByteAt(bytes, offset + i));
  return s;
}

void AppendInt16(std::string& out, int value) {
  auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void AppendInt32(std::string& out, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// `text` blank-padded or cut to `width` bytes.
std::string Padded(std::string_view text, size_t width) {
  std::string s(text.substr(0, std::min(width, text.size())));
  s.resize(width, ' ');
  return s;
}

std::string TrimTrailingBlanks(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

// A stored name whose first character cannot start a file name is blank.
void BlankUnusableName(std::string& name) {
  auto first = static_cast<uint8_t>(name.empty() ? 0 : name[0]);
  if (first <= 32 || first >= 155) name = std::string(8, ' ');
}

// The 48 bytes of one formula record, field by field.
std::string FormulaBytes(const Formula& f) {
  std::string out(f.label, f.label + 10);
  out.push_back(f.function);
  out.push_back(f.format);
  AppendInt16(out, f.decimals);
  AppendInt16(out, f.resultRow);
  AppendInt16(out, f.resultLeft);
  AppendInt16(out, f.resultRight);
  out.append(reinterpret_cast<const char*>(f.reserved1), 8);
  AppendInt16(out, f.firstRow);
  AppendInt16(out, f.firstLeft);
  AppendInt16(out, f.firstRight);
  AppendInt16(out, f.secondRow);
  AppendInt16(out, f.secondLeft);
  AppendInt16(out, f.secondRight);
  out.append(reinterpret_cast<const char*>(f.reserved2), 8);
  return out;
}

// One formula record read from `offset`, field by field.
Formula FormulaFrom(const std::string& bytes, size_t offset) {
  Formula f{};
  for (int i = 0; i < 10; ++i) f.label[i] = static_cast<char>(ByteAt(bytes, offset + i));
  f.function = static_cast<char>(ByteAt(bytes, offset + 10));
  f.format = static_cast<char>(ByteAt(bytes, offset + 11));
  f.decimals = Int16At(bytes, offset + 12);
  f.resultRow = Int16At(bytes, offset + 14);
  f.resultLeft = Int16At(bytes, offset + 16);
  f.resultRight = Int16At(bytes, offset + 18);
  for (int i = 0; i < 8; ++i) f.reserved1[i] = ByteAt(bytes, offset + 20 + i);
  f.firstRow = Int16At(bytes, offset + 28);
  f.firstLeft = Int16At(bytes, offset + 30);
  f.firstRight = Int16At(bytes, offset + 32);
  f.secondRow = Int16At(bytes, offset + 34);
  f.secondLeft = Int16At(bytes, offset + 36);
  f.secondRight = Int16At(bytes, offset + 38);
  for (int i = 0; i < 8; ++i) f.reserved2[i] = ByteAt(bytes, offset + 40 + i);
  return f;
}

// Whether the nine magic bytes at the start read "C~K Form" once their
// trailing blanks are removed.
bool HasMagic(const std::string& bytes) {
  return TrimTrailingBlanks(TextAt(bytes, 0, 9)) == TrimTrailingBlanks(kMagic);
}

// The end of the line that starts at `pos`: the first CR or LF that is not
// the character of a run (27, a count of at least 48, the character).
size_t LineEnd(const std::string& bytes, size_t pos) {
  while (pos < bytes.size()) {
    const char b = bytes[pos];
    if (b == static_cast<char>(kRunEscape) && pos + 2 < bytes.size() &&
        static_cast<uint8_t>(bytes[pos + 1]) >= 48) {
      pos += 3;
      continue;
    }
    if (b == '\n' || b == '\r') break;
    ++pos;
  }
  return std::min(pos, bytes.size());
}

// Reads the text part from byte `start` on into the grids: one row per line
// (a line ends with CR LF, LF or CR, or at the end of the file), at most 125.
void ReadTextLines(FormData& form, const std::string& bytes, size_t start) {
  form.FormRows = 0;
  size_t pos = start;
  while (pos < bytes.size() && form.FormRows < kMaxFormRows) {
    const size_t end = LineEnd(bytes, pos);
    std::string row = DecodeRow(std::string_view(bytes).substr(pos, end - pos));
    if (row.size() > static_cast<size_t>(kGridCols)) row.resize(kGridCols);
    form.FormCols = std::max<int>(form.FormCols, static_cast<int>(row.size()));
    ++form.FormRows;
    std::string cells = Padded(row, kGridCols);
    PutGridText(form.FormGrid, form.FormRows, 1, cells);
    PutGridText(form.UndoGrid, form.FormRows, 1, cells);
    pos = end;
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  form.FormRows = std::max(form.FormRows, 1);
}

}  // namespace

// The name with the default extension when it has no "."; a name typed in
// small letters only gets the extension in small letters too.
std::string WithDefaultExtension(const std::string& name, const std::string& defaultExtension) {
  if (name.empty() || name.find('.') != std::string::npos) return name;
  bool small = false, capital = false;
  for (char c : name) {
    small = small || (c >= 'a' && c <= 'z');
    capital = capital || (c >= 'A' && c <= 'Z');
  }
  std::string extension = defaultExtension;
  if (small && !capital)
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name + extension;
}

// The file of a form as a file-system path.
std::string FormFileDiskPath(const FormData& form) { return FormDiskPath(form.FormPath, form.FormFileName); }

namespace {

// Resets a form to the empty form a load starts from.
void ResetForLoad(FormData& form) {
  form.FillOutTyped = false;
  form.FormChanged = false;
  form.FormCols = 80;
  ResetForm(form);
  form.FormulaCount = 0;
  ValidateSequenceNumber(form.Header);
}

}  // namespace

// The grids of a new or loaded form hold only blanks outside rows and
// columns the form covers (the reset may not have cleared them).
void BlankGridOutsideForm(FormData& form) {
  for (int r = 1; r <= kGridRows; ++r)
    for (int c = 1; c <= kGridCols; ++c)
      if (r > form.FormRows || c > form.FormCols) {
        form.FormGrid[r][c] = ' ';
        form.UndoGrid[r][c] = ' ';
      }
}


// Run-length encodes one row: trailing blanks dropped, runs of three or more
// as 27, 48 + count, character; the last two characters stay plain.
std::string EncodeRow(std::string_view s) {
  const int L = static_cast<int>(TrimTrailingBlanks(s).size());
  auto at = [&](int i) { return static_cast<uint8_t>(s[i - 1]); };
  std::string out;
  int i = 1;
  while (i <= L) {
    uint8_t c = at(i);
    if (i + 2 <= L && at(i + 1) == c && at(i + 2) == c) {
      int n = 0;
      while (at(i) == c && i + 1 < L) {
        ++n;
        ++i;
      }
      out.push_back(static_cast<char>(kRunEscape));
      out.push_back(static_cast<char>(48 + n));
      out.push_back(static_cast<char>(c));
      if (i < L) --i;
    } else if (c == kRunEscape || c == '\r' || c == '\n') {
      // Bytes that would start a run or end the line are written as a run of
      // one, which the reader takes whole.
      out.push_back(static_cast<char>(kRunEscape));
      out.push_back('1');
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(c));
    }
    ++i;
  }
  return TrimTrailingBlanks(out);
}

// Decodes one stored line back into row text (at most 200 characters).
std::string DecodeRow(std::string_view line) {
  if (line.find(static_cast<char>(kRunEscape)) == std::string_view::npos)
    return TrimTrailingBlanks(line);
  std::string out(kGridCols, ' ');
  size_t pos = 0;  // 0-based output position
  const size_t len = line.size();
  for (size_t i = 0; i < len; ++i) {
    auto ch = static_cast<uint8_t>(line[i]);
    if (ch != kRunEscape || i + 2 >= len) {
      if (pos < out.size()) out[pos] = static_cast<char>(ch);
      ++pos;
      continue;
    }
    int n = static_cast<uint8_t>(line[i + 1]) - 48;
    if (n < 0) break;
    for (int k = 0; k < n; ++k, ++pos)
      if (pos < out.size()) out[pos] = line[i + 2];
    i += 2;
  }
  return TrimTrailingBlanks(out);
}

std::string FormFileBytes(const FormData& form) {
  FormHeader h = form.Header;
  ValidateSequenceNumber(h);
  const int rows = std::clamp(form.FormRows, 0, kMaxFormRows);
  const int cols = std::clamp(form.FormCols, 0, kGridCols);
  const int count = std::clamp(form.FormulaCount, 0, kMaxFormulas);

  std::string out(kMagic, 9);
  out.push_back(static_cast<char>(h.reserved9));
  out.push_back(static_cast<char>(kExtensionFlag));
  AppendInt16(out, rows);
  AppendInt16(out, cols);
  AppendInt16(out, count);
  AppendInt32(out, 145 + kRecord * count);
  out += Padded(h.SequenceNumber, 10);
  out.append(reinterpret_cast<const char*>(h.reserved31.data()), 2);
  out += Padded(h.HelpFormName, 8);
  out.append(reinterpret_cast<const char*>(h.reserved41.data()), 3);
  out += "    ";

  out += Padded(h.PcxName, 8);
  out.append(reinterpret_cast<const char*>(h.extension1Reserved.data()), 40);
  out.append(reinterpret_cast<const char*>(h.extension2.data()), 48);

  for (int n = 1; n <= count; ++n) out += FormulaBytes(form.FormulaTable[n]);

  for (int r = 1; r <= rows; ++r) {
    std::string row = GridRowText(form.FormGrid, r).substr(0, cols);
    out += EncodeRow(row);
    out += "\r\n";
  }
  return out;
}

bool LoadFormBytes(FormData& form, const std::string& bytes, TextFileNote& note) {
  ResetForLoad(form);
  FormHeader& h = form.Header;
  h.HelpFormName = std::string(8, ' ');
  h.PcxName = std::string(8, ' ');
  h.extension1Reserved.fill(0);
  h.extension2.fill(0);

  // Record 1.
  h.reserved9 = ByteAt(bytes, 9);
  const uint8_t flag = ByteAt(bytes, 10);
  form.FormRows = std::clamp<int>(Int16At(bytes, 11), 0, kMaxFormRows);
  form.FormCols = std::clamp<int>(Int16At(bytes, 13), 0, kGridCols);
  const int storedCount = Int16At(bytes, 15);
  int64_t textOffset = Int32At(bytes, 17);
  h.SequenceNumber = TextAt(bytes, 21, 10);
  for (int i = 0; i < 2; ++i) h.reserved31[i] = ByteAt(bytes, 31 + i);
  h.HelpFormName = TextAt(bytes, 33, 8);
  for (int i = 0; i < 3; ++i) h.reserved41[i] = ByteAt(bytes, 41 + i);

  if (HasMagic(bytes)) {
    ValidateSequenceNumber(h);
    size_t next = kRecord;
    if (flag == kExtensionFlag) {
      h.PcxName = TextAt(bytes, next, 8);
      for (int i = 0; i < 40; ++i) h.extension1Reserved[i] = ByteAt(bytes, next + 8 + i);
      for (int i = 0; i < 48; ++i) h.extension2[i] = ByteAt(bytes, next + kRecord + i);
      next += 2 * kRecord;
    }
    BlankUnusableName(h.HelpFormName);
    BlankUnusableName(h.PcxName);
    form.FormulaCount = std::clamp(storedCount, 0, kMaxFormulas);
    for (int n = 1; n <= form.FormulaCount; ++n, next += kRecord)
      form.FormulaTable[n] = FormulaFrom(bytes, next);
  } else {
    form.FormulaCount = 0;
    form.FormRows = 0;
    form.FormCols = 0;
    textOffset = 1;
    h.reserved31.fill(0);
    h.HelpFormName = std::string(8, ' ');
    h.reserved41.fill(' ');
    h.SequenceNumber.clear();
    ValidateSequenceNumber(h);
  }

  bool loaded = textOffset >= 1 && static_cast<int64_t>(bytes.size()) >= textOffset;
  note = TextFileNote{};
  if (loaded && !HasMagic(bytes))
    ReadTextLines(form, TextFileAsCp437(bytes, note), 0);
  else if (loaded)
    ReadTextLines(form, bytes, static_cast<size_t>(textOffset - 1));
  BlankGridOutsideForm(form);
  form.FilledOut = false;
  return loaded;
}

std::string RewrittenHeaderRecord(const std::string& bytes, const std::string& sequence) {
  if (!HasMagic(bytes)) return {};
  std::string record = TextAt(bytes, 0, kRecord);
  record.replace(21, 10, Padded(sequence, 10));
  return record;
}

std::string FormDiskPath(const std::string& path, const std::string& name) {
  std::string dir = path;
  std::replace(dir.begin(), dir.end(), '\\', '/');
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + ExistingNameIgnoringCase(dir.empty() ? "." : dir, name);
}


// The modification time and size of a regular file, not known for anything else.
FileStamp StampOf(const std::string& diskPath) {
  FileStamp stamp;
  struct stat st;
  if (diskPath.empty() || ::stat(diskPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.known = true;
  stamp.seconds = st.st_mtim.tv_sec;
  stamp.nanoseconds = st.st_mtim.tv_nsec;
  stamp.size = st.st_size;
  return stamp;
}

// Remembers the stamp of the open form's file.
void RememberDiskStamp(FormData& form) {
  form.DiskStamp = form.FormFileName.empty() ? FileStamp{}
                                             : StampOf(ExistingPathIgnoringCase(FormFileDiskPath(form)));
}

// Whether the open form's file is unchanged since the last load or save and
// a form file (a plain text file is not replaced without a question).
bool DiskFileUnchanged(const FormData& form) {
  if (form.FormFileName.empty()) return false;
  const std::string disk = ExistingPathIgnoringCase(FormFileDiskPath(form));
  if (!form.DiskStamp.known) {
    // Named before any file of that name was seen (a new name on the
    // command line): unchanged while there is still nothing there.
    struct stat st;
    return ::lstat(disk.c_str(), &st) != 0 && errno == ENOENT;
  }
  if (!(StampOf(disk) == form.DiskStamp)) return false;
  // Read without the error trap: a file that cannot be read is only a
  // reason to ask.
  const int fd = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  char head[9];
  ssize_t n = 0;
  do n = ::read(fd, head, sizeof head);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof head) && HasMagic(std::string(head, sizeof head));
}
