// Filling a design form from one record of a data file.
#include "model/fill_record.h"

#include <memory>

#include "model/calculate.h"
#include "model/field_names.h"

namespace {

// The slots a user types into, in table order: every usable slot that is not
// a stamp.
std::vector<int> TypedSlots(const FormData& form, const FieldScan& scan) {
  std::vector<int> slots;
  for (int slot : FieldSlots(form))
    if (!scan.stamp[slot]) slots.push_back(slot);
  return slots;
}

// Makes `filled` the design without its undo grid, which filling and
// printing never read (so a run copies half as much per record).
void CopyForFilling(const FormData& design, FormData& filled) {
  filled.FormGrid = design.FormGrid;
  filled.FormRows = design.FormRows;
  filled.FormCols = design.FormCols;
  filled.SizeCode = design.SizeCode;
  filled.FormulaTable = design.FormulaTable;
  filled.FormulaCount = design.FormulaCount;
  filled.FieldTable = design.FieldTable;
  filled.Header = design.Header;
  filled.FormFileName = design.FormFileName;
  filled.FormPath = design.FormPath;
  filled.FormChanged = design.FormChanged;
  filled.FilledOut = design.FilledOut;
  filled.FillOutTyped = design.FillOutTyped;
  filled.DiskStamp = design.DiskStamp;
}

}  // namespace

// Scans a copy of the design for the fields a record fills.
RecordFields DataFieldsOf(const FormData& design, const FillSettings& settings) {
  auto copy = std::make_unique<FormData>(design);
  const FieldScan scan = ScanFormFields(*copy, settings.maxFields, settings.codes, settings.texts);
  RecordFields result;
  result.leftOut = scan.leftOut;
  result.slots = TypedSlots(*copy, scan);
  std::vector<FieldPlace> places;
  for (int slot : result.slots) {
    const FieldDef& f = copy->FieldTable[slot];
    DataField field;
    field.width = EditWidth(f);
    field.numbersOnly = f[3] < 0;
    field.rightJustified = f[3] == KindRightText || f[3] == KindRightNumbers;
    field.row = FieldRow(f);
    field.col = FieldCol(f);
    result.fields.push_back(field);
    places.push_back({field.row, field.col, f[2]});
  }
  const std::vector<std::string> names = FieldNames(design.FormGrid, places);
  for (size_t i = 0; i < names.size(); ++i) result.fields[i].name = names[i];
  return result;
}

// The design, scanned, filled with the record and calculated.
void FillFromRecord(const FormData& design, const std::string& sequence,
                    const std::vector<std::string>& record, const FillSettings& settings,
                    FormData& filled) {
  CopyForFilling(design, filled);
  filled.Header.SequenceNumber = sequence;
  const FieldScan scan = ScanFormFields(filled, settings.maxFields, settings.codes, settings.texts);
  const std::vector<int> slots = TypedSlots(filled, scan);
  for (size_t i = 0; i < slots.size(); ++i) {
    const FieldDef f = filled.FieldTable[slots[i]];
    PrepareField(filled, f);
    StoreField(filled, f, i < record.size() ? record[i] : std::string(), false);
  }
  CalculateFormulas(filled, settings.config);
  filled.FilledOut = true;
}
