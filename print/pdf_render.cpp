// Cairo output of the printed pages: the page operations drawn in printer
// dots on PDF, PNG and RGB image surfaces, text in a monospace font found
// through fontconfig.
#include "print/pdf_render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <bit>
#include <cmath>
#include <memory>

#include "console/cp437.h"
#include "print/grey_png.h"
#include "print/outline_font.h"
#include "print/page_layout.h"

namespace {

constexpr double kPointsPerDot = 72.0 / kDotsPerInch;
constexpr double kUnderlineDrop = 5;       // dots from the baseline to the underline
constexpr double kUnderlineThickness = 3;  // dots
constexpr double kHatchSpacing = 12;       // dots between hatch lines
constexpr double kHatchWidth = 2;          // dots

// Families with Courier metrics, the first one installed is used.
constexpr const char* kFontFamilies[] = {"Nimbus Mono PS", "Liberation Mono", "Courier",
                                         "monospace"};

// The four faces of the monospace font: regular, bold, italic, bold italic.
struct FontFaces {
  std::array<cairo_font_face_t*, 4> faces{};
  FontFaces() = default;
  FontFaces(const FontFaces&) = delete;
  FontFaces& operator=(const FontFaces&) = delete;
  ~FontFaces() {
    for (cairo_font_face_t* f : faces)
      if (f) cairo_font_face_destroy(f);
  }
};

// Whether fontconfig's match is a monospaced face; else `error` names the
// face it gave and the package whose fonts the program asks for.
bool MonospacedMatch(FcPattern* match, std::string& error) {
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
  if (spacing == FC_MONO || spacing == FC_CHARCELL) return true;
  FcChar8* family = nullptr;
  const std::string name = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch
                               ? reinterpret_cast<const char*>(family)
                               : "The font found";
  error = name + " is not monospaced (install fonts-urw-base35)";
  return false;
}

// The face of the monospace font with that weight and slant; null with
// `error` when fontconfig finds none or only a proportional one.
cairo_font_face_t* MonospaceFace(bool bold, bool italic, std::string& error) {
  const char* none = "No monospace font found (install fonts-urw-base35 or fonts-liberation)";
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) {
    error = none;
    return nullptr;
  }
  for (const char* family : kFontFamilies)
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) {
    error = none;
    return nullptr;
  }
  if (!MonospacedMatch(match, error)) {
    FcPatternDestroy(match);
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    error = none;
    return nullptr;
  }
  return face;
}

// Finds the four faces; false with `error` when a face is missing or is
// not monospaced, so that nothing is drawn in a proportional font.
bool LoadFaces(FontFaces& fonts, std::string& error) {
  for (int i = 0; i < 4; ++i) {
    fonts.faces[i] = MonospaceFace(i & 1, i & 2, error);
    if (!fonts.faces[i]) return false;
  }
  return true;
}

// Whether the text of the pages has a character that cairo keeps out of an
// outline font's simple encoding.
bool NeedsComposite(const std::vector<PageDrawing>& pages) {
  for (const PageDrawing& page : pages)
    for (const PageOp& op : page.ops)
      if (const auto* t = std::get_if<TextOp>(&op))
        for (char32_t c : t->text)
          if (!InSimpleEncoding(c)) return true;
  return false;
}

// Makes each face draw its glyphs as outlines, so that a PDF embeds each
// face once; false with `error` when cairo cannot.
bool UseOutlines(FontFaces& fonts, std::string& error) {
  for (cairo_font_face_t*& face : fonts.faces) {
    cairo_font_face_t* outline = OutlineFontFace(face);
    if (!outline) {
      error = "The font cannot be drawn as outlines";
      return false;
    }
    cairo_font_face_destroy(face);
    face = outline;
  }
  return true;
}

// How a page is drawn: on a picture, rectangles go to whole pixels as a
// printer of that resolution puts them on its dots.
struct DrawMode {
  bool pixels = false;  // a picture, not a PDF
};

// Adds the rectangle to the path; on a picture each edge goes to the pixel
// edge next to the pixel centres it reaches (as SnapToDot does on the
// printer's grid), and a rule never thins to nothing.
void RectanglePath(cairo_t* cr, const RectOp& r, const DrawMode& mode) {
  if (!mode.pixels) {
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    return;
  }
  double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  const double left = SnapToDot(x0), top = SnapToDot(y0);
  const double right = std::max(SnapToDot(x1), left + 1), bottom = std::max(SnapToDot(y1), top + 1);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_restore(cr);
}

// Fills a rectangle in the colour of its fill; shades darken what is under
// them without lightening it, as a transparent printer pattern does, with
// the grey of the share of dots the laser's pattern blackens.
void DrawRect(cairo_t* cr, const RectOp& r, const DrawMode& mode) {
  cairo_save(cr);
  RectanglePath(cr, r, mode);
  switch (r.fill) {
    case FillKind::Black:
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_fill(cr);
      break;
    case FillKind::White:
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill(cr);
      break;
    case FillKind::Shade: {
      const double grey = 1.0 - ShadeCoverage(r.level);
      cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN);
      cairo_set_source_rgb(cr, grey, grey, grey);
      cairo_fill(cr);
      break;
    }
    case FillKind::Hatch: {
      cairo_clip(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, kHatchWidth);
      const bool horizontal = r.level == 1 || r.level == 5;
      const bool vertical = r.level == 2 || r.level == 5;
      const bool rising = r.level == 3 || r.level == 6;
      const bool falling = r.level == 4 || r.level == 6;
      for (double d = 0; d <= r.h; d += kHatchSpacing)
        if (horizontal) cairo_move_to(cr, r.x, r.y + d), cairo_rel_line_to(cr, r.w, 0);
      for (double d = 0; d <= r.w; d += kHatchSpacing)
        if (vertical) cairo_move_to(cr, r.x + d, r.y), cairo_rel_line_to(cr, 0, r.h);
      for (double d = -r.h; d <= r.w; d += kHatchSpacing) {
        if (rising) cairo_move_to(cr, r.x + d, r.y + r.h), cairo_rel_line_to(cr, r.h, -r.h);
        if (falling) cairo_move_to(cr, r.x + d, r.y), cairo_rel_line_to(cr, r.h, r.h);
      }
      cairo_stroke(cr);
      break;
    }
  }
  cairo_restore(cr);
}

// Draws a text run as real text, each character in its own cell; `utf8`
// holds its text (a page's runs share its storage).
void DrawText(cairo_t* cr, const TextOp& t, const FontFaces& fonts, std::string& utf8) {
  utf8.clear();
  for (char32_t c : t.text) AppendUtf8(utf8, c);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_face(cr, fonts.faces[(t.bold ? 1 : 0) + (t.italic ? 2 : 0)]);
  cairo_set_font_size(cr, t.sizePt / kPointsPerDot);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  cairo_glyph_t* glyphs = nullptr;
  int glyphCount = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  if (cairo_scaled_font_text_to_glyphs(font, t.x, t.y, utf8.data(), static_cast<int>(utf8.size()),
                                       &glyphs, &glyphCount, &clusters, &clusterCount,
                                       &flags) == CAIRO_STATUS_SUCCESS) {
    // Every glyph goes to the cell of its character, whatever the font's advance.
    int glyph = 0;
    size_t character = 0, byte = 0;
    for (int c = 0; c < clusterCount; ++c) {
      for (int g = 0; g < clusters[c].num_glyphs && glyph < glyphCount; ++g, ++glyph)
        glyphs[glyph].x = t.x + character * t.advance;
      for (int b = 0; b < clusters[c].num_bytes; ++b, ++byte)
        if ((static_cast<uint8_t>(utf8[byte]) & 0xC0) != 0x80) ++character;
    }
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs, glyphCount,
                           clusters, clusterCount, flags);
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
  }
  if (t.underline) {
    cairo_rectangle(cr, t.x, t.y + kUnderlineDrop, t.text.size() * t.advance,
                    kUnderlineThickness);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// A raster byte (first pixel in the high bit) in cairo's A1 bit order, which
// keeps the first pixel in the lowest bit on little-endian machines.
uint8_t A1Byte(uint8_t b) {
  if constexpr (std::endian::native == std::endian::big) return b;
  uint8_t reversed = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (b & (1 << bit)) reversed = static_cast<uint8_t>(reversed | (0x80 >> bit));
  return reversed;
}

// Draws raster rows as black dots; white dots leave what is under them.
void DrawRaster(cairo_t* cr, const RasterOp& r) {
  if (r.widthPixels <= 0 || r.rows.empty()) return;
  const int height = static_cast<int>(r.rows.size());
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, r.widthPixels, height);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  for (int y = 0; y < height; ++y) {
    const std::string& row = r.rows[y];
    for (size_t i = 0; i < row.size() && static_cast<int>(i) < stride; ++i) {
      data[y * stride + i] = A1Byte(static_cast<uint8_t>(row[i]));
    }
  }
  cairo_surface_mark_dirty(mask);
  cairo_save(cr);
  cairo_translate(cr, r.x, r.y);
  cairo_scale(cr, r.pixel, r.pixel);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_mask(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

// Nothing is drawn in the band along the paper's edges where the printer
// puts no ink, so the page shows what the printer prints.
void ClipToPrintable(cairo_t* cr, const PageDrawing& page, const DrawMode& mode) {
  const double margin = kPrinterMargin / (page.scale > 0 ? page.scale : 1);
  RectOp printable;
  printable.x = printable.y = margin;
  printable.w = std::max(0.0, page.width - 2 * margin);
  printable.h = std::max(0.0, page.height - 2 * margin);
  RectanglePath(cr, printable, mode);
  cairo_clip(cr);
}

// Draws every operation of a page; the context's units are printer dots.
void DrawPage(cairo_t* cr, const PageDrawing& page, const FontFaces& fonts, const DrawMode& mode) {
  cairo_save(cr);
  ClipToPrintable(cr, page, mode);
  std::string utf8;
  for (const PageOp& op : page.ops) {
    if (const auto* r = std::get_if<RectOp>(&op)) DrawRect(cr, *r, mode);
    if (const auto* t = std::get_if<TextOp>(&op)) DrawText(cr, *t, fonts, utf8);
    if (const auto* g = std::get_if<RasterOp>(&op)) DrawRaster(cr, *g);
  }
  cairo_restore(cr);
}

// Appends what cairo writes to a string.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A cairo failure as an error text; true when there is none.
bool CairoOk(cairo_status_t status, std::string& error) {
  if (status == CAIRO_STATUS_SUCCESS) return true;
  error = std::string("Drawing failed: ") + cairo_status_to_string(status);
  return false;
}

// Owns a cairo surface and its context.
struct Canvas {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  explicit Canvas(cairo_surface_t* s) : surface(s), cr(cairo_create(s)) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// Draws a page on a white RGB image surface at `dpi` (the page's own scale
// applied); with `sharp` nothing is smoothed, so every pixel is black or
// white but for the shades.
bool DrawImage(const PageDrawing& page, double dpi, bool sharp, const FontFaces& fonts,
               std::unique_ptr<Canvas>& canvas, std::string& error) {
  const double scale = dpi / kDotsPerInch * page.scale;
  const int width = std::max(1, static_cast<int>(std::ceil(page.width * scale - 1e-6)));
  const int height = std::max(1, static_cast<int>(std::ceil(page.height * scale - 1e-6)));
  canvas = std::make_unique<Canvas>(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (!CairoOk(cairo_status(canvas->cr), error)) return false;
  cairo_set_source_rgb(canvas->cr, 1, 1, 1);
  cairo_paint(canvas->cr);
  if (sharp) {
    cairo_set_antialias(canvas->cr, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(canvas->cr, options);
    cairo_font_options_destroy(options);
  }
  cairo_scale(canvas->cr, scale, scale);
  DrawPage(canvas->cr, page, fonts, DrawMode{true});
  cairo_surface_flush(canvas->surface);
  return CairoOk(cairo_status(canvas->cr), error);
}

// Copies an RGB24 image surface of a black and grey page into a grey picture.
void CopyToGrey(cairo_surface_t* surface, GreyImage& image) {
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  size_t out = 0;
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = row[x];
      // Luma of the pixel; the page is drawn in greys, so all three agree.
      image.pixels[out++] = static_cast<uint8_t>(
          (299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF) + 500) / 1000);
    }
  }
}

// Copies an RGB24 image surface into an RGB picture.
void CopyToRgb(cairo_surface_t* surface, RgbImage& image) {
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  size_t out = 0;
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      image.pixels[out++] = static_cast<uint8_t>(row[x] >> 16);
      image.pixels[out++] = static_cast<uint8_t>(row[x] >> 8);
      image.pixels[out++] = static_cast<uint8_t>(row[x]);
    }
  }
}

// Whether a picture resolution is within the limits; else sets `error`.
bool DpiOk(double dpi, std::string& error) {
  if (dpi >= kMinPictureDpi && dpi <= kMaxPictureDpi) return true;
  error = "The resolution must be between " + std::to_string(static_cast<int>(kMinPictureDpi)) +
          " and " + std::to_string(static_cast<int>(kMaxPictureDpi)) + " dpi";
  return false;
}

}  // namespace

bool PclPages(std::string_view pcl, const PageOptions& options, std::vector<PageDrawing>& pages,
              std::string& error) {
  PaperSize paper;
  if (!ResolvePaper(options.paper, paper, error)) return false;
  PaperFit fit;
  pages = LayOutPcl(pcl, paper, options.paper != PaperChoice::System, options.fit, fit);
  if (fit.cut && !options.fit) {
    pages.clear();
    error = PaperTooSmallText(fit);
    return false;
  }
  if (pages.empty()) {
    PageDrawing blank;
    blank.width = paper.width;
    blank.height = paper.height;
    blank.paperName = paper.name;
    pages.push_back(blank);
  }
  return true;
}

bool RenderPclToPdf(std::string_view pcl, const PageOptions& options, std::string& pdfBytes,
                    std::string& error) {
  pdfBytes.clear();
  std::vector<PageDrawing> pages;
  return PclPages(pcl, options, pages, error) && RenderPagesToPdf(pages, options, pdfBytes, error);
}

// One PDF page per sheet, each drawn with the same fonts.
bool RenderPagesToPdf(const std::vector<PageDrawing>& pages, const PageOptions& options,
                      std::string& pdfBytes, std::string& error) {
  pdfBytes.clear();
  if (pages.empty()) {
    error = "Nothing to print";
    return false;
  }
  FontFaces fonts;
  if (!LoadFaces(fonts, error)) return false;
  // With characters outside the simple encoding cairo would embed a font
  // twice; drawn as outlines it embeds it once.
  if (NeedsComposite(pages) && !UseOutlines(fonts, error)) return false;
  std::string bytes;
  const PageDrawing& first = pages.front();
  bool ok = true;
  {
    Canvas canvas(cairo_pdf_surface_create_for_stream(AppendBytes, &bytes,
                                                      first.width * kPointsPerDot * first.scale,
                                                      first.height * kPointsPerDot * first.scale));
    if (!CairoOk(cairo_status(canvas.cr), error)) return false;
    cairo_pdf_surface_set_metadata(canvas.surface, CAIRO_PDF_METADATA_CREATOR, "Cobalt-K");
    if (!options.title.empty())
      cairo_pdf_surface_set_metadata(canvas.surface, CAIRO_PDF_METADATA_TITLE,
                                     Cp437ToUtf8(options.title).c_str());
    for (const PageDrawing& page : pages) {
      for (int copy = 0; copy < page.copies && ok; ++copy) {
        const double scale = kPointsPerDot * page.scale;
        cairo_pdf_surface_set_size(canvas.surface, page.width * scale, page.height * scale);
        cairo_save(canvas.cr);
        cairo_scale(canvas.cr, scale, scale);
        DrawPage(canvas.cr, page, fonts, DrawMode{});
        cairo_restore(canvas.cr);
        cairo_show_page(canvas.cr);
        ok = CairoOk(cairo_status(canvas.cr), error);
      }
    }
    cairo_surface_finish(canvas.surface);
    if (ok) ok = CairoOk(cairo_surface_status(canvas.surface), error);
  }
  if (ok) pdfBytes = std::move(bytes);
  return ok;
}

bool RenderPclToPng(std::string_view pcl, const PageOptions& options,
                    std::vector<std::string>& pngFiles, std::string& error) {
  pngFiles.clear();
  if (!DpiOk(options.dpi, error)) return false;
  std::vector<PageDrawing> pages;
  return PclPages(pcl, options, pages, error) && RenderPagesToPng(pages, options, pngFiles, error);
}

// One PNG picture per sheet; copies repeat their page's picture.
bool RenderPagesToPng(const std::vector<PageDrawing>& pages, const PageOptions& options,
                      std::vector<std::string>& pngFiles, std::string& error) {
  pngFiles.clear();
  if (!DpiOk(options.dpi, error)) return false;
  if (pages.empty()) {
    error = "Nothing to print";
    return false;
  }
  FontFaces fonts;
  if (!LoadFaces(fonts, error)) return false;
  std::vector<std::string> files;
  for (const PageDrawing& page : pages) {
    std::unique_ptr<Canvas> canvas;
    if (!DrawImage(page, options.dpi, options.mono, fonts, canvas, error)) return false;
    GreyImage grey;
    CopyToGrey(canvas->surface, grey);
    std::string png;
    if (!EncodeGreyPng(grey, options.dpi, options.mono, png, error)) return false;
    for (int copy = 0; copy < page.copies; ++copy) files.push_back(png);
  }
  pngFiles = std::move(files);
  return true;
}

namespace {

// Draws the page into an RGB picture at `dpi`, whatever its range.
bool DrawRgbAt(const PageDrawing& page, double dpi, RgbImage& image, std::string& error) {
  FontFaces fonts;
  if (!LoadFaces(fonts, error)) return false;
  std::unique_ptr<Canvas> canvas;
  if (!DrawImage(page, dpi, false, fonts, canvas, error)) return false;
  CopyToRgb(canvas->surface, image);
  return true;
}

}  // namespace

bool DrawPageRgb(const PageDrawing& page, double dpi, RgbImage& image, std::string& error) {
  return DpiOk(dpi, error) && DrawRgbAt(page, dpi, image, error);
}

bool DrawPageRgbFit(const PageDrawing& page, int maxWidth, int maxHeight, RgbImage& image,
                    std::string& error) {
  if (maxWidth < 1 || maxHeight < 1 || page.width <= 0 || page.height <= 0) {
    error = "No room to draw the page";
    return false;
  }
  const double scale =
      std::min(maxWidth / page.width, maxHeight / page.height) / (page.scale > 0 ? page.scale : 1);
  const double dpi = std::min(scale * kDotsPerInch, kMaxPictureDpi);
  return DrawRgbAt(page, dpi, image, error);
}

std::string PngPageFileName(const std::string& path, int index, int count) {
  if (count <= 1) return path;
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(index + 1) + path.substr(dot);
}

// What a PDF stream draws with: its surface, once the first page came, and
// the fonts.
struct PdfStream::State {
  FontFaces fonts;
  std::unique_ptr<Canvas> canvas;
};

namespace {

// Hands what cairo writes to the stream's writer; a writer that fails makes
// cairo stop writing.
cairo_status_t WriteToStream(void* closure, const unsigned char* data, unsigned int length) {
  auto* pdf = static_cast<PdfStream*>(closure);
  if (pdf->write(std::string_view(reinterpret_cast<const char*>(data), length)))
    return CAIRO_STATUS_SUCCESS;
  pdf->writeFailed = true;
  return CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool StartPdfStream(PdfStream& pdf, const PageOptions& options, std::string& error) {
  pdf.options = options;
  pdf.sheets = 0;
  pdf.writeFailed = false;
  pdf.state = std::make_shared<PdfStream::State>();
  return LoadFaces(pdf.state->fonts, error);
}

// Each sheet drawn on the document's surface and shown, so that cairo
// writes the page out before the next is drawn.
bool AddPdfPages(PdfStream& pdf, const std::vector<PageDrawing>& pages, std::string& error) {
  PdfStream::State& st = *pdf.state;
  for (const PageDrawing& page : pages) {
    if (!st.canvas) {
      // The text is drawn one way through the whole document: as outlines
      // when the caller asks or the first pages need them.
      if (pdf.outlines || NeedsComposite(pages)) {
        if (!UseOutlines(st.fonts, error)) return false;
        pdf.outlines = true;
      }
      st.canvas = std::make_unique<Canvas>(cairo_pdf_surface_create_for_stream(
          WriteToStream, &pdf, page.width * kPointsPerDot * page.scale,
          page.height * kPointsPerDot * page.scale));
      if (!CairoOk(cairo_status(st.canvas->cr), error)) return false;
      cairo_pdf_surface_set_metadata(st.canvas->surface, CAIRO_PDF_METADATA_CREATOR, "Cobalt-K");
      if (!pdf.options.title.empty())
        cairo_pdf_surface_set_metadata(st.canvas->surface, CAIRO_PDF_METADATA_TITLE,
                                       Cp437ToUtf8(pdf.options.title).c_str());
    }
    for (int copy = 0; copy < page.copies; ++copy) {
      const double scale = kPointsPerDot * page.scale;
      cairo_pdf_surface_set_size(st.canvas->surface, page.width * scale, page.height * scale);
      cairo_save(st.canvas->cr);
      cairo_scale(st.canvas->cr, scale, scale);
      DrawPage(st.canvas->cr, page, st.fonts, DrawMode{});
      cairo_restore(st.canvas->cr);
      cairo_show_page(st.canvas->cr);
      if (!CairoOk(cairo_status(st.canvas->cr), error)) return false;
      ++pdf.sheets;
    }
  }
  return true;
}

// Writes the document's end; a document without pages writes nothing.
bool FinishPdfStream(PdfStream& pdf, std::string& error) {
  if (!pdf.state) return true;
  bool ok = true;
  if (pdf.state->canvas) {
    cairo_surface_finish(pdf.state->canvas->surface);
    ok = CairoOk(cairo_surface_status(pdf.state->canvas->surface), error);
  }
  pdf.state.reset();
  return ok;
}
