// Paper fit: a first layout on the paper, a measuring one on a paper large
// enough for any form, and when asked the layout on the enlarged paper.
#include "print/page_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr double kEpsilon = 0.01;

}  // namespace

// Lays out once on the paper; when ink is cut, measures how wide the form
// is on a paper large enough for any form and, when asked, lays it out
// again on a paper enlarged to that width.
std::vector<PageDrawing> LayOutPcl(std::string_view pcl, const PaperSize& paper, bool paperFixed,
                                   bool scaleDown, PaperFit& fit, PclCache* cache) {
  constexpr double kColumnDots = 30;
  constexpr double kWidestForm = 8000;  // dots: 200 columns and a picture beside them
  LayoutOptions layout;
  layout.paperFixed = paperFixed;
  layout.cache = cache;
  std::vector<PageDrawing> pages = InterpretPcl(pcl, paper, layout);
  fit = PaperFit();
  double cut = 0, logical = 0;
  for (const PageDrawing& p : pages) {
    if (p.cutRight > cut) logical = p.logicalWidth;
    cut = std::max(cut, p.cutRight);
  }
  if (pages.empty() || cut <= 0 || logical <= 0) return pages;
  fit.cut = true;
  fit.paper = pages.front().paperName;
  fit.landscape = pages.front().landscape;
  fit.fitting = static_cast<int>(std::floor(logical / kColumnDots + kEpsilon));
  layout.enlarge = std::max(1.0, kWidestForm / logical);
  double needed = 0;
  for (const PageDrawing& p : InterpretPcl(pcl, paper, layout)) needed = std::max(needed, p.inkRight);
  fit.columns = static_cast<int>(std::ceil(needed / kColumnDots - kEpsilon));
  if (!scaleDown || needed <= logical) return pages;
  layout.enlarge = needed / logical + 1e-6;
  return InterpretPcl(pcl, paper, layout);
}

// The first letter in capitals.
std::string PaperDisplayName(std::string_view name) {
  std::string shown(name);
  if (!shown.empty()) shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
  return shown;
}

// Narrow in portrait; in landscape the form's width lies along the paper's
// length, which is too short.
std::string PaperTooSmallText(const PaperFit& fit) {
  return PaperDisplayName(fit.paper) + " paper is too " + (fit.landscape ? "short" : "narrow") +
         " for the form" + (fit.landscape ? " in landscape" : "") + ": " +
         std::to_string(fit.fitting) + " of its " + std::to_string(fit.columns) +
         " columns fit across it";
}

