// The program's terminal mode on one terminal: what is sent on entering and
// leaving it, what the terminal is asked, whether the mouse is reported and
// how Alt-letters arrive. Built from the terminal's description and the
// environment, so it needs no terminal.
#pragma once

#include <string>

struct TerminfoEntry;

// What the environment says about the terminal the program runs in.
struct TerminalEnvironment {
  std::string term;           // TERM, or xterm when it is not set
  bool insideTmux = false;    // TMUX is set
  bool insideScreen = false;  // STY is set (GNU screen)
  std::string mouse;          // COBALT_MOUSE: on, off, or empty for the default
  std::string eightBitAlt;    // COBALT_ALT8BIT: on, off, or empty for the default
};

// Reads TERM, TMUX, STY, COBALT_MOUSE and COBALT_ALT8BIT.
TerminalEnvironment ReadTerminalEnvironment();

struct TerminalMode {
  std::string enter, leave;  // sent on entering and on leaving the program's mode
  std::string queries;       // the start-up questions, sent right after `enter`
  bool mouse = true;         // mouse reporting is on
  bool eightBitAlt = false;  // a character with the eighth bit of a letter is Alt with it
};

// Whether the program runs under GNU screen: STY is set, or TERM names a
// screen entry outside tmux.
bool UnderGnuScreen(const TerminalEnvironment& env);

// The mode for a terminal: alternate screen, keypad transmit (smkx, undone
// by rmkx), mouse reports (not under GNU screen, which holds a lone Esc back
// while they are on, unless COBALT_MOUSE=on), focus reports, bracketed
// paste, Alt as an Esc prefix and modified keys reported (xterm, and tmux
// where its extended-keys option allows); the Linux console gets only what
// it understands. Characters with the eighth bit are Alt-letters with
// COBALT_ALT8BIT=on (for a terminal that sends Alt so, as a default xterm
// does behind tmux or screen, where the request for Esc-prefixed Alt does
// not reach it); otherwise they are the letters typed.
TerminalMode MakeTerminalMode(const TerminfoEntry& info, const TerminalEnvironment& env);
