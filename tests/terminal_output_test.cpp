// The terminal screen writer: the bytes sent for a frame are the minimal
// difference from the frame before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal_output.h"

namespace {

constexpr uint16_t kBlank = 0x0720;  // space, light grey on black

uint16_t Cell(char ch, int attr) { return static_cast<uint16_t>(static_cast<uint8_t>(ch) | attr << 8); }

class TerminalOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    for (uint16_t& c : screen.cells) c = kBlank;
    screen.cursorVisible = false;
  }
  // Sends the first frame; what follows is measured against it.
  void Start() { first = RenderFrame(out, screen); }
  std::string Next() { return RenderFrame(out, screen); }

  TerminalOutput out;
  ScreenModel screen;
  std::string first;
};

TEST_F(TerminalOutputTest, FirstFrameClearsAndPaintsEverything) {
  screen.At(1, 1) = Cell('X', 0x1F);
  Start();
  // The screen is cleared in the colour most of its blanks have; only the
  // rest is sent.
  EXPECT_EQ(first, "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[97;44mX\x1b[?25l");
  EXPECT_EQ(Next(), "") << "an unchanged frame sends nothing";
}

struct Change {
  int row, col;
  uint16_t cell;
};

struct DiffCase {
  const char* what;
  std::vector<Change> changes;
  std::string bytes;
};

const DiffCase kDiffCases[] = {
    {"one cell, same colours", {{5, 10, Cell('A', 0x07)}}, "\x1b[5;10HA"},
    {"one cell, new colours", {{5, 10, Cell('A', 0x1E)}}, "\x1b[5;10H\x1b[93;44mA"},
    {"one cell, blinking", {{5, 10, Cell('A', 0x87)}}, "\x1b[5;10H\x1b[5mA"},
    {"two cells side by side", {{5, 10, Cell('A', 0x07)}, {5, 11, Cell('B', 0x07)}}, "\x1b[5;10HAB"},
    {"a gap of one cell is sent again",
     {{5, 10, Cell('A', 0x07)}, {5, 12, Cell('B', 0x07)}}, "\x1b[5;10HA B"},
    {"a gap in other colours is skipped",
     {{5, 10, Cell('A', 0x1E)}, {5, 12, Cell('B', 0x1E)}}, "\x1b[5;10H\x1b[93;44mA\x1b[CB"},
    {"a long gap is skipped",
     {{5, 10, Cell('A', 0x07)}, {5, 30, Cell('B', 0x07)}}, "\x1b[5;10HA\x1b[19CB"},
    {"next row from its start", {{5, 10, Cell('A', 0x07)}, {6, 1, Cell('B', 0x07)}}, "\x1b[5;10HA\r\nB"},
    {"straight down", {{5, 10, Cell('A', 0x07)}, {7, 11, Cell('B', 0x07)}}, "\x1b[5;10HA\n\nB"},
    {"elsewhere", {{5, 10, Cell('A', 0x07)}, {9, 3, Cell('B', 0x07)}}, "\x1b[5;10HA\x1b[9;3HB"},
    {"colours back", {{5, 10, Cell('A', 0x1E)}, {5, 11, Cell('B', 0x07)}},
     "\x1b[5;10H\x1b[93;44mA\x1b[37;40mB"},
    {"top left corner", {{1, 1, Cell('A', 0x07)}}, "\x1b[HA"},
    {"start of a row", {{4, 1, Cell('A', 0x07)}}, "\x1b[4HA"},
};

TEST_F(TerminalOutputTest, ChangedCellsAreSentWithTheCheapestMoves) {
  for (const DiffCase& c : kDiffCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    out = TerminalOutput();
    Start();
    out.row = 12;  // as if the terminal cursor had been left mid-screen
    out.col = 40;
    for (const Change& ch : c.changes) screen.At(ch.row, ch.col) = ch.cell;
    EXPECT_EQ(Next(), c.bytes);
    EXPECT_EQ(Next(), "");
  }
}

TEST_F(TerminalOutputTest, AfterTheLastColumnTheCursorIsPlacedAgain) {
  Start();
  screen.At(5, 80) = Cell('A', 0x07);
  screen.At(6, 1) = Cell('B', 0x07);
  EXPECT_EQ(Next(), "\x1b[5;80HA\x1b[6HB");
  // A wider terminal keeps the cursor after column 80 in view.
  SetUp();
  out = TerminalOutput();
  out.termCols = 100;
  Start();
  screen.At(5, 80) = Cell('A', 0x07);
  screen.At(6, 1) = Cell('B', 0x07);
  EXPECT_EQ(Next(), "\x1b[5;80HA\r\nB");
}

struct ColourCase {
  int attr;
  bool brightBackground;
  const char* sgr;
};

// PC colour numbers map to the terminal colours by name.
const ColourCase kColourCases[] = {
    {0x00, false, "30"}, {0x01, false, "34"}, {0x02, false, "32"}, {0x03, false, "36"},
    {0x04, false, "31"}, {0x05, false, "35"}, {0x06, false, "33"}, {0x08, false, "90"},
    {0x09, false, "94"}, {0x0C, false, "91"}, {0x0E, false, "93"}, {0x0F, false, "97"},
    {0x17, false, "44"}, {0x47, false, "41"}, {0x67, false, "43"}, {0x70, false, "30;47"},
    {0xF0, false, "30;47;5"},
    {0x97, true, "104"}, {0xF0, true, "30;107"}, {0x87, true, "100"},
};

TEST_F(TerminalOutputTest, ColoursMapByName) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.attr);
    SetUp();
    out = TerminalOutput();
    screen.brightBackground = c.brightBackground;
    Start();
    screen.At(5, 10) = Cell('A', c.attr);
    EXPECT_EQ(Next(), std::string("\x1b[5;10H\x1b[") + c.sgr + "mA");
  }
}

TEST_F(TerminalOutputTest, BrightBackgroundSwitchRepaints) {
  Start();
  screen.brightBackground = true;
  EXPECT_NE(Next().find("\x1b[H\x1b[2J"), std::string::npos);
}

TEST_F(TerminalOutputTest, MonochromeUsesReverseAndBold) {
  out.colours = ColourMode::Mono;
  Start();
  screen.At(5, 10) = Cell('A', 0x70);
  screen.At(5, 11) = Cell('B', 0x0F);
  EXPECT_EQ(Next(), "\x1b[5;10H\x1b[7mA\x1b[1;27mB");
}

TEST_F(TerminalOutputTest, GlyphsAreCodePage437InUtf8) {
  Start();
  const uint8_t codes[] = {1, 0, 255, 127, 196, 176, 130};
  for (int i = 0; i < 7; ++i) screen.At(1, i + 1) = static_cast<uint16_t>(codes[i] | 0x0700);
  EXPECT_EQ(Next(), "\u263A  \u2302\u2500\u2591\u00E9");
}

TEST_F(TerminalOutputTest, PointerIsTheInvertedCell) {
  EXPECT_EQ(PointerAttribute(0x07), 0x70);
  EXPECT_EQ(PointerAttribute(0x70), 0x07);
  EXPECT_EQ(PointerAttribute(0x1F), 0x60);  // intensity dropped
  EXPECT_EQ(PointerAttribute(0xCE), 0x31);  // blink dropped

  screen.pointerVisible = true;
  screen.pointerRow = 3;
  screen.pointerCol = 3;
  Start();
  EXPECT_EQ(first, "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[3;3H\x1b[47m \x1b[?25l");
  // Moving it repaints the cell it left and the cell it covers (a blank
  // needs only its background); the model keeps its own attributes.
  screen.pointerCol = 4;
  EXPECT_EQ(Next(), "\x1b[D\x1b[40m \x1b[47m ");
  EXPECT_EQ(screen.At(3, 4), kBlank);
  screen.pointerVisible = false;
  EXPECT_EQ(Next(), "\x1b[D\x1b[40m ");
}

TEST_F(TerminalOutputTest, TextCursorPositionShapeAndVisibility) {
  Start();
  screen.cursorVisible = true;
  screen.cursorRow = 10;
  screen.cursorCol = 20;
  screen.cursorStart = 6;
  screen.cursorEnd = 7;
  EXPECT_EQ(Next(), "\x1b[10;20H\x1b[3 q\x1b[?25h");
  screen.cursorStart = 0;
  EXPECT_EQ(Next(), "\x1b[1 q");
  screen.cursorCol = 25;
  EXPECT_EQ(Next(), "\x1b[5C");
  screen.cursorCol = 1;
  EXPECT_EQ(Next(), "\r");
  screen.cursorVisible = false;
  EXPECT_EQ(Next(), "\x1b[?25l");
  EXPECT_EQ(Next(), "");
}

TEST_F(TerminalOutputTest, SmallTerminalShowsTheNoticeUntilResized) {
  out.termCols = 70;
  out.termRows = 20;
  Start();
  EXPECT_EQ(first, std::string("\x1b[0m\x1b[H\x1b[2J\x1b[?25l") + kSmallWindowNotice);
  screen.At(5, 5) = Cell('A', 0x07);
  EXPECT_EQ(Next(), "");
  out.termCols = 100;
  out.termRows = 30;
  std::string repaint = Next();
  EXPECT_EQ(repaint.rfind("\x1b[0;37;40m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(repaint.find('A'), std::string::npos);
}

TEST_F(TerminalOutputTest, TerminalShorterThanTheChosenLinesShowsTheNotice) {
  out.termRows = 30;
  screen.rows = 50;
  screen.At(40, 1) = Cell('Z', 0x07);
  Start();
  EXPECT_EQ(first, "\x1b[0m\x1b[H\x1b[2J\x1b[?25l"
                   "Please make this window at least 80 columns by 50 lines.");
  out.termRows = 50;
  EXPECT_NE(Next().find('Z'), std::string::npos);
}

}  // namespace
