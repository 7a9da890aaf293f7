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
  // The number of bytes taken is not looked at here, so this helper suits short inputs. The 1 MB
  // paste test uses the count that PushKeyBytes returns and feeds its input in a loop instead.
  PushKeyBytes(d, bytes);
  std::vector<InputEvent> events;
  InputEvent ev;
  for (;;) {
    // The first call leaves the final flag out, so a tail that could still grow comes back as
    // Incomplete instead of being settled early.
    DecodeResult r = DecodeNext(d, ev);
    if (r == DecodeResult::Event) { events.push_back(ev); continue; }
    // The forced call settles the tail. A lone Esc becomes an event and the loop goes on with
    // whatever follows it; a torn "\x1b[1;" gives no event, so control falls through to the return
    // and the loop cannot spin on bytes that will not complete.
    if (r == DecodeResult::Incomplete && DecodeNext(d, ev, true) == DecodeResult::Event) {
      events.push_back(ev);
      continue;
    }
    return events;
  }
}

// GoogleTest builds a new fixture object for each TEST_F, so decoder state does not pass from one
// test to the next. Inside a test, the table loops call Open again for each row and rely on it to
// start afresh: the second mouse case ends with the middle button held, yet the third expects its
// first press to report the left button alone.
class KeyDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConsole(); }
  void TearDown() override { CloseKeyDecoder(d); }
  // ASSERT_TRUE can be used only in a function returning void, so Open hands nothing back. Opening
  // has to succeed for unknown names too, since the terminal table also runs "no-such-terminal".
  void Open(const char* term) { ASSERT_TRUE(OpenKeyDecoder(d, term)); }
  KeyDecoder d;
};

// One row gives the input and both forms of the answer, so a failure shows whether the decoding or
// the conversion to a KeyCode went wrong.
struct KeyCase {
  const char* term;
  const char* what;
  // Built from a plain literal, which ends at the first zero byte; a sequence containing one needs
  // an explicit length, as in the strange-sequence test.
  std::string bytes;
  // In order: the character, the PC scan code, and the Ctrl flag. Keys without a character have 0
  // first and are told apart by the scan code: Alt-Q is {0, 16, false}.
  Keystroke key;
  // A plain character is its own code, a key without one is its negated scan code, and the Ctrl
  // flag takes off a further 5000. So 'a' gives 97, F1 (scan 59) gives -59, Ctrl-A gives -5001 and
  // Ctrl-F1 (scan 94) gives -5094.
  int keyCode;
};

// In the xterm forms the modifier parameter is 1 plus a bit sum: Shift 1, Alt 2, Ctrl 4.
// "\x1b[1;6R" is therefore 1 + 1 + 4, Ctrl-Shift-F3, and Ctrl wins over Shift: scan 96, the same
// as Ctrl-F3. F1 starts at scan 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt, and F10
// lies 9 above each. Alt-1 and Alt-0 are written as two joined literals because a hex escape takes
// in following hex digits: "\x1b1" would be a single escape.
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
    // The checks sit on the same lines for each row, so the trace is what names the failing key.
    SCOPED_TRACE(c.what);
    // Reopening for each row selects the terminal's own reading of the bytes and keeps a failed
    // row from leaving bytes behind for the next.
    Open(c.term);
    std::vector<InputEvent> events = DecodeAll(d, c.bytes);
    // Must be an ASSERT, since events[0] is read next. Exactly one event also rules out a sequence
    // falling apart into Esc and loose letters.
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].type, InputEvent::Type::Key);
    EXPECT_EQ(events[0].key, c.key);
    // Taken from the decoded key, not from c.key, so it checks the whole path from bytes to
    // KeyCode.
    EXPECT_EQ(KeyCodeOf(events[0].key), c.keyCode);
  }
}

TEST_F(KeyDecoderTest, CharactersWithoutAPcFormAreIgnored) {
  Open("xterm-256color");
  // Euro sign (no code page 437 form), the smiley (its code 1 would act as a
  // control key), Begin on the keypad, then a letter that must still arrive.
  std::vector<InputEvent> events = DecodeAll(d, "\xe2\x82\xac\xe2\x98\xba\x1b[E" "b");
  // One event means the ignored input leaves no trace, not even an empty key, and that each
  // ignored sequence was consumed at its exact length: too short and its tail would show up as
  // keys, too long and 'b' would be lost.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, (Keystroke{'b', 0, false}));
}

TEST_F(KeyDecoderTest, KeysArriveInOrder) {
  Open("xterm-256color");
  // Nine bytes without separators give five keys: a, b, the three bytes of Up, the single byte of
  // Ctrl-B, and the three of F1. Each sequence has to end on its own last byte for the next to be
  // read.
  std::vector<InputEvent> events = DecodeAll(d, "ab\x1b[A\x02\x1bOP");
  std::vector<int> codes;
  for (const InputEvent& e : events) codes.push_back(KeyCodeOf(e.key));
  EXPECT_EQ(codes, (std::vector<int>{'a', 'b', -72, -5002, -59}));
}

TEST_F(KeyDecoderTest, LoneEscWaitsForTheRestOfASequence) {
  Open("xterm-256color");
  InputEvent ev;
  // Esc is both a key and the first byte of longer sequences, so the byte alone cannot be decided
  // yet.
  PushKeyBytes(d, "\x1b");
  // Incomplete must keep the Esc pending, because the push below supplies only the "x" of Alt-X.
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Incomplete);
  // The rest arrives before the wait is over: one Alt key, no Esc.
  PushKeyBytes(d, "x");
  ASSERT_EQ(DecodeNext(d, ev), DecodeResult::Event);
  EXPECT_EQ(ev.key, (Keystroke{0, 45, false}));
  // Empty shows that the Esc was used up as the Alt prefix and does not turn up afterwards as a
  // key of its own.
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Empty);
  // Nothing follows: after the wait it is Esc.
  PushKeyBytes(d, "\x1b");
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Incomplete);
  // The final argument, true, stands for the end of the wait: the same pending byte that was
  // Incomplete one call earlier is now an event.
  ASSERT_EQ(DecodeNext(d, ev, true), DecodeResult::Event);
  EXPECT_EQ(ev.key, (Keystroke{27, 0, false}));
}

// One report and the state expected after it. The report carries the column first, so
// "\x1b[<0;10;5M" is row 5, column 10.
struct MouseStep {
  std::string bytes;
  // Row and column count from 1. The buttons are the set still held after the report, not the
  // button the report is about: a release of the last button gives 0.
  int row, col, buttons;
};

// The steps of a case run through one opened decoder, because held buttons build up from report to
// report; their order matters.
struct MouseCase {
  const char* term;
  const char* what;
  std::vector<MouseStep> steps;
};

// In these SGR reports button 0 is left, 1 middle and 2 right; 32 is added for motion, and a
// closing M or m tells press from release. So 32 is a drag with the left button and 35 (32 + 3) is
// motion with none. With two buttons held, "0 M" gives left, "2 M" gives left and right, and "2 m"
// takes right away again, leaving left.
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
    // Opened once per case and not per step: reopening between steps would lose the held buttons
    // that the later steps depend on.
    Open(c.term);
    for (const MouseStep& s : c.steps) {
      // Leaves out the leading Esc byte, so that the trace prints as readable text.
      SCOPED_TRACE(s.bytes.substr(1));
      std::vector<InputEvent> events = DecodeAll(d, s.bytes);
      // Releases and plain motion have to produce an event as well, not just presses.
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
  // Buttons 64 and 65 are the wheel's two directions in SGR reports. They come out as key events,
  // so the cell 5;6 in the report plays no part in the result.
  std::vector<InputEvent> events = DecodeAll(d, "\x1b[<64;5;6M\x1b[<65;5;6M");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, InputEvent::Type::Key);
  EXPECT_EQ(KeyCodeOf(events[0].key), key::Up);
  EXPECT_EQ(KeyCodeOf(events[1].key), key::Down);
}

TEST_F(KeyDecoderTest, MouseReportBetweenKeys) {
  Open("xterm-256color");
  // The "b" directly after the closing M must be read as a typed key, and the "a" before the Esc
  // must not be held back by it.
  std::vector<InputEvent> events = DecodeAll(d, "a\x1b[<0;4;3Mb");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].key.ch, 'a');
  EXPECT_EQ(events[1].type, InputEvent::Type::Mouse);
  EXPECT_EQ(events[2].key.ch, 'b');
}

}  // namespace

namespace {

// What each terminal sends for the keys of the key table (its own manual and
// terminfo description), and the KeyCode the program must see.
struct TerminalCase {
  // Part of the input, since the same bytes can mean different keys: "\x1b[23~" is F11 (-133) for
  // xterm-256color in the key table, but Shift-F1 (-84) for linux and rxvt-unicode-256color here.
  const char* term;
  const char* what;
  std::string bytes;
  int keyCode;
};

// Where modifiers combine, one of them decides. For rxvt, "\x1b\x1b[23~" is an Esc prefix before
// the bytes of Shift-F1; Alt wins and the code is -104, the same as Alt-F1. Shift on an editing or
// arrow key adds nothing: Shift-Del stays -83 and Shift-Left -75. The rxvt forms are repeated
// under "no-such-terminal" to show that they are understood without a terminal description.
const TerminalCase kTerminalCases[] = {
    // xterm (and GNOME Terminal, which presents itself as xterm-256color).
    {"xterm-256color", "F1", "\x1bOP", -59},
    {"xterm-256color", "Shift-F1", "\x1b[1;2P", -84},
    {"xterm-256color", "Ctrl-F1", "\x1b[1;5P", -5094},
    {"xterm-256color", "Alt-F1", "\x1b[1;3P", -104},
    {"xterm-256color", "Ctrl-F9", "\x1b[20;5~", -5102},
    {"xterm-256color", "Shift-F10", "\x1b[21;2~", -93},
    {"xterm-256color", "Home (application)", "\x1bOH", -71},
    {"xterm-256color", "End (application)", "\x1bOF", -79},
    {"xterm-256color", "Ctrl-Left", "\x1b[1;5D", -5115},
    {"xterm-256color", "Ctrl-Home", "\x1b[1;5H", -5119},
    {"xterm-256color", "Ctrl-End", "\x1b[1;5F", -5117},
    {"xterm-256color", "Ctrl-PgUp", "\x1b[5;5~", -5132},
    {"xterm-256color", "Ctrl-PgDn", "\x1b[6;5~", -5118},
    {"xterm-256color", "Shift-Tab", "\x1b[Z", -15},
    // GNOME Terminal and other VTE terminals under their own entry.
    {"vte-256color", "F2", "\x1bOQ", -60},
    {"vte-256color", "Shift-F2", "\x1b[1;2Q", -85},
    {"vte-256color", "Ctrl-F2", "\x1b[1;5Q", -5095},
    {"vte-256color", "Ctrl-Right", "\x1b[1;5C", -5116},
    {"gnome-256color", "Alt-F10", "\x1b[21;3~", -113},
    // tmux.
    {"tmux-256color", "F1", "\x1bOP", -59},
    {"tmux-256color", "Shift-F1", "\x1b[1;2P", -84},
    {"tmux-256color", "Ctrl-F1", "\x1b[1;5P", -5094},
    {"tmux-256color", "Home", "\x1b[1~", -71},
    {"tmux-256color", "End", "\x1b[4~", -79},
    {"tmux-256color", "Ctrl-Left", "\x1b[1;5D", -5115},
    {"tmux-256color", "Ctrl-PgDn", "\x1b[6;5~", -5118},
    // rxvt / urxvt: Shift-F1..F10 are its F11..F20, Ctrl ends with ^, Ctrl-Shift
    // with @, Shift-editing keys with $; Ctrl-arrows in SS3 lower case; Alt as
    // an Esc prefix.
    {"rxvt-unicode-256color", "F1", "\x1b[11~", -59},
    {"rxvt-unicode-256color", "Shift-F1", "\x1b[23~", -84},
    {"rxvt-unicode-256color", "Shift-F2", "\x1b[24~", -85},
    {"rxvt-unicode-256color", "Shift-F10", "\x1b[34~", -93},
    {"rxvt-unicode-256color", "Ctrl-F1", "\x1b[11^", -5094},
    {"rxvt-unicode-256color", "Ctrl-F9", "\x1b[20^", -5102},
    {"rxvt-unicode-256color", "Alt-F1", "\x1b\x1b[11~", -104},
    {"rxvt-unicode-256color", "Alt-Shift-F1", "\x1b\x1b[23~", -104},
    {"rxvt-unicode-256color", "Ctrl-Left", "\x1bOd", -5115},
    {"rxvt-unicode-256color", "Ctrl-Right", "\x1bOc", -5116},
    {"rxvt-unicode-256color", "Ctrl-Up", "\x1bOa", -5141},
    {"rxvt-unicode-256color", "Shift-Left", "\x1b[d", -75},
    {"rxvt-unicode-256color", "Home", "\x1b[7~", -71},
    {"rxvt-unicode-256color", "End", "\x1b[8~", -79},
    {"rxvt-unicode-256color", "Ctrl-Home", "\x1b[7^", -5119},
    {"rxvt-unicode-256color", "Ctrl-End", "\x1b[8^", -5117},
    {"rxvt-unicode-256color", "Ctrl-PgUp", "\x1b[5^", -5132},
    {"rxvt-unicode-256color", "Ctrl-PgDn", "\x1b[6^", -5118},
    {"rxvt-unicode-256color", "Ctrl-Ins", "\x1b[2^", -5146},
    {"rxvt-unicode-256color", "Shift-Del", "\x1b[3$", -83},
    {"rxvt-unicode-256color", "Alt-Up", "\x1b\x1b[A", -152},
    {"rxvt-unicode-256color", "Alt-x", "\x1bx", -45},
    {"rxvt", "Ctrl-F2", "\x1b[12^", -5095},
    // The Linux console: F1..F5 as ESC [ [ A..E, Shift-F1..F10 as its F11..F20.
    {"linux", "F1", "\x1b[[A", -59},
    {"linux", "F5", "\x1b[[E", -63},
    {"linux", "F10", "\x1b[21~", -68},
    {"linux", "Shift-F1", "\x1b[23~", -84},
    {"linux", "Shift-F2", "\x1b[24~", -85},
    {"linux", "Shift-F3", "\x1b[25~", -86},
    {"linux", "Shift-F10", "\x1b[34~", -93},
    {"linux", "Home", "\x1b[1~", -71},
    {"linux", "End", "\x1b[4~", -79},
    {"linux", "Del", "\x1b[3~", -83},
    // Konsole: SS3 with a modifier digit in its own entry, CSI in newer ones.
    {"konsole-256color", "F1", "\x1bOP", -59},
    {"konsole-256color", "Shift-F1 (SS3)", "\x1bO2P", -84},
    {"konsole-256color", "Ctrl-F1 (SS3)", "\x1bO5P", -5094},
    {"konsole-256color", "Ctrl-F1 (CSI)", "\x1b[1;5P", -5094},
    {"konsole-256color", "Ctrl-F9", "\x1b[20;5~", -5102},
    {"konsole-256color", "Home", "\x1bOH", -71},
    {"konsole-256color", "Ctrl-Home", "\x1b[1;5H", -5119},
    {"konsole-256color", "Ctrl-Left", "\x1b[1;5D", -5115},
    // kitty: xterm's legacy keys, and CSI u where the program has asked for it.
    {"kitty", "F1", "\x1bOP", -59},
    {"kitty", "Shift-F1", "\x1b[1;2P", -84},
    {"kitty", "Ctrl-F1", "\x1b[1;5P", -5094},
    {"kitty", "Alt-F1", "\x1b[1;3P", -104},
    {"kitty", "Ctrl-Del", "\x1b[3;5~", -5147},
    {"kitty", "Ctrl-End", "\x1b[1;5F", -5117},
    {"kitty", "Ctrl-I (CSI u)", "\x1b[105;5u", -5009},
    // st in keypad-transmit mode (smkx, which the program sends): its
    // editing keys as xterm's, not Delete as ESC [ P, Insert as ESC [ 4 h or
    // Ctrl-Delete as ESC [ M.
    {"st-256color", "Delete", "\x1b[3~", -83},
    {"st-256color", "Insert", "\x1b[2~", -82},
    {"st-256color", "Ctrl-Delete", "\x1b[3;5~", -5147},
    {"st-256color", "Shift-Delete", "\x1b[3;2~", -83},
    {"st-256color", "Ctrl-Insert", "\x1b[2;5~", -5146},
    {"st-256color", "Home", "\x1b[1~", -71},
    {"st-256color", "End", "\x1b[4~", -79},
    {"st-256color", "Up", "\x1bOA", -72},
    {"st-256color", "Left", "\x1bOD", -75},
    {"st-256color", "F1", "\x1bOP", -59},
    {"st-256color", "Shift-F1", "\x1b[1;2P", -84},
    {"st-256color", "Ctrl-F1", "\x1b[1;5P", -5094},
    {"st-256color", "Ctrl-Left", "\x1b[1;5D", -5115},
    {"st-256color", "PgDn", "\x1b[6~", -81},
    {"st-256color", "keypad Enter", "\x1bOM", 13},
    // A terminal the system has no description of is read by the generic rules.
    {"no-such-terminal", "F1", "\x1bOP", -59},
    {"no-such-terminal", "Ctrl-F1", "\x1b[1;5P", -5094},
    {"no-such-terminal", "rxvt Ctrl-F1", "\x1b[11^", -5094},
    {"no-such-terminal", "rxvt Ctrl-Left", "\x1bOd", -5115},
};

TEST_F(KeyDecoderTest, EachTerminalsKeysGiveTheKeyTablesCodes) {
  for (const TerminalCase& c : kTerminalCases) {
    // The terminal is put into the trace because key names such as "F1" recur under many
    // terminals.
    SCOPED_TRACE(std::string(c.term) + ": " + c.what);
    Open(c.term);
    std::vector<InputEvent> events = DecodeAll(d, c.bytes);
    // A sequence foreign to the selected terminal tends to show up here first, as no event or as
    // several.
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].type, InputEvent::Type::Key);
    EXPECT_EQ(KeyCodeOf(events[0].key), c.keyCode);
  }
}

TEST_F(KeyDecoderTest, TerminalDescriptionsAreFound) {
  // Descriptions for these seven names must be available where the test runs. Other names used in
  // the tables, such as st-256color and gnome-256color, are not demanded here.
  for (const char* term : {"xterm-256color", "tmux-256color", "rxvt-unicode-256color", "linux",
                           "konsole-256color", "kitty", "vte-256color"}) {
    SCOPED_TRACE(term);
    EXPECT_FALSE(TerminfoKeyStrings(term).empty());
  }
  // An unknown terminal gives an empty result instead of an error, which fits with Open succeeding
  // for the same name in the table above.
  EXPECT_TRUE(TerminfoKeyStrings("no-such-terminal").empty());
}

// Sequences nobody sends as a key (the library this decoder replaced
// crashed on the first four) are ignored, and what follows still arrives.
TEST_F(KeyDecoderTest, StrangeSequencesAreIgnored) {
  // The rows cover private markers, a missing or zero parameter, twenty parameters, a number too
  // large for 32 bits, control bytes inside a sequence and malformed UTF-8. The row with a zero
  // byte passes its length, 4, because a plain literal would end at that byte.
  const std::string cases[] = {
      "\x1b[ A", "\x1b[=A", "\x1b[(C", "\x1b[;u", "\x1b[?1;2c", "\x1b[12;40R", "\x1b[>0;1;2c",
      "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20~", "\x1b[99999999999999~",
      "\x1b[<0;0M", "\x1b[<;;M", "\x1b[I", "\x1b[O", "\x1b[201~", "\x1bO\x01", "\x1b[1\x01",
      std::string("\x1b[\0A", 4), "\xff\xfe", "\xc3", "\xed\xa0\x80",
  };
  // Opened once for the whole list, so anything a strange sequence leaves behind in the decoder
  // would also disturb the rows after it.
  Open("xterm-256color");
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.substr(1));
    // The "z" is the probe: it has to come through as a key whatever the decoder made of the bytes
    // before it.
    std::vector<InputEvent> events = DecodeAll(d, bytes + "z");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().type, InputEvent::Type::Key);
    // Comparing the character also catches a "z" swallowed by a leftover Esc: that would be an Alt
    // key, whose character is 0.
    EXPECT_EQ(events.back().key.ch, 'z');
    // Earlier events are allowed, except the start of a paste, which would turn the keys after it
    // into pasted text. Writing i + 1 < size() leaves out the final "z" without subtracting from
    // an unsigned size.
    for (size_t i = 0; i + 1 < events.size(); ++i)
      EXPECT_NE(events[i].type, InputEvent::Type::PasteBegin);
  }
}

// A sequence that arrives in pieces is one key; one torn off by the Esc
// wait is dropped or read as Alt.
TEST_F(KeyDecoderTest, SequencesSplitAcrossReads) {
  Open("xterm-256color");
  InputEvent ev;
  // Cut in the middle of the parameters; with "5P" added it is "\x1b[1;5P", where the 5 means
  // Ctrl.
  PushKeyBytes(d, "\x1b[1;");
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Incomplete);
  PushKeyBytes(d, "5P");
  ASSERT_EQ(DecodeNext(d, ev), DecodeResult::Event);
  EXPECT_EQ(KeyCodeOf(ev.key), key::CtrlF1);

  // The same beginning again, but this time the rest does not come.
  PushKeyBytes(d, "\x1b[1;");
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Incomplete);
  EXPECT_EQ(DecodeNext(d, ev, true), DecodeResult::Empty);  // torn: dropped
  // Unlike "\x1b[1;", these two bytes do have a meaning of their own: Esc as the Alt prefix and
  // the character "[", whose scan code is 26. Hence an event here and Empty above.
  PushKeyBytes(d, "\x1b[");
  ASSERT_EQ(DecodeNext(d, ev, true), DecodeResult::Event);
  EXPECT_EQ(ev.key, (Keystroke{0, 26, false}));  // Alt-[
  // The first two of the three UTF-8 bytes of the light shade, U+2591. A split character has to
  // wait just as a split escape sequence does, and the last byte completes it as code 176.
  PushKeyBytes(d, "\xe2\x96");
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Incomplete);
  PushKeyBytes(d, "\x91");
  ASSERT_EQ(DecodeNext(d, ev), DecodeResult::Event);
  EXPECT_EQ(ev.key.ch, 176);
}

TEST_F(KeyDecoderTest, EscapeTwiceIsTwoEscKeys) {
  Open("xterm-256color");
  // Two Esc bytes may also begin an rxvt Alt key such as "\x1b\x1b[11~", so they are settled as
  // two plain Esc keys once it is clear that nothing follows.
  std::vector<InputEvent> events = DecodeAll(d, "\x1b\x1b");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(KeyCodeOf(events[0].key), key::Esc);
  EXPECT_EQ(KeyCodeOf(events[1].key), key::Esc);
}

TEST_F(KeyDecoderTest, TheEscWaitFollowsEscdelay) {
  // Null means the variable is not set. Empty, non-numeric and negative values fall back to 50,
  // while "0" is a valid setting and must not be mistaken for a missing one.
  struct Case { const char* value; int ms; } cases[] = {
      {nullptr, 50}, {"", 50}, {"10", 10}, {"200", 200}, {"0", 0}, {"x", 50}, {"-5", 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    // The last argument, 1, lets setenv replace the value left by the previous row.
    if (c.value) setenv("ESCDELAY", c.value, 1);
    else unsetenv("ESCDELAY");
    // The value changes from row to row within one process, so EscapeWaitMs has to read the
    // environment on each call; a value remembered from the first row would fail at "10".
    EXPECT_EQ(EscapeWaitMs(), c.ms);
  }
  // The environment belongs to the whole test process, so the last row's "-5" is not left for
  // tests that run later.
  unsetenv("ESCDELAY");
}

// Pasted text: keys marked as pasted between the paste's edges, line breaks
// (CR, LF, CR LF) as one pasted Enter, a Tab as a blank, Esc and controls
// dropped; an end marker split across reads is still the end.
TEST_F(KeyDecoderTest, BracketedPaste) {
  Open("xterm-256color");
  std::vector<InputEvent> events =
      DecodeAll(d, "x\x1b[200~a\tb\r\nc\rd\ne\x01\x1b\xc3\xa9\x1b[201~y");
  // The events are folded into one string so that order, kind and the pasted mark are compared
  // together. Brackets stand for the paste's edges, "/" for a pasted Enter and "?" for a typed
  // one. Typed characters are lowered by 32, which turns small letters into capitals: a typed "x"
  // shows as "X", a pasted one would stay "x".
  std::string seen;
  for (const InputEvent& e : events) {
    if (e.type == InputEvent::Type::PasteBegin) seen += '[';
    else if (e.type == InputEvent::Type::PasteEnd) seen += ']';
    else if (e.key.ch == 13) seen += e.key.pasted ? "/" : "?";
    else seen += e.key.pasted ? static_cast<char>(e.key.ch) : static_cast<char>(e.key.ch - 32);
  }
  // Traced: the typed x gives X, the tab a blank, and CR LF, CR and LF one "/" each. The 0x01 and
  // the bare Esc vanish, the e acute is 0x82 (130), and the y after the end marker is a typed key
  // again, Y.
  EXPECT_EQ(seen, "X[a b/c/d/e\x82]Y");

  InputEvent ev;
  // The tail "\x1b[20" could still become the end marker "\x1b[201~", so it must be neither
  // dropped nor given out as text.
  PushKeyBytes(d, "\x1b[200~q\x1b[20");
  ASSERT_EQ(DecodeNext(d, ev), DecodeResult::Event);
  EXPECT_EQ(ev.type, InputEvent::Type::PasteBegin);
  ASSERT_EQ(DecodeNext(d, ev), DecodeResult::Event);
  EXPECT_TRUE(ev.key.pasted);
  // A bare Esc in a paste is dropped, but this one has to stay pending until the following bytes
  // decide what it is.
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Incomplete);
  PushKeyBytes(d, "1~");
  ASSERT_EQ(DecodeNext(d, ev), DecodeResult::Event);
  EXPECT_EQ(ev.type, InputEvent::Type::PasteEnd);
}

// A terminal that sends Alt as the eighth bit (xterm's default, seen through
// tmux or screen): in UTF-8 Alt-f arrives as U+00E6 (æ). Read as Alt keys
// where the decoder is told so, kept as the letters otherwise.
TEST_F(KeyDecoderTest, EighthBitAltLetters) {
  // alt is the code expected with eightBitAlt on, plain the one with it off, where 0 means that no
  // event comes at all. The Alt reading takes 0x80 off the character: U+00E6 less 0x80 is 0x66,
  // "f", so the result is Alt-F, while the plain reading is 145, its place in code page 437.
  // U+00FB would give "{", which has no Alt key, so both columns hold 150.
  struct Case { const char* what; std::string bytes; int alt, plain; } cases[] = {
      {"Alt-f as ae", "\xc3\xa6", key::AltF, 145},
      {"Alt-b as a circumflex", "\xc3\xa2", key::AltB, 131},
      {"Alt-p as eth (no PC form)", "\xc3\xb0", key::AltP, 0},
      {"Alt-e as a ring", "\xc3\xa5", key::AltE, 134},
      {"Alt-Shift-F as AE", "\xc3\x86", key::AltF, 146},
      {"Alt-1 as superscript one", "\xc2\xb1", key::Alt1, 241},
      {"Alt-minus as soft hyphen", "\xc2\xad", -130, 0},
      {"Alt-x as o slash (no PC form)", "\xc3\xb8", key::AltX, 0},
      {"no-break space stays", "\xc2\xa0", 255, 255},
      {"Alt-{ has no Alt form: the letter", "\xc3\xbb", 150, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open("tmux-256color");
    // Has to follow Open, which starts the decoder with the flag off; the second half of the loop
    // reopens without setting it and expects the plain letters.
    d.eightBitAlt = true;
    std::vector<InputEvent> events = DecodeAll(d, c.bytes);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(KeyCodeOf(events[0].key), c.alt);
    Open("tmux-256color");
    events = DecodeAll(d, c.bytes);
    // Letters without a code page 437 form are dropped when they are not read as Alt keys, so the
    // absence of an event is the expected result.
    if (c.plain == 0) {
      EXPECT_TRUE(events.empty());
    } else {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(KeyCodeOf(events[0].key), c.plain);
    }
  }
  // Pasted text keeps its letters.
  Open("tmux-256color");
  d.eightBitAlt = true;
  std::vector<InputEvent> events = DecodeAll(d, "\x1b[200~\xc3\xa6\x1b[201~");
  // Paste start, one key, paste end. The letter keeps its code 145 although the flag is on.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(KeyCodeOf(events[1].key), 145);
  EXPECT_TRUE(events[1].key.pasted);
}

// A paste whose end marker never comes: once the backend ends it (a second
// without input), the next event is its end and the keys after it are keys
// again, the pasted part kept as pasted text. At 1 MB a paste ends by
// itself and the rest is read as keys.
TEST_F(KeyDecoderTest, APasteWithoutItsEndEndsAndKeysFollow) {
  Open("xterm-256color");
  std::vector<InputEvent> events = DecodeAll(d, "\x1b[200~ab");
  // The start and two pasted characters, with no end: DecodeAll's forced call stands for the Esc
  // wait, which does not close a paste.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, InputEvent::Type::PasteBegin);
  EXPECT_TRUE(events[1].key.pasted && events[2].key.pasted);
  EXPECT_TRUE(d.pasting);
  // Only marks the end; the PasteEnd event is delivered by the next decode, ahead of the keys
  // pushed afterwards.
  EndPaste(d);
  events = DecodeAll(d, "\x1bOP\x1bx\r");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, InputEvent::Type::PasteEnd);
  EXPECT_EQ(KeyCodeOf(events[1].key), key::F1);
  EXPECT_EQ(KeyCodeOf(events[2].key), key::AltX);
  EXPECT_EQ(KeyCodeOf(events[3].key), key::Enter);
  // Starts at 1 because event 0 is the PasteEnd itself and carries no key.
  for (size_t i = 1; i < events.size(); ++i) EXPECT_FALSE(events[i].key.pasted);
  EndPaste(d);  // no paste open: nothing happens
  InputEvent ev;
  EXPECT_EQ(DecodeNext(d, ev), DecodeResult::Empty);

  Open("xterm-256color");
  std::string big(kMaxPasteBytes, 'p');
  // Exactly the limit in "p" characters, then "q" as the first byte beyond it and F1 to show that
  // escape sequences are read as keys again. There is no end marker.
  std::string input = "\x1b[200~" + big + "q\x1bOP";
  size_t pasted = 0, pushed = 0;
  std::vector<InputEvent> after;
  bool ended = false;
  // Pushing and decoding alternate because the decoder may take just part of the input at a time;
  // decoding makes room for the next piece.
  while (pushed < input.size() || !d.pending.empty()) {
    // The returned count moves the position on, so bytes that were not accepted are offered again
    // in the next round. The string_view avoids copying the megabyte each time.
    pushed += PushKeyBytes(d, std::string_view(input).substr(pushed));
    DecodeResult r;
    // The final flag is passed only once the whole input is in. Set earlier, it could tear a
    // sequence that merely happens to be cut between two pushes.
    while ((r = DecodeNext(d, ev, pushed == input.size())) == DecodeResult::Event) {
      if (ev.type == InputEvent::Type::PasteEnd) ended = true;
      else if (ev.type == InputEvent::Type::Key && ev.key.pasted) ++pasted;
      else if (ended) after.push_back(ev);
    }
    // With the input used up and the forced call giving no event, further rounds would change
    // nothing, so the loop ends even if bytes were still pending.
    if (r != DecodeResult::Event && pushed == input.size()) break;
  }
  EXPECT_TRUE(ended);
  // The paste closed by itself: neither an end marker nor EndPaste was involved.
  EXPECT_FALSE(d.pasting);
  // The limit counts pasted text exactly: the last "p" still belongs to the paste and the "q"
  // behind it does not.
  EXPECT_EQ(pasted, kMaxPasteBytes);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(KeyCodeOf(after[0].key), 'q');
  EXPECT_EQ(KeyCodeOf(after[1].key), key::F1);
}

}  // namespace
