// A fill job: one filled-out, numbered, calculated form per record, printed
// as one job through the print core.
#include "print/fill_job.h"

#include <memory>

// The form has typed-into fields, the columns are matched and every record
// fits its fields; then the records are arranged in the fields' order.
bool PrepareFillJob(const FormData& design, DataFile& data, const FillSettings& fill,
                    std::string& error, bool* shape) {
  const RecordFields fields = DataFieldsOf(design, fill);
  if (fields.fields.empty()) {
    error = "the form has no Auto-Edit fields to fill";
    return false;
  }
  if (data.records.empty()) {
    error = "the data file holds no records";
    return false;
  }
  const ColumnMap map = MapColumns(data.columnNames, fields.fields);
  if (!CheckRecords(data, fields.fields, map, error, fill.config.office.numberStyle)) {
    if (shape) *shape = true;
    return false;
  }
  data.notes = ColumnMapNotes(map);
  ArrangeRecords(data, map);
  return true;
}

// Each record filled into a copy of the design and printed.
FillOutcome RunFillJob(const FillJob& job, const FillSink& sink) {
  FillOutcome outcome;
  outcome.records = static_cast<int>(job.data.records.size());
  auto filled = std::make_unique<FormData>();
  std::string sequence = job.design.Header.SequenceNumber;
  for (int r = 1; r <= outcome.records; ++r) {
    FillProgress progress;
    progress.record = r;
    progress.records = outcome.records;
    progress.recordStart = true;
    if (sink.step && !sink.step(progress)) {
      outcome.stopped = true;
      return outcome;
    }
    progress.recordStart = false;
    FillFromRecord(job.design, sequence, job.data.records[r - 1], job.fill, *filled);
    sequence = filled->Header.SequenceNumber;
    outcome.numbered = filled->FieldTable[0][1] > 0;

    bool rowSent = false;
    PrintSink print;
    print.write = sink.write;
    print.step = [&](const PrintProgress& p) {
      if (p.step == PrintStep::RowEnd) rowSent = true;
      progress.print = p;
      return !sink.step || sink.step(progress);
    };
    const PrintJob printJob{*filled, job.settings, job.printerCodes, job.pictureDir};
    const bool finished = RunPrintJob(printJob, print);
    if (finished || rowSent) {
      if (outcome.sequence.empty()) outcome.firstSequence = sequence;
      outcome.sequence = sequence;
    }
    if (!finished) {
      outcome.stopped = true;
      outcome.partial = rowSent;
      return outcome;
    }
    ++outcome.printed;
    outcome.completeSequence = sequence;
  }
  return outcome;
}
