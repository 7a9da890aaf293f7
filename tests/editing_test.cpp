// Editing commands driven by keys through the editor loop on the in-memory console.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "commands/editing.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/formats.h"
#include "commands/drawing.h"
#include "model/program_state.h"
#include "support.h"

namespace {

// Checks the editing commands by the form they leave behind. A test writes starting text straight
// into the form grid with Put, queues keys on mb, and lets test::RunEditorPasses feed them to the
// editor loop; then it compares the grid, form size, cursor, undo snapshot and beeps. Queued keys
// do nothing until those passes run. The form, window and editor state are globals shared by the
// tests, so SetUp resets them and is called again between the cases of a table. The formula test
// calls the row and column commands directly instead.
class Editing : public ::testing::Test {
 protected:
  MemoryBackend mb;
  ScopedBackend use{&mb};
  void SetUp() override {
    ResetConsole();
    InitEditorState();
    ed.MousePresent = MouseReset() != 0;
    ClearGrid(form.UndoGrid);
  }
  // Moves the cursor to form (row, col) with the cursor keys, from anywhere
  // in a form of up to 80 columns.
  MemoryBackend& GoTo(int row, int col) {
    // Queues row - 1 Downs and col - 1 Rights after going back to the start: GoTo(3, 5) adds two
    // Downs and four Rights. Returning mb lets the test chain the command key that is to run
    // there.
    mb.Key(key::PgUp).Key(key::Home);
    for (int r = 1; r < row; ++r) mb.Key(key::Down);
    for (int c = 1; c < col; ++c) mb.Key(key::Right);
    return mb;
  }
  std::string Cells(int row, int col, int len) {
    // Form columns count from 1 and string positions from 0, hence col - 1.
    return GridRowText(form.FormGrid, row).substr(col - 1, len);
  }
  void Put(int row, int col, const std::string& text) { PutGridText(form.FormGrid, row, col, text); }
};

TEST_F(Editing, TypedTextFieldWidthAndEnding) {
  struct Case {
    const char* name;
    int col;                 // cursor column
    const char* before;      // row 1 from column 1
    std::function<void(MemoryBackend&)> keys;
    const char* after;
  } cases[] = {
      {"letter at the last column of 80 gives a one-cell field", 80, "",
       [](MemoryBackend& m) { m.Type("x").Key(key::Enter); }, nullptr},
      {"field stops before a line character", 1, "         \xB3",
       [](MemoryBackend& m) { m.Type("abcdefghijkl").Key(key::Enter); }, "abcdefghi\xB3"},
      {"typed letter overwrites, the rest of the row is kept", 1, "hello",
       [](MemoryBackend& m) { m.Type("J").Key(key::Down); }, "Jello"},
      {"Esc leaves the row unchanged", 1, "",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("word").Key(key::Esc); }, "    "},
      {"Alt-C centres in the field", 1, "       \xB3",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("ab").Key(key::AltC).Key(key::Enter); },
       "  ab   \xB3"},
      {"Ctrl-C centres too", 1, "     \xB3",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("abc").Key(key::Ctrl('C')).Key(key::Enter); },
       " abc \xB3"},
      {"Alt-T on a line character edits one cell", 1, "\xC4\xC4",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("q").Key(key::Enter); }, "q\xC4"},
      {"accented letters do not end the field", 1, "Caf\x82 Noir\xB3",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("Tea Rooms").Key(key::Enter); },
       "Tea Rooms\xB3"},
      {"the last accented letter, 165, does not either", 1, "a\x80\xA5" "b\xB3",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("wxyz").Key(key::Enter); }, "wxyz\xB3"},
      {"a typed letter edits over accented letters", 1, "Caf\x82 Noir",
       [](MemoryBackend& m) { m.Type("Tea Rooms").Key(key::Enter); }, "Tea Rooms"},
      {"a block character still ends it", 1, "ab\xDB ",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("xyz").Key(key::Enter); }, "xy\xDB "},
      {"a printer-code marker still ends it", 1, "ab\xE0 ",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("xyz").Key(key::Enter); }, "xy\xE0 "},
      {"a field placeholder still ends it", 1, "ab\xFA ",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("xyz").Key(key::Enter); }, "xy\xFA "},
      {"the first code above the letters, 166, still ends it", 1, "ab\xA6 ",
       [](MemoryBackend& m) { m.Key(key::AltT).Type("xyz").Key(key::Enter); }, "xy\xA6 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Put(1, 1, c.before);
    GoTo(1, c.col);
    c.keys(mb);
    test::RunEditorPasses();
    if (c.after) EXPECT_EQ(Cells(1, 1, std::string(c.after).size()), c.after);
    else EXPECT_EQ(Cells(1, 79, 2), " x");
  }
}

// ß typed on the form is written "ss", as the first key of a field and
// inside one; a letter whose code is a printer-code marker is refused with
// the bell, as the first key and inside a field, and the row keeps the
// rest.
TEST_F(Editing, SharpSAndMarkerLettersTyped) {
  struct Case {
    const char* name;
    std::function<void(MemoryBackend&)> keys;
    const char* after;
    int bells;
  } cases[] = {
      {"sharp s first", [](MemoryBackend& m) { m.Type("\xE1" "e").Key(key::Enter); }, "sse  ", 0},
      {"sharp s inside", [](MemoryBackend& m) { m.Type("Stra\xE1" "e").Key(key::Enter); }, "Strasse  ", 0},
      {"micro sign first", [](MemoryBackend& m) { m.Type("\xE6").Type("m").Key(key::Enter); }, "m    ", 1},
      {"plus-minus inside", [](MemoryBackend& m) { m.Type("5\xF1" "1").Key(key::Enter); }, "51   ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const long bellsBefore = mb.bells;
    GoTo(1, 1);
    c.keys(mb);
    test::RunEditorPasses();
    EXPECT_EQ(Cells(1, 1, std::string(c.after).size()), c.after);
    EXPECT_EQ(mb.bells - bellsBefore, c.bells);
  }
}

// Typing never overwrites or drops a character: a character that has no
// room in the field (before a line character, at the form's last column)
// rings the bell and is not written.
TEST_F(Editing, CharactersPastTheFieldRingTheBell) {
  struct Case {
    const char* name;
    int col;
    const char* before;
    const char* typed;
    const char* after;
    long bells;
  } cases[] = {
      {"before a line", 1, "         \xB3", "abcdefghijkl", "abcdefghi\xB3", 3},
      {"at the last column of 80", 79, "", "xyz", "xy", 1},
      {"backing up makes room again", 1, "   \xB3", "abcd\x08" "d", "abd\xB3", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    mb.bells = 0;
    Put(1, 1, c.before);
    GoTo(1, c.col);
    for (const char* t = c.typed; *t; ++t)
      if (*t == '\x08') mb.Key(key::Backspace);
      else mb.Type(std::string(1, *t));
    mb.Key(key::Enter);
    test::RunEditorPasses();
    EXPECT_EQ(Cells(1, c.col, std::string(c.after).size()), c.after);
    EXPECT_EQ(mb.bells, c.bells);
  }
}

// On a 120-column form the text-entry field runs on past the screen's edge
// to the end of the row: the window scrolls with the cursor while typing and
// stays there afterwards while the cursor's cell (the text's start) shows;
// a title too long for that brings the window back where it was.
TEST_F(Editing, TypingOnAWideFormScrollsTheWindow) {
  const std::string title = "PURCHASE ORDER  Blue Harbor Office Supplies  123 Dock Road  "
                            "Portsmouth  Order No. and date below, page one of one";  // 113
  struct Case {
    const char* name;
    int col;           // reached with Right from column 1 (the window follows)
    std::string typed;
    int leftWhileTyping;  // the window's first column with the script ended before Enter
    int left, screenCol;  // after Enter
  } cases[] = {
      {"a title from column 1", 1, title, 35, 1, 1},
      {"UNIT PRICE at column 72", 72, "UNIT PRICE", 3, 3, 70},
      {"AMOUNT at column 95, window scrolled", 95, "AMOUNT", 22, 22, 74},
      {"at the form's end", 115, "ABCDEFGHIJ", 41, 41, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool enter : {false, true}) {
      SetUp();
      mb.bells = 0;
      form.FormCols = 120;
      PutGridText(form.FormGrid, 2, 1, std::string(120, '-'));
      for (int i = 1; i < c.col; ++i) mb.Key(key::Right);
      mb.Type(c.typed);
      if (enter) mb.Key(key::Enter);
      test::RunEditorPasses();
      const int room = 120 - c.col + 1;
      const std::string kept = c.typed.substr(0, std::min<size_t>(c.typed.size(), room));
      if (!enter) {
        // While typing: the cursor is in view, just after the last character.
        const int last = c.col + static_cast<int>(kept.size()) - 1;
        const int cursorCol = std::min(last + 1, 120) - c.leftWhileTyping + 1;
        EXPECT_EQ(Screen().cursorCol, cursorCol);
        EXPECT_EQ(ReadScreenText(4, 1, 80), std::string(80, '-'));  // the row below scrolled too
        const int shownFrom = std::max(c.col, c.leftWhileTyping);
        EXPECT_EQ(ReadScreenText(3, shownFrom - c.leftWhileTyping + 1, last - shownFrom + 1),
                  kept.substr(shownFrom - c.col));
        continue;
      }
      EXPECT_EQ(Cells(1, 1, 120), std::string(c.col - 1, ' ') + kept +
                                      std::string(room - kept.size(), ' '));
      EXPECT_EQ(win.LeftCol, c.left);
      EXPECT_EQ(win.ScreenCol, c.screenCol);
      EXPECT_EQ(win.CursorCol, c.col);
      EXPECT_EQ(mb.bells, static_cast<long>(c.typed.size() - kept.size()));
    }
  }
}

TEST_F(Editing, HelpDuringTextEntryEditsAgain) {
  // The text is kept and editing starts again at the field's start.
  mb.Key(key::AltT).Type("ab").Key(key::F1).Key(key::Esc).Type("c").Key(key::Enter);
  test::RunEditorPasses();
  // Closing help restarts the edit at column 1 with "ab" kept, so c overwrites the a and the b
  // remains.
  EXPECT_EQ(Cells(1, 1, 4), "cb  ");
}

// Ins and Del shift the row from the cursor to the form's last column.
TEST_F(Editing, InsAndDelShiftTheCursorRow) {
  Put(1, 1, "abcdef");
  Put(1, 80, "z");
  GoTo(1, 2).Key(key::Ins);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 7), "a bcdef");
  // Looks at column 81 too, which is outside the form, to show that the z was dropped and not
  // pushed past the edge.
  EXPECT_EQ(Cells(1, 80, 2), "  ");  // the form's last cell is dropped

  // The cursor is still at column 2: the first Del removes the inserted blank, the second the b.
  mb.Key(key::Del).Key(key::Del);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 7), "acdef  ");

  // At the last form column both do nothing.
  Put(1, 80, "q");
  mb.Key(key::End).Key(key::Ins).Key(key::Del);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 79, 2), " q");
}

TEST_F(Editing, MarkersAndStamps) {
  struct Case {
    // KeyCodes in a function-key or digit row go down by one per key, so ShiftF1 - 9 is Shift-F10
    // and Alt1 - 9 is Alt-0.
    int key, code;
  } cases[] = {
      {key::ShiftF1, 14},      {key::ShiftF1 - 1, 15}, {key::ShiftF1 - 2, 18},
      {key::ShiftF1 - 9, 25},  {key::Alt1, 224},       {key::Alt1 - 9, 233},
      {key::AltF1, 234},       {key::AltF1 - 9, 243},  {key::AltZ, 247},
      {key::AltG, 252},        {key::Ctrl('P'), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetUp();
    GoTo(2, 3).Key(c.key);
    test::RunEditorPasses();
    EXPECT_EQ(form.FormGrid[2][3], c.code);
    // The lookup by key must agree with the code that the command actually writes.
    EXPECT_EQ(PlaceCodeForKey(c.key), c.code);
  }

  SetUp();
  GoTo(4, 5).Key(key::Ctrl('D'));
  test::RunEditorPasses();
  std::string date = FormatDate();
  EXPECT_FALSE(date.empty());
  EXPECT_EQ(Cells(4, 5, date.size()), date);
  // Down leads from row 4 to row 5 in the same column, so the time lands under the date; stamping
  // has not moved the cursor.
  mb.Key(key::Down).Key(key::Ctrl('T'));
  test::RunEditorPasses();
  std::string time = FormatTime();
  // The time is formatted again after the stamp was written and the clock may have moved on, so
  // the comparison stops after two characters.
  EXPECT_EQ(Cells(5, 5, time.size()).substr(0, 2), time.substr(0, 2));

  // Alt-J with nothing chosen places nothing.
  SetUp();
  mb.Key(key::AltJ).Key(key::Esc).Key(key::Esc);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormGrid[1][1], ' ');
}

// The box covers rows 2 to 5 and columns 1 to 10. A row inserted at 3 carries on the sides as 179
// with blanks between them, moves the text from row 4 to 5 and the bottom left corner, 192, from
// row 5 to 6.
TEST_F(Editing, InsertRowContinuesLinesAndUndoesCleanly) {
  ed.BoxChars = BoxStyleChars(1);
  DrawMarkedArea(2, 1, 5, 10);
  Put(4, 3, "text");
  // A full copy of the grid, so that undo can be compared in all rows and not just in the box.
  Grid before = form.FormGrid;

  GoTo(3, 5).Key(key::AltI);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormRows, 61);
  EXPECT_EQ(form.FormGrid[3][1], 179);
  EXPECT_EQ(form.FormGrid[3][10], 179);
  EXPECT_EQ(Cells(3, 2, 8), std::string(8, ' '));
  EXPECT_EQ(Cells(5, 3, 4), "text");
  EXPECT_EQ(form.FormGrid[6][1], 192);

  mb.Key(key::AltU);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormRows, 60);
  for (int r = 1; r <= kGridRows; ++r) EXPECT_EQ(form.FormGrid[r], before[r]) << "row " << r;

  // A horizontal edge right under the cursor row is copied into the new row.
  GoTo(5, 1).Key(key::AltI);
  test::RunEditorPasses();
  // After the undo the bottom edge is at row 5 again. The new row repeats it, corner included, and
  // the old edge moves to row 6.
  EXPECT_EQ(Cells(5, 1, 10), Cells(6, 1, 10));
  EXPECT_EQ(form.FormGrid[5][1], 192);
}

TEST_F(Editing, InsertRowOnRowOnePushesEverythingDown) {
  Put(1, 1, "first");
  Put(60, 1, "last");
  mb.Key(key::AltI);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 5), "     ");
  EXPECT_EQ(Cells(2, 1, 5), "first");
  EXPECT_EQ(Cells(61, 1, 4), "last");
  // The snapshot is the form as it was.
  EXPECT_EQ(GridRowText(form.UndoGrid, 1).substr(0, 5), "first");
  // Row 61 is blank in the snapshot because it was taken before the insert moved "last" there.
  EXPECT_EQ(GridRowText(form.UndoGrid, 61).substr(0, 4), "    ");
}

TEST_F(Editing, ShortFormWindowGrowsBackWithTheRows) {
  // A form shorter than the window: after a row goes, inserting or undoing
  // brings the last row back into view.
  struct Case {
    const char* name;
    int secondKey;
  } cases[] = {{"insert row", key::AltI}, {"undo", key::AltU}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    form.FormRows = 21;
    // The window height depends on the form's row count, so it must be worked out again after
    // FormRows is set by hand.
    ResetWindowHeight();
    Put(21, 1, "last");
    mb.Key(key::AltX).Key(c.secondKey);
    test::RunEditorPasses();
    EXPECT_EQ(form.FormRows, 21);
    EXPECT_EQ(win.WindowHeight, 21);
    EXPECT_EQ(Cells(21, 1, 4), "last");
    // Form row 1 is shown on screen row 3, so row 21 belongs on screen row 23.
    EXPECT_EQ(ReadScreenText(23, 1, 4), "last");
  }
}

// Rows may go from 1 to 125 and columns from 75 to 200. A command that would pass a limit leaves
// size and text alone and beeps once.
TEST_F(Editing, SizeLimitsBeep) {
  struct Case {
    const char* name;
    int rows, cols, key;
  } cases[] = {
      {"insert row at 125 rows", 125, 80, key::AltI},
      {"delete row at 1 row", 1, 80, key::AltX},
      {"insert column at 200 columns", 60, 200, key::Ctrl('I')},
      {"delete column at 75 columns", 60, 75, key::Ctrl('X')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    form.FormRows = c.rows;
    form.FormCols = c.cols;
    ResetWindowHeight();
    Put(1, 1, "keep");
    // SetUp does not replace mb here, so beeps are counted from just before the key.
    long bells = mb.bells;
    mb.Key(c.key);
    test::RunEditorPasses();
    EXPECT_EQ(form.FormRows, c.rows);
    EXPECT_EQ(form.FormCols, c.cols);
    EXPECT_EQ(Cells(1, 1, 4), "keep");
    EXPECT_EQ(mb.bells, bells + 1);
  }
}

TEST_F(Editing, ColumnsInsertAndDelete) {
  Put(2, 1, "ab\xC4\xC4" "cd");
  GoTo(2, 3).Key(key::Ctrl('I'));
  test::RunEditorPasses();
  EXPECT_EQ(form.FormCols, 81);
  EXPECT_EQ(Cells(2, 1, 7), "ab\xC4\xC4\xC4" "cd");  // the line runs on
  // Both deletes act at column 2: the first takes the b, the second one of the three line
  // characters, which leaves two.
  GoTo(1, 2).Key(key::Ctrl('X')).Key(key::Ctrl('X'));
  test::RunEditorPasses();
  EXPECT_EQ(form.FormCols, 79);
  EXPECT_EQ(Cells(2, 1, 5), "a\xC4\xC4" "cd");
  // The screen right of the narrower form is blank.
  EXPECT_EQ(ReadScreenText(5, 80, 1), " ");
}

// Deleting the last row takes away the row under the cursor, so the cursor has to move up into the
// 24 rows that remain.
TEST_F(Editing, DeleteRowKeepsTheCursorInTheForm) {
  form.FormRows = 25;
  ResetWindowHeight();
  Put(24, 1, "above");
  Put(25, 1, "last");
  GoTo(25, 1).Key(key::AltX);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormRows, 24);
  EXPECT_EQ(Cells(24, 1, 5), "above");
  EXPECT_EQ(Cells(25, 1, 4), "    ");
  EXPECT_LE(win.CursorRow, 24);
}

TEST_F(Editing, DeleteColumnKeepsTheCursorInTheForm) {
  mb.Key(key::End).Key(key::Ctrl('X'));
  test::RunEditorPasses();
  EXPECT_EQ(form.FormCols, 79);
  EXPECT_EQ(win.CursorCol, 79);

  SetUp();
  form.FormCols = 100;
  mb.Key(key::End).Key(key::Ctrl('X'));
  test::RunEditorPasses();
  EXPECT_EQ(form.FormCols, 99);
  // With 99 columns the last full view of 80 starts at 99 - 80 + 1 = 20, so the window has to
  // slide left as well as the cursor.
  EXPECT_EQ(win.LeftCol, 20);
  EXPECT_EQ(win.CursorCol, 99);

  // Undoing a column insert from the new last column.
  SetUp();
  // The insert makes column 81 and Right moves onto it. Undo removes that column, so the cursor
  // must come back to 80.
  mb.Key(key::End).Key(key::Ctrl('I')).Key(key::Right).Key(key::AltU);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormCols, 80);
  EXPECT_EQ(win.CursorCol, 80);
}

TEST_F(Editing, FormulaCoordinatesFollowRowsAndColumns) {
  form.FormulaCount = 1;
  // Formulas are counted from 1, so the first one is at index 1.
  Formula& f = form.FormulaTable[1];
  f.resultRow = 10, f.resultLeft = 30, f.resultRight = 40;
  f.firstRow = 4, f.firstLeft = 5, f.firstRight = 9;
  f.secondRow = 12, f.secondLeft = 20, f.secondRight = 29;
  win.CursorRow = 10;
  win.CursorCol = 20;
  // Coordinates at or after the cursor move and those before it stay: with the cursor on row 10,
  // result row 10 becomes 11 and row 4 is kept. The column insert at 20 likewise moves 20 to 21
  // and leaves 5 to 9.
  InsertRow();
  EXPECT_EQ(f.resultRow, 11);
  EXPECT_EQ(f.firstRow, 4);
  EXPECT_EQ(f.secondRow, 13);
  InsertColumn();
  EXPECT_EQ(f.resultLeft, 31);
  EXPECT_EQ(f.resultRight, 41);
  EXPECT_EQ(f.firstLeft, 5);
  EXPECT_EQ(f.firstRight, 9);
  EXPECT_EQ(f.secondLeft, 21);
  EXPECT_EQ(f.secondRight, 30);
  DeleteColumn();
  EXPECT_EQ(f.resultLeft, 30);
  EXPECT_EQ(f.secondLeft, 20);
  // Row 13 lies below the deleted row 12 and becomes 12, while the result on row 11 stays.
  win.CursorRow = 12;
  DeleteRow();
  EXPECT_EQ(f.resultRow, 11);
  EXPECT_EQ(f.secondRow, 12);
}

TEST_F(Editing, UndoRefusals) {
  // With a formula, a deleted row cannot be undone.
  form.FormulaCount = 1;
  Put(1, 1, "gone");
  Put(2, 1, "stays");
  mb.Key(key::AltX).Key(key::AltU).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormRows, 59);
  EXPECT_EQ(Cells(1, 1, 5), "stays");
  EXPECT_GE(mb.bells, 1);

  // Without formulas it can.
  SetUp();
  Put(1, 1, "gone");
  mb.Key(key::AltX).Key(key::AltU);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormRows, 60);
  EXPECT_EQ(Cells(1, 1, 4), "gone");

  // After fill-out nothing is undone.
  SetUp();
  ed.LastCommand = key::AltF;
  Put(1, 1, "filled");
  // The snapshot is blank, so an undo that went through would wipe "filled" and be noticed.
  ClearGrid(form.UndoGrid);
  mb.Key(key::AltU).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 6), "filled");
  EXPECT_GE(mb.bells, 1);
}

TEST_F(Editing, UndoRestoresTheSnapshotAgainAndAgain) {
  Put(1, 1, "old");
  mb.Type("n").Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 3), "nld");
  // The second Alt-U must restore the same snapshot again, not bring back the "nld" that the first
  // one removed.
  mb.Key(key::AltU).Key(key::AltU);
  test::RunEditorPasses();
  EXPECT_EQ(Cells(1, 1, 3), "old");
  EXPECT_EQ(ed.SavedSizeRows, 0);
}

}  // namespace
