// The names a person reads for the fields a user types into: made from the
// label left of a field on its row or the column heading above it, unique in
// a form; the same names head a data file's columns, name a fillable PDF's
// fields and are matched against a data file's header row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/form.h"

// The longest name a field gets (in code page 437 characters).
constexpr size_t kMaxFieldNameLength = 32;

// Where a field stands: its first cell and the cells it takes.
struct FieldPlace {
  int row = 0, col = 0, width = 0;
};

// The name of each field in order (code page 437): the label left of it on
// its row (up to a line, another field or two blanks), else the heading above
// its cells (past rules and rows of fields), else "Field_N" for the N-th
// field; letters and digits kept, other runs of characters become "_", and a
// name met before gets "_2", "_3" ... (compared without regard to case).
std::vector<std::string> FieldNames(const Grid& grid, const std::vector<FieldPlace>& places);

// A label made a name as field names are made: letters and digits kept,
// every other run of characters "_", cut to the longest name; empty when the
// label has no letter.
std::string NameOfLabel(std::string_view label);

// A name or column heading as names are compared: letters in small letters,
// blanks and "_" left out ("Unit Price" and "unit_price" are the same).
std::string NameKey(std::string_view name);
