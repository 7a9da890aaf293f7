// The editor's own commands: leave, options, fill out, preview, help, the
// style and shade samples, cursor moves, and the screen frame they redraw.
#include "editor/editor_commands.h"

#include <string>
#include <string_view>

#include "commands/cursor.h"
#include "commands/drawing.h"
#include "commands/fill_out.h"
#include "commands/options.h"
#include "commands/preview.h"
#include "commands/screen_frame.h"
#include "console/console.h"
#include "console/keycode.h"
#include "commands/file_commands.h"
#include "console/system.h"
#include "console/terminal_backend.h"
#include "dialogs/catalogue.h"
#include "dialogs/help.h"
#include "dialogs/menus.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/program_state.h"
#include "model/settings.h"

namespace {

constexpr int kExitDialog = 27;
constexpr int kNoFieldsDialog = 7;
constexpr int kNoGraphicsDialog = 926;

// The text without its trailing blanks.
std::string TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

}  // namespace

// The screen frame, title row and samples around the form window.
void DrawEditorFrame() {
  DrawScreenFrame(win.WindowBottom);
  WriteTitleRow();
  WriteSamples();
}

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

// The exit question; on Yes the screen is put back to 25 plain lines and the
// loop ends.
void LeaveProgram(int) {
  if (AskDialog(kExitDialog) != 1) return;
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

// Fill-out mode (which keeps the numbers it stamps in the form file).
void FillOutCommand(int) {
  ed.LastCommand = key::AltF;
  if (!FillOut(form.FormPath, TrimRight(form.Header.HelpFormName) + ed.FormExtension,
               kFillOutFieldLimit, ed.SeqCode, ed.DateCode, ed.TimeCode))
    return;
  if (form.FieldTable[1][1] == 0) AskDialog(kNoFieldsDialog);
  else if (!form.FormFileName.empty()) form.FilledOut = true;
}

// The graphics preview; refused on displays without graphics.
void PreviewCommand(int) {
  if (VideoAdapter() <= 2) {
    AskDialog(kNoGraphicsDialog);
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

// Repaints the whole terminal on the next flush (after another program or
// the terminal itself has spoiled it).
void RedrawScreen(int) { ForceFullRepaint(); }

// The save that ended text typing: Ctrl-S saves at once, F2 asks for the name.
void SaveAfterTyping(int key) {
  if (key == key::CtrlS) QuickSaveCommand();
  else if (key == key::F2) SaveCommand();
}
