// Code page 437: the glyph of every character code in Unicode, and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode glyph shown for a code page 437 character (0 and 255 show as
// a blank; 1-31 and 127 as their PC symbols).
char32_t Cp437ToUnicode(uint8_t code);
// The code page 437 code of a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t ch);
// The code page 437 code of one UTF-8 encoded character, or -1 when the text
// is not exactly one valid character or the character has no code.
int Utf8ToCp437(std::string_view utf8);
// Appends the UTF-8 form of a Unicode character.
void AppendUtf8(std::string& out, char32_t ch);
// A code page 437 text in UTF-8, as it shows on a terminal.
std::string Cp437ToUtf8(std::string_view text);
