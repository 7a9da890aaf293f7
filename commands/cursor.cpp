// Cursor movement, the form window, and the marking loop shared by the
// editor, the block commands and fill-out mode.
#include "commands/cursor.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/keycode.h"
#include "commands/screen_frame.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "commands/block.h"
#include "commands/drawing.h"
#include "model/program_state.h"

namespace {
// The form's rows and columns, never below 1 (a plain-text load of empty
// lines can leave a form of zero columns).
int Rows() { return std::max(form.FormRows, 1); }
int Cols() { return std::max(form.FormCols, 1); }

// Left scroll step of Left, Shift-Tab and Ctrl-Left: after the column moved
// left, a cursor on screen column 1 scrolls the window by `step`.
void ScrollLeftAtEdge(int step) {
  ClampWorking();
  if (win.NextScreenCol == 1 && win.NextLeftCol > 1) win.NextLeftCol -= step;
}
}  // namespace

// Blanks screen columns FormCols + 1..80 of the window rows.
void BlankRightOfForm() {
  if (form.FormCols >= kScreenCols) return;
  int from = std::max(form.FormCols, 0) + 1;
  std::string blanks(kScreenCols - from + 1, ' ');
  for (int r = win.WindowTop; r <= win.WindowBottom; ++r)
    WriteText(r, from, ed.NormalColour, blanks);
}

// Copies the committed cursor and window into the working set.
void CopyCursorToWorking() {
  win.NextTopRow = win.TopRow;
  win.NextLeftCol = win.LeftCol;
  win.NextScreenRow = win.ScreenRow;
  win.NextScreenCol = win.ScreenCol;
  win.NextRow = win.CursorRow;
  win.NextCol = win.CursorCol;
}

// Changes the working cursor and window for one KeyCode.
void CursorKeys(int key) {
  switch (key) {
    case key::Home:
      win.NextScreenCol = 1;
      win.NextLeftCol = 1;
      break;
    case key::End:
      win.NextScreenCol = 80;
      win.NextLeftCol = form.FormCols - 79;
      break;
    case key::Left:
      win.NextScreenCol -= 1;
      ScrollLeftAtEdge(1);
      break;
    case key::ShiftTab:
    case key::CtrlLeft:
      win.NextScreenCol -= 5;
      ScrollLeftAtEdge(5);
      break;
    case key::Right:
      if (form.FormCols > 80 && win.NextScreenCol >= 80) {
        if (win.NextLeftCol + 79 <= form.FormCols) win.NextLeftCol += 1;
      } else {
        win.NextScreenCol += 1;
      }
      break;
    case key::Tab:
    case -key::Tab:
    case key::CtrlRight:
      win.NextScreenCol += 5;
      ClampWorking();
      if (win.NextScreenCol >= 80) win.NextLeftCol += 5;
      break;
    case key::Up:
      if (win.NextScreenRow > win.WindowTop)
        win.NextScreenRow -= 1;
      else
        win.NextTopRow -= 1;
      break;
    case key::Down:
      if (win.NextRow < form.FormRows) {
        if (win.NextScreenRow < win.WindowBottom) {
          win.NextScreenRow += 1;
        } else {
          win.NextTopRow += 1;
          if (win.NextTopRow + win.WindowHeight > form.FormRows)
            win.NextTopRow = form.FormRows + 1 - win.WindowHeight;
        }
      }
      break;
    case key::PgUp:
      if (win.NextTopRow - win.WindowHeight > 0) {
        win.NextTopRow -= win.WindowHeight;
      } else {
        win.NextTopRow = 1;
        win.NextScreenRow = win.WindowTop;
      }
      break;
    case key::PgDn:
      if (win.NextTopRow + 2 * win.WindowHeight < form.FormRows) {
        win.NextTopRow += win.WindowHeight;
      } else {
        win.NextTopRow = form.FormRows + 1 - win.WindowHeight;
        win.NextScreenRow = win.WindowBottom;
      }
      break;
    default:
      break;
  }
}

// Brings the working screen position back into the window, scrolling the
// working window by one where it left it, and recomputes NextRow, NextCol.
void ClampWorking() {
  if (win.NextScreenCol > 80 && form.FormCols > 80) {
    win.NextLeftCol += 1;
    win.NextScreenCol = 80;
  } else if (win.NextScreenCol > form.FormCols) {
    win.NextScreenCol = Cols();
  }
  if (win.NextScreenCol < 1) {
    win.NextLeftCol -= 1;
    win.NextScreenCol = 1;
  }
  win.NextLeftCol = std::max(win.NextLeftCol, 1);
  if (win.NextScreenRow < win.WindowTop) {
    win.NextTopRow -= 1;
    win.NextScreenRow = win.WindowTop;
  } else if (win.NextScreenRow > win.WindowBottom) {
    if (win.MarkingActive && win.NextTopRow + win.WindowHeight <= form.FormRows)
      win.NextTopRow += 1;
    win.NextScreenRow = win.WindowBottom;
  }
  win.NextTopRow = Clamp(win.NextTopRow, 1, Rows());
  win.NextRow = win.NextTopRow + win.NextScreenRow - win.WindowTop;
  win.NextCol = win.NextLeftCol + win.NextScreenCol - 1;
}

// Keeps the working window within the form's width and the working cell
// within the form.
void ClampHorizontal() {
  win.NextLeftCol = std::min(win.NextLeftCol, form.FormCols - 79);
  win.NextLeftCol = std::max(win.NextLeftCol, 1);
  win.NextCol = Clamp(win.NextCol, 1, Cols());
  win.NextRow = Clamp(win.NextRow, 1, Rows());
}

// Takes the working set as the committed cursor and window (not while a
// block is being marked).
void CommitCursor() {
  if (win.MarkingActive) return;
  int previousRow = win.CursorRow;
  win.TopRow = win.NextTopRow;
  win.LeftCol = win.NextLeftCol;
  win.ScreenRow = win.NextScreenRow;
  win.ScreenCol = Clamp(Clamp(win.NextScreenCol, 1, Cols()), 1, 80);
  if (win.ScreenRow - win.WindowTop + win.TopRow > form.FormRows)
    win.ScreenRow = previousRow - win.TopRow + win.WindowTop + 1;
  win.ScreenRow = Clamp(win.ScreenRow, win.WindowTop, win.WindowBottom);
  win.TopRow = Clamp(win.TopRow, 1, Rows());
  win.CursorRow = win.TopRow + win.ScreenRow - win.WindowTop;
  win.CursorCol = win.LeftCol + win.ScreenCol - 1;
  win.CursorCol = Clamp(win.CursorCol, 1, Cols());
  if (win.CursorRow > Rows() || win.CursorRow < 1) {
    // Keep the cursor's screen row on the row it stands for.
    win.CursorRow = Clamp(win.CursorRow, 1, Rows());
    win.ScreenRow = win.CursorRow - win.TopRow + win.WindowTop;
  }
}

// Shows WindowHeight form rows from topRow and 80 columns from leftCol in
// the window; blanks the window rows below a form that ends early.
void DrawFormWindow(int raw, int& topRow, int& leftCol) {
  ShowCursor(false);
  LocateCursor(win.WindowTop, 1);
  topRow = Clamp(topRow, 1, Rows());
  int shown = win.WindowHeight;
  if (form.FormRows + 1 - topRow < shown) {
    shown = std::max(form.FormRows + 1 - topRow, 0);
    std::string blanks(kScreenCols, ' ');
    for (int r = win.WindowTop + shown; r <= win.WindowBottom; ++r)
      WriteText(r, 1, ed.NormalColour, blanks);
  }
  leftCol = std::max(leftCol, 1);
  int count = std::min(kScreenCols, form.FormCols);
  shown = std::min(shown, win.WindowBottom - win.WindowTop + 1);
  if (shown <= 0 || count <= 0) return;
  LocateCursor(win.WindowTop, 1);
  // Grid rows keep element 0 unused, so form column c is position c + 1.
  WriteRowSlice(form.FormGrid[topRow].data(), static_cast<int>(form.FormGrid[topRow].size()),
                shown, leftCol + 1, count, ed.NormalColour, -1, raw);
}

// Waits until no mouse button is held; keys typed meanwhile stay pending.
void DrainKeys() { WaitButtonsReleased(); }

namespace {
// True for the KeyCodes that end the marking loop's read.
bool EndsRead(int code) {
  return code < 0 || code == key::Enter || code == key::Esc || code == key::MouseLeft ||
         code == key::MouseRight || code == key::Tab;
}

// Reads until a key the marking loop acts on, or (with mouseFlag) until the
// pointer leaves the working cell, which it then takes. With the mouse, a
// left press that is held drags the working corner along with the pointer
// and accepts where the button is let go, so marking by press, drag and
// release works like moving the pointer and clicking.
int ReadMarkingKey(bool mouseFlag, bool& dragging) {
  for (;;) {
    int row = win.NextScreenRow, col = win.NextScreenCol;
    int code = PollKey(row, col);
    bool mouse = mouseFlag && MousePresent();
    bool moved = row != win.NextScreenRow || col != win.NextScreenCol;
    if (mouse && code == key::MouseLeft) {
      dragging = true;
      if (!moved) {
        WaitForInput();
        continue;
      }
    } else if (mouse && dragging && code == 0) {
      dragging = false;
      return key::MouseLeft;
    } else if (EndsRead(code)) {
      dragging = false;
      return code;
    }
    if (mouse && moved) {
      win.NextScreenRow = row;
      win.NextScreenCol = col;
      return 0;
    }
    WaitForInput();
  }
}
}  // namespace

// Moves a working cursor by keys (and the mouse with mouseFlag) until the
// user accepts (13) or cancels (27), previewing the area being marked.
void MarkingLoop(bool mouseFlag, int& key, int boxStyle, const std::string& boxChars, int kind,
                 int extentRows, int extentCols, int drawChar, int hiliteChar, bool dragFlag,
                 bool frameFlag) {
  win.ScreenRow = Clamp(win.ScreenRow, 1, win.WindowBottom);
  CopyCursorToWorking();
  MouseMoveTo(win.ScreenRow, win.ScreenCol);
  ClampWorking();

  int raw = hiliteChar == 255 ? 0 : -1;
  bool dragging = false;
  for (bool first = true;; first = false) {
    int top = win.NextTopRow, left = win.NextLeftCol;
    DrawFormWindow(raw, top, left);
    BlankRightOfForm();
    if (first) {
      if (dragFlag) SaveBlockImage(win.ScreenRow, win.ScreenCol, extentRows, extentCols, win.WindowBottom);
      MouseLimits(win.WindowTop - 1, 1, win.WindowBottom + 1, 80);
      WriteText(win.ScreenRow, win.ScreenCol, 240, std::string(1, static_cast<char>(hiliteChar)));
      DrainKeys();
    } else {
      if (dragFlag)
        ShowBlockImage(win.NextScreenRow, win.NextScreenCol, extentRows, extentCols, win.WindowBottom);
      if (kind != 0)
        PreviewFrame(boxStyle, kind, boxChars, win.WindowTop, win.WindowBottom,
                     win.TopRow - win.NextTopRow, win.LeftCol - win.NextLeftCol, win.ScreenRow,
                     win.ScreenCol, win.NextScreenRow, win.NextScreenCol, ed.NormalColour);
    }
    if (frameFlag)
      PreviewFrame(250, 0, boxChars, win.WindowTop, win.WindowBottom, win.TopRow - win.NextTopRow,
                   win.LeftCol - win.NextLeftCol, win.ScreenRow, win.ScreenCol, win.NextScreenRow,
                   win.NextScreenCol, ed.NormalColour);
    WriteStatusRow(win.NextRow, win.NextCol);
    LocateCursor(win.NextScreenRow, win.NextScreenCol);
    ShowCursor(true);

    key = ReadMarkingKey(mouseFlag, dragging);
    if (hiliteChar == 255 && (key == key::Tab || key == key::ShiftTab || key == key::CtrlF9)) return;
    if (key == key::Enter || key == key::MouseLeft) {
      key = key::Enter;
      return;
    }
    if (key == key::Esc || key == key::MouseRight) {
      key = key::Esc;
      return;
    }
    CursorKeys(key);
    ClampWorking();
    if (mouseFlag) MouseMoveTo(win.NextScreenRow, win.NextScreenCol);
    ClampHorizontal();
    CommitCursor();
    if (drawChar != 0 && win.NextRow >= 1 && win.NextRow <= kGridRows && win.NextCol >= 1 &&
        win.NextCol <= kGridCols)
      form.FormGrid[win.NextRow][win.NextCol] = static_cast<uint8_t>(drawChar);
  }
}
