// The pick list: equal-width items in columns, with paging, cursor keys and
// mouse selection, dragging and double clicks.
#include <algorithm>

#include "console/console.h"
#include "console/widgets.h"

namespace {

constexpr long kDoubleClickTicks = 8;

// The list's layout and the items it shows.
struct ListView {
  const std::vector<std::string>& items;
  int count, width, rows, columns, gap, row, col;
  int normalColour, highlightColour;
  int page() const { return rows * columns; }
};

// Item `n` cut or padded to the width of item 1 (blanks past the last item).
std::string ItemText(const ListView& v, int n) {
  std::string t = (n >= 1 && n <= v.count) ? v.items[n] : std::string();
  t.resize(v.width, ' ');
  return t;
}

// Draws the page starting at `top` with `current` highlighted.
void DrawList(const ListView& v, int current, int top) {
  for (int k = 0; k < v.page(); ++k) {
    int n = top + k;
    int r = v.row + k % v.rows;
    int c = v.col + (k / v.rows) * (v.width + v.gap);
    WriteText(r, c, n == current ? v.highlightColour : v.normalColour, ItemText(v, n));
  }
}

// The item under the screen cell (r, c), or 0 when the cell is no item position.
int ItemAt(const ListView& v, int top, int r, int c) {
  if (r < v.row || r >= v.row + v.rows || c < v.col || v.width <= 0) return 0;
  int column = (c - v.col) / (v.width + v.gap);
  if (column >= v.columns || (c - v.col) % (v.width + v.gap) >= v.width) return 0;
  return std::min(top + column * v.rows + (r - v.row), v.count);
}

// Moves the highlight for an arrow key; false when the key is no arrow.
bool MoveHighlight(const ListView& v, int scanCode, int& current, int& top) {
  switch (scanCode) {
    case scan::Down:
      if (current < v.count) ++current;
      if (current - top >= v.page()) top += v.rows;
      return true;
    case scan::Up:
      if (current > 1) --current;
      if (current < top) top -= v.rows;
      return true;
    case scan::Left:
      if (current <= v.rows) {
        current = top = 1;
      } else {
        current -= v.rows;
        if (current < top) top -= v.rows;
      }
      return true;
    case scan::Right:
      current = std::min(current + v.rows, v.count);
      if (current - top >= v.page()) top += v.rows;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Runs the pick list; see widgets.h.
void PickList(const std::vector<std::string>& items, int& current, int& top, int count,
              int& key, int normalColour, int highlightColour, int rows, int columns,
              int gap, int& row, int& col) {
  count = std::clamp(count, 0, std::max(0, int(items.size()) - 1));
  ListView v{items, count, count >= 1 ? int(items[1].size()) : 0, std::max(rows, 1),
             std::max(columns, 1), std::max(gap, 0), row, col, normalColour, highlightColour};
  top = std::max(top, 1);
  top -= (top - 1) % v.rows;

  // Entering counts as a click; a left button already held then (the press
  // that brought the user here) is no new click until it has been released.
  long lastClick = Ticks();
  int mr = 0, mc = 0;
  bool upSinceClick = !MousePresent() || !(MouseButtons(mr, mc) & kButtonLeft);
  bool doubleClick = false;
  long activeAt = 0;
  WidgetIdle(activeAt, true);

  bool redraw = true;
  for (;;) {
    if (redraw) DrawList(v, current, top);
    redraw = false;
    if (doubleClick) {
      key = key::DoubleClick;
      return;
    }

    Keystroke k;
    if (KeystrokePending() && TakeKeystroke(k)) {
      WidgetIdle(activeAt, true);
      if (k.ch != 0) {
        key = k.ch;
        return;
      }
      if (!MoveHighlight(v, k.scan, current, top)) {
        key = -int(k.scan);
        return;
      }
      redraw = true;
      continue;
    }
    if (!MousePresent()) {
      WidgetIdle(activeAt, false);
      continue;
    }

    int buttons = MouseButtons(mr, mc);
    if (buttons == 0) {
      upSinceClick = true;
      WidgetIdle(activeAt, false);
      continue;
    }
    WidgetIdle(activeAt, true);
    if (buttons & kButtonLeft) {
      int n = ItemAt(v, top, mr, mc);
      if (n == 0) {
        key = key::MouseLeft;
        row = mr;
        col = mc;
        return;
      }
      if (upSinceClick) {
        long now = Ticks();
        if (now - lastClick < kDoubleClickTicks) doubleClick = true;
        lastClick = now;
        upSinceClick = false;
      }
      if (n != current || doubleClick) redraw = true;
      current = n;
      // The button is still down: nothing changes until the next report.
      if (!redraw) WaitForInput();
      continue;
    }
    key = (buttons & kButtonRight) ? key::MouseRight : key::MouseMiddle;
    row = mr;
    col = mc;
    return;
  }
}
