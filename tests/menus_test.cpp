// The screen frame and the pull-down menus over the shipped screen library,
// driven by scripted keys and mouse presses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "model/editor_state.h"
#include "dialogs/menus.h"
#include "model/program_state.h"

namespace {

// Outcome of one PullDownMenu call.
struct MenuResult {
  // Item and command start at -1, so a call that fails to set them can't be mistaken for a menu
  // left without a choice, which gives 0 for both.
  int menu, item = -1, command = -1;
};

// Fixture that runs the menus on a scripted backend. A test queues keys and mouse events in mb
// first, then calls Open, which reads them until the menu closes; a script that runs out earlier
// throws ScriptEnd.
class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shipped library is found in the build tree's data directory.
    ASSERT_EQ(chdir(COBALT_BUILD_DATA_DIR), 0);
    // Resetting the console leaves it without a mouse, so MouseReset must come after it or the
    // scripted presses would be skipped.
    ResetConsole();
    MouseReset();
    // The editor state is global. It is renewed before the clear, which takes its colour from it.
    ed = EditorState();
    ClearScreen(ed.NormalColour);
  }

  MenuResult Open(int menu) {
    MenuResult r{menu};
    // The call takes all three fields by reference: menu goes in as the menu to open and comes
    // back as the one that was open last.
    PullDownMenu(r.menu, r.item, r.command);
    return r;
  }

  MemoryBackend mb;
  // Declared after mb because it keeps a pointer to it; members are destroyed in reverse order, so
  // the backend outlives its use.
  ScopedBackend use{&mb};
};

TEST_F(MenusTest, FrameLines) {
  // The argument is the last row above the bottom bar: 23 puts the bar on row 24 and the key line
  // on row 25, and 41 below puts them on rows 42 and 43.
  DrawScreenFrame(23);
  EXPECT_EQ(ReadScreenText(1, 1, 80), kMenuBarText);
  // A screen cell holds the colour in the high byte and the character in the low byte, hence the
  // shifts by 8.
  EXPECT_EQ(Screen().At(1, 40) >> 8, 112);
  EXPECT_EQ(Screen().At(2, 1), (112 << 8) | 24);
  EXPECT_EQ(Screen().At(2, 80), (112 << 8) | 24);
  EXPECT_EQ(Screen().At(2, 2), (ed.NormalColour << 8) | 196);
  EXPECT_EQ(Screen().At(2, 34), (ed.NormalColour << 8) | 196);
  EXPECT_EQ(ReadScreenText(2, 35, 12), std::string(12, ' '));
  for (int c = 35; c <= 46; ++c) EXPECT_EQ(Screen().At(2, c) >> 8, 112);
  EXPECT_EQ(Screen().At(2, 47), (ed.NormalColour << 8) | 196);
  EXPECT_EQ(ReadScreenText(24, 1, 2), "\x19\x1b");
  EXPECT_EQ(ReadScreenText(24, 79, 2), "\x1a\x19");
  EXPECT_EQ(ReadScreenText(24, 3, 76), std::string(76, '\xB1'));
  EXPECT_EQ(Screen().At(24, 40) >> 8, 2);
  // The key text is 25 characters long and starts in column 26, so 25 + 25 + 30 fills the 80
  // columns.
  EXPECT_EQ(ReadScreenText(25, 1, 80),
            std::string(25, ' ') + "F9=< >  F10=< > '/'=Menus" + std::string(30, ' '));
  EXPECT_EQ(Screen().At(25, 80) >> 8, 112);

  ASSERT_EQ(SetScreenLines(43), 43);
  DrawScreenFrame(41);
  EXPECT_EQ(ReadScreenText(42, 1, 2), "\x19\x1b");
  EXPECT_EQ(ReadScreenText(43, 26, 6), "F9=< >");
}

// Key scripts and what the menu gives back.
struct KeyCase {
  const char* name;
  int menu;
  std::vector<int> keys;
  int menuAfter, item, command;
};

TEST_F(MenusTest, KeyScripts) {
  using namespace key;
  // Commands are key codes, so choosing an item gives the same value as its shortcut: -60 is F2
  // and -59 is F1. Hot letters move the highlight among the items that share the letter. File has
  // "SSLLPNRQ", so P goes to item 5 and Down then to item 6. Menu numbers outside 1 to 8 open menu
  // 1.
  const std::vector<KeyCase> cases = {
      {"enter takes item 1", 1, {Enter}, 1, 1, -60},
      {"S twice highlights item 2, the quick save", 1, {'S', 'S', Enter}, 1, 2, key::CtrlS},
      {"S three times is back on item 1", 1, {'S', 'S', 'S', Enter}, 1, 1, -60},
      {"small letters count", 1, {'s', 's', Enter}, 1, 2, key::CtrlS},
      {"a letter that is no hot letter changes nothing", 1, {'X', Enter}, 1, 1, -60},
      {"a hot letter only moves the highlight", 1, {'P', Down, Enter}, 1, 6, -65},
      {"R finds printer codes", 1, {'R', Enter}, 1, 7, -66},
      {"Q quits", 1, {'Q', Enter}, 1, 8, -27},
      {"up on the first item wraps to the last", 1, {Up, Enter}, 1, 8, -27},
      {"down on the last item wraps to the first", 1, {End, Down, Enter}, 1, 1, -60},
      {"home and end", 2, {End, Home, Down, Enter}, 2, 2, -32},
      {"right in help opens file", 8, {Right, Enter}, 1, 1, -60},
      {"left in file opens help", 1, {Left, Enter}, 8, 1, -59},
      {"a new menu starts on item 1", 1, {Down, Down, Right, Enter}, 2, 1, -38},
      {"esc chooses nothing", 3, {Down, Esc}, 3, 0, 0},
      {"options item 1", 7, {Enter}, 7, 1, -24},
      {"options item 4 is the same command", 7, {'S', Enter}, 7, 4, -24},
      {"companion program", 7, {'R', 'R', Enter}, 7, 7, -250},
      {"fill out item 3 fills from a data file", 6, {'E', Enter}, 6, 3, -251},
      {"block centre is ctrl-c", 3, {'C', 'C', Enter}, 3, 5, -5003},
      {"math evaluate", 5, {'E', 'E', Enter}, 5, 3, -5102},
      {"text/edit delete column", 4, {'D', 'D', Enter}, 4, 6, -5024},
      {"menu 0 opens file", 0, {Enter}, 1, 1, -60},
      {"menu 9 opens file", 9, {Enter}, 1, 1, -60},
      {"ctrl keys change nothing", 1, {CtrlEnd, Ctrl('S'), Enter}, 1, 1, -60},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs again for each case, since the fixture does it once per test and the previous case has
    // left its marks on the screen and the state.
    SetUp();
    for (int k : c.keys) mb.Key(k);
    MenuResult r = Open(c.menu);
    EXPECT_EQ(r.menu, c.menuAfter);
    EXPECT_EQ(r.item, c.item);
    EXPECT_EQ(r.command, c.command);
    // Keys left over would mean that the menu closed sooner than the case expects.
    EXPECT_TRUE(mb.ScriptDone());
    // Assigns a fresh backend into the same object, so the pointer held by "use" stays valid.
    mb = MemoryBackend();
  }
}

TEST_F(MenusTest, EveryHelpItemIsF1WithItsNumber) {
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    SetUp();
    // Item k is reached with k - 1 presses of Down, so item 1 needs none. The command is F1
    // throughout, and the item number is what tells the help topics apart.
    for (int i = 1; i < k; ++i) mb.Key(key::Down);
    mb.Key(key::Enter);
    MenuResult r = Open(8);
    EXPECT_EQ(r.item, k);
    EXPECT_EQ(r.command, key::F1);
    mb = MemoryBackend();
  }
}

TEST_F(MenusTest, ScreenAndCursorPutBack) {
  DrawScreenFrame(23);
  WriteText(10, 5, 30, "form text under the menu");
  LocateCursor(12, 33);
  ShowCursor(false);
  // A copy by value, taken before the menu draws, to compare with afterwards.
  ScreenModel before = Screen();
  // Goes through menus 1, 2 and 3 before leaving, so what the earlier menus covered must be put
  // back too.
  mb.Key(key::Right).Key(key::Right).Key(key::Esc);
  Open(1);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(Screen().At(r, c), before.At(r, c)) << r << "," << c;
  EXPECT_EQ(Screen().cursorRow, 12);
  EXPECT_EQ(Screen().cursorCol, 33);
  // The cursor was hidden before the call and is visible after it: its place is restored, its
  // visibility is not.
  EXPECT_TRUE(Screen().cursorVisible);
  EXPECT_FALSE(Screen().pointerVisible);
}

TEST_F(MenusTest, OpenMenuShowsShadowAndHighlight) {
  DrawScreenFrame(23);
  mb.Key(key::Down);  // then the script ends with the menu on the screen
  // Running out of input throws out of the open menu, which leaves its picture on the screen for
  // the checks below.
  EXPECT_THROW(Open(1), ScriptEnd);
  // The File picture covers rows 1..16, columns 2..33.
  EXPECT_EQ(ReadScreenText(3, 4, 9), "Save form");
  // The shadow lies one row below and one column right of the picture, on row 17 and column 34. It
  // starts two cells in from the corners, so column 3 and row 2 are free of it.
  for (int c = 4; c <= 34; ++c) EXPECT_EQ(Screen().At(17, c) >> 8, 8) << c;
  for (int r = 3; r <= 17; ++r) EXPECT_EQ(Screen().At(r, 34) >> 8, 8) << r;
  EXPECT_NE(Screen().At(17, 3) >> 8, 8);
  EXPECT_NE(Screen().At(2, 34) >> 8, 8);
  // Item 2 is highlighted across the interior; item 1 is back as drawn,
  // its hot letter standing out.
  for (int c = 3; c <= 32; ++c) EXPECT_EQ(Screen().At(4, c) >> 8, 15) << c;
  EXPECT_EQ(Screen().At(3, 4) >> 8, 116);
  for (int c = 5; c <= 32; ++c) EXPECT_EQ(Screen().At(3, c) >> 8, 112) << c;
  EXPECT_TRUE(Screen().pointerVisible);
}

TEST_F(MenusTest, RightPressLeaves) {
  mb.Key(key::Down).MouseDown(10, 70, kButtonRight);
  MenuResult r = Open(3);
  EXPECT_EQ(r.item, 0);
  EXPECT_EQ(r.command, 0);
}

TEST_F(MenusTest, MouseReleaseOnAnItemChoosesIt) {
  mb.Click(6, 10);  // File item 3, Load
  MenuResult r = Open(1);
  EXPECT_EQ(r.item, 3);
  EXPECT_EQ(r.command, key::F4);
}

TEST_F(MenusTest, DragFromTheBarIntoAnotherMenu) {
  // Pressed on the Draw title while File is open, held down to Draw item 2.
  mb.MouseDown(1, 11).MouseMove(3, 12).MouseMove(5, 12).MouseUp(5, 12);
  MenuResult r = Open(1);
  EXPECT_EQ(r.menu, 2);
  EXPECT_EQ(r.item, 2);
  EXPECT_EQ(r.command, -32);
}

TEST_F(MenusTest, ReleaseOutsideTheMenuChoosesNothing) {
  // The press lands on an item but the release doesn't, and the release decides. Esc is queued so
  // that a menu still open has input to close on.
  mb.MouseDown(6, 10).MouseMove(20, 60).MouseUp(20, 60).Key(key::Esc);
  MenuResult r = Open(1);
  EXPECT_EQ(r.item, 0);
  EXPECT_EQ(r.command, 0);
}

TEST_F(MenusTest, PressesThatChangeNothing) {
  // A separator row inside the menu, a bar column between titles, the middle
  // button: the highlight stays on item 1.
  mb.Click(5, 10).Click(1, 8).Click(9, 10, kButtonMiddle).Key(key::Enter);
  MenuResult r = Open(1);
  EXPECT_EQ(r.menu, 1);
  EXPECT_EQ(r.item, 1);
  EXPECT_EQ(r.command, key::F2);
}

TEST_F(MenusTest, BarClickSwitchesMenus) {
  // The menu opened by the click starts on item 1, so one Down reaches item 2.
  mb.Click(1, 60).Key(key::Down).Key(key::Enter);  // Options
  MenuResult r = Open(1);
  EXPECT_EQ(r.menu, 7);
  EXPECT_EQ(r.item, 2);
  EXPECT_EQ(r.command, key::AltU);
}

TEST_F(MenusTest, TablesAsStrings) {
  EXPECT_EQ(MenuHotLetters(1), "SSLLPNRQ");
  // The rows come back as a string of byte values, one character per item.
  EXPECT_EQ(MenuItemRows(2), std::string("\x03\x05\x07\x09"));
  EXPECT_EQ(MenuAtBarColumn(67), 8);
  // Columns between two titles give 0, meaning no menu.
  EXPECT_EQ(MenuAtBarColumn(66), 0);
  EXPECT_EQ(MenuAtBarColumn(8), 0);
  EXPECT_EQ(MenuItemCommand(6, 3), key::MenuFillFromData);
}

}  // namespace
