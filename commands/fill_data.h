// Filling the open form from a data file: one filled-out, numbered,
// calculated form per record, printed as one job. The batch run has a plain
// entry (no dialog) for the command line and the menu command around it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/fill_out.h"
#include "model/data_file.h"
#include "model/form_lock.h"
#include "print/fill_job.h"
#include "print/page_job.h"
#include "print/pdf_page.h"
#include "print/print_core.h"

// Data files larger than this, or with more records than this, are refused.
// A run holds one record at a time, so the limits are far above what one
// run of forms is.
constexpr long kMaxDataFileBytes = 1024L * 1024 * 1024;
constexpr size_t kMaxDataRecords = 1000000;

// How a data file is to be read: whether its first row holds column names,
// and its text encoding.
struct DataReadOptions {
  bool header = false;
  TextEncoding encoding = TextEncoding::Utf8;
};

// A data file checked against the open form: where it is, whether its first
// row holds column names and how many records it holds. Its records are
// read again from the file, one at a time, as they are printed.
struct FillData {
  std::string path;
  DataReadOptions options;
  size_t records = 0;
  std::vector<std::string> columnNames;  // the header, by which columns are matched
  std::string notes;                     // what matching the columns left out
};

// How a batch run ended: refused before anything was printed (`checked`
// false, `message` says why; `portProblem` when the printer port could not
// be opened), or run (`outcome`, `message` the summary).
struct FillRunResult {
  bool checked = false;
  FillOutcome outcome;
  std::string message;
  std::vector<std::string> portProblem;
  // The form file's header could not be rewritten after printing: the
  // numbers printed may be issued again (`message` names them).
  bool kept = true;
  // Nothing was printed because the form file's header could not have
  // been rewritten, or another run held it and the wait gave up.
  bool lockRefused = false;
};

// How reading a data file for the open form ended: ready to print, not
// readable (no such file, too large, not CSV), read as UTF-8 and not UTF-8
// text, or read and refused because its records do not fit the fields.
enum class DataRead { Ready, Unreadable, NotUtf8, Refused };

// Reads the data file at `diskPath` (a file-system path), matches its
// columns to the open form's fields and checks its records; anything but
// Ready comes with `error` naming the place (nothing is printed, nothing
// changes).
DataRead ReadFillData(const std::string& diskPath, const DataReadOptions& options, FillData& data,
                      std::string& error);
// The records of a checked data file, read from the file each time.
RecordSource RecordsOfFile(const FillData& data);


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
// Takes the form file's number lock for a run that numbers forms: false,
// with nothing printed and the result's message saying why, when the header
// could not be rewritten afterwards or the wait was given up.
bool BeginFillNumbering(const LockWait& wait, NumberingRun& run, FillRunResult& result);
// After a delivered job: the open form's sequence number becomes the last
// printed record's and the stored header is rewritten with it under the
// run's lock, which is then released; the result's message becomes the
// summary (which says so when the numbers could not be kept).
void FinishFillRun(FillRunResult& result, NumberingRun& run);

// Opens the target a job goes to; false with `error` when it cannot.
using TargetOpener = std::function<bool(JobTarget& target, std::string& error)>;

// The batch run without dialogs: reads and checks the data file, opens the
// target (`open`; empty: the settings' printer port, as RunFillFromData),
// makes the job into it record by record and, once delivered, keeps the
// number and rewrites the header. A job that cannot be delivered changes
// nothing. `wait` is called while another run holds the form file (empty:
// no wait).
FillRunResult FillFromDataFile(const std::string& diskPath, const DataReadOptions& options,
                               const PrintSettings& settings, const TargetOpener& open = {},
                               const PageOptions& pages = {}, const LockWait& wait = {});

// The open form's column template file, FORMNAME-columns.csv in the form's
// directory (a file-system path).
std::string ColumnTemplatePath();

// The summary of a run: records printed, sequence numbers, stopped or not.
std::string FillSummary(const FillOutcome& outcome);

// The menu item's PDF kind: the PDF file named after the form (PdfFileName)
// with a page per record, the replace and landscape questions first.
void FillToPdf(const FillData& data, PrintSettings& settings);

// Fill Out/DB item 3: the data file from the file selector, the column-names
// question, the print dialog, then the job with progress, pause and abort,
// and the summary.
void FillFromDataCommand();
