// PCX picture printing: raster rows of monochrome and colour pictures, runs,
// files that end early, unusable headers, and the picture file lookup.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "model/file_io.h"
#include "model/form.h"
#include "print/pcx_print.h"

#include "model/program_state.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using test::Bytes;

const std::string kEsc(1, '\x1B');
const std::string kStart = kEsc + "*t300R" + kEsc + "*r1A";
const std::string kEnd = kEsc + "*rB";

// A PCX file: the header fields the printer reads, then `data` at offset 128.
std::string Pcx(int xmin, int ymin, int xmax, int ymax, int planes, int bytesPerLine,
                const std::string& data) {
  std::string f(128, '\0');
  f[0] = 10;  // manufacturer
  f[1] = 5;   // version
  f[2] = 1;   // run-length coding
  f[3] = 1;   // bits per pixel
  auto word = [&](int offset, int v) {
    f[offset] = static_cast<char>(v & 255);
    f[offset + 1] = static_cast<char>((v >> 8) & 255);
  };
  word(4, xmin);
  word(6, ymin);
  word(8, xmax);
  word(10, ymax);
  f[65] = static_cast<char>(planes);
  word(66, bytesPerLine);
  return f + data;
}

// The raster row command and its bytes.
std::string Row(const std::string& bytes) {
  return kEsc + "*b" + std::to_string(bytes.size()) + "W" + bytes;
}

class PcxPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    form.FormPath = dir.string() + "/";
  }
  void TearDown() override { form.FormPath.clear(); }

  // What PrintPcx sends for `name` through a channel into a file.
  std::string Printed(const std::string& name, bool combineWithOr) {
    const fs::path out = dir / "printer.out";
    PrinterChannel ch;
    ch.port = 1;
    ch.fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    PrintPcx(form.FormPath, name, combineWithOr, [&](std::string_view bytes) {
      WritePrinter(ch, bytes);
      return true;
    });
    ClosePrinterPort(ch);
    return test::ReadFile(out);
  }

  MemoryBackend mb;
  ScopedBackend use{&mb};
  test::ScratchDir scratch{"pcx_print"};
  fs::path dir = scratch.path;
};

// 100 x 2 monochrome picture, 14 bytes a plane line: a black line of one
// run, then runs and single bytes; each row is 13 bytes with its last four
// bits white.
std::string Monochrome() {
  return Pcx(0, 0, 99, 1, 1, 14,
             Bytes({0xCE, 0x00,                  // 14 x 00 -> black
                    0xC2, 0xAA, 0x12, 0xCB, 0x00}));  // 2 x AA, 12, 11 x 00
}

TEST_F(PcxPrintTest, MonochromeRowsAreInvertedAndMasked) {
  std::string out;
  ASSERT_TRUE(PcxRasterBytes(Monochrome(), true, out));
  std::string row1(12, '\xFF');
  row1 += '\xF0';
  std::string row2 = Bytes({0x55, 0x55, 0xED}) + std::string(9, '\xFF') + "\xF0";
  EXPECT_EQ(out, kStart + Row(row1) + Row(row2) + kEnd);
  EXPECT_NE(out.find(kEsc + "*b13W"), std::string::npos);
  // One plane: the combine flag makes no difference.
  std::string withAnd;
  ASSERT_TRUE(PcxRasterBytes(Monochrome(), false, withAnd));
  EXPECT_EQ(withAnd, out);
}

// 5 x 2 four-plane picture, 2 bytes a plane line. Row 1 file bytes 10, 30,
// 70, F0 (F0 coded as a run of one): only bit 4 is set in every plane, so
// OR leaves only that dot white. Row 2 is white in plane 0 alone.
std::string Colour() {
  return Pcx(0, 0, 4, 1, 4, 2,
             Bytes({0x10, 0x00, 0x30, 0x00, 0x70, 0x00, 0xC1, 0xF0, 0x00,
                    0xC2, 0xFF, 0xC2, 0x00, 0xC2, 0x00, 0xC2, 0x00}));
}

TEST_F(PcxPrintTest, ColourPlanesCombineWithOrAndAnd) {
  struct Case {
    bool withOr;
    std::string rows;
  } cases[] = {
      // OR: EF | CF | 8F | 0F = EF, masked to the 5 pixels (F8) = E8.
      {true, Row("\xE8") + Row("\xF8")},
      // AND: EF & CF & 8F & 0F = 0F -> 08; row 2 has a white plane -> 00.
      {false, Row("\x08") + Row(std::string(1, '\0'))},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(PcxRasterBytes(Colour(), c.withOr, out));
    EXPECT_EQ(out, kStart + c.rows + kEnd) << (c.withOr ? "OR" : "AND");
  }
}

TEST_F(PcxPrintTest, RunsPastTheLineEndStayWithTheirPlane) {
  struct Case {
    const char* what;
    std::string file;
    std::string rows;
  } cases[] = {
      // Three bytes into a 2-byte line: the third opens the plane's next
      // line, and that line still reads one byte more (3C -> C3, dropped).
      {"carried over", Pcx(0, 0, 7, 1, 1, 2, Bytes({0xC3, 0x0F, 0x3C})),
       Row("\xF0") + Row("\xF0")},
      // Plane 0 carries a byte over; planes 1 take their own bytes.
      {"two planes", Pcx(0, 0, 7, 1, 2, 1, Bytes({0xC2, 0x0F, 0x3C, 0x00, 0x01})),
       Row("\xF3") + Row("\xFE")},
      // A count of 0 adds nothing and uses up the byte after it.
      {"count 0", Pcx(0, 0, 7, 0, 1, 1, Bytes({0xC0, 0x55, 0x0F})), Row("\xF0")},
      // A long run of white fills many rows.
      {"long run", Pcx(0, 0, 7, 2, 1, 1, Bytes({0xC3, 0xFF})),
       Row(std::string(1, '\0')) + Row(std::string(1, '\0')) + Row(std::string(1, '\0'))},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(PcxRasterBytes(c.file, true, out)) << c.what;
    EXPECT_EQ(out, kStart + c.rows + kEnd) << c.what;
  }
}

TEST_F(PcxPrintTest, FileEndingEarlyStillSendsEveryRowAsWhite) {
  const std::string white(1, '\0');
  struct Case {
    const char* what;
    std::string file;
    std::string rows;
  } cases[] = {
      {"header only", Pcx(0, 0, 7, 2, 1, 1, "").substr(0, 68), Row(white) + Row(white) + Row(white)},
      {"one byte", Pcx(0, 0, 7, 2, 1, 1, Bytes({0x0F})), Row("\xF0") + Row(white) + Row(white)},
      {"run without value", Pcx(0, 0, 7, 1, 1, 1, Bytes({0x0F, 0xC5})), Row("\xF0") + Row(white)},
      {"inside a line", Pcx(0, 0, 15, 0, 1, 2, Bytes({0x0F})), Row(std::string("\xF0") + white)},
      {"inside a plane", Pcx(0, 0, 7, 0, 4, 1, Bytes({0x0F, 0x0F})), Row(white)},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(PcxRasterBytes(c.file, false, out)) << c.what;
    EXPECT_EQ(out, kStart + c.rows + kEnd) << c.what;
  }
}

TEST_F(PcxPrintTest, UnusableHeadersPrintNothing) {
  const std::string data = Bytes({0x0F, 0x0F});
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"short header", Pcx(0, 0, 7, 0, 1, 1, data).substr(0, 67)},
      {"width 0", Pcx(5, 0, 4, 0, 1, 1, data)},
      {"negative height", Pcx(0, 10, 7, 0, 1, 1, data)},
      {"width past 16 bits", Pcx(0, 0, 40000, 0, 1, 5000, data)},
      {"height past 16 bits", Pcx(-32768, -32768, 7, 32767, 1, 1, data)},
      {"no planes", Pcx(0, 0, 7, 0, 0, 1, data)},
      {"five planes", Pcx(0, 0, 7, 0, 5, 1, data)},
      {"line shorter than a row", Pcx(0, 0, 99, 0, 1, 12, data)},
      {"line length 0", Pcx(0, 0, 7, 0, 1, 0, data)},
      {"negative line length", Pcx(0, 0, 7, 0, 1, -2, data)},
  };
  for (const Case& c : cases) {
    std::string out = "old";
    EXPECT_FALSE(PcxRasterBytes(c.file, true, out)) << c.what;
    EXPECT_EQ(out, "") << c.what;
  }
}

TEST_F(PcxPrintTest, LargestPictureKeepsItsRowLength) {
  // 32767 dots wide (4096 bytes, 1 spare bit), lines of 32767 bytes, data
  // missing: every row is white and full length.
  std::string out;
  ASSERT_TRUE(PcxRasterBytes(Pcx(0, 0, 32766, 3, 4, 32767, ""), true, out));
  const std::string row = Row(std::string(4096, '\0'));
  EXPECT_EQ(out, kStart + row + row + row + row + kEnd);
}

TEST_F(PcxPrintTest, ScrambledDataAlwaysGivesTheHeaderHeight) {
  // Random picture data (and planes, line lengths) over small pictures:
  // every decode ends with the rows the header asks for (ASan watches).
  std::mt19937 rng(1234);
  for (int i = 0; i < 300; ++i) {
    const int width = 1 + static_cast<int>(rng() % 40);
    const int height = 1 + static_cast<int>(rng() % 6);
    const int planes = 1 + static_cast<int>(rng() % 4);
    const int rowBytes = (width + 7) / 8;
    const int line = rowBytes + static_cast<int>(rng() % 3);
    std::string data(rng() % 200, '\0');
    for (char& b : data) b = static_cast<char>(rng() % 2 ? 0xC0 + rng() % 64 : rng() % 256);
    std::string out;
    ASSERT_TRUE(PcxRasterBytes(Pcx(0, 0, width - 1, height - 1, planes, line, data), i % 2, out));
    const std::string command = kEsc + "*b" + std::to_string(rowBytes) + "W";
    ASSERT_EQ(out.size(), kStart.size() + kEnd.size() +
                              static_cast<size_t>(height) * (command.size() + rowBytes));
    EXPECT_EQ(out.substr(kStart.size(), command.size()), command);
  }
}

// ---- pictures of more than one bit a pixel -------------------------------
//
// A picture is drawn as rows of letters, one a pixel, each letter a colour;
// the printed rows are drawn with '#' for a black dot and '.' for white.
// Colours by luminance (0.299 R + 0.587 G + 0.114 B against half of 255):
// k black, w white, g grey 128 (just light), d grey 127 (just dark), b pure
// blue (dark), y yellow (light), r pure red (dark), c cyan (light).
struct Colour3 {
  char letter;
  int r, g, b;
};
const Colour3 kColours[] = {{'k', 0, 0, 0},     {'w', 255, 255, 255}, {'g', 128, 128, 128},
                            {'d', 127, 127, 127}, {'b', 0, 0, 255},   {'y', 255, 255, 0},
                            {'r', 255, 0, 0},   {'c', 0, 255, 255}};

// The palette index of a letter (its place in kColours).
int IndexOf(char letter) {
  for (int i = 0; i < 8; ++i)
    if (kColours[i].letter == letter) return i;
  return 0;
}

// Run-length codes plain bytes: a byte of 192 or more goes as a run of one.
std::string Coded(const std::string& plain) {
  std::string out;
  for (unsigned char b : plain) {
    if (b >= 192) out += '\xC1';
    out += static_cast<char>(b);
  }
  return out;
}

// The header of a colour picture; the header palette holds kColours.
std::string ColourHeader(int width, int height, int bits, int planes, int bytesPerLine) {
  std::string f = Pcx(0, 0, width - 1, height - 1, planes, bytesPerLine, "");
  f[3] = static_cast<char>(bits);
  for (int i = 0; i < 8; ++i) {
    f[16 + 3 * i] = static_cast<char>(kColours[i].r);
    f[17 + 3 * i] = static_cast<char>(kColours[i].g);
    f[18 + 3 * i] = static_cast<char>(kColours[i].b);
  }
  return f;
}

// The picture as 4-bit palette indexes, two pixels a byte, high nibble first.
std::string FourBit(const std::vector<std::string>& rows) {
  const int width = static_cast<int>(rows[0].size()), line = ((width + 1) / 2 + 1) / 2 * 2;
  std::string plain;
  for (const std::string& row : rows) {
    std::string bytes(static_cast<size_t>(line), '\0');
    for (int x = 0; x < width; ++x)
      bytes[x / 2] = static_cast<char>(bytes[x / 2] | IndexOf(row[x]) << (x % 2 ? 0 : 4));
    plain += bytes;
  }
  return ColourHeader(width, static_cast<int>(rows.size()), 4, 1, line) + Coded(plain);
}

// The picture as 8 bits in three planes: each row's red, green, blue lines.
std::string RgbPlanes(const std::vector<std::string>& rows) {
  const int width = static_cast<int>(rows[0].size()), line = (width + 1) / 2 * 2;
  std::string plain;
  for (const std::string& row : rows)
    for (int plane = 0; plane < 3; ++plane) {
      std::string bytes(static_cast<size_t>(line), '\0');
      for (int x = 0; x < width; ++x) {
        const Colour3& c = kColours[IndexOf(row[x])];
        bytes[x] = static_cast<char>(plane == 0 ? c.r : plane == 1 ? c.g : c.b);
      }
      plain += bytes;
    }
  return ColourHeader(width, static_cast<int>(rows.size()), 8, 3, line) + Coded(plain);
}

// The picture as 8-bit indexes into the 256-colour palette after the data;
// the palette puts kColours at 100..107 so the header's 16 are not used.
std::string EightBit(const std::vector<std::string>& rows) {
  const int width = static_cast<int>(rows[0].size()), line = (width + 1) / 2 * 2;
  std::string plain;
  for (const std::string& row : rows) {
    std::string bytes(static_cast<size_t>(line), '\0');
    for (int x = 0; x < width; ++x) bytes[x] = static_cast<char>(100 + IndexOf(row[x]));
    plain += bytes;
  }
  std::string palette(769, '\0');
  palette[0] = 12;
  for (int i = 0; i < 8; ++i) {
    palette[1 + 3 * (100 + i)] = static_cast<char>(kColours[i].r);
    palette[2 + 3 * (100 + i)] = static_cast<char>(kColours[i].g);
    palette[3 + 3 * (100 + i)] = static_cast<char>(kColours[i].b);
  }
  std::string header = ColourHeader(width, static_cast<int>(rows.size()), 8, 1, line);
  for (int i = 16; i < 64; ++i) header[i] = '\xFF';  // all white: must not be used
  return header + Coded(plain) + palette;
}

// The printed rows drawn as '#' and '.': the raster of a picture.
std::string Dots(const std::vector<std::string>& rows) {
  std::string out = kStart;
  for (const std::string& row : rows) {
    std::string bytes((row.size() + 7) / 8, '\0');
    for (size_t x = 0; x < row.size(); ++x)
      if (row[x] == '#') bytes[x / 8] = static_cast<char>(bytes[x / 8] | 0x80 >> (x % 8));
    out += Row(bytes);
  }
  return out + kEnd;
}

// Colour pictures print black where a pixel's luminance is below half of
// white, and white elsewhere: never a solid block.
TEST_F(PcxPrintTest, ColourPicturesPrintByLuminance) {
  const std::vector<std::string> picture = {
      "kwgdbyrckw",
      "wwwwwwwwwk",
      "kkkkkkkkkk",
  };
  const std::vector<std::string> printed = {
      "#..##.#.#.",
      ".........#",
      "##########",
  };
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"4 bits, one plane, the header's palette", FourBit(picture)},
      {"8 bits, three planes of red, green and blue", RgbPlanes(picture)},
      {"8 bits, one plane, the palette after the data", EightBit(picture)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    ASSERT_TRUE(PcxRasterBytes(c.file, true, out));
    EXPECT_EQ(out, Dots(printed));
    // The plane combination is for one-bit pictures only.
    ASSERT_TRUE(PcxRasterBytes(c.file, false, out));
    EXPECT_EQ(out, Dots(printed));
  }
  // A picture whose data ends early prints the missing rows white.
  std::string cut = RgbPlanes(picture);
  cut.resize(RgbPlanes({picture[0], picture[1]}).size());  // the data of two rows
  std::string out;
  ASSERT_TRUE(PcxRasterBytes(cut, true, out));
  EXPECT_EQ(out, Dots({printed[0], printed[1], ".........."}));
}

TEST_F(PcxPrintTest, PrintsThePictureFileOfTheFormsDirectory) {
  test::WriteFile(dir / "LOGO.PCX", Colour());
  std::string expected;
  ASSERT_TRUE(PcxRasterBytes(Colour(), true, expected));
  EXPECT_EQ(Printed("LOGO.PCX", true), expected);
  // Found without regard to case.
  EXPECT_EQ(Printed("logo.pcx", true), expected);
  ASSERT_TRUE(PcxRasterBytes(Colour(), false, expected));
  EXPECT_EQ(Printed("LOGO.PCX", false), expected);
}

// A large raster goes out in blocks; a writer that refuses one stops the
// picture there.
TEST_F(PcxPrintTest, LargePictureGoesOutInBlocksUntilTheWriterRefuses) {
  // 8000 x 100 pixels with no data (white): 100 rows of 1000 bytes.
  const std::string big = Pcx(0, 0, 7999, 99, 1, 1000, "");
  test::WriteFile(dir / "BIG.PCX", big);
  std::string expected, sent;
  ASSERT_TRUE(PcxRasterBytes(big, true, expected));
  int blocks = 0;
  EXPECT_TRUE(PrintPcx(form.FormPath, "BIG.PCX", true, [&](std::string_view bytes) {
    sent += bytes;
    ++blocks;
    return true;
  }));
  EXPECT_EQ(sent, expected);
  EXPECT_GE(blocks, 2);
  int calls = 0;
  EXPECT_FALSE(PrintPcx(form.FormPath, "BIG.PCX", true, [&](std::string_view) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

TEST_F(PcxPrintTest, NamesOutsideTheFormsDirectoryAndBadFilesPrintNothing) {
  fs::create_directories(dir / "sub");
  test::WriteFile(dir / "sub" / "LOGO.PCX", Colour());
  test::WriteFile(dir / "BAD.PCX", Pcx(5, 0, 4, 0, 1, 1, ""));
  fs::create_directories(dir / "FOLDER.PCX");
  for (const char* name : {"", "sub/LOGO.PCX", "sub\\LOGO.PCX", "../LOGO.PCX", "..",
                           "MISSING.PCX", "BAD.PCX", "FOLDER.PCX"}) {
    EXPECT_EQ(Printed(name, true), "") << name;
  }
  // The form's directory, not the working directory, is searched.
  form.FormPath = (dir / "sub").string();
  EXPECT_NE(Printed("LOGO.PCX", true), "");
}

}  // namespace
