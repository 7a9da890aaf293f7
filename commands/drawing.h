// Line and box drawing into the form grid with automatic junctions.
#pragma once

#include <string>

// The 12 characters of style 1..6.
std::string BoxStyleChars(int style);
void CycleBoxStyle(int& style);
void DrawHorizontalLine(int row, int col1, int col2);
void DrawVerticalLine(int row1, int col, int row2);
void DrawBoxOutline(int row1, int col1, int row2, int col2);
void DrawGrid(int columns, int blankRows, int row1, int col1, int row2, int& col2);
void FillArea(int row1, int col1, int row2, int col2, int code);
void PreviewFrame(int styleNumber, int kind, const std::string& boxChars, int windowTop,
                  int windowBottom, int rowShift, int colShift, int anchorRow, int anchorCol,
                  int cursorRow, int cursorCol, int colour);
void DrawMarkedArea(int startRow, int startCol, int endRow, int endCol);
