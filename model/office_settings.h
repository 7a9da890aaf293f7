// Settings for offices outside the US: how numbers are written and read, the
// currency symbol and the further date formats. They live in a small text
// file of their own (CB-Office.cfg) beside CB.cfg, whose record they leave
// as it is.
#pragma once

#include <string>
#include <string_view>

constexpr const char* kOfficeSettingsFileName = "CB-Office.cfg";

// How numbers are written: the decimal mark and the thousands separator.
enum class NumberStyle {
  Point,  // 1,234.50
  Comma,  // 1.234,50
  Space,  // 1 234,50 (the separator written is the fixed blank, code 255)
};

// The date formats beyond the ten of the Date & Time dialog.
enum class ExtraDate {
  None,       // one of the ten (CB.cfg's date format)
  DotDmy,     // dd.mm.yyyy
  SlashDmy,   // dd/mm/yyyy
  Iso,        // yyyy-mm-dd
};

struct OfficeSettings {
  NumberStyle numberStyle = NumberStyle::Point;
  bool leadingMinus = false;     // "-2" in an operand cell reads as minus two
  std::string currency = "$";    // 1 to 4 code page 437 characters
  bool currencyAfter = false;    // 12.50 EUR rather than $12.50
  ExtraDate date = ExtraDate::None;
  bool operator==(const OfficeSettings&) const = default;
};

// The decimal mark of a style: "." or ",".
char DecimalMark(NumberStyle style);
// The thousands separator a style writes: ",", "." or the fixed blank (255).
char GroupSeparator(NumberStyle style);
// The style's name as the Options dialog and the file write it: "1,234.50".
std::string NumberStyleName(NumberStyle style);
// The name of an extra date format ("dd.mm.yyyy"); empty for None.
std::string ExtraDateName(ExtraDate date);

// The text of the settings file (UTF-8, one "name = value" a line).
std::string OfficeSettingsText(const OfficeSettings& settings);
// The settings a file's text gives, over the defaults; a line it does not
// understand is skipped and named in `problems` ("line 3: ...").
OfficeSettings OfficeSettingsFromText(std::string_view text, std::string* problems = nullptr);
// Whether a currency symbol can be used: 1 to 4 characters, none of them a
// blank at either end, a digit, the decimal mark or separators, a control
// code or a character that marks something in a form.
bool UsableCurrencySymbol(std::string_view symbol);

// Reads the settings file of the settings directory; the defaults when
// there is none.
OfficeSettings LoadOfficeSettings();
// Writes the settings file, unless there is none and the settings are the
// defaults (a US office never sees the file).
void SaveOfficeSettings(const OfficeSettings& settings);
