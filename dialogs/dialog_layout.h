// Layout and drawing of a dialog script: line kinds, the box's size and
// place, and everything drawn before the user acts.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "dialogs/dialog.h"

namespace dialog_layout {

enum class Kind { Text, Button, Check, Radio, Field, InlineField, List };

// Layout record of one script line.
struct LineLayout {
  Kind kind = Kind::Text;
  int width = 0;          // fields: cells on the screen
  int room = 0;           // fields: characters held (at least width; more scrolls)
  bool numeric = false;   // fields: numbers only
  int row = 0, col = 0;   // where the cursor stands while the line has the focus
  int start = 0;          // buttons: first column of the button's text
  int length = 0;         // buttons: length of the button's text
};

// Everything one call lays out: box, colours, lines, list and mouse table.
struct Layout {
  int top = 0, left = 0, bottom = 0, right = 0, w = 0, h = 0;
  int style = 1, boxColour = 112, edgeColour = 112, textColour = 112, defaultColour = 7;
  int buttons = 0;
  int listLine = 0, listColumns = 1, listRows = 0, itemWidth = 0, listWidth = 0;
  int listRow = 0, listCol = 0, itemCount = 0;
  std::vector<LineLayout> lines;
  std::vector<HitRect> hits = std::vector<HitRect>(1);  // entry 0 unused
};

constexpr int kPressedColour = 15, kEditColour = 15, kShadowColour = 8;
constexpr int kMaxWidth = 76;        // box and shadow stay within 80 columns
constexpr int kMaxField = kMaxWidth - 4;  // a field line's box at its widest
constexpr int kMaxRoom = 4095;            // characters a scrolling field holds
constexpr int kCursorStart = 3, kCursorEnd = 7;   // tall enough for insert mode

// Frame style and colours by the display.
void ChooseColours(Layout& lay, int textColour);
// Parses the script (stripping width prefixes) and works out the box's size and place.
void MeasureDialog(Layout& lay, DialogScript& script, const ListItems& items, int topRow);
// Draws the box, its shadow, the buttons and every body line, filling the mouse table.
void DrawDialog(Layout& lay, const DialogScript& script, DialogValues& values,
                const ListItems& items);
// Draws the page of list items starting at `top`, `current` in `highlight`.
void DrawItems(const Layout& lay, const ListItems& items, int current, int top, int highlight);
// Gives characters `from`..`to` of a screen row a new colour.
void Recolour(int row, int from, int to, int colour);

}  // namespace dialog_layout
