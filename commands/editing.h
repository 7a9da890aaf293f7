// Editing commands: text entry, Ins and Del, markers, stamps, rows and
// columns, undo.
#pragma once

#include <string>

// Text typed into the cursor row; ended by Ctrl-S or F2 the text is put
// in as Enter would and that key is returned (key::CtrlS, key::F2), so the
// caller saves; 0 otherwise.
int TextEntry();
// Notes the first key of a paste the editor loop has read (13 for a line break).
void NotePasteStart(int firstCode);
// Writes the paste begun with NotePasteStart: each line on the next form row
// from the cursor column.
void PasteText();
void InsertBlank();
void DeleteCharacter();
void PlaceCode(int code);          // Alt-Z 247, Alt-G 252, Ctrl-P 3, printer-code markers
void PlaceChosenCharacter();       // Alt-J
void DateStamp();
void TimeStamp();
void InsertRow();
void DeleteRow();
void InsertColumn();
void DeleteColumn();
void Undo();

// The marker character a placing key (Shift-F1..F10, Alt-1..Alt-0,
// Alt-F1..F10, Alt-Z, Alt-G, Ctrl-P) stands for; 0 for other keys.
int PlaceCodeForKey(int key);
// `text` trimmed and centred in `width` cells (a half rounds to even).
std::string CentreText(const std::string& text, int width);
