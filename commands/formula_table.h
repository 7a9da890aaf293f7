// The formula table editor.
#pragma once

void FormulaTableEditor(int maxCount);
