// The menu bar and the pull-down menus.
#pragma once

void DrawScreenFrame(int windowBottom);
void PullDownMenu(int& menu, int& item, int& command);
