// The field editor and the pick list. (Placeholder until they land.)
#include "console/widgets.h"

void EditField(const std::string&, std::string&, int& used, int& key, int, int, int, int, int&, int&, int&) { used = 0; key = 27; }
void PickList(const std::vector<std::string>&, int&, int&, int, int& key, int, int, int, int, int, int&, int&) { key = 27; }
