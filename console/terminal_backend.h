// The console backend for a real terminal.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/backend.h"

// Puts the terminal into the program's mode (alternate screen, raw input,
// mouse reporting) and returns the backend; null when stdin/stdout is not a
// terminal.
std::unique_ptr<ConsoleBackend> CreateTerminalBackend();
// Puts the terminal back as it was; safe to call more than once and from the
// fatal paths.
void RestoreTerminal();
// Registers what ends the program when a termination signal (SIGHUP,
// SIGTERM, SIGINT) arrives or the terminal goes away; the handler must not
// return. Without one the terminal is restored and the process exits.
using TerminationHandler = void (*)(int signalNumber);
void SetTerminationHandler(TerminationHandler handler);

// The termination signal (SIGTERM, SIGHUP, SIGINT) that has arrived and not
// yet been acted on, 0 when none; code that waits on a file, a pipe or a
// device asks between its waits and ends the program when one is there.
int PendingTerminationSignal();
// Notes a termination signal as the handler does (async-signal-safe; tests
// use it to stand for a signal).
void NoteTerminationSignal(int signalNumber);

// How the terminal shows pictures: not at all (no terminal), Unicode block
// characters, sixel graphics or the kitty graphics protocol.
enum class GraphicsMode { None, Symbols, Sixel, Kitty };

// The terminal's size in cells and, where it reports them, in pixels (0 when
// unknown).
struct TerminalGeometry {
  int cols = 0, rows = 0, pixelWidth = 0, pixelHeight = 0;
};

// The picture mode of the terminal the program runs in: COBALT_GRAPHICS
// (symbols, sixel, kitty) when set; kitty where TERM or KITTY_WINDOW_ID says
// so outside tmux; sixel when the terminal's device attributes include 4;
// block characters otherwise. None when the console backend is not a
// terminal. The terminal is asked once.
GraphicsMode TerminalGraphicsMode();
// The terminal's size now; zeros when the console backend is not a terminal.
TerminalGeometry TerminalSize();
// Sends picture bytes to the terminal as they are; false when the console
// backend is not a terminal.
bool WriteTerminalGraphics(const std::string& bytes);
// Forgets what the terminal shows, so the next flush repaints the whole text
// screen (after something else has drawn over it).
void ForceFullRepaint();
// While a picture covers the screen: a repaint the terminal needs (after a
// resize or a stop) calls `redraw` to show the picture again instead of
// drawing the text screen over it; an empty function ends this.
void SetTerminalPictureRedraw(std::function<void()> redraw);
