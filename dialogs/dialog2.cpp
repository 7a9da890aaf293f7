// The dialog engine: lays out, draws and runs a dialog script.
#include "dialogs/dialog.h"

void RunDialog(int& result, DialogScript&, DialogValues&, const ListItems&, int, int&, int&, int,
               int& mode) { result = -1; mode = 0; }
