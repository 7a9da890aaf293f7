// Defining a formula by marking its cells on the form.
#include "editor/formula_define.h"

void DefineFormulaCommand() {}
