// Cursor movement, window scrolling and the marking loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "commands/cursor.h"
#include "model/program_state.h"

namespace {

// Rows and columns count from 1, and screen rows include whatever lies above the window. With
// WindowTop at 3, topRow 1 and screenRow 3 mean form row 1. leftCol 10 with screenCol 2 means form
// column 10 + 2 - 1 = 11.
struct Position {
  int topRow, leftCol, screenRow, screenCol;
};

// The last two fields follow from the first four, yet are written out by hand so that a committed
// cursor out of step with its window is caught. For example, leftCol 7 and screenCol 80 must go
// with cursorCol 86.
struct Expected {
  int topRow, leftCol, screenRow, screenCol, cursorRow, cursorCol;
};

// The text in `what` goes into the failure trace, so a failing row of the table can be identified.
struct MoveCase {
  const char* what;
  int rows, cols;          // form size
  Position start;          // committed window and screen cell before the keys
  std::vector<int> keys;
  Expected end;
};

// Puts the committed cursor on a window position, as the editor holds it.
void Place(const Position& p) {
  win.TopRow = p.topRow;
  win.LeftCol = p.leftCol;
  win.ScreenRow = p.screenRow;
  win.ScreenCol = p.screenCol;
  // Form position is derived from the window here so a case cannot start out of step: top row 105
  // on screen row 23 gives 105 + 23 - 3 = 125, the last row of the largest form.
  win.CursorRow = p.topRow + p.screenRow - win.WindowTop;
  win.CursorCol = p.leftCol + p.screenCol - 1;
}

// One cursor key as the editor runs it: working set from the committed one,
// normalised, moved, normalised, committed.
void PressCursorKey(int key) {
  // Place sets just the committed fields, so the working set has to be refreshed before anything
  // clamps or moves it; otherwise the key would act on stale values.
  CopyCursorToWorking();
  ClampWorking();
  ClampHorizontal();
  // The second normalising and the commit happen inside this call. The tests read the committed
  // fields straight after it.
  MoveCursorCommand(key);
}

// The tests work on the globals `win`, `form` and `ed`, so each test starts by setting the console
// and editor state up again.
class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    InitEditorState();
  }
  // Leaves the window at row 1, column 1 with the cursor on the form's first cell. It therefore
  // has to run before a test places the cursor or sets working values.
  void SizeForm(int rows, int cols) {
    form.FormRows = rows;
    form.FormCols = cols;
    ResetWindowHeight();
    ResetCursor();
  }
};

// The window shows 21 rows and 80 columns, so on a 125 by 200 form the last top row is 105 and the
// last left column is 121. Tab moves five columns, but when that passes screen column 80 it
// scrolls one and then five and rests on column 80: from left column 1 and screen column 78 the
// window goes to 7 and the cursor to 86. From left column 118 the sum, 124, is cut to 121. PgDn
// from top row 100 would reach 121 and is cut to 105.
const MoveCase kMoves[] = {
    {"Left at column 2 of a scrolled window reaches column 1 and scrolls one", 125, 200,
     {1, 10, 3, 2}, {key::Left}, {1, 9, 3, 1, 1, 9}},
    {"Left at column 1 scrolls twice", 125, 200, {1, 10, 3, 1}, {key::Left}, {1, 8, 3, 1, 1, 8}},
    {"Left at the form's first column stays", 125, 200, {1, 1, 3, 1}, {key::Left}, {1, 1, 3, 1, 1, 1}},
    {"Tab at column 78 scrolls six", 125, 200, {1, 1, 3, 78}, {key::Tab}, {1, 7, 3, 80, 1, 86}},
    {"Tab near the right edge keeps the window within column 200", 125, 200, {1, 118, 3, 78},
     {key::Tab}, {1, 121, 3, 80, 1, 200}},
    {"Ctrl-Right moves like Tab", 125, 200, {1, 1, 3, 10}, {key::CtrlRight}, {1, 1, 3, 15, 1, 15}},
    {"Tab on an 80-column form stops at column 80", 60, 80, {1, 1, 3, 78}, {key::Tab}, {1, 1, 3, 80, 1, 80}},
    {"Shift-Tab past column 1 scrolls one, then five", 125, 200, {1, 20, 3, 3}, {key::ShiftTab},
     {1, 14, 3, 1, 1, 14}},
    {"Ctrl-Left at column 1 of an unscrolled window stays", 125, 200, {1, 1, 3, 1}, {key::CtrlLeft},
     {1, 1, 3, 1, 1, 1}},
    {"Right at column 80 scrolls one", 125, 200, {1, 1, 3, 80}, {key::Right}, {1, 2, 3, 80, 1, 81}},
    {"Right at column 200 stays", 125, 200, {1, 121, 3, 80}, {key::Right}, {1, 121, 3, 80, 1, 200}},
    {"Right at column 80 of an 80-column form stays", 60, 80, {1, 1, 3, 80}, {key::Right},
     {1, 1, 3, 80, 1, 80}},
    {"Home goes to column 1 of the form", 125, 200, {1, 50, 3, 30}, {key::Home}, {1, 1, 3, 1, 1, 1}},
    {"End shows the last 80 columns", 125, 200, {1, 1, 3, 5}, {key::End}, {1, 121, 3, 80, 1, 200}},
    {"End on an 80-column form", 60, 80, {1, 1, 3, 5}, {key::End}, {1, 1, 3, 80, 1, 80}},
    {"End on a 60-column form", 60, 60, {1, 1, 3, 5}, {key::End}, {1, 1, 3, 60, 1, 60}},
    {"Down inside the window", 125, 200, {1, 1, 3, 1}, {key::Down, key::Down}, {1, 1, 5, 1, 3, 1}},
    {"Down on the window's last row scrolls", 125, 200, {1, 1, 23, 1}, {key::Down}, {2, 1, 23, 1, 22, 1}},
    {"Down on the form's last row does nothing", 125, 200, {105, 1, 23, 1}, {key::Down},
     {105, 1, 23, 1, 125, 1}},
    {"Up on the window's first row scrolls", 125, 200, {5, 1, 3, 1}, {key::Up}, {4, 1, 3, 1, 4, 1}},
    {"Up on the form's first row stays", 125, 200, {1, 1, 3, 1}, {key::Up}, {1, 1, 3, 1, 1, 1}},
    {"PgDn scrolls a window's height", 125, 200, {1, 1, 10, 1}, {key::PgDn}, {22, 1, 10, 1, 29, 1}},
    {"PgDn near the end shows the last rows, cursor on the last window row", 125, 200, {100, 1, 5, 1},
     {key::PgDn}, {105, 1, 23, 1, 125, 1}},
    {"PgUp scrolls a window's height", 125, 200, {50, 1, 10, 1}, {key::PgUp}, {29, 1, 10, 1, 36, 1}},
    {"PgUp near the start goes to the first row", 125, 200, {10, 1, 10, 1}, {key::PgUp},
     {1, 1, 3, 1, 1, 1}},
    {"Down on the last row of a short form does nothing", 10, 80, {1, 1, 12, 1}, {key::Down},
     {1, 1, 12, 1, 10, 1}},
    {"PgDn on a short form moves one row down", 10, 80, {1, 1, 3, 1}, {key::PgDn}, {1, 1, 4, 1, 2, 1}},
    {"End then Home on a 200-column form", 125, 200, {1, 1, 3, 40}, {key::End, key::Home},
     {1, 1, 3, 1, 1, 1}},
};

TEST_F(CursorTest, KeysMoveCursorAndWindow) {
  for (const MoveCase& c : kMoves) {
    SCOPED_TRACE(c.what);
    SizeForm(c.rows, c.cols);
    // Must follow SizeForm, whose cursor reset would overwrite the start position.
    Place(c.start);
    for (int k : c.keys) PressCursorKey(k);
    EXPECT_EQ(win.TopRow, c.end.topRow);
    EXPECT_EQ(win.LeftCol, c.end.leftCol);
    EXPECT_EQ(win.ScreenRow, c.end.screenRow);
    EXPECT_EQ(win.ScreenCol, c.end.screenCol);
    EXPECT_EQ(win.CursorRow, c.end.cursorRow);
    EXPECT_EQ(win.CursorCol, c.end.cursorCol);
  }
}

// Walking every corner of the largest form keeps the invariants.
TEST_F(CursorTest, LargestFormKeepsCursorInside) {
  SizeForm(125, 200);
  // Each round goes down by more than it comes back up, two PgDn against one PgUp, so repeated
  // rounds work their way to the bottom. End and Home swing between the side edges.
  const int keys[] = {key::PgDn, key::End,  key::Down, key::Right, key::Tab,   key::PgDn,
                      key::Home, key::PgUp, key::Up,   key::Left,  key::ShiftTab, key::CtrlRight};
  for (int round = 0; round < 40; ++round) {
    for (int k : keys) {
      PressCursorKey(k);
      // ASSERT stops at the first broken key press, since later ones would start from a position
      // that is already wrong.
      ASSERT_GE(win.CursorRow, 1);
      ASSERT_LE(win.CursorRow, 125);
      ASSERT_GE(win.CursorCol, 1);
      ASSERT_LE(win.CursorCol, 200);
      ASSERT_EQ(win.CursorRow, win.TopRow + win.ScreenRow - win.WindowTop);
      ASSERT_EQ(win.CursorCol, win.LeftCol + win.ScreenCol - 1);
      // LeftCol + 79 is the last visible column, so the window may start no further right than
      // 121.
      ASSERT_LE(win.LeftCol + 79, 200);
    }
  }
}

TEST_F(CursorTest, ClampWorkingScrollsDownOnlyWhileMarking) {
  SizeForm(125, 200);
  win.NextTopRow = 10;
  // One row past the bottom is the position that calls for either pinning or scrolling. Without
  // marking, the row is pinned and the top stays.
  win.NextScreenRow = win.WindowBottom + 1;
  ClampWorking();
  EXPECT_EQ(win.NextTopRow, 10);
  EXPECT_EQ(win.NextScreenRow, win.WindowBottom);

  win.MarkingActive = true;
  // Set again because the previous call pulled the row back to the window's bottom.
  win.NextScreenRow = win.WindowBottom + 1;
  ClampWorking();
  EXPECT_EQ(win.NextTopRow, 11);
  // Screen row 23 lies 20 rows below the window's top, so with top row 11 the working row is 31.
  EXPECT_EQ(win.NextRow, 11 + 20);

  win.NextTopRow = 105;  // last row already in view: no further scrolling
  win.NextScreenRow = win.WindowBottom + 1;
  ClampWorking();
  EXPECT_EQ(win.NextTopRow, 105);
}

// While marking, the committed set is the anchor corner, so a commit must not copy the working set
// over it; if it did, TopRow would become 40.
TEST_F(CursorTest, CommitDoesNothingWhileMarking) {
  SizeForm(125, 200);
  win.MarkingActive = true;
  win.NextTopRow = 40;
  win.NextScreenRow = 10;
  CommitCursor();
  EXPECT_EQ(win.TopRow, 1);
  EXPECT_EQ(win.CursorRow, 1);
}

class FormWindowTest : public CursorTest {
 protected:
  MemoryBackend mb;
  // Declared after `mb` because it holds its address: members are destroyed in reverse order, so
  // the backend outlives this object.
  ScopedBackend use{&mb};
  void SetUp() override {
    // GoogleTest calls just the most derived SetUp, so the base one has to be called by hand.
    CursorTest::SetUp();
    MouseReset();
  }
  // The character shown at a screen cell.
  int CharAt(int row, int col) { return Screen().At(row, col) & 0xFF; }
  // A cell holds the attribute above the character's eight bits: 0xF041 gives attribute 240 here
  // and 'A' from CharAt.
  int AttrAt(int row, int col) { return Screen().At(row, col) >> 8; }
};

TEST_F(FormWindowTest, DrawShowsRowsFromTopAndColumnsFromLeft) {
  SizeForm(125, 200);
  PutGridText(form.FormGrid, 40, 121, "Z");
  PutGridText(form.FormGrid, 125, 200, "E");
  // DrawFormWindow writes corrected values back into these arguments, so they must be variables.
  int top = 40, left = 121;
  DrawFormWindow(-1, top, left);
  EXPECT_EQ(CharAt(3, 1), 'Z');
  EXPECT_EQ(AttrAt(3, 1), ed.NormalColour);
  top = 200;  // corrected to the last row
  left = 121;
  DrawFormWindow(-1, top, left);
  EXPECT_EQ(top, 125);
  // With left column 121, form column 200 falls on screen column 200 - 121 + 1 = 80.
  EXPECT_EQ(CharAt(3, 80), 'E');
  EXPECT_EQ(ReadScreenText(4, 1, 80), std::string(80, ' '));  // below the form
}

TEST_F(FormWindowTest, RawZeroHidesPrinterCodeMarkers) {
  // The literal is split because a hex escape takes in every hex digit that follows, and "A" is
  // one.
  PutGridText(form.FormGrid, 1, 1, "\xE0" "A");
  int top = 1, left = 1;
  DrawFormWindow(0, top, left);
  EXPECT_EQ(ReadScreenText(3, 1, 2), " A");
  // The same grid drawn with -1 shows the marker again, so the blank above was a matter of display
  // and the stored text is unchanged.
  DrawFormWindow(-1, top, left);
  EXPECT_EQ(ReadScreenText(3, 1, 2), "\xE0" "A");
}

TEST_F(FormWindowTest, DrainKeysDropsPendingKeysButNotTheScript) {
  mb.Type("ab");
  DrainKeys();  // sees the gap before the first scripted key
  int row = 0, col = 0;
  EXPECT_EQ(WaitKey(row, col), 'a');
}

// Keys that have arrived before DrainKeys (a burst, type-ahead) stay, in
// order; it waits only for the mouse buttons to be let go, taking the keys
// typed meanwhile too.
TEST_F(FormWindowTest, DrainKeysKeepsArrivedKeysAndWaitsForTheButtons) {
  mb.Type("ab").MouseDown(5, 5).Type("c").Wait(2).MouseUp(5, 5).Type("d");
  int row = 0, col = 0;
  while (MouseButtons(row, col) == 0) {  // a, b and the press arrive
  }
  // The button is still down at this point, so "c" arrives during the wait and has to be queued
  // behind "a" and "b".
  DrainKeys();
  EXPECT_EQ(Ticks(), 2);  // the release came after the clock step
  for (int want : {'a', 'b', 'c', 'd'}) EXPECT_EQ(WaitKey(row, col), want);
}

class MarkingTest : public FormWindowTest {
 protected:
  // Receives the code that ended the loop. It can share its name with the key codes because C++
  // ignores variables when looking up a name before "::", so key::Down still resolves.
  int key = 0;
  // The flag is raised just for the loop, which keeps the committed cursor as the anchor. Tests
  // that need a line kind or the drag flag call MarkingLoop directly and must set and clear
  // MarkingActive themselves.
  void Mark(bool mouse, int drawChar, int hiliteChar, bool frame) {
    win.MarkingActive = true;
    MarkingLoop(mouse, key, ed.BoxStyle, ed.BoxChars, 0, 0, 0, drawChar, hiliteChar, false, frame);
    win.MarkingActive = false;
  }
};

TEST_F(MarkingTest, WorkingCornerMovesWhileAnchorStays) {
  SizeForm(125, 200);
  mb.Key(key::Down).Key(key::Down).Key(key::Right).Key(key::Enter);
  Mark(false, 0, 0, false);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(win.CursorRow, 1);
  EXPECT_EQ(win.CursorCol, 1);
  EXPECT_EQ(win.NextRow, 3);
  EXPECT_EQ(win.NextCol, 2);
  // The text fills columns 58 to 80 of the status row, trailing blanks included. It is split after
  // each \xB3 so that the digits of 125 and 200 are not read as part of the escape.
  EXPECT_EQ(ReadScreenText(25, 58, 23), "Row:3\xB3" "125 Col:2\xB3" "200    ");
}

TEST_F(MarkingTest, EndingKeysAndButtons) {
  struct Case { int input; int hilite; int expected; };
  const Case cases[] = {
      {key::Esc, 0, 27},      {key::MouseRight, 0, 27},   {key::MouseLeft, 0, 13},
      {key::Enter, 255, 13},  {key::Tab, 255, 9},         {key::ShiftTab, 255, -15},
      {key::CtrlF1 - 8, 255, -5102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Every case starts from a fresh console and editor, so nothing left by the previous ending
    // affects it.
    ResetConsole();
    MouseReset();
    InitEditorState();
    mb.Key(c.input);
    Mark(false, 0, c.hilite, false);
    EXPECT_EQ(key, c.expected);
  }
}

TEST_F(MarkingTest, MarkingBelowTheWindowScrollsDown) {
  SizeForm(125, 200);
  win.ScreenRow = 23;
  // Kept in step with the line above by hand: top row 1 and screen row 23 give form row 21. Three
  // Downs then scroll the top to 4 and bring the working row to 24.
  win.CursorRow = 21;
  for (int i = 0; i < 3; ++i) mb.Key(key::Down);
  mb.Key(key::Enter);
  Mark(false, 0, 0, false);
  EXPECT_EQ(win.NextTopRow, 4);
  EXPECT_EQ(win.NextRow, 24);
  EXPECT_EQ(win.TopRow, 1);  // committed set stays on the anchor
}

TEST_F(MarkingTest, FillOutVariantShowsAnchorMarkAndFollowsPointer) {
  win.MarkingActive = false;
  mb.Key(key::Tab);
  MarkingLoop(true, key, 0, "", 0, 0, 0, 0, 255, false, false);
  EXPECT_EQ(key, 9);
  EXPECT_EQ(CharAt(3, 1), 255);
  EXPECT_EQ(AttrAt(3, 1), 240);

  // The pointer position is a screen cell, row first: screen row 10 with top row 1 is form row 8.
  mb.MouseMove(10, 20).Key(key::Enter);
  MarkingLoop(true, key, 0, "", 0, 0, 0, 0, 255, false, false);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(win.CursorRow, 8);  // not marking: every move is committed
  EXPECT_EQ(win.CursorCol, 20);
  EXPECT_EQ(CharAt(3, 1), ' ');  // the mark went with the move
}

TEST_F(MarkingTest, DrawCharacterIsWrittenAlongThePath) {
  mb.Key(key::Right).Key(key::Right).Key(key::Down).Key(key::Enter);
  Mark(false, 'x', 0, false);
  // The character is written at each cell the cursor reaches, not at the one it leaves, so column
  // 1 stays blank. The Down then writes in column 3 of row 2.
  EXPECT_EQ(GridRowText(form.FormGrid, 1).substr(0, 4), " xx ");
  EXPECT_EQ(GridRowText(form.FormGrid, 2).substr(0, 4), "  x ");
}

TEST_F(MarkingTest, DragFlagCarriesTheBlockPicture) {
  PutGridText(form.FormGrid, 1, 1, "AB");
  mb.Key(key::Down).Key(key::Down).Key(key::Right).Key(key::Enter);
  win.MarkingActive = true;
  MarkingLoop(false, key, ed.BoxStyle, ed.BoxChars, 0, 0, 1, 0, 0, true, false);
  win.MarkingActive = false;
  EXPECT_EQ(key, 13);
  // The working corner ends at form row 3, column 2, which is screen row 5, column 2; the
  // picture's left end sits on that cell.
  EXPECT_EQ(ReadScreenText(5, 2, 2), "AB");
}

TEST_F(MarkingTest, KindPreviewsTheLineBeingDrawn) {
  mb.Key(key::Right).Key(key::Right).Key(key::Right).Key(key::Enter);
  win.MarkingActive = true;
  MarkingLoop(false, key, ed.BoxStyle, ed.BoxChars, 2, 0, 0, 0, 0, false, false);
  win.MarkingActive = false;
  // Three moves give four line characters, because the preview includes the anchor cell as well as
  // the one reached.
  EXPECT_EQ(ReadScreenText(3, 1, 4), "\xC4\xC4\xC4\xC4");
}

TEST_F(MarkingTest, FrameFlagPreviewsTheArea) {
  mb.Key(key::Down).Key(key::Down).Key(key::Right).Key(key::Right).Key(key::Enter);
  Mark(false, 0, 0, true);
  // Two Downs and two Rights span screen rows 3 to 5 and columns 1 to 3; the dots are checked on
  // the top and bottom edges.
  EXPECT_EQ(ReadScreenText(3, 1, 3), "\xFA\xFA\xFA");
  EXPECT_EQ(ReadScreenText(5, 1, 3), "\xFA\xFA\xFA");
}

}  // namespace
