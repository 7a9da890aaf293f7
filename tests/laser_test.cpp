// Laser line output: the exact PCL bytes for rules, corners, shades, shaded
// areas, check boxes, arrows, text runs, printer codes and the picture marker.
#include "print/laser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "model/file_io.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "support.h"

namespace {

using test::Bytes;

// PCL written readably: every "~" stands for the escape character.
std::string Pcl(std::string text) {
  // The text arrives by value, so the swap is made on the function's own copy. An expected string
  // can't contain a real "~", because it would come out as byte 27.
  for (char& c : text) {
    if (c == '~') c = 27;
  }
  return text;
}

// The whole bytes of a line: the first pass between the two saves of the
// print position, then the second pass and the line end.
std::string Framed(const std::string& firstPass, const std::string& secondPass) {
  // Both passes go through Pcl here, so callers pass them with "~" still in place. "&f0S" saves
  // the position and "&f1S" takes it back, so the second pass starts from the line start however
  // far the drawing moved. An empty line still gives save, restore and line end.
  return Pcl("~&f0S" + firstPass + "~&f1S" + secondPass + "\r\n");
}

// Fixture for tests that share the global printer code table and the global form. Both are put
// back to their defaults before and after a test, so codes or picture names set in one test can't
// change the bytes expected in the next.
class LaserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    ResetPrinterCodes();
    form.Header = FormHeader();
    form.FormPath.clear();
  }
  // Repeats the resets of SetUp so that other fixtures in the same process also find a plain form
  // and code table.
  void TearDown() override {
    ResetPrinterCodes();
    form.Header = FormHeader();
    form.FormPath.clear();
  }
};

TEST_F(LaserTest, NumbersAndColumnMoves) {
  // A number that isn't negative gets a blank where the minus sign would go, and a blank follows
  // in both cases. This is why the expected strings below read "a 72 H" and not "a72H".
  EXPECT_EQ(LaserNumber(90), " 90 ");
  EXPECT_EQ(LaserNumber(0), " 0 ");
  EXPECT_EQ(LaserNumber(-72), "-72 ");
  struct Case {
    int col;
    // A column is 72 units wide and column 1 is at 0, so the position is (col - 1) * 72. Column 11
    // gives 10 * 72 = 720, and column 200 gives 199 * 72 = 14328.
    const char* bytes;
  } cases[] = {{1, "~&a 0 H"}, {2, "~&a 72 H"}, {11, "~&a 720 H"}, {200, "~&a 14328 H"}};
  for (const Case& c : cases) EXPECT_EQ(PositionToColumn(c.col), Pcl(c.bytes)) << c.col;
}

// One input line with the bytes it must give. The name is printed when the case fails, which is
// the quickest way to find it in the long table.
struct LineCase {
  const char* name;
  std::string line;
  // Height flag before the line; flagOut is its value afterwards. When clear, a shade is 100 dots
  // high and 30 dots wider than its run, starting 15 dots to the left. When set, it is 50 dots
  // high and exactly as wide as the run. Byte 251 in a line sets the flag, byte 253 clears it, and
  // the state carries over to the next line.
  bool flagIn;
  std::string bytes;
  bool flagOut;
};

// Lines of line characters, shades and text with the bytes they give.
std::vector<LineCase> LineCases() {
  // Adjacent equal rules, full blocks, upper or lower half blocks and shades are joined into one
  // rectangle; verticals, corners and side half blocks are drawn one by one. Shades 176, 177 and
  // 178 fill at 10, 25 and 40 percent. Between a pair of 247s the whole span, both marks included,
  // gets one shade: 177 wins over 178, and 176 is used when neither occurs. Five columns with the
  // flag clear thus give 5 * 30 + 30 = 180 dots. The second pass ends with a move past the last
  // column unless the line ends in text.
  return {
      {"empty line", "", false, Framed("", ""), false},
      {"blank line moves past its end", "   ", false, Framed("", "~&a 216 H"), false},
      {"run of three single rules", "\xC4\xC4\xC4", false,
       Framed("~&a 0 H~*p-16Y~*c 90 a3bP~*p+ 90 x+16Y", "~&a 216 H"), false},
      {"run of two double rules", "\xCD\xCD", false,
       Framed("~&a 0 H~*p-21Y~*c 60 a3bP~*p+10Y~*c 60 a3bP~*p+ 60 x+11Y", "~&a 144 H"), false},
      {"three full blocks are one rectangle", "\xDB\xDB\xDB", false,
       Framed("~&a 0 H~*p-36Y~*c 90 a50bP~*p+ 90 x+36Y", "~&a 216 H"), false},
      {"two full blocks apart are two rectangles", "\xDB \xDB", false,
       Framed("~&a 0 H~*p-36Y~*c 30 a50bP~*p+ 30 x+36Y"
              "~&a 144 H~*p-36Y~*c 30 a50bP~*p+ 30 x+36Y",
              "~&a 216 H"),
       false},
      {"lower and upper half blocks", "\xDC\xDC\xDF", false,
       Framed("~&a 0 H~*p-11Y~*c 60 a25bP~*p+ 60 x+11Y"
              "~&a 144 H~*p-36Y~*c 30 a25bP~*p+ 30 x+36Y",
              "~&a 216 H"),
       false},
      {"left and right half blocks are drawn one by one", "\xDD\xDD\xDE", false,
       Framed("~&a 0 H~*p-36Y~*c15a50bP~*p+30x+36Y~&a 72 H~*p-36Y~*c15a50bP~*p+30x+36Y"
              "~&a 144 H~*p+15x-36Y~*c15a50bP~*p+15x+36Y",
              "~&a 216 H"),
       false},
      {"single and double verticals", "\xB3\xB3\xBA", false,
       Framed("~&a 0 H~*p+14x-36Y~*c3a50bP~*p+16x+36Y~&a 72 H~*p+14x-36Y~*c3a50bP~*p+16x+36Y"
              "~&a 144 H~*p+9x-36Y~*c3a50bP~*p+10x~*c3a50bP~*p+11x+36Y",
              "~&a 216 H"),
       false},
      {"top of a single box with a tee", "\xDA\xC4\xC2\xC4\xBF", false,
       Framed("~&a 0 H~*p+14x-16Y~*c16a3bP~*c3a30bP~*p+16x+16Y"
              "~&a 72 H~*p-16Y~*c 30 a3bP~*p+ 30 x+16Y"
              "~&a 144 H~*p-16Y~*c30a3bP~*p+14X~*c3a30bP~*p+16x+16Y"
              "~&a 216 H~*p-16Y~*c 30 a3bP~*p+ 30 x+16Y"
              "~&a 288 H~*p-16Y~*c14a3bP~*p+14X~*c3a30bP~*p+16x+16Y",
              "~&a 360 H"),
       false},
      {"bottom corners and crosses", "\xC0\xC5\xD9\xCE", false,
       Framed("~&a 0 H~*p+14x-16Y~*c16a3bP~*p-20Y~*c3a20bP~*p+16x+36Y"
              "~&a 72 H~*p-16Y~*c30a3bP~*p+14x-20Y~*c3a50bP~*p+16x+36Y"
              "~&a 144 H~*p-16Y~*c14a3bP~*p+14x-20Y~*c3a23bP~*p+16x+36Y"
              "~&a 216 H~*p+9x-36Y~*c3a18bP~*p+25Y~*c3a25bP~*p+10x-25Y~*c3a18bP~*p+25Y"
              "~*c3a25bP~*p-19x-10Y~*c12a3bP~*p+19X~*c11a3bP~*p-19x+10Y~*c12a3bP~*p+19X"
              "~*c11a3bP~*p+11x+11Y",
              "~&a 288 H"),
       false},
      {"double corners and mixed tees", "\xC9\xBC\xB5\xC7", false,
       Framed("~&a 0 H~*p+9x-21Y~*c3a35bP~*c21a3bP~*p+10x+10Y~*c3a25bP~*c11a3bP~*p+11x+11Y"
              "~&a 72 H~*p+9x-36Y~*c3a18bP~*p-9x+15Y~*c9a3bP~*p+19x-15Y~*c3a28bP~*p-19x+25Y"
              "~*c19a3bP~*p+30x+11Y"
              "~&a 144 H~*p+14x-36Y~*c3a50bP~*p-14x+15Y~*c17a3bP~*p+10Y~*c17a3bP~*p+30x+11Y"
              "~&a 216 H~*p+9x-36Y~*c3a50bP~*p+10X~*c3a50bP~*p+3x+20Y~*c8a3bP~*p+8x+16Y",
              "~&a 288 H"),
       false},
      {"single tees", "\xC3\xC1\xB4", false,
       Framed("~&a 0 H~*p+14x-36Y~*c3a50bP~*p+3x+20Y~*c13a3bP~*p+13x+16Y"
              "~&a 72 H~*p-16Y~*c30a3bP~*p+14x-20Y~*c3a20bP~*p+16x+36Y"
              "~&a 144 H~*p+14x-36Y~*c3a50bP~*p-14x+20Y~*c17a3bP~*p+30x+16Y",
              "~&a 216 H"),
       false},
      {"double tees", "\xCB\xCA", false,
       Framed("~&a 0 H~*p-21Y~*c30a3bP~*p+10Y~*c9a3bP~*p+19X~*c11a3bP~*p-10X~*c3a25bP~*p+10X"
              "~*c3a25bP~*p+11x+11Y"
              "~&a 72 H~*p-11Y~*c30a3bP~*p-10Y~*c9a3bP~*p+22X~*c8a3bP~*p-13x-15Y~*c3a18bP"
              "~*p+10X~*c3a18bP~*p+11x+36Y",
              "~&a 144 H"),
       false},
      {"text run keeps its blanks", "AB C", false, Framed("", "~&a 0 HAB C"), false},
      {"leading blank moves to its own column", " A", false, Framed("", "~&a 0 H~&a 72 HA"), false},
      {"text either side of a rule",
       "A\xC4"
       "B",
       false, Framed("~&a 72 H~*p-16Y~*c 30 a3bP~*p+ 30 x+16Y", "~&a 0 HA~&a 72 H~&a 144 HB"),
       false},
      {"text after blanks and a rule", "  \xB3 X", false,
       Framed("~&a 144 H~*p+14x-36Y~*c3a50bP~*p+16x+36Y", "~&a 216 H~&a 288 HX"), false},
      {"trailing blanks after text", "AB  ", false, Framed("", "~&a 0 HAB  "), false},
      {"text codes 128 to 175 go as Roman-8", "\x80\xAF!", false, Framed("", "~&a 0 H\xB4\xFD!"),
       false},
      {"light shade in a short band", "\xB0\xB0", false,
       Framed("~&a 0 H~&f0S~*p-15x-63Y~*c 90 a100b 10 g2P~&f1S  ", "~&a 144 H"), false},
      {"light shade in a tall band", "\xB0\xB0", true,
       Framed("~&a 0 H~&f0S~*p-36Y~*c 60 a50b 10 g2P~&f1S  ", "~&a 144 H"), true},
      {"medium and dark shades", "\xB1\xB2\xB2", false,
       Framed("~&a 0 H~&f0S~*p-15x-63Y~*c 60 a100b 25 g2P~&f1S "
              "~&a 72 H~&f0S~*p-15x-63Y~*c 90 a100b 40 g2P~&f1S  ",
              "~&a 216 H"),
       false},
      {"251 switches to tall bands and prints as a blank", "\xFB\xB1", false,
       Framed("~&a 0 H~&a 72 H~&f0S~*p-36Y~*c 30 a50b 25 g2P~&f1S ", "~&a 144 H"), true},
      {"253 switches back to short bands", "\xFD\xB2\xB2", true,
       Framed("~&a 0 H~&a 72 H~&f0S~*p-15x-63Y~*c 90 a100b 40 g2P~&f1S  ", "~&a 216 H"), false},
      {"the height changes within a line", "\xB0\xFB\xB0", false,
       Framed("~&a 0 H~&f0S~*p-15x-63Y~*c 60 a100b 10 g2P~&f1S ~&a 72 H"
              "~&a 144 H~&f0S~*p-36Y~*c 30 a50b 10 g2P~&f1S ",
              "~&a 216 H"),
       true},
      {"a tall flag is kept by a line without switches", "AB", true, Framed("", "~&a 0 HAB"), true},
      {"shaded area with 177 and 178 uses 177", "\xF7\xB0\xB2\xB1\xF7", false,
       Framed("~&f0S~&a 0 H~&f0S~*p-15x-63Y~*c 180 a100b 25 g2P~&f1S     ~&f1S ", "~&a 360 H"),
       false},
      {"shaded area with 178 uses 178", "\xF7\xB2\xB0\xF7", true,
       Framed("~&f0S~&a 0 H~&f0S~*p-36Y~*c 120 a50b 40 g2P~&f1S    ~&f1S ", "~&a 288 H"), true},
      {"shaded area of text uses 176 and prints the text",
       "\xF7"
       "AB\xF7",
       true,
       Framed("~&f0S~&a 0 H~&f0S~*p-36Y~*c 120 a50b 10 g2P~&f1S    ~&f1S ",
              "~&a 0 H~&a 72 HAB~&a 288 H"),
       true},
      {"rules inside a shaded area are still drawn", "\xF7\xC4\xF7", false,
       Framed("~&f0S~&a 0 H~&f0S~*p-15x-63Y~*c 120 a100b 10 g2P~&f1S   ~&f1S "
              "~&a 72 H~*p-16Y~*c 30 a3bP~*p+ 30 x+16Y",
              "~&a 216 H"),
       false},
      {"a lone 247 draws nothing and shades go run by run", "\xF7\xB0\xB0", false,
       Framed("~&a 72 H~&f0S~*p-15x-63Y~*c 90 a100b 10 g2P~&f1S  ", "~&a 216 H"), false},
      {"247 in the last column opens nothing", "\xB1\xF7", false,
       Framed("~&a 0 H~&f0S~*p-15x-63Y~*c 60 a100b 25 g2P~&f1S ", "~&a 144 H"), false},
      {"the closing 247 does not open another area", "\xF7\xF7\xF7\xB0", false,
       Framed("~&f0S~&a 0 H~&f0S~*p-15x-63Y~*c 90 a100b 10 g2P~&f1S  ~&f1S "
              "~&a 216 H~&f0S~*p-15x-63Y~*c 60 a100b 10 g2P~&f1S ",
              "~&a 288 H"),
       false},
      {"empty check box", "\x01", false,
       Framed("~&a 0 H~&f0S~*p-36Y~*c3a44bP~*c44a3bP~*p+44X~*c3a46bP~*p-44x+44Y~*c46a3bP~&f1S ",
              "~&a 72 H"),
       false},
      {"check box with a shadow", "\x02", false,
       Framed("~&a 0 H~&f0S~*p-38Y~*c3a44bP~*c44a3bP~*p+44X~*c3a44bP~*p+2x+6Y~*c6a44bP"
              "~*p-46x+38Y~*c46a3bP~*p+6x+2Y~*c46a6bP~&f1S ",
              "~&a 72 H"),
       false},
  };
}

TEST_F(LaserTest, LineBytes) {
  for (const LineCase& c : LineCases()) {
    // The call reads the flag and writes it back, so it needs a variable of its own; the table
    // entry stays constant.
    bool flag = c.flagIn;
    // The table was reset by SetUp, so no bytes of these cases come from a stored printer code.
    EXPECT_EQ(LaserLineBytes(c.line, flag, PrinterCodeTable), c.bytes) << c.name;
    EXPECT_EQ(flag, c.flagOut) << c.name;
  }
}

// The text bytes of letters and signs: each code page 437 character goes as
// the Roman-8 code of the same character (or the nearest one), so that the
// printer's default symbol set prints what the screen shows.
TEST_F(LaserTest, TextGoesAsRoman8) {
  // The first field is printed on failure and plays no part in the check; the input is the code
  // alone.
  struct Case {
    const char* shown;
    uint8_t code, roman8;
  };
  const Case cases[] = {
      {"\u00e4", 132, 0xCC}, {"\u00f6", 148, 0xCE}, {"\u00fc", 129, 0xCF}, {"\u00c4", 142, 0xD8},
      {"\u00d6", 153, 0xDA}, {"\u00dc", 154, 0xDB}, {"\u00e9", 130, 0xC5}, {"\u00e8", 138, 0xC9},
      {"\u00ea", 136, 0xC1}, {"\u00e0", 133, 0xC8}, {"\u00e7", 135, 0xB5}, {"\u00c7", 128, 0xB4},
      {"\u00f1", 164, 0xB7}, {"\u00d1", 165, 0xB6}, {"\u00e5", 134, 0xD4}, {"\u00c5", 143, 0xD0},
      {"\u00e6", 145, 0xD7}, {"\u00c6", 146, 0xD3}, {"\u00ff", 152, 0xEF}, {"\u00a2", 155, 0xBF},
      {"\u00a3", 156, 0xBB}, {"\u00a5", 157, 0xBC}, {"\u0192", 159, 0xBE}, {"\u00bf", 168, 0xB9},
      {"\u00a1", 173, 0xB8}, {"\u00ab", 174, 0xFB}, {"\u00bb", 175, 0xFD}, {"\u00bd", 171, 0xF8},
      {"\u00bc", 172, 0xF7}, {"\u00aa", 166, 0xF9}, {"\u00ba", 167, 0xFA}, {"\u00b0", 248, 0xB3},
      {"\u25a0", 254, 0xFC}, {"\u2219 as the middle dot", 249, 0xF2},
      {"\u20a7 as the nearest, P", 158, 'P'}, {"\u00ac as the nearest, -", 170, '-'},
  };
  for (const Case& c : cases) {
    bool flag = false;
    // The "x" in front puts the code inside a text run, so the expected bytes are one move to
    // column 1, the "x" and the translated character.
    const std::string line = std::string("x") + static_cast<char>(c.code);
    EXPECT_EQ(LaserLineBytes(line, flag, PrinterCodeTable),
              Framed("", "~&a 0 Hx" + std::string(1, static_cast<char>(c.roman8))))
        << c.shown;
  }
}

// One arrow: the move in, the raster rows and the move back.
std::string Arrow(const std::string& before, std::initializer_list<int> rows, int perRow,
                  const std::string& after) {
  // The move in "before" comes ahead of the save, so the later restore returns to the shifted
  // place and "after" has to undo that shift. The raster is set to 150 dots per inch and starts at
  // the current position.
  std::string bytes = Pcl(before + "~&f0S~&a-70V~*t150R~*r1A");
  // The two-byte arrows have 8 rows where the one-byte arrows have 15, so they start 50 units
  // further down.
  if (perRow == 2) bytes += Pcl("~&a+50V");
  int n = 0;
  for (int r : rows) {
    // A row header goes out ahead of the first byte of a row and gives the row's byte count. With
    // perRow 2, the 16 values of code 30 make 8 headers with 2 bytes after each.
    if (n++ % perRow == 0) bytes += Pcl(perRow == 1 ? "~*b1W" : "~*b2W");
    bytes += static_cast<char>(r);
  }
  // Ends the raster before the position is restored. The blank then moves on by one column, as it
  // does after a shade.
  return bytes + Pcl("~*rB~&f1S " + after);
}

TEST_F(LaserTest, ArrowsAreSmallRasters) {
  // The rows are bit patterns with the high bit at the left. Code 16 runs 128, 192 and so on to
  // 255 and back, which grows from the left edge and points right; code 17 mirrors it. Codes 30
  // and 31 widen from or narrow to the two middle dots, 1 and 128.
  struct Case {
    int code;
    std::string drawing;
  } cases[] = {
      {16,
       Arrow("~&a+18H", {128, 192, 224, 240, 248, 252, 254, 255, 254, 252, 248, 240, 224, 192, 128},
             1, "~&a-18H")},
      {17,
       Arrow("~&a+18H", {1, 3, 7, 15, 31, 63, 127, 255, 127, 63, 31, 15, 7, 3, 1}, 1, "~&a-18H")},
      {30,
       Arrow("", {1, 128, 3, 192, 7, 224, 15, 240, 31, 248, 63, 252, 127, 254, 255, 255}, 2, "")},
      {31,
       Arrow("", {255, 255, 127, 254, 63, 252, 31, 248, 15, 240, 7, 224, 3, 192, 1, 128}, 2, "")},
  };
  for (const Case& c : cases) {
    bool flag = false;
    // The drawing already holds real bytes, so Pcl is applied to the parts around it and the
    // raster data is left alone. The arrow belongs to the first pass; the second pass prints A,
    // steps over column 2 and prints B.
    std::string expected =
        Pcl("~&f0S~&a 72 H") + c.drawing + Pcl("~&f1S~&a 0 HA~&a 72 H~&a 144 HB\r\n");
    EXPECT_EQ(LaserLineBytes("A" + Bytes({c.code}) + "B", flag, PrinterCodeTable), expected)
        << c.code;
  }
}

TEST_F(LaserTest, PrinterCodesSendTheirEntriesTrimmed) {
  // The length is given because the entry has a NUL inside, where a plain literal would stop. The
  // nine bytes are two blanks, the five-byte code, a NUL and a blank; the five in the middle are
  // what gets sent.
  PrinterCodeTable[1] = std::string("  \x1b(s3B\0 ", 9);
  PrinterCodeTable[2] = "\x1b(s0B";
  PrinterCodeTable[20] = "X";
  PrinterCodeTable[21] = "Y";
  PrinterCodeTable[22] = "Z";
  PrinterCodeTable[23] = "%1";
  PrinterCodeTable[30] = "%8";
  // An entry of blanks trims to nothing, yet the move to its column is still sent.
  PrinterCodeTable[5] = std::string(10, ' ');
  // Line bytes pick table entries in separate ranges: 224 is entry 1, so 243 is entry 20; 14 and
  // 15 are entries 21 and 22; 18 to 25 are entries 23 to 30. A code sits in one column and is sent
  // in the second pass, so the first pass stays empty here.
  struct Case {
    const char* name;
    std::string line;
    std::string secondPass;
  } cases[] = {
      {"entry 1 without blanks and NULs", "\xE0", "~&a 0 H~(s3B"},
      {"codes break a text run",
       "A\xE1"
       "B",
       "~&a 0 HA~&a 72 H~(s0B~&a 144 HB"},
      {"entry 20", "\xF3", "~&a 0 HX"},
      {"entries 21 and 22", Bytes({14, 15}), "~&a 0 HY~&a 72 HZ"},
      {"entries 23 and 30", Bytes({18, 25}), "~&a 0 H%1~&a 72 H%8"},
      {"an empty entry sends only the move", "\xE4", "~&a 0 H"},
      {"blanks before a code are skipped", "  \xE0", "~&a 72 H~&a 144 H~(s3B"},
      {"entry with nothing stored", Bytes({19}), "~&a 0 H"},
  };
  for (const Case& c : cases) {
    bool flag = false;
    EXPECT_EQ(LaserLineBytes(c.line, flag, PrinterCodeTable), Framed("", c.secondPass)) << c.name;
  }
}

TEST_F(LaserTest, PictureMarkerCutsTheLineForThePicture) {
  bool flag = false;
  // The third argument says that there is a picture to print. The line is then cut at the marker,
  // leaving a gap between the pieces where the picture's own bytes can go.
  std::vector<std::string> pieces = LaserLinePieces(
      "A\x03"
      "B",
      flag, true, PrinterCodeTable);
  // Stops the test here if the count is wrong, since both pieces are indexed next.
  ASSERT_EQ(pieces.size(), 2u);
  // The first piece ends with a second save, made at the marker's column. The next piece opens
  // with the matching restore, so the rest of the line doesn't depend on where the picture leaves
  // the position.
  EXPECT_EQ(pieces[0], Pcl("~&f0S~&a 72 H~&f0S"));
  EXPECT_EQ(pieces[1], Pcl("~&f1S~&a 144 H~&f1S~&a 0 HA~&a 72 H~&a 144 HB\r\n"));

  // Without the picture file the marker prints nothing and moves nothing.
  EXPECT_EQ(LaserLineBytes("A\x03"
                           "B",
                           flag, PrinterCodeTable),
            Framed("", "~&a 0 HA~&a 72 H~&a 144 HB"));

  // Every marker gets the picture.
  EXPECT_EQ(LaserLinePieces("\x03\x03", flag, true, PrinterCodeTable).size(), 3u);
}

TEST_F(LaserTest, PictureFileIsAPlainNameInTheFormsDirectory) {
  test::ScratchDir dir("laser_picture");
  form.FormPath = dir.path.string();
  // Blanks on either side of the stored name are dropped before the lookup.
  form.Header.PcxName = " LOGO  ";
  EXPECT_EQ(LaserPictureFile(form.Header.PcxName, form.FormPath), "");
  test::WriteFile(dir.path / "logo.pcx", "x");
  // The file on disk is in small letters and is still found, so the lookup ignores case. The
  // result is the bare name without the directory.
  EXPECT_EQ(LaserPictureFile(form.Header.PcxName, form.FormPath), "LOGO.PCX");
  form.Header.PcxName = std::string("LOGO\0\0\0\0", 8);
  EXPECT_EQ(LaserPictureFile(form.Header.PcxName, form.FormPath), "LOGO.PCX");

  form.Header.PcxName = std::string(8, ' ');
  // A file called just ".PCX" exists, so the empty result comes from the blank name and not from a
  // missing file.
  test::WriteFile(dir.path / ".PCX", "x");
  EXPECT_EQ(LaserPictureFile(form.Header.PcxName, form.FormPath), "");

  // Real files are placed where "sub/A" and ".." would lead once the extension is added, which
  // shows that such names are refused even when the file is there.
  std::filesystem::create_directories(dir.path / "sub");
  test::WriteFile(dir.path / "sub" / "A.PCX", "x");
  test::WriteFile(dir.path / "...PCX", "x");
  for (const char* name : {"sub/A", "sub\\A", ".."}) {
    form.Header.PcxName = name;
    EXPECT_EQ(LaserPictureFile(form.Header.PcxName, form.FormPath), "") << name;
  }
}

TEST_F(LaserTest, LaserLineSendsTheBytesToThePort) {
  test::ScratchDir dir("laser_port");
  std::string path = (dir.path / "out.prn").string();
  PrinterChannel channel;
  // An ordinary file takes the place of the printer port, so the bytes sent can be read back.
  channel.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(channel.fd, 0);
  // A picture marker with no picture file sends no picture.
  std::string line = "\xDA\xC4\xBF \x03 Total\xB3\xFB";
  // Two flags, because both calls below update the one they are given and must start from the same
  // state.
  bool flag = false, expectedFlag = false;
  // The expected bytes come from LaserLineBytes itself, so this test covers the sending; the byte
  // values are checked in LineBytes.
  std::string expected = LaserLineBytes(line, expectedFlag, PrinterCodeTable);
  LaserLine(line, flag, {}, PrinterCodeTable, [&](std::string_view bytes) {
    WritePrinter(channel, bytes);
    return true;
  });
  ::close(channel.fd);
  EXPECT_EQ(test::ReadFile(path), expected);
  // The line ends in byte 251, which leaves the flag set.
  EXPECT_TRUE(flag);
}

}  // namespace
