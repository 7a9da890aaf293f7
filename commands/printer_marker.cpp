// The printer-code marker list of the Text/Edit menu.
#include "commands/printer_marker.h"

#include "commands/editing.h"
#include "console/console.h"
#include "console/keycode.h"
#include "console/widgets.h"
#include "model/program_state.h"
#include "model/form.h"
#include "model/settings.h"

namespace {

constexpr int kItems = 30;
// Two columns of 15 rows hold the 30 items, so a change to kItems needs a matching change here and
// in the box height.
constexpr int kListRows = 15;
constexpr int kTop = 3, kLeft = 4, kBottom = 21, kRight = 77;
constexpr int kBoxColour = 112;       // black on light grey
constexpr int kHighlightColour = 15;  // bright white on black

// The printer-code entry (1..30) of list item `item`: Shift-F1..F10 first
// (entries 21..30), then Alt-F1..F10 (11..20), then Alt-1..Alt-0 (1..10).
int EntryOfItem(int item) {
  // Item 1 gives entry 21 (Shift-F1), item 11 stays 11 (Alt-F1) and item 30 gives 10 (Alt-0).
  if (item >= 1 && item <= 10) return item + 20;
  if (item >= 11 && item <= 20) return item;
  if (item >= 21 && item <= kItems) return item - 20;
  return 0;
}

// The key that places printer-code entry `entry` (1..30).
std::string KeyName(int entry) {
  // The remainder turns entry 10 into "Alt-0"; entries 1 to 9 keep their digit.
  if (entry <= 10) return "Alt-" + std::to_string(entry % 10);
  if (entry <= 20) return "Alt-F" + std::to_string(entry - 10);
  return "Shift-F" + std::to_string(entry - 20);
}

}  // namespace

std::vector<std::string> PrinterMarkerItems() {
  // Slot 0 stays empty so that an index is the item number.
  std::vector<std::string> items(kItems + 1);
  for (int item = 1; item <= kItems; ++item) {
    int entry = EntryOfItem(item);
    std::string key = KeyName(entry);
    key.resize(10, ' ');
    std::string description = PrinterCodeDescriptions[entry];
    // Padding or cutting to 10 keeps each item 26 characters wide, which the column layout in
    // PrinterMarkerCommand relies on.
    description.resize(10, ' ');
    for (char& c : description)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    items[item] = " " + key + std::string(1, static_cast<char>(PrinterCodeMarker(entry))) + "  " +
                  description + "  ";
  }
  return items;
}

int PrinterMarkerOfItem(int item) { return PrinterCodeMarker(EntryOfItem(item)); }

void PrinterMarkerCommand() {
  DrawBox(" Printer code marker: Enter places it, Esc cancels ", ' ', kTop, kLeft, kBottom, kRight,
          1, kBoxColour, kBoxColour, kBoxColour);
  std::vector<std::string> items = PrinterMarkerItems();
  int width = static_cast<int>(items[1].size()), gap = 4;
  // Centres both columns in the box: 74 columns less 2 * 26 + 4 leaves 18, so the list starts at
  // column 4 + 9 = 13.
  int col = kLeft + (kRight - kLeft + 1 - 2 * width - gap) / 2;
  // Kept outside the loop so that a key handled by neither test below leaves the selection and
  // scroll position alone.
  int current = 1, top = 1;
  MouseShow();
  for (;;) {
    int key = 0, row = kTop + 2, c = col;
    PickList(items, current, top, kItems, key, kBoxColour, kHighlightColour, kListRows, 2, gap,
             row, c);
    if (key == key::Enter || key == key::DoubleClick) {
      PlaceCode(PrinterMarkerOfItem(current));
      break;
    }
    if (key == key::Esc || key == key::MouseLeft || key == key::MouseRight || key == key::MouseMiddle)
      break;
  }
  // Placing and cancelling both leave by break, so this pairs with MouseShow either way.
  MouseHide();
}
