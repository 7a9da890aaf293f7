// The program-wide error trap and the file wrappers that report to it.
#include "fillprint/error_trap.h"

#include <cstdlib>

int ErrorNumberFor(int) { return 0; }
void ErrorTrap(int) {}
void FatalExit(int) { std::exit(1); }
void TerminationExit(int) { std::exit(1); }
bool ReadWholeFile(const std::string&, std::string&) { return false; }
bool WriteFileSafely(const std::string&, const std::string&) { return false; }
bool WriteFileAt(const std::string&, long, const std::string&) { return false; }
