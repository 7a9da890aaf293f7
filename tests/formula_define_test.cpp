// Formula definition by marking: an Add and a Multiply formula typed through
// the markings and the dialog, Alt-R reuse, cancels and the full table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "commands/formula_define.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "model/calculate.h"

namespace {

class FormulaDefineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    MouseReset();
    ResetForm();
    form.FormRows = 60;
    form.FormCols = 80;
    form.FormulaCount = 0;
    win = CursorWindow{};
    ed.Repeating = false;
    ed.MousePresent = false;
    Config.SuppressZeros = '1';
    Config.ThousandsSeparator = '1';
  }

  // Puts the committed cursor on a form cell in the first window.
  void PlaceCursor(int row, int col) {
    win.TopRow = win.LeftCol = 1;
    win.ScreenRow = win.WindowTop + row - 1;
    win.ScreenCol = col;
    win.CursorRow = row;
    win.CursorCol = col;
  }

  void Keys(int key, int times) {
    for (int i = 0; i < times; ++i) mb.Key(key);
  }

  // The formula dialog: `downs` Down presses in each radio group, then the
  // decimals and the name.
  void AnswerDialog(int functionDowns, int formatDowns, const std::string& decimals,
                    const std::string& name) {
    Keys(key::Down, functionDowns);
    mb.Key(key::Tab);
    Keys(key::Down, formatDowns);
    mb.Key(key::Tab).Type(decimals).Key(key::Enter).Type(name).Key(key::Enter).Key(key::Enter);
  }

  void ExpectFormula(int n, const char* label, char function, char format, int decimals,
                     std::array<int, 9> cells) {
    const Formula& f = form.FormulaTable[n];
    EXPECT_EQ(std::string(f.label, 10), label);
    EXPECT_EQ(f.function, function);
    EXPECT_EQ(f.format, format);
    EXPECT_EQ(f.decimals, decimals);
    std::array<int, 9> got = {f.resultRow, f.resultLeft, f.resultRight, f.firstRow, f.firstLeft,
                              f.firstRight, f.secondRow, f.secondLeft, f.secondRight};
    EXPECT_EQ(got, cells);
  }

  void ExpectCursorAt(int row, int col) {
    EXPECT_EQ(win.CursorRow, row);
    EXPECT_EQ(win.CursorCol, col);
    EXPECT_EQ(win.ScreenRow, win.WindowTop + row - 1);
    EXPECT_EQ(win.ScreenCol, col);
  }

  MemoryBackend mb;
  ScopedBackend use{&mb};
};

TEST_F(FormulaDefineTest, AddFormulaFromMarkings) {
  PlaceCursor(20, 40);
  Keys(key::Left, 9);  // results cell from column 40 leftwards to 31
  mb.Key(key::Enter);
  AnswerDialog(0, 0, "2", "Total");
  Keys(key::Up, 10);  // start of the column: row 10, column 50
  Keys(key::Right, 10);
  mb.Key(key::Enter);
  Keys(key::Down, 4);  // expanded down to row 14 and right to column 58
  Keys(key::Right, 8);
  mb.Key(key::Enter);
  DefineFormulaCommand();
  EXPECT_TRUE(mb.ScriptDone());
  ASSERT_EQ(form.FormulaCount, 1);
  ExpectFormula(1, "Total     ", 'A', 'C', 2, {20, 31, 40, 10, 50, 58, 14, 50, 58});
  ExpectCursorAt(20, 40);
}

TEST_F(FormulaDefineTest, MultiplyFormulaMarksTwoCellsAndCalculates) {
  PlaceCursor(20, 40);
  Keys(key::Right, 5);
  mb.Key(key::Enter);
  AnswerDialog(2, 1, "0", "Prod");
  Keys(key::Up, 15);  // first operand at row 5, columns 10..14
  Keys(key::Left, 30);
  mb.Key(key::Enter);
  Keys(key::Right, 4);
  mb.Key(key::Down);  // a row the second operand replaces
  mb.Key(key::Enter);
  Keys(key::Up, 14);  // second operand at row 6, columns 10..14
  Keys(key::Left, 30);
  mb.Key(key::Enter);
  Keys(key::Right, 4);
  mb.Key(key::Enter);
  DefineFormulaCommand();
  EXPECT_TRUE(mb.ScriptDone());
  ASSERT_EQ(form.FormulaCount, 1);
  ExpectFormula(1, "Prod      ", 'M', 'F', 0, {20, 40, 45, 5, 10, 14, 6, 10, 14});
  ExpectCursorAt(20, 40);

  PutGridText(form.FormGrid, 5, 10, "12");
  PutGridText(form.FormGrid, 6, 10, "3");
  CalculateFormulas();
  EXPECT_EQ(GridRowText(form.FormGrid, 20).substr(39, 6), "    36");
}

TEST_F(FormulaDefineTest, RepeatReusesTheAnswersAndTheWidth) {
  PlaceCursor(20, 40);
  Keys(key::Right, 5);
  mb.Key(key::Enter);
  AnswerDialog(0, 1, "1", "Col");
  Keys(key::Up, 10);
  mb.Key(key::Enter).Key(key::Down).Key(key::Enter);
  DefineFormulaCommand();
  ASSERT_EQ(form.FormulaCount, 1);

  // Alt-R from column 35: only the operands are asked for.
  ed.Repeating = true;
  PlaceCursor(21, 35);
  Keys(key::Up, 10);
  mb.Key(key::Enter).Key(key::Down).Key(key::Enter);
  DefineFormulaCommand();
  EXPECT_TRUE(mb.ScriptDone());
  ASSERT_EQ(form.FormulaCount, 2);
  ExpectFormula(2, "Col       ", 'A', 'F', 1, {21, 35, 40, 11, 35, 35, 12, 35, 35});

  // On the cell's own left column the cell stays where it was.
  PlaceCursor(18, 35);
  mb.Key(key::Enter).Key(key::Enter);
  DefineFormulaCommand();
  ASSERT_EQ(form.FormulaCount, 3);
  ExpectFormula(3, "Col       ", 'A', 'F', 1, {18, 35, 40, 18, 35, 35, 18, 35, 35});
}

// A decimals field left blank (or cleared to a blank) is an answer like any
// other: Alt-R reuses it and asks only for the operands.
TEST_F(FormulaDefineTest, RepeatReusesABlankDecimalsAnswer) {
  for (const char* decimals : {"", " "}) {
    SCOPED_TRACE(std::string("decimals '") + decimals + "'");
    SetUp();
    PlaceCursor(20, 40);
    Keys(key::Right, 5);
    mb.Key(key::Enter);
    AnswerDialog(0, 1, decimals, "Blank");
    Keys(key::Up, 10);
    mb.Key(key::Enter).Key(key::Down).Key(key::Enter);
    DefineFormulaCommand();
    ASSERT_EQ(form.FormulaCount, 1);

    ed.Repeating = true;
    PlaceCursor(21, 35);
    Keys(key::Up, 10);
    mb.Key(key::Enter).Key(key::Down).Key(key::Enter);
    DefineFormulaCommand();
    EXPECT_TRUE(mb.ScriptDone());
    ASSERT_EQ(form.FormulaCount, 2);
    ExpectFormula(2, "Blank     ", 'A', 'F', 0, {21, 35, 40, 11, 35, 35, 12, 35, 35});
  }
}

TEST_F(FormulaDefineTest, CancelsLeaveTheTableAsItWas) {
  struct Case {
    const char* name;
    void (*script)(MemoryBackend&);
  } cases[] = {
      {"results cell", [](MemoryBackend& m) { m.Key(key::Esc); }},
      {"dialog",
       [](MemoryBackend& m) { m.Key(key::Right).Key(key::Enter).Key(key::Esc); }},
      {"first operand",
       [](MemoryBackend& m) {
         m.Key(key::Right).Key(key::Enter).Key(key::Tab).Key(key::Tab).Type("2").Key(key::Enter)
             .Key(key::Enter).Key(key::Enter).Key(key::Up).Key(key::Esc);
       }},
      {"2ND step",
       [](MemoryBackend& m) {
         m.Key(key::Right).Key(key::Enter).Key(key::Down).Key(key::Tab).Key(key::Tab).Type("2")
             .Key(key::Enter).Key(key::Enter).Key(key::Enter);
         m.Key(key::Up).Key(key::Enter).Key(key::Right).Key(key::Enter);
         m.Key(key::Up).Key(key::Up).Key(key::Esc);
       }},
  };
  for (const auto& c : cases) {
    SetUp();
    PlaceCursor(20, 40);
    MemoryBackend script;
    ScopedBackend useScript(&script);
    ResetConsole();
    c.script(script);
    DefineFormulaCommand();
    EXPECT_TRUE(script.ScriptDone()) << c.name;
    EXPECT_EQ(form.FormulaCount, 0) << c.name;
    ExpectCursorAt(20, 40);
  }
}

TEST_F(FormulaDefineTest, MessagesOfTheMarkings) {
  PlaceCursor(20, 40);
  EXPECT_THROW(DefineFormulaCommand(), ScriptEnd);  // waiting in the first marking
  EXPECT_EQ(ReadScreenText(25, 1, 55), "Move cursor to the other side to mark the RESULTS CELL.");

  SetUp();
  PlaceCursor(20, 40);
  MemoryBackend script;
  ScopedBackend useScript(&script);
  ResetConsole();
  script.Key(key::Right).Key(key::Enter);
  script.Key(key::Down).Key(key::Down).Key(key::Tab).Key(key::Tab).Type("2").Key(key::Enter)
      .Key(key::Enter).Key(key::Enter);
  script.Key(key::Up).Key(key::Enter).Key(key::Enter);
  EXPECT_THROW(DefineFormulaCommand(), ScriptEnd);  // waiting for the second operand
  EXPECT_EQ(ReadScreenText(24, 1, 80),
            "Move cursor to LEFT side of 2ND number; press <cr>.  Expand hilite to cover #.  ");
  EXPECT_EQ(ReadScreenText(25, 1, 50), "Be sure to include space for widest possible #.   ");
  EXPECT_EQ(form.FormulaCount, 0);
}

TEST_F(FormulaDefineTest, FullTableShowsOnlyTheMessage) {
  form.FormulaCount = 25;
  PlaceCursor(20, 40);
  mb.Key(key::Enter);  // the maximum-formulas message
  DefineFormulaCommand();
  EXPECT_TRUE(mb.ScriptDone());
  EXPECT_EQ(form.FormulaCount, 25);
}

}  // namespace
