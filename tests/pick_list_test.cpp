// The pick list driven by scripted keys and clicks on the in-memory backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "console/widgets.h"

namespace {

// The grid the coordinates below are counted from: 12 rows by 2 columns show 24 items a page. Item
// columns start at screen columns 5 and 12, with the gap at column 11. kWidth is the length of
// texts such as "Item01".
constexpr int kRow = 3, kCol = 5, kRows = 12, kColumns = 2, kGap = 1, kWidth = 6;
constexpr int kNormal = 112, kHighlight = 15;

// Outcome of one PickList call.
struct PickResult {
  // PickResult r{current, top} leaves the other three at these defaults. No test expects -999, so
  // a key that was never set shows up as a mismatch. row and col go in as the list's corner and
  // come back as the place of a press outside the items.
  int current, top, key = -999, row = kRow, col = kCol;
};

class PickListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Assigned in place, so the pointer held by `use` stays valid. The table tests call SetUp
    // again for each case to start with an empty script.
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
    // Entry 0 is a filler: items count from 1, so items[13] is "Item13".
    items.assign(1, "");
    for (int i = 1; i <= 30; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "Item%02d", i);
      items.push_back(buf);
    }
  }

  // Runs the list over the 30 items with the script already in mb.
  PickResult Pick(int current, int top, int count = 30) {
    PickResult r{current, top};
    PickList(items, r.current, r.top, count, r.key, kNormal, kHighlight, kRows, kColumns,
             kGap, r.row, r.col);
    return r;
  }

  // Screen column of item column `c`.
  static int ColumnOf(int c) { return kCol + c * (kWidth + kGap); }

  // Declared before `use`, which takes its address: members are built in this order and destroyed
  // in reverse.
  MemoryBackend mb;
  ScopedBackend use{&mb};
  std::vector<std::string> items;
};

// Arrow keys over 30 items in 12 rows by 2 columns.
struct ArrowCase {
  const char* name;
  int current, top, arrow;
  int currentAfter, topAfter;
};

TEST_F(PickListTest, ArrowKeys) {
  using namespace key;
  // One column is 12 items. Down from 24 leaves the page 1..24, so top goes from 1 to 13; Right
  // from 20 would reach 32 and is capped at 30; Left from 20 with top 13 gives 8, which needs top
  // 1.
  const std::vector<ArrowCase> cases = {
      {"down from 24 scrolls a column", 24, 1, Down, 25, 13},
      {"down inside the page", 3, 1, Down, 4, 1},
      {"down at the last item stays", 30, 13, Down, 30, 13},
      {"up at the first item stays", 1, 1, Up, 1, 1},
      {"up from the page's first item scrolls back", 13, 13, Up, 12, 1},
      {"left in the first column goes to item 1", 5, 1, Left, 1, 1},
      {"left from a later page scrolls back", 20, 13, Left, 8, 1},
      {"left inside the page", 20, 1, Left, 8, 1},
      {"right is capped at the count", 20, 1, Right, 30, 13},
      {"right inside the page", 3, 1, Right, 15, 1},
  };
  for (const ArrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Arrows do not end the list, so Esc has to follow.
    mb.Key(c.arrow).Key(Esc);
    PickResult r = Pick(c.current, c.top);
    EXPECT_EQ(r.current, c.currentAfter);
    EXPECT_EQ(r.top, c.topAfter);
    EXPECT_EQ(r.key, Esc);
  }
}

TEST_F(PickListTest, ReturnedKeys) {
  using namespace key;
  // These keys end the list at once and leave the current item alone. Character keys come back as
  // their code, the extended ones as negative numbers.
  const std::vector<std::pair<int, int>> cases = {
      {Enter, 13}, {Space, 32}, {Esc, 27}, {Tab, 9}, {'a', 'a'}, {Ctrl('B'), 2},
      {PgUp, -73}, {PgDn, -81}, {Home, -71}, {End, -79}, {ShiftTab, -15}, {F1, -59},
      {CtrlF1, -94},
  };
  for (auto [pressed, expected] : cases) {
    SCOPED_TRACE(pressed);
    SetUp();
    mb.Key(pressed);
    PickResult r = Pick(4, 1);
    EXPECT_EQ(r.key, expected);
    EXPECT_EQ(r.current, 4);
  }
}

TEST_F(PickListTest, DrawsColumnByColumnWithHighlight) {
  mb.Key(key::Esc);
  // With top 13 the first column holds 13..24 and the second 25..30, so item 26 is highlighted in
  // the second row of the second column.
  PickResult r = Pick(26, 13);
  EXPECT_EQ(r.top, 13);
  EXPECT_EQ(ReadScreenText(kRow, ColumnOf(0), kWidth), "Item13");
  EXPECT_EQ(ReadScreenText(kRow + 11, ColumnOf(0), kWidth), "Item24");
  EXPECT_EQ(ReadScreenText(kRow, ColumnOf(1), kWidth), "Item25");
  EXPECT_EQ(ReadScreenText(kRow + 5, ColumnOf(1), kWidth), "Item30");
  // This row would hold item 31, so it must be filled with blanks.
  EXPECT_EQ(ReadScreenText(kRow + 6, ColumnOf(1), kWidth), "      ");
  // The colour sits above the low eight bits of a cell.
  EXPECT_EQ(Screen().At(kRow + 1, ColumnOf(1)) >> 8, kHighlight);
  EXPECT_EQ(Screen().At(kRow, ColumnOf(1)) >> 8, kNormal);
  // The gap between the columns is not written.
  EXPECT_EQ(Screen().At(kRow, ColumnOf(1) - 1), 0);
}

TEST_F(PickListTest, TopMovesToItsColumnStart) {
  mb.Key(key::Esc);
  EXPECT_EQ(Pick(14, 14).top, 13);
  mb.Key(key::Esc);
  EXPECT_EQ(Pick(5, 5).top, 1);
}

TEST_F(PickListTest, ClickSelectsWithoutReturning) {
  // The wait keeps this click from counting as a double click, which it would soon after the list
  // starts. The item is 1 + 12 + 1 = 14.
  mb.Wait(10).Click(kRow + 1, ColumnOf(1) + 3).Key(key::Enter);
  PickResult r = Pick(1, 1);
  EXPECT_EQ(r.current, 14);
  EXPECT_EQ(r.key, key::Enter);
}

TEST_F(PickListTest, ClickPastTheLastItemSelectsTheLast) {
  // The cell stands for 13 + 12 + 11 = 36, beyond the count of 30.
  mb.Wait(10).Click(kRow + 11, ColumnOf(1)).Key(key::Enter);
  EXPECT_EQ(Pick(13, 13).current, 30);
}

TEST_F(PickListTest, DoubleClickWithinEightTicks) {
  // The second click ends the list by itself, so no key follows in the script.
  mb.Wait(10).Click(kRow + 2, ColumnOf(0)).Wait(5).Click(kRow + 2, ColumnOf(0));
  PickResult r = Pick(1, 1);
  EXPECT_EQ(r.key, key::DoubleClick);
  EXPECT_EQ(r.current, 3);
  EXPECT_EQ(Screen().At(kRow + 2, ColumnOf(0)) >> 8, kHighlight);
}

TEST_F(PickListTest, SlowSecondClickIsNoDoubleClick) {
  // Nine ticks are too many for a double click, so the second click just selects item 5 and Esc is
  // needed to return.
  mb.Wait(10).Click(kRow + 2, ColumnOf(0)).Wait(9).Click(kRow + 4, ColumnOf(0)).Key(key::Esc);
  PickResult r = Pick(1, 1);
  EXPECT_EQ(r.key, key::Esc);
  EXPECT_EQ(r.current, 5);
}

TEST_F(PickListTest, ClickSoonAfterEntryIsDoubleClick) {
  // The start of the list counts like a first click: one click three ticks later is enough.
  mb.Wait(3).Click(kRow + 2, ColumnOf(0));
  PickResult r = Pick(1, 1);
  EXPECT_EQ(r.key, key::DoubleClick);
  EXPECT_EQ(r.current, 3);
}

TEST_F(PickListTest, ButtonHeldSinceEntryIsNoClick) {
  // A press that was already down when the list started is not a new click.
  mb.MouseDown(kRow + 2, ColumnOf(0));
  int r0 = 0, c0 = 0;
  // Called while the press is the only scripted event, so the button is seen as down before Pick
  // starts.
  MouseButtons(r0, c0);
  mb.MouseUp(kRow + 2, ColumnOf(0)).Wait(10).Key(key::Esc);
  PickResult r = Pick(1, 1);
  EXPECT_EQ(r.key, key::Esc);
}

TEST_F(PickListTest, DragMovesTheHighlight) {
  // The highlight follows the held button across columns and ends on 1 + 12 + 3 = 16; the release
  // does not return.
  mb.Wait(10)
      .MouseDown(kRow, ColumnOf(0))
      .MouseMove(kRow + 3, ColumnOf(0))
      .MouseMove(kRow + 3, ColumnOf(1) + 2)
      .MouseUp(kRow + 3, ColumnOf(1) + 2)
      .Key(key::Esc);
  PickResult r = Pick(1, 1);
  EXPECT_EQ(r.current, 16);
  EXPECT_EQ(r.key, key::Esc);
}

TEST_F(PickListTest, PressesOutsideTheItemsReturn) {
  struct Case {
    int row, col, button, key;
  };
  const std::vector<Case> cases = {
      {kRow, ColumnOf(1) - 1, kButtonLeft, key::MouseLeft},    // the gap
      {kRow + kRows, kCol, kButtonLeft, key::MouseLeft},       // below the list
      {kRow, ColumnOf(2), kButtonLeft, key::MouseLeft},        // right of the list
      {kRow + 1, kCol, kButtonRight, key::MouseRight},         // right press on an item
      {20, 70, kButtonMiddle, key::MouseMiddle},
  };
  for (const Case& c : cases) {
    // Packs the place into one number: row 3, column 11 shows as 311.
    SCOPED_TRACE(c.row * 100 + c.col);
    SetUp();
    mb.Wait(10).Click(c.row, c.col, c.button);
    PickResult r = Pick(4, 1);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.row, c.row);
    EXPECT_EQ(r.col, c.col);
    EXPECT_EQ(r.current, 4);
  }
}

TEST_F(PickListTest, CountBeyondItemsIsSafe) {
  mb.Key(key::End);
  // The count exceeds the 30 items, but the page from top 1 needs only 1..24. Row 7 of the second
  // column is 1 + 12 + 6 = 19.
  PickResult r = Pick(1, 1, 100);
  EXPECT_EQ(r.key, key::End);
  EXPECT_EQ(ReadScreenText(kRow + 6, ColumnOf(1), kWidth), "Item19");
}

}  // namespace
