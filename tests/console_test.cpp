// Console screen operations on the screen model: text, row slices, cells,
// boxes, save and restore, display queries and the font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"

namespace {

// The screen model sits behind the global Screen(), so each test starts from ResetConsole() to
// avoid seeing cells left by an earlier one. A cell packs the character code in its low byte and
// the attribute in its high byte, which Ch and Attr take apart.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConsole(); }

  static int Ch(int row, int col) { return Screen().At(row, col) & 0xFF; }
  static int Attr(int row, int col) { return Screen().At(row, col) >> 8; }
  // Fills the whole screen with `ch` in `attr`.
  static void Paint(int ch, int attr) {
    // Rows and columns count from 1. The row count is read from the screen because SetScreenLines
    // can change it, while the column count is a constant.
    for (int r = 1; r <= Screen().rows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) Screen().At(r, c) = static_cast<uint16_t>(ch | attr << 8);
  }
};

TEST_F(ConsoleTest, TextUtilities) {
  EXPECT_EQ(FirstChar(""), -1);
  EXPECT_EQ(LastChar(""), -1);
  // Codes above 127 have to come back as positive numbers: 0xC4 is 196, where a signed char would
  // give -60 and could be confused with the -1 for "no character".
  EXPECT_EQ(FirstChar("\xC4z"), 196);
  EXPECT_EQ(LastChar("a\xFA"), 250);
  EXPECT_EQ(CharAt("", 1), -1);
  // Positions count from 1, so in "abc" both 0 and 4 lie outside and give -1, while 3 gives 'c',
  // code 99.
  EXPECT_EQ(CharAt("abc", 0), -1);
  EXPECT_EQ(CharAt("abc", 4), -1);
  EXPECT_EQ(CharAt("abc", 3), 99);
  EXPECT_EQ(Clamp(0, 1, 3), 1);
  EXPECT_EQ(Clamp(5, 1, 3), 3);
  EXPECT_EQ(Clamp(2, 1, 3), 2);
}

TEST_F(ConsoleTest, WriteTextWrapsAndKeepsAttributesFor255) {
  Paint('.', 0x1E);
  // 90 characters from column 1 fill the 80 cells of row 3 and continue with 10 on row 4. Column
  // 11 of row 4 must still hold the painted dot and its attribute.
  WriteText(3, 1, 112, std::string(90, 'x'));
  EXPECT_EQ(ReadScreenText(3, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(ReadScreenText(4, 1, 11), std::string(10, 'x') + ".");
  EXPECT_EQ(Attr(4, 10), 112);
  EXPECT_EQ(Attr(4, 11), 0x1E);

  // Attribute 255 is no colour here: it changes the characters and leaves each cell's present
  // attribute, so 0x1E survives.
  WriteText(6, 5, 255, "ab");
  EXPECT_EQ(ReadScreenText(6, 4, 4), ".ab.");
  EXPECT_EQ(Attr(6, 5), 0x1E);

  WriteText(7, 1, 112, "");
  EXPECT_EQ(Screen().At(7, 1), '.' | 0x1E << 8);
}

TEST_F(ConsoleTest, WritesStopAtTheLastCell) {
  // Three cells remain from column 78 of the last row, so "def" is dropped rather than wrapped to
  // the top. Reading 10 cells from there likewise returns just the three that exist.
  WriteText(25, 78, 7, "abcdef");
  EXPECT_EQ(ReadScreenText(25, 78, 10), "abc");
  DrawBox("", 32, 24, 70, 27, 85, 1, 7, 7, 0);  // partly off screen
  EXPECT_EQ(Ch(24, 70), 218);
  CellBuffer saved;
  // The saved size follows the rectangle asked for, 2 rows by 2 columns, even though row 26 is
  // below the screen. A matching restore can therefore rely on the layout of the buffer.
  SaveRect(25, 79, 26, 80, saved);
  EXPECT_EQ(saved.size(), 4u);
}

TEST_F(ConsoleTest, WriteRowSliceHidesMarkersUnlessRaw) {
  struct Case {
    int ch;
    int shownCooked;
  };
  // The codes sit in pairs around the edges of the hidden ranges, such as 2 and 3, 223 and 224, or
  // 249 and 250. An off-by-one in a range check shows up as a single wrong case.
  const std::vector<Case> cases = {
      {2, 2},    {3, ' '}, {15, ' '}, {16, 16},   {17, 17},   {29, ' '}, {30, 30},
      {'A', 'A'}, {223, 223}, {224, ' '}, {249, ' '}, {250, 250}, {255, ' '},
  };
  std::vector<uint8_t> row;
  for (const Case& c : cases) row.push_back(static_cast<uint8_t>(c.ch));
  const int n = static_cast<int>(row.size());
  for (int raw = 0; raw <= 1; ++raw) {
    // The reset between the two passes keeps characters of the first pass from satisfying the
    // checks of the second. The slice is written at the cursor, so the cursor has to be placed
    // again afterwards.
    ResetConsole();
    LocateCursor(5, 10);
    WriteRowSlice(row.data(), n, 1, 1, n, 7, -1, raw);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(cases[i].ch);
      EXPECT_EQ(Ch(5, 10 + i), raw ? cases[i].ch : cases[i].shownCooked);
    }
  }
}

TEST_F(ConsoleTest, WriteRowSliceTakesColumnsAndPadsPastTheRow) {
  const uint8_t grid[] = {'a', 'b', 'c', 'd', 'e', 'f'};  // two rows of 3
  Paint('.', 0x17);
  LocateCursor(2, 4);
  // Four cells are asked for from column 2 of rows that are 3 wide. Each row gives two letters and
  // then two blanks; without the padding the first row would run on into "de" of the next one.
  WriteRowSlice(grid, 3, 2, 2, 4, 255, -1, 1);
  EXPECT_EQ(ReadScreenText(2, 3, 6), ".bc  .");
  EXPECT_EQ(ReadScreenText(3, 3, 6), ".ef  .");
  EXPECT_EQ(Attr(2, 4), 0x17);
}

TEST_F(ConsoleTest, PutCellsStridesThroughTheArray) {
  std::vector<uint16_t> cells;
  for (int i = 0; i < 12; ++i) cells.push_back(static_cast<uint16_t>(('a' + i) | 0x70 << 8));
  // The stride of 6 is the distance between rows in the array, not the width drawn. The second
  // screen row starts at index 6, which is 'g', and "cdef" is skipped.
  PutCells(2, 3, 3, 4, 6, cells.data());
  EXPECT_EQ(ReadScreenText(2, 3, 2), "ab");
  EXPECT_EQ(ReadScreenText(3, 3, 2), "gh");
  EXPECT_EQ(Attr(3, 4), 0x70);
  // The cell right of the two columns keeps the 0 that the reset left there, which shows that the
  // skipped part of the row was not written.
  EXPECT_EQ(Screen().At(2, 5), 0);
}

// Border characters of a box drawn at rows 2..5, columns 10..20.
struct StyleCase {
  // Styles 1 to 6 choose a set of border characters. Another code, such as 42, serves as the
  // border character itself on every side and corner.
  int style;
  // The brackets are the characters directly before and after the title. They join the line in
  // styles 1 to 4 and are blanks (32) in the other styles listed.
  int tl, top, tr, left, right, bl, bottom, br, bracketLeft, bracketRight;
};

TEST_F(ConsoleTest, DrawBoxStyles) {
  const std::vector<StyleCase> cases = {
      {1, 218, 196, 191, 179, 179, 192, 196, 217, 180, 195},
      {2, 201, 205, 187, 186, 186, 200, 205, 188, 185, 204},
      {3, 213, 205, 184, 179, 179, 212, 205, 190, 181, 198},
      {4, 214, 196, 183, 186, 186, 211, 196, 189, 180, 195},
      {5, 220, 220, 220, 221, 222, 223, 223, 223, 32, 32},
      {6, 219, 223, 220, 219, 219, 223, 220, 219, 32, 32},
      {42, 42, 42, 42, 42, 42, 42, 42, 42, 32, 32},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.style);
    ResetConsole();
    // Title and fill character come first, then top, left, bottom and right, then the style and
    // the border, fill and title colours. The three colours differ so that the attribute checks
    // can tell which one each cell took.
    DrawBox("AB", 250, 2, 10, 5, 20, c.style, 15, 8, 14);
    EXPECT_EQ(Ch(2, 10), c.tl);
    EXPECT_EQ(Ch(2, 11), c.top);
    EXPECT_EQ(Ch(2, 20), c.tr);
    EXPECT_EQ(Ch(3, 10), c.left);
    EXPECT_EQ(Ch(4, 20), c.right);
    EXPECT_EQ(Ch(5, 10), c.bl);
    EXPECT_EQ(Ch(5, 15), c.bottom);
    EXPECT_EQ(Ch(5, 20), c.br);
    EXPECT_EQ(Ch(3, 11), 250);
    // Inner width 9: the title starts at 10 + (4 - 1) = 13.
    EXPECT_EQ(Ch(2, 13), c.bracketLeft);
    EXPECT_EQ(ReadScreenText(2, 14, 2), "AB");
    // The two letters take columns 14 and 15, the closing bracket 16, and the plain border resumes
    // at 17.
    EXPECT_EQ(Ch(2, 16), c.bracketRight);
    EXPECT_EQ(Ch(2, 17), c.top);
    // Top and left in the border colour, bottom and right in the fill colour.
    EXPECT_EQ(Attr(2, 10), 15);
    EXPECT_EQ(Attr(2, 19), 15);
    // The top right corner belongs to the right side and so takes the fill colour, although its
    // neighbour at column 19 has the border colour. At the bottom left the corner goes with the
    // left side instead.
    EXPECT_EQ(Attr(2, 20), 8);
    EXPECT_EQ(Attr(3, 10), 15);
    EXPECT_EQ(Attr(3, 15), 8);
    EXPECT_EQ(Attr(3, 20), 8);
    EXPECT_EQ(Attr(5, 10), 15);
    EXPECT_EQ(Attr(5, 11), 8);
    EXPECT_EQ(Attr(2, 13), 15);
    EXPECT_EQ(Attr(2, 14), 14);
  }
}

TEST_F(ConsoleTest, DrawBoxTitlePlacement) {
  struct Case {
    int left, right;
    std::string title;
    int bracketCol;  // 0: no title drawn
  };
  // The opening bracket stands at left + w / 2 - length / 2 in whole numbers, but not left of the
  // corner. The long title has 15 characters, so 1 + 5 - 7 gives -1 and is raised to 1.
  const std::vector<Case> cases = {
      {1, 12, "Hi", 1 + 5 - 1},       // w 10
      {1, 12, "Long title here", 1},  // title wider than the box starts at the corner
      {1, 2, "X", 0},                 // no inner width
      {5, 9, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ResetConsole();
    DrawBox(c.title, 0, 1, c.left, 3, c.right, 1, 7, 7, 0);
    if (c.bracketCol == 0) {
      EXPECT_EQ(ReadScreenText(1, c.left, c.right - c.left + 1),
                std::string("\xDA") + std::string(c.right - c.left - 1, '\xC4') + "\xBF");
    } else {
      EXPECT_EQ(Ch(1, c.bracketCol), 180);
      // A title is not cut to the box: the 15 characters start at column 2 and reach column 16,
      // past the right edge at column 12.
      EXPECT_EQ(ReadScreenText(1, c.bracketCol + 1, static_cast<int>(c.title.size())), c.title);
      EXPECT_EQ(Attr(1, c.bracketCol + 1), 7);  // title colour 0: the border colour
    }
  }
}

TEST_F(ConsoleTest, DrawBoxFillAndColourRules) {
  Paint('.', 0x1E);
  // No fill colour before: every part takes the border colour.
  DrawBox("", 0, 2, 2, 4, 6, 1, 0x70, 0, 0);
  EXPECT_EQ(Attr(4, 6), 0x70);
  EXPECT_EQ(Ch(3, 4), '.');  // fill 0 leaves the interior alone
  EXPECT_EQ(Attr(3, 4), 0x1E);

  // This call passes a fill colour of its own, 0x78, which DrawBox remembers. The next box passes
  // 0 and gets 0x78 for its interior and its bottom right corner.
  DrawBox("", 32, 2, 10, 4, 14, 1, 0x7F, 0x78, 0);
  DrawBox("", 32, 2, 20, 4, 24, 1, 0x7F, 0, 0);  // reuses 0x78
  EXPECT_EQ(Attr(3, 22), 0x78);
  EXPECT_EQ(Attr(4, 24), 0x78);

  DrawBox("", 0, 6, 2, 8, 6, 1, 255, 255, 0);  // colour 255 keeps attributes
  EXPECT_EQ(Ch(6, 2), 218);
  EXPECT_EQ(Attr(6, 2), 0x1E);
}

TEST_F(ConsoleTest, DrawBoxDegenerateHeights) {
  Paint('.', 7);
  // With top and bottom on the same row the top border wins, so the corners are 218 and 191 and
  // not the bottom pair. The inner width is 8, which puts the bracket at 1 + 4 - 0 = 5.
  DrawBox("T", 32, 5, 1, 5, 10, 1, 7, 7, 0);
  EXPECT_EQ(Ch(5, 1), 218);
  EXPECT_EQ(Ch(5, 10), 191);
  EXPECT_EQ(Ch(5, 5), 180);  // the title still goes on the top row
  EXPECT_EQ(Ch(6, 1), '.');
  EXPECT_EQ(Ch(4, 1), '.');

  // A bottom row above the top row draws nothing at all, not even the title.
  DrawBox("T", 32, 9, 1, 8, 10, 1, 7, 7, 0);
  EXPECT_EQ(ReadScreenText(8, 1, 10), std::string(10, '.'));
  EXPECT_EQ(ReadScreenText(9, 1, 10), std::string(10, '.'));
}

TEST_F(ConsoleTest, DrawBoxStyle255RecoloursOnly) {
  Paint('.', 7);
  // Title and fill character are passed but must not appear, since style 255 changes attributes
  // and leaves the characters alone.
  DrawBox("Title", 1, 2, 2, 5, 6, 255, 0x1F, 0x13, 0);
  EXPECT_EQ(ReadScreenText(2, 2, 5), ".....");
  EXPECT_EQ(Attr(2, 2), 0x1F);
  EXPECT_EQ(Attr(2, 5), 0x1F);
  EXPECT_EQ(Attr(2, 6), 0x13);
  EXPECT_EQ(Attr(3, 2), 0x1F);
  EXPECT_EQ(Attr(3, 4), 0x13);  // interior, fill given
  EXPECT_EQ(Attr(4, 6), 0x13);
  EXPECT_EQ(Attr(5, 2), 0x1F);
  EXPECT_EQ(Attr(5, 3), 0x13);
  EXPECT_EQ(Attr(6, 2), 7);
}

TEST_F(ConsoleTest, SaveAndRestoreRoundTrip) {
  WriteText(3, 5, 0x1F, "hello");
  WriteText(4, 5, 0x2E, "world");
  CellBuffer saved;
  SaveRect(3, 5, 4, 9, saved);
  ASSERT_EQ(saved.size(), 10u);
  EXPECT_EQ(saved[0], 'h' | 0x1F << 8);
  EXPECT_EQ(saved[9], 'd' | 0x2E << 8);
  // Clearing first proves that the text seen later comes from the buffer. The restore uses another
  // place but the same 2 by 5 shape, because the cells are stored row after row without their
  // position.
  ClearScreen(7);
  EXPECT_EQ(Screen().At(3, 5), ' ' | 7 << 8);
  RestoreRect(10, 20, 11, 24, saved);
  EXPECT_EQ(ReadScreenText(10, 20, 5), "hello");
  EXPECT_EQ(ReadScreenText(11, 20, 5), "world");
  EXPECT_EQ(Attr(11, 24), 0x2E);
  EXPECT_EQ(Ch(10, 25), ' ');
}

TEST_F(ConsoleTest, RestoreRectRuns) {
  const uint16_t x = 'x' | 0x70 << 8, y = 'y' | 0x07 << 8;
  // Row 1: a run of 3 and one cell; row 2: a run longer than the row is cut.
  const std::vector<uint16_t> buffer = {0x001A, 3, x, y, 0x001A, 80, y, 'z'};
  Paint('.', 7);
  // A cell of 0x001A starts a run: the next value is the count and the one after it the cell to
  // repeat. The count of 80 is cut to the 4 columns of the target, and 'z' then begins row 4.
  RestoreRect(2, 1, 4, 4, buffer);
  EXPECT_EQ(ReadScreenText(2, 1, 5), "xxxy.");
  EXPECT_EQ(ReadScreenText(3, 1, 5), "yyyy.");
  EXPECT_EQ(ReadScreenText(4, 1, 5), "z....");  // the buffer ran out

  // Counts of 0 and 81 lie just outside the accepted range. Restoring stops at such a run: the two
  // cells before it stay, and the four valid cells after it are not used.
  for (uint16_t bad : {uint16_t(0), uint16_t(81)}) {
    SCOPED_TRACE(bad);
    Paint('.', 7);
    RestoreRect(2, 1, 3, 4, std::vector<uint16_t>{x, x, 0x001A, bad, y, y, y, y});
    EXPECT_EQ(ReadScreenText(2, 1, 4), "xx..");
    EXPECT_EQ(ReadScreenText(3, 1, 4), "....");
  }
}

TEST_F(ConsoleTest, ScreenOperationsKeepThePointerState) {
  MemoryBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  MouseReset();
  MouseShow();
  WriteText(1, 1, 7, "abc");
  CellBuffer saved;
  SaveRect(1, 1, 1, 3, saved);
  RestoreRect(1, 1, 1, 3, saved);
  EXPECT_TRUE(Screen().pointerVisible);
  EXPECT_EQ(ReadScreenText(1, 1, 3), "abc");  // never stored in cells
  MouseHide();
  EXPECT_FALSE(Screen().pointerVisible);
}

TEST_F(ConsoleTest, DisplayQueriesFollowTheBackend) {
  EXPECT_EQ(VideoAdapter(), 7);  // no backend
  MemoryBackend mono(43, false);
  {
    ScopedBackend use(&mono);
    // The adapter is computed once and kept, so installing a backend does not change the answer
    // until ResetConsole() drops it.
    EXPECT_EQ(VideoAdapter(), 7);  // kept once computed
    ResetConsole();
    EXPECT_EQ(VideoAdapter(), 1);
    EXPECT_EQ(VideoState().rows, 25);
    SetBrightBackground(1);
    EXPECT_FALSE(Screen().brightBackground);  // no effect on monochrome
  }
  MemoryBackend colour(43, true);
  ScopedBackend use(&colour);
  ResetConsole();
  WriteText(1, 1, 7, "x");
  // A refused line count returns the present one and leaves the screen as it was. 50 and 30 are
  // refused by this backend of 43 lines, while 43 is accepted and clears the screen to blanks in
  // attribute 7.
  EXPECT_EQ(SetScreenLines(50), 25);
  EXPECT_EQ(Ch(1, 1), 'x');
  EXPECT_EQ(SetScreenLines(30), 25);
  EXPECT_EQ(SetScreenLines(43), 43);
  EXPECT_EQ(Screen().rows, 43);
  EXPECT_EQ(Screen().At(1, 1), 0x0720);
  EXPECT_EQ(VideoState().rows, 43);
  WriteText(43, 80, 7, "yz");
  EXPECT_EQ(ReadScreenText(43, 80, 1), "y");
  SetBrightBackground(1);
  EXPECT_TRUE(Screen().brightBackground);
  Flush();
  EXPECT_EQ(colour.LastPresented().rows, 43);
  EXPECT_EQ(colour.LastPresented().At(43, 80) & 0xFF, 'y');
}

TEST_F(ConsoleTest, CursorState) {
  LocateCursor(7, 9);
  ShowCursor(false);
  SetCursorShape(4, 7);
  // Both start at 0 so that a call which stored nothing in them would fail the checks.
  int s = 0, e = 0;
  GetCursorShape(s, e);
  EXPECT_EQ(Screen().cursorRow, 7);
  EXPECT_EQ(Screen().cursorCol, 9);
  EXPECT_FALSE(Screen().cursorVisible);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(e, 7);
}

TEST_F(ConsoleTest, RomFont) {
  std::vector<uint8_t> font = RomFont(8);
  ASSERT_EQ(font.size(), 128u * 8);
  // Glyphs lie one after another, one byte per pixel row, so character ch of the 8-row font starts
  // at byte ch * 8.
  auto glyph = [&](int ch) { return std::vector<uint8_t>(font.begin() + ch * 8, font.begin() + ch * 8 + 8); };
  EXPECT_EQ(glyph(' '), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(glyph(0), std::vector<uint8_t>(8, 0));
  EXPECT_NE(glyph('A'), std::vector<uint8_t>(8, 0));
  EXPECT_NE(glyph('A'), glyph('B'));
  EXPECT_EQ(glyph('_')[0], 0);          // underline sits at the bottom
  EXPECT_NE(glyph('_')[6] | glyph('_')[7], 0);

  std::vector<uint8_t> all = RomFont8All();
  ASSERT_EQ(all.size(), 256u * 8);
  EXPECT_EQ(all[219 * 8], 0xFF);  // full block
  EXPECT_EQ(all[196 * 8 + 0], 0);  // horizontal line: blank top row
  std::vector<uint8_t> tall = RomFont(16);
  ASSERT_EQ(tall.size(), 256u * 16);
  // Row 1 of the 8-row 'A' reappears as row 2 of the 16-row one, which ties the two fonts together
  // without listing their bitmaps.
  EXPECT_EQ(tall['A' * 16 + 2], font['A' * 8 + 1]);
  EXPECT_TRUE(RomFont(10).empty());
}

}  // namespace
