// Start-up and the main editor loop: the read of one command, the clicks on
// the screen frame, the undo snapshot, the save question, dispatch, and the
// editor's own commands (leave, options, fill out, preview, help, samples).
#include "editor/cbk.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/system.h"
#include "console/terminal_backend.h"
#include "dialogs/catalogue.h"
#include "editor/command_table.h"
#include "editor/editor_state.h"
#include "editor/form.h"
#include "editor/form_file.h"
#include "fillprint/cursor.h"
#include "fillprint/error_trap.h"
#include "fillprint/fill_out.h"
#include "fillprint/settings.h"
#include "tools/drawing.h"
#include "tools/help.h"
#include "tools/menus.h"
#include "tools/options.h"
#include "tools/preview.h"

EditorState ed;

namespace {

constexpr int kFrameColour = 112;  // black on light grey
constexpr int kExitDialog = 27;
constexpr int kSaveReminder = 5;
constexpr int kNoFieldsDialog = 7;
constexpr int kNoGraphicsDialog = 926;

// The text without its trailing blanks.
std::string TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// Shows a catalogue dialog without values and returns its result.
int Ask(int number) {
  DialogValues values;
  ShowDialog(number, values);
  return number;
}

// The screen frame, title row and samples around the form window.
void DrawEditorFrame() {
  DrawScreenFrame(win.WindowBottom);
  WriteTitleRow();
  WriteSamples();
}

// Blanks the window rows below a form shorter than the window and the
// columns right of a form narrower than 80.
void BlankOutsideForm() {
  if (win.WindowTop + win.WindowHeight - 1 < win.WindowBottom) {
    std::string blanks(kScreenCols, ' ');
    for (int r = win.WindowTop + win.WindowHeight; r <= win.WindowBottom; ++r)
      WriteText(r, 1, ed.NormalColour, blanks);
  }
  BlankRightOfForm();
}

// Redraws the window from the committed TopRow and LeftCol.
void RedrawWindow() {
  DrawFormWindow(-1, win.TopRow, win.LeftCol);
  BlankOutsideForm();
}

// Shows the hardware cursor on the working cell.
void PlaceCursor() {
  LocateCursor(win.NextScreenRow, win.NextScreenCol);
  ShowCursor(true);
}

// Opens pull-down menu `menu`; remembers it and its item; returns the
// command it chose (0 for none).
int OpenMenu(int menu) {
  int item = 0, command = 0;
  PullDownMenu(menu, item, command);
  ed.LastMenu = menu;
  ed.MenuItem = item;
  return command;
}

// The menu whose title covers column `col` of the menu bar; the menu used
// last for a column between titles.
int MenuAtColumn(int col) {
  for (int menu = 1; menu <= kMenuCount; ++menu)
    if (col >= MenuTable(menu).editorFrom && col <= MenuTable(menu).editorTo) return menu;
  return ed.LastMenu;
}

// Scrolls the window while the left button stays down on row 2 (Up) or at
// the ends of the rows below the window (Down); the working cursor takes the
// pointer's cell before each step. The pointer stays where the mouse holds
// it: a terminal reports the real pointer and cannot move it, so putting it
// on the cursor would only show it in the wrong cell until the next report.
void HeldButtonScroll(int direction, int row, int col) {
  for (;;) {
    win.NextScreenRow = row;
    win.NextScreenCol = col;
    CursorKeys(direction);
    ClampWorking();
    ClampHorizontal();
    CommitCursor();
    RedrawWindow();
    WriteStatusRow(win.CursorRow, win.CursorCol);
    Delay(1);
    if (PollKey(row, col) != key::MouseLeft) return;
  }
}

// Scrolls the window sideways by 5 columns for a click on the scroll row.
void ScrollSideways(int col) {
  int step = form.FormCols > 80 && col > 40 ? 5 : -5;
  win.LeftCol = Clamp(win.LeftCol + step, 1, std::max(1, form.FormCols - 79));
  win.CursorCol = Clamp(win.LeftCol + win.ScreenCol - 1, 1, std::max(1, form.FormCols));
  CopyCursorToWorking();
  RedrawWindow();
  WriteStatusRow(win.CursorRow, win.CursorCol);
  PlaceCursor();
}

// Moves the cursor to a clicked cell of the window.
void MoveCursorToClick(int row, int col) {
  if (row == win.ScreenRow && col == win.ScreenCol) return;
  win.NextScreenRow = row;
  win.NextScreenCol = col;
  CommitCursor();
  CopyCursorToWorking();
  ClampWorking();
  ClampHorizontal();
  WriteStatusRow(win.CursorRow, win.CursorCol);
  PlaceCursor();
}

// A left click: true with `command` set when it gives a command, false when
// it was handled here and reading goes on.
bool LeftClick(int row, int col, int& command) {
  int bottom = win.WindowBottom;
  if (row <= 2) {
    if (row == 2 || col == 1 || col == 80) {
      HeldButtonScroll(key::Up, row, col);
      command = key::Up;
    } else {
      command = OpenMenu(MenuAtColumn(col));
    }
    return true;
  }
  if (row > bottom) {
    if (col == 1 || col == 80) {
      HeldButtonScroll(key::Down, row, col);
      command = key::Down;
      return true;
    }
    if (row == bottom + 1) {
      ScrollSideways(col);
      return false;
    }
    if (row == bottom + 2 && col >= 25 && col <= 30) command = key::F9;
    else if (row == bottom + 2 && col >= 32 && col <= 38) command = key::F10;
    else return false;
    return true;
  }
  MoveCursorToClick(row, col);
  return false;
}

// The KeyCode of a keystroke as the editor's command: control characters
// made negative, a printable character remembered as typed text entry;
// 0 for codes that are no command.
int NormaliseKey(int code) {
  if (code < 0) return code;
  if (code >= 1 && code <= 31) return -code;
  if (code >= 32 && code <= 255) {
    ed.TypedChar = std::string(1, static_cast<char>(code));
    return key::AltT;
  }
  return 0;
}

// Reads until a key, a click or a menu gives a command.
int ReadCommand() {
  for (;;) {
    int row = win.ScreenRow, col = win.ScreenCol;
    MouseShow();
    int code = WaitKey(row, col);
    MouseHide();
    if (code == key::F1) return OpenMenu(8);
    if (code == '/') return OpenMenu(ed.LastMenu);
    if (code == key::MouseLeft) {
      int command = 0;
      if (LeftClick(row, col, command)) return command;
      continue;
    }
    if (code == key::Esc || code == key::MouseRight) {
      DrainKeys();
      return key::Esc;
    }
    int command = NormaliseKey(code);
    if (command < 0) return command;
  }
}

}  // namespace

// ---- start-up ---------------------------------------------------------------

// Resets form, win and ed to their start-up values (no screen output).
void InitEditorState() {
  form = FormData{};
  ResetForm();
  form.SizeCode = 1;
  form.FormRows = 60;
  form.FormCols = 80;
  ValidateSequenceNumber();
  win = CursorWindow{};
  win.WindowTop = 3;
  win.WindowBottom = 23;
  ResetWindowHeight();
  ResetCursor();
  ed = EditorState{};
  ed.ScreenSave.assign(80 * 50, 0);
  ed.BoxStyle = 1;
  ed.BoxChars = BoxStyleChars(1);
  ed.ShadeChar = 176;
}

// Start-up on the current console backend, in the program's fixed order.
void StartUp(int argc, char** argv) {
  bool monochrome = false;
  std::string formFile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Only a separate "/M" is the switch, so that a path such as /Media/x.ckf
    // still names a form.
    if (arg == "/M" || arg == "/m")
      monochrome = true;
    else if (formFile.empty() && !arg.empty())
      formFile = arg;
  }
  int background = VideoAdapter() > 2 && !monochrome ? 1 : 0;
  InstallErrorTrap();
  InitEditorState();
  ed.Monochrome = monochrome;
  ed.NormalColour = 15 + 16 * background;
  for (auto& entry : PrinterCodeTable) entry.clear();
  Config = DefaultConfig(static_cast<uint8_t>(ed.NormalColour));
  LoadSettings();
  ed.NormalColour = Config.ScreenColour;

  win.WindowBottom = SetScreenLines(25) - 2;
  ResetWindowHeight();
  SetBrightBackground(Config.BrightBackground != 0);
  ClearScreen(ed.NormalColour);
  DrawEditorFrame();
  ed.MousePresent = MouseReset() != 0;
  MouseTextCursor(-2, -2);

  if (!formFile.empty()) {
    if (!LoadFormFromPath(formFile)) ErrorBeep();
    WriteTitleRow();
  }
}

// The real program: the terminal, start-up, the loop, the terminal restored.
int RunEditor(int argc, char** argv) {
  auto backend = CreateTerminalBackend();
  if (!backend) {
    std::fprintf(stderr, "cobalt-k: standard input and output must be a terminal\n");
    return 1;
  }
  SetBackend(backend.get());
  StartUp(argc, argv);
  while (EditorPass()) {
  }
  RestoreTerminal();
  SetBackend(nullptr);
  return 0;
}

// ---- the loop -----------------------------------------------------------------

// One pass: draw, read one command, run it. False once the exit is confirmed.
bool EditorPass() {
  ClampWorking();
  ClampHorizontal();
  DrawFormWindow(-1, win.TopRow, win.LeftCol);
  LocateCursor(win.NextScreenRow, win.NextScreenCol);
  BlankOutsideForm();
  DrainKeys();

  CopyCursorToWorking();
  ClampWorking();
  ClampHorizontal();
  MouseLimits(1, 1, win.WindowBottom + 2, 80);
  WriteStatusRow(win.CursorRow, win.CursorCol);
  SetCursorShape(4, 7);
  PlaceCursor();
  ed.TypedChar.clear();

  int command = ReadCommand();
  MouseLimits(win.WindowTop, 1, win.WindowBottom + 2, 80);
  RunCommand(command);
  return !ed.Quit;
}

// Repeat, snapshot, save question and dispatch for one command.
void RunCommand(int command) {
  if (command == key::AltR) {
    command = ed.LastCommand;
    ed.Repeating = true;
  } else {
    ed.Repeating = false;
  }
  const EditorCommand* entry = FindCommand(command);
  if (!entry) return;
  if (entry->snapshot) {
    ed.LastCommand = command;
    TakeUndoSnapshot();
    form.FormChanged = true;
    ed.SavedSizeRows = entry->savesSize ? form.FormRows : 0;
    ed.SavedSizeCols = entry->savesSize ? form.FormCols : 0;
  }
  if (entry->saveFirst && form.FormChanged && !form.FilledOut && Ask(kSaveReminder) == 1)
    SaveCommand();
  if (!entry->run) return;
  if (entry->fullScreen) SaveFullScreen();
  entry->run(command);
  if (entry->fullScreen) RestoreFullScreen();
}

// ---- what the loop offers the other commands ------------------------------------

// Writes "Row:" row "│" FormRows " Col:" col "│" FormCols on the status row.
void WriteStatusRow(int row, int col) {
  std::string text = "Row:" + std::to_string(row) + "\xB3" + std::to_string(form.FormRows) +
                     " Col:" + std::to_string(col) + "\xB3" + std::to_string(form.FormCols) + "    ";
  text.resize(std::min<size_t>(text.size(), kScreenCols - 58 + 1));  // the last screen row ends at 80
  WriteText(win.WindowBottom + 2, 58, kFrameColour, text);
}

// The current box style's first character and the shade character.
void WriteSamples() {
  std::string chars = ed.BoxChars.empty() ? BoxStyleChars(ed.BoxStyle) : ed.BoxChars;
  WriteText(win.WindowBottom + 2, 30, kFrameColour, chars.substr(0, 1));
  WriteText(win.WindowBottom + 2, 39, kFrameColour, std::string(1, static_cast<char>(ed.ShadeChar)));
}

// The form's file name, padded or cut to 12 characters, at row 2 column 35.
void WriteTitleRow() {
  std::string name = form.FormFileName.substr(0, 12);
  name.resize(12, ' ');
  WriteText(2, 35, kFrameColour, name);
}

// Saves screen rows 1..WindowBottom + 2 before a full-screen command.
void SaveFullScreen() { SaveRect(1, 1, win.WindowBottom + 2, 80, ed.ScreenSave); }

// Puts the saved screen back after a full-screen command.
void RestoreFullScreen() { RestoreRect(1, 1, win.WindowBottom + 2, 80, ed.ScreenSave); }

// Switches to `lines` screen lines, or back to 25 with the ErrorBeep when the
// display cannot show them, and fits the window to the lines shown.
void SwitchScreenLines(int lines) {
  int shown = SetScreenLines(lines);
  if (shown != lines) {
    shown = SetScreenLines(25);
    ErrorBeep();
  }
  win.WindowBottom = shown - 2;
  win.ScreenRow = Clamp(win.ScreenRow, win.WindowTop, win.WindowBottom);
  CopyCursorToWorking();
  CommitCursor();
  ResetWindowHeight();
  ClearScreen(ed.NormalColour);
  DrawEditorFrame();
}

// ---- the editor's own commands -----------------------------------------------------

// The exit question; on Yes the screen is put back to 25 plain lines and the
// loop ends.
void LeaveProgram(int) {
  if (Ask(kExitDialog) != 1) return;
  SetBrightBackground(0);
  SetScreenLines(25);
  MouseReset();
  ClearScreen(7 + 16 * 1);
  LocateCursor(23, 1);
  ed.Quit = true;
}

// The options dialog, then the screen lines and sequence number it returned.
void OptionsCommand(int) {
  std::string sequence = form.Header.SequenceNumber;
  int lines = win.WindowBottom;
  int colour = ed.NormalColour;
  OptionsDialog(sequence, lines);
  if (Config.ScreenColour != 0) ed.NormalColour = Config.ScreenColour;
  if (lines != -1 && lines != win.WindowBottom) {
    SwitchScreenLines(lines);
  } else if (ed.NormalColour != colour) {
    ClearScreen(ed.NormalColour);
    DrawEditorFrame();
  }
  SetBrightBackground(Config.BrightBackground != 0);
  if (TrimRight(sequence) != TrimRight(form.Header.SequenceNumber)) {
    form.Header.SequenceNumber = sequence;
    form.FormChanged = true;
  }
}

// Fill-out mode, then the header rewrite with the new sequence number.
void FillOutCommand(int) {
  ed.LastCommand = key::AltF;
  FillOut(form.FormPath, TrimRight(form.Header.HelpFormName) + ed.FormExtension,
          kFillOutFieldLimit, ed.SeqCode, ed.DateCode, ed.TimeCode);
  if (form.FieldTable[1][1] == 0) {
    Ask(kNoFieldsDialog);
  } else if (ValidPath(form.FormFileName) != 0) {
    RewriteHeaderAfterFillOut();
    form.FilledOut = true;
  }
}

// The graphics preview; refused on displays without graphics.
void PreviewCommand(int) {
  if (VideoAdapter() <= 2) {
    Ask(kNoGraphicsDialog);
    return;
  }
  PrintPreview();
  SetScreenLines(win.WindowBottom + 2);
  SetBrightBackground(Config.BrightBackground != 0);
}

// The help topic of the Help menu item chosen.
void HelpCommand(int) { ShowHelpTopic(ed.MenuItem); }

// F9: the next box style and its sample.
void NextBoxStyle(int) {
  CycleBoxStyle(ed.BoxStyle);
  ed.BoxChars = BoxStyleChars(ed.BoxStyle);
  WriteSamples();
}

// F10: the next shade character (176, 177, 178) and its sample.
void NextShadeChar(int) {
  ed.ShadeChar = ed.ShadeChar >= 178 || ed.ShadeChar < 176 ? 176 : ed.ShadeChar + 1;
  WriteSamples();
}

// Moves the cursor for a cursor key and commits the new position.
void MoveCursorCommand(int key) {
  CursorKeys(key);
  ClampWorking();
  ClampHorizontal();
  if (ed.MousePresent) MouseMoveTo(win.NextScreenRow, win.NextScreenCol);
  CommitCursor();
}
