// Date, time and number texts in the user's formats and language.
#include "model/formats.h"

#include <cstdio>

#include "console/system.h"
#include "model/program_state.h"
#include "model/settings.h"

namespace {

std::optional<std::tm> g_testClock;

// Month names, twelve per language (English, German, Spanish, French,
// Italian), code page 437 bytes.
const char* const kMonthNames[5][12] = {
    {"January", "February", "March", "April", "May", "June", "July", "August", "September",
     "October", "November", "December"},
    {"Januar", "Februar", "M\x84rz", "April", "Mai", "Juni", "Juli", "August", "Septembre",
     "Octobre", "Novembre", "Decembre"},
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
     "octubre", "noviembre", "diciembre"},
    {"janvier", "fevrier", "mars", "avril", "mai", "juin", "juillet", "ao\x96t", "septembre",
     "octobre", "novembre", "decembre"},
    {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto",
     "settembre", "ottobre", "novembre", "dicembre"},
};

// Weekday names, Sunday first, the five languages laid end to end.
const char* const kDayNames[35] = {
    "Sunday",   "Monday",   "Tuesday",   "Wednesday", "Thursday",  "Friday",      "Saturday",
    "Sonntag",  "Montag",   "Dienstag",  "Mittwoch",  "Donnerstag", "Freitag",    "Samstag",
    "domingo",  "lunes",    "martes",    "miercoles", "jueves",    "viernes",     "sabado",
    "dimanche", "lundi",    "mardi",     "mercredi",  "jeudi",     "vendredi",    "samedi",
    "domenica", "luned\x8D", "marted\x8D", "mercoled\x8D", "gioved\x8D", "venerd\x8D", "sabato",
};

// The current local time, or the clock fixed by a test.
std::tm Now() {
  if (g_testClock) {
    // Normalise the fixed clock as a calendar would (day 32 is next month's first).
    std::tm tm = *g_testClock;
    std::time_t t = timegm(&tm);
    gmtime_r(&t, &tm);
    return tm;
  }
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

// Position of the language letter in "ADEFI", 0 when it is not there.
int LanguageNumber(char letter) {
  static constexpr std::string_view kLetters = "ADEFI";
  if (letter == 0) return 0;
  size_t p = kLetters.find(letter);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// The date as the system reports it: "mm-dd-yyyy".
std::string SystemDateText() {
  std::tm tm = Now();
  char buf[32];
  int year = tm.tm_year + 1900;
  if (year < 0 || year > 9999) year = 0;
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, year);
  return buf;
}

// The time as the system reports it: "hh:mm:ss" on the 24-hour clock.
std::string SystemTimeText() {
  std::tm tm = Now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100,
                tm.tm_sec % 100);
  return buf;
}

void SetClockForTest(std::optional<std::tm> now) { g_testClock = now; }

// Weekday name of the system date in `language`, then a blank.
std::string DayName(int language) {
  int weekday = DayOfWeek(SystemDateText());
  int entry = (language - 1) * 7 + weekday;
  if (weekday < 1 || weekday > 7 || entry < 1 || entry > 35) return " ";
  return std::string(kDayNames[entry - 1]) + " ";
}

// The system date laid out by the configured date format and language; a
// further date format of the office settings comes first.
std::string FormatDate() {
  const std::string date = SystemDateText();
  const int language = LanguageNumber(Config.Language);
  const int month = std::stoi(date.substr(0, 2));
  const std::string mm = date.substr(0, 2);
  const std::string dd = date.substr(3, 2);
  const std::string d = dd[0] == '0' ? dd.substr(1) : dd;
  const std::string yyyy = date.substr(6, 4);
  const std::string yy = yyyy.substr(2, 2);
  const std::string name = kMonthNames[language == 0 ? 0 : language - 1][month - 1];
  const std::string sep = language <= 1 ? "/" : ".";

  switch (Config.office.date) {
    case ExtraDate::DotDmy: return dd + "." + mm + "." + yyyy;
    case ExtraDate::SlashDmy: return dd + "/" + mm + "/" + yyyy;
    case ExtraDate::Iso: return yyyy + "-" + mm + "-" + dd;
    case ExtraDate::None: break;
  }
  switch (Config.DateFormat) {
    case '0': return yyyy + mm + dd;
    case '1': return name + " " + d + ", " + yyyy;
    case '2': return DayName(language) + name + " " + d + ", " + yyyy;
    case '3': return DayName(language) + name + " " + d;
    case '4': return name + " " + d;
    case '5': return d + " " + name + " " + yyyy;
    case '6': return name + " " + yyyy;
    case '7': return mm + sep + dd + sep + yy;
    case '8': {
      // French June and July share their first three letters.
      std::string shortName = name.substr(0, 3);
      if (language == 4 && month == 6) shortName = "jun";
      if (language == 4 && month == 7) shortName = "jul";
      return shortName + " " + d + ", " + yyyy;
    }
    case '9': return yy + sep + mm + sep + dd;
    default: return date;
  }
}

// The system time in the configured format: 12-hour "h:mm am/pm" or the
// full 24-hour text.
std::string FormatTime() {
  const std::string time = SystemTimeText();
  if (Config.TimeFormat != '1') return time;
  int h = std::stoi(time.substr(0, 2));
  const std::string suffix = h > 11 ? " pm" : " am";
  if (h > 12) h -= 12;
  return std::to_string(h) + time.substr(2, 3) + suffix;
}

// Digits and "." of `text` (a small "l" counts as 1); the rest is dropped.
std::string CellNumberText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.') out += c;
    else if (c == 'l') out += '1';
  }
  return out;
}

// Digits and the style's decimal mark (as "."); separators and the rest dropped.
std::string StyledNumberText(std::string_view text, NumberStyle style) {
  if (style == NumberStyle::Point) return CellNumberText(text);
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
    else if (c == ',') out += '.';
    else if (c == 'l') out += '1';
  }
  return out;
}

// Walks the value once: marks counted, each separator checked for the three
// digits after it, none after the mark.
bool ReadableInStyle(std::string_view value, NumberStyle style, std::string& why) {
  const char mark = DecimalMark(style);
  const char other = mark == '.' ? ',' : '.';
  const std::string written = NumberStyleName(style);
  auto digit = [&](size_t i) { return i < value.size() && value[i] >= '0' && value[i] <= '9'; };
  bool marked = false;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == mark) {
      if (marked) {
        why = "has two decimal marks; numbers are written " + written;
        return false;
      }
      marked = true;
    } else if (c == other) {
      if (style == NumberStyle::Space) {
        why = std::string("holds a \"") + other + "\"; numbers are written " + written;
        return false;
      }
      const bool group = !marked && i > 0 && digit(i - 1) && digit(i + 1) && digit(i + 2) &&
                         digit(i + 3) && !digit(i + 4);
      if (!group) {
        why = std::string("cannot be read: \"") + other +
              "\" separates thousands, and numbers are written " + written;
        return false;
      }
    }
  }
  return true;
}
