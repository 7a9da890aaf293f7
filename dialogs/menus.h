// The menu bar, the editor's screen frame and the pull-down menus, whose
// pictures come from the screen library.
#pragma once

#include <string>

// Draws the menu bar, the title line, the scroll row and the command line
// around a form window that ends on row windowBottom.
void DrawScreenFrame(int windowBottom);
// Shows menu `menu` (1..8; anything else is 1) and lets the user choose;
// gives back the menu then open, the item chosen (0 for none) and its
// command (the negated KeyCode table entry, 0 for none).
void PullDownMenu(int& menu, int& item, int& command);

// ---- the menu tables ----
inline constexpr int kMenuCount = 8;
// The menu bar's text (line 1 of the editor screen).
inline constexpr const char* kMenuBarText =
    "  File   Draw   Block   Text/Edit   Math   Fill Out/DB   Options     Help (F1)  ";

// What the program knows about one menu besides its picture.
struct MenuInfo {
  const char* title;
  int barFrom, barTo;        // bar columns while a menu is open
  int editorFrom, editorTo;  // bar columns the editor uses for clicks
  const char* screen;        // screen library name of the picture
};
const MenuInfo& MenuTable(int menu);
// The hot letters of a menu, item k's letter at position k.
const std::string& MenuHotLetters(int menu);
// The screen rows of a menu's items, each held as one character whose code
// is the row number.
const std::string& MenuItemRows(int menu);
// The command of item `item` of `menu`: the negated key code, 0 for none.
int MenuItemCommand(int menu, int item);
// The menu whose bar columns (while a menu is open) hold `col`, 0 for none.
int MenuAtBarColumn(int col);
