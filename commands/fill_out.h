// Fill-out mode: the fields and stamps marked in the open form, filled in
// field by field straight into the form grid.
#pragma once

#include <string>

#include "model/form.h"

// The number of fields fill-out mode takes before it scans a further row.
constexpr int kFillOutFieldLimit = 25;

// Kinds of fill-in fields in the field table: negative means numbers only,
// an absolute value of 99 right-justified.
constexpr int KindText = 0, KindNumbers = -1, KindRightText = 99, KindRightNumbers = -99;

// Fills out the open form: finds its fields (when the field table is empty),
// stamps the sequence number (and, on a scan, the date and the time), then
// leads the user from field to field until Esc. The help form is helpFile in
// the form's directory formPath.
void FillOut(const std::string& formPath, const std::string& helpFile, int maxFields,
                 const std::string& seqCode, const std::string& dateCode,
                 const std::string& timeCode);

// Re-makes the field table from the placeholder runs and stamp codes of the
// grid, stamping the sequence number, the date and the time where their codes
// stand; at most maxFields fields are taken before a row is scanned.
void ScanFields(int maxFields, const std::string& seqCode, const std::string& dateCode,
                const std::string& timeCode);

// How many fields and stamp codes of the first `rows` rows of `grid` the
// scan would leave out with the limit maxFields: those on the rows after the
// limit is reached and those past the field table's last slot.
int FieldsPastLimit(const Grid& grid, int rows, int maxFields, const std::string& seqCode,
                    const std::string& dateCode, const std::string& timeCode);
// The limit dialog: "I've reached the maximum number of A-E fields: " and
// maxFields.
void ShowFieldLimit(int maxFields);

// The text with its letters and digits advanced by one from the right, with
// carry (9 to 0, Z to A, z to a); other characters are passed over, and the
// text wraps instead of growing.
std::string IncrementAlnum(std::string text);

