// Big text and the character chooser on the in-memory console.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "commands/editing.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "commands/big_text.h"
#include "model/program_state.h"
#include "support.h"

namespace {

using test::Bytes;

class BigTextTest : public ::testing::Test {
 protected:
  MemoryBackend mb;
  ScopedBackend use{&mb};
  void SetUp() override {
    ResetConsole();
    InitEditorState();
    ed.MousePresent = MouseReset() != 0;
    bigText = BigTextState{};
  }
  // Fills the whole screen with `ch` in colour 31, to see what a tool leaves alone.
  void FillScreen(char ch) {
    for (int r = 1; r <= Screen().rows; ++r) WriteText(r, 1, 31, std::string(80, ch));
  }
  int Code(int row, int col) { return Screen().At(row, col) & 0xFF; }
  int Attr(int row, int col) { return Screen().At(row, col) >> 8; }
};

// Bitmap row `i` (0..7) of `code` from the 8 x 8 set.
uint8_t GlyphRow(int code, int i) {
  if (code < 128) return RomFont(8)[code * 8 + i];
  return RomFont8All()[code * 8 + i];
}

// Screen row `i` (0..7) of big letters, each drawn 7 columns wide right of
// its column offset.
std::string LettersRow(const std::vector<std::pair<int, int>>& letters, int i, int bigChar) {
  std::string row(80, ' ');
  for (auto [code, offset] : letters) {
    uint8_t bits = GlyphRow(code, i);
    for (int j = 0; j < 7; ++j)
      if (bits & (0x80 >> j)) row[offset + j] = static_cast<char>(bigChar);
  }
  return row;
}

// Screen row `i` of the typing area: place p at columns 8p+1..8p+7, a blank
// in `places` meaning an empty place.
std::string BigRow(const std::string& places, int i, int bigChar) {
  std::vector<std::pair<int, int>> letters;
  for (size_t p = 0; p < places.size(); ++p)
    letters.push_back({static_cast<unsigned char>(places[p]), static_cast<int>(p) * 8});
  return LettersRow(letters, i, bigChar);
}

// The row as it is up to its last non-blank character.
std::string Trimmed(std::string s) {
  size_t last = s.find_last_not_of(' ');
  s.resize(last == std::string::npos ? 0 : last + 1);
  return s;
}

// ---- character chooser -------------------------------------------------------

TEST_F(BigTextTest, ChooserPaintsTheTableOverTheMiddleColumns) {
  FillScreen('x');
  mb.Key(key::Esc);
  EXPECT_EQ(CharacterChooser(), -27);

  auto frame = [](int l, int m, int r) { return Bytes({l}) + std::string(68, char(m)) + Bytes({r}); };
  EXPECT_EQ(ReadScreenText(1, 6, 70), frame(201, 205, 187));
  EXPECT_EQ(ReadScreenText(25, 6, 70), frame(200, 205, 188));
  EXPECT_EQ(ReadScreenText(3, 6, 70), frame(199, 196, 182));
  EXPECT_EQ(ReadScreenText(2, 6, 55),
            "\xBA" "Cursor keys = Find it, \x11\xC4\xD9 = Accept it, Esc = Cancel \xB3");
  // The code of the highlighted cell (218 at row 4, column 18), cut to 13 characters.
  EXPECT_EQ(ReadScreenText(2, 62, 14), "\xDA \xB3 Asc: 218 \xBA");
  for (int r = 4; r <= 24; ++r) {
    EXPECT_EQ(Code(r, 6), 186);
    EXPECT_EQ(Code(r, 75), 186);
  }
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool table = c >= 6 && c <= 75;
      EXPECT_EQ(Attr(r, c), table ? 15 : 31) << r << "," << c;
      if (!table) {
        EXPECT_EQ(Code(r, c), 'x') << r << "," << c;
      }
    }

  // Character rows, except where the notes cover them.
  const std::vector<std::vector<int>> rows = {
      {218, 196, 194, 191, 201, 205, 203, 187, 213, 209, 203, 184, 214, 194, 210, 183},
      {195, 198, 181, 180, 204, 199, 182, 185, 219, 220, 223, 176, 177, 178, 1, 2},
      {179, 197, 216, 179, 186, 206, 215, 186, 221, 222, 32, 32, 16, 17, 30, 31},
      {192, 196, 193, 217, 200, 205, 202, 188, 212, 207, 202, 190, 211, 193, 208, 189}};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Code(4 + 2 * r, 18 + 3 * i), rows[r][i]) << r << "," << i;
  const int starts[] = {128, 144, 160, 224, 240};
  for (int r = 0; r < 5; ++r)
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Code(16 + 2 * r, 18 + 3 * i), starts[r] + i);
  EXPECT_EQ(ReadScreenText(8, 45, 10), Bytes({222}) + std::string(8, ' ') + Bytes({16}));
  EXPECT_EQ(ReadScreenText(17, 7, 68), std::string(68, ' '));  // the rows between stay blank

  EXPECT_EQ(ReadScreenText(12, 15, 51), "Press the cursor pad keys to highlight a character,");
  EXPECT_EQ(ReadScreenText(14, 15, 55), "then press <cr>.  Or click the left mouse button on it.");
  for (int r : {11, 15, 21}) EXPECT_EQ(ReadScreenText(r, 7, 68), std::string(68, '\xC4'));
  EXPECT_EQ(ReadScreenText(16, 7, 6), "Fonts ");
  EXPECT_EQ(ReadScreenText(18, 7, 8), "required");
  EXPECT_EQ(ReadScreenText(20, 7, 10), "for these.");
  EXPECT_EQ(ReadScreenText(22, 7, 8), "Font IDs");
  EXPECT_EQ(ReadScreenText(24, 7, 9), "...Avoid ");
}

TEST_F(BigTextTest, ChooserKeysAndClicksPickWhatTheScreenShows) {
  const int U = key::Up, D = key::Down, L = key::Left, R = key::Right;
  struct Case {
    const char* what;
    std::function<void(MemoryBackend&)> script;
    int result, row, col;  // what comes back and where the position is left
    bool ends = false;     // the script ends the chooser itself; otherwise Enter does
  } cases[] = {
      {"Enter at the start", [](MemoryBackend&) {}, 218, 4, 18},
      {"Right", [&](MemoryBackend& m) { m.Key(R); }, 196, 4, 21},
      {"Right from column 63 stays at 63",
       [&](MemoryBackend& m) { for (int i = 0; i < 20; ++i) m.Key(R); }, 183, 4, 63},
      {"Up from row 4 stays at row 4", [&](MemoryBackend& m) { m.Key(U).Key(U); }, 218, 4, 18},
      {"Left from column 18 stays", [&](MemoryBackend& m) { m.Key(L); }, 218, 4, 18},
      {"Down", [&](MemoryBackend& m) { m.Key(D); }, 195, 6, 18},
      {"Down past row 24 stays",
       [&](MemoryBackend& m) { for (int i = 0; i < 15; ++i) m.Key(D); }, 240, 24, 18},
      {"row 12 column 18 is the s of the instruction text",
       [&](MemoryBackend& m) { m.Key(D).Key(D).Key(D).Key(D); }, 's', 12, 18},
      {"a hidden cell gives the blank over it",
       [&](MemoryBackend& m) { m.Key(D).Key(D); for (int i = 0; i < 10; ++i) m.Key(R); }, ' ', 8, 48},
      {"PgDn and End", [](MemoryBackend& m) { m.Key(key::PgDn).Key(key::End); }, 255, 24, 63},
      {"PgUp and Home",
       [](MemoryBackend& m) { m.Key(key::PgDn).Key(key::End).Key(key::PgUp).Key(key::Home); }, 218, 4, 18},
      {"other keys change nothing", [](MemoryBackend& m) { m.Type("x").Key(key::F2).Key(key::Tab); }, 218, 4, 18},
      {"Esc", [](MemoryBackend& m) { m.Key(key::Esc); }, -27, 4, 18, true},
      {"right click cancels and moves the position",
       [](MemoryBackend& m) { m.Click(9, 44, kButtonRight); }, -27, 9, 44, true},
      {"left click on a table cell", [](MemoryBackend& m) { m.Click(10, 27); }, 217, 10, 27, true},
      {"left click on the frame's text", [](MemoryBackend& m) { m.Click(2, 7); }, 'C', 2, 7, true},
      {"left click between the cells", [](MemoryBackend& m) { m.Click(13, 20); }, ' ', 13, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.script(mb);
    if (!c.ends) mb.Key(key::Enter);
    EXPECT_EQ(CharacterChooser(), c.result);
    EXPECT_EQ(bigText.ChooserRow, c.row);
    EXPECT_EQ(bigText.ChooserCol, c.col);
  }
}

TEST_F(BigTextTest, ChooserOpensWhereItWasLeftAndPutsCursorAndPointerBack) {
  LocateCursor(10, 5);
  MouseMoveTo(12, 40);
  mb.Key(key::Down).Key(key::Right).Key(key::Enter);
  EXPECT_EQ(CharacterChooser(), 198);
  EXPECT_EQ(ReadScreenText(2, 62, 13), "\xC6 \xB3 Asc: 198 ");
  EXPECT_EQ(Screen().cursorRow, 10);
  EXPECT_EQ(Screen().cursorCol, 5);
  EXPECT_FALSE(Screen().pointerVisible);
  EXPECT_EQ(Screen().pointerRow, 12);
  EXPECT_EQ(Screen().pointerCol, 40);

  mb.Key(key::Enter);
  EXPECT_EQ(CharacterChooser(), 198);

  // A right click off the cells leaves the position there; the next time it
  // snaps up and left onto the cell at row 8, column 42.
  mb.Click(9, 44, kButtonRight);
  EXPECT_EQ(CharacterChooser(), -27);
  mb.Key(key::Enter);
  EXPECT_EQ(CharacterChooser(), 221);
  EXPECT_EQ(bigText.ChooserRow, 8);
  EXPECT_EQ(bigText.ChooserCol, 42);

  mb.Key(key::Right).Key(key::Right).Key(key::Right).Key(key::Right).Key(key::Enter);
  EXPECT_EQ(CharacterChooser(), 16);
  EXPECT_EQ(ReadScreenText(2, 62, 13), "\x10 \xB3 Asc: 16  ");
}

// Alt-J in the editor: the chosen character goes to the cursor and is
// remembered; cancelling places nothing and forgets it; the screen comes back.
TEST_F(BigTextTest, AltJPlacesTheChosenCharacter) {
  mb.Key(key::Down).Key(key::Right).Key(key::AltJ).Key(key::Right).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormGrid[2][2], 196);
  EXPECT_EQ(ed.LastChosenChar, 196);
  EXPECT_NE(ReadScreenText(1, 6, 1), "\xC9");

  mb.Key(key::Right).Key(key::AltJ).Key(key::Esc);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormGrid[2][3], ' ');
  EXPECT_EQ(ed.LastChosenChar, 0);

  // Codes 27 and 26 (the scroll bar's arrows left of and right of the table)
  // are never placed.
  for (auto [col, code] : {std::pair{2, 27}, std::pair{79, 26}}) {
    SCOPED_TRACE(code);
    SetUp();
    PutGridText(form.FormGrid, 1, 1, "k");
    WriteText(24, 2, 31, "\x1B");
    WriteText(24, 79, 31, "\x1A");
    mb.Click(24, col);
    EXPECT_EQ(CharacterChooser(), code);
    mb.Click(24, col);
    PlaceChosenCharacter();
    EXPECT_EQ(form.FormGrid[1][1], 'k');
    EXPECT_EQ(ed.LastChosenChar, 0);
  }
}

// ---- big text ----------------------------------------------------------------

TEST_F(BigTextTest, BigTextScreenHasBarsPromptAndSample) {
  FillScreen('x');
  ed.NormalColour = 30;
  mb.Key(key::Esc);
  BigText(1, 1);
  EXPECT_EQ(bigText.BigChar, 219);
  std::string bar(80, '\xF0');
  EXPECT_EQ(ReadScreenText(4, 1, 80), bar.substr(0, 35) + "Big!  Font" + bar.substr(0, 35));
  EXPECT_EQ(ReadScreenText(22, 1, 80),
            bar.substr(0, 13) + " F1 = Change Font Style   <cr> = Done  <Esc> = Cancel " + bar.substr(0, 13));
  std::string prompt = " Begin typing now.   Enter up to 8 characters. ";
  EXPECT_EQ(ReadScreenText(18, 4, prompt.size()), prompt);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool inPrompt = r == 18 && c >= 4 && c < 4 + int(prompt.size());
      bool cleared = r >= 4 && r <= 22;
      EXPECT_EQ(Attr(r, c), inPrompt ? 112 : cleared ? 30 : 31) << r << "," << c;
      if (!cleared) {
        EXPECT_EQ(Code(r, c), 'x') << r << "," << c;
      }
    }
  // The sample e, g and . at rows 14..21, columns 58, 66 and 73 (the last place held at 72).
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(ReadScreenText(14 + i, 51, 30), LettersRow({{'e', 57}, {'g', 65}, {'.', 72}}, i, 219).substr(50)) << i;
  for (int r : {5, 6, 7, 13}) EXPECT_EQ(ReadScreenText(r, 1, 80), std::string(80, ' '));
  EXPECT_EQ(Screen().cursorRow, 7);
  EXPECT_EQ(Screen().cursorCol, 1);
}

// A word typed at a cursor: its letters' pixels become BigChar in the form,
// blanks between them overwrite, cells after each row's last pixel are kept.
TEST_F(BigTextTest, WordAtTheCursorGoesIntoTheForm) {
  for (int r = 5; r <= 13; ++r) PutGridText(form.FormGrid, r, 1, std::string(200, 'x'));
  Grid before = form.FormGrid;
  mb.Type("Hi").Key(key::Enter);
  BigText(5, 10);
  for (int i = 0; i < 8; ++i) {
    std::string expected = GridRowText(before, 5 + i);
    std::string big = Trimmed(BigRow("Hi", i, 219));
    expected.replace(9, big.size(), big);
    EXPECT_EQ(GridRowText(form.FormGrid, 5 + i), expected) << i;
  }
  // The letters' bottom rows are empty: nothing of row 12 changed.
  EXPECT_EQ(form.FormGrid[12], before[12]);
  EXPECT_EQ(form.FormGrid[13], before[13]);
  EXPECT_EQ(form.FormGrid[5][10], 219);  // H's top left pixel
  EXPECT_EQ(form.FormGrid[5][11], 219);
  EXPECT_EQ(form.FormGrid[5][12], ' ');
}

TEST_F(BigTextTest, TypingPlacesBackspaceAndOtherKeys) {
  struct Case {
    const char* what;
    std::function<void(MemoryBackend&)> script;
    std::string places;  // the letters left in places 1..10
  } cases[] = {
      {"the eleventh letter lands in the tenth place",
       [](MemoryBackend& m) { m.Type("ABCDEFGHIJK"); }, "ABCDEFGHIK"},
      {"Backspace at the first place does nothing",
       [](MemoryBackend& m) { m.Key(key::Backspace).Type("A"); }, "A"},
      {"Backspace erases the letter before",
       [](MemoryBackend& m) { m.Type("AB").Key(key::Backspace).Type("C"); }, "AC"},
      {"Backspace from the tenth place erases the ninth",
       [](MemoryBackend& m) { m.Type("ABCDEFGHIJK").Key(key::Backspace); }, "ABCDEFGH K"},
      {"keys and clicks that are no letters change nothing",
       [](MemoryBackend& m) { m.Key(key::F2).Key(key::Left).Click(8, 3).Key(key::Ctrl('B')).Type("Z"); }, "Z"},
      {"a code above 127 is drawn from the upper half of the set",
       [](MemoryBackend& m) { m.Type("\xE1\xDB"); }, "\xE1\xDB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.script(mb);
    mb.Key(key::Enter);
    BigText(1, 1);
    for (int i = 0; i < 8; ++i) {
      std::string expected = Trimmed(BigRow(c.places, i, 219));
      expected.resize(200, ' ');
      EXPECT_EQ(GridRowText(form.FormGrid, 1 + i), expected) << i;
    }
  }
}

TEST_F(BigTextTest, CopyStopsAtTheFormsLastRowAndColumn200) {
  struct Case {
    const char* what;
    std::function<void(MemoryBackend&)> script;
    int row, col;
  } cases[] = {
      {"Esc copies nothing", [](MemoryBackend& m) { m.Type("AB").Key(key::Esc); }, 1, 1},
      {"Enter with nothing typed writes nothing", [](MemoryBackend& m) { m.Key(key::Enter); }, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (int r = 1; r <= 10; ++r) PutGridText(form.FormGrid, r, 1, std::string(200, 'x'));
    Grid before = form.FormGrid;
    c.script(mb);
    BigText(c.row, c.col);
    EXPECT_EQ(form.FormGrid, before);
  }

  // On the fifth-last row only five rows are copied; H fills its first seven.
  SetUp();
  mb.Type("H").Key(key::Enter);
  BigText(56, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(form.FormGrid[56 + i][1], 219) << i;
  EXPECT_EQ(GridRowText(form.FormGrid, 61), std::string(200, ' '));

  // Near the right edge the letters are cut at column 200.
  SetUp();
  mb.Type("HH").Key(key::Enter);
  BigText(1, 195);
  for (int i = 0; i < 8; ++i) {
    std::string big = BigRow("HH", i, 219).substr(0, 6);
    EXPECT_EQ(GridRowText(form.FormGrid, 1 + i).substr(194), big) << i;
    EXPECT_EQ(GridRowText(form.FormGrid, 1 + i).substr(0, 194), std::string(194, ' '));
  }
}

// F1 picks another character: the letters typed before and after it and the
// sample are drawn with it; the chooser's screen goes away.
TEST_F(BigTextTest, F1ChangesTheLetterCharacter) {
  FillScreen('x');
  mb.Type("A").Key(key::F1).Key(key::Right).Key(key::Enter).Type("B").Key(key::Enter);
  BigText(1, 1);
  EXPECT_EQ(bigText.BigChar, 196);
  for (int i = 0; i < 8; ++i) {
    std::string expected = Trimmed(BigRow("AB", i, 196));
    expected.resize(200, ' ');
    EXPECT_EQ(GridRowText(form.FormGrid, 1 + i), expected) << i;
  }
  EXPECT_EQ(ReadScreenText(1, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(ReadScreenText(24, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(Code(16, 59), 196);  // the sample e's left stroke

  // The character is kept for the next run; cancelling the chooser keeps it too.
  mb.Key(key::F1).Key(key::Esc).Type("C").Key(key::Enter);
  BigText(1, 1);
  EXPECT_EQ(bigText.BigChar, 196);
  EXPECT_EQ(form.FormGrid[3][1], 196);  // C's left stroke
}

// The dark shade (178, one row down and thirteen cells right in the
// chooser) picked after typing redraws the word in it, and the form gets it.
TEST_F(BigTextTest, ShadePickedAfterTypingDrawsTheWordInIt) {
  mb.Type("Hi").Key(key::F1).Key(key::Down);
  for (int i = 0; i < 13; ++i) mb.Key(key::Right);
  mb.Key(key::Enter).Key(key::Enter);
  BigText(1, 1);
  EXPECT_EQ(bigText.BigChar, 178);
  for (int i = 0; i < 8; ++i) {
    std::string expected = Trimmed(BigRow("Hi", i, 178));
    expected.resize(200, ' ');
    EXPECT_EQ(GridRowText(form.FormGrid, 1 + i), expected) << i;
  }
}

// Ctrl-B in the editor: the word lands at the cursor, the screen comes back,
// and undo takes it away again.
TEST_F(BigTextTest, CtrlBRunsFullScreenWithUndo) {
  PutGridText(form.FormGrid, 3, 1, "keep");
  mb.Key(key::Down).Key(key::Down).Key(key::Ctrl('B')).Type("L").Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(form.FormGrid[3][1], 219);
  EXPECT_EQ(form.FormGrid[3][2], 219);
  EXPECT_EQ(ed.LastCommand, key::Ctrl('B'));
  EXPECT_NE(ReadScreenText(4, 1, 80), std::string(80, '\xF0').substr(0, 35) + "Big!  Font" +
                                          std::string(35, '\xF0'));
  mb.Key(key::AltU);
  test::RunEditorPasses();
  EXPECT_EQ(GridRowText(form.FormGrid, 3).substr(0, 5), "keep ");
}

}  // namespace
