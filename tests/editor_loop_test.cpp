// The editor loop on the in-memory console: start-up screen, status row,
// cursor keys and clicks on the frame, repeat, undo snapshot, the save
// question, leaving, and the screen-line switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "editor/command_table.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "support.h"
#include "commands/options.h"

namespace {

// Drives the whole editor from start-up to exit on an in-memory console. StartWith passes a
// command line to StartUp, a test queues keys, clicks or a paste on mb, and Run repeats EditorPass
// until the exit is confirmed or the script runs dry; then the test reads the form, window and
// editor globals and the screen cells. Because a dry script also ends a pass inside a dialog, the
// dialog stays on the screen and can be checked there. Queued input must come before Run, and
// state set by hand must come after StartWith. One test apart from the fixture compares the flags
// of the command table with lists of key codes.
const std::string kBar = "\xB3";

// "Row:r│rows Col:c│cols    " as the status row shows it, cut at column 80.
std::string StatusText(int row, int rows, int col, int cols) {
  std::string text = "Row:" + std::to_string(row) + kBar + std::to_string(rows) +
                     " Col:" + std::to_string(col) + kBar + std::to_string(cols) + "    ";
  // Columns 58 to 80 hold 23 characters. Row and column 125 and 200 of a 125 by 200 form need 27
  // with the padding, so the four trailing blanks are cut; shorter numbers keep some blanks.
  return text.substr(0, 23);
}

class EditorLoopTest : public ::testing::Test {
 protected:
  MemoryBackend mb;
  // Declared after mb, so the backend exists when it is registered and outlives the registration.
  ScopedBackend use{&mb};
  test::ScratchDir scratch{"editor_loop"};  // no settings files in it
  std::string savedSettingsDir;

  void SetUp() override {
    savedSettingsDir = SettingsDir;
    // Has to be set before StartWith, so that start-up looks in the empty scratch directory and
    // the results do not depend on settings files on the machine.
    SettingsDir = scratch.path.string();
    ResetConsole();
    StartWith({});
  }
  // SettingsDir is a global, so the directory used before the test is put back for the tests that
  // follow.
  void TearDown() override { SettingsDir = savedSettingsDir; }

  // Builds a C argument vector with the program name first and a null pointer last, which is not
  // counted in argc. args is a copy that lives until StartUp returns, so the pointers into its
  // strings stay valid for the call. The name is inserted before any pointer is taken, because
  // inserting moves the strings.
  void StartWith(std::vector<std::string> args) {
    args.insert(args.begin(), "cobalt-k");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    StartUp(static_cast<int>(args.size()), argv.data());
  }
  // Runs editor passes until the exit is confirmed or the script ends;
  // returns whether the loop ended by the exit.
  bool Run() {
    try {
      while (EditorPass()) {
      }
      return true;
    } catch (const ScriptEnd&) {
      return false;
    }
  }
  // Sets the size without the size dialog. The window height and the cursor depend on the size, so
  // both are reset after it; a cursor left over from a larger form could lie outside the new one.
  void SizeForm(int rows, int cols) {
    form.FormRows = rows;
    form.FormCols = cols;
    ResetWindowHeight();
    ResetCursor();
  }
  // Puts the committed cursor on form row `row` shown at screen row `screenRow`.
  void PlaceRow(int topRow, int screenRow) {
    win.TopRow = topRow;
    win.ScreenRow = screenRow;
    // The three values have to agree: with the window top at 3, PlaceRow(50, 10) gives form row 50
    // + 10 - 3 = 57.
    win.CursorRow = topRow + screenRow - win.WindowTop;
  }
  // The status row from column 58, as long as `expected`.
  std::string StatusRow(const std::string& expected) {
    // The status row lies two lines below the window, under the scroll row: 23 + 2 = 25 on a
    // screen of 25 lines.
    return ReadScreenText(win.WindowBottom + 2, 58, static_cast<int>(expected.size()));
  }
  // A screen cell holds the character in its low byte and the colour in its high byte.
  int CharAt(int row, int col) { return Screen().At(row, col) & 0xFF; }
  int AttrAt(int row, int col) { return Screen().At(row, col) >> 8; }
  bool ScreenShows(const std::string& text) {
    // Searches one screen row at a time, so a text that wraps onto a second row is not found.
    for (int r = 1; r <= Screen().rows; ++r)
      if (ReadScreenText(r, 1, 80).find(text) != std::string::npos) return true;
    return false;
  }
};

// A form of 60 rows is taller than the 21-row window, which covers screen rows 3 to 23. The
// samples at columns 30 and 39 of the status row are the corner of the chosen box style and the
// chosen shade.
TEST_F(EditorLoopTest, StartUpShowsEmptyFormStatusRowAndSamples) {
  EXPECT_EQ(form.FormRows, 60);
  EXPECT_EQ(form.FormCols, 80);
  EXPECT_EQ(win.WindowHeight, 21);
  EXPECT_EQ(win.WindowBottom, 23);
  // A colour is the foreground plus 16 times the background: 15 on 1 is bright white on blue.
  EXPECT_EQ(ed.NormalColour, 15 + 16 * 1);
  EXPECT_EQ(ed.LastCommand, 0);
  // With nothing queued, the editor paints its screen and stops at its first wait for input.
  Run();
  { const std::string want = StatusText(1, 60, 1, 80); EXPECT_EQ(StatusRow(want), want); }
  EXPECT_EQ(AttrAt(25, 58), 112);
  EXPECT_EQ(CharAt(25, 30), 218);
  EXPECT_EQ(CharAt(25, 39), 176);
  EXPECT_EQ(AttrAt(25, 30), 112);
  EXPECT_EQ(ReadScreenText(2, 35, 12), std::string(12, ' '));
  EXPECT_EQ(AttrAt(2, 35), 112);
  EXPECT_EQ(Screen().cursorRow, 3);
  EXPECT_EQ(Screen().cursorCol, 1);
}

TEST_F(EditorLoopTest, MonochromeSwitchAnywhereOnTheCommandLine) {
  // The switch is taken in either case and before or after a file name, and it changes the normal
  // colour to 15 on black.
  for (auto args : {std::vector<std::string>{"/M"}, {"/m", "x.ckf"}, {"x.ckf", "/M"}}) {
    ResetConsole();
    StartWith(args);
    EXPECT_TRUE(ed.Monochrome);
    EXPECT_EQ(ed.NormalColour, 15);
  }
  ResetConsole();
  StartWith({"/Media/x.ckf"});  // a path, not the switch
  EXPECT_FALSE(ed.Monochrome);
}

TEST_F(EditorLoopTest, FormFileOnTheCommandLineIsOpened) {
  std::string path = SettingsDir + "/memo.txt";
  test::WriteFile(path, "HELLO\nWORLD\n");
  ResetConsole();
  StartWith({"/M", path});
  // A text file is loaded line by line, so its second line is form row 2, which the window shows
  // on screen row 4.
  EXPECT_EQ(GridRowText(form.FormGrid, 2).substr(0, 5), "WORLD");
  EXPECT_EQ(form.FormFileName, "memo.txt");
  // The name is shown without its path, padded to the twelve cells kept for it on row 2.
  EXPECT_EQ(ReadScreenText(2, 35, 12), "memo.txt    ");
  Run();
  EXPECT_EQ(ReadScreenText(4, 1, 5), "WORLD");
  EXPECT_EQ(mb.bells, 0);

  // A form that does not exist yet: the empty form takes its name, the
  // bottom line says so.
  ResetConsole();
  StartWith({SettingsDir + "/missing.ckf"});
  EXPECT_EQ(mb.bells, 0);
  EXPECT_EQ(form.FormFileName, "missing.ckf");
  EXPECT_EQ(form.FormPath, SettingsDir + "/");
  EXPECT_EQ(GridRowText(form.FormGrid, 2).substr(0, 5), "     ");
  // The notice is compared over columns 1 to 57, as the status text begins at column 58.
  EXPECT_EQ(ReadScreenText(25, 1, 57), NewFormNotice("missing.ckf"));
}

TEST_F(EditorLoopTest, StatusRowFollowsCursorKeysAndTab) {
  // Down gives row 2, three Rights give column 4, and Tab adds five to make 9.
  mb.Key(key::Down).Key(key::Right).Key(key::Right).Key(key::Right).Key(key::Tab);
  Run();
  EXPECT_EQ(win.CursorRow, 2);
  EXPECT_EQ(win.CursorCol, 9);
  { const std::string want = StatusText(2, 60, 9, 80); EXPECT_EQ(StatusRow(want), want); }
}

TEST_F(EditorLoopTest, LargestFormScrollsToItsLastCell) {
  SizeForm(125, 200);
  PutGridText(form.FormGrid, 125, 200, "E");
  // Six pages of 21 rows make 126, enough to reach row 125 from the top.
  for (int i = 0; i < 6; ++i) mb.Key(key::PgDn);
  mb.Key(key::End);
  Run();
  // The last full window starts at 125 - 21 + 1 = 105, and the last full width at 200 - 80 + 1 =
  // 121, which puts the form's last cell in the window's bottom right corner.
  EXPECT_EQ(win.TopRow, 105);
  EXPECT_EQ(win.LeftCol, 121);
  EXPECT_EQ(win.CursorRow, 125);
  EXPECT_EQ(win.CursorCol, 200);
  EXPECT_EQ(CharAt(23, 80), 'E');
  { const std::string want = StatusText(125, 125, 200, 200); EXPECT_EQ(StatusRow(want), want); }
}

// While the left button stays down the window scrolls one step a clock
// tick; reports that only repeat the pointer's cell do not add steps.
TEST_F(EditorLoopTest, HoldingRowTwoScrollsUpTwoRowsAStep) {
  SizeForm(125, 200);
  PlaceRow(50, 10);
  mb.MouseDown(2, 10).MouseMove(2, 10).MouseMove(2, 10).Wait(3).MouseUp(2, 10);
  Run();
  // steps at ticks 0, 1 and 2, two rows each; released at tick 3, then Up once more
  EXPECT_EQ(win.TopRow, 50 - 3 * 2 - 1);
  // The cursor rides at the top of the window while it scrolls up; the column of the press is
  // kept.
  EXPECT_EQ(win.ScreenRow, win.WindowTop);
  EXPECT_EQ(win.ScreenCol, 10);
}

TEST_F(EditorLoopTest, HoldingRowTwoStopsAtTheFirstRow) {
  SizeForm(125, 200);
  PlaceRow(50, 10);
  // Thirty ticks at two rows each would go 60 rows up from row 50, so the scroll must stop at row
  // 1 by itself.
  mb.MouseDown(2, 1).Wait(30).MouseUp(2, 1);
  Run();
  EXPECT_EQ(win.TopRow, 1);
  EXPECT_EQ(win.CursorRow, 1);
}

TEST_F(EditorLoopTest, HoldingScrollRowColumnOneScrollsDownToTheLastRow) {
  SizeForm(125, 200);
  mb.MouseDown(24, 1).Wait(3).MouseUp(24, 1);
  Run();
  EXPECT_EQ(win.TopRow, 1 + 3 + 1);  // one row a step, and the Down dispatched after it
  // Scrolling down keeps the cursor on the window's last row, as scrolling up keeps it on the
  // first.
  EXPECT_EQ(win.ScreenRow, win.WindowBottom);

  // The window starts at row 5 and needs 100 more steps to reach 105. The hold lasts 120 ticks, so
  // some of them fall after the end and must change nothing.
  mb.MouseDown(24, 1).Wait(120).MouseUp(24, 1);
  Run();
  EXPECT_EQ(win.TopRow, 105);
  EXPECT_EQ(win.CursorRow, 125);
}

TEST_F(EditorLoopTest, ScrollRowClickScrollsSidewaysByFive) {
  SizeForm(125, 200);
  // A click at column 60 moves the window five columns right, from 1 to 6, and the cursor is
  // carried along to stay in view.
  mb.Click(24, 60);
  Run();
  EXPECT_EQ(win.LeftCol, 6);
  EXPECT_EQ(win.CursorCol, 6);
  { const std::string want = StatusText(1, 125, 6, 200); EXPECT_EQ(StatusRow(want), want); }
  // The first click at column 20 goes back from 6 to 1, the second must stay at 1.
  mb.Click(24, 20).Click(24, 20);
  Run();
  EXPECT_EQ(win.LeftCol, 1);
  // Thirty clicks ask for 150 columns but only 120 are left, so the window stops at 121.
  for (int i = 0; i < 30; ++i) mb.Click(24, 70);
  Run();
  EXPECT_EQ(win.LeftCol, 121);
}

// All 80 columns already fit on the screen, so there is nowhere to scroll to.
TEST_F(EditorLoopTest, ScrollRowClickOnNarrowFormKeepsWindow) {
  mb.Click(24, 60);
  Run();
  EXPECT_EQ(win.LeftCol, 1);
}

TEST_F(EditorLoopTest, StatusRowClicksCycleStyleAndShade) {
  // Together the three clicks advance the box style by one, from 1 to 2, and the shade by one,
  // from 176 to 177. The samples in the status row must be redrawn to match.
  mb.Click(25, 27).Click(25, 35).Click(25, 45);
  Run();
  EXPECT_EQ(ed.BoxStyle, 2);
  EXPECT_EQ(CharAt(25, 30), 201);
  EXPECT_EQ(ed.ShadeChar, 177);
  EXPECT_EQ(CharAt(25, 39), 177);
}

TEST_F(EditorLoopTest, F9AndF10CycleBackToTheStart) {
  // Six F9 presses bring the box style round to 1 again, and three F10 presses do the same for the
  // shade, 176.
  for (int i = 0; i < 6; ++i) mb.Key(key::F9);
  for (int i = 0; i < 3; ++i) mb.Key(key::F10);
  Run();
  EXPECT_EQ(ed.BoxStyle, 1);
  EXPECT_EQ(ed.BoxChars.substr(0, 1), "\xDA");
  EXPECT_EQ(ed.ShadeChar, 176);
  EXPECT_EQ(CharAt(25, 30), 218);
  EXPECT_EQ(CharAt(25, 39), 176);
}

TEST_F(EditorLoopTest, ClicksInsideTheWindowMoveTheCursor) {
  struct Case { const char* what; int rows, cols, clickRow, clickCol, cursorRow, cursorCol; };
  // Screen row 10 is form row 10 - 3 + 1 = 8. In the short form, screen row 20 lies below its ten
  // rows, so the cursor steps from row 1 to row 2 and takes just the column from the click. In the
  // 60-column form, column 70 is brought back to 60.
  const Case cases[] = {
      {"a cell of the window", 60, 80, 10, 20, 8, 20},
      {"below the last row of a short form: one row down", 10, 80, 20, 5, 2, 5},
      {"right of a narrow form: its last column", 60, 60, 5, 70, 3, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SizeForm(c.rows, c.cols);
    mb.Click(c.clickRow, c.clickCol);
    Run();
    EXPECT_EQ(win.CursorRow, c.cursorRow);
    EXPECT_EQ(win.CursorCol, c.cursorCol);
    { const std::string want = StatusText(c.cursorRow, c.rows, c.cursorCol, c.cols); EXPECT_EQ(StatusRow(want), want); }
    // Moving the cursor is not an edit and must not lead to a save question later.
    EXPECT_FALSE(form.FormChanged);
  }
}

// LastCommand is 0 after start-up, so there is nothing to repeat, and the form must stay unmarked
// and blank across all 200 grid columns.
TEST_F(EditorLoopTest, AltRAfterStartUpDoesNothing) {
  mb.Key(key::AltR);
  Run();
  EXPECT_EQ(ed.LastCommand, 0);
  EXPECT_FALSE(form.FormChanged);
  EXPECT_EQ(win.CursorRow, 1);
  EXPECT_EQ(win.CursorCol, 1);
  EXPECT_EQ(GridRowText(form.FormGrid, 1), std::string(200, ' '));
}

TEST_F(EditorLoopTest, CtrlATakesSnapshotAndChangesNothing) {
  PutGridText(form.FormGrid, 1, 1, "ABC");
  mb.Key(key::Ctrl('A'));
  Run();
  EXPECT_EQ(GridRowText(form.UndoGrid, 1).substr(0, 3), "ABC");
  EXPECT_EQ(GridRowText(form.FormGrid, 1).substr(0, 3), "ABC");
  // The snapshot counts as a change although no cell differs, so the form is marked changed.
  EXPECT_TRUE(form.FormChanged);
  EXPECT_EQ(ed.LastCommand, key::Ctrl('A'));
  // Zero means that the snapshot holds no earlier size, so an undo has cells to restore but no
  // size.
  EXPECT_EQ(ed.SavedSizeRows, 0);
  EXPECT_EQ(ed.SavedSizeCols, 0);

  PutGridText(form.FormGrid, 1, 1, "XYZ");  // a later change; repeat takes a new snapshot
  mb.Key(key::AltR);
  Run();
  // Repeat runs Ctrl-A again, which overwrites the old snapshot "ABC" with the form as it is now.
  EXPECT_EQ(GridRowText(form.UndoGrid, 1).substr(0, 3), "XYZ");
  EXPECT_TRUE(ed.Repeating);
  // An ordinary key after the repeat must clear the flag.
  mb.Key(key::Down);
  Run();
  EXPECT_FALSE(ed.Repeating);
}

// Each command that changes the form takes its own snapshot, so one Alt-U
// takes back the last command only: the marker, and not the shading before it.
TEST_F(EditorLoopTest, UndoTakesBackOnlyTheLastMarker) {
  const std::string shade(3, static_cast<char>(176));
  struct Case { int marker_key; int marker; };
  for (const Case& c : {Case{key::AltZ, 247}, Case{key::Ctrl('P'), 3}, Case{key::AltF1, 234},
                        Case{key::Alt1, 224}}) {
    SCOPED_TRACE(c.marker);
    ResetForm();
    ResetCursor();
    // Alt-S over row 1, columns 1..3; then the marker at column 2; then undo.
    mb.Key(key::AltS).Key(key::Right).Key(key::Right).Key(key::Enter);
    mb.Key(key::Right).Key(c.marker_key);
    Run();
    ASSERT_EQ(GridRowText(form.FormGrid, 1).substr(0, 3),
              shade.substr(0, 1) + static_cast<char>(c.marker) + shade.substr(0, 1));
    mb.Key(key::AltU);
    Run();
    EXPECT_EQ(GridRowText(form.FormGrid, 1).substr(0, 3), shade);
  }
}

// Tab moves five columns, from 1 to 6, and like other cursor movement it neither marks the form
// changed nor becomes the last command.
TEST_F(EditorLoopTest, EnterAndBackspaceDoNothingTabMoves) {
  mb.Key(key::Enter).Key(key::Backspace);
  Run();
  EXPECT_FALSE(form.FormChanged);
  EXPECT_EQ(ed.LastCommand, 0);
  EXPECT_EQ(win.CursorCol, 1);
  mb.Key(key::Tab);
  Run();
  EXPECT_EQ(win.CursorCol, 6);
  EXPECT_FALSE(form.FormChanged);
}

TEST_F(EditorLoopTest, SizeChangingCommandsSaveTheSize) {
  mb.Key(key::AltI);
  Run();
  EXPECT_EQ(ed.LastCommand, key::AltI);
  // The size is stored before the row goes in, so it is 60 although the form now has 61. The
  // repeat stores 61 and grows the form to 62.
  EXPECT_EQ(ed.SavedSizeRows, 60);
  EXPECT_EQ(ed.SavedSizeCols, 80);
  EXPECT_TRUE(form.FormChanged);
  mb.Key(key::AltR);  // repeat inserts another row and saves the size again
  Run();
  EXPECT_EQ(form.FormRows, 62);
  EXPECT_EQ(ed.SavedSizeRows, 61);
  // An old size left in place would make a later undo resize the form for a command that did not
  // change the size.
  mb.Key(key::Ctrl('A'));  // a snapshot without a size change clears it
  Run();
  EXPECT_EQ(ed.SavedSizeRows, 0);
  EXPECT_EQ(ed.SavedSizeCols, 0);
}

TEST_F(EditorLoopTest, PrinterCodeKeysPlaceTheirMarkers) {
  struct Case { int key; int marker; };
  const Case cases[] = {{key::ShiftF1, 14},      {key::ShiftF1 - 1, 15}, {key::ShiftF1 - 2, 18},
                        {key::ShiftF1 - 9, 25},  {key::AltF1, 234},      {key::AltF1 - 9, 243},
                        {key::Alt1, 224},        {key::Alt1 - 9, 233}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Resets the form and cursor without a new start-up, so each marker lands on a blank cell at
    // row 1, column 1.
    ResetForm();
    ResetCursor();
    mb.Key(c.key);
    Run();
    EXPECT_EQ(form.FormGrid[1][1], c.marker);
  }
}

TEST_F(EditorLoopTest, MenuBarClicksOpenTheMenuUnderThem) {
  struct Case { int col; int menu; };
  const Case cases[] = {{3, 1},  {10, 2}, {20, 3}, {30, 4}, {40, 5}, {50, 6},
                        {60, 7}, {66, 7}, {68, 8}, {79, 8}, {2, 1},  {7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    mb.Click(1, c.col).Key(key::Esc);  // Esc closes the menu without a choice
    Run();
    EXPECT_EQ(ed.LastMenu, c.menu);
    EXPECT_FALSE(ScreenShows("Exit to the shell"));
  }
}

TEST_F(EditorLoopTest, ClickBetweenTitlesOpensTheMenuUsedLast) {
  mb.Click(1, 8).Key(key::Esc);  // none used yet: File
  Run();
  EXPECT_EQ(ed.LastMenu, 1);
  // Column 40 opens menu 5. Column 42 is between titles, so the second click opens menu 5 again.
  mb.Click(1, 40).Key(key::Esc).Click(1, 42).Key(key::Esc);
  Run();
  EXPECT_EQ(ed.LastMenu, 5);
}

TEST_F(EditorLoopTest, MenuChoicesAreDispatchedAsTheirKeys) {
  // "/" opens the last menu (File); its last item is Esc: the exit question.
  mb.Type("/").Key(key::End).Key(key::Enter);
  Run();
  EXPECT_TRUE(ScreenShows("Exit to the shell.  Are you sure?"));

  // The Text/Edit menu's third item inserts a row through the same table.
  ResetConsole();
  StartWith({});
  mb.Click(1, 30).Key(key::Down).Key(key::Down).Key(key::Enter);
  Run();
  EXPECT_EQ(ed.LastMenu, 4);
  EXPECT_EQ(ed.LastCommand, key::AltI);
  EXPECT_EQ(form.FormRows, 61);
}

TEST_F(EditorLoopTest, F1OpensHelpMenuAndShowsTheChosenTopic) {
  mb.Key(key::F1).Key(key::Down).Key(key::Enter);
  Run();
  EXPECT_EQ(ed.LastMenu, 8);
  EXPECT_EQ(ed.MenuItem, 2);
}

TEST_F(EditorLoopTest, FillOutOfAFormWithoutFieldsAndItsRepeat) {
  // The first notice is closed with Enter, then Alt-R runs the fill-out again and its notice is
  // left open.
  mb.Key(key::AltF).Key(key::Enter).Key(key::AltR);  // the script ends in the second notice
  Run();
  EXPECT_EQ(ed.LastCommand, key::AltF);
  EXPECT_TRUE(ed.Repeating);
  EXPECT_TRUE(ScreenShows("Your form has no Auto-Edit fields."));
  // A fill-out that found no fields must not mark the form as filled out, since that mark keeps
  // Esc from offering to save.
  EXPECT_FALSE(form.FilledOut);
}

const char* const kExitQuestion = "Exit to the shell.  Are you sure?";
const char* const kSaveQuestion = "Form hasn't been saved.  Would you like to do it now?";

TEST_F(EditorLoopTest, ConfirmedExitEndsTheLoopOnAPlainScreen) {
  mb.Key(key::AltQ).Key(key::Enter);
  // True comes from EditorPass ending the loop; a script that ran dry would give false.
  EXPECT_TRUE(Run());
  EXPECT_TRUE(ed.Quit);
  EXPECT_EQ(Screen().rows, 25);
  EXPECT_EQ(ReadScreenText(1, 1, 80), std::string(80, ' '));
  // The cleared screen is 7 on 1, and its first and last cells are checked to show that the colour
  // covers it all.
  EXPECT_EQ(AttrAt(1, 1), 7 + 16 * 1);
  EXPECT_EQ(AttrAt(25, 80), 7 + 16 * 1);
  EXPECT_EQ(Screen().cursorRow, 23);
  EXPECT_EQ(Screen().cursorCol, 1);
  EXPECT_FALSE(Screen().brightBackground);
}

TEST_F(EditorLoopTest, CancelledExitGoesOn) {
  // The Down after the cancelled question shows that the loop still takes keys: the cursor reaches
  // row 2.
  mb.Key(key::AltQ).Key(key::Esc).Key(key::Down);
  EXPECT_FALSE(Run());
  EXPECT_FALSE(ed.Quit);
  EXPECT_EQ(win.CursorRow, 2);
}

// Which questions a way of leaving asks, by the form's state.
TEST_F(EditorLoopTest, LeavingAsksTheRightQuestions) {
  // save and exit name the question left on the screen. typed sets FillOutTyped, which stands for
  // data entered during fill-out.
  struct Case { const char* what; bool changed, filledOut; int key; bool save, exit; bool typed = false; };
  // A changed form makes Esc and a right click ask to save first, unless it is filled out; data
  // typed during fill-out brings the question back. Alt-Q skips the save question altogether.
  // Another fill-out goes on without asking even when data was typed.
  const Case cases[] = {
      {"Alt-Q on a changed form asks only the exit question", true, false, key::AltQ, false, true},
      {"Esc on a changed form asks to save first", true, false, key::Esc, true, false},
      {"Esc on an unchanged form asks the exit question", false, false, key::Esc, false, true},
      {"a right click asks to save first on a changed form", true, false, key::MouseRight, true, false},
      {"a right click asks the exit question", false, false, key::MouseRight, false, true},
      {"after fill-out Esc no longer asks to save", true, true, key::Esc, false, true},
      {"Alt-= on a changed form asks to save", true, false, key::AltEquals, true, false},
      {"Alt-= on an unchanged form does nothing", false, false, key::AltEquals, false, false},
      {"data typed in fill-out: Esc asks to save", true, true, key::Esc, true, false, true},
      {"data typed in fill-out: F4 asks to save", true, true, key::F4, true, false, true},
      {"data typed in fill-out: F7 asks to save", true, true, key::F7, true, false, true},
      {"data typed in fill-out: another fill-out goes on", true, true, key::AltF, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetConsole();
    StartWith({});
    // The flags are set by hand after StartWith, so a case need not go through a real edit or
    // fill-out.
    form.FormChanged = c.changed;
    form.FilledOut = c.filledOut;
    form.FillOutTyped = c.typed;
    mb.MouseMove(10, 10).Key(c.key);  // the script ends inside the question asked
    Run();
    // The script stops in the first question, so where saving is offered the exit question must
    // not be on the screen yet.
    EXPECT_EQ(ScreenShows(kSaveQuestion), c.save);
    EXPECT_EQ(ScreenShows(kExitQuestion), c.exit);
  }
}

TEST_F(EditorLoopTest, DecliningToSaveStillAsksTheExitQuestion) {
  form.FormChanged = true;
  // The first Esc asks to leave, the second declines to save, and Enter confirms the exit question
  // that follows.
  mb.Key(key::Esc).Key(key::Esc).Key(key::Enter);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(form.FormChanged);  // nothing was saved
}

TEST_F(EditorLoopTest, AltEqualsOnlyOffersToSave) {
  form.FormChanged = true;
  mb.Key(key::AltEquals).Key(key::Esc);
  // Unlike Esc, Alt-= goes back to the editor after the answer, so the run ends with the script
  // and without an exit question.
  EXPECT_FALSE(Run());
  EXPECT_FALSE(ed.Quit);
  EXPECT_FALSE(ScreenShows(kExitQuestion));
}

// Every row of the command table reaches its own command: the grid commands
// by what they leave in the form, the others by the screen they open (the
// script ends inside it).
TEST_F(EditorLoopTest, EveryCommandReachesItsHandler) {
  auto row = [](int r) { return GridRowText(form.FormGrid, r); };
  auto cell = [](int r, int c) { return static_cast<int>(form.FormGrid[r][c]); };
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::function<bool()> done;
  };
  const int R = key::Right, D = key::Down, E = key::Enter;
  const Case cases[] = {
      {"Alt-Z shading delimiter", {key::AltZ}, [&] { return cell(1, 1) == 247; }},
      {"Alt-G tab stop", {key::AltG}, [&] { return cell(1, 1) == 252; }},
      {"Ctrl-P picture marker", {key::Ctrl('P')}, [&] { return cell(1, 1) == 3; }},
      {"marker list: Shift-F1's", {'/', R, R, R, 'P', E, E}, [&] { return cell(1, 1) == 14; }},
      {"marker list: Alt-F1's", {'/', R, R, R, 'P', E, D, D, D, D, D, D, D, D, D, D, E},
       [&] { return cell(1, 1) == 234; }},
      {"marker list: Alt-0's", {'/', R, R, R, 'P', E, R, D, D, D, D, D, D, D, D, D, D, D, D, D, D, E},
       [&] { return cell(1, 1) == 233; }},
      {"marker list left with Esc", {'/', R, R, R, 'P', E, key::Esc}, [&] { return cell(1, 1) == 'A'; }},
      {"Ins", {key::Ins}, [&] { return row(1).substr(0, 3) == " AB"; }},
      {"Del", {key::Del}, [&] { return row(1).substr(0, 2) == "B "; }},
      {"Alt-U undoes Del", {key::Del, key::AltU}, [&] { return row(1).substr(0, 2) == "AB"; }},
      {"Alt-I", {key::AltI}, [&] { return form.FormRows == 61; }},
      {"Alt-X", {key::AltX}, [&] { return form.FormRows == 59; }},
      {"Ctrl-I", {key::Ctrl('I')}, [&] { return form.FormCols == 81; }},
      {"Ctrl-X", {key::Ctrl('X')}, [&] { return form.FormCols == 79; }},
      {"a typed letter", {'q', E}, [&] { return row(1).substr(0, 2) == "qB"; }},
      {"Alt-T", {key::AltT, 'q', E}, [&] { return row(1).substr(0, 2) == "qB"; }},
      {"Ctrl-D", {key::Ctrl('D')}, [&] { return row(1).substr(0, 2) != "AB"; }},
      {"Ctrl-T", {key::Ctrl('T')}, [&] { return row(1).substr(0, 2) != "AB"; }},
      {"Alt-D", {key::AltD, D, D, R, R, E}, [&] { return cell(2, 1) == 179 && cell(3, 3) == 217; }},
      {"Alt-B", {key::AltB, D, D, R, R, E}, [&] { return cell(2, 1) == 179 && cell(3, 3) == 217; }},
      {"Alt-H", {key::AltH, D, D, R, R, E}, [&] { return cell(2, 1) == 179 && cell(3, 3) == 217; }},
      {"Alt-V", {key::AltV, D, D, R, R, E}, [&] { return cell(2, 1) == 179 && cell(3, 3) == 217; }},
      {"Alt-W", {key::AltW, D, D, E}, [&] { return cell(2, 1) == 'A' && cell(3, 1) == 'A'; }},
      {"Alt-S", {key::AltS, D, E}, [&] { return cell(1, 1) == 176 && cell(2, 1) == 176; }},
      {"Alt-E", {key::AltE, R, E}, [&] { return row(1).substr(0, 2) == "  "; }},
      {"Alt-C", {key::AltC, R, E, D, E}, [&] { return row(1).substr(0, 2) == "AB" && row(2).substr(0, 2) == "AB"; }},
      {"Alt-M", {key::AltM, R, E, D, E}, [&] { return row(1).substr(0, 2) == "  " && row(2).substr(0, 2) == "AB"; }},
      {"Alt-L", {key::AltL}, [&] { return ScreenShows("How many COLUMNS would you like?"); }},
      {"Alt-A", {key::AltA}, [&] { return ScreenShows(" Define the Field "); }},
      {"Alt-O", {key::AltO}, [&] { return ScreenShows(" Options "); }},
      {"F2", {key::F2}, [&] { return ScreenShows("Save which form file?"); }},
      {"F4", {key::F4}, [&] { return ScreenShows("Load which form file?"); }},
      {"F7", {key::F7}, [&] { return ScreenShows(" Select a Form Size "); }},
      {"F8", {key::F8}, [&] { return ScreenShows("Printer control codes in CB-Ptr.Xfg"); }},
      {"Ctrl-F2", {key::CtrlF1 - 1}, [&] { return ScreenShows("No formulas to edit."); }},
      {"Options item 7", {key::F1, key::Left, key::End, E}, [&] { return ScreenShows("PD.Exe isn't in the current directory."); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetConsole();
    StartWith({});
    PutGridText(form.FormGrid, 1, 1, "AB");
    for (int k : c.keys) mb.Key(k);
    Run();
    EXPECT_TRUE(c.done());
  }
}

// The per-command facts of the table, against the lists they come from.
TEST(CommandTable, SnapshotSaveFirstAndFullScreenColumns) {
  std::set<int> snapshot = {-38, -32, -48, -35, -47, -36, -17, -46, -50, -31, -18, -34, -30,
                            -20, -82, -83, -23, -45, -5009, -5024, -5020, -5094, -5095, -5102,
                            key::Paste, key::MenuPrinterCode,
                            // the markers placed by Alt-Z, Ctrl-P, Alt-F1..F10 and Alt-1..Alt-0
                            -44, -5016};
  for (int k = -5001; k >= -5005; --k) snapshot.insert(k);
  for (int k = -84; k >= -93; --k) snapshot.insert(k);
  for (int k = -104; k >= -113; --k) snapshot.insert(k);
  for (int k = -120; k >= -129; --k) snapshot.insert(k);
  const std::set<int> sizes = {-23, -45, -5009, -5024};
  // -251, filling from a data file, asks about saving itself, after it has
  // checked that the form is not filled out.
  const std::set<int> saveFirst = {-33, -131, -62, -65, 27, -27};
  // -252: the printer-code marker list, like Shift-F1, takes a snapshot.
  const std::set<int> fullScreen = {-36, -5002, -5094, -5095, -33, -25, -59, -66, -251, -252};
  const std::set<int> nothing = {-61, -63, -13, -8, -5006, 0, 13, 8};
  for (int k = -6000; k <= 1002; ++k) {
    SCOPED_TRACE(k);
    const EditorCommand* c = FindCommand(k);
    EXPECT_EQ(c && c->snapshot, snapshot.count(k) == 1);
    EXPECT_EQ(c && c->savesSize, sizes.count(k) == 1);
    EXPECT_EQ(c && c->saveFirst, saveFirst.count(k) == 1);
    EXPECT_EQ(c && c->fullScreen, fullScreen.count(k) == 1);
    if (nothing.count(k)) {
      EXPECT_TRUE(c == nullptr || c->run == nullptr);
    }
  }
  EXPECT_EQ(FindCommand(-16)->saveFirst, false);  // Alt-Q asks only the exit question
  EXPECT_NE(FindCommand(-16)->run, nullptr);
}

TEST_F(EditorLoopTest, ScreenLinesFollowTheDisplay) {
  SwitchScreenLines(50);
  EXPECT_EQ(Screen().rows, 50);
  // The window ends two lines above the last screen line, and rows 3 to 48 make 46.
  EXPECT_EQ(win.WindowBottom, 48);
  EXPECT_EQ(win.WindowHeight, 46);
  EXPECT_EQ(mb.bells, 0);

  MemoryBackend small(43);
  // The inner registration takes over from the fixture's backend until the end of the test; it
  // goes before the backend it points to.
  ScopedBackend useSmall(&small);
  SwitchScreenLines(43);
  EXPECT_EQ(win.WindowBottom, 41);
  SwitchScreenLines(50);  // refused: back to 25 lines with the beep
  EXPECT_EQ(Screen().rows, 25);
  EXPECT_EQ(win.WindowBottom, 23);
  EXPECT_EQ(win.WindowHeight, 21);
  EXPECT_GE(small.bells, 1);
}

// Alt-O through the real options dialog: the lines it returns are switched
// to when the display has them and refused with the beep when it has not;
// a new sequence number or colour reaches the form and the screen.
TEST_F(EditorLoopTest, OptionsResultsReachTheEditor) {
  const std::vector<int> toLines = {key::AltO, key::Enter, key::Enter, key::Enter};  // to "( ) 25"
  const std::vector<int> confirm = {key::Enter, key::Enter, key::Enter, key::Enter};  // boxes, OK
  // Takes its first list by value, so the shared key lists stay unchanged for the next case.
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    int displayRows;
    std::vector<int> keys;
    int lines;  // screen lines afterwards
    bool beep;
    bool changed;
    std::string sequence;
    // Eight blanks stand for no name. The h typed in the last case comes back as a capital, padded
    // to the same eight cells.
    std::string helpForm = std::string(8, ' ');
  };
  const Case cases[] = {
      {"50 lines on a display of 50", 50, join(join(toLines, {key::Down, key::Down}), confirm), 50,
       false, false, "0000000001"},
      {"43 lines on a display of 50", 50, join(join(toLines, {key::Down}), confirm), 43, false,
       false, "0000000001"},
      {"50 lines on a display of 43: back to 25 with the beep", 43,
       join(join(toLines, {key::Down, key::Down}), confirm), 25, true, false, "0000000001"},
      {"43 lines on a display of 25: refused", 25, join(join(toLines, {key::Down}), confirm), 25,
       true, false, "0000000001"},
      {"cancelled: nothing changes", 50, {key::AltO, key::Esc, key::F3}, 25, false, false, "0000000001"},
      {"a new sequence number marks the form changed", 50,
       join({key::AltO, '7', key::Enter, key::Enter, key::Enter}, confirm), 25, false, true,
       "7000000000"},
      {"a new help form name alone leaves the form unchanged", 50,
       join({key::AltO, key::Enter, 'h', key::Enter, key::Enter}, confirm), 25, false, false,
       "0000000001", "H       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a display of its own, because its number of lines decides whether a switch is
    // accepted. Its beep count also starts afresh.
    MemoryBackend display(c.displayRows);
    ScopedBackend useDisplay(&display);
    ResetConsole();
    StartWith({});
    for (int k : c.keys) display.Key(k);
    // After the dialog closes, two PgDn are enough to reach row 60 with any of the window heights
    // used here.
    display.Key(key::PgDn).Key(key::PgDn);
    Run();
    EXPECT_EQ(Screen().rows, c.lines);
    EXPECT_EQ(win.WindowBottom, c.lines - 2);
    // A screen of 50 lines leaves 46 for the window and one of 25 leaves 21; a form with fewer
    // rows would make the window shorter still.
    EXPECT_EQ(win.WindowHeight, std::min(c.lines - 4, form.FormRows));
    EXPECT_EQ(display.bells > 0, c.beep);
    EXPECT_EQ(form.FormChanged, c.changed);
    EXPECT_EQ(form.Header.SequenceNumber, c.sequence);
    EXPECT_EQ(form.Header.HelpFormName, c.helpForm);
    // PgDn afterwards goes by the new window; the status row sits on the last line.
    EXPECT_EQ(win.ScreenRow, win.WindowBottom);
    EXPECT_EQ(ReadScreenText(c.lines, 58, 7), "Row:60" + kBar);
    EXPECT_EQ(ReadScreenText(c.lines - 1, 3, 1), "\xB1");
  }
}

TEST_F(EditorLoopTest, OptionsColourRepaintsTheEditor) {
  // To button 1, then Tab to Colors; F2 steps the background from blue to green.
  for (int k : {key::AltO, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter,
                key::Tab, key::Tab, key::Enter, key::F2, key::Enter})
    mb.Key(k);
  Run();
  // The background goes from 1 to 2, so the normal colour becomes 15 + 32 = 47.
  const int green = 15 + 16 * 2;
  EXPECT_EQ(ed.NormalColour, green);
  // Two opposite corners of the window and a cell of row 2 show that the repaint reached the frame
  // as well as the form; the status row keeps its own colour.
  EXPECT_EQ(AttrAt(3, 1), green);
  EXPECT_EQ(AttrAt(23, 80), green);
  EXPECT_EQ(AttrAt(2, 10), green);
  EXPECT_EQ(AttrAt(25, 58), 112);
}

TEST_F(EditorLoopTest, FullScreenBracketCoversEveryScreenLine) {
  SwitchScreenLines(50);
  // Paints the 50-line screen first, so that the last line holds a real status row to compare
  // with.
  Run();
  const std::string before = ReadScreenText(50, 1, 80);
  SaveFullScreen();
  ClearScreen(7);
  WriteText(50, 1, 7, "covered");
  RestoreFullScreen();
  EXPECT_EQ(ReadScreenText(50, 1, 80), before);
  EXPECT_EQ(AttrAt(50, 58), 112);
}

TEST_F(EditorLoopTest, ScreenLineSwitchKeepsCursorInTheWindow) {
  MemoryBackend big(50);
  ScopedBackend useBig(&big);
  SwitchScreenLines(50);
  SizeForm(125, 80);
  // Places the cursor on form row 10 + 40 - 3 = 47, on a screen line that does not exist after the
  // switch.
  PlaceRow(10, 40);
  SwitchScreenLines(25);
  EXPECT_EQ(win.ScreenRow, 23);
  // The top row stays 10 and the cursor is pulled up to the window's last line, 23, which shows
  // form row 10 + 23 - 3 = 30.
  EXPECT_EQ(win.CursorRow, 30);
}

}  // namespace

namespace {

// `n` grid characters of form row `row` from column `col`.
std::string GridText(int row, int col, int n) {
  std::string text;
  // Grid cells are numbers and the expected texts are bytes, so codes above 127 are narrowed to
  // char before they are compared.
  for (int c = col; c < col + n; ++c) text.push_back(static_cast<char>(form.FormGrid[row][c]));
  return text;
}

// Pasted text on the home screen: each line on the next form row from the
// cursor column, cut at the form's edges, � as "ss" and a letter with a
// printer-code marker's code as "?", one undo step for all of it, and keys
// after the paste are commands again.
TEST_F(EditorLoopTest, PasteWritesEachLineOnTheNextRow) {
  struct Case {
    const char* what;
    int downs, rights;  // cursor moves before the paste
    std::string pasted;
    std::vector<std::pair<int, std::string>> rows;  // form row and text from the cursor column
  } cases[] = {
      {"one line", 2, 4, "Hello", {{3, "Hello"}, {4, "     "}}},
      {"several lines", 2, 4, "ab\ncd\nefg\n", {{3, "ab "}, {4, "cd "}, {5, "efg"}, {6, "   "}}},
      {"code page 437 text", 0, 0, "\xC9\xCD\xBB", {{1, "\xC9\xCD\xBB"}}},
      {"sharp s as ss, marker letters as ?", 0, 0, "Stra\xE1" "e \xF1" "5", {{1, "Strasse ?5"}}},
      {"cut at the form's last column and row", 58, 77, "1234\n5678\n9",
       {{59, "123"}, {60, "567"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetConsole();
    StartWith({});
    for (int i = 0; i < c.downs; ++i) mb.Key(key::Down);
    for (int i = 0; i < c.rights; ++i) mb.Key(key::Right);
    mb.Paste(c.pasted);
    Run();
    for (const auto& [row, text] : c.rows) EXPECT_EQ(GridText(row, 1 + c.rights, static_cast<int>(text.size())), text);
    EXPECT_TRUE(form.FormChanged);
  }

  ResetConsole();
  StartWith({});
  PutGridText(form.FormGrid, 2, 1, "keep");
  mb.Paste("one\ntwo\nthree").Key(key::AltU);
  Run();
  EXPECT_EQ(GridText(1, 1, 5), "     ");
  EXPECT_EQ(GridText(2, 1, 5), "keep ");
  EXPECT_EQ(GridText(3, 1, 5), "     ");

  ResetConsole();
  StartWith({});
  mb.Paste("ab").Type("z").Key(key::Enter);
  Run();
  // Typed after the paste: text entry at the cursor, which stayed where the paste began.
  EXPECT_EQ(GridText(1, 1, 3), "zb ");
}

}  // namespace
