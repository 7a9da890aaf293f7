// Block copy, move and centre, and the block picture that follows the cursor.
#include "commands/block.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "console/system.h"
#include "console/console.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"

namespace {

// The screen cells of the block being dragged, saved when the drag starts,
// one row of blockImageWidth cells per block row. Cells of the block that
// were not on the form window when it was saved (scrolled off to the left or
// above the window) are not drawn with the picture.
CellBuffer blockImage;
std::vector<bool> blockImageShown;
int blockImageWidth = 0;

// The first screen row of the form window, below the menu lines.
constexpr int kPictureTop = 3;

// Snapshot cell, blank outside the grid.
uint8_t UndoCell(int row, int col) {
  if (row < 1 || row > kGridRows || col < 1 || col > kGridCols) return ' ';
  return form.UndoGrid[row][col];
}

// Writes one form cell, cut at the grid's edges.
void PutFormCell(int row, int col, uint8_t ch) {
  if (row < 1 || row > kGridRows || col < 1 || col > kGridCols) return;
  form.FormGrid[row][col] = ch;
}

}  // namespace

// Copies (0), moves (-1) or centres (-99) the source block, reading its text
// from the undo snapshot so that overlapping the source loses nothing.
void BlockPaste(int mode, int sourceTop, int sourceLeft, int destTop, int destLeft,
                int sourceBottom, int sourceRight) {
  int h = std::abs(sourceBottom - sourceTop) + 1;
  int w = std::abs(sourceRight - sourceLeft) + 1;
  if (sourceTop > sourceBottom) {
    std::swap(sourceTop, sourceBottom);
    destTop -= h - 1;
  }
  if (sourceLeft > sourceRight) {
    std::swap(sourceLeft, sourceRight);
    destLeft -= w - 1;
  }
  if (mode == -99) {
    sourceRight = std::min(sourceLeft + w - 1, form.FormCols);
    destLeft = (form.FormCols - w) / 2 + 1;
    destTop = sourceTop;
  }
  sourceTop = std::max(sourceTop, 1);
  destLeft = std::max(destLeft, 1);
  destTop = std::max(destTop, 1);
  if (mode != 0) {
    for (int r = sourceTop; r <= sourceBottom; ++r)
      for (int i = 0; i < w; ++i) PutFormCell(r, sourceLeft + i, ' ');
  }
  for (int k = 0; k < h; ++k) {
    int sr = sourceTop + k, dr = destTop + k;
    if (sr > form.FormRows || dr > form.FormRows) {
      ErrorBeep();
      return;
    }
    for (int i = 0; i < w; ++i) PutFormCell(dr, destLeft + i, UndoCell(sr, sourceLeft + i));
  }
}

// Saves the screen cells of the block anchored at (top, left) before it is dragged.
void SaveBlockImage(int top, int left, int rowExtent, int colExtent, int bottomLimit) {
  int bottom = top + rowExtent, right = left + colExtent;
  if (bottom < top) std::swap(top, bottom);
  if (right < left) std::swap(left, right);
  bottom = std::min(bottom, bottomLimit);
  right = std::min(right, kScreenCols);
  blockImage.clear();
  blockImageShown.clear();
  blockImageWidth = 0;
  if (bottom < top || right < left) return;
  blockImageWidth = right - left + 1;
  SaveRect(top, left, bottom, right, blockImage);
  // Only the cells that stood on the window belong to the picture.
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) blockImageShown.push_back(r >= kPictureTop && c >= 1);
}

// Draws the saved block picture with its anchor corner at (top, left).
void ShowBlockImage(int top, int left, int rowExtent, int colExtent, int bottomLimit) {
  if (blockImageWidth <= 0 || blockImage.empty()) return;
  int savedRows = (int)(blockImage.size() / blockImageWidth);
  int bottom = top + rowExtent;
  if (bottom < top) std::swap(top, bottom);
  top = std::max(top, kPictureTop);
  bottom = std::min(bottom, bottomLimit);
  int right = left + colExtent;
  if (right < left) std::swap(left, right);
  right = std::min(right, kScreenCols);
  int firstCell = 0, cols;
  if (left < 1) {
    // Cut on the left: the picture's first |left| cells are not drawn.
    firstCell = -left;
    left = 1;
    cols = std::min(blockImageWidth - firstCell, kScreenCols);
  } else {
    cols = std::min(right - left + 1, blockImageWidth);
  }
  // Never draw more of the picture than was saved.
  int rows = std::min(bottom - top + 1, savedRows);
  if (rows <= 0 || cols <= 0) return;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      size_t cell = (size_t)r * blockImageWidth + firstCell + c;
      if (!blockImageShown[cell]) continue;
      PutCells(top + r, left + c, top + r, left + c, 1, blockImage.data() + cell);
    }
}
