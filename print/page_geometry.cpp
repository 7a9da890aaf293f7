// Page geometry: snapping to dots, ink boxes, and joining the rectangles of
// one rule, whose pieces the laser commands draw cell by cell.
#include "print/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kEpsilon = 0.01;
// Where the glyphs of a font reach above and below the baseline, as shares
// of its size.
constexpr double kGlyphAscent = 0.63, kGlyphDescent = 0.2;

// Whether an operation is a black rectangle.
bool IsBlackRect(const PageOp& op) {
  const auto* r = std::get_if<RectOp>(&op);
  return r && r->fill == FillKind::Black;
}

// Joins the black rectangles among `ops[first, last)` that lie on one line
// and touch or overlap (the same top and height when `across`, else the same
// left edge and width) into one; true when any were joined.
bool JoinRules(std::vector<PageOp>& ops, size_t first, size_t last, bool across,
               std::vector<bool>& gone) {
  std::vector<RectOp*> rects;
  std::vector<size_t> index;
  for (size_t i = first; i < last; ++i) {
    if (gone[i] || !IsBlackRect(ops[i])) continue;
    rects.push_back(&std::get<RectOp>(ops[i]));
    index.push_back(i);
  }
  std::vector<size_t> order(rects.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Along the line: the position and extent of a rectangle on it.
  auto line = [across](const RectOp& r) { return across ? std::pair(r.y, r.h) : std::pair(r.x, r.w); };
  auto start = [across](const RectOp& r) { return across ? r.x : r.y; };
  auto length = [across](RectOp& r) -> double& { return across ? r.w : r.h; };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const RectOp &ra = *rects[a], &rb = *rects[b];
    if (line(ra) != line(rb)) return line(ra) < line(rb);
    return start(ra) < start(rb);
  });
  bool joined = false;
  RectOp* open = nullptr;
  for (size_t k : order) {
    RectOp& r = *rects[k];
    if (open && line(*open) == line(r) && start(r) <= start(*open) + length(*open) + kEpsilon) {
      length(*open) = std::max(start(*open) + length(*open), start(r) + length(r)) - start(*open);
      gone[index[k]] = true;
      joined = true;
    } else {
      open = &r;
    }
  }
  return joined;
}

// Whether `inner` spans no more than `outer` from `start` over `length`.
bool Within(double innerStart, double innerLength, double outerStart, double outerLength) {
  return innerStart >= outerStart - kEpsilon &&
         innerStart + innerLength <= outerStart + outerLength + kEpsilon;
}

// Lets a rule that ends against the side of another run on under it: the
// arm of a tee or the end of a corner then overlaps the rule it meets
// instead of only touching it, which covers the same dots but leaves a
// renderer that rounds each rectangle on its own no gap between them.
void OverlapJoints(std::vector<PageOp>& ops, size_t first, size_t last,
                   const std::vector<bool>& gone) {
  std::vector<RectOp*> rects;
  for (size_t i = first; i < last; ++i)
    if (!gone[i] && IsBlackRect(ops[i])) rects.push_back(&std::get<RectOp>(ops[i]));
  for (RectOp* a : rects) {
    for (const RectOp* b : rects) {
      if (a == b) continue;
      if (Within(a->y, a->h, b->y, b->h)) {
        if (std::abs(a->x - (b->x + b->w)) < kEpsilon) {
          a->x = b->x;
          a->w += b->w;
        } else if (std::abs(a->x + a->w - b->x) < kEpsilon) {
          a->w += b->w;
        }
      }
      if (Within(a->x, a->w, b->x, b->w)) {
        if (std::abs(a->y - (b->y + b->h)) < kEpsilon) {
          a->y = b->y;
          a->h += b->h;
        } else if (std::abs(a->y + a->h - b->y) < kEpsilon) {
          a->h += b->h;
        }
      }
    }
  }
}

}  // namespace

// A rectangle's area, a text run's cells from its glyphs' top to bottom, a
// raster image's rows.
bool InkBox(const PageOp& op, double box[4]) {
  if (const auto* r = std::get_if<RectOp>(&op)) {
    if (r->fill == FillKind::White || EmptyRect(op)) return false;
    box[0] = r->x, box[1] = r->y, box[2] = r->x + r->w, box[3] = r->y + r->h;
  } else if (const auto* t = std::get_if<TextOp>(&op)) {
    const double em = t->sizePt * kDotsPerInch / 72;
    box[0] = t->x, box[2] = t->x + t->text.size() * t->advance;
    box[1] = t->y - kGlyphAscent * em, box[3] = t->y + kGlyphDescent * em;
  } else {
    const auto& g = std::get<RasterOp>(op);
    box[0] = g.x, box[1] = g.y;
    box[2] = g.x + g.widthPixels * g.pixel, box[3] = g.y + g.rows.size() * g.pixel;
  }
  return true;
}

// The paper's own edges, which need not fall on a dot, are not crossed.
void SnapPage(PageDrawing& page) {
  auto snapX = [&](double x) { return std::min(SnapToDot(x), page.width); };
  auto snapY = [&](double y) { return std::min(SnapToDot(y), page.height); };
  for (PageOp& op : page.ops) {
    if (auto* r = std::get_if<RectOp>(&op)) {
      const double right = snapX(r->x + r->w), bottom = snapY(r->y + r->h);
      r->x = snapX(r->x);
      r->y = snapY(r->y);
      r->w = right - r->x;
      r->h = bottom - r->y;
    } else if (auto* t = std::get_if<TextOp>(&op)) {
      t->x = snapX(t->x);
      t->y = snapY(t->y);
    } else if (auto* g = std::get_if<RasterOp>(&op)) {
      // A raster image keeps its size: it moves back onto the page when
      // its snapped corner would push it past the edge.
      g->x = std::min(SnapToDot(g->x), std::max(g->x, page.width - g->widthPixels * g->pixel));
      g->y = std::min(SnapToDot(g->y), std::max(g->y, page.height - g->rows.size() * g->pixel));
    }
  }
}

// Less than a hundredth of a dot wide or high.
bool EmptyRect(const PageOp& op) {
  const auto* r = std::get_if<RectOp>(&op);
  return r && (r->w < kEpsilon || r->h < kEpsilon);
}

namespace {

// Joins along and across until nothing more joins, then lets the rules
// that meet overlap; a white fill paints over what came before it, so
// nothing is joined across one. `gone` gets the rectangles joined into
// others.
void MarkJoinedRules(std::vector<PageOp>& ops, std::vector<bool>& gone) {
  gone.assign(ops.size(), false);
  for (size_t first = 0; first < ops.size();) {
    size_t last = first;
    while (last < ops.size() && !(std::holds_alternative<RectOp>(ops[last]) &&
                                  std::get<RectOp>(ops[last]).fill == FillKind::White))
      ++last;
    bool again = true;
    while (again) {
      again = JoinRules(ops, first, last, true, gone);
      again = JoinRules(ops, first, last, false, gone) || again;
    }
    OverlapJoints(ops, first, last, gone);
    first = last + 1;
  }
}

// Drops the operations marked gone, keeping the order of the others.
void DropGone(std::vector<PageOp>& ops, const std::vector<bool>& gone) {
  size_t kept = 0;
  for (size_t i = 0; i < ops.size(); ++i)
    if (!gone[i]) {
      if (kept != i) ops[kept] = std::move(ops[i]);
      ++kept;
    }
  ops.resize(kept);
}

}  // namespace

// Marks the joined rectangles and drops them.
void JoinPageRules(std::vector<PageOp>& ops) {
  std::vector<bool> gone;
  MarkJoinedRules(ops, gone);
  DropGone(ops, gone);
}

// The rectangles compared with last time's; the join taken over or made
// and kept.
void JoinPageRules(std::vector<PageOp>& ops, RuleJoin& cached) {
  std::vector<size_t>& at = cached.at;
  at.clear();
  for (size_t i = 0; i < ops.size(); ++i)
    if (std::holds_alternative<RectOp>(ops[i])) at.push_back(i);
  bool same = cached.made && cached.before.size() == at.size();
  for (size_t k = 0; same && k < at.size(); ++k) same = std::get<RectOp>(ops[at[k]]) == cached.before[k];
  std::vector<bool>& gone = cached.pageGone;
  gone.assign(ops.size(), false);
  if (same) {
    for (size_t k = 0; k < at.size(); ++k) {
      gone[at[k]] = cached.gone[k];
      std::get<RectOp>(ops[at[k]]) = cached.after[k];
    }
  } else {
    cached.made = true;
    cached.before.clear();
    for (size_t i : at) cached.before.push_back(std::get<RectOp>(ops[i]));
    MarkJoinedRules(ops, gone);
    cached.after.clear();
    cached.gone.clear();
    for (size_t i : at) {
      cached.after.push_back(std::get<RectOp>(ops[i]));
      cached.gone.push_back(gone[i]);
    }
  }
  DropGone(ops, gone);
}
