// Big text and the character chooser: a word typed in large letters copied
// into the form, and a table of the whole character set to pick from.
#pragma once

// What both tools keep for the whole run.
struct BigTextState {
  int BigChar = 0;                       // the character big letters are made of (0: not yet set)
  int ChooserRow = 4, ChooserCol = 18;   // the chooser's highlighted cell
};

extern BigTextState bigText;

// Ctrl-B: big text at the editor's cursor.
void BigTextCommand();
// Lets the user type up to ten big letters and, on Enter, copies screen rows
// 7..14 into the form from (formRow, formColumn); Esc copies nothing.
void BigText(int formRow, int formColumn);
// Shows the character table over the screen and lets the user pick; returns
// the code of the character shown at the chosen cell, or -27 when cancelled.
// The screen is left as drawn: the caller restores it.
int CharacterChooser();
