// How a stream's pages fit across their paper: ink cut at the logical
// page's right edge found, measured in form columns, and the page laid out
// on a paper enlarged just enough to be scaled down onto the real one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "print/pdf_page.h"

// How the pages of a stream fit across their paper, in form columns of 30
// dots (10 to the inch).
struct PaperFit {
  bool cut = false;   // ink reached past the logical page's right edge
  int columns = 0;    // with `cut`: the columns the ink spans
  int fitting = 0;    // with `cut`: the columns that fit across the page
  std::string paper;  // the paper's name
  bool landscape = false;
};

// Lays a stream out on `paper` as InterpretPcl does and says in `fit` how it
// fits. With `scaleDown`, pages whose ink reaches past the paper's logical
// page are laid out on a paper enlarged just enough and scaled down onto
// the paper (their `scale` below 1); `fit.cut` then still says so.
// `cache`, when given, is the run's (a stream per form of one design).
std::vector<PageDrawing> LayOutPcl(std::string_view pcl, const PaperSize& paper, bool paperFixed,
                                   bool scaleDown, PaperFit& fit, PclCache* cache = nullptr);
// A paper's name as a sentence shows it: "Letter", "A4".
std::string PaperDisplayName(std::string_view name);
// What is wrong with a paper that cuts the form ("A5 paper is too narrow
// for the form: 53 of its 62 columns fit across it").
std::string PaperTooSmallText(const PaperFit& fit);
