// The numbered catalogue of every dialog and message box.
#pragma once

#include "dialogs/dialog.h"

// Shows dialog `number`; on return `number` is -1 for cancel or the button number.
void ShowDialog(int& number, DialogValues& values);
// Shows a dialog and returns its result (the number is not changed).
int AskDialog(int number);
