// Key decoding: terminal byte sequences to PC keystrokes, KeyCodes and mouse
// events, without a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"

namespace {

// Decodes `bytes` completely; an incomplete tail (a lone Esc) is taken as it
// stands, as after the Esc wait.
std::vector<InputEvent> DecodeAll(KeyDecoder& d, const std::string& bytes) {
  PushKeyBytes(d, bytes);
  std::vector<InputEvent> events;
  InputEvent ev;
  for (;;) {
    DecodeResult r = DecodeNext(d, ev);
    if (r == DecodeResult::Event) { events.push_back(ev); continue; }
    if (r == DecodeResult::Incomplete && DecodeNext(d, ev, true) == DecodeResult::Event) {
      events.push_back(ev);
      continue;
    }
    return events;
  }
}

class KeyDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConsole(); }
  void TearDown() override { CloseKeyDecoder(d); }
  void Open(const char* term) { ASSERT_TRUE(OpenKeyDecoder(d, term)); }
  KeyDecoder d;
};

struct KeyCase {
  const char* term;
  const char* what;
  std::string bytes;
  Keystroke key;
  int keyCode;
};

const KeyCase kKeyCases[] = {
    // Typed characters.
    {"xterm-256color", "letter", "a", {'a', 0, false}, 'a'},
    {"xterm-256color", "capital", "A", {'A', 0, false}, 'A'},
    {"xterm-256color", "space", " ", {' ', 0, false}, ' '},
    {"xterm-256color", "e acute in UTF-8", "\xc3\xa9", {130, 0, false}, 130},
    {"xterm-256color", "light shade in UTF-8", "\xe2\x96\x91", {176, 0, false}, 176},
    {"xterm-256color", "no-break space", "\xc2\xa0", {255, 0, false}, 255},
    // Control bytes.
    {"xterm-256color", "Ctrl-A", "\x01", {1, 0, true}, -5001},
    {"xterm-256color", "Ctrl-B", "\x02", {2, 0, true}, -5002},
    {"xterm-256color", "Ctrl-C is a key", "\x03", {3, 0, true}, -5003},
    {"xterm-256color", "Ctrl-Q is a key", "\x11", {17, 0, true}, -5017},
    {"xterm-256color", "Ctrl-S is a key", "\x13", {19, 0, true}, -5019},
    {"xterm-256color", "Ctrl-Z", "\x1a", {26, 0, true}, -5026},
    {"xterm-256color", "Ctrl-backslash", "\x1c", {28, 0, true}, -5028},
    {"xterm-256color", "Tab", "\t", {9, 0, false}, 9},
    {"xterm-256color", "Enter", "\r", {13, 0, false}, 13},
    {"xterm-256color", "Ctrl-Enter (line feed)", "\n", {10, 0, true}, -5010},
    {"xterm-256color", "Backspace as 8", "\x08", {8, 0, false}, 8},
    {"xterm-256color", "Backspace as 127", "\x7f", {8, 0, false}, 8},
    {"xterm-256color", "Esc alone", "\x1b", {27, 0, false}, 27},
    // Alt as an Esc prefix.
    {"xterm-256color", "Alt-Q", "\x1bq", {0, 16, false}, -16},
    {"xterm-256color", "Alt-X", "\x1bx", {0, 45, false}, -45},
    {"xterm-256color", "Alt-Shift-M", "\x1bM", {0, 50, false}, -50},
    {"xterm-256color", "Alt-L", "\x1bl", {0, 38, false}, -38},
    {"xterm-256color", "Alt-1", "\x1b" "1", {0, 120, false}, -120},
    {"xterm-256color", "Alt-0", "\x1b" "0", {0, 129, false}, -129},
    {"xterm-256color", "Alt-minus", "\x1b-", {0, 130, false}, -130},
    {"xterm-256color", "Alt-equals", "\x1b=", {0, 131, false}, -131},
    {"xterm-256color", "Alt-Enter", "\x1b\r", {0, 28, false}, -28},
    // Function keys.
    {"xterm-256color", "F1 (SS3)", "\x1bOP", {0, 59, false}, -59},
    {"xterm-256color", "F2 (SS3)", "\x1bOQ", {0, 60, false}, -60},
    {"xterm-256color", "F3 (SS3)", "\x1bOR", {0, 61, false}, -61},
    {"xterm-256color", "F4 (SS3)", "\x1bOS", {0, 62, false}, -62},
    {"xterm-256color", "F1 (VT220)", "\x1b[11~", {0, 59, false}, -59},
    {"xterm-256color", "F5", "\x1b[15~", {0, 63, false}, -63},
    {"xterm-256color", "F10", "\x1b[21~", {0, 68, false}, -68},
    {"xterm-256color", "F11", "\x1b[23~", {0, 133, false}, -133},
    {"xterm-256color", "Shift-F1", "\x1b[1;2P", {0, 84, false}, -84},
    {"xterm-256color", "Shift-F10", "\x1b[21;2~", {0, 93, false}, -93},
    {"xterm-256color", "Ctrl-F1", "\x1b[1;5P", {0, 94, true}, -5094},
    {"xterm-256color", "Ctrl-F2", "\x1b[1;5Q", {0, 95, true}, -5095},
    {"xterm-256color", "Ctrl-F9", "\x1b[20;5~", {0, 102, true}, -5102},
    {"xterm-256color", "Ctrl-Shift-F3", "\x1b[1;6R", {0, 96, true}, -5096},
    {"xterm-256color", "Alt-F1", "\x1b[1;3P", {0, 104, false}, -104},
    {"xterm-256color", "Alt-F10", "\x1b[21;3~", {0, 113, false}, -113},
    // Cursor and editing keys.
    {"xterm-256color", "Shift-Tab", "\x1b[Z", {0, 15, false}, -15},
    {"xterm-256color", "Up (CSI)", "\x1b[A", {0, 72, false}, -72},
    {"xterm-256color", "Up (SS3)", "\x1bOA", {0, 72, false}, -72},
    {"xterm-256color", "Down", "\x1b[B", {0, 80, false}, -80},
    {"xterm-256color", "Right", "\x1b[C", {0, 77, false}, -77},
    {"xterm-256color", "Left", "\x1bOD", {0, 75, false}, -75},
    {"xterm-256color", "Home (CSI H)", "\x1b[H", {0, 71, false}, -71},
    {"xterm-256color", "Home (SS3 H)", "\x1bOH", {0, 71, false}, -71},
    {"xterm-256color", "Home (CSI 1~)", "\x1b[1~", {0, 71, false}, -71},
    {"xterm-256color", "Home (CSI 7~)", "\x1b[7~", {0, 71, false}, -71},
    {"xterm-256color", "End (CSI F)", "\x1b[F", {0, 79, false}, -79},
    {"xterm-256color", "End (CSI 4~)", "\x1b[4~", {0, 79, false}, -79},
    {"xterm-256color", "PgUp", "\x1b[5~", {0, 73, false}, -73},
    {"xterm-256color", "PgDn", "\x1b[6~", {0, 81, false}, -81},
    {"xterm-256color", "Ins", "\x1b[2~", {0, 82, false}, -82},
    {"xterm-256color", "Del", "\x1b[3~", {0, 83, false}, -83},
    {"xterm-256color", "keypad Enter", "\x1bOM", {13, 0, false}, 13},
    {"xterm-256color", "Shift-Up", "\x1b[1;2A", {0, 72, false}, -72},
    {"xterm-256color", "Ctrl-Left", "\x1b[1;5D", {0, 115, true}, -5115},
    {"xterm-256color", "Ctrl-Right", "\x1b[1;5C", {0, 116, true}, -5116},
    {"xterm-256color", "Ctrl-End", "\x1b[1;5F", {0, 117, true}, -5117},
    {"xterm-256color", "Ctrl-PgDn", "\x1b[6;5~", {0, 118, true}, -5118},
    {"xterm-256color", "Ctrl-Home", "\x1b[1;5H", {0, 119, true}, -5119},
    {"xterm-256color", "Ctrl-PgUp", "\x1b[5;5~", {0, 132, true}, -5132},
    {"xterm-256color", "Ctrl-Up", "\x1b[1;5A", {0, 141, true}, -5141},
    {"xterm-256color", "Ctrl-Down", "\x1b[1;5B", {0, 145, true}, -5145},
    {"xterm-256color", "Ctrl-Ins", "\x1b[2;5~", {0, 146, true}, -5146},
    {"xterm-256color", "Ctrl-Del", "\x1b[3;5~", {0, 147, true}, -5147},
    {"xterm-256color", "Alt-Up", "\x1b[1;3A", {0, 152, false}, -152},
    {"xterm-256color", "Alt-Space", "\x1b ", {' ', 0, false}, ' '},
    // modifyOtherKeys (CSI 27 ; mod ; code ~).
    {"xterm-256color", "Ctrl-I told from Tab", "\x1b[27;5;105~", {9, 0, true}, -5009},
    {"xterm-256color", "Ctrl-H told from Backspace", "\x1b[27;5;104~", {8, 0, true}, -5008},
    {"xterm-256color", "Shift bit of a capital", "\x1b[27;2;65~", {'A', 0, false}, 'A'},
    {"xterm-256color", "Ctrl-Shift-B", "\x1b[27;6;66~", {2, 0, true}, -5002},
    {"xterm-256color", "Ctrl-Enter", "\x1b[27;5;13~", {10, 0, true}, -5010},
    {"xterm-256color", "Alt-A", "\x1b[27;3;97~", {0, 30, false}, -30},
    // CSI u.
    {"xterm-256color", "Ctrl-I (CSI u)", "\x1b[105;5u", {9, 0, true}, -5009},
    {"xterm-256color", "Ctrl-Enter (CSI u)", "\x1b[13;5u", {10, 0, true}, -5010},
    {"xterm-256color", "Alt-X (CSI u)", "\x1b[120;3u", {0, 45, false}, -45},
    {"xterm-256color", "Shift-Tab (CSI u)", "\x1b[9;2u", {0, 15, false}, -15},
    // tmux and screen entries.
    {"tmux-256color", "tmux F1", "\x1bOP", {0, 59, false}, -59},
    {"tmux-256color", "tmux Home", "\x1b[1~", {0, 71, false}, -71},
    {"tmux-256color", "tmux End", "\x1b[4~", {0, 79, false}, -79},
    {"tmux-256color", "tmux Shift-F2", "\x1b[1;2Q", {0, 85, false}, -85},
    {"tmux-256color", "tmux Ctrl-F10", "\x1b[21;5~", {0, 103, true}, -5103},
    {"tmux-256color", "tmux Alt-F4", "\x1b[1;3S", {0, 107, false}, -107},
    {"tmux-256color", "tmux Ctrl-Right", "\x1b[1;5C", {0, 116, true}, -5116},
    {"tmux-256color", "tmux Alt-W", "\x1bw", {0, 17, false}, -17},
    {"screen-256color", "screen Home", "\x1b[1~", {0, 71, false}, -71},
    {"screen-256color", "screen F12", "\x1b[24~", {0, 134, false}, -134},
    // The Linux console: its F11..F20 are Shift-F1..F10.
    {"linux", "console F1", "\x1b[[A", {0, 59, false}, -59},
    {"linux", "console Shift-F1", "\x1b[23~", {0, 84, false}, -84},
    {"linux", "console Shift-F3", "\x1b[25~", {0, 86, false}, -86},
    {"linux", "console Shift-F10", "\x1b[34~", {0, 93, false}, -93},
};

TEST_F(KeyDecoderTest, KeySequencesGiveKeystrokesAndKeyCodes) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.what);
    Open(c.term);
    std::vector<InputEvent> events = DecodeAll(d, c.bytes);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].type, InputEvent::Type::Key);
    EXPECT_EQ(events[0].key, c.key);
    EXPECT_EQ(KeyCodeOf(events[0].key), c.keyCode);
  }
}

TEST_F(KeyDecoderTest, CharactersWithoutAPcFormAreIgnored) {
  Open("xterm-256color");
  // Euro sign (no code page 437 form), the smiley (its code 1 would act as a
  // control key), Begin on the keypad, then a letter that must still arrive.
  std::vector<InputEvent> events = DecodeAll(d, "\xe2\x82\xac\xe2\x98\xba\x1b[E" "b");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, (Keystroke{'b', 0, false}));
}

TEST_F(KeyDecoderTest, KeysArriveInOrder) {
  Open("xterm-256color");
  std::vector<InputEvent> events = DecodeAll(d, "ab\x1b[A\x02\x1bOP");
  std::vector<int> codes;
  for (const InputEvent& e : events) codes.push_back(KeyCodeOf(e.key));
  EXPECT_EQ(codes, (std::vector<int>{'a', 'b', -72, -5002, -59}));
}

TEST_F(KeyDecoderTest, LoneEscWaitsForTheRestOfASequence) {
  Open("xterm-256color");
  InputEvent ev;
  PushKeyBytes(d, "\x1b");
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Incomplete);
  // The rest arrives before the wait is over: one Alt key, no Esc.
  PushKeyBytes(d, "x");
  ASSERT_EQ(DecodeNext(d, ev), DecodeResult::Event);
  EXPECT_EQ(ev.key, (Keystroke{0, 45, false}));
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Empty);
  // Nothing follows: after the wait it is Esc.
  PushKeyBytes(d, "\x1b");
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Incomplete);
  ASSERT_EQ(DecodeNext(d, ev, true), DecodeResult::Event);
  EXPECT_EQ(ev.key, (Keystroke{27, 0, false}));
}

struct MouseStep {
  std::string bytes;
  int row, col, buttons;
};

struct MouseCase {
  const char* term;
  const char* what;
  std::vector<MouseStep> steps;
};

const MouseCase kMouseCases[] = {
    {"xterm-256color", "press, drag, release, motion",
     {{"\x1b[<0;10;5M", 5, 10, kButtonLeft},
      {"\x1b[<32;12;6M", 6, 12, kButtonLeft},
      {"\x1b[<0;12;6m", 6, 12, 0},
      {"\x1b[<35;20;7M", 7, 20, 0}}},
    {"xterm-256color", "right and middle buttons",
     {{"\x1b[<2;3;4M", 4, 3, kButtonRight},
      {"\x1b[<2;3;4m", 4, 3, 0},
      {"\x1b[<1;3;4M", 4, 3, kButtonMiddle}}},
    {"xterm-256color", "two buttons held, one released",
     {{"\x1b[<0;1;1M", 1, 1, kButtonLeft},
      {"\x1b[<2;1;1M", 1, 1, kButtonLeft | kButtonRight},
      {"\x1b[<2;2;1m", 1, 2, kButtonLeft}}},
    {"xterm-256color", "motion without a button clears a missed release",
     {{"\x1b[<0;1;1M", 1, 1, kButtonLeft}, {"\x1b[<35;9;9M", 9, 9, 0}}},
    {"xterm-256color", "cells beyond the screen are held at its edge",
     {{"\x1b[<35;200;90M", kMaxScreenRows, kScreenCols, 0}}},
    {"tmux-256color", "tmux reports",
     {{"\x1b[<0;30;10M", 10, 30, kButtonLeft}, {"\x1b[<0;30;10m", 10, 30, 0}}},
};

TEST_F(KeyDecoderTest, MouseReportsGiveCellAndButtonsHeld) {
  for (const MouseCase& c : kMouseCases) {
    SCOPED_TRACE(c.what);
    Open(c.term);
    for (const MouseStep& s : c.steps) {
      SCOPED_TRACE(s.bytes.substr(1));
      std::vector<InputEvent> events = DecodeAll(d, s.bytes);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].type, InputEvent::Type::Mouse);
      EXPECT_EQ(events[0].row, s.row);
      EXPECT_EQ(events[0].col, s.col);
      EXPECT_EQ(events[0].buttons, s.buttons);
    }
  }
}

TEST_F(KeyDecoderTest, WheelScrollsAsUpAndDown) {
  Open("xterm-256color");
  std::vector<InputEvent> events = DecodeAll(d, "\x1b[<64;5;6M\x1b[<65;5;6M");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, InputEvent::Type::Key);
  EXPECT_EQ(KeyCodeOf(events[0].key), key::Up);
  EXPECT_EQ(KeyCodeOf(events[1].key), key::Down);
}

TEST_F(KeyDecoderTest, MouseReportBetweenKeys) {
  Open("xterm-256color");
  std::vector<InputEvent> events = DecodeAll(d, "a\x1b[<0;4;3Mb");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].key.ch, 'a');
  EXPECT_EQ(events[1].type, InputEvent::Type::Mouse);
  EXPECT_EQ(events[2].key.ch, 'b');
}

}  // namespace
