// The editor's screen frame as the commands use it: the status row, the
// style and shade samples, the title row and the full-screen bracket.
#include "commands/screen_frame.h"

#include <algorithm>
#include <string>

#include "commands/drawing.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/system.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/program_state.h"

namespace {
constexpr int kFrameColour = 112;  // black on light grey
constexpr int kMessageRoom = 57;   // command-line columns left of the counters
}  // namespace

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

// The form's file name on row 2: up to 12 characters in the title area at
// columns 35-46, padded; a longer name in full, centred on that area, up to
// the 78 columns between the row's arrows, cut in the middle with "~" beyond.
void WriteTitleRow() {
  constexpr int kSlotStart = 35, kSlotWidth = 12, kWidest = kScreenCols - 2;
  std::string name = CutInMiddle(DiskNameToCp437(form.FormFileName), kWidest);
  WriteText(2, 2, ed.NormalColour, std::string(kWidest, '\xC4'));
  if (static_cast<int>(name.size()) <= kSlotWidth) {
    name.resize(kSlotWidth, ' ');
    WriteText(2, kSlotStart, kFrameColour, name);
    return;
  }
  const int length = static_cast<int>(name.size());
  WriteText(2, kSlotStart + (kSlotWidth + 1) / 2 - (length + 1) / 2, kFrameColour, name);
}

// Shows `line` as it is at the start of the command line (columns 1-57,
// before the row and column counters), padded or cut to fit, until
// ClearCommandLineMessage.
void ShowCommandLineText(const std::string& line) {
  ClearCommandLineMessage();
  const int row = win.WindowBottom + 2;
  SaveRect(row, 1, row, kMessageRoom, ed.CommandLineSave);
  ed.CommandLineMessageRow = row;
  std::string text = line;
  text.resize(kMessageRoom, ' ');
  WriteText(row, 1, kFrameColour, text);
}

// Shows a message on the command line after a blank, cut in the middle
// when it is too long.
void ShowCommandLineMessage(const std::string& text) {
  ShowCommandLineText(" " + CutInMiddle(text, kMessageRoom - 2));
}

// Puts the command line back as it was under the message, if one shows.
void ClearCommandLineMessage() {
  if (ed.CommandLineMessageRow == 0) return;
  const int row = ed.CommandLineMessageRow;
  ed.CommandLineMessageRow = 0;
  if (row <= Screen().rows) RestoreRect(row, 1, row, kMessageRoom, ed.CommandLineSave);
}

// Saves screen rows 1..WindowBottom + 2 before a full-screen command.
void SaveFullScreen() { SaveRect(1, 1, win.WindowBottom + 2, 80, ed.ScreenSave); }

// Puts the saved screen back after a full-screen command.
void RestoreFullScreen() { RestoreRect(1, 1, win.WindowBottom + 2, 80, ed.ScreenSave); }

