// Feeds arbitrary bytes to the PCL page interpreter as a printer stream and
// checks every page it draws: a size, a copy count within the printer's
// range, and every rectangle, text run and raster image on the page; and
// that the cache of a fill run's streams draws the same pages.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "print/page_layout.h"
#include "print/pdf_page.h"

namespace {

constexpr double kSlack = 0.01;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "pcl page fuzz: %s\n", what);
  std::abort();
}

// Checks one page's operations against its size.
void CheckPage(const PageDrawing& page) {
  Check(page.width > 0 && page.height > 0, "page without a size");
  Check(page.copies >= 1 && page.copies <= 999, "copies out of range");
  for (const PageOp& op : page.ops) {
    if (const auto* r = std::get_if<RectOp>(&op)) {
      Check(r->w > 0 && r->h > 0, "empty rectangle");
      Check(r->x >= -kSlack && r->y >= -kSlack, "rectangle before the page");
      Check(r->x + r->w <= page.width + kSlack && r->y + r->h <= page.height + kSlack,
            "rectangle past the page");
    } else if (const auto* t = std::get_if<TextOp>(&op)) {
      Check(!t->text.empty() && t->advance >= 0 && t->sizePt > 0, "empty text run");
      Check(t->x >= -kSlack && t->x <= page.width + kSlack, "text beside the page");
      Check(t->y >= -kSlack && t->y <= page.height + kSlack, "text above or below the page");
    } else if (const auto* g = std::get_if<RasterOp>(&op)) {
      Check(!g->rows.empty() && g->pixel > 0 && g->widthPixels > 0, "empty raster");
      for (const std::string& row : g->rows)
        Check(row.size() <= static_cast<size_t>(g->widthPixels + 7) / 8, "raster row too wide");
      Check(g->x >= -kSlack && g->y >= -kSlack, "raster before the page");
      Check(g->x + g->widthPixels * g->pixel <= page.width + kSlack, "raster past the right edge");
      Check(g->y + g->rows.size() * g->pixel <= page.height + kSlack, "raster past the bottom");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view pcl(reinterpret_cast<const char*>(data), size);
  PaperSize letter, a4, a5;
  Check(PclPaperByName("letter", letter) && PclPaperByName("a4", a4) && PclPaperByName("a5", a5),
        "paper table");
  for (const PageDrawing& page : InterpretPcl(pcl, letter, false)) CheckPage(page);
  for (const PageDrawing& page : InterpretPcl(pcl, a4, true)) CheckPage(page);
  // Scaled down onto a small paper when the stream is wider than it.
  PaperFit fit;
  for (const PageDrawing& page : LayOutPcl(pcl, a5, false, true, fit)) {
    CheckPage(page);
    Check(page.scale > 0 && page.scale <= 1, "page scale out of range");
  }
  // Interpreted with one cache after a stream that differs from it in one
  // byte and after itself, as a fill run interprets its records, the
  // stream draws the pages it draws afresh.
  std::string other(pcl);
  if (!other.empty()) other[other.size() / 2] = static_cast<char>(other[other.size() / 2] ^ 1);
  PclCache cache;
  LayoutOptions layout;
  layout.cache = &cache;
  for (const std::string_view stream : {std::string_view(other), pcl, pcl})
    Check(InterpretPcl(stream, letter, layout) == InterpretPcl(stream, letter, false),
          "a line taken from the cache drew otherwise");
  return 0;
}
