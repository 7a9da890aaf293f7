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
// Appends the UTF-8 form of a character beyond ASCII.
void AppendUtf8Multibyte(std::string& out, char32_t ch);
// Appends the UTF-8 form of a Unicode character (ASCII inline: text runs
// are mostly made of it).
inline void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80)
    out += static_cast<char>(ch);
  else
    AppendUtf8Multibyte(out, ch);
}
// A code page 437 text in UTF-8, as it shows on a terminal.
std::string Cp437ToUtf8(std::string_view text);
// A UTF-8 text in code page 437, "?" for a character it has no form for and
// for each byte of a broken sequence.
std::string Utf8TextToCp437(std::string_view utf8);

// The small letter of a code page 437 capital that has one (A..Z, Ç Ü É Ä
// Å Æ Ö Ñ Σ Φ); every other code as it is.
uint8_t Cp437Lower(uint8_t code);
// Whether two names as the file system holds them are the same without
// regard to case: ASCII letters, and the letters code page 437 has in both
// cases (Ü and ü, É and é ...) in names the locale decodes.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// File names are code page 437 on the screen and the locale's encoding on
// disk (UTF-8 in a UTF-8 or plain C locale); these two are the one place where
// a name crosses between the two.
// A name as typed or shown (code page 437) in the bytes the file system holds.
std::string Cp437ToDiskName(std::string_view screenName);
// A name from the file system in code page 437; a character with no code page
// 437 form, or a byte the locale cannot decode, becomes "?".
std::string DiskNameToCp437(std::string_view diskName);
// Test hook: takes the disk encoding from the locale named (as in LC_ALL)
// instead of the environment; empty goes back to the environment.
void SetDiskLocaleForTest(const std::string& localeName);
