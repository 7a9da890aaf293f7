// The key strings of a terminal's terminfo description, read through the
// system's terminfo library; kept apart because <term.h> defines many names
// as macros.
#include "console/key_decoder.h"

#include <string>
#include <vector>

// After the program's headers: <term.h> turns names such as `buttons` into macros.
#include <curses.h>
#include <term.h>
#include <unistd.h>

TerminalKeyStrings TerminfoKeyStrings(const char* term) {
  TerminalKeyStrings keys;
  if (!term || !*term) return keys;
  TERMINAL* previous = cur_term;
  int error = 0;
  // The description is only read: no output goes to this descriptor.
  if (setupterm(term, STDERR_FILENO, &error) != OK) {
    if (previous) set_curterm(previous);
    return keys;
  }
  std::vector<std::string> names = {"khome", "kend", "kfnd", "kslt", "kpp", "knp", "kich1",
                                    "kdch1", "kcuu1", "kcud1", "kcub1", "kcuf1", "kcbt", "kent"};
  for (int n = 1; n <= 63; ++n) names.push_back("kf" + std::to_string(n));
  for (const char* base : {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC"}) {
    names.push_back(base);
    for (char suffix = '2'; suffix <= '8'; ++suffix) names.push_back(std::string(base) + suffix);
  }
  for (const std::string& name : names) {
    const char* value = tigetstr(name.c_str());
    if (value && value != reinterpret_cast<const char*>(-1) && *value) keys.emplace_back(name, value);
  }
  TERMINAL* mine = cur_term;
  if (previous) set_curterm(previous);
  del_curterm(mine);
  if (!previous) cur_term = nullptr;
  return keys;
}
