// Page jobs: the laser stream of a job drawn as pages, made into a PDF or
// PNG pictures, and the whole result handed to a file (temporary name, then
// renamed), standard output or a command's input (console/output_target).
#include "print/page_job.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "console/file_write.h"
#include "console/output_target.h"
#include "console/system.h"
#include "model/rounding.h"

namespace {

constexpr double kLineDots = kDotsPerInch / 6;  // one line at 6 lines an inch
constexpr size_t kJobPieceBytes = 1 << 16;       // a job is written in pieces this large

// A system error on `what` as an error text.
std::string SystemError(const std::string& what, int errorNumber) {
  return ShownForMessage(what) + ": " + std::strerror(errorNumber);
}

// Writes all of `bytes` into an open file; 0 or the errno.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? EIO : errno;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Writes one file under a temporary name next to where it goes (a device
// or pipe is written into at once); false with `error` set and nothing
// left behind.
bool WriteTemp(const OutputFile& file, FileWrite& written, std::string& error) {
  if (file.path.empty()) {
    error = "No output file name";
    return false;
  }
  int e = OpenFileWrite(file.path, WriteWay::Replace, written);
  if (e == ELOOP) {
    error = RefusedLinkMessage(file.path);
    return false;
  }
  if (e == 0) {
    size_t done = 0;
    e = written.special ? WriteWithinStallLimit(written.fd, file.bytes, done)
                        : WriteAll(written.fd, file.bytes);
  }
  if (e == 0) e = FlushFileWrite(written);
  if (e != 0) {
    AbandonFileWrite(written);
    error = SystemError(file.path, e);
    return false;
  }
  return true;
}

// The pages of a job's laser stream drawn and made into PNG pictures.
bool PngPictures(const PrintJob& job, const PageOptions& options, std::vector<std::string>& pngs,
                 std::string& error, PageJobReport& report) {
  std::vector<PageDrawing> pages;
  if (!PrintedPagesOfJob(job, options, pages, error, &report.fit) ||
      !RenderPagesToPng(pages, options, pngs, error))
    return false;
  report.marginNotice = MarginNotice(pages);
  return true;
}

}  // namespace

// The paper's portrait length in whole lines of 1/6 inch.
std::string PageLengthCodeFor(const PaperSize& paper) {
  const long lines = NearestWholeHalfAway(paper.height / kLineDots);
  return "&l" + std::to_string(lines > 0 ? lines : 66) + "P";
}

// The page-length command of the resolved paper.
std::string PageLengthCodeFor(PaperChoice choice) {
  PaperSize paper;
  std::string error;
  if (!ResolvePaper(choice, paper, error)) return "&l66P";
  return PageLengthCodeFor(paper);
}

// Interprets the stream on the resolved paper; no pages is an error.
bool PrintedPages(std::string_view laserStream, const PageOptions& options,
                  std::vector<PageDrawing>& pages, std::string& error, PaperFit* paperFit) {
  pages.clear();
  PaperSize paper;
  if (!ResolvePaper(options.paper, paper, error)) return false;
  PaperFit own;
  PaperFit& fit = paperFit ? *paperFit : own;
  pages = LayOutPcl(laserStream, paper, options.paper != PaperChoice::System, options.fit, fit);
  if (pages.empty()) {
    error = "Nothing to print";
    return false;
  }
  if (fit.cut && !options.fit) {
    pages.clear();
    error = PaperTooSmallText(fit);
    return false;
  }
  return true;
}

// Every page's margin lines as form rows.
std::vector<int> MarginRows(const std::vector<PageDrawing>& pages) {
  std::vector<int> rows;
  for (const PageDrawing& page : pages)
    for (int line : page.marginLines)
      if (LaserLineRow(line) >= 1) rows.push_back(LaserLineRow(line));
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// The rows in runs of consecutive numbers, the paper of the first page that
// has any.
std::string MarginNotice(const std::vector<PageDrawing>& pages) {
  const std::vector<int> rows = MarginRows(pages);
  if (rows.empty()) return {};
  std::string paper;
  for (const PageDrawing& page : pages)
    if (paper.empty() && !page.marginLines.empty()) paper = page.paperName;
  std::vector<std::string> groups;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    groups.push_back(j == i ? std::to_string(rows[i])
                            : std::to_string(rows[i]) + " to " + std::to_string(rows[j]));
    i = j + 1;
  }
  std::string list;
  for (size_t g = 0; g < groups.size(); ++g)
    list += (g == 0 ? "" : g + 1 == groups.size() ? " and " : ", ") + groups[g];
  const bool one = rows.size() == 1;
  return std::string(one ? "Row " : "Rows ") + list + (one ? " falls" : " fall") +
         " into the printer's margin on " + PaperDisplayName(paper);
}

// Lays the stream out on the system's paper, which its page length may change.
std::string LaserMarginNotice(std::string_view laserStream) {
  PaperSize paper;
  std::string error;
  if (!ResolvePaper(PaperChoice::System, paper, error)) return {};
  return MarginNotice(InterpretPcl(laserStream, paper, false));
}

// Runs the job as the laser kind makes it and draws its pages.
bool PrintedPagesOfJob(const PrintJob& job, const PageOptions& options,
                       std::vector<PageDrawing>& pages, std::string& error, PaperFit* fit) {
  PrintJob laser{job.form, job.settings, job.printerCodes, job.pictureDir};
  if (!LaserStreamKind(laser.settings.printerKind)) laser.settings.printerKind = kPdfKind;
  return PrintedPages(PrintJobBytes(laser), options, pages, error, fit);
}

// Writes every temporary file, then renames them all.
bool WriteFilesWhole(const std::vector<OutputFile>& files, std::string& error) {
  std::vector<FileWrite> temps;
  const auto removeFrom = [&](size_t first) {
    for (size_t i = first; i < temps.size(); ++i) AbandonFileWrite(temps[i]);
  };
  for (const OutputFile& file : files) {
    FileWrite written;
    if (!WriteTemp(file, written, error)) {
      removeFrom(0);
      return false;
    }
    temps.push_back(written);
  }
  for (size_t i = 0; i < temps.size(); ++i) {
    if (const int e = CommitFileWrite(temps[i]); e != 0) {
      error = SystemError(files[i].path, e);
      removeFrom(i + 1);
      return false;
    }
  }
  return true;
}

namespace {

// Copies the first `length` bytes of a held job's file into `write`;
// false when reading fails (errno set) or `write` does.
bool CopyHeld(int fd, off_t length, const std::function<bool(std::string_view)>& write) {
  std::string buffer(kJobPieceBytes, '\0');
  off_t at = 0;
  while (at < length) {
    const size_t want = static_cast<size_t>(std::min<off_t>(length - at, static_cast<off_t>(buffer.size())));
    const ssize_t n = ::pread(fd, buffer.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    if (!write(std::string_view(buffer.data(), static_cast<size_t>(n)))) return false;
    at += n;
  }
  return true;
}

// Closes the held file of a job.
void CloseHeld(JobTarget& job) {
  if (job.heldFd >= 0) ::close(job.heldFd);
  job.heldFd = -1;
}

}  // namespace

// Opens the target by its form: "-", "|command", device or pipe, file.
bool OpenJobTarget(const std::string& target, JobTarget& job, std::string& error) {
  job = JobTarget{};
  job.name = target;
  if (!target.empty() && target[0] == '|') {
    job.way = TargetWay::Command;
    job.command = target;
    if (target.find_first_not_of(" \t", 1) == std::string::npos) {
      error = "the print command is empty";
      return false;
    }
    return OpenHeldJob(job, error);
  }
  if (!OpenOutputTarget(target, job.out, error)) return false;
  job.way = job.out.toStandardOutput || job.out.file.special ? TargetWay::Stream : TargetWay::File;
  if (job.out.toStandardOutput) job.name = "standard output";
  return true;
}

// A nameless temporary file for the job.
bool OpenHeldJob(JobTarget& job, std::string& error) {
  if (job.name.empty()) job.name = "the print job";
  if (job.way == TargetWay::Stream) job.way = TargetWay::Held;
  if (const int e = OpenScratchFile(job.heldFd); e != 0) {
    job.heldFd = -1;
    error = "Cannot hold the print job in a temporary file: " + std::string(std::strerror(e));
    return false;
  }
  return true;
}

// Sends the bytes collected so far to the target or the held file; false
// with `error` set (and kept: the job fails from then on).
bool FlushJobTarget(JobTarget& job, std::string& error) {
  if (!job.failure.empty()) {
    error = job.failure;
    return false;
  }
  if (job.pending.empty()) return true;
  bool ok = true;
  if (job.heldFd >= 0) {
    if (const int e = WriteAll(job.heldFd, job.pending); e != 0) {
      job.failure = "Cannot hold the print job in a temporary file: " + std::string(std::strerror(e));
      ok = false;
    }
  } else {
    ok = WriteOutputTarget(job.out, job.pending, job.failure);
  }
  job.pending.clear();
  if (!ok) error = job.failure;
  return ok;
}

// Collects the bytes and writes them in large pieces.
bool WriteJobTarget(JobTarget& job, std::string_view bytes, std::string& error) {
  if (!job.failure.empty()) {
    error = job.failure;
    return false;
  }
  job.pending.append(bytes);
  job.written += static_cast<off_t>(bytes.size());
  return job.pending.size() < kJobPieceBytes || FlushJobTarget(job, error);
}

// A stream gets the complete form at once; a failure shows at the next write.
void MarkJobComplete(JobTarget& job) {
  job.complete = job.written;
  std::string error;
  if (job.way == TargetWay::Stream) FlushJobTarget(job, error);
}

bool JobTargetHeld(const JobTarget& job) { return job.way != TargetWay::Stream; }

// Copies the held job (whole, or up to the mark) into `write`.
bool CopyHeldJob(JobTarget& job, bool whole, const std::function<bool(std::string_view)>& write) {
  std::string error;
  if (job.heldFd < 0 || !FlushJobTarget(job, error)) return false;
  return CopyHeld(job.heldFd, whole ? job.written : job.complete, write);
}

// Closes a stream; names a held file, or hands a held job to its command.
bool FinishJobTarget(JobTarget& job, bool whole, std::string& error) {
  const off_t length = whole ? job.written : job.complete;
  if (!FlushJobTarget(job, error)) {
    AbandonJobTarget(job);
    return false;
  }
  switch (job.way) {
    case TargetWay::Stream:
      return CloseOutputTarget(job.out, error);
    case TargetWay::File:
      if (length == 0 && !whole) {
        AbandonJobTarget(job);
        return true;
      }
      if (::ftruncate(job.out.fd, length) != 0) {
        error = SystemError(job.name, errno);
        AbandonJobTarget(job);
        return false;
      }
      return CloseOutputTarget(job.out, error);
    case TargetWay::Command: {
      bool ok = true;
      if (length > 0 || whole) {
        // The command starts only now and takes the held job under the
        // stall limit, as a complete job would be delivered.
        OutputTarget out;
        ok = OpenOutputTarget(job.command, out, error);
        if (ok) {
          int readError = 0;
          ok = CopyHeld(job.heldFd, length, [&](std::string_view piece) {
            return WriteOutputTarget(out, piece, error);
          });
          if (!ok && error.empty()) readError = errno;
          if (ok)
            ok = CloseOutputTarget(out, error);
          else
            AbandonOutputTarget(out);
          if (readError != 0)
            error = "Cannot read the print job back: " + std::string(std::strerror(readError));
        }
      }
      CloseHeld(job);
      return ok;
    }
    case TargetWay::Held:
      CloseHeld(job);
      return true;
  }
  return true;
}

// Gives the target up as it was; a held file is closed and gone.
void AbandonJobTarget(JobTarget& job) {
  if (job.heldFd >= 0)
    CloseHeld(job);
  else if (job.out.fd >= 0 || job.out.command > 0)
    AbandonOutputTarget(job.out);
}

// Hands the bytes to the target under the stall limit.
bool DeliverOutput(const std::string& target, std::string_view bytes, std::string& error) {
  return DeliverToTarget(target, bytes, error);
}

// Draws the job, makes its PDF and delivers it.
bool WritePdfJob(const PrintJob& job, const PageOptions& options, const std::string& target,
                 std::string& error, PageJobReport* report) {
  PageJobReport own;
  PageJobReport& r = report ? *report : own;
  r = PageJobReport();
  std::vector<PageDrawing> pages;
  std::string pdf;
  if (!PrintedPagesOfJob(job, options, pages, error, &r.fit) ||
      !RenderPagesToPdf(pages, options, pdf, error))
    return false;
  if (!DeliverOutput(target, pdf, error)) return false;
  r.sheets = SheetCount(pages);
  r.marginNotice = MarginNotice(pages);
  return true;
}

// Draws the job, makes its PNG pictures and writes or delivers them.
bool WritePngJob(const PrintJob& job, const PageOptions& options, const std::string& target,
                 std::string& error, PageJobReport* report) {
  PageJobReport own;
  PageJobReport& r = report ? *report : own;
  r = PageJobReport();
  std::vector<std::string> pngs;
  if (!PngPictures(job, options, pngs, error, r)) return false;
  const int count = static_cast<int>(pngs.size());
  const bool stream = target == "-" || (!target.empty() && target[0] == '|');
  if (stream) {
    if (count > 1) {
      error = "The job prints " + std::to_string(count) +
              " pages; PNG pictures of several pages need a file name";
      return false;
    }
    if (!DeliverOutput(target, pngs.front(), error)) return false;
  } else {
    std::vector<OutputFile> files;
    for (int i = 0; i < count; ++i)
      files.push_back({PngPageFileName(target, i, count), std::move(pngs[i])});
    if (!WriteFilesWhole(files, error)) return false;
  }
  r.sheets = count;
  return true;
}
