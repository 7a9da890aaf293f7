// Code page 437 tables: every glyph maps back to its code, and typed UTF-8
// characters find their codes.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"

namespace {

TEST(Cp437Test, EveryGlyphMapsBackToItsCode) {
  for (int code = 1; code <= 254; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code);
  }
  // 0 and 255 show as blanks.
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(255), U' ');
}

TEST(Cp437Test, PcSymbolsAndLineCharacters) {
  EXPECT_EQ(Cp437ToUtf8(std::string("\x01\x02\x03\x1e\x1f\x7f", 6)), "\u263A\u263B\u2665\u25B2\u25BC\u2302");
  EXPECT_EQ(Cp437ToUtf8("\xb3\xc4\xda\xc9\xcd\xdb\xfa"), "\u2502\u2500\u250C\u2554\u2550\u2588\u00B7");
}

struct Utf8Case {
  std::string utf8;
  int code;
};

const Utf8Case kUtf8Cases[] = {
    {"a", 'a'},
    {"\xc3\xa9", 130},          // e acute
    {"\xc3\x9f", 225},          // sharp s
    {"\xce\xb2", 225},          // Greek beta, drawn the same
    {"\xc2\xa0", 255},          // no-break space
    {"\xe2\x82\xac", -1},       // euro sign: none
    {"\xf0\x9f\x98\x80", -1},   // emoji: none
    {"", -1},
    {"ab", -1},                 // two characters
    {"\xc3", -1},               // cut short
    {"\xc3\x28", -1},           // bad continuation
    {"\xc0\xa9", -1},           // overlong form
    {"\xff", -1},
};

TEST(Cp437Test, TypedUtf8CharactersFindTheirCodes) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.code);
  }
}

}  // namespace

namespace {

// File names cross between the screen (code page 437) and the disk (UTF-8 in
// a UTF-8 or a plain C locale) both ways.
TEST(Cp437Test, FileNamesBetweenScreenAndDisk) {
  struct Case {
    std::string screen, disk;
  } cases[] = {
      {"INVOICE.CKF", "INVOICE.CKF"},
      {"caf\x82.ckf", "caf\xC3\xA9.ckf"},                  // é
      {"/home/\x94sten/Gr\x81n.ckf", "/home/\xC3\xB6sten/Gr\xC3\xBCn.ckf"},
      {"\xE6m", "\xC2\xB5m"},                              // micro sign
  };
  for (const char* locale : {"C.UTF-8", "C"}) {
    SetDiskLocaleForTest(locale);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + c.disk);
      EXPECT_EQ(Cp437ToDiskName(c.screen), c.disk);
      EXPECT_EQ(DiskNameToCp437(c.disk), c.screen);
    }
  }
  // What code page 437 cannot show, and bytes that are no UTF-8, become "?".
  SetDiskLocaleForTest("C.UTF-8");
  EXPECT_EQ(DiskNameToCp437("\xE6\x9C\xAC\xE6\x9C\xAC.CKF"), "??.CKF");
  EXPECT_EQ(DiskNameToCp437("caf\xE9.ckf"), "caf?.ckf");
  EXPECT_EQ(DiskNameToCp437("x\xC3"), "x?");
  SetDiskLocaleForTest("");
}

}  // namespace
