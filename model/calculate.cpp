// Formula calculation and the number layout of results.
#include "model/calculate.h"

#include <algorithm>
#include <cfloat>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console/system.h"
#include "model/form.h"
#include "model/formats.h"
#include "model/settings.h"

namespace {

constexpr int kSignificantDigits = kDecimalTextDigits;

// Parses a run of digits with at most one point; 0 when there are none or
// the number is out of range. (strtod reads it as the C library is never
// switched from the "C" locale; std::from_chars would link the maths
// library.)
double ParseDigits(std::string_view digits) {
  std::string s(digits);
  if (s.empty() || s == ".") return 0;
  if (s.front() == '.') s.insert(s.begin(), '0');
  if (s.back() == '.') s.pop_back();
  errno = 0;
  const double v = std::strtod(s.c_str(), nullptr);
  if (errno == ERANGE && (v == 0 || std::isinf(v))) return 0;
  return v;
}

// 10 to the power `exponent`, the double nearest it (0 or infinity out of
// range): read from its decimal text, which needs no maths library.
double PowerOfTen(int exponent) {
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", exponent);
  return std::strtod(text, nullptr);
}

// The longest leading part of `text` made of digits with at most one point.
std::string_view LeadingDigits(std::string_view text) {
  size_t i = 0;
  bool point = false;
  while (i < text.size()) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      ++i;
    } else if (c == '.' && !point) {
      point = true;
      ++i;
    } else {
      break;
    }
  }
  return text.substr(0, i);
}

// `width` cells of grid row `row` from column `left`, or nothing when the
// cell lies outside the grid or has no width.
std::string CellText(const FormData& form, int row, int left, int right) {
  int width = right - left + 1;
  if (width <= 0 || left < 1 || left > kGridCols || row < 1 || row > kGridRows) return {};
  width = std::min(width, kGridCols - left + 1);
  return GridRowText(form.FormGrid, row).substr(left - 1, width);
}

// The layout of a parsed print mask.
struct MaskShape {
  bool valid = false;
  bool plus = false, dollar = false, stars = false, point = false;
  int wholePositions = 0, fractionPositions = 0, commas = 0;
};

MaskShape ParseMask(const std::string& mask) {
  MaskShape m;
  size_t i = 0;
  if (i < mask.size() && mask[i] == '+') {
    m.plus = true;
    ++i;
  }
  if (mask.compare(i, 2, "$$") == 0) {
    m.dollar = true;
    m.wholePositions += 1;
    i += 2;
  } else if (mask.compare(i, 2, "**") == 0) {
    m.stars = true;
    m.wholePositions += 2;
    i += 2;
    if (i < mask.size() && mask[i] == '$') {
      m.dollar = true;
      m.wholePositions += 1;
      ++i;
    }
  }
  if (i == 0 && mask.empty()) return m;
  bool any = i > static_cast<size_t>(m.plus ? 1 : 0);
  for (; i < mask.size(); ++i) {
    char c = mask[i];
    if (c == '#') {
      (m.point ? m.fractionPositions : m.wholePositions) += 1;
    } else if (c == ',' && !m.point) {
      m.commas += 1;
      m.wholePositions += 1;
    } else if (c == '.' && !m.point) {
      m.point = true;
    } else {
      return m;
    }
    any = true;
  }
  m.valid = any;
  return m;
}

// Adds one to a string of decimal digits, growing it on a carry out.
void IncrementDigits(std::string& digits) {
  for (size_t k = digits.size(); k-- > 0;) {
    if (digits[k] != '9') {
      ++digits[k];
      return;
    }
    digits[k] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Whole-part digits with a comma before every group of three.
std::string Grouped(const std::string& whole) {
  std::string out;
  int n = static_cast<int>(whole.size());
  for (int k = 0; k < n; ++k) {
    if (k > 0 && (n - k) % 3 == 0) out.push_back(',');
    out.push_back(whole[k]);
  }
  return out;
}

// Writes `text` into form row `row` from column `col`, cut at the form's
// last column so that cells outside the form stay blank.
void WriteCells(FormData& form, int row, int col, std::string_view text) {
  const int lastCol = std::min(form.FormCols, kGridCols);
  if (row < 1 || row > kGridRows || col < 1 || col > lastCol) return;
  text = text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(lastCol - col + 1)));
  PutGridText(form.FormGrid, row, col, text);
}

// The decimal text of a value (see DecimalText); with `exponentAllowed`
// false, values of any size are written out in full digits.
std::string DecimalDigitsText(double value, bool exponentAllowed) {
  if (std::isnan(value)) return " 0";
  if (std::isinf(value)) value = value > 0 ? DBL_MAX : -DBL_MAX;
  if (value == 0) return " 0";
  std::string sign = value < 0 ? "-" : " ";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", kSignificantDigits - 1, std::fabs(value));
  std::string text(buf);
  size_t e = text.find('e');
  int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits;
  for (size_t k = 0; k < e; ++k)
    if (text[k] != '.') digits.push_back(text[k]);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  if (exponentAllowed && (exponent >= 30 || exponent < -30)) {
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    char expText[16];
    std::snprintf(expText, sizeof expText, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return sign + mantissa + expText;
  }
  std::string whole, fraction;
  if (exponent >= 0) {
    size_t wholeLen = static_cast<size_t>(exponent) + 1;
    if (digits.size() < wholeLen) digits.append(wholeLen - digits.size(), '0');
    whole = digits.substr(0, wholeLen);
    fraction = digits.substr(wholeLen);
  } else {
    fraction = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

}  // namespace

std::string DecimalText(double value) { return DecimalDigitsText(value, true); }

std::string FullDecimalText(double value) { return DecimalDigitsText(value, false); }

double CellValue(std::string_view text) { return CellValue(text, OfficeSettings{}); }

// The number of the styled digits, negative when the option asks for a
// minus and one stands before the first character of the number.
double CellValue(std::string_view text, const OfficeSettings& office) {
  const std::string digits = StyledNumberText(text, office.numberStyle);
  const double value = ParseDigits(LeadingDigits(digits));
  if (!office.leadingMinus) return value;
  for (char c : text) {
    if (c == '-') return -value;
    if (!StyledNumberText(std::string_view(&c, 1), office.numberStyle).empty()) break;
  }
  return value;
}

double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string_view digits = LeadingDigits(text.substr(i));
  double v = ParseDigits(digits);
  // An exponent part (E or D, as the decimal text writes it).
  size_t e = i + digits.size();
  if (v != 0 && e + 1 < text.size() && std::string_view("EeDd").find(text[e]) != std::string_view::npos) {
    size_t k = e + 1;
    bool down = false;
    if (text[k] == '-' || text[k] == '+') down = text[k++] == '-';
    int exponent = 0;
    bool any = false;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9' && exponent < 10000) {
      exponent = exponent * 10 + (text[k++] - '0');
      any = true;
    }
    if (any) v *= PowerOfTen(down ? -exponent : exponent);
    if (std::isinf(v)) v = DBL_MAX;
  }
  return negative ? -v : v;
}

std::string NextToken(std::string_view text, size_t& position) {
  while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
  size_t start = position;
  while (position < text.size() && text[position] != ' ') ++position;
  return std::string(text.substr(start, position - start));
}

std::string FormatWithMask(const std::string& numberText, const std::string& mask) {
  const MaskShape m = ParseMask(mask);
  if (!m.valid) return {};

  // The number: sign position, whole digits, fraction digits.
  const bool negative = !numberText.empty() && numberText[0] == '-';
  std::string whole, fraction;
  bool inFraction = false;
  for (size_t k = 1; k < numberText.size(); ++k) {
    char c = numberText[k];
    if (c >= '0' && c <= '9') {
      (inFraction ? fraction : whole).push_back(c);
    } else if (c == '.' && !inFraction) {
      inFraction = true;
    } else if (c == ' ' && whole.empty() && !inFraction) {
      continue;
    } else {
      break;
    }
  }

  // Round half up to the mask's fraction positions.
  const size_t places = static_cast<size_t>(m.fractionPositions);
  if (fraction.size() > places) {
    bool carry = fraction[places] >= '5';
    fraction.resize(places);
    if (carry) {
      std::string all = whole + fraction;
      IncrementDigits(all);
      whole = all.substr(0, all.size() - places);
      fraction = all.substr(all.size() - places);
    }
  } else {
    fraction.append(places - fraction.size(), '0');
  }
  size_t lead = 0;
  while (lead < whole.size() && whole[lead] == '0') ++lead;
  whole.erase(0, lead);

  // Lay out from the right.
  std::string laid;
  if (whole.empty()) {
    if (m.wholePositions > 0) laid = "0";
  } else {
    laid = m.commas == 1 ? Grouped(whole) : whole;
  }
  if (m.point) laid += "." + fraction;
  if (m.dollar) laid.insert(laid.begin(), '$');
  if (negative)
    laid.insert(laid.begin(), '-');
  else if (m.plus)
    laid.insert(laid.begin(), '+');

  const size_t field = mask.size();
  if (laid.size() > field) {
    laid = laid.substr(laid.size() - field);
    laid[0] = '%';
    return laid;
  }
  return std::string(field - laid.size(), m.stars ? '*' : ' ') + laid;
}

// The result's mask built for its format and cell, then the value laid out.
std::string FormatResult(double value, char format, int decimals, int width,
                         char thousandsSeparator) {
  return FormatResult(value, format, decimals, width, thousandsSeparator, OfficeSettings{});
}

// A result laid out with "." and "," and "$" in the office's writing: its
// decimal mark, its thousands separator, its currency symbol before or after.
std::string OfficeWriting(const std::string& laid, const OfficeSettings& office) {
  std::string out;
  bool currency = false;
  for (char c : laid) {
    if (c == '.') out += DecimalMark(office.numberStyle);
    else if (c == ',') out += GroupSeparator(office.numberStyle);
    else if (c == '$') currency = true;
    else out += c;
  }
  if (!currency) return out;
  const std::string& symbol = office.currency;
  if (office.currencyAfter) return out + " " + symbol;
  // A symbol of letters or an abbreviation stands apart from the number.
  const char last = symbol.empty() ? '$' : symbol.back();
  const bool apart = std::isalpha(static_cast<unsigned char>(last)) || last == '.';
  const size_t digits = out.find_first_not_of("-+");
  return out.substr(0, digits) + symbol + (apart ? " " : "") + out.substr(digits);
}

// The result's mask built for its format and cell, then the value laid out
// and written as the office writes numbers.
std::string FormatResult(double value, char format, int decimals, int width,
                         char thousandsSeparator, const OfficeSettings& office) {
  // Written out in full, so that a result too wide for its cell overflows
  // to "%" instead of showing only the digits before an exponent.
  std::string text = FullDecimalText(value);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const int w = width;
  std::string mask(static_cast<size_t>(std::max(w + 1, 1)), '#');
  if (format == 'C' || format == 'F') {
    // The point goes in for one decimal place as well as for more.
    const int k = w - decimals;
    if (k > 0 && k + 1 <= w) {
      if (thousandsSeparator == '2') {
        mask[k - 1] = ',';
        mask[k] = '.';
      } else {
        mask[k] = '.';
      }
    }
    if (format == 'C') mask = "$$" + mask;
  } else if (format == 'P') {
    text = FullDecimalText(LeadingNumber(text) * 100);
    // p is the point's 1-based position, so the mask covers the sign
    // position as well as the whole digits.
    const size_t point = text.find('.');
    const size_t p = point == std::string::npos ? 0 : point + 1;
    mask = std::string(p > 0 ? p : text.size(), '#');
    if (decimals > 0) mask += "." + std::string(static_cast<size_t>(decimals), '#');
  }
  std::string out = FormatWithMask(text, mask);
  size_t lead = out.find_first_not_of(' ');
  out = lead == std::string::npos ? std::string() : out.substr(lead);
  if (format == 'P') out += "%";
  return office == OfficeSettings{} ? out : OfficeWriting(out, office);
}

// Every formula of `form` in table order, each result written into its cell.
int CalculateFormulas(FormData& form, const ConfigRecord& config) {
  int unplaced = 0;
  const int count = std::clamp(form.FormulaCount, 0, kMaxFormulas);
  for (int n = 1; n <= count; ++n) {
    const Formula& f = form.FormulaTable[n];
    if (f.label[0] == '@') break;
    double first = 0, second = 0, result = 0;
    switch (f.function) {
      case 'A':
        for (int r = f.firstRow; r <= f.secondRow; ++r) {
          if (r < 1 || r > form.FormRows) break;
          std::string cell = CellText(form, r, f.firstLeft, f.firstRight);
          size_t pos = 0;
          for (std::string word = NextToken(cell, pos); !word.empty(); word = NextToken(cell, pos))
            second += CellValue(word, config.office);
        }
        result = second;
        break;
      case 'S':
      case 'M':
      case 'D':
        first = CellValue(CellText(form, f.firstRow, f.firstLeft, f.firstRight), config.office);
        second = CellValue(CellText(form, f.secondRow, f.secondLeft, f.secondRight), config.office);
        if (f.function == 'S')
          result = first - second;
        else if (f.function == 'M')
          result = first * second;
        else
          result = second <= 0 ? 0 : first / second;
        break;
      default:
        break;
    }
    // The value as its decimal text reads.
    const double shown = LeadingNumber(DecimalText(result));

    const int row = f.resultRow, left = f.resultLeft, right = f.resultRight;
    const bool rowInForm = row > 0 && row <= form.FormRows;
    const int width = std::abs(right - left) + 1;
    if (rowInForm && left > 0) WriteCells(form, row, left, std::string(std::min(width, kGridCols), ' '));
    if (config.SuppressZeros == '2' && shown <= 0) continue;

    std::string out =
        FormatResult(result, f.format, f.decimals, width, config.ThousandsSeparator, config.office);
    const long start = static_cast<long>(right) - static_cast<long>(out.size()) + 1;
    if (rowInForm && start > 0)
      WriteCells(form, row, static_cast<int>(std::min<long>(start, kGridCols + 1)), out);
    else
      ++unplaced;
  }
  return unplaced;
}
