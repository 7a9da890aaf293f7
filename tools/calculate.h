// Formula calculation and the number layout of results.
#pragma once

#include <string>
#include <string_view>

// Tokens and formatted numbers come back as strings, while NextToken's position and the dialog's
// cancelled flag and four texts are passed by reference.
void CalculateFormulas();
std::string NextToken(std::string_view text, size_t& position);
std::string FormatResult(double value, char format, int decimals, int width);
std::string FormatWithMask(const std::string& numberText, const std::string& mask);
void DefineFormulaDialog(bool& cancelled, std::string& function, std::string& format,
                         std::string& decimalsText, std::string& label);
