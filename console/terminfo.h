// What the terminfo database says about a terminal type: the few abilities
// the terminal writer and the set-up depend on.
#pragma once

#include <string>

struct TerminfoEntry {
  bool found = false;         // the database has an entry for the type
  bool cursorAddress = false; // cup: the cursor can be put on any cell
  bool backColourErase = false;  // bce: erasing fills with the current background
  int colours = 0;            // colors (0 when the entry has none)
  std::string acsc, smacs, rmacs;  // the line-drawing set and how to enter and leave it
  std::string enacs;               // what makes the set available (some terminals need it)
  std::string smkx, rmkx;  // keypad transmit on and off: the key strings the entry lists need it
  bool metaKey = false;    // km: Alt (meta) sets the eighth bit of a typed character
};

// Looks `term` up in the terminfo database (TERMINFO, ~/.terminfo, the
// system directories); found stays false for an unknown type.
TerminfoEntry ReadTerminfo(const std::string& term);
