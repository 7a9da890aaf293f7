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

// The fields first, then every record as it is read, its columns matched
// by the source's header.
bool CheckFillRecords(const FormData& design, const RecordSource& source, const FillSettings& fill,
                      std::string& error, bool* shape, std::string* notes) {
  const RecordFields fields = DataFieldsOf(design, fill);
  if (fields.fields.empty()) {
    error = "the form has no Auto-Edit fields to fill";
    return false;
  }
  if (source.count == 0) {
    error = "the data file holds no records";
    return false;
  }
  const ColumnMap map = MapColumns(source.columnNames, fields.fields);
  bool fit = true;
  const bool read = source.read(
      [&](size_t record, const std::vector<std::string>& values) {
        fit = CheckRecord(record, values, fields.fields, map, source.columnNames, error,
                          fill.config.office.numberStyle);
        return fit;
      },
      error);
  if (read && !fit && shape) *shape = true;
  if (read && fit && notes) *notes = ColumnMapNotes(map);
  return read && fit;
}

// Each record filled into a copy of the design and printed.
FillOutcome RunFillJob(const FillJob& job, const FillSink& sink) {
  FillOutcome outcome;
  outcome.records = static_cast<int>(job.records.count);
  auto filled = std::make_unique<FormData>();
  const RecordFields fields = DataFieldsOf(job.design, job.fill);
  LaserPicture picture;
  if (LaserStreamKind(job.settings.printerKind))
    picture = LaserPictureOf(job.design.Header.PcxName, job.pictureDir);
  const ColumnMap map = MapColumns(job.records.columnNames, fields.fields);
  std::vector<std::string> arranged;
  // Most rows of a form print as they did for the record before; the page
  // kinds take them over (the laser kind makes each row afresh).
  LaserLineCache lineCache;
  const bool pageKind = job.settings.printerKind == kPdfKind || job.settings.printerKind == kPngKind;
  std::string sequence = job.design.Header.SequenceNumber;
  int r = 0;
  bool going = true;
  std::string error;
  const bool read = job.records.read(
      [&](size_t, const std::vector<std::string>& values) {
        ++r;
        if (r > outcome.records ||
            !CheckRecord(r, values, fields.fields, map, job.records.columnNames, error,
                         job.fill.config.office.numberStyle)) {
          if (error.empty()) error = "it holds more records than before";
          going = false;
          return false;
        }
        FillProgress progress;
        progress.record = r;
        progress.records = outcome.records;
        progress.recordStart = true;
        if (sink.step && !sink.step(progress)) {
          outcome.stopped = true;
          return going = false;
        }
        progress.recordStart = false;
        ArrangeRecord(values, map, arranged);
        FillFromRecord(job.design, sequence, arranged, job.fill, *filled);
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
        PrintJob printJob{*filled, job.settings, job.printerCodes, job.pictureDir};
        printJob.picture = &picture;
        if (pageKind) printJob.lineCache = &lineCache;
        const bool finished = RunPrintJob(printJob, print);
        if (finished || rowSent) {
          if (outcome.sequence.empty()) outcome.firstSequence = sequence;
          outcome.sequence = sequence;
        }
        if (!finished) {
          outcome.stopped = true;
          outcome.partial = rowSent;
          return going = false;
        }
        ++outcome.printed;
        outcome.completeSequence = sequence;
        return true;
      },
      error);
  if (!outcome.stopped && (!read || !going || r != outcome.records)) {
    if (error.empty()) error = "it holds fewer records than before";
    outcome.stopped = true;
    outcome.readError = "the data file changed while it was printed: " + error;
  }
  return outcome;
}
