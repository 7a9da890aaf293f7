// The numbered catalogue of every dialog and message box.
#include "dialogs/catalogue.h"

void ShowDialog(int& number, DialogValues&) { number = -1; }
int AskDialog(int number) { DialogValues v; ShowDialog(number, v); return number; }
