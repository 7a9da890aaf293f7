// Terminal input bytes to input events: keys as the PC keyboard delivers
// them (character code, scan code, Ctrl), mouse reports as a cell and the
// buttons held, and the edges of a bracketed paste. Works on bytes handed to
// it, so it needs no terminal; every byte sequence gives a key, a mouse
// event, a paste edge or nothing.
#pragma once

#include <locale.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/backend.h"

struct KeyDecoder {
  bool open = false;
  std::string pending;  // bytes not decoded yet
  // Key strings of the terminal's description, each with the keystroke it
  // stands for; they win over the generic reading of a sequence.
  std::map<std::string, Keystroke> terminalKeys;
  // Pointer cell and buttons held, as the mouse reports left them.
  int pointerRow = 1, pointerCol = 1, buttons = 0;
  bool pasting = false;  // inside a bracketed paste
  size_t pasteBytes = 0;  // bytes of the open paste read so far
  bool pasteEndDue = false;  // the paste was cut: its end is the next event
  // Characters with the eighth bit of a letter, digit or punctuation key
  // (æ for f) are that key with Alt, as terminals that send Alt as the
  // eighth bit make them.
  bool eightBitAlt = false;
  // While the terminal's answers to the start-up queries are awaited, DCS
  // strings (ESC P ... ESC \) are answers rather than Alt-P and what
  // follows. Answers (those and CSI ? ... c, CSI ? ... $ y) collect in
  // `answers` for the backend; the device attributes, the last one, end
  // the wait.
  bool awaitingAnswers = false;
  std::string answers;
  // The cell of the last mouse report as the terminal gave it (it may lie
  // outside the 80 x 50 the events are kept within).
  int mouseRow = 0, mouseCol = 0;
  // Focus reports since the backend last looked: 1 the window got the
  // focus, -1 it lost it, 0 none.
  int focus = 0;
  // Typed characters arrive in UTF-8; otherwise one byte each in the
  // character set of `charset` (a locale object, so that the program's own
  // locale stays "C").
  bool utf8 = true;
  locale_t charset = static_cast<locale_t>(0);
};

// The key strings of a terminal description as (capability name, value),
// e.g. ("kf1", "\x1bOP"), ("kLFT5", "\x1b[1;5D"); empty when the system has
// no description of `term`.
using TerminalKeyStrings = std::vector<std::pair<std::string, std::string>>;
TerminalKeyStrings TerminfoKeyStrings(const char* term);

// Starts a decoder for the terminal type `term` with the key strings of its
// terminfo description; always succeeds (an unknown terminal is read by the
// generic xterm, VT220 and rxvt rules alone).
bool OpenKeyDecoder(KeyDecoder& decoder, const char* term);
// Starts a decoder from given key strings (tests, or a description read
// elsewhere); `term` chooses how the numbered function keys are counted.
void OpenKeyDecoderWith(KeyDecoder& decoder, const char* term, const TerminalKeyStrings& keys);
// Adds the key strings of `term`'s description to an open decoder (a
// terminal backend reads them once the first frame is out).
void AddTerminalKeys(KeyDecoder& decoder, const char* term, const TerminalKeyStrings& keys);
void CloseKeyDecoder(KeyDecoder& decoder);
// Reads typed characters as UTF-8 or as single bytes of the character set
// of `charset` (the decoder does not own it).
void SetKeyDecoderCharset(KeyDecoder& decoder, bool utf8, locale_t charset = static_cast<locale_t>(0));

// Bytes the decoder can take now.
size_t KeyDecoderSpace(const KeyDecoder& decoder);
// Hands input bytes to the decoder; returns how many it took.
size_t PushKeyBytes(KeyDecoder& decoder, std::string_view bytes);

// A bracketed paste ends at this many bytes even without its end marker;
// the rest is read as keys.
constexpr size_t kMaxPasteBytes = 1 << 20;
// A paste without input for this long ends too.
constexpr long kPasteIdleMs = 1000;
// Ends an open bracketed paste (its end marker is not coming); the next
// event is its end.
void EndPaste(KeyDecoder& decoder);

enum class DecodeResult {
  Event,       // `event` holds the next event
  Incomplete,  // the bytes so far may begin a longer sequence (a lone Esc)
  Empty,       // nothing left
};
// Takes the next event from the bytes pushed so far, skipping keys that have
// no PC form and sequences nobody sends as keys. With `force`, an incomplete
// sequence is taken as it stands (Esc alone after the wait that tells it from
// an Alt key; a torn sequence is dropped).
DecodeResult DecodeNext(KeyDecoder& decoder, InputEvent& event, bool force = false);

// Milliseconds to wait for the rest of a sequence before taking Esc alone:
// ESCDELAY when it is set to a number (as curses programs read it), else 50.
int EscapeWaitMs();
constexpr int kDefaultEscapeWaitMs = 50;
