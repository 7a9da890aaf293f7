// Defining a formula by marking its cells on the form.
#pragma once

#include <string>

void DefineFormulaCommand();
// Dialog 2: the function and format letters, the decimals text and the label.
void DefineFormulaDialog(bool& cancelled, std::string& function, std::string& format,
                         std::string& decimalsText, std::string& label);
