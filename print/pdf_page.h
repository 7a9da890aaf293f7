// The printed page of a PCL laser stream: a small PCL 5 interpreter that
// turns the stream into pages of drawing operations (rectangles, text runs,
// raster images) placed on the paper as a PCL printer places them.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// All lengths on a drawn page are printer dots of 1/300 inch.
constexpr double kDotsPerInch = 300.0;
// The band along each edge of the paper where a PCL printer puts no ink.
constexpr double kPrinterMargin = kDotsPerInch / 6;

// Which paper the pages go on: the system's (libpaper), or a named size.
enum class PaperChoice { System, Letter, Legal, A4 };

// A paper size with the logical page offsets a PCL printer uses on it.
struct PaperSize {
  std::string name;               // lower case, as libpaper names it
  double width = 0, height = 0;   // portrait, in dots
  double portraitOffset = 75;     // left edge of the logical page in portrait
  double landscapeOffset = 60;    // the same in landscape (along the long edge)
  int pclSizeCode = 0;            // the ESC &l#A code, 0 when it has none
  bool operator==(const PaperSize&) const = default;
};

// What the caller chooses for a rendering.
struct PageOptions {
  PaperChoice paper = PaperChoice::System;
  double dpi = 150;   // picture resolution of PNG and RGB output
  std::string title;  // document title of a PDF in code page 437 (may be empty)
  bool mono = false;  // PNG pictures in black and white, shades as dot patterns
  bool fit = false;   // a page wider than the paper is scaled down onto it
};

// How a rectangle is filled.
enum class FillKind { Black, White, Shade, Hatch };

// A filled rectangle; `level` is the shade in percent or the hatch pattern 1-6.
struct RectOp {
  double x = 0, y = 0, w = 0, h = 0;
  FillKind fill = FillKind::Black;
  int level = 0;
  bool operator==(const RectOp&) const = default;
};

// A run of characters on one baseline, one every `advance` dots from `x`.
struct TextOp {
  double x = 0, y = 0;  // left edge of the first cell and the baseline
  std::u32string text;
  double advance = 30;  // dots from one character to the next
  double sizePt = 12;   // font size in points
  bool bold = false, italic = false, underline = false;
  bool operator==(const TextOp&) const = default;
};

// Rows of raster dots (set bit = black, first pixel in the high bit) whose
// pixels are `pixel` dots square, the first row's top left at x, y.
struct RasterOp {
  double x = 0, y = 0;
  double pixel = 1;
  int widthPixels = 0;
  std::vector<std::string> rows;  // each (widthPixels + 7) / 8 bytes
  bool operator==(const RasterOp&) const = default;
};

using PageOp = std::variant<RectOp, TextOp, RasterOp>;

// One printed page as shown upright (a landscape page is wider than high),
// printed `copies` times in a row.
struct PageDrawing {
  double width = 0, height = 0;  // in dots of the drawing
  bool landscape = false;
  std::string paperName;
  int copies = 1;
  std::vector<PageOp> ops;  // in drawing order
  // Paper dots per dot of the drawing: below 1 when the page was laid out on
  // a larger paper to be scaled down onto this one.
  double scale = 1;
  // The stream's lines (line feeds since its last reset) whose ink reaches
  // into the printer's margin, ascending.
  std::vector<int> marginLines;
  // How far ink reached past the right edge of the logical page, where the
  // printer cuts it off (0 when nothing was cut).
  double cutRight = 0;
  // The logical page's width, and how far from its left edge the ink
  // reaches, in dots of the drawing.
  double logicalWidth = 0, inkRight = 0;
  bool operator==(const PageDrawing&) const = default;
};

// What interpreting a stream can take over from the stream interpreted
// before it with the same cache (a run of forms of one design, one stream
// per form): each line's drawing and state, kept by the line's place in the
// stream and taken over only where the line's bytes and the state it starts
// in are those of last time, and each page's rules as they were joined. The
// pages come out as they would without it.
struct PclCache {
  struct State;
  std::shared_ptr<State> state;  // made at the first use
};

// How a stream is laid out on its paper.
struct LayoutOptions {
  // The stream's page size and page length commands do not change the paper.
  bool paperFixed = false;
  // Every paper is laid out this many times larger (the page is drawn
  // scaled down by its inverse); 1 for the paper itself.
  double enlarge = 1;
  // The run's cache (null: everything interpreted afresh).
  PclCache* cache = nullptr;
};

// The paper of a choice: the system's paper comes from libpaper
// (/etc/papersize, $PAPERSIZE); false with `error` when it is unknown.
bool ResolvePaper(PaperChoice choice, PaperSize& paper, std::string& error);
// The known PCL paper size of a libpaper name ("letter", "a4", ...); false
// when the name is not one of them.
bool PclPaperByName(std::string_view name, PaperSize& paper);

// Interprets a PCL stream into its pages on `paper`. With `paperFixed` the
// stream's page size and page length commands do not change the paper.
// A stream that marks no page gives no pages.
std::vector<PageDrawing> InterpretPcl(std::string_view pcl, const PaperSize& paper,
                                      bool paperFixed);
// The same with every layout choice.
std::vector<PageDrawing> InterpretPcl(std::string_view pcl, const PaperSize& paper,
                                      const LayoutOptions& layout);
// A position in dots on the printer's 300-dpi grid: the dot whose centre
// the position reaches, so a half dot goes to the dot above or left (half a
// dot within rounding, as a printer's pixel-centre rule places it).
inline double SnapToDot(double dots) { return std::ceil(dots - 0.5 - 1e-6); }
// The share of dots (0 to 1) that a shading level in percent of the fill
// command (2, 10, 15, 30, 45, 70, 90) blackens on the laser's page.
double ShadeCoverage(int level);
// The number of sheets the pages print on (each page counted per copy).
int SheetCount(const std::vector<PageDrawing>& pages);
// The page printed on sheet `sheet` (0-based), or nullptr past the end.
const PageDrawing* PageOfSheet(const std::vector<PageDrawing>& pages, int sheet);
