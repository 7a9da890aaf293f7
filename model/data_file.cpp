// Data files: CSV records read with libcsv, converted to code page 437 and
// checked against the fields of the form they fill.
#include "model/data_file.h"

#include <csv.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/cp437.h"
#include "console/system.h"
#include "model/field_names.h"
#include "model/form.h"
#include "model/formats.h"

namespace {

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

// The place of a value in messages: "record 3, value 2", or with the
// column's header name "record 3, column 'Qty'".
std::string Place(size_t record, size_t value, const std::vector<std::string>& names = {}) {
  std::string place = "record " + std::to_string(record);
  if (value - 1 < names.size() && !names[value - 1].empty())
    return place + ", column '" + Cp437ToUtf8(names[value - 1]) + "'";
  return place + ", value " + std::to_string(value);
}

// The iconv name of a single-byte encoding.
const char* IconvName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Windows1252: return "WINDOWS-1252";
    case TextEncoding::Latin1: return "ISO-8859-1";
    case TextEncoding::Latin9: return "ISO-8859-15";
    default: return "UTF-8";
  }
}

// Decodes a value read in a single-byte encoding into UTF-8; false with
// `error` naming the byte the encoding has no character for.
bool DecodeValue(const std::string& raw, TextEncoding encoding, std::string& utf8,
                 const std::string& place, std::string& error) {
  utf8.clear();
  if (encoding == TextEncoding::Utf8) {
    utf8 = raw;
    return true;
  }
  if (encoding == TextEncoding::Cp437) {
    for (char ch : raw) {
      const auto code = static_cast<unsigned char>(ch);
      if (code < 0x20 || code == 0x7F) {
        error = place + ": holds a control character (code " + std::to_string(code) +
                "); a field takes one line of text";
        return false;
      }
    }
    utf8 = Cp437ToUtf8(raw);
    return true;
  }
  iconv_t cd = iconv_open("UTF-8", IconvName(encoding));
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = std::string("the encoding ") + IconvName(encoding) + " is not available";
    return false;
  }
  // A single byte becomes at most four bytes of UTF-8.
  std::string out(raw.size() * 4, '\0');
  char* in = const_cast<char*>(raw.data());
  size_t inLeft = raw.size(), outLeft = out.size();
  char* to = out.data();
  const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(*in));
    error = place + ": byte " + hex + " is not a character in " + IconvName(encoding);
    return false;
  }
  out.resize(out.size() - outLeft);
  utf8 = std::move(out);
  return true;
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
             std::string& error, bool* notUtf8 = nullptr) {
  out.clear();
  // Plain ASCII, the common case, is the same in code page 437.
  bool plain = true;
  for (const char c : utf8) plain = plain && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
  if (plain) {
    out = utf8;
    return true;
  }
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
      if (notUtf8) *notUtf8 = true;
      return false;
    }
    // U+0080..U+009F are control characters too (what Latin-1 reads 0x80..0x9F as).
    if (ch.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0) {
      error = place + ": holds a control character (code " +
              std::to_string(static_cast<unsigned char>(ch[1])) +
              "); a field takes one line of text";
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

// Reads one raw value in the file's encoding into code page 437; false with
// `error` the message without the value's place, which the caller puts
// before it (": is not UTF-8 text").
bool ReadValue(const std::string& raw, TextEncoding encoding, std::string& out,
               std::string& error, bool& notUtf8) {
  std::string utf8;
  if (!DecodeValue(raw, encoding, utf8, "", error)) return false;
  return ToCp437(utf8, out, "", error, encoding == TextEncoding::Utf8 ? &notUtf8 : nullptr);
}

// The place a field takes in messages: "field Qty (numbers only, 5 wide)".
std::string FieldInMessage(const DataField& field) {
  return "field " + Cp437ToUtf8(field.name) + " (" + FieldDescription(field) + ")";
}

}  // namespace

bool ParseEncodingName(std::string_view name, TextEncoding& encoding) {
  std::string key;
  for (char ch : name)
    if (ch != '-' && ch != '_') key += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  struct Known {
    const char* key;
    TextEncoding encoding;
  };
  static const Known known[] = {{"UTF8", TextEncoding::Utf8},
                                {"WINDOWS1252", TextEncoding::Windows1252},
                                {"CP1252", TextEncoding::Windows1252},
                                {"ISO88591", TextEncoding::Latin1},
                                {"LATIN1", TextEncoding::Latin1},
                                {"ISO885915", TextEncoding::Latin9},
                                {"LATIN9", TextEncoding::Latin9},
                                {"CP437", TextEncoding::Cp437}};
  for (const Known& k : known)
    if (key == k.key) {
      encoding = k.encoding;
      return true;
    }
  return false;
}

std::string EncodingName(TextEncoding encoding) {
  return encoding == TextEncoding::Cp437 ? "CP437" : IconvName(encoding);
}

std::string FieldDescription(const DataField& field) {
  std::string kind = field.numbersOnly ? "numbers only" : "text";
  if (field.rightJustified) kind += ", right-justified";
  return kind + ", " + std::to_string(field.width) + " wide";
}

std::string ColumnTemplate(const std::vector<DataField>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + Cp437ToUtf8(fields[i].name);
  return line + "\r\n";
}

ColumnMap MapColumns(const std::vector<std::string>& columnNames,
                     const std::vector<DataField>& fields) {
  ColumnMap map;
  map.columnOfField.assign(fields.size(), -1);
  for (size_t f = 0; f < fields.size(); ++f) {
    const std::string key = NameKey(fields[f].name);
    for (size_t c = 0; c < columnNames.size(); ++c)
      if (!key.empty() && NameKey(columnNames[c]) == key) {
        map.columnOfField[f] = static_cast<int>(c);
        map.byName = true;
        break;
      }
  }
  if (!map.byName) {
    map.noNameMatched = !columnNames.empty();
    for (size_t f = 0; f < fields.size(); ++f) map.columnOfField[f] = static_cast<int>(f);
    return map;
  }
  for (size_t c = 0; c < columnNames.size(); ++c)
    if (std::find(map.columnOfField.begin(), map.columnOfField.end(), static_cast<int>(c)) ==
        map.columnOfField.end())
      map.unusedColumns.push_back(columnNames[c]);
  for (size_t f = 0; f < fields.size(); ++f)
    if (map.columnOfField[f] < 0) map.unfilledFields.push_back(fields[f].name);
  return map;
}

std::string ColumnMapNotes(const ColumnMap& map) {
  auto list = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + Cp437ToUtf8(n);
    return text;
  };
  if (map.noNameMatched)
    return "No column name matches a field name; the values fill the fields by position.";
  std::string text;
  if (!map.unusedColumns.empty()) text = "columns not used: " + list(map.unusedColumns);
  if (!map.unfilledFields.empty())
    text += (text.empty() ? "" : "; ") + std::string("fields with no column (left blank): ") +
            list(map.unfilledFields);
  if (text.empty()) return text;
  text[0] = static_cast<char>(text[0] - 32);
  return text + ".";
}

void ArrangeRecords(DataFile& data, const ColumnMap& map) {
  if (!map.byName) return;
  std::vector<std::string> arranged;
  for (std::vector<std::string>& record : data.records) {
    ArrangeRecord(record, map, arranged);
    record.swap(arranged);
  }
}

void ArrangeRecord(const std::vector<std::string>& record, const ColumnMap& map,
                   std::vector<std::string>& arranged) {
  if (!map.byName) {
    arranged = record;
    return;
  }
  arranged.assign(map.columnOfField.size(), std::string());
  for (size_t f = 0; f < arranged.size(); ++f) {
    const int c = map.columnOfField[f];
    if (c >= 0 && static_cast<size_t>(c) < record.size()) arranged[f] = record[c];
  }
}

// The libcsv parser of a reader and the record it is collecting.
struct DataReader::Parser {
  csv_parser csv{};
  bool ready = false;        // csv initialised (after the delimiter is known)
  std::string head;          // bytes held until the first line is complete
  size_t rows = 0;           // rows read, the column names included
  std::vector<std::string> row, values;
  Parser() = default;
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() {
    if (ready) csv_free(&csv);
  }
};

namespace {

// libcsv: one value read.
void OnValue(void* bytes, size_t length, void* data) {
  auto* reader = static_cast<DataReader*>(data);
  if (reader->failed || reader->stopped) return;
  reader->parser->row.emplace_back(bytes ? static_cast<const char*>(bytes) : "", bytes ? length : 0);
}

// libcsv: a row ended (a line that held nothing gives none); the column
// names are kept, a record is converted and handed on.
void OnRecordEnd(int, void* data) {
  auto* reader = static_cast<DataReader*>(data);
  DataReader::Parser& p = *reader->parser;
  if (reader->failed || reader->stopped) {
    p.row.clear();
    return;
  }
  const bool names = reader->header && p.rows == 0;
  ++p.rows;
  std::vector<std::string>& out = names ? reader->columnNames : p.values;
  out.resize(p.row.size());
  for (size_t v = 0; v < p.row.size(); ++v) {
    // The value's place is made only for the message of a value refused.
    if (!ReadValue(p.row[v], reader->encoding, out[v], reader->error, reader->notUtf8)) {
      reader->error.insert(0, names ? "the column names, value " + std::to_string(v + 1)
                                    : Place(reader->records + 1, v + 1, reader->columnNames));
      reader->failed = true;
      p.row.clear();
      return;
    }
  }
  p.row.clear();
  if (names) return;
  ++reader->records;
  if (!reader->each(reader->records, p.values)) reader->stopped = true;
}

// Whether the bytes hold the end of the first line (or are the whole file).
bool FirstLineComplete(std::string_view bytes) {
  return bytes.find_first_of("\r\n") != std::string_view::npos;
}

// Sets the parser up with the delimiter of the first line; false when it
// cannot be (out of memory).
bool ReadyParser(DataReader& reader) {
  DataReader::Parser& p = *reader.parser;
  std::string_view head = p.head;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  if (csv_init(&p.csv, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
    reader.failed = true;
    reader.error = "the data file cannot be read (out of memory)";
    return false;
  }
  p.ready = true;
  csv_set_delim(&p.csv, Delimiter(head));
  p.head.erase(0, p.head.size() - head.size());
  return true;
}

// Parses bytes; a syntax error fails the reader with the row it is in.
bool Parse(DataReader& reader, std::string_view bytes) {
  DataReader::Parser& p = *reader.parser;
  if (csv_parse(&p.csv, bytes.data(), bytes.size(), OnValue, OnRecordEnd, &reader) !=
          bytes.size() &&
      !reader.failed && !reader.stopped) {
    reader.failed = true;
    reader.error = "record " + std::to_string(p.rows + (reader.header ? 0 : 1)) + ": " +
                   csv_strerror(csv_error(&p.csv)) +
                   " (a quote that is not closed, or text after a closing quote)";
  }
  return !reader.failed && !reader.stopped;
}

}  // namespace

void StartDataReader(DataReader& reader, bool header, RecordVisitor each, TextEncoding encoding) {
  reader = DataReader{};
  reader.header = header;
  reader.encoding = encoding;
  reader.each = std::move(each);
  reader.parser = std::make_shared<DataReader::Parser>();
}

// Holds the bytes until the first line is complete, then parses as they come.
bool FeedDataReader(DataReader& reader, std::string_view bytes) {
  if (reader.failed || reader.stopped) return false;
  DataReader::Parser& p = *reader.parser;
  if (!p.ready) {
    p.head.append(bytes);
    if (!FirstLineComplete(p.head)) return true;
    if (!ReadyParser(reader)) return false;
    const std::string head = std::move(p.head);
    p.head.clear();
    return Parse(reader, head);
  }
  return Parse(reader, bytes);
}

// Parses what is held, ends the last record and checks there was one.
bool FinishDataReader(DataReader& reader) {
  if (reader.failed || reader.stopped) return false;
  DataReader::Parser& p = *reader.parser;
  if (!p.ready) {
    if (!ReadyParser(reader)) return false;
    const std::string head = std::move(p.head);
    p.head.clear();
    if (!Parse(reader, head)) return false;
  }
  if (csv_fini(&p.csv, OnValue, OnRecordEnd, &reader) != 0 && !reader.failed && !reader.stopped) {
    reader.failed = true;
    reader.error = "record " + std::to_string(p.rows + (reader.header ? 0 : 1)) + ": " +
                   csv_strerror(csv_error(&p.csv)) +
                   " (a quote that is not closed, or text after a closing quote)";
  }
  if (reader.failed || reader.stopped) return false;
  if (reader.records == 0) {
    reader.failed = true;
    reader.error = reader.header && p.rows > 0 ? "the data file holds column names but no records"
                                               : "the data file holds no records";
    return false;
  }
  return true;
}

bool ParseDataFile(std::string_view bytes, bool header, DataFile& data, std::string& error,
                   TextEncoding encoding) {
  data = DataFile{};
  error.clear();
  DataReader reader;
  StartDataReader(
      reader, header,
      [&](size_t, const std::vector<std::string>& values) {
        data.records.push_back(values);
        return true;
      },
      encoding);
  const bool ok = FeedDataReader(reader, bytes) && FinishDataReader(reader);
  data.columnNames = std::move(reader.columnNames);
  data.notUtf8 = reader.notUtf8;
  if (!ok) error = reader.error;
  return ok;
}

RecordSource RecordsOf(const DataFile& data) {
  RecordSource source;
  source.count = data.records.size();
  source.read = [&data](const RecordVisitor& each, std::string&) {
    for (size_t r = 0; r < data.records.size(); ++r)
      if (!each(r + 1, data.records[r])) break;
    return true;
  };
  return source;
}

bool IsNumbersOnlyValue(std::string_view value) {
  for (char ch : value)
    if (!((ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'E' ||
          ch == 'e' || ch == '$' || ch == ','))
      return false;
  return true;
}

bool CheckRecords(const DataFile& data, const std::vector<DataField>& fields,
                  const ColumnMap& map, std::string& error, NumberStyle style) {
  error.clear();
  for (size_t r = 0; r < data.records.size(); ++r)
    if (!CheckRecord(r + 1, data.records[r], fields, map, data.columnNames, error, style))
      return false;
  return true;
}

bool CheckRecord(size_t r, const std::vector<std::string>& record,
                 const std::vector<DataField>& fields, const ColumnMap& map,
                 const std::vector<std::string>& names, std::string& error, NumberStyle style) {
  // By position a value past the last field has no field; by name one past
  // the last column name has no name (a delimiter out of place).
  const size_t room = map.byName ? names.size() : fields.size();
  for (size_t v = room; v < record.size(); ++v)
    if (!record[v].empty()) {
      error = Place(r, v + 1, names) + ": the record has " + std::to_string(record.size()) +
              " values, but " +
              (map.byName ? "the header names " + std::to_string(names.size()) + " columns"
                          : "the form has " + std::to_string(fields.size()) + " fields");
      return false;
    }
  for (size_t f = 0; f < fields.size(); ++f) {
    const int column = f < map.columnOfField.size() ? map.columnOfField[f] : -1;
    if (column < 0 || static_cast<size_t>(column) >= record.size()) continue;
    const std::string& value = record[column];
    const DataField& field = fields[f];
    const auto place = [&] {
      return Place(r, static_cast<size_t>(column) + 1, names) + " \u2192 " + FieldInMessage(field);
    };
    for (char ch : value)
      if (IsFormMarker(static_cast<uint8_t>(ch))) {
        error = place() + ": " + QuotedForMessage(Cp437ToUtf8(std::string(1, ch))) +
                " marks a printer instruction in a form; it would not print as itself";
        return false;
      }
    if (field.numbersOnly && !IsNumbersOnlyValue(value)) {
      error = place() + ": " + QuotedForMessage(Cp437ToUtf8(value)) + " is not a number";
      return false;
    }
    if (std::string why; field.numbersOnly && !ReadableInStyle(value, style, why)) {
      error = place() + ": " + QuotedForMessage(Cp437ToUtf8(value)) + " " + why;
      return false;
    }
    if (static_cast<int>(value.size()) > field.width) {
      error = place() + ": " + QuotedForMessage(Cp437ToUtf8(value)) + " has " +
              std::to_string(value.size()) + " characters, but the field holds " +
              std::to_string(field.width);
      return false;
    }
  }
  return true;
}

bool CheckRecords(const DataFile& data, const std::vector<DataField>& fields, std::string& error,
                  NumberStyle style) {
  return CheckRecords(data, fields, MapColumns({}, fields), error, style);
}
