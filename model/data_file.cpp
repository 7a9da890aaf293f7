// Data files: CSV records read with libcsv, converted to code page 437 and
// checked against the fields of the form they fill.
#include "model/data_file.h"

#include <csv.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "console/system.h"
#include "model/form.h"
#include "model/formats.h"

namespace {

// What the parser's callbacks collect.
struct Collector {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
};

// libcsv: one value read.
void OnValue(void* bytes, size_t length, void* data) {
  auto* c = static_cast<Collector*>(data);
  c->row.emplace_back(bytes ? static_cast<const char*>(bytes) : "", bytes ? length : 0);
}

// libcsv: a record ended (a line that held nothing gives no record).
void OnRecordEnd(int, void* data) {
  auto* c = static_cast<Collector*>(data);
  c->rows.push_back(std::move(c->row));
  c->row.clear();
}

// The delimiter the first line uses outside quotes: ';' when it has more
// semicolons than commas, a comma between two digits counting as a decimal
// comma rather than a delimiter; ',' otherwise.
unsigned char Delimiter(std::string_view bytes) {
  int commas = 0, semicolons = 0;
  bool quoted = false;
  auto digit = [&](size_t i) { return i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (ch == '"') quoted = !quoted;
    if (quoted) continue;
    if (ch == '\n' || ch == '\r') break;
    if (ch == ',' && !(i > 0 && digit(i - 1) && digit(i + 1))) ++commas;
    if (ch == ';') ++semicolons;
  }
  return semicolons > commas ? ';' : ',';
}

// The place of a value in messages: "record 3, value 2".
std::string Place(size_t record, size_t value) {
  return "record " + std::to_string(record) + ", value " + std::to_string(value);
}

// The number of bytes of the UTF-8 character that starts with `lead`; 0 when
// `lead` cannot start one.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Whether `bytes` is one well-formed UTF-8 character (lead and
// continuation bytes; the code itself is checked by the cp437 table).
bool WellFormed(std::string_view bytes) {
  if (bytes.empty() || Utf8Length(static_cast<unsigned char>(bytes[0])) != bytes.size()) return false;
  for (size_t i = 1; i < bytes.size(); ++i)
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return false;
  return true;
}

// Converts one UTF-8 value to code page 437; false with `error` for bytes
// that are no UTF-8, control characters and characters without a form.
bool ToCp437(const std::string& utf8, std::string& out, const std::string& place,
             std::string& error) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x20 || lead == 0x7F) {
      error = place + ": holds a control character (code " + std::to_string(lead) +
              "); a field takes one line of text";
      return false;
    }
    const size_t length = std::max<size_t>(Utf8Length(lead), 1);
    const std::string_view ch = std::string_view(utf8).substr(i, length);
    if (!WellFormed(ch)) {
      error = place + ": is not UTF-8 text";
      return false;
    }
    if (ch == "\xC3\x9F") {  // ß: its code page 437 code is a printer-code marker
      out += "ss";
      i += length;
      continue;
    }
    const int code = Utf8ToCp437(ch);
    if (code <= 0) {
      error = place + ": " + QuotedForMessage(ch) + " has no form in code page 437";
      return false;
    }
    // The PC symbols among the control codes (♪ 13, ◙ 10, ← 27 ...) and ⌂
    // (127) would reach the printer as the control bytes themselves.
    if (code < 0x20 || code == 0x7F) {
      error = place + ": " + QuotedForMessage(ch) + " is the control character " +
              std::to_string(code) + " in printer output; it would not print as itself";
      return false;
    }
    out += static_cast<char>(static_cast<uint8_t>(code));
    i += length;
  }
  return true;
}

// Whether a code page 437 character stands for a printer instruction when it
// is in a form: the printer-code markers, the shading delimiter and height
// switches, the Epson tab stop and the field placeholder.
bool IsFormMarker(uint8_t c) {
  return PrinterCodeEntry(c) != 0 || c == 3 || c == 247 || (c >= 250 && c <= 253);
}

}  // namespace

bool ParseDataFile(std::string_view bytes, bool header, DataFile& data, std::string& error) {
  data = DataFile{};
  error.clear();
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
    error = "the data file cannot be read (out of memory)";
    return false;
  }
  csv_set_delim(&parser, Delimiter(bytes));
  Collector collector;
  const size_t parsed = csv_parse(&parser, bytes.data(), bytes.size(), OnValue, OnRecordEnd, &collector);
  bool ok = parsed == bytes.size();
  if (ok) ok = csv_fini(&parser, OnValue, OnRecordEnd, &collector) == 0;
  if (!ok) {
    const size_t record = collector.rows.size() + (header ? 0 : 1);
    error = "record " + std::to_string(record) + ": " + csv_strerror(csv_error(&parser)) +
            " (a quote that is not closed, or text after a closing quote)";
    csv_free(&parser);
    return false;
  }
  csv_free(&parser);

  size_t first = 0;
  if (header && !collector.rows.empty()) {
    for (size_t v = 0; v < collector.rows[0].size(); ++v) {
      std::string name;
      if (!ToCp437(collector.rows[0][v], name, "the column names, value " + std::to_string(v + 1),
                   error))
        return false;
      data.columnNames.push_back(name);
    }
    first = 1;
  }
  for (size_t r = first; r < collector.rows.size(); ++r) {
    std::vector<std::string> record;
    for (size_t v = 0; v < collector.rows[r].size(); ++v) {
      std::string value;
      if (!ToCp437(collector.rows[r][v], value, Place(r - first + 1, v + 1), error)) return false;
      record.push_back(std::move(value));
    }
    data.records.push_back(std::move(record));
  }
  if (data.records.empty()) {
    error = header ? "the data file holds column names but no records"
                   : "the data file holds no records";
    return false;
  }
  return true;
}

bool IsNumbersOnlyValue(std::string_view value) {
  for (char ch : value)
    if (!((ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'E' ||
          ch == 'e' || ch == '$' || ch == ','))
      return false;
  return true;
}

bool CheckRecords(const DataFile& data, const std::vector<DataField>& fields, std::string& error,
                  NumberStyle style) {
  error.clear();
  for (size_t r = 0; r < data.records.size(); ++r) {
    const std::vector<std::string>& record = data.records[r];
    for (size_t v = 0; v < record.size(); ++v) {
      const std::string& value = record[v];
      if (v >= fields.size()) {
        if (value.empty()) continue;
        error = Place(r + 1, v + 1) + ": the record has " + std::to_string(record.size()) +
                " values, but the form has " + std::to_string(fields.size()) + " fields";
        return false;
      }
      const DataField& field = fields[v];
      for (char ch : value)
        if (IsFormMarker(static_cast<uint8_t>(ch))) {
          error = Place(r + 1, v + 1) + ": " + QuotedForMessage(Cp437ToUtf8(std::string(1, ch))) +
                  " marks a printer instruction in a form; it would not print as itself";
          return false;
        }
      if (field.numbersOnly) {
        for (char ch : value)
          if (!IsNumbersOnlyValue(std::string_view(&ch, 1))) {
            error = Place(r + 1, v + 1) + ": " + QuotedForMessage(Cp437ToUtf8(std::string(1, ch))) +
                    " is not allowed in a numbers-only field";
            return false;
          }
        if (std::string why; !ReadableInStyle(value, style, why)) {
          error = Place(r + 1, v + 1) + ": '" + Cp437ToUtf8(value) + "' " + why;
          return false;
        }
      }
      if (static_cast<int>(value.size()) > field.width) {
        error = Place(r + 1, v + 1) + ": " + QuotedForMessage(Cp437ToUtf8(value)) + " has " +
                std::to_string(value.size()) + " characters, but its field holds " +
                std::to_string(field.width);
        return false;
      }
    }
  }
  return true;
}
