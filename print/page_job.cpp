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

#include "console/file_write.h"
#include "console/output_target.h"
#include "console/system.h"

namespace {

constexpr double kLineDots = kDotsPerInch / 6;  // one line at 6 lines an inch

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
  const long lines = std::lround(paper.height / kLineDots);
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
