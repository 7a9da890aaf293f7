// Help topics (pages of pre-drawn screens) and the text browser with its
// viewer over a file's lines.
#include "dialogs/help.h"

#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/system.h"
#include "console/widgets.h"
#include "dialogs/catalogue.h"
#include "dialogs/screen_library.h"
#include "model/editor_state.h"
#include "model/file_io.h"
#include "model/form.h"
#include "model/program_state.h"

namespace {

constexpr int kPromptColour = 112;
constexpr int kQuickReferenceTopic = 7;

// The screens of each help topic (topic 7 is the text file).
const std::vector<std::vector<const char*>> kTopicScreens = {
    {},
    {"HLPINTRO", "CKDHELP1", "CKDHELP2"},
    {"USEDIAG1", "USEDIAG2", "USEDIAG3"},
    {"EDITHELP"},
    {"MOUSE-1"},
    {"MATH-1"},
    {"FILL-1", "FILL-2", "FILL-3"},
    {},
};

// The browser's state: the window, the file's bytes, the first shown line.
struct TextViewer {
  int colour, top, left, bottom, right;
  std::string data;
  size_t position = 0;  // offset of the first shown line
  int line = 1;         // its number
  bool atEnd = false;   // Down found the end of the file
  int offset = 0;       // columns skipped at the start of every line

  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

// The row shown for the line starting at `pos`, and where the next line
// starts (data.size() after the last).
std::string ShownRow(const TextViewer& v, size_t& pos) {
  const std::string& d = v.data;
  for (int skipped = 0; skipped < v.offset && pos < d.size() && d[pos] != '\n'; ++skipped) ++pos;
  std::string row;
  bool stopped = false;  // a carriage return blanks the rest of the row
  while (pos < d.size() && d[pos] != '\n') {
    char c = d[pos++];
    if (c == '\r') stopped = true;
    if (!stopped && int(row.size()) < v.width()) row.push_back(c == '\0' ? ' ' : c);
  }
  if (pos < d.size()) ++pos;  // the line feed
  row.resize(v.width(), ' ');
  return row;
}

// Draws the window from the first shown line.
void ShowWindow(const TextViewer& v) {
  size_t pos = v.position;
  for (int r = v.top; r <= v.bottom; ++r) {
    std::string row = pos < v.data.size() ? ShownRow(v, pos) : std::string(v.width(), ' ');
    WriteText(r, v.left, v.colour, row);
  }
}

// Moves to the next line; at the end of the file stays on the last line and
// sets the at-end mark.
void LineDown(TextViewer& v) {
  if (v.atEnd) return;
  size_t lf = v.data.find('\n', v.position);
  if (lf == std::string::npos || lf + 1 >= v.data.size()) {
    v.atEnd = true;
    return;
  }
  v.position = lf + 1;
  ++v.line;
}

// Moves to the previous line (stays on the first) and clears the at-end mark.
void LineUp(TextViewer& v) {
  v.atEnd = false;
  if (v.position == 0) return;
  size_t start = 0;
  if (v.position >= 2) {
    size_t lf = v.data.rfind('\n', v.position - 2);
    start = lf == std::string::npos ? 0 : lf + 1;
  }
  v.position = start;
  if (v.line > 1) --v.line;
}

// Scrolls one window height on, or shows the last page at the end.
void PageDown(TextViewer& v) {
  if (v.atEnd) return;
  for (int k = 0; k < v.height() + 2; ++k) {
    LineDown(v);
    if (v.atEnd) {
      for (int u = 0; u < v.height() - 2; ++u) LineUp(v);
      return;
    }
  }
  LineUp(v);
  LineUp(v);
}

// Shows the last lines of the file.
void GoToEnd(TextViewer& v) {
  if (v.atEnd) return;
  while (!v.atEnd) LineDown(v);
  for (int u = 0; u < v.height() - 2; ++u) LineUp(v);
}

// Reads keys and scrolls until Esc.
void RunTextViewer(TextViewer& v) {
  ShowWindow(v);
  long activeAt = 0;
  WidgetIdle(activeAt, true);
  for (;;) {
    Keystroke k;
    if (!TakeKeystroke(k)) {
      WidgetIdle(activeAt, false);
      continue;
    }
    WidgetIdle(activeAt, true);
    switch (KeyCodeOf(k)) {
      case key::Esc: return;
      case key::Down: LineDown(v); break;
      case key::Up: LineUp(v); break;
      case key::PgDn: PageDown(v); break;
      case key::PgUp:
        for (int u = 0; u < v.height(); ++u) LineUp(v);
        break;
      case key::Home:
        v.position = 0;
        v.line = 1;
        v.atEnd = false;
        break;
      case key::End: GoToEnd(v); break;
      case key::Left:
        if (v.offset > 0) --v.offset;
        break;
      case key::Right: ++v.offset; break;
      default: break;
    }
    ShowWindow(v);
  }
}

// Shows the pages of a screen topic one after the other.
void ShowHelpScreens(const std::vector<const char*>& names) {
  for (const char* name : names) {
    LibraryScreen page;
    if (!LoadLibraryScreen(name, page)) {
      ScreenLibraryUnavailable();
      return;
    }
    PaintLibraryScreen(page);
    MouseShow();
    int row = 0, col = 0;
    int code = WaitKey(row, col);
    MouseHide();
    if (code == key::Esc) return;
  }
}

}  // namespace

// Shows one help topic.
void ShowHelpTopic(int topic) {
  if (topic < 1 || topic > kQuickReferenceTopic) return;
  if (!ScreenLibraryExists()) {
    ScreenLibraryUnavailable();
    return;
  }
  if (topic == kQuickReferenceTopic) {
    if (!DataFileExists(kQuickReferenceFile)) {
      FileNotFound(kQuickReferenceFile, DiskNameToCp437(CurrentDir("")));
      return;
    }
    BrowseTextFile(ed.NormalColour, FindDataFile(kQuickReferenceFile), win.WindowBottom);
    return;
  }
  bool cursorShown = Screen().cursorVisible;
  ShowCursor(false);
  ShowHelpScreens(kTopicScreens[topic]);
  ShowCursor(cursorShown);
}

// Browses a text file in the rows above the key help line.
void BrowseTextFile(int colour, const std::string& fileName, int windowBottom) {
  CellBuffer saved;
  SaveRect(1, 1, windowBottom + 2, kScreenCols, saved);
  WriteText(windowBottom + 2, 1, kPromptColour,
            "\xB3 To browse, press Up, Down, PgUp, PgDn, Left, Right, Home or End.  Esc = Quit \xB3");
  bool cursorShown = Screen().cursorVisible;
  ShowCursor(false);
  std::string text;
  if (ReadWholeFile(fileName, text)) {
    TextViewer v{colour, 1, 1, windowBottom + 1, kScreenCols, std::move(text)};
    RunTextViewer(v);
  }
  RestoreRect(1, 1, windowBottom + 2, kScreenCols, saved);
  ShowCursor(cursorShown);
}
