// The geometry of a drawn page: positions put on the printer's dot grid,
// the ink box of an operation, and the pieces of one rule joined.
#pragma once

#include <vector>

// include circle: print/pdf_page.h declares the page types; its interpreter
// finishes each page with these steps.
#include "print/pdf_page.h"

// The ink box of an operation: left, top, right, bottom; false for an
// operation that puts no ink on the page.
bool InkBox(const PageOp& op, double box[4]);
// Puts every position and size of the page on the printer's dot grid
// (SnapToDot), each edge on its own, within the paper's edges.
void SnapPage(PageDrawing& page);
// Whether an operation is a rectangle that covers no dot.
bool EmptyRect(const PageOp& op);
// Draws the pieces of one rule as one rectangle: black rectangles that
// continue each other are joined, and a rule that ends against the side of
// another runs on under it, which covers the same dots.
void JoinPageRules(std::vector<PageOp>& ops);

// A page's rectangles as JoinPageRules found them (in drawing order) and
// what it made of each (gone, or its rectangle after): the join depends on
// the rectangles alone, so a page with the same ones is joined the same.
struct RuleJoin {
  bool made = false;
  std::vector<RectOp> before, after;
  std::vector<bool> gone;
  // Room for the next page's comparison: where its rectangles are, which
  // of its ops are gone.
  std::vector<size_t> at;
  std::vector<bool> pageGone;
};
// JoinPageRules taking over the join of `cached` when the page's
// rectangles are those it holds, and keeping this page's join in it
// otherwise.
void JoinPageRules(std::vector<PageOp>& ops, RuleJoin& cached);
