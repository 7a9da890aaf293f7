// The settings file of offices outside the US (CB-Office.cfg): number style,
// leading minus, currency symbol, further date formats.
#include "model/office_settings.h"

#include <array>
#include <utility>

#include "console/cp437.h"
#include "console/system.h"
#include "model/file_io.h"

namespace {

// Both the reader and the writer go through this table, so a saved style reads back as the same
// one. The first row is also the fallback of NumberStyleName.
constexpr std::array<std::pair<NumberStyle, const char*>, 3> kStyles = {{
    {NumberStyle::Point, "1,234.50"},
    {NumberStyle::Comma, "1.234,50"},
    {NumberStyle::Space, "1 234,50"},
}};

constexpr std::array<std::pair<ExtraDate, const char*>, 4> kDates = {{
    {ExtraDate::None, "standard"},
    {ExtraDate::DotDmy, "dd.mm.yyyy"},
    {ExtraDate::SlashDmy, "dd/mm/yyyy"},
    {ExtraDate::Iso, "yyyy-mm-dd"},
}};

// `text` without blanks and tabs at either end.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Lines are split at the newline only, so a file with CRLF endings leaves a carriage return
  // here; kept, it would make "yes" fail to match.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Reads "yes" or "no"; false when it is neither.
bool YesNo(std::string_view value, bool& out) {
  // The match is exact, capitals included, and `out` keeps its earlier value when neither word
  // fits.
  if (value == "yes") out = true;
  else if (value == "no") out = false;
  else return false;
  return true;
}

// Applies one "name = value" line; false when it is not understood.
bool ApplyLine(std::string_view name, std::string_view value, OfficeSettings& s) {
  // A refused value leaves its setting untouched, and when a name occurs twice the later accepted
  // line wins.
  if (name == "number-style") {
    for (const auto& [style, text] : kStyles)
      if (value == text) {
        s.numberStyle = style;
        return true;
      }
    return false;
  }
  if (name == "leading-minus") return YesNo(value, s.leadingMinus);
  if (name == "currency") {
    // Kept in quotes so that a symbol may end in a blank-free dot ("Fr.").
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // Converted before the check, because the length limit and byte ranges apply to the code page
    // 437 form that is stored.
    std::string symbol = DiskNameToCp437(value);
    if (!UsableCurrencySymbol(symbol)) return false;
    s.currency = symbol;
    return true;
  }
  if (name == "currency-position") {
    if (value == "before") s.currencyAfter = false;
    else if (value == "after") s.currencyAfter = true;
    else return false;
    return true;
  }
  if (name == "date-format") {
    for (const auto& [date, text] : kDates)
      if (value == text) {
        s.date = date;
        return true;
      }
    return false;
  }
  return false;
}

}  // namespace

char DecimalMark(NumberStyle style) { return style == NumberStyle::Point ? '.' : ','; }

char GroupSeparator(NumberStyle style) {
  switch (style) {
    case NumberStyle::Point: return ',';
    case NumberStyle::Comma: return '.';
    // In code page 437 this byte is the no-break space, whereas the sample text in kStyles has a
    // plain blank.
    case NumberStyle::Space: return '\xFF';
  }
  return ',';
}

std::string NumberStyleName(NumberStyle style) {
  for (const auto& [s, text] : kStyles)
    if (s == style) return text;
  return kStyles[0].second;
}

std::string ExtraDateName(ExtraDate date) {
  // None gives an empty text, not the table's "standard"; OfficeSettingsText therefore supplies
  // that word itself.
  if (date == ExtraDate::None) return {};
  for (const auto& [d, text] : kDates)
    if (d == date) return text;
  return {};
}

bool UsableCurrencySymbol(std::string_view symbol) {
  // The limit of four counts bytes. The empty test must come first, since front() and back() need
  // at least one character.
  if (symbol.empty() || symbol.size() > 4 || symbol.front() == ' ' || symbol.back() == ' ')
    return false;
  for (size_t i = 0; i < symbol.size(); ++i) {
    // Where char is signed, bytes above 127 would be negative and all count as below 32 without
    // this cast.
    const auto c = static_cast<uint8_t>(symbol[i]);
    const bool marks = c < 32 || c == 127 || (c >= 224 && c <= 243) || c == 247 || c >= 250;
    if (marks || (c >= '0' && c <= '9') || c == '.' || c == ',') {
      // A dot after letters ends an abbreviation ("Fr.") and is allowed.
      if (c == '.' && i + 1 == symbol.size() && i > 0) continue;
      return false;
    }
  }
  return true;
}

std::string OfficeSettingsText(const OfficeSettings& s) {
  // The leading "#" makes the reader skip this line.
  std::string text =
      "# Cobalt-K settings for offices outside the US (the Options dialog writes them)\n";
  text += "number-style = " + NumberStyleName(s.numberStyle) + "\n";
  text += std::string("leading-minus = ") + (s.leadingMinus ? "yes" : "no") + "\n";
  text += "currency = \"" + Cp437ToDiskName(s.currency) + "\"\n";
  text += std::string("currency-position = ") + (s.currencyAfter ? "after" : "before") + "\n";
  text += "date-format = " + (s.date == ExtraDate::None ? std::string("standard")
                                                        : ExtraDateName(s.date)) + "\n";
  return text;
}

// Starts from the defaults, so a missing or rejected line costs only its own setting. Messages are
// appended to `problems`, which may be null.
OfficeSettings OfficeSettingsFromText(std::string_view text, std::string* problems) {
  OfficeSettings s;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trimmed(text.substr(0, end));
    // Without the npos case the last unterminated line would loop forever: npos + 1 wraps to 0 and
    // substr would return the whole text again.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and "#" lines are skipped, so reported numbers match the lines of the
    // file.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    const bool understood = equals != std::string_view::npos &&
                            ApplyLine(Trimmed(line.substr(0, equals)),
                                      Trimmed(line.substr(equals + 1)), s);
    if (!understood && problems)
      *problems += "line " + std::to_string(number) + ": \"" + std::string(line) +
                   "\" is not understood\n";
  }
  return s;
}

OfficeSettings LoadOfficeSettings() {
  std::string text;
  // An unreadable file gives the defaults, and lines not understood are passed over silently
  // because no `problems` is handed on.
  if (!ReadWholeFile(SettingsPath(kOfficeSettingsFileName), text)) return {};
  return OfficeSettingsFromText(text);
}

void SaveOfficeSettings(const OfficeSettings& settings) {
  const std::string path = SettingsPath(kOfficeSettingsFileName);
  // Default settings create no file, but an existing one is still rewritten with them; otherwise
  // its old values would return at the next load.
  if (FileExists(path) == 0 && settings == OfficeSettings{}) return;
  WriteFileSafely(path, OfficeSettingsText(settings));
}
