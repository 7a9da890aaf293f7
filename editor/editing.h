// Editing commands: text entry, Ins and Del, markers, stamps, rows and
// columns, undo.
#pragma once

void TextEntry();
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
