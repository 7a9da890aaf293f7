// The file commands: save (F2), load (F4) and new form (F7).
#pragma once

// F2: the name prompt, the replace question, the safe save.
void SaveCommand();
// F4: the name prompt (with its directory listing) and the load.
void LoadCommand();
// F7: the size dialog and an empty form of that size.
void NewFormCommand();
