// Start-up and the main editor loop: the read of one command, the clicks on
// the screen frame, the undo snapshot, the save question, dispatch, and the
// editor's own commands (leave, options, fill out, preview, help, samples).
#include "editor/main_loop.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/cp437.h"
#include "console/letters.h"
#include "console/system.h"
#include "console/terminal_backend.h"
#include "dialogs/catalogue.h"
#include "editor/command_line.h"
#include "editor/command_table.h"
#include "editor/editor_commands.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/form_lock.h"
#include "commands/file_commands.h"
#include "commands/cursor.h"
#include "model/error_trap.h"
#include "commands/fill_out.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "commands/drawing.h"
#include "commands/editing.h"
#include "commands/screen_frame.h"
#include "dialogs/help.h"
#include "dialogs/menus.h"
#include "commands/options.h"
#include "commands/preview.h"

namespace {

constexpr int kFrameColour = 112;  // black on light grey
constexpr int kSaveReminder = 5;

// Shows a catalogue dialog without values and returns its result.
int Ask(int number) {
  DialogValues values;
  ShowDialog(number, values);
  return number;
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
// 0 for codes that are no command and for a refused letter.
int NormaliseKey(int code) {
  if (code < 0) return code;
  if (code >= 1 && code <= 31) return -code;
  if (code <= 255 && IsMarkerLetter(static_cast<uint8_t>(code))) {
    // Its code is a printer-code marker, which only the markers' own keys place.
    ErrorBeep();
    ShowCommandLineMessage(MarkerLetterRefusal(static_cast<uint8_t>(code)));
    return 0;
  }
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
    ClearCommandLineMessage();
    if (LastKeyPasted()) {
      NotePasteStart(code);
      return key::Paste;
    }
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

// The width of the start-up notice on the bottom row, left of the status
// row; it shows, as other command-line messages do, until the next key.
constexpr size_t kNoticeWidth = 57;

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
void StartUp(const EditorStart& start) {
  // The settings files and the form are looked up in one listing of their folder.
  FolderListingsHeld oneListing;
  int background = VideoAdapter() > 2 && !start.monochrome ? 1 : 0;
  InstallErrorTrap();
  SetRecoveryBytes(RecoveryFormBytes);
  InitEditorState();
  ed.Monochrome = start.monochrome;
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

  if (start.formPath.empty()) return;
  if (start.newForm) {
    std::string dir, name;
    SplitDirAndName(start.formPath, dir, name);
    form.FormPath = start.formPath.find('/') == std::string::npos ? "" : dir + (dir == "/" ? "" : "/");
    form.FormFileName = name;
    WriteTitleRow();
    ShowCommandLineText(NewFormNotice(DiskNameToCp437(name)));
    return;
  }
  if (!LoadFormFromPath(start.formPath)) ErrorBeep();
  WriteTitleRow();
  if (const std::string note = TextFileNoteText(LastTextFileNote); !note.empty())
    ShowCommandLineMessage(note);
}

// Start-up from arguments as the program gets them.
void StartUp(int argc, char** argv) {
  EditorStart start;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Only a separate "/M" is the switch, so that a path such as /Media/x.ckf
    // still names a form.
    if (arg == "/M" || arg == "/m")
      start.monochrome = true;
    else if (start.formPath.empty() && !arg.empty())
      start.formPath = arg;
  }
  if (!start.formPath.empty()) {
    const FormArgument checked = CheckFormArgument(start.formPath);
    start.newForm = checked.kind == FormFileKind::Missing;
    if (start.newForm) start.formPath = checked.dir + checked.name;
  }
  StartUp(start);
}

// " New form NAME: F2 saves it there.", with a blank before the status row.
std::string NewFormNotice(const std::string& name) {
  std::string text = " New form " + name + ": F2 saves it there.";
  if (text.size() >= kNoticeWidth) text = " New form " + name;
  text.resize(kNoticeWidth - 1, ' ');
  text += ' ';
  return text;
}

// The real program: the terminal, start-up, the loop, the terminal restored.
int RunEditor(const EditorStart& start) {
  // Nothing is sent to a terminal that cannot show the screen.
  if (std::string refusal = TerminalRefusal(); !refusal.empty()) {
    std::fprintf(stderr, "cobalt-k: %s\n", refusal.c_str());
    return 1;
  }
  auto backend = CreateTerminalBackend();
  if (!backend) {
    std::fprintf(stderr, "cobalt-k: the terminal cannot be set up\n");
    return 1;
  }
  SetBackend(backend.get());
  StartUp(start);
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
  // After fill-out the design is on disk already; only typed data that would
  // be lost is worth the question (fill-out itself goes on with it).
  const bool unsaved =
      form.FormChanged && (!form.FilledOut || (form.FillOutTyped && command != key::AltF));
  if (entry->saveFirst && unsaved && Ask(kSaveReminder) == 1) SaveCommand();
  if (!entry->run) return;
  if (entry->fullScreen) SaveFullScreen();
  entry->run(command);
  if (entry->fullScreen) RestoreFullScreen();
}
