// Keyboard and mouse input through the in-memory backend: KeyCodes, WaitKey,
// PollKey, StuffKeys, the mouse queries, the script clock and its end.
#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "console/system.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    MouseReset();
  }

  // Reads the mouse until the script is used up.
  static void Drain(MemoryBackend& mb) {
    int row = 0, col = 0;
    while (!mb.ScriptDone()) MouseButtons(row, col);
  }

  // Polls until PollKey reports something other than 0 (at most a few tries).
  int PollUntilSomething(int& row, int& col) {
    for (int i = 0; i < 10; ++i) {
      int k = PollKey(row, col);
      if (k != 0) return k;
    }
    return 0;
  }

  MemoryBackend mb;
  ScopedBackend use{&mb};
};

TEST(KeyCodeOfTest, Rules) {
  struct Case {
    Keystroke k;
    int code;
  };
  const std::vector<Case> cases = {
      {{'a', 0, false}, 'a'},
      {{'a', 0, true}, 'a'},             // printable: Ctrl does not count
      {{200, 0, true}, 200},
      {{9, 0, false}, 9},                // Tab
      {{9, 0, true}, -5009},             // Ctrl-I
      {{2, 0, true}, -5002},             // Ctrl-B
      {{13, 0, false}, 13},
      {{10, 0, true}, key::CtrlEnter},
      {{0, 59, false}, key::F1},
      {{0, 94, true}, key::CtrlF1},
      {{0, 116, true}, key::CtrlRight},
      {{0, 15, false}, key::ShiftTab},
      {{0, 30, false}, key::AltA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(KeyCodeOf(c.k), c.code);
  }
}

TEST_F(InputTest, ScriptedKeysReadBackAsTheirKeyCodes) {
  const std::vector<int> codes = {'a', key::Enter, key::Tab, key::Esc, key::Backspace, key::F2,
                                  key::Ctrl('B'), key::CtrlF1, key::CtrlPgUp, key::AltM, 250};
  for (int code : codes) mb.Key(code);
  mb.Type("x\x02\t");
  int row = 0, col = 0;
  for (int code : codes) EXPECT_EQ(WaitKey(row, col), code);
  EXPECT_EQ(WaitKey(row, col), 'x');
  EXPECT_EQ(WaitKey(row, col), key::Ctrl('B'));
  EXPECT_EQ(WaitKey(row, col), key::Tab);
  EXPECT_THROW(WaitKey(row, col), ScriptEnd);
}

TEST_F(InputTest, WaitKeyKeepsPendingKeys) {
  StuffKeys("ab");
  mb.Key('c');
  int row = 0, col = 0;
  EXPECT_EQ(WaitKey(row, col), 'a');
  EXPECT_EQ(WaitKey(row, col), 'b');
  EXPECT_EQ(WaitKey(row, col), 'c');

  // Keys already taken from the backend are kept too, in order.
  mb.Type("de").Key('f');
  EXPECT_TRUE(KeystrokePending() || KeystrokePending());
  EXPECT_EQ(WaitKey(row, col), 'd');
  EXPECT_EQ(WaitKey(row, col), 'e');
  EXPECT_EQ(WaitKey(row, col), 'f');
}

TEST_F(InputTest, WaitKeyReportsMousePresses) {
  mb.Click(5, 7).Click(6, 8, kButtonRight).Click(7, 9, kButtonMiddle);
  int row = 0, col = 0;
  EXPECT_EQ(WaitKey(row, col), key::MouseLeft);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 7);
  EXPECT_EQ(WaitKey(row, col), key::MouseRight);
  EXPECT_EQ(row, 6);
  EXPECT_EQ(WaitKey(row, col), key::MouseMiddle);
  EXPECT_EQ(col, 9);
}

TEST_F(InputTest, WaitKeyIgnoresChordsAndWaitsForRelease) {
  // Two buttons at once are no press; the click after them is.
  mb.MouseDown(3, 3, kButtonLeft | kButtonRight).MouseUp(3, 3).Click(4, 4);
  int row = 0, col = 0;
  EXPECT_EQ(WaitKey(row, col), key::MouseLeft);
  EXPECT_EQ(row, 4);

  // A button held when WaitKey starts must be released first; a press of
  // another button during the hold does not count.
  Drain(mb);
  mb.MouseDown(2, 2);
  Drain(mb);
  mb.MouseDown(2, 2, kButtonLeft | kButtonRight).MouseUp(2, 3).Key('k');
  EXPECT_EQ(WaitKey(row, col), 'k');
}

TEST_F(InputTest, WithoutMouseWaitKeySkipsPresses) {
  ResetConsole();  // MouseReset not called: no mouse
  mb.Click(5, 5).Key('q');
  int row = 1, col = 1;
  EXPECT_EQ(WaitKey(row, col), 'q');
  EXPECT_EQ(row, 1);
}

TEST_F(InputTest, PollKeySeesOneEmptyPollBeforeEachEvent) {
  mb.Key('a').MouseDown(9, 12).MouseUp(9, 12);
  int row = 0, col = 0;
  EXPECT_EQ(PollKey(row, col), 0);
  EXPECT_EQ(PollKey(row, col), 'a');
  EXPECT_EQ(PollKey(row, col), 0);
  EXPECT_EQ(row, 13);  // the pointer cell is always reported: after the
  EXPECT_EQ(col, 41);  // reset, the middle of the screen
  EXPECT_EQ(PollKey(row, col), key::MouseLeft);
  EXPECT_EQ(row, 9);
  EXPECT_EQ(col, 12);
  EXPECT_EQ(PollKey(row, col), key::MouseLeft);  // still held
  EXPECT_EQ(PollKey(row, col), 0);               // released
  EXPECT_TRUE(mb.ScriptDone());

  mb.MouseDown(2, 2, kButtonLeft | kButtonRight);
  EXPECT_EQ(PollUntilSomething(row, col), 0);  // several buttons: 0
}

TEST_F(InputTest, PollKeyWithoutMouseLeavesRowAndCol) {
  struct NoMouse : MemoryBackend {
    bool HasMouse() override { return false; }
  } backend;
  ScopedBackend use2(&backend);
  ResetConsole();
  EXPECT_EQ(MouseReset(), 0);
  EXPECT_FALSE(MousePresent());
  backend.Click(5, 5).Key('z');
  int row = 33, col = 44;
  EXPECT_EQ(PollUntilSomething(row, col), 'z');
  EXPECT_EQ(row, 33);
  EXPECT_EQ(col, 44);
  EXPECT_EQ(PollKey(row, col), 0);
}

TEST_F(InputTest, QuickClickBetweenReadsStillCounts) {
  mb.Click(4, 6);
  Keystroke k;
  int row = 0, col = 0;
  EXPECT_FALSE(TakeKeystroke(k));  // gap
  EXPECT_FALSE(TakeKeystroke(k));  // takes the press
  EXPECT_FALSE(TakeKeystroke(k));  // gap
  EXPECT_FALSE(TakeKeystroke(k));  // takes the release
  EXPECT_EQ(MouseButtons(row, col), kButtonLeft);  // not yet seen: reads as held once
  EXPECT_EQ(row, 4);
  mb.Key('x');
  EXPECT_EQ(PollUntilSomething(row, col), 'x');
  EXPECT_EQ(MouseButtons(row, col), 0);
}

// Stuffed keys come first, at most 15 of them; the keys already typed stay
// behind them.
TEST_F(InputTest, StuffKeysGoBeforePendingInput) {
  mb.Key('z');
  EXPECT_TRUE(KeystrokePending() || KeystrokePending());
  StuffKeys(std::string("ab\0\x3B", 4) + "cdefghijklmnopqrstuvwxyz");
  int row = 0, col = 0;
  std::vector<int> got;
  for (int i = 0; i < 40; ++i)
    if (int k = PollKey(row, col)) got.push_back(k);
  ASSERT_EQ(got.size(), 16u);
  EXPECT_EQ(got[0], 'a');
  EXPECT_EQ(got[1], 'b');
  EXPECT_EQ(got[2], key::F1);
  EXPECT_EQ(got[3], 'c');
  EXPECT_EQ(got[14], 'n');
  EXPECT_EQ(got[15], 'z');

  Keystroke k;
  StuffKeys("q");
  ASSERT_TRUE(TakeKeystroke(k));
  EXPECT_EQ(k, (Keystroke{'q', 0, false}));
}

TEST_F(InputTest, MousePressInfoCountsAndClears) {
  mb.Click(3, 4).Click(5, 6).Click(7, 8, kButtonRight);
  Drain(mb);
  MousePressResult left = MousePressInfo(1);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, 5 * 8);
  EXPECT_EQ(left.y, 4 * 8);
  EXPECT_EQ(MousePressInfo(1).count, 0);
  EXPECT_EQ(MousePressInfo(2).count, 1);
  EXPECT_EQ(MousePressInfo(2).buttons, 0);
}

TEST_F(InputTest, MouseLimitsConfineThePointer) {
  MouseLimits(3, 1, 23, 80);
  mb.MouseMove(1, 90).MouseMove(25, 40);
  int row = 0, col = 0;
  MouseButtons(row, col);
  MouseButtons(row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 80);
  MouseButtons(row, col);
  MouseButtons(row, col);
  EXPECT_EQ(row, 23);
  MouseMoveTo(1, 1);
  EXPECT_EQ(Screen().pointerRow, 3);
}

TEST_F(InputTest, MouseHitTable) {
  const std::vector<HitRect> table = {
      {},                   // element 0 unused
      {1, 1, 10, 80, 7},    // whole top area
      {2, 10, 2, 20, -1},   // negative id: the entry number
      {2, 15, 2, 16, 99},   // not searched when count is 2
  };
  struct Case {
    int row, col, button, count, hit, buttonOut;
  };
  const std::vector<Case> cases = {
      {2, 12, kButtonLeft, 3, 2, 1},
      {2, 15, kButtonLeft, 3, 99, 1},
      {2, 15, kButtonLeft, 2, 2, 1},
      {5, 50, kButtonRight, 3, 7, 2},
      {2, 12, kButtonLeft | kButtonRight, 3, 2, 1},
      {20, 5, kButtonLeft, 3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row * 100 + c.col);
    mb.MouseDown(c.row, c.col, c.button);
    int r = 0, cl = 0;
    while (MouseButtons(r, cl) == 0) {
    }
    int row = 0, col = 0, button = -5, hit = -5;
    MouseHitTable(table, c.count, row, col, button, hit);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(button, c.buttonOut);
    EXPECT_EQ(hit, c.hit);
    EXPECT_EQ(MousePressInfo(c.buttonOut).count, 0);  // cleared
    mb.MouseUp(c.row, c.col);
    Drain(mb);
  }

  // No button held: button and hit unchanged, the pointer cell reported.
  int row = 0, col = 0, button = -5, hit = -5;
  MouseHitTable(table, 3, row, col, button, hit);
  EXPECT_EQ(button, -5);
  EXPECT_EQ(hit, -5);
  EXPECT_EQ(row, 20);

  // No mouse: nothing changes.
  ResetConsole();
  row = col = 0;
  MouseHitTable(table, 3, row, col, button, hit);
  EXPECT_EQ(row, 0);
}

TEST_F(InputTest, ClockBellAndScriptEnd) {
  mb.Wait(5).Key('a').Wait(3);
  EXPECT_EQ(Ticks(), 0);
  int row = 0, col = 0;
  EXPECT_EQ(WaitKey(row, col), 'a');
  EXPECT_EQ(Ticks(), 5);
  EXPECT_FALSE(KeystrokePending());
  EXPECT_EQ(Ticks(), 5);  // a poll takes no time
  EXPECT_FALSE(WaitForInput(7));
  EXPECT_EQ(Ticks(), 7);  // a wait with a deadline ends there

  Delay(5);
  EXPECT_EQ(Ticks(), 12);
  Delay(-1);
  Sound(20, 5);  // below 37 Hz: no tone, no pause
  Sound(0, 5);
  EXPECT_EQ(Ticks(), 12);
  EXPECT_EQ(mb.bells, 0);
  Sound(523, 2);
  EXPECT_EQ(mb.bells, 1);
  EXPECT_EQ(Ticks(), 12);  // the bell rings and nothing waits for it
  Sound(330, 3);
  EXPECT_EQ(mb.bells, 1);  // once until input is waited for again

  EXPECT_THROW({ for (;;) KeystrokePending(); }, ScriptEnd);
  EXPECT_THROW(WaitKey(row, col), ScriptEnd);
}

TEST_F(InputTest, InputFlushesTheScreen) {
  WriteText(2, 3, 0x1F, "shown");
  mb.Key('a');
  int row = 0, col = 0;
  WaitKey(row, col);
  EXPECT_EQ(mb.LastPresented().At(2, 3), 's' | 0x1F << 8);
}

TEST(NoBackendTest, OperationsWorkOnTheModelAlone) {
  ScopedBackend none(nullptr);
  ResetConsole();
  EXPECT_EQ(MouseReset(), 0);
  WriteText(1, 1, 7, "ok");
  Flush();
  EXPECT_EQ(ReadScreenText(1, 1, 2), "ok");
  int row = 4, col = 5;
  EXPECT_EQ(PollKey(row, col), 0);
  EXPECT_EQ(row, 4);
  EXPECT_FALSE(KeystrokePending());
  EXPECT_EQ(WaitKey(row, col), key::Esc);
  EXPECT_EQ(SetScreenLines(50), 50);
  ResetConsole();
}

}  // namespace
