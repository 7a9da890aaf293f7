// Reader of the screen library file: named pre-drawn screens.
#include "dialogs/screen_library.h"

void LoadScreen(std::vector<uint16_t>&, const std::string&, std::string&, std::string&, int&, int&,
                int&, int&, int& count, int& status) { count = 0; status = -99; }
std::string FindDataFile(const std::string& name) { return name; }
