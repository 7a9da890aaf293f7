// Page jobs: the laser stream of a job drawn as pages, made into a PDF or
// PNG pictures, and the whole result handed to a file (temporary name, then
// renamed), standard output or a command's input (console/output_target).
#include "print/page_job.h"

#include <unistd.h>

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
                 std::string& error) {
  std::vector<PageDrawing> pages;
  return PrintedPagesOfJob(job, options, pages, error) &&
         RenderPagesToPng(pages, options, pngs, error);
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
                  std::vector<PageDrawing>& pages, std::string& error) {
  pages.clear();
  PaperSize paper;
  if (!ResolvePaper(options.paper, paper, error)) return false;
  pages = InterpretPcl(laserStream, paper, options.paper != PaperChoice::System);
  if (pages.empty()) {
    error = "Nothing to print";
    return false;
  }
  return true;
}

// Runs the job as the laser kind makes it and draws its pages.
bool PrintedPagesOfJob(const PrintJob& job, const PageOptions& options,
                       std::vector<PageDrawing>& pages, std::string& error) {
  PrintJob laser{job.form, job.settings, job.printerCodes, job.pictureDir};
  if (!LaserStreamKind(laser.settings.printerKind)) laser.settings.printerKind = kPdfKind;
  return PrintedPages(PrintJobBytes(laser), options, pages, error);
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
                 std::string& error, int* sheets) {
  std::vector<PageDrawing> pages;
  std::string pdf;
  if (!PrintedPagesOfJob(job, options, pages, error) ||
      !RenderPagesToPdf(pages, options, pdf, error))
    return false;
  if (!DeliverOutput(target, pdf, error)) return false;
  if (sheets) *sheets = SheetCount(pages);
  return true;
}

// Draws the job, makes its PNG pictures and writes or delivers them.
bool WritePngJob(const PrintJob& job, const PageOptions& options, const std::string& target,
                 std::string& error, int* sheets) {
  std::vector<std::string> pngs;
  if (!PngPictures(job, options, pngs, error)) return false;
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
  if (sheets) *sheets = count;
  return true;
}
