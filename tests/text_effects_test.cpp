// Bold, underline and italic on screen cells: the screen operations that
// set and clear them, and the terminal writer that turns them into SGR.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/terminal_output.h"
#include "terminal_picture.h"

namespace {

constexpr uint16_t kBlank = 0x0720;

uint16_t Cell(char ch, int attr) { return static_cast<uint16_t>(static_cast<uint8_t>(ch) | attr << 8); }

class TextEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint16_t& c : screen.cells) c = kBlank;
    screen.cursorVisible = false;
    first = RenderFrame(out, screen);
  }
  // Puts `text` at (row, col) with `effects` on every cell.
  void Put(int row, int col, const std::string& text, int effects, int attr = 0x07) {
    for (size_t i = 0; i < text.size(); ++i) {
      screen.At(row, col + static_cast<int>(i)) = Cell(text[i], attr);
      screen.effects[(row - 1) * kScreenCols + col - 1 + static_cast<int>(i)] =
          static_cast<uint8_t>(effects);
    }
  }
  std::string Next() { return RenderFrame(out, screen); }

  TerminalOutput out;
  ScreenModel screen;
  std::string first;
};

TEST_F(TextEffectsTest, EffectsAreSwitchedOnAndOffWithTheirOwnSgr) {
  Put(3, 1, "Bd", kEffectBold);
  Put(3, 3, "U", kEffectUnderline);
  Put(3, 4, "I", kEffectItalic);
  Put(3, 5, "x", 0);
  EXPECT_EQ(Next(), "\n\n\x1b[1mBd\x1b[22;4mU\x1b[3;24mI\x1b[23mx");
  EXPECT_EQ(Next(), "") << "unchanged effects send nothing";
  // Only the effects change: the cells are sent again.
  Put(3, 1, "Bd", 0);
  EXPECT_EQ(Next(), "\rBd");
  Put(3, 5, "x", kEffectBold | kEffectItalic | kEffectUnderline);
  EXPECT_EQ(Next(), "\x1b[2C\x1b[1;3;4mx");
}

TEST_F(TextEffectsTest, WhereBoldIsIntensityABoldCellIsBright) {
  struct Case {
    ColourMode mode;
    const char* bytes;
  } cases[] = {
      // Light grey made bright: the bold SGR is the intensity here.
      {ColourMode::Ansi8, "\n\n\x1b[1;37mB"},
      {ColourMode::Mono, "\n\n\x1b[1mB"},
      {ColourMode::Ansi16, "\n\n\x1b[1mB"},  // a bold SGR of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    out = TerminalOutput();
    out.colours = c.mode;
    SetUp();
    Put(3, 1, "B", kEffectBold);
    EXPECT_EQ(Next(), c.bytes);
    // White and bold: in Ansi8 and Mono no other rendition than before.
    Put(3, 1, "B", kEffectBold, 0x0F);
    EXPECT_EQ(Next(), c.mode == ColourMode::Ansi16 ? "\r\x1b[97mB" : "\rB");
  }
}

TEST_F(TextEffectsTest, AnUnderlinedBlankIsWrittenNotErased) {
  Put(4, 1, std::string(20, ' '), kEffectUnderline);
  const std::string bytes = Next();
  EXPECT_EQ(bytes, "\n\n\n\x1b[4m" + std::string(20, ' '));
  // Bold and italic do not show on blanks: nothing to send for them.
  Put(4, 1, std::string(20, ' '), kEffectUnderline | kEffectBold | kEffectItalic);
  EXPECT_EQ(Next(), "");
  Put(4, 1, std::string(20, ' '), 0);
  EXPECT_EQ(Next(), "\r\x1b[24m\x1b[K");
}

TEST_F(TextEffectsTest, SameFrameSeesEffects) {
  ScreenModel a = screen, b = screen;
  EXPECT_TRUE(SameFrame(a, b));
  b.effects[5] = kEffectItalic;
  EXPECT_FALSE(SameFrame(a, b));
}

TEST_F(TextEffectsTest, ATerminalShowsTheEffectsAfterEveryFrame) {
  // Random runs of text and blanks with random effects: a terminal shows
  // every effect on text and the underline on blanks, and nothing else.
  const char chars[] = {' ', ' ', 'A', 'z', '-'};
  unsigned seed = 4321;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  test::TerminalPicture picture;
  picture.Apply(first);
  for (int frame = 0; frame < 300; ++frame) {
    for (int k = 0, changes = 1 + static_cast<int>(next(5)); k < changes; ++k) {
      const int r = 1 + static_cast<int>(next(25)), c = 1 + static_cast<int>(next(80));
      const int length = 1 + static_cast<int>(next(next(2) ? 4 : 60));
      Put(r, c, std::string(static_cast<size_t>(std::min(length, 81 - c)), chars[next(sizeof chars)]),
          static_cast<int>(next(8)), next(2) ? 0x07 : 0x1E);
    }
    picture.Apply(Next());
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const int fx = screen.effects[(r - 1) * kScreenCols + c - 1];
        const bool blank = (screen.At(r, c) & 0xFF) == ' ';
        const test::PictureCell& shown = picture.At(r, c);
        ASSERT_EQ(shown.underline, (fx & kEffectUnderline) != 0) << frame << " at " << r << "," << c;
        if (blank) continue;
        ASSERT_EQ(shown.bold, (fx & kEffectBold) != 0) << frame << " at " << r << "," << c;
        ASSERT_EQ(shown.italic, (fx & kEffectItalic) != 0) << frame << " at " << r << "," << c;
      }
  }
}

// The screen operations: SetCellEffects sets them, writing a cell's
// character clears them.
TEST(ScreenEffectsTest, WritingACellClearsItsEffects) {
  ResetConsole();
  auto effects = [](int row, int col) { return Screen().effects[(row - 1) * kScreenCols + col - 1]; };
  SetCellEffects(2, 3, kEffectBold | kEffectUnderline);
  SetCellEffects(60, 1, kEffectBold);  // off the screen: nothing
  EXPECT_EQ(effects(2, 3), kEffectBold | kEffectUnderline);
  WriteText(2, 3, 255, "x");
  EXPECT_EQ(effects(2, 3), 0);

  SetCellEffects(2, 3, kEffectItalic);
  CellBuffer saved;
  SaveRect(2, 3, 2, 3, saved);
  RestoreRect(2, 3, 2, 3, saved);
  EXPECT_EQ(effects(2, 3), 0);
  SetCellEffects(2, 3, kEffectItalic);
  ClearScreen(0x07);
  EXPECT_EQ(effects(2, 3), 0);
}

}  // namespace
