// Line and box drawing into the form grid with automatic junctions.
#include "tools/drawing.h"

std::string BoxStyleChars(int) { return std::string(12, ' '); }
void CycleBoxStyle(int& style) { style = style >= 6 ? 1 : style + 1; }
void DrawHorizontalLine(int, int, int) {}
void DrawVerticalLine(int, int, int) {}
void DrawBoxOutline(int, int, int, int) {}
void DrawGrid(int, int, int, int, int, int&) {}
void FillArea(int, int, int, int, int) {}
void PreviewFrame(int, int, const std::string&, int, int, int, int, int, int, int, int, int) {}
void DrawMarkedArea(int, int, int, int) {}
