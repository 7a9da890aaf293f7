// Drawing the printed pages of a PCL laser stream with cairo: a PDF (rules
// as vectors, text as real text in a Courier-metric font), PNG pictures one
// per page, and an RGB picture of one page for a preview.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "print/pdf_page.h"

// An RGB picture: `width` x `height` pixels of three bytes, row by row.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// The lowest and highest resolution of PNG and RGB pictures.
constexpr double kMinPictureDpi = 10;
constexpr double kMaxPictureDpi = 600;

// The pages of a stream on the chosen paper; a stream that prints nothing
// gives one blank page. False with `error` when the paper is unknown, or
// when it cuts the form at its edge and options.fit does not scale the
// pages down onto it.
bool PclPages(std::string_view pcl, const PageOptions& options, std::vector<PageDrawing>& pages,
              std::string& error);
// The PDF document of a stream, one PDF page per printed sheet.
bool RenderPclToPdf(std::string_view pcl, const PageOptions& options, std::string& pdfBytes,
                    std::string& error);
// The PDF document of drawn pages, one PDF page per printed sheet; false
// with `error` when there are no pages.
bool RenderPagesToPdf(const std::vector<PageDrawing>& pages, const PageOptions& options,
                      std::string& pdfBytes, std::string& error);
// The PNG files of a stream at options.dpi, one per printed sheet.
bool RenderPclToPng(std::string_view pcl, const PageOptions& options,
                    std::vector<std::string>& pngFiles, std::string& error);
// The PNG files of drawn pages at options.dpi, one per printed sheet; false
// with `error` when there are no pages.
bool RenderPagesToPng(const std::vector<PageDrawing>& pages, const PageOptions& options,
                      std::vector<std::string>& pngFiles, std::string& error);
// Draws one page at `dpi` into an RGB picture.
bool DrawPageRgb(const PageDrawing& page, double dpi, RgbImage& image, std::string& error);
// Draws one page as large as fits into maxWidth x maxHeight pixels.
bool DrawPageRgbFit(const PageDrawing& page, int maxWidth, int maxHeight, RgbImage& image,
                    std::string& error);
// The file name of picture `index` (0-based) of `count`: the name itself
// for a single picture, else the number before the extension
// ("page.png" -> "page-1.png", "page-2.png", ...).
std::string PngPageFileName(const std::string& path, int index, int count);

// A PDF document written page by page: each sheet goes to `write` once it
// is drawn, so a document of any length holds one page at a time.
struct PdfStream {
  std::function<bool(std::string_view bytes)> write;  // set by the caller
  PageOptions options;
  int sheets = 0;            // sheets written so far
  // Text drawn as glyph outlines (each font embedded once): set before the
  // first page to ask for it, else chosen by the first pages' text.
  bool outlines = false;
  bool writeFailed = false;  // `write` returned false
  struct State;
  std::shared_ptr<State> state;
};
// Starts a document with the options' title (`pdf.write` set first); false
// with `error` when the fonts cannot be found.
bool StartPdfStream(PdfStream& pdf, const PageOptions& options, std::string& error);
// Draws the pages, one PDF page per printed sheet, and writes them.
bool AddPdfPages(PdfStream& pdf, const std::vector<PageDrawing>& pages, std::string& error);
// Writes the end of the document (nothing when no page was added).
bool FinishPdfStream(PdfStream& pdf, std::string& error);
