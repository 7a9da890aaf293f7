// The form file: save, load, new form, and the header rewrite after fill-out.
#include "editor/form_file.h"

void SaveCommand() {}
void LoadCommand() {}
void NewFormCommand() {}
void RewriteHeaderAfterFillOut() {}
bool LoadFormFromPath(const std::string&) { return false; }
std::string EncodeRow(std::string_view text) { return std::string(text); }
std::string DecodeRow(std::string_view line) { return std::string(line); }
std::string FormFileBytes() { return {}; }
