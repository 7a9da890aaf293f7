// The bytes the terminal receives for the editor's screens: the first frame,
// a cursor move, typed letters and a page scroll, each in one write, as the
// in-memory backend's byte log records them through the terminal writer
// (an 80 x 25 terminal with 256 colours, UTF-8).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/options.h"
#include "console/console.h"
#include "console/keycode.h"
#include "console/memory_backend.h"
#include "editor/main_loop.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "support.h"
#include "terminal_picture.h"

namespace {

// Bytes with Esc as \e and other control and non-ASCII bytes as \xNN, so
// that a difference reads in the failure message.
std::string Escaped(const std::string& bytes) {
  std::string e;
  for (unsigned char c : bytes) {
    if (c == 27) {
      e += "\\e";
    } else if (c < 32 || c >= 127 || c == '\\') {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      e += b;
    } else {
      e += static_cast<char>(c);
    }
  }
  return e;
}

// The expected bytes kept in tests/fixtures/terminal/NAME (escaped, one
// write per line).
std::string Expected(const std::string& name) {
  std::string text = test::ReadFile(std::string(COBALT_TEST_FIXTURES) + "/terminal/" + name);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class TerminalBytesTest : public ::testing::Test {
 protected:
  MemoryBackend mb{50, true};
  ScopedBackend use{&mb};
  test::ScratchDir scratch{"terminal_bytes"};
  std::string savedSettingsDir;

  void SetUp() override {
    savedSettingsDir = SettingsDir;
    SettingsDir = scratch.path.string();
    ResetConsole();
    TerminalOutput terminal;
    terminal.colours = ColourMode::Palette256;
    mb.RecordTerminalBytes(terminal);
  }
  void TearDown() override { SettingsDir = savedSettingsDir; }

  // Starts the editor (on `file` when given) and runs it until the script ends.
  void Run(const std::string& file = "") { test::StartEditorAndRun(file); }
  // A text file of 100 numbered lines.
  std::string TextFile() {
    std::string text;
    for (int i = 1; i <= 100; ++i) {
      char line[80];
      std::snprintf(line, sizeof line, "Line %3d: the quick brown fox jumps over the lazy dog %2d\r\n", i,
                    i * 7 % 100);
      text += line;
    }
    std::string path = (scratch.path / "text.txt").string();
    test::WriteFile(path, text);
    return path;
  }
};

TEST_F(TerminalBytesTest, FirstFrameCursorMoveAndTypedLetters) {
  mb.Key(key::Right).Key('a').Key('b');
  Run();
  ASSERT_EQ(mb.writes.size(), 4u) << "one write per frame";
  // The first frame clears in the form's blue and sends only what is not blank.
  EXPECT_EQ(Escaped(mb.writes[0]), Expected("first_frame"));
  EXPECT_LE(mb.writes[0].size(), 1024u);
  // Right: the column number on the status row and the cursor.
  EXPECT_EQ(mb.writes[1], "\x1b[25;71H2\x1b[3;2H");
  // The first letter opens the text entry field (black on grey to the end
  // of the row) and takes the small cursor; the next one is the letter.
  EXPECT_EQ(mb.writes[2], "a\x1b[K\x1b[3 q");
  EXPECT_EQ(mb.writes[3], "b");
}

// On a terminal that reports synchronized output the same small frames go
// out bare; the first frame comes as one picture.
TEST_F(TerminalBytesTest, SmallFramesGoOutBareWithSynchronizedOutput) {
  TerminalOutput terminal;
  terminal.colours = ColourMode::Palette256;
  terminal.syncOutput = true;
  mb.RecordTerminalBytes(terminal);
  mb.Key(key::Right).Key('a').Key('b');
  Run();
  ASSERT_EQ(mb.writes.size(), 4u);
  EXPECT_EQ(mb.writes[0], "\x1b[?2026h" + mb.writes[0].substr(8, mb.writes[0].size() - 16) + "\x1b[?2026l");
  EXPECT_EQ(mb.writes[1], "\x1b[25;71H2\x1b[3;2H");
  EXPECT_LE(mb.writes[1].size(), 15u);
  EXPECT_EQ(mb.writes[2], "a\x1b[K\x1b[3 q");
  EXPECT_EQ(mb.writes[3], "b");
}

TEST_F(TerminalBytesTest, PageDown) {
  mb.Key(key::PgDn);
  Run(TextFile());
  ASSERT_EQ(mb.writes.size(), 2u);
  EXPECT_EQ(Escaped(mb.writes[1]), Expected("page_down"));
  // What a terminal shows then is the screen model.
  test::TerminalPicture picture;
  for (const std::string& w : mb.writes) picture.Apply(w);
  const ScreenModel& s = mb.LastPresented();
  for (int r = 1; r <= 25; ++r) {
    std::string row;
    for (int c = 1; c <= 80; ++c) AppendUtf8(row, Cp437ToUnicode(s.At(r, c) & 0xFF));
    EXPECT_EQ(picture.RowText(r), row) << "row " << r;
  }
}

TEST_F(TerminalBytesTest, PointerOnlyOnceTheMouseHasReported) {
  mb.Key(key::Right).MouseMove(10, 40).Key(key::Right);
  Run();
  ASSERT_EQ(mb.writes.size(), 4u);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(mb.writes[i].find("\x1b[10;40H"), std::string::npos) << "no pointer before the mouse";
  // The pointer: the blank at 10,40 inverted, blue becoming brown.
  EXPECT_EQ(Escaped(mb.writes[2]), "\\e[10;40H\\e[48;5;130m \\e[3;2H");
}

}  // namespace
