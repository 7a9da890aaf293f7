// Terminal input bytes to input events: keys as the PC keyboard delivers
// them (character code, scan code, Ctrl) and mouse reports as a cell and the
// buttons held. Works on bytes handed to it, so it needs no terminal.
#pragma once

#include <locale.h>

#include <cstddef>
#include <string_view>

#include "console/backend.h"

struct TermKey;

struct KeyDecoder {
  TermKey* tk = nullptr;
  // Pointer cell and buttons held, as the mouse reports left them.
  int pointerRow = 1, pointerCol = 1, buttons = 0;
  // The Linux console sends Shift-F1..F10 as its F11..F20.
  bool linuxConsole = false;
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

// Starts a decoder for the terminal type `term` (its terminfo key strings);
// false when the library cannot start one.
bool OpenKeyDecoder(KeyDecoder& decoder, const char* term);
void CloseKeyDecoder(KeyDecoder& decoder);
// Reads typed characters as UTF-8 or as single bytes of the character set
// of `charset` (the decoder does not own it).
void SetKeyDecoderCharset(KeyDecoder& decoder, bool utf8, locale_t charset = static_cast<locale_t>(0));

// Bytes the decoder can take now.
size_t KeyDecoderSpace(const KeyDecoder& decoder);
// Hands input bytes to the decoder; returns how many it took.
size_t PushKeyBytes(KeyDecoder& decoder, std::string_view bytes);

enum class DecodeResult {
  Event,       // `event` holds the next event
  Incomplete,  // the bytes so far may begin a longer sequence (a lone Esc)
  Empty,       // nothing left
};
// Takes the next event from the bytes pushed so far, skipping keys that have
// no PC form. With `force`, an incomplete sequence is taken as it stands
// (Esc alone after the wait that tells it from an Alt key).
DecodeResult DecodeNext(KeyDecoder& decoder, InputEvent& event, bool force = false);

// Milliseconds to wait for the rest of a sequence before taking Esc alone.
constexpr int kEscapeWaitMs = 25;
