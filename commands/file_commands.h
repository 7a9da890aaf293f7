// The file commands: save (F2), quick save (Ctrl-S), load (F4) and new form (F7).
#pragma once

// F2: the name prompt, the replace question, the safe save.
void SaveCommand();
// Ctrl-S: a named form whose file is as it was at its last load or save is
// saved at once with no question; otherwise as F2. "Saved NAME" on the
// command line after a save.
void QuickSaveCommand();
// F4: the name prompt (with its directory listing) and the load.
void LoadCommand();
// F7: the size dialog and an empty form of that size.
void NewFormCommand();
