// The list of the thirty printer-code markers, from which one is placed at
// the cursor: the menus' way to the markers of Shift-F1..F10, Alt-F1..F10
// and Alt-1..Alt-0, keys that some terminals keep for themselves.
#pragma once

#include <string>
#include <vector>

// The list's items, indexed from 1: each marker's key, its character and
// the printer code's description.
std::vector<std::string> PrinterMarkerItems();
// The marker character of list item `item` (1..30), 0 for others.
int PrinterMarkerOfItem(int item);
// Text/Edit menu, "Printer code": shows the list and places the chosen
// marker at the cursor; Esc or a click outside the list places nothing.
void PrinterMarkerCommand();
