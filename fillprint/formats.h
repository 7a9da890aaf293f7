// Date, time and number texts in the user's formats and language.
#pragma once

#include <string>
#include <string_view>

std::string FormatDate();
std::string FormatTime();
std::string DayName(int language);
std::string CellNumberText(std::string_view text);
