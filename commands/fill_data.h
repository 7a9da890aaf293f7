// Filling the open form from a data file: one filled-out, numbered,
// calculated form per record, printed as one job. The batch run has a plain
// entry (no dialog) for the command line and the menu command around it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/fill_out.h"
#include "model/data_file.h"
#include "model/form_lock.h"
#include "print/fill_job.h"
#include "print/pdf_page.h"
#include "print/print_core.h"

// Data files larger than this, or with more records than this, are refused
// (a run's job is made whole in memory before it is delivered).
constexpr long kMaxDataFileBytes = 16L * 1024 * 1024;
constexpr size_t kMaxDataRecords = 10000;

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

// How a data file is to be read: whether its first row holds column names,
// and its text encoding.
struct DataReadOptions {
  bool header = false;
  TextEncoding encoding = TextEncoding::Utf8;
};

// How reading a data file for the open form ended: ready to print, not
// readable (no such file, too large, not CSV), read as UTF-8 and not UTF-8
// text, or read and refused because its records do not fit the fields.
enum class DataRead { Ready, Unreadable, NotUtf8, Refused };

// Reads the data file at `diskPath` (a file-system path), matches its
// columns to the open form's fields and checks its records; anything but
// Ready comes with `error` naming the place (nothing is printed, nothing
// changes).
DataRead ReadFillData(const std::string& diskPath, const DataReadOptions& options, DataFile& data,
                      std::string& error);


// Fills the open form once per record and prints the job on the settings'
// port, streamed as it is made (a PDF is made whole, then sent); `step` sees each record and print step and may stop
// the job. When any record printed, the open form's sequence number becomes
// the last printed record's and the stored form's header is rewritten with
// it, once; nothing else of the form changes. A port that cannot be opened
// prints nothing.
FillRunResult RunFillFromData(const DataFile& data, const PrintSettings& settings,
                              const std::function<bool(const FillProgress&)>& step);

// Makes the whole job of a run into `bytes` (for the PDF kind the PDF file
// on the paper of `pages`, a page per record, without a record stopped
// part-way); `step` as for RunFillFromData. Changes nothing; FinishFillRun
// does that once the job is delivered.
FillRunResult MakeFillJob(const DataFile& data, const PrintSettings& settings,
                          const std::function<bool(const FillProgress&)>& step,
                          std::string& bytes, const PageOptions& pages = {});
// Takes the form file's number lock for a run that numbers forms: false,
// with nothing printed and the result's message saying why, when the header
// could not be rewritten afterwards or the wait was given up.
bool BeginFillNumbering(const LockWait& wait, NumberingRun& run, FillRunResult& result);
// After a delivered job: the open form's sequence number becomes the last
// printed record's and the stored header is rewritten with it under the
// run's lock, which is then released; the result's message becomes the
// summary (which says so when the numbers could not be kept).
void FinishFillRun(FillRunResult& result, NumberingRun& run);

// Hands a complete job to its target; false with `error` when it could not.
using JobDelivery = std::function<bool(const std::string& bytes, std::string& error)>;

// The batch run without dialogs: reads and checks the data file, makes the
// whole job, hands it to `deliver` (empty: the settings' printer port) and,
// once delivered, keeps the number and rewrites the header. A job that
// cannot be delivered changes nothing.
// `wait` is called while another run holds the form file (empty: no wait).
FillRunResult FillFromDataFile(const std::string& diskPath, const DataReadOptions& options,
                               const PrintSettings& settings, const JobDelivery& deliver = {},
                               const PageOptions& pages = {}, const LockWait& wait = {});

// The open form's column template file, FORMNAME-columns.csv in the form's
// directory (a file-system path).
std::string ColumnTemplatePath();

// The summary of a run: records printed, sequence numbers, stopped or not.
std::string FillSummary(const FillOutcome& outcome);

// The menu item's PDF kind: the PDF file named after the form (PdfFileName)
// with a page per record, the replace and landscape questions first.
void FillToPdf(const DataFile& data, PrintSettings& settings);

// Fill Out/DB item 3: the data file from the file selector, the column-names
// question, the print dialog, then the job with progress, pause and abort,
// and the summary.
void FillFromDataCommand();
