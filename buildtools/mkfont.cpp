// Build-time generator of the 8 x 8 code page 437 font table: reads a PSF
// console font (gzip-compressed, PSF1 or PSF2, with a Unicode table), picks
// the glyph of every code page 437 character through its Unicode value and
// writes `const uint8_t kRomFont8[256 * 8]` as a C++ source file. The
// Unicode values come from the program's own code page 437 table; codes 0,
// 32 and 255 stay blank.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace {

// A second Unicode value some fonts use for the same glyph.
uint32_t Alternative(int code) {
  switch (code) {
    case 0x10: return 0x25B6;  // right-pointing pointer as triangle
    case 0x11: return 0x25C0;  // left-pointing pointer as triangle
    case 0xE1: return 0x03B2;  // sharp s drawn as beta
    case 0xE6: return 0x03BC;  // micro sign as mu
    case 0xEE: return 0x2208;  // epsilon as element-of
    case 0xF9: return 0x00B7;  // bullet operator as middle dot
    case 0xED: return 0x2205;  // phi as empty set
    default: return 0;
  }
}

// Upper-half glyphs that the VGA console fonts lack (peseta, infinity,
// intersection, identical-to), in the shapes of the PC's 8 x 8 set; used only
// when the font has no glyph for them. Reversed not (169) is derived from
// the font's not sign instead.
const uint8_t* BuiltinGlyph(int code) {
  static constexpr uint8_t kPeseta[8] = {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7};
  static constexpr uint8_t kInfinity[8] = {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00};
  static constexpr uint8_t kIntersection[8] = {0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00};
  static constexpr uint8_t kIdentical[8] = {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0x00};
  switch (code) {
    case 158: return kPeseta;
    case 236: return kInfinity;
    case 239: return kIntersection;
    case 240: return kIdentical;
    default: return nullptr;
  }
}

// The byte with its bits in reverse order (a glyph row mirrored).
uint8_t Mirror(uint8_t b) {
  uint8_t out = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) out |= static_cast<uint8_t>(0x80 >> i);
  return out;
}

// The whole decompressed file.
bool ReadGzip(const char* path, std::vector<uint8_t>& data) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  int n;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + n);
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// A parsed font: glyph bytes and the first glyph for each Unicode value.
struct Font {
  unsigned height = 0, width = 0, bytesPerGlyph = 0, glyphs = 0;
  size_t glyphStart = 0;
  std::map<uint32_t, unsigned> glyphOf;
};

// Decodes one UTF-8 character at d[i], advancing i; 0xFFFFFFFF when malformed.
uint32_t DecodeUtf8(const std::vector<uint8_t>& d, size_t& i, size_t end) {
  uint8_t b = d[i++];
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return 0xFFFFFFFF;
  uint32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
  for (int k = 0; k < extra; ++k) {
    if (i >= end || (d[i] & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = (cp << 6) | (d[i++] & 0x3F);
  }
  return cp;
}

// Reads the header, glyphs and Unicode table of a PSF1 or PSF2 font.
bool ParsePsf(const std::vector<uint8_t>& d, Font& font, std::string& error) {
  size_t table = 0;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    unsigned mode = d[2];
    font.height = d[3];
    font.width = 8;
    font.bytesPerGlyph = font.height;
    font.glyphs = (mode & 0x01) ? 512 : 256;
    font.glyphStart = 4;
    if (!(mode & 0x06)) { error = "the PSF1 font has no Unicode table"; return false; }
  } else if (d.size() >= 32 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) {
    psf2 = true;
    font.glyphStart = Le32(d, 8);
    uint32_t flags = Le32(d, 12);
    font.glyphs = Le32(d, 16);
    font.bytesPerGlyph = Le32(d, 20);
    font.height = Le32(d, 24);
    font.width = Le32(d, 28);
    if (!(flags & 1)) { error = "the PSF2 font has no Unicode table"; return false; }
  } else {
    error = "not a PSF font";
    return false;
  }
  table = font.glyphStart + static_cast<size_t>(font.glyphs) * font.bytesPerGlyph;
  if (table > d.size()) { error = "the font file is truncated"; return false; }

  size_t i = table;
  for (unsigned g = 0; g < font.glyphs && i < d.size(); ++g) {
    bool inSequence = false;  // combining sequences name no single character
    if (psf2) {
      while (i < d.size() && d[i] != 0xFF) {
        if (d[i] == 0xFE) { inSequence = true; ++i; continue; }
        uint32_t cp = DecodeUtf8(d, i, d.size());
        if (!inSequence && cp != 0xFFFFFFFF) font.glyphOf.emplace(cp, g);
      }
      ++i;
    } else {
      while (i + 1 < d.size()) {
        uint32_t u = d[i] | (d[i + 1] << 8);
        i += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) { inSequence = true; continue; }
        if (!inSequence) font.glyphOf.emplace(u, g);
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkfont FONT.psf.gz OUTPUT.cpp\n");
    return 2;
  }
  std::vector<uint8_t> data;
  if (!ReadGzip(argv[1], data)) {
    std::fprintf(stderr, "mkfont: cannot read the console font %s (Debian package console-setup-linux)\n", argv[1]);
    return 1;
  }
  Font font;
  std::string error;
  if (!ParsePsf(data, font, error)) {
    std::fprintf(stderr, "mkfont: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (font.width != 8 || font.height != 8 || font.bytesPerGlyph != 8) {
    std::fprintf(stderr, "mkfont: %s: need an 8 x 8 font, found %u x %u\n", argv[1], font.width, font.height);
    return 1;
  }

  uint8_t table[256 * 8] = {};
  bool missing = false;
  for (int code = 0; code < 256; ++code) {
    if (code == 0 || code == 32 || code == 255) continue;
    const uint32_t unicode = Cp437ToUnicode(static_cast<uint8_t>(code));
    auto it = font.glyphOf.find(unicode);
    if (it == font.glyphOf.end() && Alternative(code)) it = font.glyphOf.find(Alternative(code));
    if (it == font.glyphOf.end() && code == 169) {
      auto notSign = font.glyphOf.find(0x00AC);
      if (notSign != font.glyphOf.end()) {
        for (int r = 0; r < 8; ++r) table[code * 8 + r] = Mirror(data[font.glyphStart + notSign->second * 8 + r]);
        continue;
      }
    }
    if (it == font.glyphOf.end() && BuiltinGlyph(code)) {
      for (int r = 0; r < 8; ++r) table[code * 8 + r] = BuiltinGlyph(code)[r];
      continue;
    }
    if (it == font.glyphOf.end()) {
      std::fprintf(stderr, "mkfont: %s has no glyph for code page 437 code %d (U+%04X)\n", argv[1], code,
                   unicode);
      missing = true;
      continue;
    }
    for (int r = 0; r < 8; ++r) table[code * 8 + r] = data[font.glyphStart + it->second * 8 + r];
  }
  if (missing) return 1;

  std::string tmp = std::string(argv[2]) + ".tmp";
  FILE* out = std::fopen(tmp.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "mkfont: cannot write %s\n", tmp.c_str());
    return 1;
  }
  std::fprintf(out, "// Generated by buildtools/mkfont from %s: 8 x 8 code page 437 glyphs.\n", argv[1]);
  std::fprintf(out, "#include <cstdint>\nextern const uint8_t kRomFont8[256 * 8];\nconst uint8_t kRomFont8[256 * 8] = {\n");
  for (int code = 0; code < 256; ++code) {
    std::fprintf(out, "   ");
    for (int r = 0; r < 8; ++r) std::fprintf(out, " 0x%02X,", table[code * 8 + r]);
    std::fprintf(out, "  // %d\n", code);
  }
  std::fprintf(out, "};\n");
  bool ok = std::fclose(out) == 0;
  if (!ok || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "mkfont: cannot write %s\n", argv[2]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
