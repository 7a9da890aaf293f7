// Fill-out mode: the scan of fields and stamps, the sequence number, and the
// field-by-field editing with free cursor movement in between.
#include "commands/fill_out.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/keycode.h"
#include "console/widgets.h"
#include "dialogs/catalogue.h"
#include "commands/screen_frame.h"
#include "commands/editing.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/form_file.h"
#include "commands/cursor.h"
#include "model/formats.h"
#include "model/calculate.h"
#include "dialogs/help.h"

namespace {

constexpr uint8_t kPlaceholder = 250;
constexpr int kLastSlot = 40;        // slots 1..40 carry fields
constexpr int kMaxEditWidth = 80;    // a wider field is edited in its first 80 cells
constexpr int kHelpLineColour = 112;
constexpr int kEditColour = 112;
constexpr int kLimitDialog = 882, kLowMemoryDialog = 940;

// Keys the field editor returns.
constexpr int kEditCtrlC = fieldkey::CtrlC, kEditAltC = fieldkey::AltC, kEditF1 = fieldkey::F1,
              kEditCtrlF9 = fieldkey::CtrlF9;
// Ctrl-F9 as the marking loop reads it.
constexpr int kMarkCtrlF9 = key::CtrlF9;

// Ctrl-C; Alt-C, F1, PgDn, Down, Up, PgUp by scan code; Tab, Shift-Tab (and
// Ctrl-O), Ctrl-F9.
const std::string kExitKeys = std::string("\x03") + ".;QPHI" + "\x09\x0F\x66";

// The ASCII capitals of a text; other bytes unchanged.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The text without trailing blanks.
std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int FieldRow(const FieldDef& f) { return f[1] / 256; }
int FieldCol(const FieldDef& f) { return f[1] % 256; }

// Cells of a field that are edited: its width, at most 80 and never past
// column 200.
int EditWidth(const FieldDef& f) {
  int col = FieldCol(f);
  return std::max(0, std::min({static_cast<int>(f[2]), kMaxEditWidth, kGridCols + 1 - col}));
}

// Number of cells a text written from `col` takes before column 200 cuts it.
int WrittenLength(const std::string& text, int col) {
  return std::max(0, std::min(static_cast<int>(text.size()), kGridCols + 1 - col));
}

// Column (1-based) where `code` first stands in a grid row, ignoring letter
// case; 0 when it does not.
int FindCode(const GridRow& g, const std::string& code) {
  if (code.empty()) return 0;
  const std::string text(g.begin() + 1, g.end());
  size_t at = Upper(text).find(Upper(code));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// The same in row `row` of the form.
int FindCode(int row, const std::string& code) { return FindCode(form.FormGrid[row], code); }

// One placeholder run of a row as the scan reads it.
struct PlaceholderRun {
  int col, width, kind;
};

// The placeholder runs of a grid row, left to right; the kind letters after
// the first placeholder of each of the first `letterRuns` runs are read and
// turned into placeholders (the runs after them are not the scan's).
std::vector<PlaceholderRun> ReadPlaceholderRuns(GridRow& g, int letterRuns) {
  std::vector<PlaceholderRun> runs;
  int col = 1;
  while (col <= kGridCols) {
    if (g[col] != kPlaceholder) {
      ++col;
      continue;
    }
    int kind = KindText;
    if (col + 1 < kGridCols && static_cast<int>(runs.size()) < letterRuns) {
      uint8_t a = g[col + 1], b = g[col + 2];
      if ((a == 'N' || a == 'T') && b == 'R') {
        kind = a == 'N' ? KindRightNumbers : KindRightText;
        g[col + 1] = g[col + 2] = kPlaceholder;
      } else {
        if (a == 'N') kind = KindNumbers;
        if (a == 'R') kind = KindRightText;
        if (a == 'N' || a == 'R' || a == 'T') g[col + 1] = kPlaceholder;
      }
    }
    int width = 1;
    while (col + width <= kGridCols && g[col + width] == kPlaceholder) ++width;
    runs.push_back({col, width, kind});
    col += width;
  }
  return runs;
}

// How many fields the scan would take from a grid row: its stamp codes (the
// first of each kind) and its placeholder runs.
int FieldsInRow(const GridRow& row, const std::string& seqCode, const std::string& dateCode,
                const std::string& timeCode) {
  GridRow g = row;
  int n = 0;
  for (const std::string* code : {&seqCode, &dateCode, &timeCode})
    if (FindCode(g, *code) > 0) ++n;
  return n + static_cast<int>(ReadPlaceholderRuns(g, kGridCols).size());
}

// Advances the sequence number and writes it over the row from `col`;
// returns the number of cells written.
int StampSequenceNumber(int row, int col) {
  ValidateSequenceNumber();
  std::string number = IncrementAlnum(WithoutTrailingBlanks(form.Header.SequenceNumber));
  std::string stored = number;
  stored.resize(10, ' ');
  form.Header.SequenceNumber = stored;
  PutGridText(form.FormGrid, row, col, number);
  return WrittenLength(number, col);
}

// Writes a date or time stamp and enters it as a text field.
void AddStamp(int& count, int row, int col, const std::string& text) {
  PutGridText(form.FormGrid, row, col, text);
  if (++count > kLastSlot) return;
  form.FieldTable[count] = {0, static_cast<int16_t>(row * 256 + col),
                            static_cast<int16_t>(WrittenLength(text, col)), KindText};
}

// Enters the placeholder runs of one row as fields, reading and removing the
// kind letters after each run's first placeholder.
void ScanRowFields(int& count, int row) {
  for (const PlaceholderRun& run : ReadPlaceholderRuns(form.FormGrid[row], kLastSlot - count)) {
    if (++count > kLastSlot) return;
    form.FieldTable[count] = {0, static_cast<int16_t>(row * 256 + run.col),
                              static_cast<int16_t>(run.width), static_cast<int16_t>(run.kind)};
  }
}

// Whether any row from `row` to the form's last holds a field or a stamp code.
bool FieldsFromRow(int row, const std::string& seqCode, const std::string& dateCode,
                   const std::string& timeCode) {
  for (; row <= std::min(form.FormRows, kMaxFormRows); ++row)
    if (FieldsInRow(form.FormGrid[row], seqCode, dateCode, timeCode) > 0) return true;
  return false;
}

// Draws the form window from the working window, control characters blank.
void Redraw() {
  DrawFormWindow(0, win.NextTopRow, win.NextLeftCol);
  BlankRightOfForm();
}

// Writes the key help over the scroll row and the status row.
void WriteFillOutHelp() {
  WriteText(win.WindowBottom + 1, 16, kHelpLineColour,
            " Mode = Fill Out   <Esc> = Done   Ctrl-F9 = Calc ");
  WriteText(win.WindowBottom + 2, 1, kHelpLineColour,
            "<Tab> = Next  <Shift-Tab> = Last  \x1E/\x1F PgUp/PgDn=Scroll");
}

// The slots 1.. up to the first empty one whose first cell lies in the form
// (a table kept from before the form shrank can hold fields outside it).
std::vector<int> FieldSlots() {
  std::vector<int> slots;
  for (int i = 1; i <= kLastSlot && form.FieldTable[i][1] > 0; ++i) {
    const FieldDef& f = form.FieldTable[i];
    if (FieldRow(f) >= 1 && FieldRow(f) <= form.FormRows && FieldCol(f) >= 1 &&
        FieldCol(f) <= kGridCols && f[2] > 0)
      slots.push_back(i);
  }
  return slots;
}

// Scrolls the working window so that the field is in view with its last
// edited cell at most in window column 79, and redraws when it moved.
void ScrollToField(int row, int col, int width) {
  int top = win.NextTopRow, left = win.NextLeftCol;
  if (row < win.NextTopRow || row >= win.NextTopRow + win.WindowHeight) win.NextTopRow = row;
  if (col < win.NextLeftCol) win.NextLeftCol = 1;
  if (col + width - 1 > kScreenCols) win.NextLeftCol = Clamp(col + width - 79, 1, 121);
  if (top != win.NextTopRow || left != win.NextLeftCol) Redraw();
}

// The field's edited cells as text.
std::string FieldCells(int row, int col, int width) {
  return GridRowText(form.FormGrid, row).substr(col - 1, width);
}

// Readies a field's cells for editing: placeholders become blanks, except a
// placeholder followed by "T" (or by "N" at the first cell), which stays a
// pair of placeholders.
void PrepareField(int row, int col, int width) {
  GridRow& g = form.FormGrid[row];
  for (int c = col; c < col + width && c <= kGridCols; ++c) {
    if (c < kGridCols && g[c] == kPlaceholder &&
        (g[c + 1] == 'T' || (c == col && g[c + 1] == 'N'))) {
      g[c + 1] = kPlaceholder;
      ++c;
    } else if (g[c] == kPlaceholder) {
      g[c] = ' ';
    }
  }
}

// Writes the edited text into the grid (not after Esc) and a right-justified
// field's text right-aligned; typed data that changes the grid counts as a
// change of the form, so that it is offered for saving and recovered.
void StoreField(const FieldDef& f, const std::string& text, int key) {
  int row = FieldRow(f), col = FieldCol(f), width = EditWidth(f);
  const GridRow before = form.FormGrid[row];
  if (key != key::Esc) {
    std::string cells = text;
    cells.resize(width, ' ');
    PutGridText(form.FormGrid, row, col, cells);
  }
  if (std::abs(f[3]) == KindRightText) {
    std::string value = WithoutTrailingBlanks(text);
    int pad = std::max(width - static_cast<int>(value.size()), 0);
    PutGridText(form.FormGrid, row, col, std::string(pad, ' ') + value);
    Redraw();
  }
  if (form.FormGrid[row] != before) form.FormChanged = form.FillOutTyped = true;
}

// The form's help text in the text browser, or the message why it cannot be
// shown. Names with a directory part are never opened.
void ShowFormHelp(const std::string& formPath, const std::string& helpFile) {
  bool plainName = !helpFile.empty() && helpFile.find_first_of("/\\") == std::string::npos &&
                   helpFile.find("..") == std::string::npos;
  std::string path = plainName ? FormDiskPath(formPath, Cp437ToDiskName(helpFile)) : "";
  std::error_code ec;
  if (!plainName || !std::filesystem::is_regular_file(path, ec)) {
    FileNotFound(helpFile, "   Help file may not have been specified.");
    return;
  }
  try {
    BrowseTextFile(ed.NormalColour, path, win.WindowBottom);
  } catch (const std::bad_alloc&) {
    DialogValues values(6);
    values[1] = "display help";
    int number = kLowMemoryDialog;
    ShowDialog(number, values);
  }
}

// Edits one field until a key that leaves it; returns that key.
int EditOneField(const FieldDef& f, const std::string& formPath, const std::string& helpFile) {
  int row = FieldRow(f), col = FieldCol(f), width = EditWidth(f);
  std::string text = FieldCells(row, col, width);
  for (;;) {
    int used = 0, key = 0, screenRow = win.ScreenRow, screenCol = win.ScreenCol, cursor = 1;
    EditField(kExitKeys, text, used, key, f[3] < 0 ? 1 : 0, 0, ed.NormalColour, kEditColour,
              screenRow, screenCol, cursor);
    if (key == kEditCtrlF9) {
      StoreField(f, text, key);
      CalculateFormulas();
      Redraw();
      text = FieldCells(row, col, width);
    } else if (key == kEditAltC || key == kEditCtrlC) {
      text = CentreText(text, width);
    } else if (key == kEditF1) {
      ShowFormHelp(formPath, helpFile);
    } else if (key < key::MouseLeft) {
      StoreField(f, text, key);
      return key;
    }
  }
}

// Leads from field to field, starting at the first at or below the cursor
// row; returns Esc, or the Up, PgUp, Down or PgDn that hands over to free
// movement.
int EditFields(const std::vector<int>& slots, const std::string& formPath,
               const std::string& helpFile) {
  const int count = static_cast<int>(slots.size());
  int i = 0;
  for (int k = 0; k < count; ++k)
    if (FieldRow(form.FieldTable[slots[k]]) >= win.CursorRow) {
      i = k;
      break;
    }
  for (;;) {
    const FieldDef f = form.FieldTable[slots[i]];
    int row = FieldRow(f), col = FieldCol(f), width = EditWidth(f);
    win.CursorRow = row;
    win.CursorCol = col;
    ScrollToField(row, col, width);
    win.ScreenCol = std::max(col - win.NextLeftCol + 1, 1);
    win.ScreenRow = row - win.NextTopRow + win.WindowTop;
    PrepareField(row, col, width);
    WriteStatusRow(win.CursorRow, win.CursorCol);
    int key = EditOneField(f, formPath, helpFile);
    if (key == key::Esc || key == key::Up || key == key::PgUp || key == key::Down ||
        key == key::PgDn)
      return key;
    if (key == key::ShiftTab)
      i = i == 0 ? count - 1 : i - 1;
    else
      i = i == count - 1 ? 0 : i + 1;
  }
}

}  // namespace

// Tells that no more fields can be taken.
void ShowFieldLimit(int maxFields) {
  DialogValues values(6);
  values[1] = (maxFields < 0 ? "" : " ") + std::to_string(maxFields);
  int number = kLimitDialog;
  ShowDialog(number, values);
}

// Counts the fields the scan would leave out; see fill_out.h.
int FieldsPastLimit(const Grid& grid, int rows, int maxFields, const std::string& seqCode,
                    const std::string& dateCode, const std::string& timeCode) {
  int count = 0, past = 0;
  for (int row = 1; row <= std::min(rows, kMaxFormRows); ++row) {
    const int here = FieldsInRow(grid[row], seqCode, dateCode, timeCode);
    if (count + 1 > maxFields) {
      past += here;
      continue;
    }
    past += std::max(0, count + here - kLastSlot);
    count += here;
  }
  return past;
}

// The text with its letters and digits advanced by one, carrying leftwards.
std::string IncrementAlnum(std::string text) {
  for (size_t i = text.size(); i-- > 0;) {
    char& c = text[i];
    if ((c >= '0' && c <= '8') || (c >= 'A' && c <= 'Y') || (c >= 'a' && c <= 'y')) {
      ++c;
      return text;
    }
    if (c == '9')
      c = '0';
    else if (c == 'Z')
      c = 'A';
    else if (c == 'z')
      c = 'a';
  }
  return text;
}

// Builds the field table from the grid, stamping as it goes.
void ScanFields(int maxFields, const std::string& seqCode, const std::string& dateCode,
                const std::string& timeCode) {
  form.FieldTable.fill(FieldDef{});
  int count = 0;
  for (int row = 1; row <= std::min(form.FormRows, kMaxFormRows); ++row) {
    if (count + 1 > maxFields) {
      // Only when something is really left out: a field past the last slot
      // or a field or stamp on the rows not scanned.
      if (count > kLastSlot || FieldsFromRow(row, seqCode, dateCode, timeCode))
        ShowFieldLimit(maxFields);
      return;
    }
    if (int col = FindCode(row, seqCode); col > 0) {
      FieldDef& seq = form.FieldTable[0];
      seq[1] = static_cast<int16_t>(row * 256 + col);
      seq[2] = static_cast<int16_t>(StampSequenceNumber(row, col));
      if (++count <= kLastSlot) form.FieldTable[count] = {0, seq[1], seq[2], KindText};
    }
    if (int col = FindCode(row, dateCode); col > 0) AddStamp(count, row, col, FormatDate());
    if (int col = FindCode(row, timeCode); col > 0) AddStamp(count, row, col, FormatTime());
    ScanRowFields(count, row);
  }
  if (count > kLastSlot) ShowFieldLimit(maxFields);
}

// Fill-out mode over the open form.
void FillOut(const std::string& formPath, const std::string& helpFile, int maxFields,
                 const std::string& seqCode, const std::string& dateCode,
                 const std::string& timeCode) {
  win.NextTopRow = win.TopRow;
  if (form.FieldTable[1][1] <= 0) {
    ScanFields(maxFields, seqCode, dateCode, timeCode);
    if (form.FieldTable[1][1] <= 0) return;
  } else {
    const FieldDef& seq = form.FieldTable[0];
    int row = FieldRow(seq), col = FieldCol(seq);
    if (seq[1] > 0 && row >= 1 && row <= form.FormRows && col >= 1 && col <= form.FormCols)
      StampSequenceNumber(row, col);
  }
  std::vector<int> slots = FieldSlots();
  if (slots.empty()) return;

  WriteFillOutHelp();
  Redraw();
  int pending = 0;
  for (;;) {
    if (pending == key::Esc) break;
    if (pending != kMarkCtrlF9) pending = EditFields(slots, formPath, helpFile);
    if (pending == key::Esc) break;
    win.TopRow = win.NextTopRow;
    win.LeftCol = win.NextLeftCol;
    MarkingLoop(true, pending, 0, "", 0, 0, 0, 0, 255, false, false);
    win.LeftCol = win.NextLeftCol;
    if (pending == kMarkCtrlF9) CalculateFormulas();
    if (pending != key::Esc) Redraw();  // takes the anchor mark away
  }
  // The editor goes on with the window where the mode left it, kept within
  // the form's width (a field or stamp may reach past the form's last column).
  win.TopRow = win.NextTopRow;
  win.LeftCol = Clamp(win.NextLeftCol, 1, std::max(1, form.FormCols - 79));
  win.CursorCol = Clamp(win.CursorCol, 1, std::max(1, form.FormCols));
  win.ScreenCol = Clamp(win.CursorCol - win.LeftCol + 1, 1, kScreenCols);
  win.CursorCol = win.LeftCol + win.ScreenCol - 1;
  CopyCursorToWorking();
}
