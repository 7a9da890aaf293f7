// The terminal screen writer: the bytes sent for a frame are the minimal
// difference from the frame before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/terminal_output.h"
#include "terminal_picture.h"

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
  EXPECT_EQ(Next(), "\x1b[5;80H\x1b[0;37;40mA\r\nB");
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

// ---- colours ------------------------------------------------------------------

struct PcColourCase {
  int pc;
  const char* ansiFg;   // 16 colours
  const char* ansiBg;   // bright backgrounds on
  int palette;          // nearest fixed colour of the 256-colour palette
  const char* rgb;      // true colour
};

// The PC's own colours on 256-colour and true-colour terminals; the theme's
// 16 colours by name otherwise.
const PcColourCase kPcColours[] = {
    {0, "30", "40", 16, "0;0;0"},          {1, "34", "44", 19, "0;0;170"},
    {2, "32", "42", 34, "0;170;0"},        {3, "36", "46", 37, "0;170;170"},
    {4, "31", "41", 124, "170;0;0"},       {5, "35", "45", 127, "170;0;170"},
    {6, "33", "43", 130, "170;85;0"},      {7, "37", "47", 248, "170;170;170"},
    {8, "90", "100", 240, "85;85;85"},     {9, "94", "104", 63, "85;85;255"},
    {10, "92", "102", 83, "85;255;85"},    {11, "96", "106", 87, "85;255;255"},
    {12, "91", "101", 203, "255;85;85"},   {13, "95", "105", 207, "255;85;255"},
    {14, "93", "103", 227, "255;255;85"},  {15, "97", "107", 231, "255;255;255"},
};

TEST_F(TerminalOutputTest, PcColoursByColourMode) {
  for (const PcColourCase& c : kPcColours) {
    SCOPED_TRACE(c.pc);
    EXPECT_EQ(Palette256Index(c.pc), c.palette);
    struct Mode {
      ColourMode mode;
      std::string fg, bg;
    } modes[] = {
        {ColourMode::Ansi16, c.ansiFg, c.ansiBg},
        {ColourMode::Palette256, "38;5;" + std::to_string(c.palette),
         "48;5;" + std::to_string(c.palette)},
        {ColourMode::TrueColour, std::string("38;2;") + c.rgb, std::string("48;2;") + c.rgb},
    };
    for (const Mode& m : modes) {
      SetUp();
      out = TerminalOutput();
      out.colours = m.mode;
      screen.brightBackground = true;
      // Text in the colour on the background colour 0, and a blank on it.
      for (uint16_t& cell : screen.cells) cell = static_cast<uint16_t>(' ' | (c.pc == 0 ? 0x70 : 0x00) << 8);
      // Other text, so that the colour of the first frame's clear is not the one tried.
      screen.At(4, 10) = Cell('z', c.pc == 0 ? 0x7F : c.pc == 15 ? 14 : 15);
      Start();
      screen.At(5, 10) = Cell('A', c.pc == 0 ? 0x70 : c.pc);
      screen.At(6, 10) = Cell(' ', c.pc << 4);
      std::string frame = Next();
      EXPECT_NE(frame.find("\x1b[" + m.fg + "mA"), std::string::npos) << frame;
      EXPECT_NE(frame.find(m.bg + "m "), std::string::npos) << frame;
    }
  }
}

struct ColourModeCase {
  int colours;
  const char* colorterm;
  bool linuxConsole, xterm;
  ColourMode mode;
};

const ColourModeCase kColourModes[] = {
    {0, "", false, false, ColourMode::Mono},
    {2, "truecolor", false, false, ColourMode::Mono},
    {8, "", true, false, ColourMode::Ansi8},
    {16, "", true, false, ColourMode::Ansi16},
    {8, "", false, false, ColourMode::Ansi16},
    {8, "", false, true, ColourMode::Palette256},
    {256, "", false, false, ColourMode::Palette256},
    {256, "truecolor", false, false, ColourMode::TrueColour},
    {8, "24bit", false, false, ColourMode::TrueColour},
    {256, "truecolor", true, false, ColourMode::Ansi16},
};

TEST_F(TerminalOutputTest, ColourModeFromTerminfoAndEnvironment) {
  for (const ColourModeCase& c : kColourModes) {
    SCOPED_TRACE(std::to_string(c.colours) + " " + c.colorterm);
    EXPECT_EQ(ColourModeFor(c.colours, c.colorterm, c.linuxConsole, c.xterm), c.mode);
  }
}

// ---- blanks, erases and what a terminal shows -----------------------------------

struct EraseCase {
  const char* what;
  int row, from, to;  // blanks written over a row of X
  std::string bytes;
};

const EraseCase kEraseCases[] = {
    {"a few blanks go as spaces", 5, 10, 14, "\x1b[5;10H     "},
    {"a long run is erased", 5, 10, 40, "\x1b[5;10H\x1b[31X"},
    {"a run to the last column is erased to the end of the line", 5, 30, 80, "\x1b[5;30H\x1b[K"},
    {"a short run to the end still is the cheaper erase", 5, 76, 80, "\x1b[5;76H\x1b[K"},
};

TEST_F(TerminalOutputTest, BlankRunsAreErasedInTheCurrentColourWhereShorter) {
  for (const EraseCase& c : kEraseCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    out = TerminalOutput();
    for (int col = 1; col <= 80; ++col) screen.At(c.row, col) = Cell('X', 0x07);
    Start();
    out.row = 12;
    out.col = 40;
    for (int col = c.from; col <= c.to; ++col) screen.At(c.row, col) = kBlank;
    EXPECT_EQ(Next(), c.bytes);
  }
  // A terminal that erases in its default colour gets spaces.
  SetUp();
  out = TerminalOutput();
  out.backColourErase = false;
  for (int col = 1; col <= 80; ++col) screen.At(5, col) = Cell('X', 0x17);
  Start();
  for (int col = 30; col <= 80; ++col) screen.At(5, col) = Cell(' ', 0x17);
  EXPECT_EQ(Next(), "\x1b[5;30H\x1b[44m" + std::string(51, ' '));
}

TEST_F(TerminalOutputTest, FirstFrameIsClearedInTheColourOfMostBlanks) {
  for (uint16_t& c : screen.cells) c = Cell(' ', 0x1F);
  for (int col = 1; col <= 80; ++col) screen.At(1, col) = Cell(' ', 0x70);
  screen.At(3, 1) = Cell('A', 0x1F);
  Start();
  EXPECT_EQ(first, "\x1b[0;97;44m\x1b[H\x1b[2J\x1b[47m\x1b[K\n\n\x1b[44mA\x1b[?25l");
}

TEST_F(TerminalOutputTest, CellsBesideAReplacedWideGlyphAreRepainted) {
  // Fonts draw blocks and shades a little wider than their cell; a terminal
  // that repaints only the cell written leaves the overhang in the next one.
  screen.At(5, 10) = Cell('A', 0x07);
  screen.At(5, 11) = static_cast<uint16_t>(219 | 0x07 << 8);
  screen.At(5, 12) = Cell('B', 0x07);
  Start();
  out.row = 12;
  out.col = 40;
  screen.At(5, 11) = kBlank;
  EXPECT_EQ(Next(), "\x1b[5;10HA B");
  // An ASCII letter has no overhang: only its own cell is sent.
  screen.At(5, 10) = Cell('C', 0x07);
  EXPECT_EQ(Next(), "\x1b[3DC");
}

TEST_F(TerminalOutputTest, SynchronizedOutputAroundFramesThatChangeMoreThanARow) {
  out.syncOutput = true;
  Start();
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
  // A typed letter, a cursor move: bare.
  screen.At(5, 10) = Cell('A', 0x07);
  EXPECT_EQ(Next(), "\x1b[5;10HA");
  screen.At(5, 11) = Cell('B', 0x07);
  EXPECT_EQ(Next(), "B");
  screen.cursorVisible = true;
  screen.cursorRow = 7;
  screen.cursorCol = 7;
  EXPECT_EQ(Next(), "\x1b[7;7H\x1b[3 q\x1b[?25h");
  // Two rows at once, or a long change of one row, go out as one picture.
  screen.At(2, 1) = Cell('x', 0x07);
  screen.At(9, 1) = Cell('y', 0x07);
  std::string twoRows = Next();
  EXPECT_EQ(twoRows.rfind("\x1b[?2026h", 0), 0u) << twoRows;
  EXPECT_EQ(twoRows.substr(twoRows.size() - 8), "\x1b[?2026l");
  out.colours = ColourMode::TrueColour;
  for (int c = 1; c <= 80; ++c) screen.At(12, c) = Cell('z', c % 2 ? 0x1E : 0x4F);
  std::string longRow = Next();
  EXPECT_GT(longRow.size(), kSyncFrameBytes);
  EXPECT_EQ(longRow.rfind("\x1b[?2026h", 0), 0u);
}

// In a terminal larger than the screen, the cells outside it keep the
// terminal's own background, and no erase of the screen's rows reaches
// past its 80 columns.
TEST_F(TerminalOutputTest, ALargerTerminalKeepsItsBackgroundOutsideTheScreen) {
  out.termCols = 100;
  out.termRows = 40;
  for (uint16_t& c : screen.cells) c = 0x1720;  // the form's blue
  for (int c = 1; c <= 80; ++c) screen.At(25, c) = 0x7020;  // the grey status row
  screen.At(25, 2) = Cell('R', 0x70);
  test::TerminalPicture picture(40, 100);
  Start();
  picture.Apply(first);
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int r = 1; r <= 40; ++r)
      for (int c = 1; c <= 100; ++c) {
        bool inside = r <= 25 && c <= 80;
        std::string bg = !inside ? "default" : r == 25 ? "7" : "4";  // ANSI grey, blue
        ASSERT_EQ(picture.At(r, c).bg, bg) << r << "," << c;
      }
  };
  check("first frame");
  // Blanks to the end of a row are erased within the screen only.
  for (int c = 40; c <= 80; ++c) screen.At(10, c) = 0x4020;
  for (int c = 3; c <= 80; ++c) screen.At(25, c) = 0x2020;
  std::string frame = Next();
  EXPECT_EQ(frame.find("\x1b[K"), std::string::npos) << frame;
  picture.Apply(frame);
  EXPECT_EQ(picture.At(10, 81).bg, "default");
  EXPECT_EQ(picture.At(25, 81).bg, "default");
  EXPECT_EQ(picture.At(25, 80).bg, "2");  // green
  EXPECT_EQ(picture.At(10, 80).bg, "1");  // red
  // A repaint (a resize to this size) is as the first frame.
  for (int c = 40; c <= 80; ++c) screen.At(10, c) = 0x1720;
  for (int c = 3; c <= 80; ++c) screen.At(25, c) = 0x7020;
  InvalidateOutput(out);
  picture.Apply(Next());
  check("repaint");
}

// The small-window notice says on its second line how to leave.
TEST_F(TerminalOutputTest, TheSmallWindowNoticeSaysHowToLeave) {
  out.termCols = 60;
  out.termRows = 24;
  out.noticeLeave = "Ctrl-Q leaves; changes are kept in INVOICE-RECOVERED.CKF";
  Start();
  EXPECT_EQ(first, std::string("\x1b[0m\x1b[H\x1b[2J\x1b[?25l") +
                       std::string(kSmallWindowNotice).substr(0, 59) +
                       "\r\nCtrl-Q leaves; changes are kept in INVOICE-RECOVERED.CKF");
  EXPECT_EQ(Next(), "");
  // A form changed meanwhile: the notice is drawn again with the new text;
  // a name in code page 437 shows as its glyphs.
  out.noticeLeave = "Ctrl-Q leaves; changes are kept in R\x82SUM\x82-RECOVERED.CKF";
  std::string again = Next();
  EXPECT_NE(again.find("R\xc3\xa9SUM\xc3\xa9-RECOVERED"), std::string::npos) << again;
}

TEST_F(TerminalOutputTest, LongFramesWithoutSynchronizedOutputHideTheCursor) {
  screen.cursorVisible = true;
  Start();
  for (int r = 2; r <= 20; ++r)
    for (int c = 1; c <= 80; c += 2) screen.At(r, c) = Cell('x', 0x1E);
  std::string frame = Next();
  EXPECT_EQ(frame.rfind("\x1b[?25l", 0), 0u);
  EXPECT_EQ(frame.substr(frame.size() - 6), "\x1b[?25h");
  // A short frame leaves the cursor alone.
  screen.At(1, 1) = Cell('y', 0x07);
  EXPECT_EQ(Next().find("?25"), std::string::npos);
}

// The ANSI colour number a PC colour shows as in the 16-colour mode.
std::string AnsiName(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return std::to_string(kAnsi[pc & 7] + (pc & 8));
}

TEST_F(TerminalOutputTest, ATerminalShowsTheModelAfterEveryFrame) {
  // Frames of random changes (runs of blanks, blocks, lines, colours) drawn
  // on a small terminal: what it shows is the model every time.
  const uint8_t chars[] = {' ', ' ', 0, 255, 'A', 'z', 219, 177, 196, 201};
  const uint8_t attrs[] = {0x07, 0x17, 0x1F, 0x70, 0x4E, 0x97};
  unsigned seed = 12345;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  test::TerminalPicture picture;
  Start();
  picture.Apply(first);
  for (int frame = 0; frame < 300; ++frame) {
    int changes = 1 + static_cast<int>(next(6));
    for (int k = 0; k < changes; ++k) {
      int r = 1 + static_cast<int>(next(25)), c = 1 + static_cast<int>(next(80));
      int length = 1 + static_cast<int>(next(next(2) ? 5 : 80));
      uint16_t cell = static_cast<uint16_t>(chars[next(sizeof chars)] | attrs[next(sizeof attrs)] << 8);
      for (int i = 0; i < length && c + i <= 80; ++i) screen.At(r, c + i) = cell;
    }
    screen.cursorVisible = next(2);
    screen.cursorRow = 1 + static_cast<int>(next(25));
    screen.cursorCol = 1 + static_cast<int>(next(80));
    picture.Apply(Next());
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        uint16_t cell = screen.At(r, c);
        const test::PictureCell& shown = picture.At(r, c);
        std::string glyph;
        AppendUtf8(glyph, Cp437ToUnicode(cell & 0xFF));
        ASSERT_EQ(shown.glyph, glyph) << "frame " << frame << " at " << r << "," << c;
        ASSERT_EQ(shown.bg, AnsiName((cell >> 12) & 7)) << "frame " << frame << " at " << r << "," << c;
        if ((cell & 0xFF) != ' ' && (cell & 0xFF) != 0 && (cell & 0xFF) != 255) {
          ASSERT_EQ(shown.fg, AnsiName((cell >> 8) & 15)) << "frame " << frame << " at " << r << "," << c;
        }
      }
    }
    if (screen.cursorVisible) {
      ASSERT_EQ(picture.cursorRow(), screen.cursorRow);
      ASSERT_EQ(picture.cursorCol(), screen.cursorCol);
    }
    ASSERT_EQ(picture.cursorVisible(), screen.cursorVisible);
  }
}

// ---- glyphs without UTF-8 ---------------------------------------------------------

// xterm's line-drawing set as its terminfo entry gives it (no block).
constexpr char kXtermAcsc[] = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST_F(TerminalOutputTest, EveryGlyphWithoutUtf8) {
  // A screen of all 256 codes: lines and corners of every style through the
  // line-drawing set (double lines as single ones), the rest as the nearest
  // ASCII, nothing above 127 sent.
  out.glyphs = FallbackGlyphs(kXtermAcsc, "\x1b(0", "\x1b(B", "");
  Start();
  for (int code = 0; code < 256; ++code)
    screen.At(1 + code / 64, 1 + code % 64) = static_cast<uint16_t>(code | 0x07 << 8);
  std::string frame = Next();
  for (unsigned char ch : frame) ASSERT_LT(ch, 128) << "a byte outside ASCII";
  test::TerminalPicture picture;
  picture.Apply(first);
  picture.Apply(frame);
  const char* expected[4] = {
      " oo*****#o#mfdd*><|!PS_|^v><L-^v !\"#$%&'()*+,-./0123456789:;<=>?",
      "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^",
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>:%#│┤┤┤┐┐┤│┐┘┘┘┐",
      "└┴┬├─┼├├└┌┴┬├─┼┴┴┬┬└└┌┌┼┼┘┌#####aBGpSsutFOOd8fen=+><()/~o..vn2# ",
  };
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(picture.RowText(r).substr(0, std::string(expected[r - 1]).size() + 80 - 64), std::string(expected[r - 1]) + std::string(16, ' ')) << "row " << r;
  // A terminal with a block in its set draws the blocks with it; the
  // locale's own characters are used where it has them.
  GlyphSet latin1 = FallbackGlyphs("0aqqxx", "\x1b(0", "\x1b(B", "ISO-8859-1");
  EXPECT_EQ(latin1.text[219], "a");
  EXPECT_TRUE(latin1.lineDrawing[219]);
  EXPECT_EQ(latin1.text[130], "\xE9");  // é
  EXPECT_EQ(latin1.text[156], "\xA3");  // £
  EXPECT_EQ(latin1.text[176], ":");     // shades never come from the locale
  EXPECT_EQ(latin1.text[218], "+");     // a corner its set lacks
  EXPECT_FALSE(latin1.lineDrawing[218]);
  // Without a way into the set everything is ASCII.
  GlyphSet none = FallbackGlyphs(kXtermAcsc, "", "", "");
  EXPECT_EQ(none.text[196], "-");
  EXPECT_EQ(none.text[186], "|");
  EXPECT_EQ(none.text[205], "=");
}

// ---- when frames are sent ------------------------------------------------------------

TEST(FrameGateTest, FramesGoOutWhenTheProgramWaits) {
  FrameGate gate;
  EXPECT_FALSE(FrameDue(gate, true)) << "nothing presented";
  FramePresented(gate, 0);
  EXPECT_TRUE(FrameDue(gate, true)) << "a blocking wait sends it";
  EXPECT_FALSE(FrameDue(gate, true)) << "once";
  // Polls between two steps of a command send nothing; a third poll with
  // the screen unchanged means the program is idle.
  FramePresented(gate, 100);
  EXPECT_FALSE(FrameDue(gate, false, 101));
  EXPECT_FALSE(FrameDue(gate, false, 102));
  EXPECT_TRUE(FrameDue(gate, false, 103));
  // A polling loop that redraws each time still gets frames.
  FramePresented(gate, 200);
  EXPECT_FALSE(FrameDue(gate, false, 205));
  FramePresented(gate, 206);
  EXPECT_FALSE(FrameDue(gate, false, 210));
  FramePresented(gate, 211);
  EXPECT_TRUE(FrameDue(gate, false, 200 + kPollingFrameMs));
}

}  // namespace
