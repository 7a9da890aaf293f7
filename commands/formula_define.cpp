// Defining a formula by marking its cells on the form.
#include "commands/formula_define.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/console.h"
#include "dialogs/catalogue.h"
#include "commands/block_commands.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "commands/cursor.h"
#include "model/calculate.h"
#include "model/program_state.h"

namespace {

constexpr int kPromptColour = 112;
constexpr int kDialogMaxFormulas = 6;

const char kResultsMessage[] = "Move cursor to the other side to mark the RESULTS CELL.";
const char kFirstMessage[] =
    "Move cursor to LEFT side of 1ST number; press <cr>.  Expand hilite to cover #.  ";
const char kWidestMessage[] =
    "Be sure to include space for widest possible #.                                 ";

// The answers kept from one definition to the next, for Alt-R; `answered`
// once a definition dialog was confirmed (its decimals text may be blank).
struct LastAnswers {
  bool answered = false;
  std::string function, format, decimalsText, label;
  int resultLeft = 0, resultRight = 0;
};
LastAnswers last;

// The committed cursor and window values on entry.
struct CursorState {
  int CursorRow, CursorCol, ScreenRow, ScreenCol, LeftCol, TopRow;
};

CursorState SaveCursor() {
  return {win.CursorRow, win.CursorCol, win.ScreenRow, win.ScreenCol, win.LeftCol, win.TopRow};
}

void RestoreCursor(const CursorState& s) {
  win.CursorRow = s.CursorRow;
  win.CursorCol = s.CursorCol;
  win.ScreenRow = s.ScreenRow;
  win.ScreenCol = s.ScreenCol;
  win.LeftCol = s.LeftCol;
  win.TopRow = s.TopRow;
}

// Marks from the cursor with the given hilite character and frame flag;
// true when accepted.
bool MarkFrom(int hiliteChar, bool frame) {
  MarkParams params;
  params.hiliteChar = hiliteChar;
  params.frameFlag = frame;
  return Mark(params) != key::Esc;
}

// Makes the marked start cell the cursor, so that the next marking grows
// the highlight from there.
void CommitMarkedCell() {
  win.MarkingActive = false;
  CommitCursor();
}

int16_t ToInt16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

void DefineFormulaCommand() {
  if (form.FormulaCount + 1 > kMaxFormulas) {
    AskDialog(kDialogMaxFormulas);
    return;
  }
  const CursorState entry = SaveCursor();
  const int B = win.WindowBottom;
  int resultLeft = 0, resultRight = 0;
  std::string function, format, decimalsText, label;

  // Results cell.
  if (ed.Repeating && last.answered) {
    function = last.function;
    format = last.format;
    decimalsText = last.decimalsText;
    label = last.label;
    resultLeft = last.resultLeft;
    resultRight = last.resultRight;
    if (win.CursorCol != last.resultLeft && win.CursorCol != last.resultRight) {
      resultRight = std::clamp(last.resultRight + (win.CursorCol - last.resultLeft), 1,
                               std::max(form.FormCols, 1));
      resultLeft = win.CursorCol;
    }
  } else {
    WriteText(B + 2, 1, kPromptColour, kResultsMessage);
    if (!MarkFrom('R', true)) {
      RestoreCursor(entry);
      return;
    }
    resultRight = win.NextCol;
    bool cancelled = false;
    DefineFormulaDialog(cancelled, function, format, decimalsText, label);
    if (cancelled) {
      RestoreCursor(entry);
      return;
    }
    last.answered = true;
    last.function = function;
    last.format = format;
    last.decimalsText = decimalsText;
    last.label = label;
    resultLeft = win.CursorCol;
  }
  if (resultRight < resultLeft) std::swap(resultLeft, resultRight);
  last.resultLeft = resultLeft;
  last.resultRight = resultRight;
  const int hilite = function.empty() ? 'A' : static_cast<uint8_t>(function[0]);

  // First operand: its start cell, then the highlight grown over it.
  WriteText(B + 1, 1, kPromptColour, kFirstMessage);
  WriteText(B + 2, 1, kPromptColour, kWidestMessage);
  if (!MarkFrom(hilite, false)) {
    RestoreCursor(entry);
    return;
  }
  WriteText(B + 2, 1, kPromptColour, kWidestMessage);
  int firstRow = win.NextRow, secondRow = win.NextRow;
  int firstLeft = win.NextCol, secondLeft = win.NextCol;
  CommitMarkedCell();
  if (!MarkFrom(hilite, true)) {
    RestoreCursor(entry);
    return;
  }
  int firstRight = win.NextCol;
  secondRow = win.NextRow;
  int secondRight = win.NextCol;

  // Second operand for the functions of two cells.
  if (function != "A") {
    RestoreCursor(entry);
    WriteText(B + 1, 29, kPromptColour, "2ND");
    WriteText(B + 2, 1, kPromptColour, kWidestMessage);
    if (!MarkFrom(hilite, false)) {
      RestoreCursor(entry);
      return;
    }
    secondRow = win.NextRow;
    secondLeft = win.NextCol;
    CommitMarkedCell();
    if (!MarkFrom(hilite, true)) {
      RestoreCursor(entry);
      return;
    }
    secondRight = win.NextCol;
  }
  RestoreCursor(entry);

  // Append the new record.
  Formula f{};
  std::string name = label.substr(0, std::min<size_t>(label.size(), 10));
  name.resize(10, ' ');
  std::copy(name.begin(), name.end(), f.label);
  f.function = function.empty() ? 'A' : function[0];
  f.format = format.empty() ? 'C' : format[0];
  const double decimals = std::clamp(std::floor(LeadingNumber(decimalsText) + 0.5), -32768.0, 32767.0);
  f.decimals = ToInt16(static_cast<int>(decimals));
  f.resultRow = ToInt16(entry.CursorRow);
  f.resultLeft = ToInt16(resultLeft);
  f.resultRight = ToInt16(resultRight);
  f.firstRow = ToInt16(firstRow);
  f.firstLeft = ToInt16(firstLeft);
  f.firstRight = ToInt16(firstRight);
  f.secondRow = ToInt16(secondRow);
  f.secondLeft = ToInt16(secondLeft);
  f.secondRight = ToInt16(secondRight);
  form.FormulaCount += 1;
  form.FormulaTable[form.FormulaCount] = f;
}

// Dialog 2, the formula definition: the function and format letters, the
// decimals text and the label the user chose.
void DefineFormulaDialog(bool& cancelled, std::string& function, std::string& format,
                         std::string& decimalsText, std::string& label) {
  DialogValues values;
  int number = 2;
  ShowDialog(number, values);
  cancelled = number == -1;
  if (cancelled) return;
  values.resize(std::max<size_t>(values.size(), 18));
  function = "A";
  if (values[6] == "\x07") function = "S";
  if (values[7] == "\x07") function = "M";
  if (values[8] == "\x07") function = "D";
  format = "C";
  if (values[12] == "\x07") format = "F";
  if (values[13] == "\x07") format = "P";
  decimalsText = values[15];
  label = values[17];
}
