// Formula calculation and the number layout of results.
#pragma once

#include <string>
#include <string_view>

struct FormData;
struct ConfigRecord;
struct OfficeSettings;

// The significant digits of the decimal text of a value.
constexpr int kDecimalTextDigits = 16;

// Recalculates every formula of `form` into its grid in table order with
// the suppressed-zeros and thousands-separator options and the office
// settings (number style, leading minus, currency symbol) of `config`; returns
// how many results could not be placed (starting left of column 1 or on no
// row of the form), whose cells are left blank.
int CalculateFormulas(FormData& form, const ConfigRecord& config);
std::string NextToken(std::string_view text, size_t& position);
// The text written for a result `value` in a cell `width` columns wide with
// the formula's format letter and decimals (leading blanks removed) and the
// thousands-separator option given ('2' groups currency and fixed results
// with commas).
std::string FormatResult(double value, char format, int decimals, int width,
                         char thousandsSeparator);
// The same written as `office` writes numbers: its decimal mark and
// thousands separator, its currency symbol in place of "$".
std::string FormatResult(double value, char format, int decimals, int width,
                         char thousandsSeparator, const OfficeSettings& office);
std::string FormatWithMask(const std::string& numberText, const std::string& mask);

// The decimal text of a value: a leading blank or "-", at most 16
// significant digits, no zero before the point (" .5"), and an exponent part
// only for values too large or too small to write plainly.
std::string DecimalText(double value);
// The decimal text of a value as DecimalText writes it, but never with an
// exponent part: 1E+31 is written as a 1 and 31 zeros.
std::string FullDecimalText(double value);
// The value of a cell text: the leading number of its CellNumberText.
double CellValue(std::string_view text);
// The value of a cell text read as `office` writes numbers: the style's
// decimal mark, and with its leading-minus option a "-" before the number
// making it negative.
double CellValue(std::string_view text, const OfficeSettings& office);
// The leading decimal number of a text (blanks skipped, optional sign), 0
// when there is none.
double LeadingNumber(std::string_view text);

