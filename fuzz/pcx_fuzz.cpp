// Feeds arbitrary bytes to the PCX raster builder as the contents of a
// picture file, then checks the output: nothing for an unusable header,
// otherwise the raster start, exactly one row command and row per scan line
// of the header's height, and the raster end. Pictures whose output would
// pass a few megabytes are skipped to keep the runs fast.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "print/pcx_print.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "pcx fuzz: %s\n", what);
  std::abort();
}

// The signed little-endian word at `offset`.
int Word(const std::string& b, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(b[offset]) |
                                                    static_cast<unsigned char>(b[offset + 1]) << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  long width = 0, height = 0;
  if (size >= 68) {
    width = Word(bytes, 8) - Word(bytes, 4) + 1;
    height = Word(bytes, 10) - Word(bytes, 6) + 1;
    if (width > 0 && height > 0 && (width + 7) / 8 * height > (4L << 20)) return 0;
  }
  for (bool withOr : {true, false}) {
    std::string out;
    const bool ok = PcxRasterBytes(bytes, withOr, out);
    if (!ok) {
      Check(out.empty(), "output for an unusable header");
      continue;
    }
    const std::string start = "\x1B*t300R\x1B*r1A", end = "\x1B*rB";
    const std::string command = "\x1B*b" + std::to_string((width + 7) / 8) + "W";
    const size_t rowSize = command.size() + static_cast<size_t>((width + 7) / 8);
    Check(out.size() == start.size() + end.size() + static_cast<size_t>(height) * rowSize,
          "not one row per scan line");
    Check(out.compare(0, start.size(), start) == 0, "no raster start");
    Check(out.compare(out.size() - end.size(), end.size(), end) == 0, "no raster end");
    for (long y = 0; y < height; ++y) {
      Check(out.compare(start.size() + static_cast<size_t>(y) * rowSize, command.size(), command) == 0,
            "row command missing");
    }
  }
  return 0;
}
