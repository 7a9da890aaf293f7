// Big text and the character chooser.
#include "commands/big_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"

BigTextState bigText;

namespace {

constexpr int kTableColour = 15;
constexpr int kPromptColour = 112;
constexpr int kTableLeft = 6, kTableRight = 75;    // screen columns of the table image
constexpr int kFirstCellRow = 4, kLastCellRow = 24;
constexpr int kFirstCellCol = 18, kLastCellCol = 63;
constexpr int kCancel = key::EscCommand;

// Typing area of big text: letters start at this row offset, in ten places.
constexpr int kTypingRowOffset = 6;
constexpr int kLetterAdvance = 8, kLastLetterOffset = 72;
constexpr int kFirstCopiedScreenRow = 7, kCopiedRows = 8;

// The codes of the table's character rows, screen rows 4, 6, ..., 24.
std::array<std::array<int, 16>, 11> TableCodes() {
  std::array<std::array<int, 16>, 11> rows = {{
      {218, 196, 194, 191, 201, 205, 203, 187, 213, 209, 203, 184, 214, 194, 210, 183},
      {195, 198, 181, 180, 204, 199, 182, 185, 219, 220, 223, 176, 177, 178, 1, 2},
      {179, 197, 216, 179, 186, 206, 215, 186, 221, 222, 254, 7, 16, 17, 30, 31},
      {192, 196, 193, 217, 200, 205, 202, 188, 212, 207, 202, 190, 211, 193, 208, 189},
  }};
  const int starts[] = {1, 17, 128, 144, 160, 224, 240};
  for (int r = 0; r < 7; ++r)
    for (int i = 0; i < 16; ++i) rows[4 + r][i] = starts[r] + i;
  rows[5][15] = 127;  // 17 to 31, then 127
  return rows;
}

// One character as a one-byte string.
std::string Char(int code) { return std::string(1, static_cast<char>(code)); }

// A table row: `left`, 68 times `middle`, `right`.
std::string FrameRow(int left, int middle, int right) {
  return Char(left) + std::string(68, static_cast<char>(middle)) + Char(right);
}

// Paints the 70 x 25 character table at screen columns 6..75.
void PaintCharTableImage() {
  WriteText(1, kTableLeft, kTableColour, FrameRow(201, 205, 187));
  WriteText(25, kTableLeft, kTableColour, FrameRow(200, 205, 188));
  for (int r = 2; r <= 24; ++r) WriteText(r, kTableLeft, kTableColour, FrameRow(186, ' ', 186));
  WriteText(3, kTableLeft, kTableColour, FrameRow(199, 196, 182));
  std::string help = "Cursor keys = Find it, " + Char(17) + Char(196) + Char(217) +
                     " = Accept it, Esc = Cancel " + Char(179) + "   " + Char(179) + " Asc:";
  WriteText(2, kTableLeft + 1, kTableColour, help);
  auto codes = TableCodes();
  for (int r = 0; r < 11; ++r)
    for (int i = 0; i < 16; ++i)
      WriteText(kFirstCellRow + 2 * r, kFirstCellCol + 3 * i, kTableColour, Char(codes[r][i]));
}

// The instruction text and the group labels written over the table.
void PaintChooserNotes() {
  WriteText(8, 48, kTableColour, "    ");
  WriteText(12, 15, kTableColour, "Press the cursor pad keys to highlight a character,");
  WriteText(14, 15, kTableColour, "then press <cr>.  Or click the left mouse button on it.");
  for (int r : {11, 15, 21}) WriteText(r, 7, kTableColour, std::string(68, '\xC4'));
  WriteText(16, 7, kTableColour, "Fonts");
  WriteText(18, 7, kTableColour, "required");
  WriteText(20, 7, kTableColour, "for these.");
  WriteText(22, 7, kTableColour, "Font IDs");
  WriteText(24, 7, kTableColour, "...Avoid");
}

// Moves the position onto the nearest table cell up and left of it, inside the table.
void SnapChooserPosition(int& row, int& col) {
  while (col % 3 != 0) --col;
  while (row % 2 != 0) --row;
  row = std::clamp(row, kFirstCellRow, kLastCellRow);
  col = std::clamp(col, kFirstCellCol, kLastCellCol);
}

// The code of the character shown at a screen cell.
int ScreenCode(int row, int col) { return static_cast<unsigned char>(ReadScreenText(row, col, 1)[0]); }

// Shows the highlighted character and its code on the title row.
void ShowChosenCode(int code) {
  std::string text = Char(code) + " " + Char(179) + " Asc: " + std::to_string(code) + "  ";
  WriteText(2, 62, kTableColour, text.substr(0, 13));
}

// The 8 bitmap rows of `code`: the 8 x 8 set below 128, its upper half above.
const uint8_t* Glyph(int code) {
  static const std::vector<uint8_t> lower = RomFont(8);
  static const std::vector<uint8_t> all = RomFont8All();
  code &= 255;
  if (code < 128 && lower.size() >= 128 * 8) return &lower[code * 8];
  if (all.size() >= 256 * 8) return &all[code * 8];
  static const uint8_t blank[8] = {};
  return blank;
}

// Draws `code` as a 7 x 8 big letter below and right of (rowOffset, colOffset).
void DrawBigLetter(int code, int rowOffset, int colOffset) {
  const uint8_t* bits = Glyph(code);
  for (int i = 1; i <= 8; ++i) {
    std::string line;
    for (int j = 1; j <= 7; ++j)
      line += (bits[i - 1] & (0x80 >> (j - 1))) ? Char(bigText.BigChar) : std::string(" ");
    WriteText(rowOffset + i, colOffset + 1, ed.NormalColour, line);
  }
}

// Draws the letters e, g and . in the sample place at the right.
void DrawSample() {
  int colOffset = 57;
  for (int code : {'e', 'g', '.'}) {
    DrawBigLetter(code, 13, colOffset);
    colOffset = std::min(colOffset + kLetterAdvance, kLastLetterOffset);
  }
}

// A bar of code 240 across the screen with `title` centred in it.
void DrawTitleBar(int row, const std::string& title) {
  WriteText(row, 1, ed.NormalColour, std::string(80, '\xF0'));
  WriteText(row, (80 - static_cast<int>(title.size())) / 2 + 1, ed.NormalColour, title);
}

// Copies screen rows 7..14 up to their last non-blank character into the form.
void CopyBigTextToForm(int formRow, int formColumn) {
  for (int k = 0; k < kCopiedRows && formRow + k <= form.FormRows; ++k) {
    if (formRow + k < 1) continue;
    std::string text = ReadScreenText(kFirstCopiedScreenRow + k, 1, 80);
    size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) continue;
    text.resize(last + 1);
    if (formColumn < 1) {  // a column left of the form loses what falls before column 1
      if (static_cast<int>(text.size()) <= 1 - formColumn) continue;
      text.erase(0, 1 - formColumn);
      PutGridText(form.FormGrid, formRow + k, 1, text);
    } else {
      PutGridText(form.FormGrid, formRow + k, formColumn, text);
    }
  }
}

}  // namespace

// Ctrl-B: big text at the editor's cursor.
void BigTextCommand() { BigText(win.CursorRow, win.CursorCol); }

// Lets the user type a word in big letters and copies it into the form on Enter.
void BigText(int formRow, int formColumn) {
  if (bigText.BigChar == 0) bigText.BigChar = 219;
  for (int r = 4; r <= 22; ++r) WriteText(r, 1, ed.NormalColour, std::string(80, ' '));
  DrawTitleBar(4, "Big!  Font");
  DrawTitleBar(22, " F1 = Change Font Style   <cr> = Done  <Esc> = Cancel ");
  WriteText(18, 4, kPromptColour, " Begin typing now.   Enter up to 8 characters. ");
  DrawSample();

  int colOffset = 0;
  // The letter of each place typed so far, redrawn when F1 changes the character.
  std::vector<int> places;
  for (;;) {
    LocateCursor(kTypingRowOffset + 1, colOffset + 1);
    ShowCursor(true);
    int row = 0, col = 0;
    int k = WaitKey(row, col);
    if (k >= 32 && k <= 255) {
      DrawBigLetter(k, kTypingRowOffset, colOffset);
      const size_t place = static_cast<size_t>(colOffset / kLetterAdvance);
      places.resize(std::max(places.size(), place + 1), ' ');
      places[place] = k;
      colOffset = std::min(colOffset + kLetterAdvance, kLastLetterOffset);
    } else if (k == key::Backspace) {
      if (colOffset >= kLetterAdvance) {
        colOffset -= kLetterAdvance;
        DrawBigLetter(' ', kTypingRowOffset, colOffset);
        places.resize(static_cast<size_t>(colOffset / kLetterAdvance));
      }
    } else if (k == key::F1) {
      CellBuffer saved;
      int rows = Screen().rows;
      SaveRect(1, 1, rows, 80, saved);
      int chosen = CharacterChooser();
      if (chosen != kCancel) bigText.BigChar = chosen;
      RestoreRect(1, 1, rows, 80, saved);
      DrawSample();
      for (size_t i = 0; i < places.size(); ++i)
        DrawBigLetter(places[i], kTypingRowOffset, static_cast<int>(i) * kLetterAdvance);
    } else if (k == key::Enter) {
      CopyBigTextToForm(formRow, formColumn);
      return;
    } else if (k == key::Esc) {
      return;
    }
  }
}

// Shows the character table and returns the code picked, or -27 for cancel.
int CharacterChooser() {
  const ScreenModel& screen = Screen();
  int cursorRow = screen.cursorRow, cursorCol = screen.cursorCol;
  bool cursorVisible = screen.cursorVisible;
  int pointerRow = screen.pointerRow, pointerCol = screen.pointerCol;

  PaintCharTableImage();
  PaintChooserNotes();
  MouseShow();

  int& row = bigText.ChooserRow;
  int& col = bigText.ChooserCol;
  int result = kCancel;
  for (;;) {
    SnapChooserPosition(row, col);
    LocateCursor(row, col);
    ShowCursor(true);
    MouseMoveTo(row, col);
    ShowChosenCode(ScreenCode(row, col));

    int clickRow = row, clickCol = col;
    int k = WaitKey(clickRow, clickCol);
    if (k >= key::MouseLeft && k <= key::MouseMiddle && clickRow >= 1 && clickCol >= 1 &&
        clickRow <= screen.rows && clickCol <= 80) {
      row = clickRow;
      col = clickCol;
    }
    if (k == key::Esc || k == key::MouseRight) break;
    if (k == key::Enter || k == key::MouseLeft) {
      result = ScreenCode(row, col);
      break;
    }
    if (k == key::Up) row -= 2;
    if (k == key::Down) row += 2;
    if (k == key::Left) col -= 3;
    if (k == key::Right) col += 3;
    if (k == key::PgUp) row = kFirstCellRow;
    if (k == key::PgDn) row = kLastCellRow;
    if (k == key::Home) col = kFirstCellCol;
    if (k == key::End) col = kLastCellCol;
  }

  LocateCursor(cursorRow, cursorCol);
  ShowCursor(cursorVisible);
  MouseMoveTo(pointerRow, pointerCol);
  MouseHide();
  return result;
}
