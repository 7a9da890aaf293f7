// Data files: CSV records read with libcsv, converted to code page 437 and
// checked against the fields of the form they fill.
#include "model/data_file.h"

#include <csv.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "model/form.h"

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
// that are no UTF-8, control characters and characters without a form
// (the text after the place the caller puts before it).
bool ToCp437(const std::string& utf8, std::string& out, std::string& error) {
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
      error = ": holds a control character (code " + std::to_string(lead) +
              "); a field takes one line of text";
      return false;
    }
    const size_t length = std::max<size_t>(Utf8Length(lead), 1);
    const std::string_view ch = std::string_view(utf8).substr(i, length);
    if (!WellFormed(ch)) {
      error = ": is not UTF-8 text";
      return false;
    }
    const int code = Utf8ToCp437(ch);
    if (code <= 0) {
      error = ": '" + std::string(ch) + "' has no form in code page 437";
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
    if (!ToCp437(p.row[v], out[v], reader->error)) {
      reader->error = (names ? "the column names, value " + std::to_string(v + 1)
                             : Place(reader->records + 1, v + 1)) +
                      reader->error;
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

void StartDataReader(DataReader& reader, bool header, RecordVisitor each) {
  reader = DataReader{};
  reader.header = header;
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

bool ParseDataFile(std::string_view bytes, bool header, DataFile& data, std::string& error) {
  data = DataFile{};
  error.clear();
  DataReader reader;
  StartDataReader(reader, header, [&](size_t, const std::vector<std::string>& values) {
    data.records.push_back(values);
    return true;
  });
  const bool ok = FeedDataReader(reader, bytes) && FinishDataReader(reader);
  data.columnNames = std::move(reader.columnNames);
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

bool CheckRecords(const DataFile& data, const std::vector<DataField>& fields, std::string& error) {
  error.clear();
  for (size_t r = 0; r < data.records.size(); ++r)
    if (!CheckRecord(r + 1, data.records[r], fields, error)) return false;
  return true;
}

bool CheckRecord(size_t record, const std::vector<std::string>& values,
                 const std::vector<DataField>& fields, std::string& error) {
  for (size_t v = 0; v < values.size(); ++v) {
    const std::string& value = values[v];
    if (v >= fields.size()) {
      if (value.empty()) continue;
      error = Place(record, v + 1) + ": the record has " + std::to_string(values.size()) +
              " values, but the form has " + std::to_string(fields.size()) + " fields";
      return false;
    }
    const DataField& field = fields[v];
    for (char ch : value)
      if (IsFormMarker(static_cast<uint8_t>(ch))) {
        error = Place(record, v + 1) + ": '" + Cp437ToUtf8(std::string(1, ch)) +
                "' marks a printer instruction in a form; it would not print as itself";
        return false;
      }
    if (field.numbersOnly) {
      for (char ch : value)
        if (!IsNumbersOnlyValue(std::string_view(&ch, 1))) {
          error = Place(record, v + 1) + ": '" + Cp437ToUtf8(std::string(1, ch)) +
                  "' is not allowed in a numbers-only field";
          return false;
        }
    }
    if (static_cast<int>(value.size()) > field.width) {
      error = Place(record, v + 1) + ": '" + Cp437ToUtf8(value) + "' has " +
              std::to_string(value.size()) + " characters, but its field holds " +
              std::to_string(field.width);
      return false;
    }
  }
  return true;
}
