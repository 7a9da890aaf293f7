// Filling a design form from one record of a data file, as fill-out mode
// fills it: the scan with its stamps, the record's values in the fields a
// user types into (in the order fill-out visits them), the formulas
// recalculated. No screen; everything it works on is passed in.
#pragma once

#include <string>
#include <vector>

#include "model/data_file.h"
#include "model/fields.h"
#include "model/form.h"
#include "model/settings.h"

// What filling needs besides the form and the record.
struct FillSettings {
  int maxFields = kFillOutFieldLimit;
  StampCodes codes;
  StampTexts texts;     // the date and time stamped
  ConfigRecord config;  // the formula options (suppressed zeros, grouping)
};

// The fields of a design form that a record's values go into, in order.
struct RecordFields {
  std::vector<int> slots;        // field-table slots of the filled form
  std::vector<DataField> fields; // each one's edited width and numbers-only kind
  bool leftOut = false;          // the scan's field limit left fields out
};

// The fields a record fills: the scan of a copy of `design` (its field
// table made afresh), without the stamps.
RecordFields DataFieldsOf(const FormData& design, const FillSettings& settings);

// Makes `filled` the design filled from `record`: a copy of the design whose
// sequence number is `sequence`, scanned (stamping the next sequence number,
// the date and the time), each value stored into its field as fill-out
// stores a typed text (missing values leave a field blank), then the
// formulas calculated. The record must have passed CheckRecords against
// DataFieldsOf(design); values past the last field are not used. On return
// filled.Header.SequenceNumber is the number stamped.
void FillFromRecord(const FormData& design, const std::string& sequence,
                    const std::vector<std::string>& record, const FillSettings& settings,
                    FormData& filled);
