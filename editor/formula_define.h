// Defining a formula by marking its cells on the form.
#pragma once

void DefineFormulaCommand();
