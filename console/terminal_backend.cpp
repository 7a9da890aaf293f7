// The console backend for a real terminal. (Placeholder until it lands.)
#include "console/terminal_backend.h"

std::unique_ptr<ConsoleBackend> CreateTerminalBackend() { return nullptr; }
void RestoreTerminal() {}
