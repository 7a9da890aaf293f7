// Data files for filling out a form once per record: CSV as spreadsheets
// write it, read into code page 437 values and checked against the form's
// fields before anything is printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/office_settings.h"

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
// page 437, ß as "ss" (its code is a printer-code marker); a value that
// holds a control character, as a byte or as a character whose code page
// 437 code is below 32 or 127 (♪, ◙, ←, ⌂), is refused. False with `error`
// naming the place ("record 3, value 2: ...")
// when the file cannot be read as such; a file without records is an error.
bool ParseDataFile(std::string_view bytes, bool header, DataFile& data, std::string& error);

// Checks every record against the fields: no more values than fields (empty
// values past the last field are allowed), no character that a form reads
// as a printer instruction (printer-code markers such as ß or µ, shading
// marks, the placeholder), only the characters fill-out accepts in a
// numbers-only field and a value there that reads as one number in `style`
// (ReadableInStyle), no value wider than its field. False with `error`
// naming the first bad place.
bool CheckRecords(const DataFile& data, const std::vector<DataField>& fields, std::string& error,
                  NumberStyle style = NumberStyle::Point);

// The value as a numbers-only field holds it: true when every character is
// one that fill-out lets a user type there (digits, "-", "+", ".", "E", "e",
// "$", ",").
bool IsNumbersOnlyValue(std::string_view value);
