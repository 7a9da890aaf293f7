// Form-file name prompt and the file selector over a directory listing.
#pragma once

#include <string>

void FileNamePrompt(int& variant, const std::string& extension, std::string& name,
                    std::string& path);
void SelectFile(std::string& path, std::string& file, std::string& spec, int colour, int& result);
std::string WithBackslash(const std::string& path);
std::string StripExtension(const std::string& name);
