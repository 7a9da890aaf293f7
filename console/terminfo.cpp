// Terminfo look-up through the system's terminfo library. Kept apart because
// <term.h> defines macros with common names (lines, columns, bell ...).
#include "console/terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

// A string capability, empty when absent or cancelled.
std::string StringCap(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace

TerminfoEntry ReadTerminfo(const std::string& term) {
  TerminfoEntry e;
  if (term.empty() || term.find('/') != std::string::npos) return e;
  int status = 0;
  TERMINAL* previous = cur_term;
  // -1 as the file descriptor: the entry is only read, no terminal is set up.
  if (setupterm(term.c_str(), -1, &status) != OK || status != 1) {
    set_curterm(previous);
    return e;
  }
  e.found = true;
  e.cursorAddress = !StringCap("cup").empty();
  e.backColourErase = tigetflag(const_cast<char*>("bce")) > 0;
  int colours = tigetnum(const_cast<char*>("colors"));
  e.colours = colours > 0 ? colours : 0;
  e.acsc = StringCap("acsc");
  e.smacs = StringCap("smacs");
  e.rmacs = StringCap("rmacs");
  e.enacs = StringCap("enacs");
  e.smkx = StringCap("smkx");
  e.rmkx = StringCap("rmkx");
  e.metaKey = tigetflag(const_cast<char*>("km")) > 0;
  TERMINAL* mine = cur_term;
  set_curterm(previous);
  del_curterm(mine);
  return e;
}
