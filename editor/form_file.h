// The form file: save, load, new form, and the header rewrite after fill-out.
#pragma once

#include <string>
#include <string_view>

void SaveCommand();
void LoadCommand();
void NewFormCommand();
void RewriteHeaderAfterFillOut();
// Loads `path` (form file or plain text) as the open form; false when refused.
bool LoadFormFromPath(const std::string& path);
std::string EncodeRow(std::string_view text);
std::string DecodeRow(std::string_view line);
// The bytes a save of the open form writes (used for the recovery file too).
std::string FormFileBytes();
