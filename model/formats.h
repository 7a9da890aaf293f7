// Date, time and number texts in the user's formats and language.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "model/office_settings.h"

// The current date in the configured date format and language (ConfigRecord),
// or in the further format of its office settings (04.01.2027, 04/01/2027,
// 2027-01-04) when one is chosen.
std::string FormatDate();
// The current time in the configured time format: "3:35 pm" or "15:35:00".
std::string FormatTime();
// The current weekday's name in `language` (1..5) followed by one blank; a
// single blank for language 0.
std::string DayName(int language);
// The characters of `text` that make up a number: digits and ".", with a
// small "l" read as 1; everything else dropped.
std::string CellNumberText(std::string_view text);

// The characters of `text` that make up a number written in `style`: digits
// and the decimal mark, written as "."; a small "l" read as 1; the
// thousands separators and everything else dropped. For the 1,234.50 style
// this is CellNumberText.
std::string StyledNumberText(std::string_view text, NumberStyle style);
// Whether a value typed or read into a numbers-only field reads as one
// number in `style`: at most one decimal mark, thousands separators only
// before groups of three digits ahead of the mark, and in the 1 234,50
// style no ".". False with `why` saying what is wrong.
bool ReadableInStyle(std::string_view value, NumberStyle style, std::string& why);

// Language number of a configured language letter: position in "ADEFI"
// (1..5), 0 for any other byte.
int LanguageNumber(char letter);
// The system date as ten characters, month-day-year: "05-25-1992".
std::string SystemDateText();
// The system time as eight characters on the 24-hour clock: "15:35:00".
std::string SystemTimeText();

// Fixes the clock the texts above read (tests); nullopt goes back to the
// system clock. Only tm_year, tm_mon, tm_mday, tm_hour, tm_min, tm_sec count.
void SetClockForTest(std::optional<std::tm> now);
