// Letters whose code page 437 codes are printer-code markers: ß, which is
// written "ss", and the Greek letters and signs that cannot be taken as
// typed or read text, because in a form their codes are printer instructions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Code page 437's ß (also the printer-code marker of Alt-2).
constexpr uint8_t kSharpS = 225;

// Whether a typed or read character is refused because its code is a
// printer-code marker: α Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩ ≡ ± ≥ ≤ (224..243
// without ß).
bool IsMarkerLetter(uint8_t code);
// `text` with every ß written "ss".
std::string SharpSAsSs(std::string_view text);
// Why a marker letter is refused, naming it (code page 437 text).
std::string MarkerLetterRefusal(uint8_t code);
