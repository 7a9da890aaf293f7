// Help screens and the text browser.
#pragma once

#include <string>

void ShowHelpTopic(int topic);
void BrowseTextFile(int colour, const std::string& fileName, int windowBottom);
