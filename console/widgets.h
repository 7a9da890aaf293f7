// The two input widgets: a one-line field editor and a scrolling pick list.
// Both read the keyboard and the mouse themselves and report extended keys as
// the negated scan code, without the Ctrl offset of WaitKey.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Edits the field of width text.size() standing at (row, col) until Enter,
// Esc, a key named in `exitKeys` (returned as its negated code) or a mouse
// press outside the field (1000, 1001, 1002; row and col get the pointer).
void EditField(const std::string& exitKeys, std::string& text, int& used, int& key,
               int numericOnly, int upperCase, int exitColour, int editColour,
               int& row, int& col, int& cursor);
// The same for a field with room for text.size() characters of which only
// `shown` cells stand on the screen: the view scrolls sideways with the
// cursor, the cursor may stand just past the last character, and a
// character the field has no room for is refused (the bell rings) instead
// of overwriting or dropping one; the field shows its start again on return.
void EditScrollingField(const std::string& exitKeys, std::string& text, int shown, int& used,
                        int& key, int numericOnly, int upperCase, int exitColour, int editColour,
                        int& row, int& col, int& cursor);
// The cells of the field the field editor has open now, as typed so far;
// null when no field is being edited.
const std::string* FieldBeingEdited();

// Where a field that runs on past the screen's edge stands: the window's
// first and last screen columns, and the hook that draws the window again
// `shift` columns further right of where it stood when editing began.
struct FieldWindow {
  int firstColumn = 1, lastColumn = 80;
  std::function<void(int shift)> scroll;
};
// The same for a field of text.size() characters starting at (row, col)
// that may run on past the window's last column: as the cursor goes past
// an edge the window scrolls (the hook draws it anew) so that the cursor
// stays in view, and the field's start moves left with it. No character is
// lost: a character typed right after one went into the last position, or
// inserted into a full field, is refused with the bell. On return the
// window stays where editing left it; `cursor` is the cursor's screen
// column then.
void EditWindowField(const std::string& exitKeys, std::string& text, const FieldWindow& window,
                     int& used, int& key, int exitColour, int editColour, int& row, int& col,
                     int& cursor);

// Lets the user choose among items[1..count] laid out in `columns` columns of
// `rows` items at (row, col); returns on a character key, an unhandled
// extended key, a double click (1003) or a mouse press outside the items.
// `items` is indexed from 1 (element 0 unused).
void PickList(const std::vector<std::string>& items, int& current, int& top, int count,
              int& key, int normalColour, int highlightColour, int rows, int columns,
              int gap, int& row, int& col);

// The waiting step of the widgets' and dialogs' input loops: called with
// reset = false when a poll found nothing to do, it blocks until input
// arrives (WaitForInput); with reset = true it does nothing. `activeAt` is
// unused.
void WidgetIdle(long& activeAt, bool reset);
