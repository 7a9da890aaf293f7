// The program-wide error trap and the file, directory and printer wrappers
// that report failed system calls to it.
#pragma once

#include <cstddef>
#include <string>

// Run-time error number for an errno value.
int ErrorNumberFor(int errnoValue);
// Shows the trap's message for `errorCode`; returns only when the user
// chooses Continue (the caller then repeats the failed call).
void ErrorTrap(int errorCode);
// The fatal path: restores the terminal, writes a recovery file for a changed
// form, shows the last message, ends the program.
[[noreturn]] void FatalExit(int errorCode);
// Ends the program after SIGHUP or SIGTERM: recovery file for a changed
// form, terminal restored.
[[noreturn]] void TerminationExit(int signalNumber);

// Wrappers: each failure goes to the trap; Continue repeats the call.
// Reads a whole file; false when it does not exist.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Replaces a file: temporary file in the same directory, flushed, renamed.
bool WriteFileSafely(const std::string& path, const std::string& bytes);
// Writes bytes at an offset of an existing file (random access).
bool WriteFileAt(const std::string& path, long offset, const std::string& bytes);
