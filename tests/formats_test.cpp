// Date and time stamps in the ten date formats and five languages, weekday
// names, and the number characters of a cell.
#include <gtest/gtest.h>

#include <ctime>

#include "model/formats.h"
#include "model/program_state.h"
#include "model/settings.h"

namespace {

// Checks the date, time and number texts by comparing exact bytes with tables of expected results.
// Clock builds a std::tm, SetClockForTest fixes it as the current time, and the formatters then
// read that time, so the clock and any Config field a case depends on must be set before the call.
// Clock(1992, 5, 25) stores year 92 and month 4 and leaves tm_wday at 0, so an expected Monday has
// to be worked out from the date. The last two tests turn plain strings into numbers and need
// neither the clock nor Config.
std::tm Clock(int year, int month, int day, int hour = 15, int minute = 35, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

class FormatsTest : public ::testing::Test {
 protected:
  // Config is a global that the tests overwrite, so each one starts from the same defaults and
  // cannot pick up a language or format set by another.
  void SetUp() override { Config = DefaultConfig(31); }
  void TearDown() override {
    // Drops the fixed clock, which would otherwise still be in force for whatever test runs next
    // in this process.
    SetClockForTest(std::nullopt);
    Config = DefaultConfig(31);
  }
};

struct DateCase {
  char language;
  // A character, not a number: '0' to '9' pick a format, and other values are legal input with a
  // result of their own.
  char format;
  std::tm date;
  const char* expected;
};

TEST_F(FormatsTest, FormatDateByLanguageAndFormat) {
  // The two dates differ in the length of the day. Only a day below 10 can show whether the
  // leading zero goes: 2 March is "March 2, 1992" in format 1 but "03/02/92" in format 7.
  const std::tm may25 = Clock(1992, 5, 25);   // a Monday
  const std::tm mar2 = Clock(1992, 3, 2);     // a Monday
  // Format 8 normally shows the first three bytes of the month name, "March" as "Mar". French June
  // and July are the exception, because juin and juillet both begin with "jui"; they are expected
  // as "jun" and "jul". A format outside '0' to '9' gives month-day-year with dashes, as the 'x'
  // row shows.
  const DateCase cases[] = {
      // English, every format.
      {'A', '0', may25, "19920525"},
      {'A', '1', may25, "May 25, 1992"},
      {'A', '2', may25, "Monday May 25, 1992"},
      {'A', '3', may25, "Monday May 25"},
      {'A', '4', may25, "May 25"},
      {'A', '5', may25, "25 May 1992"},
      {'A', '6', may25, "May 1992"},
      {'A', '7', may25, "05/25/92"},
      {'A', '8', may25, "May 25, 1992"},
      {'A', '9', may25, "92/05/25"},
      {'A', 'x', may25, "05-25-1992"},
      // A day below 10 loses its leading zero only where d is used.
      {'A', '0', mar2, "19920302"},
      {'A', '1', mar2, "March 2, 1992"},
      {'A', '5', mar2, "2 March 1992"},
      {'A', '7', mar2, "03/02/92"},
      {'A', '8', mar2, "Mar 2, 1992"},
      // German: accented March, "." separators.
      {'D', '2', mar2, "Montag M\x84rz 2, 1992"},
      {'D', '8', mar2, "M\x84r 2, 1992"},
      {'D', '3', may25, "Montag Mai 25"},
      {'D', '6', Clock(1992, 10, 1), "Octobre 1992"},
      {'D', '7', may25, "05.25.92"},
      {'D', '9', may25, "92.05.25"},
      // Spanish.
      {'E', '2', may25, "lunes mayo 25, 1992"},
      {'E', '5', Clock(1992, 9, 30), "30 septiembre 1992"},
      {'E', '7', may25, "05.25.92"},
      // French: June and July in format 8, August with its accent.
      {'F', '8', Clock(1992, 6, 10), "jun 10, 1992"},
      {'F', '8', Clock(1992, 7, 4), "jul 4, 1992"},
      {'F', '1', Clock(1992, 7, 4), "juillet 4, 1992"},
      {'F', '8', Clock(1992, 8, 4), "ao\x96 4, 1992"},
      {'F', '4', Clock(1992, 8, 4), "ao\x96t 4"},
      {'F', '3', may25, "lundi mai 25"},
      // Italian: accented weekday, "." separators.
      {'I', '2', may25, "luned\x8D maggio 25, 1992"},
      {'I', '7', may25, "05.25.92"},
      {'I', '9', Clock(2026, 12, 20), "26.12.20"},
      // A language letter outside "ADEFI": English names, "/" and no weekday.
      {'X', '3', may25, " May 25"},
      {'X', '2', may25, " May 25, 1992"},
      {'X', '7', may25, "05/25/92"},
      {0, '1', may25, "May 25, 1992"},
      {'a', '9', may25, "92/05/25"},
  };
  for (const DateCase& c : cases) {
    // FormatDate takes no arguments, so language, format and clock are all set anew for each row;
    // a row never relies on the one before it.
    Config.Language = c.language;
    Config.DateFormat = c.format;
    SetClockForTest(c.date);
    // Language 0 is printed as the character '0' so that a failure message does not contain a NUL
    // byte.
    EXPECT_EQ(FormatDate(), c.expected)
        << "language " << (c.language ? c.language : '0') << " format " << c.format;
  }
}

// Every month and weekday name of the five languages, spelled byte for byte
// (code page 437 accents), read back through the date formats.
TEST_F(FormatsTest, EveryMonthAndWeekdayName) {
  struct Names {
    char language;
    const char* months[12];
    const char* days[7];  // Sunday first
  };
  // A \x escape takes in every hex digit that follows it. These names work because the next letter
  // is r or t, or the string ends; an accent followed by a letter from a to f would need the
  // literal split in two.
  const Names table[] = {
      {'A',
       {"January", "February", "March", "April", "May", "June", "July", "August", "September",
        "October", "November", "December"},
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
      {'D',
       {"Januar", "Februar", "M\x84rz", "April", "Mai", "Juni", "Juli", "August", "Septembre",
        "Octobre", "Novembre", "Decembre"},
       {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}},
      {'E',
       {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
        "octubre", "noviembre", "diciembre"},
       {"domingo", "lunes", "martes", "miercoles", "jueves", "viernes", "sabado"}},
      {'F',
       {"janvier", "fevrier", "mars", "avril", "mai", "juin", "juillet", "ao\x96t", "septembre",
        "octobre", "novembre", "decembre"},
       {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"}},
      {'I',
       {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto",
        "settembre", "ottobre", "novembre", "dicembre"},
       {"domenica", "luned\x8D", "marted\x8D", "mercoled\x8D", "gioved\x8D", "venerd\x8D",
        "sabato"}},
  };
  for (const Names& n : table) {
    Config.Language = n.language;
    // Format 6 is the month name and the year alone, so the whole result can be compared and no
    // weekday or day number hides a misspelling.
    Config.DateFormat = '6';
    for (int m = 1; m <= 12; ++m) {
      SetClockForTest(Clock(1992, m, 1));
      EXPECT_EQ(FormatDate(), std::string(n.months[m - 1]) + " 1992") << n.language << m;
    }
    // Format 3 puts the weekday first and has no year, which makes it the one to read the day
    // names through.
    Config.DateFormat = '3';
    for (int d = 0; d < 7; ++d) {
      SetClockForTest(Clock(1992, 5, 24 + d));  // Sunday 24 May to Saturday 30 May
      // The months start at index 0, so months[4] is May. For German and d = 3 the expected text
      // is "Mittwoch Mai 27".
      EXPECT_EQ(FormatDate(), std::string(n.days[d]) + " " + n.months[4] + " " +
                                  std::to_string(24 + d))
          << n.language << d;
    }
  }
}

TEST_F(FormatsTest, FormatTime12And24Hour) {
  struct Case {
    char format;
    int hour, minute, second;
    const char* expected;
  };
  // Only '1' selects the 12-hour clock; 0 and 'x' fall back to 24 hours with seconds. In 12-hour
  // form the seconds are dropped and 12 is subtracted only from 13 on, so 13:00 is "1:00 pm", noon
  // stays "12:00 pm" and ten past midnight is "0:10 am".
  const Case cases[] = {
      {'1', 15, 35, 0, "3:35 pm"},  {'1', 0, 10, 0, "0:10 am"},  {'1', 12, 0, 0, "12:00 pm"},
      {'1', 12, 5, 9, "12:05 pm"},  {'1', 11, 59, 0, "11:59 am"}, {'1', 13, 0, 0, "1:00 pm"},
      {'1', 9, 7, 0, "9:07 am"},    {'2', 15, 35, 0, "15:35:00"}, {'2', 0, 10, 5, "00:10:05"},
      {0, 15, 35, 0, "15:35:00"},   {'x', 8, 1, 2, "08:01:02"},
  };
  for (const Case& c : cases) {
    Config.TimeFormat = c.format;
    SetClockForTest(Clock(1992, 5, 25, c.hour, c.minute, c.second));
    EXPECT_EQ(FormatTime(), c.expected) << c.hour << ":" << c.minute;
  }
}

TEST_F(FormatsTest, DayNameByLanguage) {
  SetClockForTest(Clock(1992, 5, 25));  // Monday
  // DayName goes by the language number it is given, not by Config.Language. Numbers outside 1 to
  // 5 give a single blank, the same blank that starts " May 25" for language 'X' above.
  EXPECT_EQ(DayName(0), " ");
  EXPECT_EQ(DayName(1), "Monday ");
  EXPECT_EQ(DayName(2), "Montag ");
  EXPECT_EQ(DayName(3), "lunes ");
  EXPECT_EQ(DayName(4), "lundi ");
  EXPECT_EQ(DayName(5), "luned\x8D ");
  EXPECT_EQ(DayName(6), " ");
  SetClockForTest(Clock(1992, 5, 24));  // Sunday, the first of each list
  EXPECT_EQ(DayName(1), "Sunday ");
  EXPECT_EQ(DayName(5), "domenica ");
  SetClockForTest(Clock(1992, 5, 30));  // Saturday, the last
  EXPECT_EQ(DayName(2), "Samstag ");
  EXPECT_EQ(DayName(3), "sabado ");
}

TEST_F(FormatsTest, LanguageNumberAndSystemTexts) {
  EXPECT_EQ(LanguageNumber('A'), 1);
  EXPECT_EQ(LanguageNumber('I'), 5);
  // An unknown letter and a zero byte both map to 0, the number for which DayName returns just a
  // blank.
  EXPECT_EQ(LanguageNumber('G'), 0);
  EXPECT_EQ(LanguageNumber(0), 0);
  // Hour, minute and second are all below 10, so a missing leading zero would show in the text.
  SetClockForTest(Clock(1992, 5, 25, 7, 5, 3));
  EXPECT_EQ(SystemDateText(), "05-25-1992");
  EXPECT_EQ(SystemTimeText(), "07:05:03");
  // A fixed clock is read as a calendar would: 32 May is 1 June.
  SetClockForTest(Clock(1992, 5, 32));
  // Clock stores the 32 as given, so the carry into June happens after it and not in this helper.
  EXPECT_EQ(SystemDateText(), "06-01-1992");
}

// The result is a filtered text, not a checked number. Signs, brackets, currency and percent marks
// drop out, so "-12" loses its minus, and "1.2.3" keeps both points. A small l counts as the digit
// 1 while capital L and capital O are dropped, which is how "l0O" becomes "10".
TEST(CellNumberText, KeepsDigitsAndPoint) {
  const std::pair<const char*, const char*> cases[] = {
      {"$1,234.50", "1234.50"}, {"-12", "12"},     {"l0O", "10"},   {"", ""},
      {"  42  ", "42"},         {"abc", ""},       {"1.2.3", "1.2.3"}, {"L1", "1"},
      {"(99.95)", "99.95"},     {"12%", "12"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(CellNumberText(text), expected) << text;
}

// Number styles by input: the number a typed or imported value reads as,
// or its refusal with the reason.
TEST(NumberStyles, ValueOrRefusal) {
  const NumberStyle P = NumberStyle::Point, C = NumberStyle::Comma, S = NumberStyle::Space;
  struct Case {
    NumberStyle style;
    const char* value;
    const char* digits;  // StyledNumberText; nullptr when refused
    // Empty for an accepted value.
    const char* why;
  };
  // A thousands mark must have full groups of three behind it: "1,234,5" fails in Point style for
  // its last group, and "85.50" fails in Comma style. "1.234" passes there and reads as 1234, not
  // as a fraction. "-3E2" gives "32" because the sign and the E are dropped, not applied.
  const Case cases[] = {
      {P, "85.50", "85.50", ""},
      {P, "1,234.50", "1234.50", ""},
      {P, "$1,234,567.5", "1234567.5", ""},
      {P, "85,50", nullptr, "cannot be read: \",\" separates thousands, and numbers are written 1,234.50"},
      {P, "1.2.3", nullptr, "has two decimal marks; numbers are written 1,234.50"},
      {P, "1,234,5", nullptr, "cannot be read: \",\" separates thousands, and numbers are written 1,234.50"},
      {C, "85,50", "85.50", ""},
      {C, "1.234,50", "1234.50", ""},
      {C, "1.234", "1234", ""},
      {C, "1,234.50", nullptr, "cannot be read: \".\" separates thousands, and numbers are written 1.234,50"},
      {C, "85.50", nullptr, "cannot be read: \".\" separates thousands, and numbers are written 1.234,50"},
      {C, "1,2,3", nullptr, "has two decimal marks; numbers are written 1.234,50"},
      {S, "1234,50", "1234.50", ""},
      {S, "-3E2", "32", ""},
      {S, "85.50", nullptr, "holds a \".\"; numbers are written 1 234,50"},
      {S, "1,5,0", nullptr, "has two decimal marks; numbers are written 1 234,50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " in " + NumberStyleName(c.style));
    // Fresh for each row, so a reason from an earlier refusal cannot be taken for this one's.
    std::string why;
    EXPECT_EQ(ReadableInStyle(c.value, c.style, why), c.digits != nullptr);
    EXPECT_EQ(why, c.why);
    // Digits are compared only for accepted values; what StyledNumberText returns for a refused
    // one is left open here.
    if (c.digits) {
      EXPECT_EQ(StyledNumberText(c.value, c.style), c.digits);
    }
  }
}

}  // namespace
