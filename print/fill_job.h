// A fill job: a design form filled out once per record of a data file and
// printed as one job, every record checked before anything is printed. The
// records are read, filled and printed one at a time, so a job of any size
// holds one record and one filled-out form. No dialog, no screen; the
// caller's sink takes the bytes and may stop the job.
#pragma once

#include <functional>
#include <string>

#include "model/data_file.h"
#include "model/fill_record.h"
#include "model/form.h"
#include "print/print_core.h"

// What a fill job is made from.
struct FillJob {
  const FormData& design;  // the form as designed; it is not changed
  RecordSource records;     // read once more for the printing, in order
  FillSettings fill;
  PrintSettings settings;
  const PrinterCodes& printerCodes;
  std::string pictureDir;  // the directory of the form's picture ("" = current)
};

// Where a fill job stands: record 1..records, and within it the print step
// (recordStart: before the record's first byte, print not yet begun).
struct FillProgress {
  int record = 0, records = 0;
  bool recordStart = false;
  PrintProgress print;
};

// Takes a fill job's bytes in order (`write` is required) and says at each
// step whether to go on (an empty `step` always goes on).
struct FillSink {
  ByteWriter write;
  std::function<bool(const FillProgress&)> step;
};

// How a fill job ended.
struct FillOutcome {
  int printed = 0;       // records printed to their end
  int records = 0;       // records in the data file
  bool stopped = false;  // the sink stopped the job
  bool numbered = false; // the form has a sequence-number stamp
  bool partial = false;  // stopped within a record after some of its rows
  bool leftOut = false;  // such a record was left out of a job held to its end
  // The sequence numbers of the first record and of the last record that
  // printed any row (empty when none did): the number the stored form
  // continues from.
  std::string firstSequence, sequence;
  // The sequence number of the last record printed to its end.
  std::string completeSequence;
  // The records could not be read again as they were checked (the file
  // changed or went away meanwhile); the job stopped there.
  std::string readError;
};

// Readies the job before anything is printed: the form has fields a user
// types into, the data file's columns are matched to them (by the header's
// names where they match, else by position; `data.notes` says what was left
// out), every record fits its fields (CheckRecords), and then each record's
// values are put in the fields' order. False with `error` naming the place;
// `shape` set when the records do not fit the fields (a column template
// would help).
bool PrepareFillJob(const FormData& design, DataFile& data, const FillSettings& fill,
                    std::string& error, bool* shape = nullptr);
// The same check for records read in order from `source`, their columns
// matched by `source.columnNames` (the records stay as read: RunFillJob
// puts each in the fields' order as it prints it); `notes` gets what the
// match left out.
bool CheckFillRecords(const FormData& design, const RecordSource& source, const FillSettings& fill,
                      std::string& error, bool* shape = nullptr, std::string* notes = nullptr);
// Prints the records one after another into the sink, each a filled-out
// copy of the design whose sequence number follows the previous one's;
// the job must have passed PrepareFillJob or CheckFillRecords. The form's picture is looked up
// once for the whole job; each record is checked again as it is read, and a
// record that no longer passes, or a count that differs, stops the job with
// `readError`.
FillOutcome RunFillJob(const FillJob& job, const FillSink& sink);
