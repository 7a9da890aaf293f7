// Line and box drawing into the form grid with automatic junctions.
#include "commands/drawing.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "console/system.h"
#include "console/console.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"

namespace {

// Styles 1..5 as 12 codes each (position 1..12 of a style string).
constexpr unsigned char kStyles[5][12] = {
    {218, 196, 191, 179, 192, 196, 217, 195, 194, 193, 180, 197},
    {201, 205, 187, 186, 200, 205, 188, 204, 203, 202, 185, 206},
    {213, 205, 184, 179, 212, 205, 190, 198, 209, 207, 181, 216},
    {214, 196, 183, 186, 211, 196, 189, 199, 210, 208, 182, 215},
    {220, 220, 220, 221, 223, 223, 223, 220, 220, 220, 222, 222},
};

// Neighbour classes: BoxChars positions in the order the rules look them up.
constexpr std::initializer_list<int> kHorizontalDownSet = {1, 3, 9, 8, 11, 12, 4};
constexpr std::initializer_list<int> kHorizontalUpSet = {8, 11, 12, 5, 7, 10, 4};
constexpr std::initializer_list<int> kHorizontalSideSet = {1, 3, 9, 8, 11, 12, 5, 7, 10, 2};
constexpr std::initializer_list<int> kVerticalRightArmSet = {9, 12, 10, 8, 1, 2, 5};
constexpr std::initializer_list<int> kVerticalLeftArmSet = {11, 9, 12, 10, 7, 2, 3};
constexpr std::initializer_list<int> kVerticalDownSet = {1, 3, 8, 11, 9, 12, 4};
constexpr std::initializer_list<int> kVerticalUpSet = {8, 11, 9, 12, 10, 7, 5, 4};

// The current style's characters; falls back to the table when unset.
const std::string& CurrentChars() {
  if (ed.BoxChars.size() != 12) ed.BoxChars = BoxStyleChars(ed.BoxStyle);
  return ed.BoxChars;
}

// Character at BoxChars position `pos` (1..12).
uint8_t Pos(int pos) { return (uint8_t)CurrentChars()[pos - 1]; }

// 1-based index of the first position in `set` whose character is `ch`, 0 if none.
int Classify(uint8_t ch, std::initializer_list<int> set) {
  int index = 1;
  for (int pos : set) {
    if (Pos(pos) == ch) return index;
    ++index;
  }
  return 0;
}

// Class of the form cell (row, col); cells outside the form hold no line.
int Neighbour(int row, int col, std::initializer_list<int> set) {
  if (row < 1 || row > form.FormRows || col < 1 || col > form.FormCols) return 0;
  if (row > kGridRows || col > kGridCols) return 0;
  return Classify(form.FormGrid[row][col], set);
}

// Writes one cell, cut at the grid's edges.
void Put(int row, int col, uint8_t ch) {
  if (row < 1 || row > kGridRows || col < 1 || col > kGridCols) return;
  form.FormGrid[row][col] = ch;
}

}  // namespace

// The 12 characters of style 1..6 (style 6 is the full block throughout).
std::string BoxStyleChars(int style) {
  if (style < 1 || style > 6) style = 1;
  if (style == 6) return std::string(12, (char)219);
  return std::string(reinterpret_cast<const char*>(kStyles[style - 1]), 12);
}

// Next line style, 1 after 6, and the current characters with it.
void CycleBoxStyle(int& style) {
  style = (style >= 6 || style < 1) ? 1 : style + 1;
  ed.BoxChars = BoxStyleChars(style);
}

// One horizontal line whose cells join the lines above, below and beside it.
void DrawHorizontalLine(int row, int col1, int col2) {
  if (col1 > col2) std::swap(col1, col2);
  for (int col = col1; col <= col2; ++col) {
    int above = row > 1 ? Neighbour(row - 1, col, kHorizontalDownSet) : 0;
    int below = row < form.FormRows ? Neighbour(row + 1, col, kHorizontalUpSet) : 0;
    int left = col > 1 ? Neighbour(row, col - 1, kHorizontalSideSet) : 0;
    int right = col < form.FormCols ? Neighbour(row, col + 1, kHorizontalSideSet) : 0;
    int pos = 2;
    if (above > 0 && below > 0) {
      if (col == col2) pos = right > 0 ? 12 : 11;
      else pos = (left > 0 && left != 5) ? 12 : 8;
    } else if (above > 0) {
      pos = 10;
      if (col == col1 && left == 0) pos = 5;
      else if (col == col2 && right == 0) pos = 7;
    } else if (below > 0) {
      pos = 9;
      if (col == col1 && (left == 0 || left == 5)) pos = 1;
      else if (col == col2 && right == 0) pos = 3;
    }
    Put(row, col, Pos(pos));
  }
}

// One vertical line whose cells join the lines beside, above and below it.
void DrawVerticalLine(int r1, int col, int r2) {
  if (r1 > r2) std::swap(r1, r2);
  for (int r = r1; r <= r2; ++r) {
    int left = col > 1 ? Neighbour(r, col - 1, kVerticalRightArmSet) : 0;
    int right = col < form.FormCols ? Neighbour(r, col + 1, kVerticalLeftArmSet) : 0;
    int above = r > 1 ? Neighbour(r - 1, col, kVerticalDownSet) : 0;
    int below = r < form.FormRows ? Neighbour(r + 1, col, kVerticalUpSet) : 0;
    int pos = 4;
    if (left > 0 && right > 0) {
      pos = 12;
      if (r == r2) {
        if (below == 0) pos = above == 0 ? 2 : 10;
      } else if (above == 0) {
        pos = 9;
      }
    } else if (left > 0) {
      pos = 11;
      if (r == r1) {
        if (above == 0) pos = 3;
      } else if (r == r2) {
        if (below == 0) pos = 7;
      } else if (above == 0) {
        pos = 3;
      }
    } else if (right > 0) {
      pos = 8;
      if (r == r1) {
        if (above == 0) pos = 1;
      } else if (r == r2) {
        if (below == 0) pos = 5;
      } else if (above == 0) {
        pos = 1;
      }
    }
    Put(r, col, Pos(pos));
  }
}

// A plain rectangle outline in the current style, written over what is there.
void DrawBoxOutline(int r1, int col1, int r2, int col2) {
  if (r1 > r2) std::swap(r1, r2);
  if (col1 > col2) std::swap(col1, col2);
  if (col2 < 2) col2 = 2;
  int w = std::max(2, col2 - col1 + 1);
  for (int r = r1; r <= r2; ++r) {
    if (r == r1 || r == r2) {
      int corner1 = r == r1 ? 1 : 5, edge = r == r1 ? 2 : 6, corner2 = r == r1 ? 3 : 7;
      Put(r, col1, Pos(corner1));
      for (int i = 1; i <= w - 2; ++i) Put(r, col1 + i, Pos(edge));
      Put(r, col1 + w - 1, Pos(corner2));
    } else {
      Put(r, col1, Pos(4));
      Put(r, col2, Pos(Pos(1) == 220 ? 12 : 4));
    }
  }
}

// A table of vertical lines every (width / columns) cells and horizontal
// lines every blankRows + 1 rows; col2 becomes the last vertical drawn.
// A columns count that leaves no room between two lines is refused.
void DrawGrid(int columns, int blankRows, int r1, int col1, int r2, int& col2) {
  if (col1 > col2) std::swap(col1, col2);
  if (r1 > r2) std::swap(r1, r2);
  if (columns > 0) {
    int step = (col2 - col1) / columns;
    if (step <= 0) {
      ErrorBeep();
      return;
    }
    int last = col1;
    for (int x = col1; x <= col2; x += step) {
      DrawVerticalLine(r1, x, r2);
      last = x;
    }
    if (last < col2) col2 = last;
  }
  if (blankRows > 0) {
    for (int y = r1; y <= r2; y += blankRows + 1) DrawHorizontalLine(y, col1, col2);
    DrawHorizontalLine(r2, col1, col2);
  }
}

// One character over the whole rectangle; 69 (the erase command's E) writes blanks.
void FillArea(int r1, int col1, int r2, int col2, int code) {
  if (code == 69) code = 32;
  if (r1 > r2) std::swap(r1, r2);
  if (col1 > col2) std::swap(col1, col2);
  for (int r = r1; r <= r2; ++r)
    for (int c = col1; c <= col2; ++c) Put(r, c, (uint8_t)code);
}

// The on-screen frame over the area being marked, by the pending command's kind.
void PreviewFrame(int styleNumber, int kind, const std::string& boxChars, int windowTop,
                  int windowBottom, int rowShift, int colShift, int anchorRow, int anchorCol,
                  int cursorRow, int cursorCol, int colour) {
  auto at = [&](int pos) { return boxChars.size() >= 12 ? (uint8_t)boxChars[pos - 1] : 32; };
  int top = anchorRow + rowShift, left = anchorCol + colShift;
  int bottom = cursorRow, right = cursorCol;
  int border = styleNumber == 6 ? 219 : styleNumber;
  int fill = 0;
  if (kind == 1 || kind == 2 || kind == 4) {
    if (top == bottom) border = fill = at(2);
    else if (left == right) border = fill = at(4);
  } else if (kind == 5) {
    bottom = top;
    border = fill = 250;
  } else if (kind >= 176 && kind <= 178) {
    border = fill = kind;
  } else if (kind == 69) {
    border = fill = 32;
  }
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  left = std::max(left, 1);
  top = std::max(top, windowTop);
  bottom = std::min(bottom, windowBottom);
  DrawBox("", fill, top, left, bottom, right, border, colour, colour, 0);
}

// The draw command over a marked area: a line along one row or column,
// otherwise a box whose edges then join what they meet (not for style 5).
void DrawMarkedArea(int startRow, int startCol, int endRow, int endCol) {
  if (startRow == endRow) {
    DrawHorizontalLine(startRow, startCol, endCol);
  } else if (startCol == endCol) {
    DrawVerticalLine(startRow, startCol, endRow);
  } else {
    DrawBoxOutline(startRow, startCol, endRow, endCol);
    if (Pos(1) != 220) {
      DrawHorizontalLine(startRow, startCol, endCol);
      DrawHorizontalLine(endRow, startCol, endCol);
      DrawVerticalLine(startRow, startCol, endRow);
      DrawVerticalLine(startRow, endCol, endRow);
    }
  }
}
