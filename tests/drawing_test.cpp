// Line, box and grid drawing into the form grid, fills, and the marking frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/memory_backend.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "commands/drawing.h"
#include "model/program_state.h"

namespace {

// A UTF-8 picture line as code page 437 bytes.
std::string ToCp437(const std::string& utf8) {
  // The lead byte alone gives the length of each character. "─" starts with 0xE2, so three bytes
  // are taken and become the single byte 196. The thresholds are tested from the highest down,
  // since 0xF0 would also pass the lower ones.
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    size_t len = 1;
    unsigned char c = utf8[i];
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    int code = Utf8ToCp437(utf8.substr(i, len));
    // A character without a code page 437 equivalent becomes '?', so a picture line still yields
    // exactly one byte per character and the columns stay aligned.
    out.push_back(code < 0 ? '?' : (char)code);
    i += len;
  }
  return out;
}

// Makes the form exactly as large as `picture` and fills it from it.
void LoadPicture(const std::vector<std::string>& picture) {
  // The grids are global and outlive a test, so leftovers from the previous picture have to go
  // before the new one is written.
  ClearGrid(form.FormGrid);
  ClearGrid(form.UndoGrid);
  form.FormRows = (int)picture.size();
  // The width comes from the first row alone, so `picture` must not be empty and its rows should
  // be equally wide. Cells of a longer row would land beyond FormCols, where Picture() does not
  // look.
  form.FormCols = (int)ToCp437(picture[0]).size();
  for (size_t r = 0; r < picture.size(); ++r)
    PutGridText(form.FormGrid, (int)r + 1, 1, ToCp437(picture[r]));
}

// The form's rows as UTF-8 pictures of FormCols cells.
std::vector<std::string> Picture() {
  std::vector<std::string> rows;
  // Rows and columns of the grid count from 1. The cut to FormCols means that stray writes to the
  // right of the form do not show up here; tests that care about them read FormGrid directly.
  for (int r = 1; r <= form.FormRows; ++r)
    rows.push_back(Cp437ToUtf8(GridRowText(form.FormGrid, r).substr(0, form.FormCols)));
  return rows;
}

// Gives each test a fresh console and editor state with style 1 selected. The form itself is not
// reset, so a test has to set its size and contents before drawing.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    ed = EditorState{};
    SetStyle(1);
  }
  // The line and box commands take no style argument; they get it from `ed`. The number and its
  // characters are set together so that the two cannot disagree.
  void SetStyle(int style) {
    ed.BoxStyle = style;
    ed.BoxChars = BoxStyleChars(style);
  }
};

// One drawing command with the form before and after it. `before` also fixes the form's size, so
// `after` must have the same number of rows and cells. `draw` works on the global form with
// coordinates from 1.
struct DrawCase {
  const char* name;
  int style;
  std::vector<std::string> before;
  std::function<void()> draw;
  std::vector<std::string> after;
};

TEST_F(Drawing, LinesAndBoxesJoinWhatTheyMeet) {
  // Argument order: horizontal lines take row, column, column; vertical lines row, column, row;
  // areas two corners as row, column pairs. Ends and corners may come in either order. The
  // junction depends on the neighbouring cells: with "┤" to the left of a line's start, a vertical
  // passing through gives "├", one only below gives "┌", and one only above gives "┴".
  const std::vector<DrawCase> cases = {
      {"single line across single vertical", 1,
       {"  │  ", "     ", "  │  "}, [] { DrawHorizontalLine(2, 1, 5); },
       {"  │  ", "──┼──", "  │  "}},
      {"single line across double vertical overwrites", 1,
       {"  ║  ", "  ║  ", "  ║  "}, [] { DrawHorizontalLine(2, 5, 1); },
       {"  ║  ", "─────", "  ║  "}},
      {"style 3 across single vertical", 3,
       {"  │  ", "  │  ", "  │  "}, [] { DrawHorizontalLine(2, 1, 5); },
       {"  │  ", "══╪══", "  │  "}},
      {"style 4 across double vertical", 4,
       {"  ║  ", "  ║  ", "  ║  "}, [] { DrawHorizontalLine(2, 1, 5); },
       {"  ║  ", "──╫──", "  ║  "}},
      {"left end on a vertical gives a left tee", 1,
       {"│   ", "│   ", "│   "}, [] { DrawHorizontalLine(2, 1, 4); },
       {"│   ", "├───", "│   "}},
      {"right end on a vertical gives a right tee", 1,
       {"   │", "   │", "   │"}, [] { DrawHorizontalLine(2, 1, 4); },
       {"   │", "───┤", "   │"}},
      {"verticals ending above give bottom tee and corners", 1,
       {"│ │ │", "     "}, [] { DrawHorizontalLine(2, 1, 5); },
       {"│ │ │", "└─┴─┘"}},
      {"verticals starting below give top tee and corners", 1,
       {"     ", "│ │ │"}, [] { DrawHorizontalLine(1, 1, 5); },
       {"┌─┬─┐", "│ │ │"}},
      {"right tee on the left does not connect through a vertical", 1,
       {" │  ", "┤│  ", " │  "}, [] { DrawHorizontalLine(2, 2, 4); },
       {" │  ", "┤├──", " │  "}},
      {"right tee on the left does not connect to a line below", 1,
       {"    ", "┤   ", " │  "}, [] { DrawHorizontalLine(2, 2, 4); },
       {"    ", "┤┌──", " │  "}},
      {"right tee on the left connects to a line above", 1,
       {" │  ", "┤   ", "    "}, [] { DrawHorizontalLine(2, 2, 4); },
       {" │  ", "┤┴──", "    "}},
      {"one cell between vertical ends, nothing right", 1,
       {" │ ", "   ", " │ "}, [] { DrawHorizontalLine(2, 2, 2); },
       {" │ ", " ┤ ", " │ "}},
      {"one cell between vertical ends, line right", 1,
       {" │ ", "  ─", " │ "}, [] { DrawHorizontalLine(2, 2, 2); },
       {" │ ", " ┼─", " │ "}},
      {"vertical across a horizontal line", 1,
       {"     ", "─────", "     "}, [] { DrawVerticalLine(3, 3, 1); },
       {"  │  ", "──┼──", "  │  "}},
      {"vertical ending on a horizontal line", 1,
       {"     ", "─────"}, [] { DrawVerticalLine(1, 3, 2); },
       {"  │  ", "──┴──"}},
      {"vertical starting on a horizontal line", 1,
       {"─────", "     "}, [] { DrawVerticalLine(1, 3, 2); },
       {"──┬──", "  │  "}},
      {"vertical touching line ends on both sides", 1,
       {"     ", "──  ─", "     "}, [] { DrawVerticalLine(1, 3, 3); },
       {"  │  ", "──┤ ─", "  │  "}},
      {"vertical with a line to its right only", 1,
       {"     ", "   ──", "     "}, [] { DrawVerticalLine(1, 3, 3); },
       {"  │  ", "  ├──", "  │  "}},
      {"vertical ending above a top tee counts it as a line below", 1,
       {"   ", "─  ", "─┬─"}, [] { DrawVerticalLine(1, 2, 2); },
       {" │ ", "─┤ ", "─┬─"}},
      {"vertical starting under a bottom tee does not join it", 1,
       {"─┴─", "  ─", "   "}, [] { DrawVerticalLine(2, 2, 3); },
       {"─┴─", " ┌─", " │ "}},
      {"one-row area draws a line", 1,
       {"     ", "     "}, [] { DrawMarkedArea(1, 4, 1, 2); },
       {" ─── ", "     "}},
      {"one-column area draws a line", 1,
       {"   ", "   ", "   "}, [] { DrawMarkedArea(3, 2, 1, 2); },
       {" │ ", " │ ", " │ "}},
      {"one cell draws a one-cell line", 1,
       {"   "}, [] { DrawMarkedArea(1, 2, 1, 2); },
       {" ─ "}},
      {"double box", 2,
       {"     ", "     ", "     "}, [] { DrawMarkedArea(3, 5, 1, 1); },
       {"╔═══╗", "║   ║", "╚═══╝"}},
      {"box beside a box shares its side", 1,
       {"┌──┐   ", "│  │   ", "└──┘   "}, [] { DrawMarkedArea(1, 4, 3, 7); },
       {"┌──┬──┐", "│  │  │", "└──┴──┘"}},
      {"box over a box crosses it", 1,
       {"┌───┐  ", "│   │  ", "└───┘  ", "       "}, [] { DrawMarkedArea(2, 3, 4, 7); },
       {"┌───┐  ", "│ ┌─┼─┐", "└─┼─┘ │", "  └───┘"}},
      {"style 5 box has half-block sides and no junctions", 5,
       {"    ", "    ", "    "}, [] { DrawMarkedArea(1, 1, 3, 4); },
       {"▄▄▄▄", "▌  ▐", "▀▀▀▀"}},
      {"style 6 box is full blocks", 6,
       {"   ", "   ", "   "}, [] { DrawMarkedArea(1, 1, 3, 3); },
       {"███", "█ █", "███"}},
      {"grid of two columns with one blank row", 1,
       {"     ", "     ", "     ", "     ", "     "},
       [] { int right = 5; DrawGrid(2, 1, 1, 1, 5, right); },
       {"┌─┬─┐", "│ │ │", "├─┼─┤", "│ │ │", "└─┴─┘"}},
      {"grid without blank rows draws verticals only", 1,
       {"     ", "     "}, [] { int right = 5; DrawGrid(2, 0, 1, 1, 2, right); },
       {"│ │ │", "│ │ │"}},
      {"grid of one column draws the two sides", 1,
       {"    ", "    "}, [] { int right = 1; DrawGrid(1, 0, 2, 4, 1, right); },
       {"│  │", "│  │"}},
      {"fill with a shade", 1,
       {"ab  ", "    ", "    "}, [] { FillArea(2, 3, 1, 1, 177); },
       {"▒▒▒ ", "▒▒▒ ", "    "}},
      {"fill with E erases", 1,
       {"abcd", "efgh"}, [] { FillArea(1, 2, 2, 3, 69); },
       {"a  d", "e  h"}},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The style has to be in `ed` before the command runs, and each case sets its own because the
    // previous one may have left another.
    SetStyle(c.style);
    LoadPicture(c.before);
    c.draw();
    EXPECT_EQ(Picture(), c.after);
  }
}

// The column step is (width - 1) / columns, rounded down, and the right edge moves in to the last
// line. Width 80 with 4 columns gives 79 / 4 = 19, so the lines stand at 1, 20, 39, 58 and 77, and
// `right` comes back as 77.
TEST_F(Drawing, GridColumnStepsAndRightEdge) {
  struct Case {
    int formCols, columns;
    std::vector<int> lines;
    int right;
  } cases[] = {
      {81, 4, {1, 21, 41, 61, 81}, 81},
      {80, 4, {1, 20, 39, 58, 77}, 77},
      {1 + 1, 1, {1, 2}, 2},
      {10, 3, {1, 4, 7, 10}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formCols);
    ClearGrid(form.FormGrid);
    form.FormRows = 3;
    form.FormCols = c.formCols;
    int right = c.formCols;
    DrawGrid(c.columns, 0, 1, 1, 3, right);
    EXPECT_EQ(right, c.right);
    std::vector<int> lines;
    // With no blank rows the grid consists of verticals only, so each 179 ("│") in the middle row
    // marks one column line.
    for (int col = 1; col <= c.formCols; ++col)
      if (form.FormGrid[2][col] == 179) lines.push_back(col);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(Drawing, GridWithMoreColumnsThanRoomIsRefused) {
  MemoryBackend mb;
  // The refusal is heard as a bell, which goes to the current backend. The plain Drawing fixture
  // installs none of its own, so this test needs one that counts.
  ScopedBackend use(&mb);
  ResetConsole();
  LoadPicture({"     ", "     "});
  int right = 5;
  DrawGrid(5, 1, 1, 1, 2, right);  // step (5 - 1) / 5 = 0
  EXPECT_EQ(right, 5);
  EXPECT_EQ(Picture(), (std::vector<std::string>{"     ", "     "}));
  EXPECT_EQ(mb.bells, 1);
}

TEST_F(Drawing, HorizontalLinesAcrossGridColumns) {
  // Verticals are drawn first, so the horizontal lines turn into tees.
  ClearGrid(form.FormGrid);
  form.FormRows = 4;
  form.FormCols = 81;
  int right = 81;
  // Two blank rows between the horizontal lines put those lines on rows 1 and 4, the form's first
  // and last.
  DrawGrid(4, 2, 1, 1, 4, right);
  std::string top = Cp437ToUtf8(GridRowText(form.FormGrid, 1).substr(0, 81));
  std::string bottom = Cp437ToUtf8(GridRowText(form.FormGrid, 4).substr(0, 81));
  // Builds the expected row: a corner, then four runs of 19 dashes, each followed by a tee or,
  // after the last, the closing corner. That makes 1 + 4 * 20 = 81 cells.
  auto line = [](const char* a, const char* t, const char* b) {
    std::string s = a;
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < 19; ++i) s += "─";
      s += k < 3 ? t : b;
    }
    return s;
  };
  EXPECT_EQ(top, line("┌", "┬", "┐"));
  EXPECT_EQ(bottom, line("└", "┴", "┘"));
}

TEST_F(Drawing, CyclingStylesAndCellsOutsideTheForm) {
  int style = 1;
  // Six steps lead from style 1 back to style 1, so the seventh below must give 2 and also load
  // that style's characters into `ed`.
  for (int i = 0; i < 6; ++i) CycleBoxStyle(style);
  EXPECT_EQ(style, 1);
  CycleBoxStyle(style);
  EXPECT_EQ(style, 2);
  EXPECT_EQ(ed.BoxChars, BoxStyleChars(2));
  EXPECT_EQ(BoxStyleChars(6), std::string(12, (char)219));

  // A vertical just outside the form does not join.
  ClearGrid(form.FormGrid);
  form.FormRows = 2;
  form.FormCols = 3;
  // The cycling above left the double-line characters in `ed`; the line below needs single ones.
  SetStyle(1);
  // This cell is directly under the middle of the line drawn on row 2, but FormRows is 2. If it
  // counted as a neighbour, the middle would become "┬".
  form.FormGrid[3][2] = 179;
  form.FormGrid[1][4] = 196;
  DrawHorizontalLine(2, 1, 3);
  EXPECT_EQ(Cp437ToUtf8(GridRowText(form.FormGrid, 2).substr(0, 3)), "───");
}

TEST_F(Drawing, WritesStopAtTheGridEdge) {
  ClearGrid(form.FormGrid);
  form.FormRows = 3;
  form.FormCols = 200;
  // The area asks for columns 195 to 260 on a form 200 wide. Columns up to 200 are filled on rows
  // 1 and 2, and row 3 stays blank.
  FillArea(1, 195, 2, 260, 177);
  EXPECT_EQ(form.FormGrid[1][200], 177);
  EXPECT_EQ(form.FormGrid[2][195], 177);
  EXPECT_EQ(form.FormGrid[3][200], ' ');
}

// Adds an in-memory screen for the marking frame, which is drawn on the screen and not into the
// form. `use` points to `mb`, so it must be declared after it: members are destroyed in reverse
// order, and the backend has to outlive its user.
class Frame : public Drawing {
 protected:
  MemoryBackend mb;
  ScopedBackend use{&mb};
  void SetUp() override {
    // This override replaces the base version, so it has to call it; otherwise `ed` would keep the
    // style of an earlier test.
    Drawing::SetUp();
    ResetConsole();
    ClearScreen(7);
  }
  std::string Row(int row, int col, int len) { return Cp437ToUtf8(ReadScreenText(row, col, len)); }
};

TEST_F(Frame, PreviewByKind) {
  // Line kinds: one row, one column, or the style's box.
  PreviewFrame(1, 2, ed.BoxChars, 3, 23, 0, 0, 5, 10, 5, 14, 112);
  // Reading one cell more on either side shows that the line ends exactly at columns 10 and 14.
  EXPECT_EQ(Row(5, 9, 7), " ───── ");
  ClearScreen(7);
  PreviewFrame(1, 2, ed.BoxChars, 3, 23, 0, 0, 8, 10, 5, 10, 112);
  EXPECT_EQ(Row(4, 10, 1) + Row(5, 10, 1) + Row(8, 10, 1) + Row(9, 10, 1), " ││ ");
  ClearScreen(7);
  PreviewFrame(2, 2, BoxStyleChars(2), 3, 23, 0, 0, 5, 10, 7, 13, 112);
  EXPECT_EQ(Row(5, 10, 4), "╔══╗");
  EXPECT_EQ(Row(6, 10, 4), "║  ║");
  EXPECT_EQ(Row(7, 10, 4), "╚══╝");
  ClearScreen(7);
  PreviewFrame(6, 2, BoxStyleChars(6), 3, 23, 0, 0, 5, 10, 7, 12, 112);
  EXPECT_EQ(Row(5, 10, 3) + Row(6, 10, 3) + Row(7, 10, 3), "████ ████");

  // Kind 5: one row of dots on the anchor's row.
  ClearScreen(7);
  PreviewFrame(1, 5, ed.BoxChars, 3, 23, 0, 0, 5, 10, 9, 13, 112);
  EXPECT_EQ(Row(5, 10, 4), "····");
  EXPECT_EQ(Row(9, 10, 4), "    ");

  // Shade kinds fill the whole area; erase shows blanks.
  ClearScreen(7);
  PreviewFrame(1, 177, ed.BoxChars, 3, 23, 0, 0, 5, 10, 7, 12, 112);
  EXPECT_EQ(Row(6, 10, 3), "▒▒▒");
  // Text is put under the area first, so that the blanks read back can only come from the erase
  // preview.
  WriteText(6, 10, 7, "xyz");
  PreviewFrame(1, 69, ed.BoxChars, 3, 23, 0, 0, 5, 10, 7, 12, 112);
  EXPECT_EQ(Row(6, 10, 3), "   ");

  // Other kinds (block commands, the plain frame) draw the style's border.
  ClearScreen(7);
  PreviewFrame(250, 0, ed.BoxChars, 3, 23, 0, 0, 7, 12, 5, 10, 112);
  // The characters passed in are those of style 1, yet the border is dots: for 250 the style
  // number decides. The corners are given bottom right first.
  EXPECT_EQ(Row(5, 10, 3) + Row(6, 10, 3) + Row(7, 10, 3), "···· ····");
  // A screen cell holds its colour in the high byte and its character in the low one.
  EXPECT_EQ(Screen().At(5, 10) >> 8, 112);
}

TEST_F(Frame, PreviewFollowsScrollingAndStaysInTheWindow) {
  // The window scrolled two rows down since the anchor was set: the anchor
  // moves up and is cut at the window's top.
  PreviewFrame(1, 0, ed.BoxChars, 3, 23, -4, 2, 5, 10, 8, 14, 112);
  // The offsets apply to the anchor only: row 5 - 4 = 1 is raised to the window's top, 3, and
  // column 10 + 2 = 12. The other corner stays at 8, 14.
  EXPECT_EQ(Row(3, 12, 3), "┌─┐");
  EXPECT_EQ(Row(8, 12, 3), "└─┘");
  EXPECT_EQ(Row(2, 12, 3), "   ");
  ClearScreen(7);
  PreviewFrame(1, 0, ed.BoxChars, 3, 23, 0, 0, 20, 5, 30, 1, 112);
  // Row 30 lies below the window, so the bottom edge is drawn on its last row, 23, and row 24
  // stays untouched.
  EXPECT_EQ(Row(23, 1, 5), "└───┘");
  EXPECT_EQ(Row(24, 1, 5), "     ");
}

}  // namespace
