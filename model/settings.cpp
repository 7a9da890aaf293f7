// Configuration file (CB.cfg), printer-codes file (CB-Ptr.Xfg) and the error beep.
#include "model/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/system.h"
#include "model/editor_state.h"
#include "model/file_io.h"
#include "model/program_state.h"

ConfigRecord Config;
std::array<std::string, 31> PrinterCodeTable;
std::array<std::string, 31> PrinterCodeDescriptions;
std::string PrinterCodesTitle;
std::string PrinterCodesRefusal;

namespace {
constexpr int kColourOffset = 46, kDateFormatOffset = 48, kLanguageOffset = 49,
              kTimeFormatOffset = 50, kSuppressZerosOffset = 51, kThousandsOffset = 52,
              kBrightOffset = 162;
constexpr int kTitleOffset = 1, kTitleSize = 21, kFieldsOffset = 32, kFieldSize = 10;
constexpr int kEntryWidth = 40;

// `size` bytes of `block` from `offset`, zero where the block is short.
std::string BlockBytes(std::string_view block, size_t offset, size_t size) {
  std::string out(size, '\0');
  if (offset < block.size()) {
    size_t n = std::min(size, block.size() - offset);
    std::copy_n(block.data() + offset, n, out.begin());
  }
  return out;
}
}  // namespace

// The settings directory joined with a file name.

// The record a run starts with before any file is read.
ConfigRecord DefaultConfig(uint8_t screenColour) {
  ConfigRecord r;
  r.raw.fill(0);
  r.ScreenColour = screenColour;
  r.DateFormat = '1';
  r.Language = 0;
  r.TimeFormat = 0;
  r.SuppressZeros = '1';
  r.ThousandsSeparator = '2';
  r.BrightBackground = 0;
  // Keep raw in step with the named fields, so a record saved unchanged
  // reads back the same.
  std::string bytes = ConfigBytes(r);
  std::copy(bytes.begin(), bytes.end(), r.raw.begin());
  return r;
}

// The bytes the file holds (at most 172) laid over the defaults' bytes, then
// the named fields taken from them.
ConfigRecord ConfigFromBytes(std::string_view bytes, const ConfigRecord& defaults) {
  ConfigRecord r = defaults;
  std::string image = ConfigBytes(defaults);
  size_t n = std::min<size_t>(bytes.size(), kConfigRecordSize);
  std::copy_n(bytes.data(), n, image.begin());
  for (int i = 0; i < kConfigRecordSize; ++i) r.raw[i] = static_cast<uint8_t>(image[i]);
  r.ScreenColour = r.raw[kColourOffset];
  if (n > kColourOffset && r.ScreenColour < 1) r.ScreenColour = 15;
  r.DateFormat = static_cast<char>(r.raw[kDateFormatOffset]);
  r.Language = static_cast<char>(r.raw[kLanguageOffset]);
  r.TimeFormat = static_cast<char>(r.raw[kTimeFormatOffset]);
  r.SuppressZeros = static_cast<char>(r.raw[kSuppressZerosOffset]);
  r.ThousandsSeparator = static_cast<char>(r.raw[kThousandsOffset]);
  r.BrightBackground =
      static_cast<int16_t>(r.raw[kBrightOffset] | (r.raw[kBrightOffset + 1] << 8));
  return r;
}

// The record as stored: the raw bytes with the named fields written over them.
std::string ConfigBytes(const ConfigRecord& record) {
  std::string out(record.raw.begin(), record.raw.end());
  out[kColourOffset] = static_cast<char>(record.ScreenColour);
  out[kDateFormatOffset] = record.DateFormat;
  out[kLanguageOffset] = record.Language;
  out[kTimeFormatOffset] = record.TimeFormat;
  out[kSuppressZerosOffset] = record.SuppressZeros;
  out[kThousandsOffset] = record.ThousandsSeparator;
  uint16_t bright = static_cast<uint16_t>(record.BrightBackground);
  out[kBrightOffset] = static_cast<char>(bright & 0xFF);
  out[kBrightOffset + 1] = static_cast<char>(bright >> 8);
  return out;
}

void ResetPrinterCodes() {
  for (auto& e : PrinterCodeTable) e.clear();
  for (auto& e : PrinterCodeDescriptions) e.clear();
  PrinterCodesTitle.clear();
}

// Descriptions and the title from the first block, the codes from the second;
// each code entry is its 10 bytes followed by blanks to 40 characters.
void LoadPrinterCodes(std::string_view bytes) {
  std::string_view first = bytes.substr(0, std::min<size_t>(bytes.size(), kPrinterCodeBlockSize));
  std::string_view second = bytes.size() > kPrinterCodeBlockSize
                                ? bytes.substr(kPrinterCodeBlockSize, kPrinterCodeBlockSize)
                                : std::string_view();
  PrinterCodesTitle = BlockBytes(first, kTitleOffset, kTitleSize);
  for (int entry = 1; entry <= 30; ++entry) {
    size_t offset = kFieldsOffset + static_cast<size_t>(entry - 1) * kFieldSize;
    PrinterCodeDescriptions[entry] = BlockBytes(first, offset, kFieldSize);
    PrinterCodeTable[entry] = BlockBytes(second, offset, kFieldSize);
    PrinterCodeTable[entry].resize(kEntryWidth, ' ');
  }
}

// Opens the printer-codes file only when no one but the user (or root) can
// change it, and reads its two blocks.
bool ReadPrinterCodesFile(std::string& bytes, std::string& refusal) {
  bytes.clear();
  refusal.clear();
  const std::string path = ExistingPathIgnoringCase(SettingsPath(kPrinterCodesFileName));
  std::string why;
  const int fd = OpenTrustedFile(path, O_RDONLY, why);
  if (fd < 0) {
    if (!why.empty()) refusal = std::string(kPrinterCodesFileName) + " refused, " + why;
    return false;
  }
  char buf[2 * kPrinterCodeBlockSize];
  size_t done = 0;
  while (done < sizeof buf) {
    const ssize_t n = ::read(fd, buf + done, sizeof buf - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.assign(buf, done);
  return true;
}

// Start-up: defaults, then the printer codes, then the configuration record.
bool LoadSettings() {
  Config = DefaultConfig(static_cast<uint8_t>(ed.NormalColour));
  ResetPrinterCodes();
  std::string bytes;
  if (ReadPrinterCodesFile(bytes, PrinterCodesRefusal)) LoadPrinterCodes(bytes);
  Config.office = LoadOfficeSettings();
  if (!ReadFileAt(SettingsPath(kConfigFileName), 0, kConfigRecordSize, bytes)) return false;
  Config = ConfigFromBytes(bytes, Config);
  return true;
}

// Replaces the first 172 bytes of CB.cfg (creating it when missing) and
// keeps whatever follows them; the file is replaced whole, never truncated.
void SaveConfig() {
  const std::string path = SettingsPath(kConfigFileName);
  std::string bytes;
  ReadWholeFile(path, bytes);
  std::string record = ConfigBytes(Config);
  if (bytes.size() < record.size()) bytes.resize(record.size(), '\0');
  std::copy(record.begin(), record.end(), bytes.begin());
  WriteFileSafely(path, bytes);
  SaveOfficeSettings(Config.office);
}

