// Editing commands: text entry, Ins and Del, markers, stamps, rows and
// columns, undo.
#include "editor/editing.h"

void TextEntry() {}
void InsertBlank() {}
void DeleteCharacter() {}
void PlaceCode(int) {}
void PlaceChosenCharacter() {}
void DateStamp() {}
void TimeStamp() {}
void InsertRow() {}
void DeleteRow() {}
void InsertColumn() {}
void DeleteColumn() {}
void Undo() {}
