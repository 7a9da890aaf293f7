// Console services that write and read the screen model: text, row slices,
// cell rectangles, boxes, save and restore, clearing and the text cursor.
// Cells off the screen are skipped, so a write never leaves the model.
#include <algorithm>

#include "console/console.h"
#include "console/console_state.h"

using console_detail::CellIndex;
using console_detail::State;

namespace {

// Writes one character at a linear cell index; colour 255 keeps the attribute.
void PutChar(int index, int ch, int colour) {
  ScreenModel& s = State().screen;
  if (index < 0 || index >= s.rows * kScreenCols) return;
  uint16_t& cell = s.cells[index];
  uint16_t attr = colour == 255 ? (cell & 0xFF00) : static_cast<uint16_t>((colour & 0xFF) << 8);
  cell = static_cast<uint16_t>(attr | (ch & 0xFF));
  s.effects[index] = 0;
}

// Writes one character at a 1-based cell; off-screen cells are skipped.
void PutCharAt(int row, int col, int ch, int colour) {
  int index = CellIndex(row, col);
  if (index >= 0) PutChar(index, ch, colour);
}

// Sets only the attribute of a 1-based cell.
void PutAttrAt(int row, int col, int colour) {
  int index = CellIndex(row, col);
  if (index < 0) return;
  uint16_t& cell = State().screen.cells[index];
  cell = static_cast<uint16_t>((cell & 0x00FF) | ((colour & 0xFF) << 8));
}

// Linear cell index of a 1-based position, running on into the next rows.
int LinearIndex(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

// Hides the mouse pointer for the life of the object and shows it again.
struct PointerHidden {
  bool wasVisible = State().screen.pointerVisible;
  PointerHidden() { State().screen.pointerVisible = false; }
  ~PointerHidden() { State().screen.pointerVisible = wasVisible; }
};

// Border characters of one box style.
struct BoxStyleChars {
  int top, bottom, left, right, tl, tr, bl, br, bracketLeft, bracketRight;
};

// The border characters of a DrawBox style (any other value draws itself).
BoxStyleChars StyleChars(int style) {
  switch (style) {
    case 1: return {196, 196, 179, 179, 218, 191, 192, 217, 180, 195};
    case 2: return {205, 205, 186, 186, 201, 187, 200, 188, 185, 204};
    case 3: return {205, 205, 179, 179, 213, 184, 212, 190, 181, 198};
    case 4: return {196, 196, 186, 186, 214, 183, 211, 189, 180, 195};
    case 5: return {220, 223, 221, 222, 220, 220, 223, 223, 32, 32};
    case 6: return {223, 220, 219, 219, 219, 220, 223, 219, 32, 32};
    default: {
      int c = style & 0xFF;
      return {c, c, c, c, c, c, c, c, 32, 32};
    }
  }
}

}  // namespace

// Writes `text` from (row, col) on, continuing on the next rows; colour 255
// writes characters only.
void WriteText(int row, int col, int colour, std::string_view text) {
  if (text.empty()) return;
  PointerHidden hidden;
  int index = LinearIndex(row, col);
  for (unsigned char ch : text) PutChar(index++, ch, colour);
}

// The `length` characters on screen from (row, col) on (up to the last cell).
std::string ReadScreenText(int row, int col, int length) {
  const ScreenModel& s = State().screen;
  std::string out;
  int index = LinearIndex(row, col);
  for (int i = 0; i < length; ++i, ++index) {
    if (index < 0) continue;
    if (index >= s.rows * kScreenCols) break;
    out.push_back(static_cast<char>(s.cells[index] & 0xFF));
  }
  return out;
}

// Shows `rowCount` rows of a character array from the cursor position down:
// characters startColumn..startColumn+count-1 of each row, spaces past the
// row's end; unless `raw`, control and marker characters show as spaces.
void WriteRowSlice(const uint8_t* rows, int rowLength, int rowCount, int startColumn, int count,
                   int colour, int page, int raw) {
  const ScreenModel& s = State().screen;
  for (int r = 0; r < rowCount; ++r) {
    int index = LinearIndex(s.cursorRow + r, s.cursorCol);
    for (int i = 0; i < count; ++i) {
      int pos = startColumn + i;
      int ch = (pos < 1 || pos > rowLength || !rows) ? 32 : rows[static_cast<size_t>(r) * rowLength + pos - 1];
      if (!raw && ((ch >= 3 && ch <= 29 && ch != 16 && ch != 17) || (ch >= 224 && ch != 250))) ch = 32;
      PutChar(index + i, ch, colour);
    }
  }
}

// Copies a rectangle of cell words, taken from an array `rowWidth` cells
// wide, onto the screen.
void PutCells(int top, int left, int bottom, int right, int rowWidth, const uint16_t* cells) {
  if (!cells) return;
  PointerHidden hidden;
  ScreenModel& s = State().screen;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      int index = CellIndex(r, c);
      if (index < 0) continue;
      s.cells[index] = cells[static_cast<size_t>(r - top) * rowWidth + (c - left)];
      s.effects[index] = 0;
    }
}

// Draws a framed box: top and left edges in the border colour, bottom and
// right edges in the fill colour, an optional fill and a centred title.
void DrawBox(std::string_view title, int fill, int top, int left, int bottom, int right, int style,
             int borderColour, int fillColour, int titleColour, int page) {
  auto& st = State();
  if (fillColour != 0) st.lastFillColour = fillColour;
  else fillColour = st.lastFillColour != 0 ? st.lastFillColour : borderColour;
  if (titleColour == 0) titleColour = borderColour;
  if (bottom < top) return;

  if (style == 255) {
    for (int c = left; c <= right; ++c) PutAttrAt(top, c, c == right && c != left ? fillColour : borderColour);
    for (int r = top + 1; r < bottom; ++r) {
      PutAttrAt(r, left, borderColour);
      if (fill != 0)
        for (int c = left + 1; c < right; ++c) PutAttrAt(r, c, fillColour);
      if (right != left) PutAttrAt(r, right, fillColour);
    }
    if (bottom > top) {
      PutAttrAt(bottom, left, borderColour);
      for (int c = left + 1; c <= right; ++c) PutAttrAt(bottom, c, fillColour);
    }
    return;
  }

  BoxStyleChars b = StyleChars(style);
  PutCharAt(top, left, b.tl, borderColour);
  for (int c = left + 1; c < right; ++c) PutCharAt(top, c, b.top, borderColour);
  PutCharAt(top, right, b.tr, fillColour);
  for (int r = top + 1; r < bottom; ++r) {
    PutCharAt(r, left, b.left, borderColour);
    if (fill != 0)
      for (int c = left + 1; c < right; ++c) PutCharAt(r, c, fill, fillColour);
    PutCharAt(r, right, b.right, fillColour);
  }
  if (bottom > top) {
    PutCharAt(bottom, left, b.bl, borderColour);
    for (int c = left + 1; c < right; ++c) PutCharAt(bottom, c, b.bottom, fillColour);
    PutCharAt(bottom, right, b.br, fillColour);
  }

  int inner = right - left - 1;
  if (!title.empty() && inner > 0) {
    int len = static_cast<int>(title.size());
    int index = LinearIndex(top, left + std::max(0, inner / 2 - len / 2));
    PutChar(index++, b.bracketLeft, borderColour);
    for (unsigned char ch : title) PutChar(index++, ch, titleColour);
    PutChar(index, b.bracketRight, borderColour);
  }
}

// Copies the cells of a rectangle into `buffer`, row by row.
void SaveRect(int top, int left, int bottom, int right, CellBuffer& buffer) {
  buffer.clear();
  if (bottom < top || right < left) return;
  PointerHidden hidden;
  const ScreenModel& s = State().screen;
  buffer.reserve(static_cast<size_t>(bottom - top + 1) * (right - left + 1));
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      int index = CellIndex(r, c);
      buffer.push_back(index >= 0 ? s.cells[index] : 0x0720);
    }
}

// Puts a cell buffer back onto a rectangle. The word 0x001A starts a run
// (count, cell); a count outside 1..80, or the buffer running out, ends the
// restore there. A run is cut at the end of its row.
void RestoreRect(int top, int left, int bottom, int right, const uint16_t* buffer, size_t words) {
  if (!buffer) return;
  PointerHidden hidden;
  ScreenModel& s = State().screen;
  size_t i = 0;
  for (int r = top; r <= bottom; ++r) {
    int c = left;
    while (c <= right) {
      if (i >= words) return;
      uint16_t word = buffer[i++];
      int copies = 1;
      if (word == 0x001A) {
        if (i + 2 > words) return;
        copies = buffer[i++];
        if (copies < 1 || copies > 80) return;
        word = buffer[i++];
      }
      for (int k = 0; k < copies && c <= right; ++k, ++c) {
        int index = CellIndex(r, c);
        if (index < 0) continue;
        s.cells[index] = word;
        s.effects[index] = 0;
      }
    }
  }
}

// Chooses bright backgrounds (on != 0) or blinking for attribute bit 7.
void SetBrightBackground(int on) {
  if (VideoAdapter() <= 2) return;
  State().screen.brightBackground = on != 0;
}

// Clears the whole screen to blanks in `colour`.
void ClearScreen(int colour) {
  ScreenModel& s = State().screen;
  for (int i = 0; i < s.rows * kScreenCols; ++i) s.cells[i] = static_cast<uint16_t>(((colour & 0xFF) << 8) | 32);
  std::fill(s.effects, s.effects + s.rows * kScreenCols, uint8_t{0});
}

// Gives a cell the text effects `effects` (kEffect* bits); off-screen cells
// are skipped.
void SetCellEffects(int row, int col, int effects) {
  int index = CellIndex(row, col);
  if (index >= 0) State().screen.effects[index] = static_cast<uint8_t>(effects & 7);
}

// Puts the text cursor on a cell.
void LocateCursor(int row, int col) {
  State().screen.cursorRow = row;
  State().screen.cursorCol = col;
}

// Shows or hides the text cursor.
void ShowCursor(bool visible) { State().screen.cursorVisible = visible; }

// Sets the cursor shape as the scan lines it covers.
void SetCursorShape(int startLine, int endLine) {
  State().screen.cursorStart = startLine;
  State().screen.cursorEnd = endLine;
}

// The cursor shape as the scan lines it covers.
void GetCursorShape(int& startLine, int& endLine) {
  startLine = State().screen.cursorStart;
  endLine = State().screen.cursorEnd;
}
