// The editor's screen frame as the commands use it: the status row, the
// style and shade samples, the title row and the full-screen bracket.
#include "commands/screen_frame.h"

#include <algorithm>
#include <string>

#include "commands/drawing.h"
#include "console/console.h"
#include "console/cp437.h"
#include "model/editor_state.h"
#include "model/form.h"

namespace {
constexpr int kFrameColour = 112;  // black on light grey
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

// The form's file name, padded or cut to 12 characters, at row 2 column 35.
void WriteTitleRow() {
  std::string name = DiskNameToCp437(form.FormFileName).substr(0, 12);
  name.resize(12, ' ');
  WriteText(2, 35, kFrameColour, name);
}

// Saves screen rows 1..WindowBottom + 2 before a full-screen command.
void SaveFullScreen() { SaveRect(1, 1, win.WindowBottom + 2, 80, ed.ScreenSave); }

// Puts the saved screen back after a full-screen command.
void RestoreFullScreen() { RestoreRect(1, 1, win.WindowBottom + 2, 80, ed.ScreenSave); }

