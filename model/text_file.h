// A plain text file opened as a form: read as UTF-8 when it is valid UTF-8
// (as Linux writes text), else as code page 437 bytes.
#pragma once

#include <string>
#include <string_view>

// What reading a text file did: whether it was read as UTF-8 (it held
// letters beyond ASCII and was valid UTF-8) and how many characters became
// "?" because code page 437 lacks them or their codes mean something in a
// form (printer-code markers, the PC symbols below 32).
struct TextFileNote {
  bool utf8 = false;
  int replaced = 0;
};

// The bytes of a text file as code page 437 text: valid UTF-8 converted
// (ß as "ss", a character without a usable code as "?"); anything else
// unchanged. Line ends, tabs and the other ASCII control codes stay.
std::string TextFileAsCp437(std::string_view bytes, TextFileNote& note);
// The bottom-line or standard-error note of a conversion that replaced
// characters ("Read as UTF-8; 3 characters it cannot take became "?"");
// empty when none was replaced.
std::string TextFileNoteText(const TextFileNote& note);
