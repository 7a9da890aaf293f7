// The fill-in fields of a form: the scan of placeholder runs and stamp
// codes into the field table, the sequence number, and storing a field's
// text as fill-out mode stores it. Everything works on the form passed in.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/form.h"

// The number of fields fill-out mode takes before it scans a further row.
constexpr int kFillOutFieldLimit = 25;
// Slots 1..40 of the field table can carry fields.
constexpr int kLastFieldSlot = 40;
// A wider field is edited (and filled) in its first 80 cells.
constexpr int kMaxFieldEditWidth = 80;

// Kinds of fill-in fields in the field table: negative means numbers only,
// an absolute value of 99 right-justified.
constexpr int KindText = 0, KindNumbers = -1, KindRightText = 99, KindRightNumbers = -99;

// The stamp codes the scan looks for (matched without regard to case).
struct StampCodes {
  std::string seq = "&SEQ", date = "&DATE", time = "&TIME";
};

// The texts a scan writes for the date and time stamps.
struct StampTexts {
  std::string date, time;
};

// What a scan found besides the table: the number of slots it took, whether
// fields or stamps were left out by the limit (the limit dialog's case), and
// which slots are stamps (the sequence number, the date, the time) rather
// than fields a user types into.
struct FieldScan {
  int count = 0;
  bool leftOut = false;
  std::array<bool, kLastFieldSlot + 1> stamp{};
};

// The text with its letters and digits advanced by one from the right, with
// carry (9 to 0, Z to A, z to a); other characters are passed over, and the
// text wraps instead of growing.
std::string IncrementAlnum(std::string text);

// Advances the form's sequence number (reset first when invalid) and writes
// it over `row` from `col`; returns the number of cells written.
int StampSequenceNumber(FormData& form, int row, int col);

// Re-makes the form's field table from the placeholder runs and stamp codes
// of its grid, stamping the sequence number, the date and the time where
// their codes stand and turning kind letters into placeholders; at most
// maxFields fields are taken before a further row is scanned.
FieldScan ScanFormFields(FormData& form, int maxFields, const StampCodes& codes,
                         const StampTexts& texts);

// Re-makes the field table as ScanFormFields does, with the fields an
// earlier fill-out knew (`earlier`, whose placeholders that fill-out turned
// into the typed text) kept where the form's cells still read as that
// fill-out left them (`left`): so fields added, moved or removed since are
// found where they now are, and the typed ones stay fields. A run found
// where a kept field starts keeps that field's kind. The sequence number is
// stamped anew where the earlier stamp stands, unless the form has a stamp
// code again. All fields in form order (row, then column); the limit as
// the scan applies it.
FieldScan RescanFormFields(FormData& form, int maxFields, const StampCodes& codes,
                           const StampTexts& texts, const std::array<FieldDef, 41>& earlier,
                           const Grid& left);

// How many fields and stamp codes of the first `rows` rows of `grid` the
// scan would leave out with the limit maxFields: those on the rows after the
// limit is reached and those past the field table's last slot.
int FieldsPastLimit(const Grid& grid, int rows, int maxFields, const StampCodes& codes);

// The slots 1.. up to the first empty one whose first cell lies in the form
// (a table kept from before the form shrank can hold fields outside it).
std::vector<int> FieldSlots(const FormData& form);

// Row, column and the cells of a field that are edited (its width, at most
// 80 and never past column 200).
int FieldRow(const FieldDef& field);
int FieldCol(const FieldDef& field);
int EditWidth(const FieldDef& field);

// The field's edited cells as text.
std::string FieldCells(const FormData& form, const FieldDef& field);

// Readies a field's cells for editing: placeholders become blanks, except a
// placeholder followed by "T" (or by "N" at the first cell), which stays a
// pair of placeholders.
void PrepareField(FormData& form, const FieldDef& field);

// Writes an edited text into the field: padded or cut to the edited width
// (not when `escaped`), then for a right-justified kind the text without
// trailing blanks right-aligned. True when the field was rewritten
// right-aligned.
bool StoreField(FormData& form, const FieldDef& field, const std::string& text, bool escaped);
