// Form-file name prompt and the file selector over a directory listing.
#include "dialogs/file_select.h"

void FileNamePrompt(int& variant, const std::string&, std::string&, std::string&) { variant = -27; }
void SelectFile(std::string&, std::string& file, std::string&, int, int& result) { file.clear(); result = -1; }
std::string WithBackslash(const std::string& path) { return path; }
std::string StripExtension(const std::string& name) { return name; }
