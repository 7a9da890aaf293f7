// Print jobs of the page kinds: the laser kind's stream of a job drawn as
// its printed pages and handed whole, as a PDF document or as PNG pictures,
// to a file, standard output or the input of a command.
#pragma once

#include <sys/types.h>

#include <functional>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/output_target.h"
#include "print/page_layout.h"
#include "print/pdf_page.h"
#include "print/pdf_render.h"
#include "print/print_core.h"

// The default resolution of PNG pictures of the printed page.
constexpr double kDefaultPngDpi = 150;

// The laser page-length command (without its escape) that selects `paper`
// in portrait: its length in lines of 1/6 inch ("&l66P" letter, "&l70P" A4).
std::string PageLengthCodeFor(const PaperSize& paper);
// The page-length command of the paper `choice` names (the system's paper
// for System); "&l66P" when the paper is unknown.
std::string PageLengthCodeFor(PaperChoice choice);

// The printed pages of a laser stream on the chosen paper; false with
// `error` when the paper is unknown, the stream marks no page ("Nothing
// to print"), or the paper cuts the form at its edge (PaperTooSmallText)
// and options.fit does not scale the pages down onto it.
bool PrintedPages(std::string_view laserStream, const PageOptions& options,
                  std::vector<PageDrawing>& pages, std::string& error, PaperFit* fit = nullptr);
// The printed pages of a job: its bytes made as the laser kind makes them
// (whatever kind the job names), then drawn. `fit`, when given, gets how
// the form fits across the paper.
bool PrintedPagesOfJob(const PrintJob& job, const PageOptions& options,
                       std::vector<PageDrawing>& pages, std::string& error,
                       PaperFit* fit = nullptr);

// The form rows of laser jobs whose ink reaches into the printer's margin
// on their pages, ascending, each once.
std::vector<int> MarginRows(const std::vector<PageDrawing>& pages);
// "Rows 63 to 64 fall into the printer's margin on Letter" for the pages of
// laser jobs ("Row 64 falls ...", groups joined with "and"); empty when no
// row does.
std::string MarginNotice(const std::vector<PageDrawing>& pages);
// The margin notice of a laser stream printed on the system's paper, the
// one the printer is taken to hold (a landscape page length may choose
// another).
std::string LaserMarginNotice(std::string_view laserStream);

// One output file: where it goes and all of its bytes.
struct OutputFile {
  std::string path;
  std::string bytes;
};

// Writes every file whole: each under a temporary name in its own
// directory, renamed over its name only once all are written, so a failure
// leaves no new file and the old ones as they were. A name that is a
// symbolic link writes the file the link points to while every link on the
// way is the user's or root's (another user's link is refused); an existing
// file that may not be written is refused. False with `error` naming the file.
bool WriteFilesWhole(const std::vector<OutputFile>& files, std::string& error);
// How a job reaches its target: written as it is made (standard output, a
// device, a pipe), written into a temporary file beside the file it
// replaces, held in a nameless temporary file for a command that gets it
// whole at the end, or held for the caller to copy out (OpenHeldJob).
enum class TargetWay { Stream, File, Command, Held };

// A print job's target while the job is made.
struct JobTarget {
  TargetWay way = TargetWay::Stream;
  std::string name;     // the target as given
  OutputTarget out;     // Stream and File: written into as the job is made
  int heldFd = -1;      // Command and Held: the nameless file that holds the job
  std::string command;  // Command: the "|command" target, started at the end
  off_t written = 0;    // bytes written
  off_t complete = 0;   // bytes up to the last MarkJobComplete
  std::string pending;  // written, not yet sent on
  std::string failure;  // why sending failed; the job fails from then on
};

// Opens `target` for a job that is written as it is made (OpenOutputTarget:
// "-" standard output and an existing device or pipe get the bytes at once,
// under the stall limit; a file is written into a temporary file beside it
// under the link rule and given its name at the end); "|command" gets the
// whole job when it is finished. False with `error` set when it cannot be
// opened (nothing is left behind).
bool OpenJobTarget(const std::string& target, JobTarget& job, std::string& error);
// Opens a nameless temporary file that holds the job for the caller, who
// copies it out with CopyHeldJob.
bool OpenHeldJob(JobTarget& job, std::string& error);
// Writes the next bytes of the job (collected and sent in 64 KiB pieces);
// false with `error` set.
bool WriteJobTarget(JobTarget& job, std::string_view bytes, std::string& error);
// Sends the bytes collected so far; false with `error` set.
bool FlushJobTarget(JobTarget& job, std::string& error);
// Marks everything written so far as a complete part of the job (the end
// of a form): a held job that stops later keeps only this much, a stream
// gets it sent at once.
void MarkJobComplete(JobTarget& job);
// Whether the target gets the job only when it is finished.
bool JobTargetHeld(const JobTarget& job);
// Copies a held job, whole or up to the last mark, into `write`; false
// when reading it back or `write` fails.
bool CopyHeldJob(JobTarget& job, bool whole, const std::function<bool(std::string_view)>& write);
// Ends the job: a stream is closed; a file is cut to the whole job or the
// part up to the last mark and given its name (a part that is empty leaves
// the file as it was); a command gets that part on its input and is waited
// for; a job held for the caller is dropped. False with `error` set.
bool FinishJobTarget(JobTarget& job, bool whole, std::string& error);
// Gives a job up: a temporary file removed, a command ended, the target as
// it was (a stream keeps what it was sent).
void AbandonJobTarget(JobTarget& job);

// Hands complete output to `target`: "-" standard output; "|command" the
// input of `/bin/sh -c command`, started only now and failing when the
// command fails; an existing device or pipe written into as it is; else a
// file written whole (DeliverToTarget). A device, pipe or command that takes
// nothing for the stall limit fails the delivery. False with `error` set.
bool DeliverOutput(const std::string& target, std::string_view bytes, std::string& error);

// What a page job did: its page count, the rows in the printer's margin
// (MarginNotice) and how the form fits across the paper.
struct PageJobReport {
  int sheets = 0;
  std::string marginNotice;
  PaperFit fit;
};

// Makes the PDF document of a job (copies as pages) and hands it to
// `target` as DeliverOutput does. `report`, when given, says how it went.
bool WritePdfJob(const PrintJob& job, const PageOptions& options, const std::string& target,
                 std::string& error, PageJobReport* report = nullptr);
// Makes the PNG pictures of a job at options.dpi, one per printed sheet, and
// writes them: to the file `target`, numbered before the extension when
// there are several (PngPageFileName); a single picture may also go to "-"
// or a "|command".
bool WritePngJob(const PrintJob& job, const PageOptions& options, const std::string& target,
                 std::string& error, PageJobReport* report = nullptr);
