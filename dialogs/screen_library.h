// Reader of the screen library file: named pre-drawn screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void LoadScreen(std::vector<uint16_t>& buffer, const std::string& baseName, std::string& screenName,
                std::string& text, int& top, int& left, int& bottom, int& right, int& count,
                int& status);
// Where the library and the quick reference are found: the current
// directory, then the installed and build data directories.
std::string FindDataFile(const std::string& name);
