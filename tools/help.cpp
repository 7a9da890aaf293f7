// Help screens and the text browser.
#include "tools/help.h"

void ShowHelpTopic(int) {}
void BrowseTextFile(int, const std::string&, int) {}
