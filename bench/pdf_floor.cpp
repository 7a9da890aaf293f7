// The floor of the PDF fill benchmark: a plain cairo program that writes the
// pages of a fill run. It interprets the laser stream of one filled-out form
// once (the same page every record prints) and then, for each of N pages,
// draws its rectangles and text runs with cairo's own calls (no glyph
// placement of our own) onto one PDF surface written to standard output.
//
//   pdf_floor FORM.PRN PAGES > out.pdf
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "console/cp437.h"
#include "print/pdf_page.h"

namespace {

constexpr double kPointsPerDot = 72.0 / kDotsPerInch;

// Writes what cairo makes to standard output.
cairo_status_t WriteOut(void*, const unsigned char* data, unsigned int length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, length);
    if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// The monospace face through fontconfig, as a program would pick it.
cairo_font_face_t* Monospace() {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Nimbus Mono PS"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  return face;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pdf_floor FORM.PRN PAGES > out.pdf\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  PaperSize paper;
  std::string error;
  if (!ResolvePaper(PaperChoice::System, paper, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::vector<PageDrawing> pages = InterpretPcl(bytes.str(), paper, false);
  if (pages.empty()) return 1;
  const PageDrawing& page = pages.front();
  const int count = std::atoi(argv[2]);

  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      WriteOut, nullptr, page.width * kPointsPerDot, page.height * kPointsPerDot);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kPointsPerDot, kPointsPerDot);
  cairo_font_face_t* face = Monospace();
  cairo_set_font_face(cr, face);
  for (int n = 0; n < count; ++n) {
    for (const PageOp& op : page.ops) {
      if (const auto* r = std::get_if<RectOp>(&op)) {
        const double grey = r->fill == FillKind::Shade ? 1.0 - r->level / 100.0 : 0;
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_rectangle(cr, r->x, r->y, r->w, r->h);
        cairo_fill(cr);
      } else if (const auto* t = std::get_if<TextOp>(&op)) {
        std::string utf8;
        for (char32_t c : t->text) AppendUtf8(utf8, c);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_font_size(cr, t->sizePt / kPointsPerDot);
        cairo_move_to(cr, t->x, t->y);
        cairo_show_text(cr, utf8.c_str());
      }
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(face);
  return ok ? 0 : 1;
}
