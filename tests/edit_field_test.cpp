// The field editor driven by scripted keys and clicks on the in-memory backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "console/widgets.h"

namespace {

// Runs the field editor against an in-memory console and checks the text, exit key, cursor and
// colours it leaves. A test first queues keys, clicks or a paste in mb, then calls Edit, which
// draws the starting text, sets the cursor shape, calls EditField and returns its in/out values in
// an EditResult. The script has to be queued first, because EditField reads its input inside that
// one call. Table tests start each case from a fresh backend, so no keys, screen cells or mouse
// state carry over.
constexpr int kRow = 5, kCol = 10;
constexpr int kExitColour = 7, kEditColour = 112;

// Outcome of one EditField call.
struct EditResult {
  std::string text;
  // used and key start at values that no test expects, so an output EditField fails to write shows
  // up as a mismatch. row and col start at the field's own place because a press outside the field
  // replaces them with the pointer's cell.
  int used = -1, key = -999, row = kRow, col = kCol, cursor = 0;
};

class EditFieldTest : public ::testing::Test {
 protected:
  // Table tests call this again for each case. mb is assigned in place, so the pointer that use
  // holds stays valid.
  void SetUp() override {
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
  }

  // Puts `text` on the screen at the field's place and edits it with the
  // script already in mb; `insertShape` starts with a tall cursor.
  EditResult Edit(std::string text, const std::string& exitKeys = "", int cursorOffset = 0,
                  int numericOnly = 0, int upperCase = 0, bool insertShape = false) {
    WriteText(kRow, kCol, 7, text);
    if (insertShape) SetCursorShape(0, 7);
    else SetCursorShape(6, 7);
    EditResult r;
    r.text = text;
    r.cursor = kCol + cursorOffset;
    EditField(exitKeys, r.text, r.used, r.key, numericOnly, upperCase, kExitColour,
              kEditColour, r.row, r.col, r.cursor);
    return r;
  }

  // Scripts a list of KeyCodes.
  void Keys(const std::vector<int>& keys) {
    for (int k : keys) mb.Key(k);
  }

  // mb is declared before use, so it exists when its address is registered and is still there when
  // use is destroyed.
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

// A table of key scripts over a five-character field.
struct KeyCase {
  const char* name;
  std::string start;
  // Counted from the field's first cell; it may lie outside the field, as 9 and -3 do in the
  // table, to show that the cursor is brought back in.
  int cursorOffset;
  std::vector<int> keys;
  std::string text;
  int key;
  int cursorOffsetAfter;
  bool insertShape = false;
};

// Offsets run from 0 to 4 in the five-cell field. End on "ab   " goes to 2, just after the b, but
// on "abcde" it stops at 4. At offset 4 typing leaves the cursor in place, so X and then Y give
// "abcdY". Alt-U brings back the text but not the cursor: after X and Y it stays at 2.
TEST_F(EditFieldTest, KeyTable) {
  using namespace key;
  const std::vector<KeyCase> cases = {
      {"enter keeps text", "ab   ", 0, {Enter}, "ab   ", Enter, 0},
      {"esc", "ab   ", 1, {Esc}, "ab   ", Esc, 1},
      {"end after last non-blank", "ab   ", 0, {End, Enter}, "ab   ", Enter, 2},
      {"end on full field is last position", "abcde", 0, {End, Enter}, "abcde", Enter, 4},
      {"end on blank field is first position", "     ", 3, {End, Enter}, "     ", Enter, 0},
      {"type at end", "ab   ", 0, {End, 'c', Enter}, "abc  ", Enter, 3},
      {"overwrite replaces", "abcde", 0, {'X', Enter}, "Xbcde", Enter, 1},
      {"insert on full field drops last", "abcde", 0, {'X', Enter}, "Xabcd", Enter, 1, true},
      {"ins toggles insert on", "abcde", 1, {Ins, 'X', Enter}, "aXbcd", Enter, 2},
      {"ins toggles insert off", "abcde", 1, {Ins, 'X', Enter}, "aXcde", Enter, 2, true},
      {"cursor stays on last position", "abcde", 4, {'X', 'Y', Enter}, "abcdY", Enter, 4},
      {"backspace at start does nothing", "abcde", 0, {Backspace, Enter}, "abcde", Enter, 0},
      {"backspace deletes left", "abcde", 2, {Backspace, Enter}, "acde ", Enter, 1},
      {"del closes up", "abcde", 1, {Del, Enter}, "acde ", Enter, 1},
      {"left stops at start", "abcde", 1, {Left, Left, Left, Enter}, "abcde", Enter, 0},
      {"right stops at end", "abcde", 3, {Right, Right, Right, Enter}, "abcde", Enter, 4},
      {"home", "abcde", 3, {Home, 'X', Enter}, "Xbcde", Enter, 1},
      {"ctrl-home blanks field", "abcde", 3, {CtrlHome, Enter}, "     ", Enter, 0},
      {"ctrl-end clears to end", "abcde", 2, {CtrlEnd, Enter}, "ab   ", Enter, 2},
      {"ctrl-end on last position does nothing", "abcde", 4, {CtrlEnd, Enter}, "abcde", Enter, 4},
      {"alt-u restores entry text", "abcde", 0, {'X', 'Y', Del, AltU, Enter}, "abcde", Enter, 2},
      {"cursor outside field moves in", "abcde", 9, {'X', Enter}, "abcdX", Enter, 4},
      {"cursor before field moves in", "abcde", -3, {'X', Enter}, "Xbcde", Enter, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest runs SetUp once for the whole test, so the loop repeats it for each case.
    SetUp();
    Keys(c.keys);
    EditResult r = Edit(c.start, "", c.cursorOffset, 0, 0, c.insertShape);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.cursor, kCol + c.cursorOffsetAfter);
    // Keys left in the script would mean that the field ended on an earlier key than the case
    // intends.
    EXPECT_TRUE(mb.ScriptDone());
  }
}

// used is the 1-based place of the last non-blank, with leading and inner blanks counted: in " a b
// " the b is the fourth cell. A blank field gives 0.
TEST_F(EditFieldTest, UsedIsLastNonBlank) {
  mb.Key(key::Enter);
  EXPECT_EQ(Edit("ab   ").used, 2);
  mb.Key(key::Enter);
  EXPECT_EQ(Edit(" a b ").used, 4);
  mb.Key(key::Enter);
  EXPECT_EQ(Edit("     ").used, 0);
}

// Each refused key rings the bell once: "8:30" keeps its digits and rings for
// the colon, so the user hears that it did not go in.
TEST_F(EditFieldTest, NumbersOnlyRefusesLettersWithTheBell) {
  mb.Type("x1-e$,q+").Key(key::Enter);
  EditResult r = Edit("      ", "", 0, /*numericOnly=*/1);
  EXPECT_EQ(r.text, "1-e$,+");
  EXPECT_EQ(mb.bells, 2);
  mb.Type("8:30").Key(key::Enter);
  EXPECT_EQ(Edit("     ", "", 0, /*numericOnly=*/1).text, "830  ");
  EXPECT_EQ(mb.bells, 3);
}

// In every field (dialogs, fill-out, typing on the form) a typed sharp s
// is written "ss", and a letter whose code is a printer-code marker is
// refused: the bell, and the bottom row names it until the next key.
TEST_F(EditFieldTest, SharpSAndMarkerLetters) {
  mb.Type("Wei\xE1 KG").Key(key::Enter);
  EXPECT_EQ(Edit("          ").text, "Weiss KG  ");
  EXPECT_EQ(mb.bells, 0);

  SetUp();
  for (int code = 224; code <= 243; ++code)
    if (code != 225) mb.Key(code);
  mb.Type("ok").Key(key::Enter);
  EXPECT_EQ(Edit("     ").text, "ok   ");
  EXPECT_EQ(mb.bells, 19);
  EXPECT_EQ(ReadScreenText(Screen().rows, 1, 80).find("is not taken"), std::string::npos)
      << "the note goes with the next key";

  SetUp();
  WriteText(Screen().rows, 1, 7, "status row");
  mb.Key(0xE6);
  try {
    Edit("     ");
  } catch (const ScriptEnd&) {
  }
  EXPECT_EQ(ReadScreenText(Screen().rows, 1, 80).rfind(
                " '\xE6' is not taken: its code is a printer-code marker", 0),
            0u);
}

TEST_F(EditFieldTest, CapitalsOnDisplayAndTyped) {
  // End puts the cursor after "ab", so c and 1 are appended. The text already in the field comes
  // back in capitals as well as the typed c.
  mb.Key(key::End).Type("c1").Key(key::Enter);
  EditResult r = Edit("ab     ", "", 0, 0, /*upperCase=*/1);
  EXPECT_EQ(r.text, "ABC1   ");
}

TEST_F(EditFieldTest, EmptyExitKeysIgnoresTabArrowsAndFunctionKeys) {
  Keys({key::Tab, key::ShiftTab, key::Up, key::Down, key::PgUp, key::PgDn, key::F1, key::F10,
        key::CtrlF1, key::Ctrl('C'), key::Enter});
  EditResult r = Edit("abc");
  EXPECT_EQ(r.key, key::Enter);
  EXPECT_EQ(r.text, "abc");
}

TEST_F(EditFieldTest, ExitKeysByCodeOrScanCode) {
  // The fill-out exit keys: Ctrl-C, Alt-C, F1, PgDn, Down, Up, PgUp, Tab,
  // Shift-Tab (and Ctrl-O), Ctrl-F9.
  const std::string exitKeys = std::string("\x03") + ".;QPHI" + "\x09\x0f" + char(102);
  // An exit character matches either a key's character or its scan code, and the result is the
  // negated number: ';' is 59, the scan code of F1, so F1 gives -59. Shift-Tab and Ctrl-O both
  // come back as -15, so a caller cannot tell them apart.
  const std::vector<std::pair<int, int>> cases = {
      {key::Ctrl('C'), -3},  {key::AltC, -46}, {key::F1, -59},    {key::PgDn, -81},
      {key::Down, -80},      {key::Up, -72},   {key::PgUp, -73},  {key::Tab, -9},
      {key::ShiftTab, -15},  {key::Ctrl('O'), -15}, {key::CtrlF1 - 8, -102},
  };
  for (auto [pressed, expected] : cases) {
    SCOPED_TRACE(pressed);
    SetUp();
    mb.Key(pressed);
    EXPECT_EQ(Edit("abc", exitKeys).key, expected);
  }
  // Named scan codes do not make the typed letters exit keys.
  SetUp();
  // H is 72 and P is 80, the scan codes of Up and Down in the exit list, yet as typed letters they
  // must go into the field.
  mb.Type("HP").Key(key::Enter);
  EditResult r = Edit("   ", exitKeys);
  EXPECT_EQ(r.key, key::Enter);
  EXPECT_EQ(r.text, "HP ");
}

TEST_F(EditFieldTest, ColoursWhileEditingAndOnExit) {
  mb.Key(key::Enter);
  Edit("abc");
  // A screen cell holds its colour in the high byte, so the shift by 8 leaves the attribute.
  for (int c = kCol; c < kCol + 3; ++c) EXPECT_EQ(Screen().At(kRow, c) >> 8, kExitColour);

  SetUp();
  mb.Key(key::Enter);
  WriteText(kRow, kCol, 7, "abc");
  std::string text = "abc";
  int used, k, row = kRow, col = kCol, cursor = kCol;
  // With exit colour 255 the field keeps the editing colour when it ends. The call is made
  // directly because Edit passes a fixed exit colour.
  EditField("", text, used, k, 0, 0, 255, kEditColour, row, col, cursor);
  for (int c = kCol; c < kCol + 3; ++c) EXPECT_EQ(Screen().At(kRow, c) >> 8, kEditColour);
}

TEST_F(EditFieldTest, CursorShapeRestored) {
  // Ins switches from inserting to overwriting during the edit, yet the caller's shape, 0 to 7,
  // must be back afterwards.
  mb.Key(key::Ins).Key(key::Enter);
  Edit("abc", "", 0, 0, 0, /*insertShape=*/true);
  int start, end;
  GetCursorShape(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 7);
}

// No key is scripted, so the call has to return before it reads input. The 77s and the cursor of
// 3, which is left of the field, show that no output is touched.
TEST_F(EditFieldTest, EmptyTextReturnsAtOnce) {
  std::string text;
  int used = 77, k = 77, row = kRow, col = kCol, cursor = 3;
  EditField("", text, used, k, 0, 0, 7, 112, row, col, cursor);
  EXPECT_EQ(used, 77);
  EXPECT_EQ(k, 77);
  EXPECT_EQ(cursor, 3);
}

TEST_F(EditFieldTest, LeftPressInsideMovesCursor) {
  // The press moves the cursor to offset 2, so X replaces the c; row and col still name the
  // field's start.
  mb.Click(kRow, kCol + 2).Type("X").Key(key::Enter);
  EditResult r = Edit("abcde");
  EXPECT_EQ(r.text, "abXde");
  EXPECT_EQ(r.key, key::Enter);
  EXPECT_EQ(r.row, kRow);
  EXPECT_EQ(r.col, kCol);
}

TEST_F(EditFieldTest, PressOutsideEndsWithPointerCell) {
  struct Case {
    int row, col, button, key;
  };
  // The field covers columns 10 to 14, so kCol + 5 is the first cell past it. A right press ends
  // the edit even inside the field.
  const std::vector<Case> cases = {
      {kRow, kCol + 5, kButtonLeft, key::MouseLeft},      // just past the field
      {kRow + 1, kCol, kButtonLeft, key::MouseLeft},      // row below
      {kRow, kCol + 1, kButtonRight, key::MouseRight},    // right press inside
      {12, 40, kButtonMiddle, key::MouseMiddle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetUp();
    mb.Click(c.row, c.col, c.button);
    EditResult r = Edit("abcde");
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.row, c.row);
    EXPECT_EQ(r.col, c.col);
    EXPECT_EQ(r.text, "abcde");
  }
}

// ---- a field with more room than cells on the screen ----------------------

// A field of 10 characters showing 4 cells at (kRow, kCol): what shows after
// each script, the text returned, and the bells for refused characters.
struct ScrollCase {
  const char* name;
  std::string start;
  std::vector<int> keys;
  std::string typed;          // typed after the keys, before Enter
  std::string shownWhileEditing;  // the 4 cells before Enter
  int cursorCol;              // cursor column before Enter
  std::string text;
  long bells;
  bool insertShape = false;
};

TEST_F(EditFieldTest, ScrollingFieldKeepsEveryTypedCharacter) {
  using namespace key;
  const std::vector<ScrollCase> cases = {
      {"typing scrolls the view", "          ", {}, "abcdef", "def ", kCol + 3, "abcdef    ", 0},
      {"the room is filled, then typing is refused", "          ", {}, "abcdefghijkl", "hij ",
       kCol + 3, "abcdefghij", 2},
      {"inserting into a full field is refused", "abcdefghij", {Home}, "X", "abcd", kCol,
       "abcdefghij", 1, true},
      {"insert shifts the rest while there is room", "abcdefgh  ", {Home}, "XY", "XYab",
       kCol + 2, "XYabcdefgh", 0, true},
      {"end goes past a full field's last character", "abcdefghij", {End}, "", "hij ",
       kCol + 3, "abcdefghij", 0},
      {"home shows the start again", "abcdefghij", {End, Home}, "", "abcd", kCol, "abcdefghij", 0},
      {"left at the view's edge scrolls back", "abcdefghij", {End, Left, Left, Left, Left}, "",
       "ghij", kCol, "abcdefghij", 0},
      {"deleting at the end slides the view back", "abcdefghij", {End, Backspace, Backspace},
       "", "fgh ", kCol + 3, "abcdefgh  ", 0},
      {"ctrl-end clears from the cursor to the room's end", "abcdefghij", {Right, Right, CtrlEnd},
       "", "ab  ", kCol + 2, "ab        ", 0},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Keys(c.keys);
    mb.Type(c.typed);
    if (c.insertShape) SetCursorShape(0, 7);
    else SetCursorShape(6, 7);
    WriteText(kRow, kCol, 7, c.start.substr(0, 4) + "##");
    std::string text = c.start;
    int used = 0, k = 0, row = kRow, col = kCol, cursor = kCol;
    try {
      EditScrollingField("", text, 4, used, k, 0, 0, kExitColour, kEditColour, row, col, cursor);
      ADD_FAILURE() << "the script should end inside the field";
    } catch (const ScriptEnd&) {
    }
    EXPECT_EQ(ReadScreenText(kRow, kCol, 4), c.shownWhileEditing);
    EXPECT_EQ(ReadScreenText(kRow, kCol + 4, 2), "##");  // nothing beyond the 4 cells
    EXPECT_EQ(Screen().cursorCol, c.cursorCol);
    EXPECT_EQ(mb.bells, c.bells);

    // The same script with Enter: the whole text comes back, the field shows its start.
    SetUp();
    Keys(c.keys);
    mb.Type(c.typed).Key(Enter);
    if (c.insertShape) SetCursorShape(0, 7);
    else SetCursorShape(6, 7);
    text = c.start;
    cursor = kCol;
    EditScrollingField("", text, 4, used, k, 0, 0, kExitColour, kEditColour, row, col, cursor);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(k, Enter);
    EXPECT_EQ(ReadScreenText(kRow, kCol, 4), c.text.substr(0, 4));
    EXPECT_EQ(Screen().At(kRow, kCol) >> 8, kExitColour);
  }
}

// A click in a scrolled field puts the cursor on the character shown there.
TEST_F(EditFieldTest, ClickInScrolledFieldHitsTheShownCharacter) {
  mb.Key(key::End).Click(kRow, kCol + 1).Type("X").Key(key::Enter);
  std::string text = "abcdefghij";
  int used = 0, k = 0, row = kRow, col = kCol, cursor = kCol;
  EditScrollingField("", text, 4, used, k, 0, 0, kExitColour, kEditColour, row, col, cursor);
  EXPECT_EQ(text, "abcdefghXj");  // the view showed "hij " from h at kCol
  EXPECT_EQ(used, 10);
}

}  // namespace

namespace {

// A field takes pasted text as typed text, but only the paste's first line;
// keys typed after the paste are read as usual.
TEST_F(EditFieldTest, PasteTakesTheFirstLine) {
  // In the long case 0 to 7 fill the eight cells, 8 and 9 overwrite the last one, and so does the
  // typed z. A line break in the paste does not act as Enter, since z is still read into the
  // field.
  struct Case { const char* what; std::string pasted; std::string want; } cases[] = {
      {"one line", "abc", "abcz    "},
      {"several lines", "ab\ncd\nef", "abz     "},
      {"starting with a line break", "\nxy", "z       "},
      {"longer than the field", "0123456789", "0123456z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
    mb.Paste(c.pasted).Type("z").Key(key::Enter);
    EditResult r = Edit("        ");
    EXPECT_EQ(r.text, c.want);
    EXPECT_EQ(r.key, key::Enter);
  }
}

}  // namespace
