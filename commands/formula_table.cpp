// The formula table editor.
#include "commands/formula_table.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/system.h"
#include "console/console.h"
#include "console/keycode.h"
#include "console/widgets.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "model/calculate.h"

namespace {

// Lets the user scan, copy, delete and edit the open form's formulas in a full-screen list.
// FormulaTableEditor draws the box and headings, then hands keys to Move, DeleteFormula,
// CopyFormula or EditFormulas until Esc. A TableView holds the place in the list, while the
// formulas and their count live in the global form, so changes take effect at once and Esc undoes
// none of them. A step that moves the place or changes the count can leave them out of range for a
// moment, so Normalise must run before the place is used again to index or draw.
constexpr int kPromptColour = 112;
constexpr int kFirstListRow = 5;

const char kHeading3[] =
    "                \xDA\xC4" "Function/Fmt\xC4\xC4\xBF \xDA\xC4 Results \xC4\xC4\xBF  \xDA"
    "Start / 1st\xBF  \xDA\xC4" "End / 2nd\xC4\xBF";
const char kHeading4[] =
    "  # Label       Funct Fmt Decimal Row Left Right  Row  Left Rht  Row  Left Rht";
const char kScanHelp[] =
    "Up/Dn/PgUp/PgDn/Home/End = Scan  Alt-C=Copy Alt-D=Delete Alt-E=Edit Esc=Exit";
const char kEditHelp[] =
    "<cr> \xB3 <Tab> = next  <Shift-Tab> = move back  <\x18\x19> = change rows  <Esc>=done";
const char kNoFormulas[] = "No formulas to edit.     Press a key . . .";
const char kEmptyLabel[] = "@         ";

// Where each of the thirteen values is edited: column and width.
struct EditSlot {
  int col, width;
};
// Indexed by field number, 1 to 13, in the order Tab visits them; entry 0 only fills the gap.
// ListLine takes its number columns from here too, so an edited value opens over its listed one.
constexpr EditSlot kSlots[14] = {{0, 0},  {6, 10}, {20, 1}, {25, 1}, {31, 1},
                                 {36, 3}, {41, 3}, {46, 3}, {52, 3}, {57, 3},
                                 {62, 3}, {67, 3}, {72, 3}, {77, 3}};

// The scanning state of one run of the editor.
struct TableView {
  // These keep to listRow = kFirstListRow + current - first, with current and first counted from 1
  // like the formula table.
  int current = 1, first = 1, listRow = kFirstListRow;
  int page = 20, maxCount = kMaxFormulas, bottom = 23;
  std::string enterOnly;
};

int Normal() { return ed.NormalColour; }

// Writes a help or notice line on the box's bottom row at column 3. The
// bottom edge is drawn afresh first, so that a longer line written before
// (the "Enter Only" line of a large form reaches column 80) leaves nothing
// behind.
void WriteBottomLine(const TableView& v, const std::string& text) {
  // Starts at column 2 because the left corner in column 1 is never overwritten: 78 double-line
  // characters reach column 79 and the right corner lands on 80.
  WriteText(v.bottom + 2, 2, Normal(), std::string(78, '\xCD') + "\xBC");
  WriteText(v.bottom + 2, 3, kPromptColour, text);
}

// A number in a print field of `width` digit positions.
std::string NumberField(int value, int width) {
  return FormatWithMask(DecimalText(value), std::string(static_cast<size_t>(width), '#'));
}

// The integer value of a numeric field of a formula (fields 4..13).
int16_t* NumberOf(Formula& f, int field) {
  switch (field) {
    case 4: return &f.decimals;
    case 5: return &f.resultRow;
    case 6: return &f.resultLeft;
    case 7: return &f.resultRight;
    case 8: return &f.firstRow;
    case 9: return &f.firstLeft;
    case 10: return &f.firstRight;
    case 11: return &f.secondRow;
    case 12: return &f.secondLeft;
    case 13: return &f.secondRight;
    default: return nullptr;
  }
}

// One list line (columns 2..79) for formula `n`.
std::string ListLine(int n) {
  Formula& f = form.FormulaTable[n];
  std::string line(78, ' ');
  // Screen column 2 is index 0 of the line. The last field, at column 77 and three wide, fills
  // indexes 75 to 77 and so ends the 78 characters exactly.
  auto put = [&](int col, const std::string& text) { line.replace(col - 2, text.size(), text); };
  put(2, NumberField(n, 3));
  put(6, std::string(f.label, f.label + 10));
  put(20, std::string(1, f.function));
  put(25, std::string(1, f.format));
  put(31, NumberField(f.decimals, 1));
  for (int field = 5; field <= 13; ++field) put(kSlots[field].col, NumberField(*NumberOf(f, field), 3));
  return line;
}

void DrawList(TableView& v) {
  // With no formulas nothing is drawn or blanked, so whoever removes the last one has to clear its
  // row first.
  if (form.FormulaCount == 0) return;
  v.first = std::max(v.first, 1);
  int row = kFirstListRow;
  for (; row <= v.bottom + 1; ++row) {
    int n = v.first + row - kFirstListRow;
    if (n > form.FormulaCount) break;
    WriteText(row, 2, Normal(), ListLine(n));
  }
  // Carries on from the row where the first loop stopped, wiping lines left from a longer list.
  for (; row <= v.bottom + 1; ++row) WriteText(row, 2, Normal(), std::string(78, ' '));
}

// Keeps the count, the current formula, the first shown and the list row
// consistent with each other.
void Normalise(TableView& v) {
  // The clamp is written back to the form, so a maxCount below the present count shortens the
  // form's own table.
  form.FormulaCount = std::clamp(form.FormulaCount, 0, v.maxCount);
  // An empty table still gives current = 1. The min and max pair allows for that, where std::clamp
  // with bounds 1 and 0 would be undefined.
  v.current = std::max(1, std::min(v.current, form.FormulaCount));
  v.first = std::max(v.first, 1);
  if (v.first > v.current) v.first = v.current;
  // Scrolls just far enough to bring current onto the last row: with page 20, first 1 and current
  // 25, first becomes 6 and the list row 24.
  if (v.current - v.first > v.page - 1) v.first = v.current - v.page + 1;
  v.listRow = std::max(kFirstListRow + v.current - v.first, kFirstListRow);
}

// Writes exactly ten characters, cut or padded with blanks and without a terminator; readers take
// the label by that fixed length.
void SetLabel(Formula& f, const std::string& label) {
  std::string s = label.substr(0, std::min<size_t>(label.size(), 10));
  s.resize(10, ' ');
  std::copy(s.begin(), s.end(), f.label);
}

// Moves the current formula by one scanning key.
void Move(TableView& v, int key) {
  const int count = form.FormulaCount;
  bool redraw = false;
  switch (key) {
    case key::Home:
      v.listRow = kFirstListRow;
      v.first = 1;
      redraw = true;
      break;
    case key::End:
      // A short table makes this negative: with 5 formulas first is -14 and the list row 24, which
      // still gives current = 5, and Normalise then brings first back to 1.
      v.first = count - 19;
      v.listRow = kFirstListRow + count - v.first;
      redraw = true;
      break;
    case key::Up:
      if (v.listRow > kFirstListRow) {
        --v.listRow;
      } else {
        --v.first;
        redraw = true;
      }
      break;
    case key::Down:
      if (v.current >= count) return;
      if (v.listRow < v.bottom + 1) {
        ++v.listRow;
      } else {
        ++v.first;
        redraw = true;
      }
      break;
    case key::PgUp:
      // The list row stays put here, so current moves back by a whole page along with first.
      if (v.first - v.page > 0) {
        v.first -= v.page;
      } else {
        v.first = 1;
        v.listRow = kFirstListRow;
      }
      redraw = true;
      break;
    case key::PgDn:
      // Sets current directly and lets Normalise derive the list row, hence the early return. With
      // 50 formulas and page 20, first 1 and current 3 become 21 and 23, then 41 and 43, then 31
      // and 50.
      if (v.page + v.first < count) {
        v.first += v.page;
        v.current += v.page;
      } else {
        v.first = count - v.page + 1;
        v.current = count;
      }
      Normalise(v);
      DrawList(v);
      return;
    default:
      return;
  }
  v.current = v.listRow - kFirstListRow + v.first;
  Normalise(v);
  if (redraw) DrawList(v);
}

void DeleteFormula(TableView& v) {
  // Needed when the last remaining formula goes, since DrawList then leaves the screen alone.
  WriteText(v.listRow, 2, Normal(), std::string(78, ' '));
  if (form.FormulaCount < 1) {
    SetLabel(form.FormulaTable[1], kEmptyLabel);
    return;
  }
  // Swaps the deleted formula step by step to the end, keeping the others in order, before the
  // count drops it.
  for (int k = v.current; k < form.FormulaCount; ++k)
    std::swap(form.FormulaTable[k], form.FormulaTable[k + 1]);
  SetLabel(form.FormulaTable[form.FormulaCount], kEmptyLabel);
  --form.FormulaCount;
  // True when the deleted formula was the last: with three formulas and the third current, row 7
  // is past the new last row 6, so the second becomes current.
  if (v.listRow > kFirstListRow + form.FormulaCount - v.first) {
    --v.listRow;
    v.current = v.listRow - kFirstListRow + v.first;
  }
  Normalise(v);
  DrawList(v);
}

void CopyFormula(TableView& v) {
  // The copy needs a free slot after the last formula, so a full table is refused before anything
  // is written.
  if (form.FormulaCount < 1 || form.FormulaCount >= v.maxCount) {
    ErrorBeep();
    return;
  }
  form.FormulaTable[form.FormulaCount + 1] = form.FormulaTable[v.current];
  // Carries the copy up from the end to just below its original: with 4 formulas and the second
  // current, it goes from slot 5 to slot 3. The original stays current.
  for (int k = form.FormulaCount + 1; k > v.current + 1; --k)
    std::swap(form.FormulaTable[k], form.FormulaTable[k - 1]);
  ++form.FormulaCount;
  if (v.listRow > kFirstListRow + form.FormulaCount - v.first) --v.listRow;
  Normalise(v);
  DrawList(v);
}

// The text a value is edited from: leading blanks removed, fitted to the width.
std::string FieldText(Formula& f, int field) {
  std::string text;
  if (field == 1)
    text.assign(f.label, f.label + 10);
  else if (field == 2)
    text.assign(1, f.function);
  else if (field == 3)
    text.assign(1, f.format);
  else
    text = DecimalText(*NumberOf(f, field));
  size_t lead = text.find_first_not_of(' ');
  // Left-aligns the value for typing, so a stored 12 is edited as "12" and a blank. An all-blank
  // label becomes empty here and is padded again below.
  text = lead == std::string::npos ? std::string() : text.substr(lead);
  text.resize(static_cast<size_t>(kSlots[field].width), ' ');
  return text;
}

// Stores an edited value; false when the text is outside the field's range.
bool StoreField(Formula& f, int field, const std::string& text) {
  // Rounds halves up, so 2.5 becomes 3, and clamps while still a double, because converting one
  // outside int's range is undefined.
  const double value = std::clamp(std::floor(LeadingNumber(text) + 0.5), -32768.0, 32767.0);
  const int n = static_cast<int>(value);
  // Only the first character counts for the letter fields, and it must be a capital; a leading
  // blank is refused.
  const char c = text.empty() ? ' ' : text[0];
  switch (field) {
    case 1:
      SetLabel(f, text);
      return true;
    case 2:
      if (c != 'A' && c != 'S' && c != 'M' && c != 'D') return false;
      f.function = c;
      return true;
    case 3:
      if (c != 'F' && c != 'C' && c != 'P') return false;
      f.format = c;
      return true;
    case 4:
      if (n < 0 || n > 5) return false;
      break;
    case 5:
    case 8:
    case 11:
      if (n < 1 || n > form.FormRows) return false;
      break;
    default:
      if (n < 1 || n > form.FormCols) return false;
      break;
  }
  *NumberOf(f, field) = static_cast<int16_t>(n);
  return true;
}

void EditFormulas(TableView& v) {
  if (form.FormulaCount < 1) return;
  int field = 1;
  for (;;) {
    Normalise(v);
    // Fetched anew each round, since Up and Down change which formula is current while the field
    // number stays.
    Formula& f = form.FormulaTable[v.current];
    std::string text = FieldText(f, field);
    int used = 0, key = 0, row = v.listRow, col = kSlots[field].col, cursor = col;
    const std::string exitKeys = {char(scan::Up), char(scan::Down), char(scan::ShiftTab), char(key::Tab)};
    EditField(exitKeys, text, used, key, 0, 1, Normal(), kPromptColour, row, col, cursor);
    // Checked before the key is looked at, so even Esc does not leave on a refused value. The
    // record is unchanged, and the field reopens with what it held.
    if (!StoreField(f, field, text)) {
      ErrorBeep();
      WriteBottomLine(v, v.enterOnly);
      continue;
    }
    // Redraws the whole line from the record, replacing the typed text with the value as stored.
    WriteText(v.listRow, 2, Normal(), ListLine(v.current));
    if (key == key::Esc || key == key::EscCommand) return;
    if (key == key::Up || key == key::Down)
      Move(v, key);
    else if (key == key::ShiftTab)
      field = field == 1 ? 13 : field - 1;
    else
      field = field == 13 ? 1 : field + 1;
  }
}

// The counter on the box's top edge: " 3 of 5   ".
void WriteCounter(const TableView& v) {
  WriteText(2, 2, Normal(),
            DecimalText(v.current) + " of" + DecimalText(form.FormulaCount) + "   ");
}

}  // namespace

void FormulaTableEditor(int maxCount) {
  TableView v;
  v.bottom = win.WindowBottom;
  // The list fills rows 5 to bottom + 1, so a bottom of 23 gives 20 lines.
  v.page = v.bottom - 3;
  v.maxCount = std::clamp(maxCount, 0, kMaxFormulas);
  v.enterOnly = " Enter Only:  Funct(ASMD) Format(FCP) Rows(1-" + std::to_string(form.FormRows) +
                ") Columns(1-" + std::to_string(form.FormCols) + ") Decimals(0-5)";
  DrawBox("", ' ', 2, 1, v.bottom + 2, 80, 2, Normal(), Normal(), Normal());
  int row = 0, col = 0;
  if (form.FormulaCount < 1) {
    WriteText(13, 20, Normal(), kNoFormulas);
    WaitKey(row, col);
    return;
  }
  WriteText(3, 2, kPromptColour, kHeading3);
  WriteText(4, 2, kPromptColour, kHeading4);
  DrawList(v);
  for (;;) {
    Normalise(v);
    WriteBottomLine(v, kScanHelp);
    WriteCounter(v);
    LocateCursor(v.listRow, 17);
    ShowCursor(true);
    const int key = WaitKey(row, col);
    if (key == key::Esc) return;
    if (key == key::AltD) {
      DeleteFormula(v);
    } else if (key == key::AltC) {
      CopyFormula(v);
    } else if (key == key::AltE) {
      WriteBottomLine(v, kEditHelp);
      EditFormulas(v);
      // Shows the list afresh after editing; the scan help returns at the top of the loop.
      DrawList(v);
    } else {
      Move(v, key);
    }
  }
}
