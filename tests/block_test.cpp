// Block copy, move and centre read from the snapshot, and the dragged block picture.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "model/form.h"
#include "commands/block.h"
#include "model/program_state.h"

namespace {

class Block : public ::testing::Test {
 protected:
  MemoryBackend mb;
  ScopedBackend use{&mb};
  void SetUp() override {
    ResetConsole();
    ClearGrid(form.FormGrid);
    ClearGrid(form.UndoGrid);
    form.FormRows = 60;
    form.FormCols = 80;
  }
  // Writes text into the form and takes the snapshot a block command reads.
  void Put(int row, int col, const std::string& text) {
    PutGridText(form.FormGrid, row, col, text);
    form.UndoGrid = form.FormGrid;
  }
  std::string Cells(int row, int col, int len) {
    return GridRowText(form.FormGrid, row).substr(col - 1, len);
  }
};

TEST_F(Block, CopyMoveAndCentre) {
  struct Case {
    const char* name;
    int formCols, mode, top, left, destTop, destLeft, bottom, right;
    int expectRow, expectCol;  // where "ABCD" / "EFGH" lands
    bool sourceCleared;
  } cases[] = {
      {"copy", 80, 0, 5, 10, 20, 30, 6, 13, 20, 30, false},
      {"move", 80, -1, 5, 10, 20, 30, 6, 13, 20, 30, true},
      {"move one column right over itself", 80, -1, 5, 10, 5, 11, 6, 13, 5, 11, false},
      {"copy marked from the far corner", 80, 0, 6, 13, 21, 33, 5, 10, 20, 30, false},
      {"centre on 80 columns", 80, -99, 5, 10, 0, 0, 6, 13, 5, 39, true},
      {"centre on 81 columns", 81, -99, 5, 10, 0, 0, 6, 13, 5, 39, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    form.FormCols = c.formCols;
    Put(5, 10, "ABCD");
    Put(6, 10, "EFGH");
    BlockPaste(c.mode, c.top, c.left, c.destTop, c.destLeft, c.bottom, c.right);
    EXPECT_EQ(Cells(c.expectRow, c.expectCol, 4), "ABCD");
    EXPECT_EQ(Cells(c.expectRow + 1, c.expectCol, 4), "EFGH");
    if (c.expectRow != 5 || c.expectCol != 10) {
      bool overlaps = c.expectRow == 5 && c.expectCol < 14;
      if (!overlaps) {
        EXPECT_EQ(Cells(5, 10, 4), c.sourceCleared ? "    " : "ABCD");
      }
    }
    EXPECT_EQ(mb.bells, 0);
  }
}

TEST_F(Block, CentredTwentyColumnsLandAtThirtyOne) {
  for (int cols : {80, 81}) {
    SCOPED_TRACE(cols);
    SetUp();
    form.FormCols = cols;
    Put(3, 1, std::string(20, 'x'));
    BlockPaste(-99, 3, 1, 0, 0, 3, 20);
    std::string row = GridRowText(form.FormGrid, 3);
    EXPECT_EQ(row.find('x'), 30u);       // column 31
    EXPECT_EQ(row.rfind('x'), 49u);      // column 50
  }
}

TEST_F(Block, CopyPastTheLastRowStopsWithTheBeep) {
  for (int r = 1; r <= 5; ++r) Put(r, 1, std::string(1, (char)('0' + r)));
  BlockPaste(0, 1, 1, 58, 1, 5, 1);
  EXPECT_EQ(Cells(58, 1, 1) + Cells(59, 1, 1) + Cells(60, 1, 1), "123");
  EXPECT_EQ(Cells(61, 1, 1), " ");
  EXPECT_EQ(mb.bells, 1);

  // A move that is cut keeps its source cleared.
  SetUp();
  for (int r = 1; r <= 5; ++r) Put(r, 1, "m");
  BlockPaste(-1, 1, 1, 59, 3, 5, 1);
  EXPECT_EQ(Cells(59, 3, 1) + Cells(60, 3, 1), "mm");
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(Cells(r, 1, 1), " ");
}

TEST_F(Block, CopyIsCutAtColumnTwoHundred) {
  form.FormCols = 200;
  Put(1, 1, "abcdef");
  BlockPaste(0, 1, 1, 2, 197, 1, 6);
  EXPECT_EQ(Cells(2, 197, 4), "abcd");
}

class BlockImage : public Block {
 protected:
  void SetUp() override {
    Block::SetUp();
    ClearScreen(7);
    WriteText(5, 10, 0x1F, "abc");
    WriteText(6, 10, 0x1E, "def");
  }
  std::string Text(int row, int col, int len) { return ReadScreenText(row, col, len); }
};

TEST_F(BlockImage, PictureFollowsTheAnchorCorner) {
  SaveBlockImage(5, 10, 1, 2, 23);
  ShowBlockImage(12, 40, 1, 2, 23);
  EXPECT_EQ(Text(12, 40, 3), "abc");
  EXPECT_EQ(Text(13, 40, 3), "def");
  EXPECT_EQ(Screen().At(13, 40) >> 8, 0x1E);

  // Marked from the far corner: the anchor is the bottom-right cell.
  ClearScreen(7);
  WriteText(5, 10, 7, "abc");
  WriteText(6, 10, 7, "def");
  SaveBlockImage(6, 12, -1, -2, 23);
  ShowBlockImage(20, 30, -1, -2, 23);
  EXPECT_EQ(Text(19, 28, 3), "abc");
  EXPECT_EQ(Text(20, 28, 3), "def");
}

TEST_F(BlockImage, PictureIsCutAtTheScreenEdges) {
  SaveBlockImage(5, 10, 1, 2, 23);
  ClearScreen(7);
  ShowBlockImage(23, 79, 1, 2, 23);  // bottom and right cut
  EXPECT_EQ(Text(23, 79, 2), "ab");
  EXPECT_EQ(Text(24, 79, 2), "  ");
  ClearScreen(7);
  ShowBlockImage(2, 20, 1, 2, 23);  // above the window: drawn from row 3
  EXPECT_EQ(Text(3, 20, 3), "abc");
  EXPECT_EQ(Text(4, 20, 3), "   ");
  EXPECT_EQ(Text(2, 20, 3), "   ");
  ClearScreen(7);
  ShowBlockImage(10, -1, 1, 2, 23);  // left of the screen: cut on the left
  EXPECT_EQ(Text(10, 1, 3), "bc ");
  EXPECT_EQ(Text(11, 1, 3), "ef ");
}

TEST_F(BlockImage, PartOffTheWindowIsLeftOut) {
  // The block reaches three columns left of the screen and one row above the
  // window: its visible cells keep their place in the picture, and the rest
  // of the picture does not cover the form.
  WriteText(2, 1, 7, "menu");
  WriteText(3, 1, 0x1F, "xyz");
  WriteText(4, 1, 0x1F, "abc");
  SaveBlockImage(4, 3, -2, -5, 23);  // rows 2..4, columns -2..3
  ClearScreen(7);
  WriteText(10, 15, 7, "......");
  WriteText(11, 15, 7, "......");
  WriteText(12, 15, 7, "......");
  ShowBlockImage(12, 20, -2, -5, 23);  // rows 10..12, columns 15..20
  EXPECT_EQ(Text(10, 15, 6), "......");
  EXPECT_EQ(Text(11, 15, 6), "...xyz");
  EXPECT_EQ(Text(12, 15, 6), "...abc");
  EXPECT_EQ(Screen().At(12, 18) >> 8, 0x1F);
}

TEST_F(BlockImage, NothingSavedNothingShown) {
  SaveBlockImage(30, 10, 1, 2, 23);  // entirely below the window
  ClearScreen(7);
  ShowBlockImage(10, 10, 1, 2, 23);
  EXPECT_EQ(Text(10, 10, 3), "   ");
}

}  // namespace
