// Code page 437 <-> Unicode tables.
#include "console/cp437.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// The glyph of each code, as the PC display draws it.
constexpr char32_t kGlyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 127 house
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // 255 blank
};

// Other Unicode characters that stand for a code page 437 glyph.
constexpr std::pair<char32_t, uint8_t> kAliases[] = {
    {0x00A0, 255},  // no-break space
    {0x03B2, 225},  // beta for sharp s
    {0x03BC, 230},  // Greek mu for micro sign
    {0x2126, 234},  // ohm sign
    {0x2205, 237},  // empty set
    {0x03D5, 237},  // phi symbol
    {0x2208, 238},  // element of
    {0x2211, 228},  // n-ary sum
};

// Unicode -> code pairs, sorted by Unicode value, for lookups.
using ReverseTable = std::array<std::pair<char32_t, uint8_t>, 254 + std::size(kAliases)>;

const ReverseTable& Reverse() {
  static const ReverseTable table = [] {
    ReverseTable t{};
    size_t n = 0;
    for (int code = 1; code <= 254; ++code) t[n++] = {kGlyphs[code], static_cast<uint8_t>(code)};
    for (const auto& alias : kAliases) t[n++] = alias;
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) { return kGlyphs[code]; }

int UnicodeToCp437(char32_t ch) {
  if (ch == 0) return 0;
  const ReverseTable& t = Reverse();
  auto it = std::lower_bound(t.begin(), t.end(), std::pair<char32_t, uint8_t>{ch, 0});
  if (it == t.end() || it->first != ch) return -1;
  return it->second;
}

int Utf8ToCp437(std::string_view s) {
  if (s.empty()) return -1;
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  size_t len;
  char32_t ch;
  if (b(0) < 0x80) { len = 1; ch = b(0); }
  else if ((b(0) & 0xE0) == 0xC0) { len = 2; ch = b(0) & 0x1F; }
  else if ((b(0) & 0xF0) == 0xE0) { len = 3; ch = b(0) & 0x0F; }
  else if ((b(0) & 0xF8) == 0xF0) { len = 4; ch = b(0) & 0x07; }
  else return -1;
  if (s.size() != len) return -1;
  for (size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return -1;
    ch = (ch << 6) | (b(i) & 0x3F);
  }
  // Overlong forms are not characters.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < kMinimum[len]) return -1;
  return UnicodeToCp437(ch);
}

void AppendUtf8Multibyte(std::string& out, char32_t ch) {
  if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

namespace {

std::string g_testLocale;     // locale named by the test hook
bool g_haveTestLocale = false;

// The locale's character set name ("UTF-8" for the C locale, whose names
// carry no character set of their own).
std::string DiskCodeset() {
  locale_t loc = newlocale(LC_CTYPE_MASK, g_haveTestLocale ? g_testLocale.c_str() : "", nullptr);
  if (!loc) return "UTF-8";
  std::string codeset = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return "UTF-8";
  return codeset;
}

// Whether a character set name means UTF-8.
bool IsUtf8(const std::string& codeset) {
  std::string s;
  for (char c : codeset)
    if (c != '-' && c != '_') s.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  return s == "UTF8";
}

// The character set disk names are in, looked up once per process (or per
// test hook call).
std::string g_codeset;
bool g_codesetKnown = false;

const std::string& Codeset() {
  if (!g_codesetKnown) {
    g_codeset = DiskCodeset();
    g_codesetKnown = true;
  }
  return g_codeset;
}

// Converts `text` between two character sets; characters the target cannot
// hold become "?". False when iconv has no such conversion.
bool Convert(const std::string& from, const std::string& to, std::string_view text,
             std::string& out) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  std::string in(text);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char buf[256];
  while (inLeft > 0) {
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buf, sizeof buf - outLeft);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character the other set lacks, or a broken sequence: one byte
      // becomes "?" and the rest goes on.
      out.push_back('?');
      ++inPtr;
      --inLeft;
    }
  }
  iconv_close(cd);
  return true;
}


// Code page 437 to UTF-8: ASCII as itself, the rest by its glyph.
std::string Cp437NameToUtf8(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) out.push_back(c);
    else AppendUtf8(out, Cp437ToUnicode(code));
  }
  return out;
}

}  // namespace

std::string Utf8TextToCp437(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    if (i + len > name.size()) len = 1;
    int code = lead < 0x80 ? lead : Utf8ToCp437(name.substr(i, len));
    if (code < 0 && len > 1) {
      // Not a whole character: only its first byte is taken as broken.
      bool whole = true;
      for (size_t k = 1; k < len; ++k)
        whole = whole && (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
      if (!whole) len = 1;
    }
    out.push_back(code > 0 ? static_cast<char>(code) : '?');
    i += len;
  }
  return out;
}

std::string Cp437ToDiskName(std::string_view screenName) {
  std::string utf8 = Cp437NameToUtf8(screenName);
  const std::string& codeset = Codeset();
  if (IsUtf8(codeset)) return utf8;
  std::string out;
  return Convert("UTF-8", codeset, utf8, out) ? out : utf8;
}

std::string DiskNameToCp437(std::string_view diskName) {
  const std::string& codeset = Codeset();
  std::string utf8;
  if (IsUtf8(codeset) || !Convert(codeset, "UTF-8", diskName, utf8)) utf8 = std::string(diskName);
  return Utf8TextToCp437(utf8);
}

void SetDiskLocaleForTest(const std::string& localeName) {
  g_testLocale = localeName;
  g_haveTestLocale = !localeName.empty();
  g_codesetKnown = false;
}

uint8_t Cp437Lower(uint8_t code) {
  if (code >= 'A' && code <= 'Z') return static_cast<uint8_t>(code + 32);
  switch (code) {
    case 128: return 135;  // Ç ç
    case 154: return 129;  // Ü ü
    case 144: return 130;  // É é
    case 142: return 132;  // Ä ä
    case 143: return 134;  // Å å
    case 146: return 145;  // Æ æ
    case 153: return 148;  // Ö ö
    case 165: return 164;  // Ñ ñ
    case 228: return 229;  // Σ σ
    case 232: return 237;  // Φ φ
    default: return code;
  }
}

// ASCII folding on the bytes first; then both names in code page 437, each
// letter folded, as long as neither lost a character to "?" on the way.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  auto asciiLower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  };
  if (a.size() == b.size() &&
      std::equal(a.begin(), a.end(), b.begin(),
                 [&](char x, char y) { return asciiLower(x) == asciiLower(y); }))
    return true;
  const std::string ca = DiskNameToCp437(a), cb = DiskNameToCp437(b);
  auto marks = [](std::string_view t) { return std::count(t.begin(), t.end(), '?'); };
  if (ca.size() != cb.size() || marks(ca) != marks(a) || marks(cb) != marks(b)) return false;
  for (size_t i = 0; i < ca.size(); ++i)
    if (Cp437Lower(static_cast<uint8_t>(ca[i])) != Cp437Lower(static_cast<uint8_t>(cb[i])))
      return false;
  return true;
}
