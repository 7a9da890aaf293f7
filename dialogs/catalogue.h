// The numbered catalogue of every dialog and message box.
#pragma once

#include <string>

#include "dialogs/dialog.h"

// The fields of the form-file name prompt (dialogs -125 and 125): as wide as
// the box allows; the path holds what a Linux path may be, the name field
// the longest name ValidPath accepts (kMaxNameBytes).
constexpr int kPromptFieldWidth = 72, kPromptPathRoom = 4095;

// Shows dialog `number`; on return `number` is -1 for cancel or the button number.
void ShowDialog(int& number, DialogValues& values);
// Shows a dialog and returns its result (the number is not changed).
int AskDialog(int number);

// The file-not-found message (dialog 912) for `name` in `path` (empty: the
// current directory).
void FileNotFound(const std::string& name, const std::string& path);
// The notice that menus and help are unavailable (dialog 16), shown once no
// key or mouse button is pending.
void ScreenLibraryUnavailable();
