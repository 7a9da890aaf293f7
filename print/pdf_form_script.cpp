// The calculation of a form in JavaScript, as the program calculates it:
// the same number reading, decimal text, masks and result layout, over a
// copy of the grid rows the formulas read.
#include "print/pdf_form_script.h"

#include <algorithm>
#include <set>

#include "console/cp437.h"
#include "model/calculate.h"
#include "model/office_settings.h"

namespace {

// A text as a JavaScript string literal: ASCII as itself (quotes and
// backslashes escaped, controls as \uXXXX); other characters as "?" (they
// neither read as digits nor separate words).
std::string JsString(const std::string& text) {
  // The text is taken byte by byte, one byte a cell. An escape stands for one character and a byte
  // above 127 becomes one "?", so the literal has as many characters as the text has bytes and the
  // grid columns stay in place. The text a"b gives "a\"b".
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else if (c < 127) {
      out += ch;
    } else {
      out += '?';
    }
  }
  return out + "\"";
}

// A UTF-8 text as a JavaScript string literal (for field names).
std::string JsUtf8String(const std::string& utf8) {
  // Bytes above 127 pass through here, where JsString would make question marks of them. No byte
  // of a longer UTF-8 sequence equals a quote or a backslash, so testing single bytes splits no
  // character. Controls are not escaped: the text must hold no line break, which would end the
  // literal early.
  std::string out = "\"";
  for (char ch : utf8) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

// The rows the formulas read and write.
std::set<int> FormulaRows(const FormData& form) {
  // A set, because formulas share rows: a row that three of them use is copied once, and the rows
  // come out in ascending order.
  std::set<int> rows;
  // The count is held within the table, whose entries are used from 1; a negative count gives no
  // rows.
  const int count = std::clamp(form.FormulaCount, 0, kMaxFormulas);
  for (int n = 1; n <= count; ++n) {
    const Formula& f = form.FormulaTable[n];
    // A label starting with '@' ends the list. CalculationScript stops at the same entry, so the
    // copied rows match the formulas it writes.
    if (f.label[0] == '@') break;
    rows.insert(f.resultRow);
    // 'A' adds up a block, so the rows between its first and last are needed too. The block ends
    // at the form's last row, as the script's own loop does: rows 5 to 9 in a form of 7 rows give
    // 5, 6 and 7.
    if (f.function == 'A') {
      for (int r = std::max<int>(f.firstRow, 1); r <= f.secondRow && r <= form.FormRows; ++r)
        rows.insert(r);
    } else {
      // The other functions read one stretch of cells in each of two rows. A number outside the
      // grid can enter the set here; CalculationScript leaves it out.
      rows.insert(f.firstRow);
      rows.insert(f.secondRow);
    }
  }
  return rows;
}

// The calculation itself; the data object is put in front of it.
constexpr const char* kLibrary = R"JS(
function cobaltResult(doc, n) {
  var d = cobaltData;
  var BLANK = cobaltRepeat(" ", 200);
  var grid = {};
  var r;
  for (r in d.rows) grid[r] = d.rows[r];
  function rowText(row) { return grid[row] === undefined ? BLANK : grid[row]; }
  function put(row, col, text) {
    if (row < 1 || row > 127 || col < 1 || col > 200) return;
    var t = rowText(row);
    text = text.substring(0, 201 - col);
    grid[row] = t.substring(0, col - 1) + text + t.substring(col - 1 + text.length);
  }
  function putInForm(row, col, text) {
    var last = Math.min(d.formCols, 200);
    if (row < 1 || row > 127 || col < 1 || col > last) return;
    put(row, col, text.substring(0, last - col + 1));
  }
  // The typed values, stored as fill-out stores them.
  for (var i = 0; i < d.fields.length; ++i) {
    var f = d.fields[i];
    var field = doc.getField(f.name);
    var v = "";
    if (field) v = field.valueAsString !== undefined ? String(field.valueAsString) : String(field.value);
    v = cobaltCells(v);
    if (v.length > f.width) v = v.substring(0, f.width);
    while (v.length < f.width) v += " ";
    if (f.right) {
      v = v.replace(/ +$/, "");
      while (v.length < f.width) v = " " + v;
    }
    put(f.row, f.col, v);
  }
  var out = "";
  for (var k = 0; k < d.formulas.length; ++k) {
    var m = d.formulas[k];
    var first = 0, second = 0, result = 0;
    if (m.fn === "A") {
      for (r = m.fr; r <= m.sr; ++r) {
        if (r < 1 || r > d.formRows) break;
        var cell = cobaltCellText(rowText(r), r, m.fl, m.frt);
        var pos = { at: 0 };
        for (var word = cobaltNextToken(cell, pos); word !== ""; word = cobaltNextToken(cell, pos))
          second += cobaltCellValue(word);
      }
      result = second;
    } else if (m.fn === "S" || m.fn === "M" || m.fn === "D") {
      first = cobaltCellValue(cobaltCellText(rowText(m.fr), m.fr, m.fl, m.frt));
      second = cobaltCellValue(cobaltCellText(rowText(m.sr), m.sr, m.sl, m.srt));
      if (m.fn === "S") result = first - second;
      else if (m.fn === "M") result = first * second;
      else result = second <= 0 ? 0 : first / second;
    }
    var shown = cobaltLeadingNumber(cobaltDecimalText(result, true));
    var width = Math.abs(m.rrt - m.rl) + 1;
    var inForm = m.rr > 0 && m.rr <= d.formRows;
    if (inForm && m.rl > 0) putInForm(m.rr, m.rl, cobaltRepeat(" ", Math.min(width, 200)));
    if (!(d.suppressZeros && shown <= 0)) {
      var text = cobaltFormatResult(result, m.fmt, m.dec, width, d.grouping);
      var start = m.rrt - text.length + 1;
      if (inForm && start > 0) putInForm(m.rr, Math.min(start, 201), text);
    }
  }
  // What the result cell shows once every formula is written.
  for (k = 0; k < d.formulas.length; ++k) {
    m = d.formulas[k];
    if (m.slot !== n) continue;
    var cells = cobaltCellText(rowText(m.rr), m.rr, Math.min(m.rl, m.rrt), Math.max(m.rl, m.rrt));
    out = cells.replace(/^ +/, "").replace(/ +$/, "");
  }
  return out;
}
function cobaltRepeat(s, n) { var o = ""; while (n-- > 0) o += s; return o; }
function cobaltCells(v) {
  var o = "";
  for (var i = 0; i < v.length; ++i) {
    var c = v.charCodeAt(i);
    o += c >= 32 && c < 127 ? v.charAt(i) : "?";
  }
  return o;
}
function cobaltCellText(rowText, row, left, right) {
  var w = right - left + 1;
  if (w <= 0 || left < 1 || left > 200 || row < 1 || row > 127) return "";
  w = Math.min(w, 200 - left + 1);
  return rowText.substr(left - 1, w);
}
function cobaltNextToken(text, pos) {
  while (pos.at < text.length && (text.charAt(pos.at) === " " || text.charAt(pos.at) === "\t")) ++pos.at;
  var start = pos.at;
  while (pos.at < text.length && text.charAt(pos.at) !== " ") ++pos.at;
  return text.substring(start, pos.at);
}
function cobaltLeadingDigits(t) {
  var i = 0, point = false;
  while (i < t.length) {
    var c = t.charAt(i);
    if (c >= "0" && c <= "9") ++i;
    else if (c === "." && !point) { point = true; ++i; }
    else break;
  }
  return t.substring(0, i);
}
function cobaltParseDigits(s) {
  if (s === "" || s === ".") return 0;
  if (s.charAt(0) === ".") s = "0" + s;
  if (s.charAt(s.length - 1) === ".") s = s.substring(0, s.length - 1);
  var v = parseFloat(s);
  return isNaN(v) ? 0 : v;
}
function cobaltStyledDigits(t) {
  var o = "", point = cobaltData.style === "point";
  for (var i = 0; i < t.length; ++i) {
    var c = t.charAt(i);
    if (c >= "0" && c <= "9") o += c;
    else if (c === (point ? "." : ",")) o += ".";
    else if (c === "l") o += "1";
  }
  return o;
}
function cobaltCellValue(t) {
  var v = cobaltParseDigits(cobaltLeadingDigits(cobaltStyledDigits(t)));
  if (!cobaltData.leadingMinus) return v;
  for (var i = 0; i < t.length; ++i) {
    if (t.charAt(i) === "-") return -v;
    if (cobaltStyledDigits(t.charAt(i)) !== "") break;
  }
  return v;
}
function cobaltOfficeWriting(laid) {
  var d = cobaltData, out = "", currency = false;
  for (var i = 0; i < laid.length; ++i) {
    var c = laid.charAt(i);
    if (c === ".") out += d.mark;
    else if (c === ",") out += d.group;
    else if (c === "$") currency = true;
    else out += c;
  }
  if (!currency) return out;
  if (d.currencyAfter) return out + " " + d.currency;
  var last = d.currency === "" ? "$" : d.currency.charAt(d.currency.length - 1);
  var apart = /[A-Za-z]/.test(last) || last === ".";
  var digits = out.search(/[^-+]/);
  if (digits < 0) digits = out.length;
  return out.substring(0, digits) + d.currency + (apart ? " " : "") + out.substring(digits);
}
function cobaltLeadingNumber(t) {
  var i = 0;
  while (i < t.length && (t.charAt(i) === " " || t.charAt(i) === "\t")) ++i;
  var negative = false;
  if (i < t.length && (t.charAt(i) === "-" || t.charAt(i) === "+")) { negative = t.charAt(i) === "-"; ++i; }
  var digits = cobaltLeadingDigits(t.substring(i));
  var v = cobaltParseDigits(digits);
  var e = i + digits.length;
  if (v !== 0 && e + 1 < t.length && "EeDd".indexOf(t.charAt(e)) >= 0) {
    var k = e + 1, down = false, exponent = 0, any = false;
    if (t.charAt(k) === "-" || t.charAt(k) === "+") { down = t.charAt(k) === "-"; ++k; }
    while (k < t.length && t.charAt(k) >= "0" && t.charAt(k) <= "9" && exponent < 10000) {
      exponent = exponent * 10 + (t.charCodeAt(k) - 48); ++k; any = true;
    }
    if (any) v *= Math.pow(10, down ? -exponent : exponent);
    if (!isFinite(v)) v = 1.7976931348623157e308;
  }
  return negative ? -v : v;
}
function cobaltDecimalText(value, exponentAllowed) {
  if (isNaN(value)) return " 0";
  if (!isFinite(value)) value = value > 0 ? 1.7976931348623157e308 : -1.7976931348623157e308;
  if (value === 0) return " 0";
  var sign = value < 0 ? "-" : " ";
  var t = Math.abs(value).toExponential(SIGNIFICANT - 1);
  var e = t.indexOf("e");
  var exponent = parseInt(t.substring(e + 1), 10);
  var digits = t.substring(0, e).replace(".", "");
  while (digits.length > 1 && digits.charAt(digits.length - 1) === "0") digits = digits.substring(0, digits.length - 1);
  if (exponentAllowed && (exponent >= 30 || exponent < -30)) {
    var mantissa = digits.charAt(0);
    if (digits.length > 1) mantissa += "." + digits.substring(1);
    var a = Math.abs(exponent);
    return sign + mantissa + "E" + (exponent < 0 ? "-" : "+") + (a < 10 ? "0" : "") + a;
  }
  var whole = "", fraction = "";
  if (exponent >= 0) {
    var wholeLen = exponent + 1;
    while (digits.length < wholeLen) digits += "0";
    whole = digits.substring(0, wholeLen);
    fraction = digits.substring(wholeLen);
  } else {
    fraction = cobaltRepeat("0", -exponent - 1) + digits;
  }
  return sign + whole + (fraction === "" ? "" : "." + fraction);
}
function cobaltParseMask(mask) {
  var m = { valid: false, plus: false, dollar: false, stars: false, point: false, whole: 0, fraction: 0, commas: 0 };
  var i = 0;
  if (mask.charAt(0) === "+") { m.plus = true; ++i; }
  if (mask.substr(i, 2) === "$$") { m.dollar = true; m.whole += 1; i += 2; }
  else if (mask.substr(i, 2) === "**") {
    m.stars = true; m.whole += 2; i += 2;
    if (mask.charAt(i) === "$") { m.dollar = true; m.whole += 1; ++i; }
  }
  if (i === 0 && mask.length === 0) return m;
  var any = i > (m.plus ? 1 : 0);
  for (; i < mask.length; ++i) {
    var c = mask.charAt(i);
    if (c === "#") { if (m.point) m.fraction += 1; else m.whole += 1; }
    else if (c === "," && !m.point) { m.commas += 1; m.whole += 1; }
    else if (c === "." && !m.point) m.point = true;
    else return m;
    any = true;
  }
  m.valid = any;
  return m;
}
function cobaltIncrement(digits) {
  var a = digits.split("");
  for (var k = a.length - 1; k >= 0; --k) {
    if (a[k] !== "9") { a[k] = String.fromCharCode(a[k].charCodeAt(0) + 1); return a.join(""); }
    a[k] = "0";
  }
  return "1" + a.join("");
}
function cobaltGrouped(whole) {
  var out = "", n = whole.length;
  for (var k = 0; k < n; ++k) {
    if (k > 0 && (n - k) % 3 === 0) out += ",";
    out += whole.charAt(k);
  }
  return out;
}
function cobaltFormatWithMask(numberText, mask) {
  var m = cobaltParseMask(mask);
  if (!m.valid) return "";
  var negative = numberText.charAt(0) === "-";
  var whole = "", fraction = "", inFraction = false;
  for (var k = 1; k < numberText.length; ++k) {
    var c = numberText.charAt(k);
    if (c >= "0" && c <= "9") { if (inFraction) fraction += c; else whole += c; }
    else if (c === "." && !inFraction) inFraction = true;
    else if (c === " " && whole === "" && !inFraction) continue;
    else break;
  }
  var places = m.fraction;
  if (fraction.length > places) {
    var carry = fraction.charAt(places) >= "5";
    fraction = fraction.substring(0, places);
    if (carry) {
      var all = cobaltIncrement(whole + fraction);
      whole = all.substring(0, all.length - places);
      fraction = all.substring(all.length - places);
    }
  } else {
    while (fraction.length < places) fraction += "0";
  }
  whole = whole.replace(/^0+/, "");
  var laid = "";
  if (whole === "") { if (m.whole > 0) laid = "0"; }
  else laid = m.commas === 1 ? cobaltGrouped(whole) : whole;
  if (m.point) laid += "." + fraction;
  if (m.dollar) laid = "$" + laid;
  if (negative) laid = "-" + laid;
  else if (m.plus) laid = "+" + laid;
  var field = mask.length;
  if (laid.length > field) {
    laid = laid.substring(laid.length - field);
    return "%" + laid.substring(1);
  }
  return cobaltRepeat(m.stars ? "*" : " ", field - laid.length) + laid;
}
function cobaltFormatResult(value, format, decimals, width, grouping) {
  var text = cobaltDecimalText(value, false).replace(/ +$/, "");
  var w = width;
  var mask = cobaltRepeat("#", Math.max(w + 1, 1));
  if (format === "C" || format === "F") {
    var k = w - decimals;
    if (k > 0 && k + 1 <= w) {
      if (grouping) mask = mask.substring(0, k - 1) + ",." + mask.substring(k + 1);
      else mask = mask.substring(0, k) + "." + mask.substring(k + 1);
    }
    if (format === "C") mask = "$$" + mask;
  } else if (format === "P") {
    text = cobaltDecimalText(cobaltLeadingNumber(text) * 100, false);
    var point = text.indexOf(".");
    var p = point < 0 ? 0 : point + 1;
    mask = cobaltRepeat("#", p > 0 ? p : text.length);
    if (decimals > 0) mask += "." + cobaltRepeat("#", decimals);
  }
  var out = cobaltFormatWithMask(text, mask).replace(/^ +/, "");
  if (format === "P") out += "%";
  return cobaltData.office ? cobaltOfficeWriting(out) : out;
}
)JS";

}  // namespace

// The script has three parts: the object cobaltData, the number SIGNIFICANT, and the library,
// which reads both when it is called. A call of cobaltResult copies the rows, stores the typed
// values over them, runs the formulas in table order and returns the result cells of one slot
// without their outer blanks. As the copy is made anew, no grid state passes from one call to the
// next. The price is that every call calculates the whole form.
std::string CalculationScript(const FormData& form, const std::vector<ScriptField>& fields,
                              const ConfigRecord& config) {
  // formRows ends a sum and bars results below the form; formCols cuts a result at the right edge.
  // With suppressZeros the result cells are cleared and stay blank for a result of zero or less,
  // so negative ones vanish too. grouping acts on the formats C and F alone: for a width of 10 and
  // 2 decimals the mask is #######,.## and 1234.5 is laid out as 1,234.50.
  std::string data = "var cobaltData = {\n  formRows: " + std::to_string(form.FormRows) +
                     ", formCols: " + std::to_string(form.FormCols) +
                     ",\n  suppressZeros: " + (config.SuppressZeros == '2' ? "true" : "false") +
                     ", grouping: " + (config.ThousandsSeparator == '2' ? "true" : "false") +
                     ",\n  rows: {";
  // Tells whether a comma is due. It changes with the first row written, not the first one
  // visited, as rows can be skipped.
  bool firstRow = true;
  for (int r : FormulaRows(form)) {
    // A row left out here starts out blank in the script, so the cells a formula reads from it
    // count as 0.
    if (r < 1 || r > kGridRows) continue;
    // The key is quoted because a JavaScript lookup by row number turns the number into that same
    // string. Typed values and results are later laid over this text in the script's copy, column
    // by column.
    data += std::string(firstRow ? "" : ",") + "\n    \"" + std::to_string(r) +
            "\": " + JsString(GridRowText(form.FormGrid, r));
    firstRow = false;
  }
  // The script stores the values in this order, so where two fields overlap the later one's cells
  // stand.
  data += "},\n  fields: [";
  for (size_t i = 0; i < fields.size(); ++i) {
    const ScriptField& f = fields[i];
    // The name must be the PDF field's own, as the script fetches the value by it; a name that is
    // not found counts as an empty value and blanks the cells. The value is cut or padded to
    // `width`, and with `right` its trailing blanks move to the front: 12 in a width of 5 becomes
    // three blanks and 12.
    data += std::string(i ? "," : "") + "\n    {name: " + JsUtf8String(f.name) +
            ", row: " + std::to_string(f.row) + ", col: " + std::to_string(f.col) +
            ", width: " + std::to_string(f.width) + ", right: " + (f.rightJustified ? "true" : "false") +
            "}";
  }
  data += "],\n  formulas: [";
  // The same bound and the same '@' stop as in FormulaRows. If the two differed, a formula could
  // read a row that was not copied.
  const int count = std::clamp(form.FormulaCount, 0, kMaxFormulas);
  bool firstFormula = true;
  // Formulas run in this order on one grid, so a later one sees the results of earlier ones: a
  // total that slot 1 writes into row 10 can be an operand of slot 2.
  for (int n = 1; n <= count; ++n) {
    const Formula& f = form.FormulaTable[n];
    if (f.label[0] == '@') break;
    auto num = [](int v) { return std::to_string(v); };
    // The library reads these short names. fn A adds every number in its block; S, M and D
    // subtract, multiply and divide two cells, so 10 and 4 give 6, 40 and 2.5; a divisor of zero
    // or less gives 0, and so does any other letter. fmt C puts a dollar sign before the number, F
    // sets decimals, and P multiplies by 100 and adds a percent sign: 0.125 with one decimal shows
    // 12.5%. A number too long for its mask loses leading characters and starts with a percent
    // sign.
    data += std::string(firstFormula ? "" : ",") + "\n    {slot: " + num(n) + ", fn: " +
            JsString(std::string(1, f.function)) + ", fmt: " + JsString(std::string(1, f.format)) +
            ", dec: " + num(f.decimals) + ", rr: " + num(f.resultRow) + ", rl: " +
            num(f.resultLeft) + ", rrt: " + num(f.resultRight) + ", fr: " + num(f.firstRow) +
            ", fl: " + num(f.firstLeft) + ", frt: " + num(f.firstRight) + ", sr: " +
            num(f.secondRow) + ", sl: " + num(f.secondLeft) + ", srt: " + num(f.secondRight) + "}";
    firstFormula = false;
  }
  const OfficeSettings& office = config.office;
  // Byte 255 needs its own case below, because JsString would turn it into a question mark. The
  // script takes the no-break space for part of a word, so a number grouped with it is read back
  // whole, not as two numbers.
  const char group = GroupSeparator(office.numberStyle);
  // style decides how cells are read: "point" takes the point as decimal mark and drops commas,
  // the other two take the comma and drop points, so 1,234.50 and 1.234,50 both read as 1234.5 in
  // their own style. With leadingMinus a minus before the first digit counts, otherwise it is
  // ignored. mark, group and the currency come into play when `office` is true, that is, when a
  // setting differs from the default: $1,234.50 then becomes 1.234,50 EUR with comma, point and
  // EUR placed after. SIGNIFICANT limits a number's digits: if it were 5, 1234.56 would become
  // 1234.6.
  data += "],\n  style: " + std::string(office.numberStyle == NumberStyle::Point   ? "\"point\""
                                         : office.numberStyle == NumberStyle::Comma ? "\"comma\""
                                                                                    : "\"space\"") +
          ", mark: " + JsString(std::string(1, DecimalMark(office.numberStyle))) +
          // The fixed blank (255) the blank style groups with, as the reader shows it.
          ", group: " + (group == '\xFF' ? std::string("\"\\u00a0\"") : JsString(std::string(1, group))) +
          ",\n  leadingMinus: " + (office.leadingMinus ? "true" : "false") +
          ", currency: " + JsUtf8String(Cp437ToUtf8(office.currency)) +
          ", currencyAfter: " + (office.currencyAfter ? "true" : "false") +
          ", office: " + (office == OfficeSettings{} ? "false" : "true") +
          "\n};\nvar SIGNIFICANT = " + std::to_string(kDecimalTextDigits) + ";\n";
  // The library rounds on this decimal text, not on the binary value: a text of 2.675 with two
  // decimals gives 2.68, since a dropped digit of 5 or more carries upward.
  return data + kLibrary;
}

// `formula` is the slot in FormulaTable, counted from 1, not a position in the field list. A slot
// that CalculationScript did not write matches nothing and gives an empty value. The call works
// when CalculationScript's text is the document script, which defines cobaltResult; `this` is the
// document there, through which the typed values are fetched.
std::string ResultScript(int formula) {
  return "event.value = cobaltResult(this, " + std::to_string(formula) + ");";
}

// Tests the characters being put in, not the number they form: 1.2.3 can be typed, and in the
// point style the calculation reads it as 1.2. A deletion brings no characters and passes. One
// wrong character refuses the whole change, so pasting 12a enters nothing. The final commit is
// left out of the test.
std::string NumbersOnlyKeystrokeScript() {
  return "if (!event.willCommit) {\n"
         "  var c = event.change;\n"
         "  for (var i = 0; i < c.length; ++i)\n"
         "    if (\"0123456789-+.Ee$,\".indexOf(c.charAt(i)) < 0) { event.rc = false; break; }\n"
         "}\n";
}
