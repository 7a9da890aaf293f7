// The formula table editor: its layout, scanning, copy, delete and the
// editing of the thirteen values with their range checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "commands/formula_table.h"
#include "model/program_state.h"

namespace {

// Runs the formula table editor on a scripted keyboard, then checks both the records in the global
// form and the text left on the screen. A test fills the table with MakeFormulas, queues its keys
// and only then calls the editor, which reads them until Esc leaves it. A script that runs out
// earlier ends in a ScriptEnd exception, which some tests use to look at the screen while the
// editor is still waiting. SetUp must run before MakeFormulas, since it sets the formula count
// back to 0.
class FormulaTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    ResetForm();
    // These sizes are the upper limits of the editor's range checks: with 60 rows and 80 columns,
    // row 61 and column 81 are refused.
    form.FormRows = 60;
    form.FormCols = 80;
    form.FormulaCount = 0;
    win = CursorWindow{};
  }

  // Fills formulas 1..count; formula n has the label "F<n>" and result row n.
  void MakeFormulas(int count) {
    // Formulas are numbered from 1, so slot 0 is left alone and the last one sits at index count.
    for (int n = 1; n <= count; ++n) {
      Formula& f = form.FormulaTable[n];
      std::memset(&f, 0, sizeof f);
      std::string label = "F" + std::to_string(n);
      // The label field is ten bytes, filled with blanks and without a terminator. Padding first
      // also keeps the ten-byte copy below inside the string.
      label.resize(10, ' ');
      std::memcpy(f.label, label.data(), 10);
      f.function = 'A';
      f.format = 'C';
      f.decimals = 2;
      // The row doubles as a mark of identity: it still tells which record this was after its
      // label has been overwritten.
      f.resultRow = static_cast<int16_t>(n);
      f.resultLeft = 31, f.resultRight = 40;
      f.firstRow = 10, f.firstLeft = 50, f.firstRight = 58;
      f.secondRow = 14, f.secondLeft = 50, f.secondRight = 58;
    }
    form.FormulaCount = count;
  }

  // The length is given because the label has no terminating zero.
  std::string Label(int n) { return std::string(form.FormulaTable[n].label, 10); }
  std::string Counter() { return ReadScreenText(2, 2, 12); }

  // Declared before the ScopedBackend that points to it, so it is built first and destroyed last.
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

TEST_F(FormulaTableTest, NoFormulasShowsTheNotice) {
  mb.Key('x');
  FormulaTableEditor(25);
  EXPECT_TRUE(mb.ScriptDone());
  EXPECT_EQ(ReadScreenText(13, 20, 42), "No formulas to edit.     Press a key . . .");
}

TEST_F(FormulaTableTest, LayoutOfTheTable) {
  MakeFormulas(1);
  std::memcpy(form.FormulaTable[1].label, "Total     ", 10);
  form.FormulaTable[1].resultRow = 20;
  mb.Key(key::Esc);
  FormulaTableEditor(25);
  // The literals are split after \xC4 because the F of "Function" and the E of "End" are hex
  // digits and would be read as part of the escape.
  EXPECT_EQ(ReadScreenText(3, 2, 78),
            "                \xDA\xC4" "Function/Fmt\xC4\xC4\xBF \xDA\xC4 Results \xC4\xC4\xBF  \xDA"
            "Start / 1st\xBF  \xDA\xC4" "End / 2nd\xC4\xBF");
  EXPECT_EQ(ReadScreenText(4, 2, 78),
            "  # Label       Funct Fmt Decimal Row Left Right  Row  Left Rht  Row  Left Rht");
  EXPECT_EQ(ReadScreenText(5, 2, 78),
            "  1 Total         A    C     2     20   31   40    10   50   58   14   50   58");
  EXPECT_EQ(ReadScreenText(6, 2, 78), std::string(78, ' '));
  EXPECT_EQ(ReadScreenText(2, 2, 10), " 1 of 1   ");
  EXPECT_EQ(ReadScreenText(25, 3, 76),
            "Up/Dn/PgUp/PgDn/Home/End = Scan  Alt-C=Copy Alt-D=Delete Alt-E=Edit Esc=Exit");
  EXPECT_EQ(ReadScreenText(2, 1, 1), "\xC9");  // the double-line box
  // Formula 1 is on screen row 5. Its label fills columns 6 to 15, and the cursor rests just to
  // the right of it.
  EXPECT_EQ(Screen().cursorRow, 5);
  EXPECT_EQ(Screen().cursorCol, 17);
}

TEST_F(FormulaTableTest, ScanningKeys) {
  // The table shows 20 formulas at a time. With 25 of them the last full page starts at 25 - 20 +
  // 1 = 6, which is where End goes. PgDn from formula 1 makes 21 the top line; a second one would
  // pass the end and so lands on 25 with the page from 6. Twenty Downs from formula 1 reach 21 and
  // scroll by one line only.
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string counter, firstShown;
  } cases[] = {
      {"End shows 6 to 25", {key::End}, " 25 of 25  ", "  6"},
      {"Home after End", {key::End, key::Home}, " 1 of 25   ", "  1"},
      {"Up on the first", {key::Up}, " 1 of 25   ", "  1"},
      {"Down twice", {key::Down, key::Down}, " 3 of 25   ", "  1"},
      {"Down past the page", {key::End, key::Home, key::PgDn}, " 21 of 25  ", " 21"},
      {"PgDn near the end", {key::PgDn, key::PgDn}, " 25 of 25  ", "  6"},
      {"PgUp back", {key::PgDn, key::PgUp}, " 1 of 25   ", "  1"},
      {"Down on the last", {key::End, key::Down}, " 25 of 25  ", "  6"},
      {"Down scrolls at the bottom", {key::Down, key::Down, key::Down, key::Down, key::Down,
                                      key::Down, key::Down, key::Down, key::Down, key::Down,
                                      key::Down, key::Down, key::Down, key::Down, key::Down,
                                      key::Down, key::Down, key::Down, key::Down, key::Down},
       " 21 of 25  ", "  2"},
      {"Up scrolls at the top", {key::End, key::Up, key::Up, key::Up, key::Up, key::Up, key::Up,
                                 key::Up, key::Up, key::Up, key::Up, key::Up, key::Up, key::Up,
                                 key::Up, key::Up, key::Up, key::Up, key::Up, key::Up, key::Up},
       " 5 of 25   ", "  5"},
  };
  for (const auto& c : cases) {
    // The framework calls SetUp once per test, so the loop repeats it to give each case a new
    // state.
    SetUp();
    MakeFormulas(25);
    // Each case has a backend of its own, so keys left unread by one case cannot reach the next.
    MemoryBackend script;
    ScopedBackend useScript(&script);
    ResetConsole();
    for (int k : c.keys) script.Key(k);
    script.Key(key::Esc);
    FormulaTableEditor(25);
    EXPECT_EQ(ReadScreenText(2, 2, 11), c.counter) << c.name;
    EXPECT_EQ(ReadScreenText(5, 2, 3), c.firstShown) << c.name;
    // Scanning must leave the table itself unchanged.
    EXPECT_EQ(form.FormulaCount, 25);
  }
}

TEST_F(FormulaTableTest, CopyPutsTheDuplicateAfterTheCopiedFormula) {
  MakeFormulas(3);
  mb.Key(key::Down).Key(key::AltC).Key(key::Esc);
  FormulaTableEditor(25);
  ASSERT_EQ(form.FormulaCount, 4);
  EXPECT_EQ(Label(1), "F1        ");
  EXPECT_EQ(Label(2), "F2        ");
  EXPECT_EQ(Label(3), "F2        ");
  EXPECT_EQ(Label(4), "F3        ");
  // The selection stays on the formula that was copied, not on the duplicate; the old third
  // formula is now the fourth, on screen row 5 + 3 = 8.
  EXPECT_EQ(ReadScreenText(2, 2, 10), " 2 of 4   ");
  EXPECT_EQ(ReadScreenText(8, 2, 6), "  4 F3");
}

TEST_F(FormulaTableTest, CopyOfAFullTableOnlyBeeps) {
  MakeFormulas(25);
  mb.Key(key::AltC).Key(key::Esc);
  FormulaTableEditor(25);
  EXPECT_EQ(form.FormulaCount, 25);
  // Had formula 1 been copied after all, slot 2 would now read F1.
  EXPECT_EQ(Label(2), "F2        ");
  EXPECT_GE(mb.bells, 1);
}

TEST_F(FormulaTableTest, DeleteMovesTheLaterFormulasUp) {
  MakeFormulas(3);
  mb.Key(key::Down).Key(key::AltD).Key(key::Esc);
  FormulaTableEditor(25);
  ASSERT_EQ(form.FormulaCount, 2);
  EXPECT_EQ(Label(1), "F1        ");
  EXPECT_EQ(Label(2), "F3        ");
  // Deleting does not erase the record: it ends up in the slot behind the last formula, with "@"
  // as its label. FormulaCount, not the contents of a slot, says what is in use.
  EXPECT_EQ(Label(3), "@         ");
  EXPECT_EQ(form.FormulaTable[3].resultRow, 2);  // the deleted record, relabelled
  EXPECT_EQ(ReadScreenText(7, 2, 78), std::string(78, ' '));
}

TEST_F(FormulaTableTest, DeletingTheLastFormulaEmptiesTheList) {
  MakeFormulas(1);
  // The second Alt-D finds nothing left to delete, and the count has to stay at 0 rather than drop
  // below it.
  mb.Key(key::AltD).Key(key::AltD).Key(key::Esc);
  FormulaTableEditor(25);
  EXPECT_EQ(form.FormulaCount, 0);
  EXPECT_EQ(Label(1), "@         ");
  EXPECT_EQ(ReadScreenText(5, 2, 78), std::string(78, ' '));
}

TEST_F(FormulaTableTest, EditingStoresCheckedValues) {
  MakeFormulas(2);
  mb.Key(key::AltE);
  mb.Key(key::CtrlHome).Type("Sum").Key(key::Tab);     // label
  mb.Type("s").Key(key::Tab);                          // function, in capitals
  mb.Type("p").Key(key::Tab);                          // format
  // A refused value keeps the cursor in its field, so the line after each refusal types into the
  // same field again. Only an accepted value moves on with Tab.
  mb.Type("9").Key(key::Tab);                          // decimals 9: refused
  mb.Type("a").Key(key::Tab);                          // abc as decimals: 0, accepted
  mb.Type("0").Key(key::Tab);                          // result row 0: refused
  mb.Key(key::CtrlHome).Type("abc").Key(key::Tab);     // abc: 0, refused
  mb.Key(key::CtrlHome).Type("61").Key(key::Tab);      // beyond the form: refused
  mb.Key(key::CtrlHome).Type("12").Key(key::Tab);      // result row 12
  mb.Key(key::CtrlHome).Type("81").Key(key::Tab);      // result left 81: refused
  // Shift-Tab stores the value just as Tab does: the 5 replaces 31 before the cursor goes back.
  mb.Key(key::CtrlHome).Type("5").Key(key::ShiftTab);  // back to the result row
  mb.Key(key::Down);                                   // same field, next formula
  // The first Esc stores the 7 and ends editing; the second one leaves the table.
  mb.Key(key::CtrlHome).Type("7").Key(key::Esc);
  mb.Key(key::Esc);
  FormulaTableEditor(25);
  EXPECT_TRUE(mb.ScriptDone());
  const Formula& f = form.FormulaTable[1];
  EXPECT_EQ(Label(1), "SUM       ");  // capitals while editing
  EXPECT_EQ(f.function, 'S');
  EXPECT_EQ(f.format, 'P');
  EXPECT_EQ(f.decimals, 0);
  EXPECT_EQ(f.resultRow, 12);
  EXPECT_EQ(f.resultLeft, 5);
  EXPECT_EQ(form.FormulaTable[2].resultRow, 7);
  // One bell for each refusal: decimals 9, result rows 0, abc and 61, and result column 81.
  EXPECT_EQ(mb.bells, 5);
  EXPECT_EQ(ReadScreenText(5, 2, 78).substr(0, 37), "  1 SUM           S    P     0     12");
}

TEST_F(FormulaTableTest, RefusalShowsTheEnterOnlyLine) {
  MakeFormulas(1);
  mb.Key(key::AltE).Key(key::Tab).Type("x").Key(key::Tab);
  // The script has no Esc, so the editor is stopped while waiting after the refusal and its
  // message is still on the bottom line.
  EXPECT_THROW(FormulaTableEditor(25), ScriptEnd);
  // The row and column limits in this text come from the size of the form, 60 by 80 here.
  EXPECT_EQ(ReadScreenText(25, 3, 76),
            " Enter Only:  Funct(ASMD) Format(FCP) Rows(1-60) Columns(1-80) Decimals(0-5)");
  EXPECT_EQ(mb.bells, 1);
  EXPECT_EQ(form.FormulaTable[1].function, 'A');
}

TEST_F(FormulaTableTest, LongEnterOnlyLineLeavesNoTraceOnTheBottomEdge) {
  // Limits of 125 and 200 make the message two characters longer than 60 and 80 do, too long for
  // the 76 columns that the normal key line fills.
  form.FormRows = 125;
  form.FormCols = 200;
  MakeFormulas(1);
  mb.Key(key::AltE).Key(key::Tab).Type("x").Key(key::Tab);  // refused: the long line
  // The accepted M and the Esc bring back the normal key line. With a single Esc the editor is
  // still scanning when the script runs out.
  mb.Type("m").Key(key::Esc);
  EXPECT_THROW(FormulaTableEditor(25), ScriptEnd);
  EXPECT_EQ(form.FormulaTable[1].function, 'M');
  // All 80 columns are compared, so that the frame characters at both ends are checked along with
  // the text between them.
  EXPECT_EQ(ReadScreenText(25, 1, 80),
            "\xC8\xCDUp/Dn/PgUp/PgDn/Home/End = Scan  Alt-C=Copy Alt-D=Delete Alt-E=Edit Esc=Exit"
            "\xCD\xBC");
}

}  // namespace
