// Date, time and number texts in the user's formats and language.
#include "fillprint/formats.h"

std::string FormatDate() { return {}; }
std::string FormatTime() { return {}; }
std::string DayName(int) { return " "; }
std::string CellNumberText(std::string_view) { return {}; }
