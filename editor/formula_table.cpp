// The formula table editor.
#include "editor/formula_table.h"

void FormulaTableEditor(int) {}
