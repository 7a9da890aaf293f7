// The console backend for a real terminal.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/backend.h"

struct TerminfoEntry;

// Puts the terminal into the program's mode (alternate screen, raw input,
// mouse reporting) and returns the backend; null when stdin/stdout is not a
// terminal or the terminal is refused (see TerminalRefusal). The terminal's
// character set is the environment's locale (LANG, LC_ALL, LC_CTYPE).
std::unique_ptr<ConsoleBackend> CreateTerminalBackend();
// Why the program cannot run on the terminal it was started on (not a
// terminal, or one that cannot place the cursor); empty when it can. Sends
// nothing to the terminal.
std::string TerminalRefusal();
// The same for a terminal type and its terminfo entry: TERM=dumb and an
// entry without cursor addressing are refused.
std::string TerminalRefusal(const std::string& term, const TerminfoEntry& info);
// The terminal type: TERM, or xterm when it is not set.
std::string TerminalType();
// Plain ASCII and the terminal's line-drawing set instead of UTF-8, whatever
// the locale; set before CreateTerminalBackend.
void SetAsciiOutput(bool on);
// Whether SetAsciiOutput asked for it.
bool AsciiOutput();
// The signals that end the program through the termination handler: every
// signal whose default action ends the program without a fault (SIGPIPE is
// ignored instead).
const std::vector<int>& TerminationSignals();
// Puts the terminal back as it was; safe to call more than once and from the
// fatal paths.
void RestoreTerminal();
// Registers what ends the program when a termination signal (SIGHUP,
// SIGTERM, SIGINT, SIGUSR1 ..., see TerminationSignals) arrives or the terminal goes away; the handler must not
// return. Without one the terminal is restored and the process exits.
using TerminationHandler = void (*)(int signalNumber);
void SetTerminationHandler(TerminationHandler handler);
// Registers what the small-window notice says on its second line, how to
// leave ("Ctrl-Q leaves; changes are kept in NAME-RECOVERED.CKF"); asked
// each time the notice is drawn. Ctrl-Q and the interrupt key under the
// notice end the program through the termination handler (as SIGINT).
using SmallWindowText = std::string (*)();
void SetSmallWindowText(SmallWindowText text);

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

// What the terminal answered to the start-up queries.
struct TerminalAnswers {
  bool syncOutput = false;     // DECRQM: mode 2026 exists
  int cursorStyle = 0;         // DECRQSS: its DECSCUSR cursor shape (0: its default)
  int colours = 0;             // XTGETTCAP colors (0: not answered)
  std::string deviceAttributes;  // primary device attributes ("62;4;6")
  bool haveDeviceAttributes = false;
};
// Reads the answers to the start-up queries (as the key decoder collects them).
TerminalAnswers ParseTerminalAnswers(const std::string& answers);
