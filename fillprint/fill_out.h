// Fill-out mode.
#pragma once

#include <string>

// Takes its texts by const reference and returns nothing, so callers get no result.
void FillOutMode(const std::string& formPath, const std::string& helpFile, int maxSlots,
                 const std::string& seqCode, const std::string& dateCode,
                 const std::string& timeCode);
