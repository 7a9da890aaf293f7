// The screen writer of the terminal backend: turns a screen model into the
// bytes that bring the terminal from what it shows to that model. It keeps
// the last frame, the cursor position and the colours the terminal has, so
// it sends only the changed cells, the cheapest cursor moves, blanks as
// erases where that is shorter, and no repeated colour changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/backend.h"

// How the 16 PC colours reach the terminal.
enum class ColourMode {
  Mono,        // no colours: reverse for a lit background, bold for intensity
  Ansi8,       // SGR 30-37 / 40-47, bold for intensity
  Ansi16,      // SGR 30-37, 90-97, 40-47, 100-107 (the user's theme colours)
  Palette256,  // the nearest of the 256-colour palette's fixed colours
  TrueColour,  // the PC's own RGB values
};

// The bytes that show each code page 437 character on this terminal.
struct GlyphSet {
  std::array<std::string, 256> text;
  std::array<bool, 256> lineDrawing{};  // sent inside the line-drawing set
  std::string enterLineDrawing, leaveLineDrawing;
  std::string enableLineDrawing;  // sent before each full repaint
};

// Every glyph in UTF-8.
const GlyphSet& Utf8Glyphs();
// Glyphs for a terminal without UTF-8: line and block characters from the
// terminal's line-drawing set where `acsc` (terminfo) has them and `smacs`,
// `rmacs` switch it, the characters the locale's `codeset` (iconv name,
// empty for plain ASCII) can show as themselves, everything else as the
// nearest ASCII character. `enacs` (terminfo) makes the set available.
GlyphSet FallbackGlyphs(std::string_view acsc, std::string_view smacs, std::string_view rmacs,
                        std::string_view codeset, std::string_view enacs = {});
// The nearest ASCII character of a code page 437 glyph.
char NearestAscii(uint8_t code);

// RGB of the PC colours 0-15 (0xRRGGBB).
extern const uint32_t kPcColourRgb[16];
// The 256-colour palette index nearest to each PC colour (never 0-15, which
// follow the user's theme).
int Palette256Index(int pcColour);

// The colour mode for a terminal with `colours` colours (terminfo), the
// COLORTERM variable's value, whether it is the Linux console, and whether
// it is xterm itself (XTERM_VERSION set outside tmux), which has 256 colours
// whatever TERM says.
ColourMode ColourModeFor(int colours, const std::string& colorterm, bool linuxConsole,
                         bool xterm = false);

// What the terminal can do, and what it shows as far as the writer knows.
struct TerminalOutput {
  // ---- terminal abilities (set before the first frame) ---------------------
  int termRows = 25, termCols = 80;
  ColourMode colours = ColourMode::Ansi16;
  bool cursorShapes = true;     // DECSCUSR is understood
  bool backColourErase = true;  // erases fill with the current background
  bool syncOutput = false;      // synchronized output (DEC mode 2026)
  GlyphSet glyphs = Utf8Glyphs();

  // ---- what the terminal shows ---------------------------------------------
  bool valid = false;  // `shown` matches the terminal
  int shownRows = 0;
  bool shownBright = false;
  uint16_t shown[kMaxScreenRows * kScreenCols] = {};
  uint8_t shownEffects[kMaxScreenRows * kScreenCols] = {};  // kEffect* bits shown
  int row = 0, col = 0;  // terminal cursor, 1-based; 0 when not known
  int fg = -1, bg = -1, blink = -1;  // current rendition; -1 when not known
  int effects = 0;                   // bold, underline, italic in effect (kEffect* bits)
  bool lineDrawingOn = false;
  int cursorVisible = -1;            // -1 when not known
  int cursorStyle = -1;              // DECSCUSR number in effect
  int noticeRows = 0, noticeCols = 0;  // size the small-window notice was drawn for
  std::string noticeLeave;   // the notice's second line (how to leave), set by the backend
  std::string noticeShown;   // the second line as drawn
};

// The notice shown while the terminal is smaller than 80 x 25, with
// `noticeLeave` on the line below it.
extern const char kSmallWindowNotice[];
// A frame that changes more than one row or is longer than this goes out
// inside synchronized output where the terminal has it; a smaller one (a
// cursor move, a typed letter) goes out bare.
constexpr size_t kSyncFrameBytes = 256;

// Forgets what the terminal shows, so the next frame repaints everything
// (after a resize, or when something else wrote to the terminal).
void InvalidateOutput(TerminalOutput& out);
// The bytes that bring the terminal to `screen` (empty when nothing changed).
std::string RenderFrame(TerminalOutput& out, const ScreenModel& screen);
// The attribute the mouse pointer shows on a cell of attribute `attr`:
// low three bits of foreground and background flipped, intensity and blink
// cleared.
uint8_t PointerAttribute(uint8_t attr);

// When a presented frame is written: the backend keeps the latest frame and
// sends it only when the program is about to wait for input, so each frame
// goes out whole in one write.
struct FrameGate {
  bool pending = false;  // a frame was presented and not yet sent
  long pendingSinceMs = 0;  // when the oldest unsent change was presented
  int idlePolls = 0;     // polls that found no input since the last frame was presented
};
// How long a polling loop that keeps changing the screen goes without a
// frame at most.
constexpr long kPollingFrameMs = 15;
constexpr int kIdlePollsBeforeFrame = 3;
// Whether two frames show the same (cells, effects, cursor, pointer,
// background mode).
bool SameFrame(const ScreenModel& a, const ScreenModel& b);
// Notes a changed frame presented at `nowMs`.
void FramePresented(FrameGate& gate, long nowMs = 0);
// Whether the pending frame goes out now: before a blocking wait, before a
// sleep, and in a polling loop once a third poll finds no input with the
// screen unchanged, or once the frame has waited kPollingFrameMs (the few
// polls between two steps of one command send nothing).
bool FrameDue(FrameGate& gate, bool blocking, long nowMs = 0);
