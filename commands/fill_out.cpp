// Fill-out mode: the scan of fields and stamps, the sequence number, and the
// field-by-field editing with free cursor movement in between.
#include "commands/fill_out.h"

#include "commands/number_lock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/keycode.h"
#include "console/system.h"
#include "console/widgets.h"
#include "dialogs/catalogue.h"
#include "commands/screen_frame.h"
#include "commands/editing.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/fields.h"
#include "model/form_file.h"
#include "commands/cursor.h"
#include "model/error_trap.h"
#include "model/formats.h"
#include "model/settings.h"
#include "model/calculate.h"
#include "model/error_trap.h"
#include "model/settings.h"
#include "dialogs/help.h"
#include "model/program_state.h"

namespace {

constexpr int kHelpLineColour = 112;
constexpr int kEditColour = 112;
constexpr int kLimitDialog = 882, kLowMemoryDialog = 940;

// Keys the field editor returns.
constexpr int kEditCtrlC = fieldkey::CtrlC, kEditAltC = fieldkey::AltC, kEditF1 = fieldkey::F1,
              kEditCtrlF9 = fieldkey::CtrlF9;
// Ctrl-F9 as the marking loop reads it.
constexpr int kMarkCtrlF9 = key::CtrlF9;

// The form as the last fill-out left it: its fields' cells then, against
// which the next fill-out tells which of them are still there.
struct LeftGrid {
  Grid grid;
  bool known = false;
};
LeftGrid leftGrid;

// Ctrl-C; Alt-C, F1, PgDn, Down, Up, PgUp by scan code; Tab, Shift-Tab (and
// Ctrl-O), Ctrl-F9.
const std::string kExitKeys = {
    char(-fieldkey::CtrlC), char(scan::AltC), char(scan::F1), char(scan::PgDn),
    char(scan::Down), char(scan::Up), char(scan::PgUp), char(key::Tab),
    char(scan::ShiftTab), char(scan::CtrlF9)};

// The editor's stamp codes as the scan takes them.
StampCodes Codes(const std::string& seqCode, const std::string& dateCode,
                 const std::string& timeCode) {
  return {seqCode, dateCode, timeCode};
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

// Scrolls the working window so that the field is in view with its last
// edited cell at most in window column 79, and redraws when it moved.
void ScrollToField(int row, int col, int width) {
  int top = win.NextTopRow, left = win.NextLeftCol;
  if (row < win.NextTopRow || row >= win.NextTopRow + win.WindowHeight) win.NextTopRow = row;
  if (col < win.NextLeftCol) win.NextLeftCol = 1;
  if (col + width - 1 > kScreenCols) win.NextLeftCol = Clamp(col + width - 79, 1, 121);
  if (top != win.NextTopRow || left != win.NextLeftCol) Redraw();
}

// Writes the edited text into the grid (not after Esc) and a right-justified
// field's text right-aligned; typed data that changes the grid counts as a
// change of the form, so that it is offered for saving and recovered.
void StoreTypedField(const FieldDef& f, const std::string& text, int key) {
  const int row = FieldRow(f);
  const GridRow before = form.FormGrid[row];
  if (StoreField(form, f, text, key == key::Esc)) Redraw();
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

// The field being typed into, while the field editor has it open.
const FieldDef* g_fieldTyped = nullptr;

// Stores the text of the field being typed as if the field had been left
// (the recovery file after a signal holds it then).
void StoreFieldBeingTyped() {
  const std::string* text = FieldBeingEdited();
  if (!g_fieldTyped || !text) return;
  const int row = FieldRow(*g_fieldTyped);
  const GridRow before = form.FormGrid[row];
  StoreField(form, *g_fieldTyped, *text, false);
  if (form.FormGrid[row] != before) form.FormChanged = form.FillOutTyped = true;
}

// Whether the text of a numbers-only field reads as one number in the
// number style of the Options; when not, the error beep sounds and the
// bottom line names the value, and the field is edited again.
bool NumberReadable(const FieldDef& f, const std::string& text) {
  std::string why;
  const size_t first = text.find_first_not_of(' ');
  const std::string value =
      first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (f[3] >= 0 || ReadableInStyle(value, Config.office.numberStyle, why)) return true;
  ErrorBeep();
  BottomLineNotice(" '" + value + "' " + why);
  return false;
}

// Edits one field until a key that leaves it; returns that key.
int EditOneField(const FieldDef& f, const std::string& formPath, const std::string& helpFile) {
  struct Typing {
    explicit Typing(const FieldDef& field) { g_fieldTyped = &field; }
    ~Typing() { g_fieldTyped = nullptr; }
  } typing(f);
  SetPendingEdits(StoreFieldBeingTyped);
  const int width = EditWidth(f);
  std::string text = FieldCells(form, f);
  for (;;) {
    int used = 0, key = 0, screenRow = win.ScreenRow, screenCol = win.ScreenCol, cursor = 1;
    EditField(kExitKeys, text, used, key, f[3] < 0 ? 1 : 0, 0, ed.NormalColour, kEditColour,
              screenRow, screenCol, cursor);
    if (key == kEditCtrlF9) {
      StoreTypedField(f, text, key);
      CalculateFormulas();
      Redraw();
      text = FieldCells(form, f);
    } else if (key == kEditAltC || key == kEditCtrlC) {
      text = CentreText(text, width);
    } else if (key == kEditF1) {
      ShowFormHelp(formPath, helpFile);
    } else if (key < key::MouseLeft) {
      if (key != key::Esc && !NumberReadable(f, text)) continue;
      StoreTypedField(f, text, key);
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
    PrepareField(form, f);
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

// The scan with the editor's codes written out; see fill_out.h.
int FieldsPastLimit(const Grid& grid, int rows, int maxFields, const std::string& seqCode,
                    const std::string& dateCode, const std::string& timeCode) {
  return FieldsPastLimit(grid, rows, maxFields, Codes(seqCode, dateCode, timeCode));
}

// Builds the open form's field table, stamping as it goes, and shows the
// limit dialog when fields were left out.
void ScanFields(int maxFields, const std::string& seqCode, const std::string& dateCode,
                const std::string& timeCode) {
  const StampTexts texts{FormatDate(), FormatTime()};
  if (ScanFormFields(form, maxFields, Codes(seqCode, dateCode, timeCode), texts).leftOut)
    ShowFieldLimit(maxFields);
}

// Fill-out mode over the open form.
bool FillOut(const std::string& formPath, const std::string& helpFile, int maxFields,
             const std::string& seqCode, const std::string& dateCode,
             const std::string& timeCode) {
  win.NextTopRow = win.TopRow;
  // The fields are looked for afresh each time, so those added, moved or
  // removed since the last fill-out are visited where they now are; the
  // fields that fill-out filled in stay fields while their cells are as it
  // left them. The numbers stamped on entry are issued under the form file's
  // lock and kept in its header at once, so no other run can print them too.
  const std::array<FieldDef, 41> earlier = form.FieldTable;
  const StampTexts texts{FormatDate(), FormatTime()};
  const StampCodes codes = Codes(seqCode, dateCode, timeCode);
  const bool rescan = earlier[1][1] > 0;
  const bool stamps = OpenFormStampsNumbers(seqCode) || (rescan && earlier[0][1] > 0);
  bool leftOut = false;
  const bool issued = IssueOpenFormNumbers(stamps, [&] {
    leftOut = rescan ? RescanFormFields(form, maxFields, codes, texts, earlier,
                                        leftGrid.known ? leftGrid.grid : form.FormGrid)
                           .leftOut
                     : ScanFormFields(form, maxFields, codes, texts).leftOut;
  });
  if (!issued) return false;
  if (leftOut) ShowFieldLimit(maxFields);
  if (form.FieldTable[1][1] <= 0) return true;
  std::vector<int> slots = FieldSlots(form);
  if (slots.empty()) return true;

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
  leftGrid = {form.FormGrid, true};
  // The editor goes on with the window where the mode left it, kept within
  // the form's width (a field or stamp may reach past the form's last column).
  win.TopRow = win.NextTopRow;
  win.LeftCol = Clamp(win.NextLeftCol, 1, std::max(1, form.FormCols - 79));
  win.CursorCol = Clamp(win.CursorCol, 1, std::max(1, form.FormCols));
  win.ScreenCol = Clamp(win.CursorCol - win.LeftCol + 1, 1, kScreenCols);
  win.CursorCol = win.LeftCol + win.ScreenCol - 1;
  CopyCursorToWorking();
  return true;
}

// The open form's limit, codes, date, time and configuration.
FillSettings OpenFormFillSettings() {
  FillSettings s;
  s.maxFields = kFillOutFieldLimit;
  s.codes = {ed.SeqCode, ed.DateCode, ed.TimeCode};
  s.texts = {FormatDate(), FormatTime()};
  s.config = Config;
  return s;
}
