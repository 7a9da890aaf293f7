// The dialog engine driven by scripted keys and mouse events on the
// in-memory backend: layout, focus order, radio groups, fields, the list,
// cancel restore and the modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/catalogue.h"
#include "dialogs/dialog.h"

namespace {

const std::string kOK = "\xB3 OK \xB3", kCancel = "\xB3 Cancel \xB3";

struct Outcome {
  int result = -99;
  DialogValues values;
  int mode = -99;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    MouseReset();
  }

  // Runs `script` with `values` and the events already in mb.
  Outcome Run(DialogScript script, DialogValues values, const ListItems& items = {},
              int mode = kDialogRun) {
    Outcome o;
    o.values = std::move(values);
    o.mode = mode;
    int style = 0, box = 0;
    RunDialog(o.result, script, o.values, items, 0, style, box, 112, o.mode);
    return o;
  }

  // Character and attribute of a cell of the screen as last shown.
  int Char(int row, int col) const { return mb.LastPresented().At(row, col) & 0xFF; }
  int Attr(int row, int col) const { return mb.LastPresented().At(row, col) >> 8; }
  std::string Text(int row, int col, int length) const {
    std::string s;
    for (int c = col; c < col + length; ++c) s.push_back(static_cast<char>(Char(row, c)));
    return s;
  }

  MemoryBackend mb;
  ScopedBackend use{&mb};
};

// ---- layout -------------------------------------------------------------

// The "just a moment" notice (shown only): a single-button box of 29 x 8
// centred on a 25-line screen, with block frame, shadow and separator.
TEST_F(DialogTest, ShownOnlyBoxFollowsLayoutRules) {
  DialogValues values;
  int number = 29;
  ShowDialog(number, values);
  EXPECT_EQ(number, 1);
  const ScreenModel& s = Screen();
  auto ch = [&](int r, int c) { return s.At(r, c) & 0xFF; };
  auto at = [&](int r, int c) { return s.At(r, c) >> 8; };
  // top 9, left 26, bottom 16, right 55
  EXPECT_EQ(ch(9, 26), 219);
  EXPECT_EQ(ch(9, 40), 223);
  EXPECT_EQ(at(9, 40), 127);
  EXPECT_EQ(ch(9, 55), 220);
  EXPECT_EQ(at(9, 55), 120);
  EXPECT_EQ(ch(12, 26), 219);
  EXPECT_EQ(at(12, 26), 127);
  EXPECT_EQ(at(12, 55), 120);
  EXPECT_EQ(ch(16, 26), 223);
  EXPECT_EQ(ch(16, 40), 220);
  EXPECT_EQ(at(16, 40), 120);
  for (int c = 27; c <= 54; ++c) {
    EXPECT_EQ(ch(14, c), 196) << c;
    EXPECT_EQ(at(14, c), 127) << c;
  }
  EXPECT_EQ(ch(14, 26), 219);
  // shadow: the row below and two columns on the right
  for (int c = 28; c <= 57; ++c) EXPECT_EQ(at(17, c), 8) << c;
  for (int r = 10; r <= 17; ++r) {
    EXPECT_EQ(at(r, 56), 8) << r;
    EXPECT_EQ(at(r, 57), 8) << r;
  }
  EXPECT_EQ(at(9, 56), 0);
  EXPECT_EQ(at(17, 27), 0);
  // body text at left + 3 on the fourth body row
  std::string row12;
  for (int c = 29; c < 29 + 23; ++c) row12.push_back(static_cast<char>(ch(12, c)));
  EXPECT_EQ(row12, "     Working . . .     ");
  EXPECT_EQ(at(12, 29), 112);
  // the button row loses its first character: gap 3, button from column 29
  std::string row15;
  for (int c = 27; c <= 53; ++c) row15.push_back(static_cast<char>(ch(15, c)));
  EXPECT_EQ(row15, "  \xB3 just a moment please \xB3 ");
}

// The print options dialog as it waits in its first field: field frame and
// position, radio marks, check boxes, default button colours.
TEST_F(DialogTest, PrintOptionsLayout) {
  mb.Key(key::Esc);
  DialogValues values;
  int number = 10;
  ShowDialog(number, values);
  EXPECT_EQ(number, -1);
  // box rows 1..24, columns 15..65
  EXPECT_EQ(Char(1, 15), 219);
  EXPECT_EQ(Char(24, 65), 219);
  EXPECT_EQ(Text(1, 33, 15), " Print Options ");
  EXPECT_EQ(Text(3, 17, 30), " Print how many copies (1-99)?");
  // field of width 2 at row 5, column 40, framed by a single line
  EXPECT_EQ(Text(4, 39, 4), "\xDA\xC4\xC4\xBF");
  EXPECT_EQ(Text(5, 39, 4), "\xB3" "1 \xB3");
  EXPECT_EQ(Text(6, 39, 4), "\xC0\xC4\xC4\xD9");
  EXPECT_EQ(Attr(5, 40), 15);  // being edited
  EXPECT_EQ(Attr(4, 39), 127);
  EXPECT_EQ(Attr(6, 42), 120);
  EXPECT_EQ(Text(7, 18, 14), "Which printer?");
  EXPECT_EQ(Text(8, 18, 9), "(\x07) Laser");
  EXPECT_EQ(Text(9, 18, 12), "( ) Epson LQ");
  EXPECT_EQ(Text(14, 18, 23), "( ) PDF form (fillable)");
  EXPECT_EQ(Text(16, 18, 8), "(\x07) LPT1");
  EXPECT_EQ(Text(20, 18, 43), "[ ] Print as Overlay (A-E & Formulas only)?");
  EXPECT_EQ(Text(21, 18, 44), "[ ] If Overlay, print alignment dot & pause?");
  // buttons: gap 11, OK at 27, Cancel at 44; OK is the default button
  EXPECT_EQ(Text(23, 27, 6), kOK);
  EXPECT_EQ(Text(23, 44, 10), kCancel);
  EXPECT_EQ(Attr(23, 27), 112);
  EXPECT_EQ(Attr(23, 28), 7);
  EXPECT_EQ(Attr(23, 31), 7);
  EXPECT_EQ(Attr(23, 32), 112);
  EXPECT_EQ(Attr(23, 45), 112);
}

// Without a colour display the frame is a single line in black on grey.
TEST(DialogMonochrome, SingleLineFrame) {
  MemoryBackend mb(25, false);
  ScopedBackend use(&mb);
  ResetConsole();
  MouseReset();
  DialogValues values;
  int number = 29;
  ShowDialog(number, values);
  const ScreenModel& s = Screen();
  EXPECT_EQ(s.At(9, 26) & 0xFF, 218);
  EXPECT_EQ(s.At(9, 40) & 0xFF, 196);
  EXPECT_EQ(s.At(16, 55) & 0xFF, 217);
  EXPECT_EQ(s.At(12, 55) >> 8, 112);
}

// ---- keys, focus and radio groups ----------------------------------------

// Two buttons, a radio group of three (middle selected), a check box, a field.
DialogScript FocusScript() {
  return {" Test ", kOK, kCancel, "( ) One", "( ) Two", "( ) Three", "[ ] Check", "{5} Name"};
}
DialogValues FocusValues() { return {"", "", "", "", RadioMark, "", "", "ab"}; }

struct KeyCase {
  const char* name;
  std::vector<int> keys;
  int result;
  DialogValues values;  // elements 3..7 expected on return
};

TEST_F(DialogTest, KeyboardFocusAndRadioGroups) {
  const std::string M = RadioMark;
  const KeyCase cases[] = {
      {"right selects the previous radio, up stops at the first",
       {key::Right, key::Up, key::Tab, ' ', key::Enter, 'Z', key::Enter, key::Enter},
       1, {M, "", "", "X", "Zab  "}},
      {"left selects the next radio", {key::Left, key::Enter, key::Enter, key::Enter, key::Enter},
       1, {"", "", M, "", "ab   "}},
      {"down at the last radio stays", {key::Down, key::Down, key::Down, key::Enter, key::Enter,
        key::Enter, key::Enter}, 1, {"", "", M, "", "ab   "}},
      {"shift-tab from the check box passes over the group",
       {key::Tab, key::ShiftTab, key::ShiftTab, key::Enter}, 1, {"", M, "", "", "ab   "}},
      {"shift-tab from inside the group goes to the button before it",
       {key::ShiftTab, key::Enter}, -1, {"", M, "", "", "ab"}},
      {"pgdn and pgup move like tab and shift-tab",
       {key::PgDn, key::PgUp, key::PgUp, key::Space}, 1, {"", M, "", "", "ab   "}},
      {"space on a radio does nothing", {' ', key::Tab, key::Tab, key::Enter, key::Enter},
       1, {"", M, "", "", "ab   "}},
      {"escape after changes restores every value",
       {key::Left, key::Tab, ' ', key::Tab, 'x', 'y', key::Esc}, -1, {"", M, "", "", "ab"}},
      {"enter on the cancel button cancels",
       {key::Tab, key::Tab, key::Enter, key::Tab, key::Enter}, -1, {"", M, "", "", "ab"}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
    for (int k : c.keys) mb.Key(k);
    Outcome o = Run(FocusScript(), FocusValues());
    EXPECT_EQ(o.result, c.result);
    ASSERT_EQ(o.values.size(), 8u);
    for (int i = 3; i <= 7; ++i) EXPECT_EQ(o.values[i], c.values[i - 3]) << "element " << i;
    EXPECT_EQ(o.mode, 0);
  }
}

// With only text in the body the focus starts on button 1 and Tab cycles
// through the buttons.
TEST_F(DialogTest, TabCyclesButtonsWithoutControls) {
  const DialogScript script = {"", "\xB3 A \xB3", "\xB3 B \xB3", "\xB3 C \xB3", "Just text"};
  struct {
    int tabs, result;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {5, 3}};
  for (auto c : cases) {
    mb = MemoryBackend();
    ResetConsole();
    for (int i = 0; i < c.tabs; ++i) mb.Key(key::Tab);
    mb.Key(key::Enter);
    Outcome o = Run(script, {});
    EXPECT_EQ(o.result, c.result) << c.tabs << " tabs";
  }
}

// Field defaults are cut or padded to the width; numbers-only prefixes
// refuse letters; cancel gives back the default as passed.
TEST_F(DialogTest, FieldWidthsAndNumbersOnly) {
  struct {
    const char* line;
    std::string value;
    std::string typed;
    int lastKey;
    int result;
    std::string expected;
  } cases[] = {
      {"{4} Field", "abcdefg", "", key::Enter, 1, "abcd"},
      {"{4} Field", "ab", "", key::Enter, 1, "ab  "},
      {"{4} Field", "abcdefg", "zz", key::Esc, -1, "abcdefg"},
      {"{#04} Number", "", "a1b2", key::Enter, 1, "12  "},
      {"~#03~ Inline: ", "", "x9-", key::Enter, 1, "9- "},
      {"~10~ Name/Title: ", "Total", "My ", key::Enter, 1, "My Total  "},
      // A field that holds more than it shows: padded to what it holds,
      // and typing past the cells scrolls instead of overwriting.
      {"{4:8} Long", "ab", "", key::Enter, 1, "ab      "},
      {"{4:8} Long", "", "abcdefghij", key::Enter, 1, "abcdefgh"},
      {"{#04:6} Number", "", "1234567", key::Enter, 1, "123456"},
      {"{4:8} Long", "abcdefghijk", "zz", key::Esc, -1, "abcdefghijk"},
      {"{4:x} Not a field", "", "", key::Enter, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    mb = MemoryBackend();
    ResetConsole();
    mb.Type(c.typed).Key(c.lastKey);
    if (c.lastKey == key::Enter) mb.Key(key::Enter);
    Outcome o = Run({"", kOK, kCancel, c.line}, {"", "", "", c.value});
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.values[3], c.expected);
  }
}

// The inline field stands right after its label inside a frame; a one-character
// field gets a three-wide frame with the field in its middle.
TEST_F(DialogTest, InlineFieldFrames) {
  mb.Key(key::Esc);
  Run({"", kOK, kCancel, " ", "~1~ Decimal Places:    ", " ", "~10~ Name/Title: "},
      {"", "", "", "", "2", "", "Sum"});
  // h = 4 + 1 + 2 + 1 + 2 = 10, w = max(20 + 1 + 4, 13 + 10 + 4, 20 + 6) = 27:
  // top 8, left 27; line 4 on row 10, line 6 on row 13
  const int left = 27;
  EXPECT_EQ(Text(10, left + 2, 20), " Decimal Places:    ");
  const int frame1 = left + 2 + 20;
  EXPECT_EQ(Text(9, frame1, 5), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Text(10, frame1, 5), "\xB3 2 \xB3");
  EXPECT_EQ(Text(11, frame1, 5), "\xC0\xC4\xC4\xC4\xD9");
  const int frame2 = left + 2 + 13;
  EXPECT_EQ(Text(13, frame2, 12), "\xB3Sum       \xB3");
  EXPECT_EQ(Text(12, frame2, 1), "\xDA");
}

// ---- mouse ------------------------------------------------------------------

// FocusScript geometry: box rows 7..18, columns 30..50; OK 32..37 and Cancel
// 39..48 on row 17; radios on rows 8..10 and the check box on row 11 with
// their marks in column 34; the field on row 14, columns 39..43.
TEST_F(DialogTest, MouseOnButtonsChecksRadiosAndFields) {
  const std::string M = RadioMark;
  struct MouseCase {
    const char* name;
    void (*script)(MemoryBackend&);
    int result;
    DialogValues values;
  };
  const MouseCase cases[] = {
      {"click on OK", [](MemoryBackend& m) { m.Click(17, 33); }, 1, {"", M, "", "", "ab   "}},
      {"click on Cancel cancels", [](MemoryBackend& m) { m.Key(key::Left).Click(17, 45); }, -1,
       {"", M, "", "", "ab"}},
      {"right button acts like the left one", [](MemoryBackend& m) { m.Click(17, 36, kButtonRight); },
       1, {"", M, "", "", "ab   "}},
      {"check box toggles on release",
       [](MemoryBackend& m) { m.MouseDown(11, 36).MouseUp(11, 36).Click(17, 33); }, 1,
       {"", M, "", "X", "ab   "}},
      {"press on a radio selects it", [](MemoryBackend& m) { m.Click(10, 40).Click(17, 33); }, 1,
       {"", "", M, "", "ab   "}},
      {"press in a field edits at the pressed column",
       [](MemoryBackend& m) { m.Click(14, 41).Type("Q").Key(key::Enter).Key(key::Enter); }, 1,
       {"", M, "", "", "abQ  "}},
      {"click on OK from inside a field",
       [](MemoryBackend& m) { m.Key(key::Tab).Key(key::Tab).Type("z").Click(17, 33); }, 1,
       {"", M, "", "", "zab  "}},
      {"click on nothing keeps the field",
       [](MemoryBackend& m) { m.Click(14, 40).Click(3, 3).Type("k").Key(key::Enter).Key(key::Enter); },
       1, {"", M, "", "", "akb  "}},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
    c.script(mb);
    Outcome o = Run(FocusScript(), FocusValues());
    EXPECT_EQ(o.result, c.result);
    for (int i = 3; i <= 7; ++i) EXPECT_EQ(o.values[i], c.values[i - 3]) << "element " << i;
  }
}

// A pressed button shows in white on black until the mouse button is let go.
TEST_F(DialogTest, PressedButtonShowsWhite) {
  mb.MouseDown(17, 33).MouseMove(17, 34);
  EXPECT_THROW(Run(FocusScript(), FocusValues()), ScriptEnd);
  EXPECT_EQ(Attr(17, 33), 15);
  EXPECT_EQ(Attr(17, 36), 15);
}

// ---- the list ----------------------------------------------------------------

// A check box and a three-row list of five items: box rows 8..18, columns
// 29..52; items at rows 12..14 from column 44, scroll bar on row 15.
DialogScript ListScript() { return {"", kOK, kCancel, "[ ] Flag", "|3|Pick"}; }
ListItems Fruit() { return {"", " Apple ", " Banana", " Cherry", " Date  ", " Elder "}; }

TEST_F(DialogTest, ListLayout) {
  mb.Key(key::Esc);
  Run(ListScript(), {}, Fruit(), kDialogListEnds);
  EXPECT_EQ(Text(10, 43, 4), "Pick");
  EXPECT_EQ(Text(11, 43, 9), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Text(12, 43, 9), "\xB3 Apple \xB3");
  EXPECT_EQ(Text(14, 44, 7), " Cherry");
  EXPECT_EQ(Text(15, 43, 9), "\xC0\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xD9");
  EXPECT_EQ(Attr(15, 45), 120);
  EXPECT_EQ(Attr(12, 44), 112);  // no highlight without the focus
  EXPECT_EQ(Text(9, 32, 8), "[ ] Flag");
}

TEST_F(DialogTest, ListChoices) {
  struct ListCase {
    const char* name;
    void (*script)(MemoryBackend&);
    int result;
    std::string flag, chosen;
  };
  const ListCase cases[] = {
      {"enter chooses and presses OK",
       [](MemoryBackend& m) { m.Key(key::Tab).Key(key::Down).Key(key::Enter); }, 1, "", " Banana"},
      {"space chooses too", [](MemoryBackend& m) { m.Key(key::Tab).Key(' '); }, 1, "", " Apple "},
      {"type-ahead finds the next item by its first letter",
       [](MemoryBackend& m) { m.Key(key::Tab).Type("d").Key(key::Enter); }, 1, "", " Date  "},
      {"type-ahead wraps to the first match",
       [](MemoryBackend& m) { m.Key(key::Tab).Type("cc").Key(key::Enter); }, 1, "", " Cherry"},
      {"type-ahead without a match goes to item 1",
       [](MemoryBackend& m) { m.Key(key::Tab).Type("dz").Key(key::Enter); }, 1, "", " Apple "},
      {"keys the list ignores", [](MemoryBackend& m) {
         m.Key(key::Tab).Key(key::Down).Key(key::Home).Key(key::PgDn).Key(key::F1).Key(key::Enter);
       }, 1, "", " Banana"},
      {"tab leaves the list unchosen",
       [](MemoryBackend& m) { m.Key(key::Tab).Key(key::Down).Key(key::Tab).Key(key::Enter); }, 1, "", ""},
      {"shift-tab goes back to the check box",
       [](MemoryBackend& m) { m.Key(key::Tab).Key(key::ShiftTab).Key(' ').Key(key::Esc); }, -1, "", ""},
      {"double click on an item chooses it and ends the dialog",
       [](MemoryBackend& m) { m.Click(13, 46).MouseMove(13, 46).Click(13, 46); }, 1, "", " Banana"},
      {"two slow clicks only select",
       [](MemoryBackend& m) {
         m.Click(13, 46).MouseMove(13, 46).Wait(9).Click(14, 46).Key(key::Enter);
       }, 1, "", " Cherry"},
      {"scroll bar right of the middle moves three columns forward",
       [](MemoryBackend& m) { m.Key(key::Tab).Click(15, 50).Key(key::Enter); }, 1, "", " Elder "},
      {"scroll bar left of the middle moves back",
       [](MemoryBackend& m) {
         m.Key(key::Tab).Key(key::Down).Key(key::Down).Key(key::Down).Click(15, 44).Key(key::Enter);
       }, 1, "", " Apple "},
      {"click on the check box from the list",
       [](MemoryBackend& m) { m.Key(key::Tab).Click(9, 33).Click(17, 33); }, 1, "X", ""},
      {"escape in the list cancels",
       [](MemoryBackend& m) { m.Key(' ').Key(key::Tab).Key(key::Down).Key(key::Esc); }, -1, "", ""},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
    c.script(mb);
    Outcome o = Run(ListScript(), {}, Fruit(), kDialogListEnds);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.values[3], c.flag);
    EXPECT_EQ(o.values[4], c.chosen);
    EXPECT_EQ(o.mode, 0);
  }
}

// A click on an empty slot below the last item gives the list the focus
// without making any item current: box rows 7..19, items on rows 11..15 from
// column 44.
TEST_F(DialogTest, ClickBelowTheLastItemKeepsTheCurrentItem) {
  mb.Click(15, 46).Key(key::Enter);
  Outcome o = Run({"", kOK, kCancel, "[ ] Flag", "|5|Pick"}, {},
                  {"", " Apple ", " Banana", " Cherry"}, kDialogListEnds);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.values[4], " Apple ");
}

// ---- modes ---------------------------------------------------------------------

TEST_F(DialogTest, RunRestoresScreenAndShowOnlyLeavesBox) {
  WriteText(12, 1, 30, std::string(80, 'x'));
  const ScreenModel before = Screen();
  mb.Key(key::Enter);
  Outcome run = Run({"", kOK, "Hello"}, {});
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.mode, 0);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(Screen().At(r, c), before.At(r, c)) << r << "," << c;

  Outcome shown = Run({"", kOK, "Hello"}, {}, {}, kDialogShowOnly);
  EXPECT_EQ(shown.result, 1);
  EXPECT_EQ(shown.mode, kDialogShowOnly);
  EXPECT_NE(Screen().At(12, 40), before.At(12, 40));
}

// Values shorter than the script are grown rather than read past their end.
TEST_F(DialogTest, ShortValuesArrayIsGrown) {
  mb.Key(key::Enter).Key(key::Enter).Key(key::Enter);
  Outcome o = Run({"", kOK, "[ ] A", "{3} B"}, {});
  EXPECT_EQ(o.result, 1);
  ASSERT_EQ(o.values.size(), 4u);
  EXPECT_EQ(o.values[3], "   ");
}

}  // namespace
