// Fill-out mode: the fields and stamps marked in the open form, filled in
// field by field straight into the form grid.
#pragma once

#include <string>

#include "model/fields.h"
#include "model/fill_record.h"
#include "model/form.h"

// Fills out the open form: finds its fields afresh (RescanFormFields keeps
// the fields an earlier fill-out filled in while their cells are as it left
// them), stamps the sequence number (and the date and time codes it finds),
// then leads the user from field to field until Esc. The help form is
// helpFile in the form's directory formPath. The numbers are issued under the
// form file's lock and kept in its header on entry; false, with nothing
// stamped, when the header cannot be rewritten or the user gave up waiting
// for it.
bool FillOut(const std::string& formPath, const std::string& helpFile, int maxFields,
             const std::string& seqCode, const std::string& dateCode,
             const std::string& timeCode);

// Re-makes the open form's field table (ScanFormFields with today's date and
// time) and shows the limit dialog when fields were left out.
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

// The fill settings of the open form: the field limit, the editor's stamp
// codes, today's date and time in the user's formats, the configuration.
FillSettings OpenFormFillSettings();
