// The menu bar and the pull-down menus: the frame of the editor screen, the
// menu tables, and the loop that lets the user pick an item by key or mouse.
#include "dialogs/menus.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console/console.h"
#include "console/keycode.h"
#include "console/widgets.h"
#include "dialogs/catalogue.h"
#include "dialogs/screen_library.h"
#include "model/editor_state.h"
#include "model/program_state.h"

namespace {

constexpr int kFrameColour = 112;     // black on light grey
constexpr int kHighlightColour = 15;  // bright white on black
constexpr int kShadowColour = 8;      // dark grey on black
constexpr int kMenuLines = 18;        // screen lines a menu may cover

const std::array<MenuInfo, kMenuCount + 1> kMenus = {{
    {"", 0, 0, 0, 0, ""},
    {"File", 2, 7, 2, 7, "FILE3"},
    {"Draw", 9, 14, 9, 14, "DRAW2"},
    {"Block", 16, 22, 16, 22, "BLOCK2"},
    {"Text/Edit", 24, 34, 24, 34, "EDIT"},
    {"Math", 36, 41, 36, 41, "MATH"},
    {"Fill Out/DB", 43, 55, 43, 55, "FILMENU"},
    {"Options", 57, 65, 57, 66, "OPTMENU2"},
    {"Help", 67, 77, 68, 80, "HLPMENU3"},
}};

// Item rows and hot letters of each menu, as the tables hold them.
struct MenuItems {
  std::vector<int> rows;
  const char* hotLetters;
  std::vector<int> codes;  // the KeyCode each item delivers (None: no command)
};

const std::array<MenuItems, kMenuCount + 1> kItems = {{
    {{}, "", {}},
    {{3, 4, 6, 7, 9, 11, 13, 15}, "SSLLPNRQ",
     {key::F2, key::CtrlS, key::F4, key::F5, key::F6, key::F7, key::F8, key::EscCommand}},
    {{3, 5, 7, 9}, "LDJW", {key::AltL, key::AltD, key::AltJ, key::AltW}},
    {{3, 4, 6, 7, 9, 11}, "CMSZCE",
     {key::AltC, key::AltM, key::AltS, key::AltZ, key::CtrlC, key::AltE}},
    {{3, 5, 7, 8, 10, 11, 13}, "TBIDIDP",
     {key::AltT, key::CtrlB, key::AltI, key::AltX, key::CtrlI, key::CtrlX, key::MenuPrinterCode}},
    {{3, 5, 7}, "AEE", {key::CtrlF1, key::CtrlF2, key::CtrlF9}},
    {{3, 5, 7}, "AFE", {key::AltA, key::AltF, key::MenuFillFromData}},
    {{3, 5, 7, 9, 11, 13, 15}, "CURSGGR",
     {key::AltO, key::AltU, key::AltR, key::AltO, key::AltG, key::AltP, key::MenuCompanion}},
    {{3, 5, 7, 9, 11, 13, 15}, "SUTUMFB",
     {key::F1, key::F1, key::F1, key::F1, key::F1, key::F1, key::F1}},
}};

// The two tables of eight texts: hot letters, and rows as characters.
struct MenuTexts {
  std::array<std::string, kMenuCount + 1> hot, rows;
};

// Builds the text tables from the item lists.
const MenuTexts& Texts() {
  static const MenuTexts texts = [] {
    MenuTexts t;
    for (int m = 1; m <= kMenuCount; ++m) {
      t.hot[m] = kItems[m].hotLetters;
      for (int r : kItems[m].rows) t.rows[m].push_back(char(r));
    }
    return t;
  }();
  return texts;
}

// The state of the open menu.
struct OpenMenu {
  int menu = 1;
  LibraryScreen picture;
  std::vector<uint16_t> cells;  // the picture without runs, row by row
  int highlighted = 1;          // item number
  int search = 1;               // where the next hot-letter search starts
  int items() const { return int(kItems[menu].rows.size()); }
  int rowOf(int item) const { return kItems[menu].rows[item - 1]; }
};

// The picture's cells with the runs written out.
std::vector<uint16_t> ExpandCells(const LibraryScreen& s) {
  int width = s.right - s.left + 1, height = s.bottom - s.top + 1;
  std::vector<uint16_t> cells(size_t(width) * height, 0x0720);
  size_t i = 1, end = std::min(s.buffer.size(), size_t(s.count) + 1);
  for (int r = 0; r < height; ++r) {
    int c = 0;
    while (c < width && i < end) {
      uint16_t word = s.buffer[i++];
      int copies = 1;
      if (word == 0x001A) {
        if (i + 2 > end) return cells;
        copies = s.buffer[i++];
        if (copies < 1 || copies > 80) return cells;
        word = s.buffer[i++];
      }
      for (int k = 0; k < copies && c < width; ++k) cells[size_t(r) * width + c++] = word;
    }
  }
  return cells;
}

// Highlights an item's row, or puts the row back as the picture shows it.
void HighlightItem(const OpenMenu& m, int item, bool on) {
  const LibraryScreen& p = m.picture;
  int row = m.rowOf(item);
  if (row < p.top || row > p.bottom || p.right - p.left < 2) return;
  int width = p.right - p.left + 1;
  if (on) {
    WriteText(row, p.left + 1, kHighlightColour, ReadScreenText(row, p.left + 1, width - 2));
  } else {
    const uint16_t* cells = m.cells.data() + size_t(row - p.top) * width + 1;
    PutCells(row, p.left + 1, row, p.right - 1, width, cells);
  }
}

// Moves the highlight to `item`.
void MoveHighlight(OpenMenu& m, int item) {
  if (item == m.highlighted) return;
  HighlightItem(m, m.highlighted, false);
  m.highlighted = item;
  HighlightItem(m, m.highlighted, true);
}

// Shows menu m.menu over the saved screen; false when its picture cannot be
// loaded (the notice has then been shown).
bool ShowMenu(OpenMenu& m, const CellBuffer& line1, const CellBuffer& lines) {
  RestoreRect(1, 1, 1, kScreenCols, line1);
  RestoreRect(2, 1, kMenuLines, kScreenCols, lines);
  if (!LoadLibraryScreen(kMenus[m.menu].screen, m.picture)) {
    ScreenLibraryUnavailable();
    return false;
  }
  const LibraryScreen& p = m.picture;
  m.cells = ExpandCells(p);
  DrawBox("", 0, p.top + 2, p.left + 2, std::min(p.bottom + 1, Screen().rows),
          std::min(p.right + 1, kScreenCols), 255, kShadowColour, kShadowColour, 0);
  PaintLibraryScreen(p);
  m.highlighted = 1;
  m.search = 1;
  HighlightItem(m, 1, true);
  MouseTextCursor(-2, -2);
  MouseLimits(1, 1, 25, kScreenCols);
  return true;
}

// Highlights the next item whose hot letter is `letter`, searching from the
// search position and wrapping once; false when no item has it.
bool HotLetter(OpenMenu& m, int letter) {
  if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
  const std::string& hot = Texts().hot[m.menu];
  int n = int(hot.size());
  for (int k = 0; k < n; ++k) {
    int item = (m.search - 1 + k) % n + 1;
    if ((unsigned char)hot[item - 1] == letter) {
      MoveHighlight(m, item);
      m.search = item % n + 1;
      return true;
    }
  }
  return false;
}

// Whether (row, col) lies in the open menu's interior.
bool InInterior(const OpenMenu& m, int row, int col) {
  const LibraryScreen& p = m.picture;
  return row >= 3 && row <= p.bottom - 1 && col >= p.left + 1 && col <= p.right - 1;
}

// The item on screen row `row`, 0 for none.
int ItemOnRow(const OpenMenu& m, int row) {
  for (int k = 1; k <= m.items(); ++k)
    if (m.rowOf(k) == row) return k;
  return 0;
}

}  // namespace

// The menu table entry of menu 1..8 (anything else gives File).
const MenuInfo& MenuTable(int menu) { return kMenus[menu >= 1 && menu <= kMenuCount ? menu : 1]; }

// The hot letters of a menu.
const std::string& MenuHotLetters(int menu) { return Texts().hot[menu >= 1 && menu <= kMenuCount ? menu : 1]; }

// The item rows of a menu as characters.
const std::string& MenuItemRows(int menu) { return Texts().rows[menu >= 1 && menu <= kMenuCount ? menu : 1]; }

// The command of one item: the negated key code, 0 for none.
int MenuItemCommand(int menu, int item) {
  if (menu < 1 || menu > kMenuCount || item < 1 || item > int(kItems[menu].codes.size())) return 0;
  return kItems[menu].codes[item - 1];
}

// The menu under a bar column while a menu is open.
int MenuAtBarColumn(int col) {
  for (int m = 1; m <= kMenuCount; ++m)
    if (col >= kMenus[m].barFrom && col <= kMenus[m].barTo) return m;
  return 0;
}

// Draws the fixed parts of the editor screen.
void DrawScreenFrame(int windowBottom) {
  WriteText(1, 1, kFrameColour, kMenuBarText);
  WriteText(2, 1, ed.NormalColour, std::string(kScreenCols, char(196)));
  WriteText(2, 35, kFrameColour, std::string(12, ' '));
  WriteText(2, 1, kFrameColour, "\x18");
  WriteText(2, 80, kFrameColour, "\x18");
  DrawBox("", 0, windowBottom + 1, 1, windowBottom + 1, kScreenCols, 177, 2, 0, 0);
  WriteText(windowBottom + 1, 1, kFrameColour, "\x19\x1b");
  WriteText(windowBottom + 1, 79, kFrameColour, "\x1a\x19");
  std::string commandLine = std::string(25, ' ') + "F9=< >  F10=< > '/'=Menus";
  commandLine.resize(kScreenCols, ' ');
  WriteText(windowBottom + 2, 1, kFrameColour, commandLine);
}

// Runs a pull-down menu until an item is chosen or the user leaves.
void PullDownMenu(int& menu, int& item, int& command) {
  item = 0;
  command = 0;
  if (menu < 1 || menu > kMenuCount) menu = 1;
  if (!ScreenLibraryExists()) {
    ScreenLibraryUnavailable();
    return;
  }
  const ScreenModel& s = Screen();
  int cursorRow = s.cursorRow, cursorCol = s.cursorCol;
  CellBuffer lines, line1;
  SaveRect(1, 1, kMenuLines, kScreenCols, lines);
  SaveRect(1, 1, 1, kScreenCols, line1);
  CellBuffer below(lines.begin() + kScreenCols, lines.end());
  MouseShow();

  OpenMenu m;
  m.menu = menu;
  bool shown = ShowMenu(m, line1, below);
  bool leftHeld = false, mousePicked = false;
  long activeAt = 0;
  WidgetIdle(activeAt, true);
  while (shown) {
    int row = 0, col = 0;
    int code = PollKey(row, col);
    if (code == 0 && !leftHeld) {
      WidgetIdle(activeAt, false);
      continue;
    }
    WidgetIdle(activeAt, true);
    int next = 0;  // another menu to open
    if (code == key::MouseLeft) {
      leftHeld = true;
      if (InInterior(m, row, col)) {
        if (int k = ItemOnRow(m, row)) {
          MoveHighlight(m, k);
          mousePicked = true;
        }
      } else if (row == 1) {
        int under = MenuAtBarColumn(col);
        if (under != 0 && under != m.menu) next = under;
      }
      if (next == 0) WaitForInput();  // held: nothing changes until the next report
    } else if (code == 0) {  // the left button was let go
      leftHeld = false;
      if (mousePicked && InInterior(m, row, col)) {
        item = m.highlighted;
        break;
      }
      mousePicked = false;
    } else if (code == key::MouseRight || code == key::Esc) {
      break;
    } else if (code == key::Enter) {
      item = m.highlighted;
      break;
    } else if (code >= 32 && code <= 254) {
      HotLetter(m, code);
    } else if (code == key::Up) {
      MoveHighlight(m, m.highlighted > 1 ? m.highlighted - 1 : m.items());
    } else if (code == key::Down) {
      MoveHighlight(m, m.highlighted < m.items() ? m.highlighted + 1 : 1);
    } else if (code == key::Home) {
      MoveHighlight(m, 1);
    } else if (code == key::End) {
      MoveHighlight(m, m.items());
    } else if (code == key::Left) {
      next = m.menu > 1 ? m.menu - 1 : kMenuCount;
    } else if (code == key::Right) {
      next = m.menu < kMenuCount ? m.menu + 1 : 1;
    }
    if (next != 0) {
      m.menu = next;
      mousePicked = false;
      shown = ShowMenu(m, line1, below);
    }
  }

  menu = m.menu;
  command = MenuItemCommand(menu, item);
  RestoreRect(1, 1, kMenuLines, kScreenCols, lines);
  MouseHide();
  LocateCursor(cursorRow, cursorCol);
  ShowCursor(true);
}
