// Data files for filling out a form once per record: CSV as spreadsheets
// write it, read into code page 437 values and checked against the form's
// fields before anything is printed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The records of a data file: each a list of values in code page 437.
struct DataFile {
  std::vector<std::string> columnNames;            // the first row, when it holds names
  std::vector<std::vector<std::string>> records;   // the data rows, in file order
};

// What a value must fit: one field a user types into, in fill-out order.
struct DataField {
  int width = 0;
  bool numbersOnly = false;
};

// Parses CSV bytes: RFC 4180 quoting, commas or semicolons (whichever the
// first line uses more outside quotes, a comma between digits counting as a
// decimal comma; commas on a tie), CR LF or LF line ends, an
// optional UTF-8 byte-order mark, blank lines skipped. With `header` the
// first row is taken as the column names. Values are UTF-8 and become code
// page 437. False with `error` naming the place ("record 3, value 2: ...")
// when the file cannot be read as such; a file without records is an error.
bool ParseDataFile(std::string_view bytes, bool header, DataFile& data, std::string& error);

// Takes one record's values (code page 437) and its number (1..); returns
// false to stop reading.
using RecordVisitor = std::function<bool(size_t record, const std::vector<std::string>& values)>;

// Records read in file order, as often as asked: `count` of them, each
// handed to the visitor until it returns false. `read` is false with
// `error` set when the records could not be read.
struct RecordSource {
  size_t count = 0;
  std::function<bool(const RecordVisitor& each, std::string& error)> read;
};
// The records of a data file held in memory (which must outlive the source).
RecordSource RecordsOf(const DataFile& data);

// A data file read piece by piece with the rules of ParseDataFile, each
// record handed on as soon as it is complete, so that no more than one
// record is held at a time.
struct DataReader {
  bool header = false;
  RecordVisitor each;
  std::vector<std::string> columnNames;  // the first row, with `header`
  size_t records = 0;                    // records handed on so far
  bool failed = false;                   // `error` says why
  bool stopped = false;                  // `each` returned false
  std::string error;
  struct Parser;
  std::shared_ptr<Parser> parser;
};

// Starts a reader; `each` gets the records in file order.
void StartDataReader(DataReader& reader, bool header, RecordVisitor each);
// Reads the next bytes of the file; false once the reader failed or was
// stopped (the rest of the file need not be fed).
bool FeedDataReader(DataReader& reader, std::string_view bytes);
// Ends the file: the last record is handed on; false when the reader
// failed (a file without records included) or was stopped.
bool FinishDataReader(DataReader& reader);

// Checks every record against the fields: no more values than fields (empty
// values past the last field are allowed), no character that a form reads
// as a printer instruction (printer-code markers such as ß or µ, shading
// marks, the placeholder), only the characters fill-out accepts in a
// numbers-only field, no value wider than its field. False with `error`
// naming the first bad place.
bool CheckRecords(const DataFile& data, const std::vector<DataField>& fields, std::string& error);
// Checks record number `record` (1..) as CheckRecords checks each one.
bool CheckRecord(size_t record, const std::vector<std::string>& values,
                 const std::vector<DataField>& fields, std::string& error);

// The value as a numbers-only field holds it: true when every character is
// one that fill-out lets a user type there (digits, "-", "+", ".", "E", "e",
// "$", ",").
bool IsNumbersOnlyValue(std::string_view value);
