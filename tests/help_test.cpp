// Help topics over the shipped screen library, and the text browser's keys
// over small fixture files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/screen_library.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"
#include "support.h"
#include "dialogs/help.h"

namespace fs = std::filesystem;

namespace {

constexpr int kColour = 0x1F;

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(COBALT_BUILD_DATA_DIR), 0);
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
    ed = EditorState();
    win = CursorWindow();
    ClearScreen(7);
  }

  // The text of the screen rows 1..25 as they are now.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(ReadScreenText(r, 1, 80));
    return rows;
  }

  // The rows a help page shows when painted by itself.
  std::vector<std::string> Page(const char* name) {
    ScreenModel saved = Screen();
    LibraryScreen page;
    EXPECT_TRUE(LoadLibraryScreen(name, page)) << name;
    ClearScreen(7);
    PaintLibraryScreen(page);
    std::vector<std::string> rows = Rows();
    Screen() = saved;
    return rows;
  }

  MemoryBackend mb;
  ScopedBackend use{&mb};
};

TEST_F(HelpTest, TopicPagesInTurn) {
  const std::vector<std::pair<int, std::vector<const char*>>> topics = {
      {1, {"HLPINTRO", "CKDHELP1", "CKDHELP2"}},
      {2, {"USEDIAG1", "USEDIAG2", "USEDIAG3"}},
      {3, {"EDITHELP"}},
      {4, {"MOUSE-1"}},
      {5, {"MATH-1"}},
      {6, {"FILL-1", "FILL-2", "FILL-3"}},
  };
  for (const auto& [topic, pages] : topics) {
    for (size_t shown = 0; shown < pages.size(); ++shown) {
      SCOPED_TRACE(pages[shown]);
      SetUp();
      std::vector<std::string> expected = Page(pages[shown]);
      // Go on past the earlier pages, then stop while this one waits.
      for (size_t k = 0; k < shown; ++k) mb.Key('x');
      EXPECT_THROW(ShowHelpTopic(topic), ScriptEnd);
      EXPECT_EQ(Rows(), expected);
    }
  }
}

TEST_F(HelpTest, EscOnTheSecondPageEndsTheTopic) {
  mb.Key(key::Enter).Key(key::Esc).Key('z');
  ShowHelpTopic(1);
  EXPECT_FALSE(mb.ScriptDone());  // the third page never waited for its key
}

TEST_F(HelpTest, ClicksAndKeysGoOn) {
  mb.Click(5, 5).Key(key::F1).MouseDown(20, 70, kButtonRight);
  ShowHelpTopic(1);
  EXPECT_TRUE(mb.ScriptDone());
  mb.MouseUp(20, 70).Key(key::Esc);
  ShowHelpTopic(6);  // Esc on the first page
  EXPECT_TRUE(mb.ScriptDone());
}

TEST_F(HelpTest, OtherTopicsShowNothing) {
  std::vector<std::string> before = Rows();
  mb.Key('a');
  for (int topic : {0, 8, -1, 59}) ShowHelpTopic(topic);
  EXPECT_EQ(Rows(), before);
  EXPECT_FALSE(mb.ScriptDone());
}

TEST_F(HelpTest, QuickReferenceTopicBrowsesTheFile) {
  std::ifstream in(FindDataFile(kQuickReferenceFile), std::ios::binary);
  std::string first;
  std::getline(in, first);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.back(), '\r');  // lines end with CR LF
  first.pop_back();
  EXPECT_THROW(ShowHelpTopic(7), ScriptEnd);
  EXPECT_EQ(ReadScreenText(1, 1, int(first.size())), first);
  EXPECT_EQ(ReadScreenText(25, 1, 12), "\xB3 To browse,");
  EXPECT_EQ(Screen().At(2, 1) >> 8, ed.NormalColour);
}

// ---- the browser over fixture files --------------------------------------

class BrowserTest : public HelpTest {
 protected:
  void Write(const std::string& bytes) { test::WriteFile(file, bytes); }
  // `count` numbered lines "Line 01" ... with the given line end.
  void WriteLines(int count, const std::string& end = "\r\n") {
    std::string bytes;
    for (int i = 1; i <= count; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "Line %02d", i);
      bytes += buf + end;
    }
    Write(bytes);
  }
  // Browses with the script in mb and stops when the script runs out, with
  // the window as the keys left it.
  void BrowseUntilScriptEnds(int windowBottom = 23) {
    EXPECT_THROW(BrowseTextFile(kColour, file.string(), windowBottom), ScriptEnd);
  }
  test::ScratchDir scratch{"browse"};
  fs::path file = scratch.path / "browse.txt";
};

// Keys over a file of 40 lines in a window of 24 rows.
struct BrowseCase {
  const char* name;
  std::vector<int> keys;
  std::string row1, row23, row24;
};

TEST_F(BrowserTest, Keys) {
  using namespace key;
  std::vector<int> downs(39, Down);
  std::vector<int> downsUp(45, Down);
  downsUp.push_back(Up);
  const std::vector<BrowseCase> cases = {
      {"start", {}, "Line 01", "Line 23", "Line 24"},
      {"down", {Down}, "Line 02", "Line 24", "Line 25"},
      {"up at the first line", {Up, Up}, "Line 01", "Line 23", "Line 24"},
      {"page down", {PgDn}, "Line 25", "       ", "       "},
      {"page down to the last page", {PgDn, PgDn}, "Line 18", "Line 40", "       "},
      {"page up", {PgDn, PgDn, PgUp}, "Line 01", "Line 23", "Line 24"},
      {"end", {End}, "Line 18", "Line 40", "       "},
      {"home", {End, Home}, "Line 01", "Line 23", "Line 24"},
      {"down to the last line", downs, "Line 40", "       ", "       "},
      {"down past the end waits for up", downsUp, "Line 39", "       ", "       "},
      {"right shifts every line", {Right, Right}, "ne 01  ", "ne 23  ", "ne 24  "},
      {"right past a short line shows blank", std::vector<int>(8, Right), "       ", "       ", "       "},
      {"left at offset 0", {Left, Right, Left, Left}, "Line 01", "Line 23", "Line 24"},
      {"other keys do nothing", {F1, Enter, 'a', Tab, CtrlEnd}, "Line 01", "Line 23", "Line 24"},
  };
  for (const BrowseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    WriteLines(40);
    for (int k : c.keys) mb.Key(k);
    BrowseUntilScriptEnds();
    EXPECT_EQ(ReadScreenText(1, 1, 7), c.row1);
    if (!c.row23.empty()) {
      EXPECT_EQ(ReadScreenText(23, 1, 7), c.row23);
    }
    if (!c.row24.empty()) {
      EXPECT_EQ(ReadScreenText(24, 1, 7), c.row24);
    }
  }
}

TEST_F(BrowserTest, ShortFileAndPageDown) {
  WriteLines(3);
  mb.Key(key::PgDn);
  BrowseUntilScriptEnds();
  EXPECT_EQ(ReadScreenText(1, 1, 7), "Line 01");
  EXPECT_EQ(ReadScreenText(3, 1, 7), "Line 03");
  EXPECT_EQ(ReadScreenText(4, 1, 80), std::string(80, ' '));
  EXPECT_EQ(Screen().At(4, 1) >> 8, kColour);
}

TEST_F(BrowserTest, CharactersShownAsTheyAre) {
  // A tab shows as its glyph, a NUL as a blank; a carriage return blanks the
  // rest of its row; a long line is cut at the window's edge.
  Write(std::string("a\tb\0c\r\nab\rcd\r\n", 14) + std::string(100, 'x') + "y\r\n");
  BrowseUntilScriptEnds();
  EXPECT_EQ(ReadScreenText(1, 1, 6), std::string("a\tb c ", 6));
  EXPECT_EQ(ReadScreenText(2, 1, 4), "ab  ");
  EXPECT_EQ(ReadScreenText(3, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(ReadScreenText(4, 1, 1), " ");
}

TEST_F(BrowserTest, LineFeedOnlyFiles) {
  WriteLines(30, "\n");
  mb.Key(key::Down).Key(key::Right);
  BrowseUntilScriptEnds();
  EXPECT_EQ(ReadScreenText(1, 1, 7), "ine 02 ");
  EXPECT_EQ(ReadScreenText(24, 1, 7), "ine 25 ");
}

TEST_F(BrowserTest, LastLineWithoutLineEnd) {
  Write("one\r\ntwo\r\nthree");
  mb.Key(key::Down).Key(key::Down).Key(key::Down).Key(key::Down);
  BrowseUntilScriptEnds();
  EXPECT_EQ(ReadScreenText(1, 1, 5), "three");
  EXPECT_EQ(ReadScreenText(2, 1, 5), "     ");
}

TEST_F(BrowserTest, BrowseLineAndScreenPutBack) {
  WriteText(10, 10, 0x4E, "under the browser");
  ScreenModel before = Screen();
  WriteLines(5);
  mb.Key(key::Down).Key(key::Esc);
  BrowseTextFile(kColour, file.string(), 23);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(Screen().At(r, c), before.At(r, c)) << r << "," << c;

  SetUp();
  mb.Click(5, 5);  // the mouse is not read
  BrowseUntilScriptEnds();
  EXPECT_EQ(ReadScreenText(25, 1, 80),
            "\xB3 To browse, press Up, Down, PgUp, PgDn, Left, Right, Home or End.  Esc = Quit \xB3");
  EXPECT_EQ(Screen().At(25, 40) >> 8, 112);
}

TEST_F(BrowserTest, TallScreenKeepsTheBrowseLineBelowTheWindow) {
  ASSERT_EQ(SetScreenLines(43), 43);
  WriteLines(60);
  mb.Key(key::PgDn);
  BrowseUntilScriptEnds(41);
  EXPECT_EQ(ReadScreenText(43, 1, 12), "\xB3 To browse,");
  EXPECT_EQ(ReadScreenText(1, 1, 7), "Line 43");  // one window of 42 rows on
  EXPECT_EQ(ReadScreenText(18, 1, 7), "Line 60");
}

TEST_F(BrowserTest, MissingFileShowsNothing) {
  std::vector<std::string> before = Rows();
  BrowseTextFile(kColour, (scratch.path / "no-such-file.txt").string(), 23);
  EXPECT_EQ(Rows(), before);
}

}  // namespace
