// The two input widgets: a one-line field editor and a scrolling pick list.
#pragma once

#include <string>
#include <vector>

void EditField(const std::string& exitKeys, std::string& text, int& used, int& key,
               int numericOnly, int upperCase, int exitColour, int editColour,
               int& row, int& col, int& cursor);

// `items` is indexed from 1 (element 0 unused).
void PickList(const std::vector<std::string>& items, int& current, int& top, int count,
              int& key, int normalColour, int highlightColour, int rows, int columns,
              int gap, int& row, int& col);
