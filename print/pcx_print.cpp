// Printing a PCX picture on a laser printer: the header, the run-length
// decoding of the colour planes and the PCL raster rows.
#include "print/pcx_print.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/system.h"

namespace {

constexpr char kEsc = 27;
constexpr size_t kHeaderSize = 68;
constexpr size_t kDataOffset = 128;
constexpr int kMaxSize = 32767;  // largest 16-bit width, height and line length
constexpr int kMaxPlanes = 4;

// What the decoding needs from the header.
struct PcxHeader {
  int width = 0, height = 0;
  int bitsPerPixel = 1;
  int planes = 0;
  int bytesPerLine = 0;     // decoded bytes of one plane line
  int rowBytes = 0;         // bytes of one printed row
  unsigned char lastByteMask = 255;
};

// Whether the pixels are colour values (2, 4 or 8 bits in one plane, or 8
// bits in three or four planes) rather than bits that print as they are;
// the header reading leaves 1 for every other picture.
bool ColourPixels(const PcxHeader& h) { return h.bitsPerPixel > 1; }

// One run of equal bytes in a plane buffer.
struct Run {
  uint32_t count;
  unsigned char value;
};

// The decoded bytes of one colour plane not yet printed, kept as runs so a
// long run or the white fill after the data costs one entry.
struct PlaneBuffer {
  std::vector<Run> runs;
  size_t head = 0;      // first run still held
  uint64_t length = 0;  // bytes held
};

// The 16-bit little-endian signed word at `offset`.
int Word(std::string_view bytes, size_t offset) {
  auto lo = static_cast<unsigned char>(bytes[offset]);
  auto hi = static_cast<unsigned char>(bytes[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
}

// Reads the header fields; false when they describe no printable picture.
bool ReadPcxHeader(std::string_view file, PcxHeader& h) {
  if (file.size() < kHeaderSize) return false;
  h.width = Word(file, 8) - Word(file, 4) + 1;
  h.height = Word(file, 10) - Word(file, 6) + 1;
  h.bitsPerPixel = static_cast<unsigned char>(file[3]);
  h.planes = static_cast<unsigned char>(file[65]);
  h.bytesPerLine = Word(file, 66);
  if (h.width < 1 || h.width > kMaxSize || h.height < 1 || h.height > kMaxSize) return false;
  if (h.planes < 1 || h.planes > kMaxPlanes) return false;
  // Colour values are read only where they are known to be: 2, 4 or 8 bits
  // in one plane, 8 bits in three or four; any other value prints as bits.
  const int bits = h.bitsPerPixel;
  const bool packed = (bits == 2 || bits == 4 || bits == 8) && h.planes == 1;
  const bool rgb = bits == 8 && h.planes >= 3;
  if (!packed && !rgb) h.bitsPerPixel = 1;
  h.rowBytes = (h.width + 7) / 8;
  if (h.bytesPerLine < (h.width * h.bitsPerPixel + 7) / 8) return false;
  int spareBits = h.rowBytes * 8 - h.width;
  h.lastByteMask = static_cast<unsigned char>(256 - (1 << spareBits));
  return true;
}

// Adds `count` bytes of `value` to the end of a plane buffer.
void AppendRun(PlaneBuffer& p, uint32_t count, unsigned char value) {
  if (count == 0) return;
  p.runs.push_back({count, value});
  p.length += count;
}

// Removes the first `n` bytes (at most all it holds) of a plane buffer.
void DropFront(PlaneBuffer& p, uint64_t n) {
  if (n > p.length) n = p.length;
  p.length -= n;
  while (n > 0) {
    Run& r = p.runs[p.head];
    if (r.count > n) {
      r.count -= static_cast<uint32_t>(n);
      break;
    }
    n -= r.count;
    ++p.head;
  }
  if (p.head > 1024 && p.head * 2 > p.runs.size()) {
    p.runs.erase(p.runs.begin(), p.runs.begin() + static_cast<std::ptrdiff_t>(p.head));
    p.head = 0;
  }
}

// Combines the first row.size() bytes of a plane buffer (which holds at
// least that many) into `row` with OR or AND; `copy` takes them as they are.
void CombineFront(const PlaneBuffer& p, bool copy, bool withOr, std::string& row) {
  size_t at = 0;
  for (size_t i = p.head; i < p.runs.size() && at < row.size(); ++i) {
    const Run& r = p.runs[i];
    for (uint32_t k = 0; k < r.count && at < row.size(); ++k, ++at) {
      auto cell = static_cast<unsigned char>(row[at]);
      row[at] = static_cast<char>(copy ? r.value : withOr ? (cell | r.value) : (cell & r.value));
    }
  }
}

// The decoding position in the picture data and the plane buffers.
struct PcxScan {
  std::string_view data;
  size_t pos = kDataOffset;
  PcxHeader header;
  std::vector<PlaneBuffer> planes;
};

// Reads one byte or one run from the data into a plane buffer, inverted so
// that a set bit is a black dot. Once the data has ended (also inside a
// run) the plane line is filled up with white.
void ReadRun(PcxScan& s, PlaneBuffer& p) {
  const uint64_t line = static_cast<uint64_t>(s.header.bytesPerLine);
  auto fillWhite = [&] {
    if (p.length < line) AppendRun(p, static_cast<uint32_t>(line - p.length), 0);
  };
  if (s.pos >= s.data.size()) return fillWhite();
  auto b = static_cast<unsigned char>(s.data[s.pos++]);
  uint32_t count = 1;
  if (b >= 192) {
    count = b - 192u;
    if (s.pos >= s.data.size()) return fillWhite();
    b = static_cast<unsigned char>(s.data[s.pos++]);
  }
  AppendRun(p, count, static_cast<unsigned char>(b ^ 255));
}

// Decodes the next scan line (every plane's line in turn) into `row`.
void NextScanLine(PcxScan& s, bool combineWithOr, std::string& row) {
  const PcxHeader& h = s.header;
  const uint64_t line = static_cast<uint64_t>(h.bytesPerLine);
  for (PlaneBuffer& p : s.planes) {
    do {
      ReadRun(s, p);
    } while (p.length < line);
  }
  const bool onePlane = s.planes.size() == 1;
  row.assign(static_cast<size_t>(h.rowBytes), combineWithOr ? '\0' : '\xFF');
  for (const PlaneBuffer& p : s.planes) CombineFront(p, onePlane, combineWithOr, row);
  for (PlaneBuffer& p : s.planes) DropFront(p, line);
  if (h.lastByteMask != 255) {
    row.back() = static_cast<char>(static_cast<unsigned char>(row.back()) & h.lastByteMask);
  }
}

// The picture data read as plain bytes, runs expanded, for pictures whose
// pixels are colour values; `ended` tells that the data ran out.
struct ByteReader {
  std::string_view data;
  size_t pos = kDataOffset;
  uint32_t repeat = 0;
  unsigned char value = 0;
  bool ended = false;
  // Reads the next run into `repeat` and `value`; false once the data ends.
  bool Refill() {
    while (repeat == 0 && !ended) {
      if (pos >= data.size()) {
        ended = true;
        break;
      }
      auto b = static_cast<unsigned char>(data[pos++]);
      repeat = 1;
      if (b >= 192) {
        repeat = b - 192u;
        if (pos >= data.size()) {
          ended = true;
          repeat = 0;
          break;
        }
        b = static_cast<unsigned char>(data[pos++]);
      }
      value = b;
    }
    return !ended;
  }
  // The next decoded byte; 255 once the data has ended.
  unsigned char Next() {
    if (!Refill()) return 255;
    --repeat;
    return value;
  }
  // Passes over `n` decoded bytes, a run at a time.
  void Skip(uint64_t n) {
    while (n > 0 && Refill()) {
      const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n, repeat));
      repeat -= take;
      n -= take;
    }
  }
};

// Red, green and blue of one colour.
struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Whether a colour prints black: its luminance (0.299 R + 0.587 G + 0.114 B)
// is below half of full white.
bool DarkColour(const Rgb& c) { return 299 * c.r + 587 * c.g + 114 * c.b < 127500; }

// The palette of a picture of one plane: the 256 colours after the byte 12
// that ends an 8-bit picture's file, the 16 colours of the header for fewer
// bits; an 8-bit picture without its palette is read as grey levels.
std::vector<Rgb> PicturePalette(std::string_view file, const PcxHeader& h) {
  std::vector<Rgb> palette(256);
  auto at = [&](size_t i) { return static_cast<unsigned char>(file[i]); };
  if (h.bitsPerPixel == 8) {
    const size_t start = file.size() >= kDataOffset + 769 ? file.size() - 769 : 0;
    const bool stored = start > 0 && at(start) == 12;
    for (int i = 0; i < 256; ++i)
      palette[i] = stored ? Rgb{at(start + 1 + 3 * i), at(start + 2 + 3 * i), at(start + 3 + 3 * i)}
                          : Rgb{i, i, i};
    return palette;
  }
  for (int i = 0; i < 16; ++i) palette[i] = {at(16 + 3 * i), at(17 + 3 * i), at(18 + 3 * i)};
  return palette;
}

// Decodes the next scan line of a colour picture into a printed row: a dot
// is black where the pixel's colour is dark; the data's end prints white.
// Only the bytes that hold pixels are decoded, the rest of each plane line
// is passed over, so the work follows the picture and its data.
void NextColourLine(ByteReader& r, const PcxHeader& h, const std::vector<Rgb>& palette,
                    std::vector<unsigned char>& line, std::string& row) {
  row.assign(static_cast<size_t>(h.rowBytes), '\0');
  if (r.ended) return;  // white to the picture's end
  const size_t planes = h.planes >= 3 ? 3 : 1;
  const size_t needed = static_cast<size_t>((h.width * h.bitsPerPixel + 7) / 8);
  line.assign(planes * needed, 255);
  size_t real = 0;  // bytes of the line that came from the data
  for (int p = 0; p < h.planes; ++p) {
    const size_t at = static_cast<size_t>(p) * needed;
    for (size_t i = 0; i < needed && p < static_cast<int>(planes); ++i) {
      line[at + i] = r.Next();
      if (!r.ended) real = at + i + 1;
    }
    r.Skip(static_cast<uint64_t>(h.bytesPerLine) - (p < static_cast<int>(planes) ? needed : 0));
  }
  for (int x = 0; x < h.width; ++x) {
    bool dark;
    if (planes == 3) {  // one byte of red, green and blue in the first three planes
      const size_t i = static_cast<size_t>(x);
      dark = i + 2 * needed < real &&
             DarkColour({line[i], line[i + needed], line[i + 2 * needed]});
    } else {            // packed palette indexes, the leftmost pixel in the high bits
      const int bit = x * h.bitsPerPixel;
      const size_t i = static_cast<size_t>(bit / 8);
      const int shift = 8 - h.bitsPerPixel - bit % 8;
      const int index = (line[i] >> shift) & ((1 << h.bitsPerPixel) - 1);
      dark = i < real && DarkColour(palette[static_cast<size_t>(index)]);
    }
    if (dark) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
  }
}

// Builds the raster graphics of a PCX file piece by piece, handing each
// piece to `emit`, which returns false to stop; false when the header is
// unusable (nothing emitted) or `emit` stopped.
template <class Emit>
bool BuildPcxRaster(std::string_view file, bool combineWithOr, Emit emit) {
  PcxScan s;
  if (!ReadPcxHeader(file, s.header)) return false;
  s.data = file;
  s.planes.resize(static_cast<size_t>(s.header.planes));
  const bool colour = ColourPixels(s.header);
  ByteReader reader{file};
  const std::vector<Rgb> palette = colour ? PicturePalette(file, s.header) : std::vector<Rgb>();
  std::vector<unsigned char> line;
  if (!emit(std::string{kEsc} + "*t300R" + kEsc + "*r1A")) return false;
  const std::string rowCommand =
      std::string{kEsc} + "*b" + std::to_string(s.header.rowBytes) + "W";
  std::string row;
  for (int y = 0; y < s.header.height; ++y) {
    if (colour)
      NextColourLine(reader, s.header, palette, line, row);
    else
      NextScanLine(s, combineWithOr, row);
    if (!emit(rowCommand) || !emit(row)) return false;
  }
  return emit(std::string{kEsc} + "*rB");
}

// Reads a whole plain file without blocking on a FIFO or device; false when
// it cannot be opened, is not a plain file or a read fails.
bool ReadPictureFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[65536];
  while (ok) {
    const int n = ReadBytes(fd, buffer, sizeof buffer);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

// True for a plain file name: not empty, no directory part, no "..".
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

// The whole raster of a picture's bytes as one string.
bool PcxRasterBytes(const std::string& pcxFileBytes, bool combineWithOr, std::string& out) {
  out.clear();
  return BuildPcxRaster(pcxFileBytes, combineWithOr, [&](std::string_view piece) {
    out += piece;
    return true;
  });
}

// The directory with its separator and the name as spelled on disk.
std::string PictureFilePath(const std::string& dir, const std::string& name) {
  std::string d = dir;
  std::replace(d.begin(), d.end(), '\\', '/');
  if (!d.empty() && d.back() != '/') d += '/';
  return d + ExistingNameIgnoringCase(d.empty() ? "." : d, name);
}

// Reads the picture file and collects every piece PrintPcx would send.
std::string PcxRasterOfFile(const std::string& dir, const std::string& fileName,
                            bool combineWithOr) {
  std::string raster, file;
  if (!IsPlainFileName(fileName) || !ReadPictureFile(PictureFilePath(dir, fileName), file))
    return raster;
  BuildPcxRaster(file, combineWithOr, [&](std::string_view piece) {
    raster += piece;
    return true;
  });
  return raster;
}

// Reads the picture file and sends its raster in blocks.
bool PrintPcx(const std::string& dir, const std::string& fileName, bool combineWithOr,
              const ByteWriter& write) {
  if (!IsPlainFileName(fileName)) return true;
  std::string file;
  if (!ReadPictureFile(PictureFilePath(dir, fileName), file)) return true;
  // The rows go out in blocks, so a large picture's raster is never held whole.
  constexpr size_t kBlock = 65536;
  std::string pending;
  bool going = true;
  BuildPcxRaster(file, combineWithOr, [&](std::string_view piece) {
    pending += piece;
    if (pending.size() >= kBlock) {
      going = write(pending);
      pending.clear();
    }
    return going;
  });
  if (going && !pending.empty()) going = write(pending);
  return going;
}

// Why a picture file cannot be printed, "" when it can; see pcx_print.h.
std::string PictureProblem(const std::string& dir, const std::string& fileName) {
  if (!IsPlainFileName(fileName)) return "its name is not a plain file name";
  const std::string path = PictureFilePath(dir, fileName);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "there is no such file";
  if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  std::string file;
  if (!ReadPictureFile(path, file)) return "it cannot be read";
  PcxHeader header;
  if (!ReadPcxHeader(file, header)) return "it is no PCX picture that can be printed";
  return "";
}
