// Filling the open form from a data file: one filled-out, numbered,
// calculated form per record, printed as one job. The batch run has a plain
// entry (no dialog) for the command line and the menu command around it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/data_file.h"
#include "print/fill_job.h"
#include "print/page_job.h"
#include "print/pdf_page.h"
#include "print/print_core.h"

// Data files larger than this, or with more records than this, are refused.
// A run holds one record at a time, so the limits are far above what one
// run of forms is.
constexpr long kMaxDataFileBytes = 1024L * 1024 * 1024;
constexpr size_t kMaxDataRecords = 1000000;

// A data file checked against the open form: where it is, whether its first
// row holds column names and how many records it holds. Its records are
// read again from the file, one at a time, as they are printed.
struct FillData {
  std::string path;
  bool header = false;
  size_t records = 0;
};

// How a batch run ended: refused before anything was printed (`checked`
// false, `message` says why; `portProblem` when the printer port could not
// be opened), or run (`outcome`, `message` the summary).
struct FillRunResult {
  bool checked = false;
  FillOutcome outcome;
  std::string message;
  std::vector<std::string> portProblem;
};

// Reads the data file at `diskPath` (a file-system path) record by record and
// checks each against the open form's fields, counting them; false with
// `error` naming the place (nothing is printed, nothing changes).
bool ReadFillData(const std::string& diskPath, bool header, FillData& data, std::string& error);
// The records of a checked data file, read from the file each time.
RecordSource RecordsOfFile(const FillData& data);

// The fill settings of the open form: the field limit, the editor's stamp
// codes, today's date and time in the user's formats, the configuration.
FillSettings OpenFormFillSettings();

// Fills the open form once per record and prints the job on the settings'
// port: a device or pipe gets the bytes as they are made; a file or a
// command gets the job when it is finished (stopped: the forms printed in
// full, none stopped part-way; nothing at all when none was). `step` sees
// each record and print step and may stop the job. When any record printed,
// the open form's sequence number becomes the last printed record's and the
// stored form's header is rewritten with it, once; nothing else of the form
// changes. A port that cannot be opened prints nothing.
FillRunResult RunFillFromData(const FillData& data, const PrintSettings& settings,
                              const std::function<bool(const FillProgress&)>& step);

// Where a run's bytes go as they are made: `write` takes them in order
// (false ends the job: a failure when it sets `error`, else a stop as by
// the user) and `formEnd` is told each time a form is complete.
struct FillOutput {
  std::function<bool(std::string_view bytes, std::string& error)> write;
  std::function<void()> formEnd;
};

// Makes the job of a run into `out`, one record at a time (for the PDF kind
// a PDF on the paper of `pages`, a page per record, each written once its
// record is complete; a record stopped part-way is left out); `step` as for
// RunFillFromData. Changes nothing; FinishFillRun does that once the job is
// delivered. `checked` false when writing or drawing failed.
FillRunResult MakeFillJob(const FillData& data, const PrintSettings& settings,
                          const std::function<bool(const FillProgress&)>& step,
                          const FillOutput& out, const PageOptions& pages = {});
// After a delivered job: the open form's sequence number becomes the last
// printed record's and the stored header is rewritten with it; the result's
// message becomes the summary.
void FinishFillRun(FillRunResult& result);

// Opens the target a job goes to; false with `error` when it cannot.
using TargetOpener = std::function<bool(JobTarget& target, std::string& error)>;

// The batch run without dialogs: reads and checks the data file, opens the
// target (`open`; empty: the settings' printer port, as RunFillFromData),
// makes the job into it record by record and, once delivered, keeps the
// number and rewrites the header. A job that cannot be delivered changes
// nothing.
FillRunResult FillFromDataFile(const std::string& diskPath, bool header,
                               const PrintSettings& settings, const TargetOpener& open = {},
                               const PageOptions& pages = {});

// The summary of a run: records printed, sequence numbers, stopped or not.
std::string FillSummary(const FillOutcome& outcome);

// The menu item's PDF kind: the PDF file named after the form (PdfFileName)
// with a page per record, the replace and landscape questions first.
void FillToPdf(const FillData& data, PrintSettings& settings);

// Fill Out/DB item 3: the data file from the file selector, the column-names
// question, the print dialog, then the job with progress, pause and abort,
// and the summary.
void FillFromDataCommand();
