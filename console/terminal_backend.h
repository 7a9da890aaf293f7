// The console backend for a real terminal.
#pragma once

#include <memory>

#include "console/backend.h"

// Puts the terminal into the program's mode (alternate screen, raw input,
// mouse reporting) and returns the backend; null when stdin/stdout is not a
// terminal.
std::unique_ptr<ConsoleBackend> CreateTerminalBackend();
// Puts the terminal back as it was; safe to call more than once and from the
// fatal paths.
void RestoreTerminal();
