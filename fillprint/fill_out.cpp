// Fill-out mode.
#include "fillprint/fill_out.h"

// Returns at once, leaving its arguments and the program's state untouched.
void FillOutMode(const std::string&, const std::string&, int, const std::string&,
                 const std::string&, const std::string&) {}
