// Block and field commands: marking by keys and mouse, dialogs, and Alt-R repeats.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "commands/block_commands.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "commands/drawing.h"
#include "model/program_state.h"
#include "support.h"

namespace {

class BlockCommands : public ::testing::Test {
 protected:
  test::ScreenRecordingBackend mb;
  ScopedBackend use{&mb};
  void SetUp() override {
    mb.screens.clear();
    ResetConsole();
    InitEditorState();
    ed.MousePresent = MouseReset() != 0;
    ClearGrid(form.UndoGrid);
  }
  // Cursor keys from form (1, 1) to (row, col); marking uses the same moves.
  MemoryBackend& Move(int rows, int cols) {
    for (int r = 0; r < rows; ++r) mb.Key(key::Down);
    for (int c = 0; c < cols; ++c) mb.Key(key::Right);
    return mb;
  }
  MemoryBackend& Home() { return mb.Key(key::PgUp).Key(key::Home); }
  std::string Cells(int row, int col, int len) {
    return GridRowText(form.FormGrid, row).substr(col - 1, len);
  }
  void Put(int row, int col, const std::string& text) { PutGridText(form.FormGrid, row, col, text); }
  // The grid dialog: columns, blank rows, OK.
  MemoryBackend& GridAnswers(const char* columns, const char* blankRows) {
    return mb.Type(columns).Key(key::Enter).Type(blankRows).Key(key::Enter).Key(key::Enter);
  }
};

TEST_F(BlockCommands, DrawSingleCellAndBoxThenRepeat) {
  mb.Key(key::AltD).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormGrid[1][1], 196);

  SetUp();
  mb.Key(key::AltB);
  Move(4, 9).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 10), "\xDA" + std::string(8, '\xC4') + "\xBF");
  EXPECT_EQ(Cells(5, 1, 10), "\xC0" + std::string(8, '\xC4') + "\xD9");
  EXPECT_EQ(ed.LastBlockRows, 4);
  EXPECT_EQ(ed.LastBlockCols, 9);

  Move(9, 20).Key(key::AltR);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(10, 21, 10), "\xDA" + std::string(8, '\xC4') + "\xBF");
  EXPECT_EQ(form.FormGrid[12][30], 179);
  EXPECT_EQ(Cells(14, 21, 10), "\xC0" + std::string(8, '\xC4') + "\xD9");
}

TEST_F(BlockCommands, EscapeWhileMarkingChangesNothing) {
  mb.Key(key::AltD);
  Move(2, 3).Key(key::Esc);
  test::RunEditorPasses();
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(Cells(r, 1, 4), "    ");
  EXPECT_EQ(ed.LastBlockRows, 2);  // the cancelled marking still counts
  EXPECT_EQ(ed.LastBlockCols, 3);
}

TEST_F(BlockCommands, MouseMarksLikeTheKeys) {
  // The corner follows the pointer; a left click accepts (screen row 7 is form row 5).
  mb.Key(key::AltD).MouseMove(7, 10).Click(7, 10);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormGrid[1][1], 218);
  EXPECT_EQ(form.FormGrid[5][10], 217);
  // A right click cancels.
  SetUp();
  mb.Key(key::AltD).MouseMove(5, 8).Click(5, 8, kButtonRight);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormGrid[1][1], ' ');
}

TEST_F(BlockCommands, MousePressDragAndReleaseMarks) {
  // Pressed on the anchor, dragged to screen row 6 column 12, let go there.
  mb.Key(key::AltB).MouseDown(3, 1).MouseMove(5, 7).MouseMove(6, 12).MouseUp(6, 12);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormGrid[1][1], 218);
  EXPECT_EQ(form.FormGrid[4][12], 217);
  // A click on another cell without a motion report first takes that cell.
  SetUp();
  mb.Key(key::AltD).Click(7, 10);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormGrid[5][10], 217);
}

TEST_F(BlockCommands, GridAsksOnceAndRepeats) {
  mb.Key(key::AltL);
  GridAnswers("4", "1");
  Move(2, 80).Key(key::Enter);  // rows 1..3, columns 1..80
  test::RunEditorPasses();
  std::string top = Cells(1, 1, 80);
  EXPECT_EQ(top[0], '\xDA');
  EXPECT_EQ(top[19], '\xC2');   // column 20
  EXPECT_EQ(top[76], '\xBF');   // column 77: the right edge moved in
  EXPECT_EQ(top[77], ' ');
  EXPECT_EQ(form.FormGrid[2][39], 179);
  EXPECT_EQ(form.FormGrid[3][58], 193);

  // Alt-R: same area at the cursor, same counts, no dialog.
  Home();
  Move(10, 0).Key(key::AltR);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(11, 1, 80), top);
  EXPECT_EQ(form.FormGrid[12][20], 179);
}

TEST_F(BlockCommands, GridCancelledInTheDialog) {
  mb.Key(key::AltL).Key(key::Esc);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 5), "     ");
}

TEST_F(BlockCommands, CopyMoveCentreAndRepeat) {
  Put(1, 1, "ABC");
  Put(2, 1, "DEF");
  mb.Key(key::AltC);
  Move(1, 2).Key(key::Enter);     // source (1,1)..(2,3)
  Move(5, 10).Key(key::Enter);    // destination anchor (6,11)
  test::RunEditorPasses();
  EXPECT_EQ(Cells(6, 11, 3), "ABC");
  EXPECT_EQ(Cells(7, 11, 3), "DEF");
  EXPECT_EQ(Cells(1, 1, 3), "ABC");

  // Alt-R copies a block of the same size from the cursor, same offset.
  Put(20, 5, "xyz");
  Put(21, 5, "uvw");
  Home();
  Move(19, 4).Key(key::AltR);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(25, 15, 3), "xyz");
  EXPECT_EQ(Cells(26, 15, 3), "uvw");
  EXPECT_EQ(ed.LastBlockRows, 1);
  EXPECT_EQ(ed.LastBlockCols, 2);

  // Move one column right over itself keeps the text, source cleared.
  SetUp();
  Put(1, 1, "ABC");
  mb.Key(key::AltM);
  Move(0, 2).Key(key::Enter);
  Move(0, 1).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 4), " ABC");

  // Centre: one marking, the block centred on its own rows.
  SetUp();
  Put(3, 1, std::string(20, 'c'));
  Move(2, 0).Key(key::Ctrl('C'));
  Move(0, 19).Key(key::Enter);
  test::RunEditorPasses();
  std::string row = GridRowText(form.FormGrid, 3);
  EXPECT_EQ(row.find('c'), 30u);
  EXPECT_EQ(row.rfind('c'), 49u);
}

TEST_F(BlockCommands, CopyMarkedFromTheFarCorner) {
  Put(5, 5, "ab");
  Put(6, 5, "cd");
  Move(5, 5).Key(key::AltC);            // anchor (6,6), the bottom-right cell
  mb.Key(key::Up).Key(key::Left).Key(key::Enter);
  Move(4, 4).Key(key::Enter);           // the anchor corner goes to (10,10)
  test::RunEditorPasses();
  EXPECT_EQ(Cells(9, 9, 2), "ab");
  EXPECT_EQ(Cells(10, 9, 2), "cd");
}

TEST_F(BlockCommands, ShadeEraseAndDrawWithCharacter) {
  Put(1, 1, "text");
  mb.Key(key::AltS);
  Move(1, 2).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 4), "\xB0\xB0\xB0t");
  EXPECT_EQ(Cells(2, 1, 4), "\xB0\xB0\xB0 ");

  mb.Key(key::AltE).Key(key::Right).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 4), "  \xB0t");

  // Alt-R repeats the erase at the cursor with the same extent.
  mb.Key(key::Down).Key(key::AltR);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(2, 1, 4), "  \xB0 ");

  SetUp();
  Put(1, 1, "x");
  mb.Key(key::AltW).Key(key::Right).Key(key::Right).Key(key::Down).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 4), "xxx ");
  EXPECT_EQ(Cells(2, 3, 1), "x");
}

TEST_F(BlockCommands, FieldDefinitions) {
  // Numbers only, right-justified, over 3 rows and 8 columns.
  mb.Key(key::AltA).Key(key::Down).Key(key::Tab).Key(key::Space).Key(key::Enter).Key(key::Enter);
  Move(2, 7).Key(key::Enter);
  test::RunEditorPasses();
  std::string field = "\xFANR" + std::string(5, '\xFA');
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(Cells(r, 1, 9), field + " ") << r;

  // Alt-R defines the same field at the cursor.
  Home();
  Move(10, 2).Key(key::AltR);
  test::RunEditorPasses();
  for (int r = 11; r <= 13; ++r) EXPECT_EQ(Cells(r, 3, 8), field) << r;

  // A row whose first column holds a vertical line is left alone.
  SetUp();
  Put(2, 1, "\xB3");
  mb.Key(key::AltA).Key(key::Enter).Key(key::Enter).Key(key::Enter);
  Move(2, 3).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 4), std::string(4, '\xFA'));
  EXPECT_EQ(Cells(2, 1, 4), "\xB3   ");
  EXPECT_EQ(Cells(3, 1, 4), std::string(4, '\xFA'));

  // Marked upwards, the rectangle defines the same fields.
  SetUp();
  Move(2, 0).Key(key::AltA).Key(key::Enter).Key(key::Enter).Key(key::Enter);
  mb.Key(key::Up).Key(key::Up).Key(key::Right).Key(key::Right).Key(key::Right).Key(key::Enter);
  test::RunEditorPasses();
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(Cells(r, 1, 5), std::string(4, '\xFA') + " ") << r;
}

// Alt-A on the first cell of a field defines it anew: the dialog shows its
// settings, the old run goes, the new one takes its place. On a cell inside
// a field the row stays as it is and a notice says why.
TEST_F(BlockCommands, FieldDefinedAnewWhereOneStarts) {
  const std::string P = "\xFA";
  Put(1, 1, P + "NR" + std::string(6, '\xFA') + " Total");
  mb.Key(key::AltA);
  // The dialog shows numbers only and right-justified; Up picks text, Tab
  // and Space clear the box, then OK; the new field is four cells wide.
  mb.Key(key::Up).Key(key::Tab).Key(key::Space).Key(key::Enter).Key(key::Enter);
  Move(0, 3).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_TRUE(mb.Showed("(\x07) Auto-Edit (Numbers Only)"));
  EXPECT_TRUE(mb.Showed("[X] Yes (relevant only for Auto-Edit)"));
  EXPECT_EQ(Cells(1, 1, 15), std::string(4, '\xFA') + "      Total");

  // Inside the field: nothing changes, and the notice says why.
  SetUp();
  Put(1, 1, P + "N" + std::string(6, '\xFA'));
  Put(2, 1, "abc");
  Move(0, 2).Key(key::AltA).Key(key::Enter).Key(key::Enter).Key(key::Enter);
  mb.Key(key::Down).Key(key::Right).Key(key::Enter).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_TRUE(mb.Showed(" A field already covers this place, so it was left as it is. "));
  EXPECT_EQ(Cells(1, 1, 9), P + "N" + std::string(6, '\xFA') + " ");
  EXPECT_EQ(Cells(2, 1, 5), "ab" + P + P + " ");  // the row below took the field
}

// Date, Time and Sequence Number write their codes; Database Link marks a
// text field (here of one cell) as a data file fills it.
TEST_F(BlockCommands, FieldStampsAndDatabaseLink) {
  struct Case {
    int downs;
    const char* text;
  } cases[] = {{2, "&DATE"}, {3, "&TIME"}, {4, "&SEQ "}, {5, "\xFA    "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    Move(1, 1).Key(key::AltA);
    for (int i = 0; i < c.downs; ++i) mb.Key(key::Down);
    mb.Key(key::Enter).Key(key::Enter).Key(key::Enter).Key(key::Enter);
    test::RunEditorPasses();
    EXPECT_EQ(Cells(2, 2, 5), c.text);
  }
}

// Alt-A refuses, with the limit dialog and the beep, a field or stamp that
// fill-out mode could not visit (25 fields before a further row is scanned),
// and one that would push an existing field past the limit; redefining an
// existing field is no new field.
TEST_F(BlockCommands, FieldsPastTheFillOutLimitAreRefused) {
  const std::string kField = std::string(3, '\xFA');
  auto autoEdit = [](MemoryBackend& m) {
    m.Key(key::AltA).Key(key::Enter).Key(key::Enter).Key(key::Enter);
    m.Key(key::Right).Key(key::Right).Key(key::Enter);
  };
  auto dateStamp = [](MemoryBackend& m) {
    m.Key(key::AltA).Key(key::Down).Key(key::Down).Key(key::Enter).Key(key::Enter).Key(key::Enter);
  };
  struct Case {
    const char* name;
    int fields;    // existing fields on rows 1.., column 5
    int row, col;  // where the new field goes
    std::function<void(MemoryBackend&)> keys;
    bool refused;
    std::string cells;  // the five cells at (row, col) afterwards
  } cases[] = {
      {"the 25th field", 24, 30, 5, autoEdit, false, kField + "  "},
      {"a 26th field below", 25, 30, 5, autoEdit, true, "     "},
      {"a 26th field beside one on an earlier row", 25, 3, 20, autoEdit, true, "     "},
      {"a field redefined", 25, 5, 5, autoEdit, false, kField + "  "},
      {"a date stamp past the limit", 25, 30, 5, dateStamp, true, "     "},
      {"a date stamp within it", 24, 30, 5, dateStamp, false, "&DATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (int r = 1; r <= c.fields; ++r) Put(r, 5, kField);
    const Grid before = form.FormGrid;
    Move(c.row - 1, c.col - 1);
    c.keys(mb);
    long bells = mb.bells;
    test::RunEditorPasses();  // a refusal ends the script in the limit dialog
    EXPECT_EQ(Cells(c.row, c.col, 5), c.cells);
    bool dialog = false;
    for (int r = 1; r <= 25; ++r)
      dialog |= ReadScreenText(r, 1, 80).find("maximum number of A-E fields:  25") !=
                std::string::npos;
    EXPECT_EQ(dialog, c.refused);
    EXPECT_EQ(mb.bells > bells, c.refused);
    if (c.refused) {
      EXPECT_TRUE(form.FormGrid == before);
    }
  }

  // Alt-R of a field is refused the same way.
  SetUp();
  for (int r = 1; r <= 24; ++r) Put(r, 5, kField);
  Move(29, 4);
  autoEdit(mb);
  Home();
  Move(31, 4).Key(key::AltR).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(30, 5, 3), kField);
  EXPECT_EQ(Cells(32, 5, 3), "   ");
}

TEST_F(BlockCommands, MarkRemembersTheSignedExtent) {
  win.CursorRow = 5, win.CursorCol = 5;
  win.ScreenRow = 7, win.ScreenCol = 5;
  mb.Key(key::Up).Key(key::Up).Key(key::Left).Key(key::Enter);
  MarkParams params;
  params.frameFlag = true;
  EXPECT_EQ(Mark(params), 13);
  EXPECT_FALSE(params.frameFlag);
  EXPECT_FALSE(win.MarkingActive);
  EXPECT_EQ(ed.LastBlockRows, -2);
  EXPECT_EQ(ed.LastBlockCols, -1);
}

TEST_F(BlockCommands, MarkingShowsFrameAndDraggedBlock) {
  // While a box is marked its outline is on the screen, not yet in the form.
  mb.Key(key::AltD).Key(key::Down).Key(key::Down).Key(key::Right).Key(key::Right);
  test::RunEditorPasses();
  EXPECT_EQ(ReadScreenText(3, 1, 3), "\xDA\xC4\xBF");
  EXPECT_EQ(ReadScreenText(5, 1, 3), "\xC0\xC4\xD9");
  EXPECT_EQ(form.FormGrid[1][1], ' ');

  // While the destination is chosen the block's picture follows the cursor.
  SetUp();
  Put(1, 1, "ABC");
  mb.Key(key::AltC).Key(key::Right).Key(key::Right).Key(key::Enter);
  mb.Key(key::Down).Key(key::Down).Key(key::Right).Key(key::Right).Key(key::Right);
  test::RunEditorPasses();
  EXPECT_EQ(ReadScreenText(5, 4, 3), "ABC");
  EXPECT_EQ(Cells(3, 4, 3), "   ");
}

}  // namespace
