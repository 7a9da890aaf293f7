// HP Roman-8, the symbol set the laser stream selects: the code sent for each
// code page 437 text character, and the character each Roman-8 code prints.
#pragma once

#include <cstdint>

// The Roman-8 code that prints code page 437 character `code` (the same
// character, or the nearest one where Roman-8 has none: ₧ as P, ⌐ and ¬ as
// -); 0 when the laser prints nothing for it (line, block and shading
// characters, which the laser draws, control codes and the signs Roman-8
// lacks). Codes 32..126 are themselves.
uint8_t Cp437ToRoman8(uint8_t code);
// The Unicode character a printer prints for Roman-8 code `code`; 0 for the
// codes that print nothing (control codes, 128..160, 255).
char32_t Roman8ToUnicode(uint8_t code);
