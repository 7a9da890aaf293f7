// The menu bar and the pull-down menus.
#include "tools/menus.h"

void DrawScreenFrame(int) {}
void PullDownMenu(int&, int& item, int& command) { item = 0; command = 0; }
