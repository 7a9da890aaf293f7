// Epson LQ/FX line bytes: text, graphics runs, filler pass, printer codes,
// line spacing and tab stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "console/console.h"
#include "model/file_io.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "print/epson.h"
#include "support.h"

namespace {

using test::Bytes;

// Bit images of the characters used below, as printed in 12 columns.
const std::map<int, std::string> kGlyphHex = {
    {176, "22 00 88 00 22 00 88 00 22 00 88 00"}, {179, "00 00 00 00 00 00 FF 00 00 00 00 00"},
    {186, "00 00 00 00 FF 00 00 FF 00 00 00 00"}, {191, "08 08 08 08 08 08 0F 00 00 00 00 00"},
    {196, "08 08 08 08 08 08 08 08 08 08 08 08"}, {205, "28 28 28 28 28 28 28 28 28 28 28 28"},
    {218, "00 00 00 00 00 00 0F 08 08 08 08 08"}, {219, "FF FF FF FF FF FF FF FF FF FF FF FF"},
    {223, "F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0"}, {215, "08 08 08 08 FF 08 08 FF 08 08 08 08"},
    {182, "08 08 08 08 FF 00 00 FF 00 00 00 00"},
    {183, "08 08 08 08 0F 08 08 0F 00 00 00 00"}, {30, "00 00 00 10 30 70 FF 70 30 10 00 00"},
    {31, "00 00 00 10 18 1C FF 1C 18 10 00 00"},  {16, "08 08 08 08 08 3E 3E 1C 1C 1C 08 08"},
    {17, "08 08 1C 1C 1C 3E 3E 08 08 08 08 08"},  {1, "00 FE 82 82 82 82 82 82 82 82 82 FE"},
    {2, "00 FE 82 82 83 83 83 83 83 FF 40 3F"},
};

// The 12 bytes of a character's bit image; 0 stands for empty columns.
std::string G(int c) {
  // The table has no entry 0, so at() would throw for it. The count constructor is needed because
  // a plain literal of zero bytes would give an empty string.
  if (c == 0) return std::string(12, '\0');
  std::string out;
  const std::string& hex = kGlyphHex.at(c);
  // Each byte takes three characters, two digits and a blank, so i = 3 reads the second byte. The
  // last pair starts at 33 and has no blank after it, which gives 12 bytes from 35 characters.
  for (size_t i = 0; i < hex.size(); i += 3)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// ESC "L" with the count for `columns` glyphs.
std::string Img(int columns) { return Bytes({27, 'L', (12 * columns) % 256, (12 * columns) / 256}); }
// ESC "3" n followed by carriage return and line feed.
std::string Feed(int n) { return Bytes({27, '3', n, 13, 10}); }
// The bytes every line starts with.
const std::string kStart = Bytes({20, 18});

LineSpacingPair Pair(int first, int second) {
  return {Bytes({27, '3', first}), Bytes({27, '3', second})};
}

struct EpsonCase {
  const char* name;
  char kind;
  std::string line;
  std::string expected;  // with the start spacing of the kind
};

// PrinterCodeTable is shared by the whole test program and some tests overwrite its entries, so it
// is reset on both sides of a test to keep those entries from reaching another one.
class EpsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    ResetPrinterCodes();
  }
  void TearDown() override { ResetPrinterCodes(); }
};

// An expected line is the start bytes, the characters, the first feed, the filler pass if there is
// one, and the second feed. The filler spans the whole line: 218 196 196 191 prints as 4 x 12 = 48
// columns, then again as 179, empty, empty, 179. 179, 182 and 183 bring a filler on their own,
// while 186, 219 and 223 do not, although a filler started by 179 does draw 219 and 223. 252
// becomes a tab stop only outside a run: as third character it sends ESC "D" 3, inside a run it
// prints empty.
TEST_F(EpsonTest, LineBytesByKind) {
  const EpsonCase cases[] = {
      {"text LQ", 'Q', "Ab 1", kStart + "Ab 1" + Feed(20) + Feed(10)},
      {"text FX", 'F', "Ab 1", kStart + "Ab 1" + Feed(24) + Feed(12)},
      {"empty line", 'Q', "", kStart + Feed(20) + Feed(10)},
      {"box top is one run with filler", 'F', Bytes({218, 196, 196, 191}),
       kStart + Img(4) + G(218) + G(196) + G(196) + G(191) + Feed(24) + Img(4) + G(179) + G(0) +
           G(0) + G(179) + Feed(12)},
      {"double vertical alone has no filler", 'Q', Bytes({'A', 186, 'B'}),
       kStart + "A" + Img(1) + G(186) + "B" + Feed(20) + Feed(10)},
      {"blank inside a run prints empty", 'Q', Bytes({179, ' ', 179}),
       kStart + Img(3) + G(179) + G(0) + G(179) + Feed(20) + Img(3) + G(179) + G(0) + G(179) +
           Feed(10)},
      {"run stops at the first text character", 'F', Bytes({196, 196, ' ', '!', ' '}),
       kStart + Img(3) + G(196) + G(196) + G(0) + "! " + Feed(24) + Feed(12)},
      {"two runs around text", 'Q', Bytes({'A', 196, 'B', 205, 205, 'C'}),
       kStart + "A" + Img(1) + G(196) + "B" + Img(2) + G(205) + G(205) + "C" + Feed(20) +
           Feed(10)},
      {"shade and blocks", 'F', Bytes({176, 219, 223, '.'}),
       kStart + Img(3) + G(176) + G(219) + G(223) + "." + Feed(24) + Feed(12)},
      {"filler draws blocks and double verticals", 'Q', Bytes({179, 219, 223, 215, 196, 'z'}),
       kStart + Img(5) + G(179) + G(219) + G(223) + G(215) + G(196) + "z" + Feed(20) + Img(6) +
           G(179) + G(219) + G(223) + G(186) + G(0) + G(0) + Feed(10)},
      {"double-to-single tee triggers the filler as 186", 'F', Bytes({182}),
       kStart + Img(1) + G(182) + Feed(24) + Img(1) + G(186) + Feed(12)},
      {"double-to-single corner triggers the filler as 186", 'Q', Bytes({183}),
       kStart + Img(1) + G(183) + Feed(20) + Img(1) + G(186) + Feed(10)},
      {"arrows and check boxes", 'Q', Bytes({30, 31, 16, 17, 1, 2, 'k'}),
       kStart + Img(6) + G(30) + G(31) + G(16) + G(17) + G(1) + G(2) + "k" + Feed(20) + Feed(10)},
      {"control characters outside a run print as blanks", 'Q', Bytes({'a', 0, 3, 'b', 255}),
       kStart + "a  b " + Feed(20) + Feed(10)},
      {"a text control character ends a run", 'F', Bytes({196, 3, 'x'}),
       kStart + Img(1) + G(196) + " x" + Feed(24) + Feed(12)},
      {"characters without glyph inside a run", 'Q', Bytes({196, 0, 250, 252, 244, 'q'}),
       kStart + Img(5) + G(196) + G(0) + G(0) + G(0) + G(0) + "q" + Feed(20) + Feed(10)},
      {"tab stop at its column", 'F', Bytes({'a', 'b', 252, 'c'}),
       kStart + "ab" + Bytes({27, 'P', 18, 20, 8, 8, 27, 'D', 3, 0, 9}) + "c" + Feed(24) +
           Feed(12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pair for each case, since EpsonLineBytes may change the one it is given.
    LineSpacingPair spacing = InitialLineSpacing(c.kind);
    EXPECT_EQ(EpsonLineBytes(c.line, c.kind, spacing, PrinterCodeTable), c.expected);
    // None of these lines holds a spacing character, so the pair must come back as it went in.
    EXPECT_EQ(spacing, InitialLineSpacing(c.kind));
  }
}

TEST_F(EpsonTest, InitialSpacingByKind) {
  EXPECT_EQ(InitialLineSpacing('F'), Pair(24, 12));
  EXPECT_EQ(InitialLineSpacing('Q'), Pair(20, 10));
  // A pair made without a kind has the spacing of 'Q', not of 'F'.
  EXPECT_EQ(LineSpacingPair{}, Pair(20, 10));
}

// A spacing character prints as a blank, followed by its code in the middle of the line, and also
// sets the pair used for the feeds.
TEST_F(EpsonTest, SpacingCharactersSendAtOnceAndReplaceThePair) {
  struct SpacingCase {
    int code;
    char kind;
    std::string sentAtOnce;
    LineSpacingPair after;
  };
  // The second feed is half the first, rounded up: 15 gives 8 and 9 gives 5. The value sent at
  // once is a figure of its own: 18 equals 12 + 6 for 235 on 'F', but 236 on 'Q' sends 11 with a
  // pair of 8 and 4.
  const SpacingCase cases[] = {
      {233, 'F', Bytes({' ', 27, '2'}), Pair(24, 12)},
      {233, 'Q', Bytes({' ', 27, '2'}), Pair(20, 10)},
      {234, 'F', Bytes({' ', 27, '0'}), Pair(18, 9)},
      {234, 'Q', Bytes({' ', 27, '0'}), Pair(15, 8)},
      {235, 'F', Bytes({' ', 27, '3', 18}), Pair(12, 6)},
      {235, 'Q', Bytes({' ', 27, '3', 15}), Pair(10, 5)},
      {236, 'F', Bytes({' ', 27, '3', 14}), Pair(9, 5)},
      {236, 'Q', Bytes({' ', 27, '3', 11}), Pair(8, 4)},
  };
  // The printer code of entry 10 (also marked by 233) never goes out on Epson.
  PrinterCodeTable[10] = "NOTSENT";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // No case ends with this pair, so a spacing character that left it unchanged would fail the
    // comparison below.
    LineSpacingPair spacing = Pair(1, 2);
    std::string bytes =
        EpsonLineBytes(Bytes({'x', c.code, 'y'}), c.kind, spacing, PrinterCodeTable);
    EXPECT_EQ(spacing, c.after);
    // The line holding the character already ends with the new line feeds.
    EXPECT_EQ(bytes, kStart + "x" + c.sentAtOnce + "y" + c.after.first + "\r\n" +
                         c.after.second + "\r\n");
    // And so do the lines after it.
    EXPECT_EQ(EpsonLineBytes("z", c.kind, spacing, PrinterCodeTable),
              kStart + "z" + c.after.first + "\r\n" + c.after.second + "\r\n");
  }
}

TEST_F(EpsonTest, PrinterCodeCharactersSendTheirTrimmedEntries) {
  // The length 6 keeps the zero bytes, which would otherwise end the string. The literal is split
  // because "E" is a hex digit and would be read as part of \x1B. Of these 40 characters only ESC
  // "E" may go out.
  PrinterCodeTable[1] = std::string(" \0\x1B" "E \0", 6) + std::string(34, ' ');
  // An entry of blanks trims to nothing, so its character leaves just its own blank in the line.
  PrinterCodeTable[2] = std::string(40, ' ');
  PrinterCodeTable[21] = "\x0F";
  PrinterCodeTable[23] = "\x1B" "4";
  PrinterCodeTable[20] = "END";
  LineSpacingPair spacing = InitialLineSpacing('Q');
  // Each code character prints a blank and then its entry: 224 sends entry 1, 225 entry 2, 14
  // entry 21, 18 entry 23 and 243 entry 20.
  EXPECT_EQ(EpsonLineBytes(Bytes({'a', 224, 'b', 225, 'c', 14, 18, 243}), 'Q', spacing,
                           PrinterCodeTable),
            kStart + "a \x1B" "Eb c \x0F \x1B" "4 END" + Feed(20) + Feed(10));
  // A printer-code character ends a graphics run.
  EXPECT_EQ(EpsonLineBytes(Bytes({196, 243}), 'Q', spacing, PrinterCodeTable),
            kStart + Img(1) + G(196) + " END" + Feed(20) + Feed(10));
}

// The last 50 of the 250 characters are dropped. The count is for the 200 kept: 200 x 12 = 2400,
// sent low byte first as 96 and 9, since 9 x 256 + 96 = 2400.
TEST_F(EpsonTest, LongLinesAreTakenToTwoHundredColumns) {
  LineSpacingPair spacing = InitialLineSpacing('F');
  std::string line(250, static_cast<char>(196));
  std::string run;
  for (int i = 0; i < 200; ++i) run += G(196);
  EXPECT_EQ(EpsonLineBytes(line, 'F', spacing, PrinterCodeTable),
            kStart + Bytes({27, 'L', 2400 % 256, 2400 / 256}) + run + Feed(24) + Feed(12));
}

TEST_F(EpsonTest, EpsonLineWritesTheBytesToThePort) {
  test::ScratchDir dir("epson");
  std::string target = (dir.path / "out.prn").string();
  // Must be set before the port is opened, so that port 2 leads to the scratch file.
  setenv("COBALT_LPT2", target.c_str(), 1);
  PrinterChannel channel = OpenPrinterPort(2);
  LineSpacingPair spacing = InitialLineSpacing('F');
  std::string line = Bytes({'a', 218, 236, 'b'});
  auto toPort = [&](std::string_view bytes) {
    WritePrinter(channel, bytes);
    return true;
  };
  // Both calls share one pair: 236 in the first line changes it, and "c" must then be fed with 9
  // and 5 instead of 24 and 12.
  EpsonLine(line, 'F', spacing, PrinterCodeTable, toPort);
  EpsonLine("c", 'F', spacing, PrinterCodeTable, toPort);
  // Closed before the file is read back, so the comparison sees the finished output.
  ClosePrinterPort(channel);
  unsetenv("COBALT_LPT2");

  // A second pair from the same start, because the first has already been changed. The lines are
  // built in the order they were printed, so that 236 affects the second one here too.
  LineSpacingPair expectedSpacing = InitialLineSpacing('F');
  std::string expected = EpsonLineBytes(line, 'F', expectedSpacing, PrinterCodeTable);
  expected += EpsonLineBytes("c", 'F', expectedSpacing, PrinterCodeTable);
  EXPECT_EQ(test::ReadFile(dir.path / "out.prn"), expected);
  EXPECT_EQ(spacing, Pair(9, 5));
}

}  // namespace
