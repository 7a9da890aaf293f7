// Data files for filling out a form once per record: CSV as spreadsheets
// write it, read into code page 437 values and checked against the form's
// fields before anything is printed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/office_settings.h"

// The records of a data file: each a list of values in code page 437.
struct DataFile {
  std::vector<std::string> columnNames;            // the first row, when it holds names
  std::vector<std::vector<std::string>> records;   // the data rows, in file order
  bool notUtf8 = false;  // read as UTF-8, and a value was not UTF-8 text
  std::string notes;     // what matching the columns to the fields left out
};

// The text encodings a data file can be read in.
enum class TextEncoding { Utf8, Windows1252, Latin1, Latin9, Cp437 };

// The encoding a name on the command line stands for ("UTF-8",
// "WINDOWS-1252", "ISO-8859-1", "ISO-8859-15", "CP437", without regard to
// case, with or without the dashes); false for another name.
bool ParseEncodingName(std::string_view name, TextEncoding& encoding);
// The encoding's name as the command line writes it ("WINDOWS-1252").
std::string EncodingName(TextEncoding encoding);

// What a value must fit: one field a user types into, in fill-out order,
// with its name (code page 437) and place for messages and column templates.
struct DataField {
  int width = 0;
  bool numbersOnly = false;
  bool rightJustified = false;
  std::string name;
  int row = 0, col = 0;
};

// Parses CSV bytes: RFC 4180 quoting, commas or semicolons (whichever the
// first line uses more outside quotes, a comma between digits counting as a
// decimal comma; commas on a tie), CR LF or LF line ends, an
// optional UTF-8 byte-order mark, blank lines skipped. With `header` the
// first row is taken as the column names. Values are read in `encoding`
// and become code page 437, ß as "ss" (its code is a printer-code marker); a
// value that holds a control character, as a byte or as a character whose
// code page 437 code is below 32 or 127 (♪, ◙, ←, ⌂), is refused. False with
// `error` naming the place ("record 3, value 2: ...") when the file cannot
// be read as such (and `notUtf8` set when UTF-8 was the reason); a file
// without records is an error.
bool ParseDataFile(std::string_view bytes, bool header, DataFile& data, std::string& error,
                   TextEncoding encoding = TextEncoding::Utf8);

// Which column of a data file fills each field.
struct ColumnMap {
  bool byName = false;              // the header's names chose the columns
  std::vector<int> columnOfField;   // per field: its column (0..), or -1 (left blank)
  std::vector<std::string> unusedColumns;   // header names no field takes
  std::vector<std::string> unfilledFields;  // fields no column fills
  bool noNameMatched = false;       // a header was given, but no name is a field's
};

// Matches a header row's names to the fields' names (NameKey: case, blanks
// and "_" ignored): when any name matches, each field takes the column of
// its name, in any order, and columns and fields without a partner are
// listed; without names, or when none matches, columns fill the fields by
// position.
ColumnMap MapColumns(const std::vector<std::string>& columnNames,
                     const std::vector<DataField>& fields);

// What a map leaves out, as one sentence for the summary ("columns not
// used: CustomerID; fields with no column: Note."), empty when nothing.
std::string ColumnMapNotes(const ColumnMap& map);

// Puts each record's values in the fields' order as the map says (a field
// without a column gets an empty value); by position the records stay.
void ArrangeRecords(DataFile& data, const ColumnMap& map);
// One record's values put in the fields' order into `arranged`.
void ArrangeRecord(const std::vector<std::string>& record, const ColumnMap& map,
                   std::vector<std::string>& arranged);

// Checks every record against the fields, each value against the field the
// map gives it: by position no more values than fields (empty values past
// the last field are allowed), no character that a form reads as a printer
// instruction (printer-code markers such as ß or µ, shading marks, the
// placeholder), only the characters fill-out accepts in a numbers-only
// field and a value there that reads as one number in `style`
// (ReadableInStyle), no value wider than its field. False with `error`
// naming the first bad place: the record, the column (by its header name
// when there is one) and the field ("record 3, column 'Qty' → field Qty
// (numbers only, 5 wide): 'C12' is not a number").
bool CheckRecords(const DataFile& data, const std::vector<DataField>& fields,
                  const ColumnMap& map, std::string& error,
                  NumberStyle style = NumberStyle::Point);
// The same by position.
bool CheckRecords(const DataFile& data, const std::vector<DataField>& fields, std::string& error,
                  NumberStyle style = NumberStyle::Point);
// Checks record number `record` (1..), its values as read (before
// ArrangeRecord), as CheckRecords checks each one; `names` are the file's
// column names.
bool CheckRecord(size_t record, const std::vector<std::string>& values,
                 const std::vector<DataField>& fields, const ColumnMap& map,
                 const std::vector<std::string>& names, std::string& error,
                 NumberStyle style = NumberStyle::Point);

// The header row a form wants in its data files: the fields' names as one
// CSV line in UTF-8, ending in a line end.
std::string ColumnTemplate(const std::vector<DataField>& fields);

// A field's kind and width as messages name them ("numbers only, 5 wide").
std::string FieldDescription(const DataField& field);

// Takes one record's values (code page 437) and its number (1..); returns
// false to stop reading.
using RecordVisitor = std::function<bool(size_t record, const std::vector<std::string>& values)>;

// Records read in file order, as often as asked: `count` of them, each
// handed to the visitor until it returns false. `read` is false with
// `error` set when the records could not be read.
struct RecordSource {
  size_t count = 0;
  std::vector<std::string> columnNames;  // the file's header, by which columns are matched
  std::function<bool(const RecordVisitor& each, std::string& error)> read;
};
// The records of a data file held in memory (which must outlive the
// source), as they stand: without column names, so in the fields' order
// once ArrangeRecords has put them so.
RecordSource RecordsOf(const DataFile& data);

// A data file read piece by piece with the rules of ParseDataFile, each
// record handed on as soon as it is complete, so that no more than one
// record is held at a time.
struct DataReader {
  bool header = false;
  TextEncoding encoding = TextEncoding::Utf8;
  RecordVisitor each;
  std::vector<std::string> columnNames;  // the first row, with `header`
  size_t records = 0;                    // records handed on so far
  bool failed = false;                   // `error` says why
  bool stopped = false;                  // `each` returned false
  bool notUtf8 = false;                  // read as UTF-8, and a value was not UTF-8 text
  std::string error;
  struct Parser;
  std::shared_ptr<Parser> parser;
};

// Starts a reader of a file in `encoding`; `each` gets the records in file
// order.
void StartDataReader(DataReader& reader, bool header, RecordVisitor each,
                     TextEncoding encoding = TextEncoding::Utf8);
// Reads the next bytes of the file; false once the reader failed or was
// stopped (the rest of the file need not be fed).
bool FeedDataReader(DataReader& reader, std::string_view bytes);
// Ends the file: the last record is handed on; false when the reader
// failed (a file without records included) or was stopped.
bool FinishDataReader(DataReader& reader);

// The value as a numbers-only field holds it: true when every character is
// one that fill-out lets a user type there (digits, "-", "+", ".", "E", "e",
// "$", ",").
bool IsNumbersOnlyValue(std::string_view value);
