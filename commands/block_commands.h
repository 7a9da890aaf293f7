// Block and field commands over a marked area, and their repeat.
#pragma once

struct MarkParams {
  int kind = 0;
  int extentRows = 0, extentCols = 0;
  int drawChar = 0;
  int hiliteChar = 0;
  bool dragFlag = false;
  bool frameFlag = false;
};

// Marks an area from the cursor; returns the key that ended marking.
int Mark(MarkParams& params);
void GridCommand();
void DrawCommand(int key);
void DrawWithCharacterCommand();
void BlockCommand(int key);   // Alt-C copy, Alt-M move, Ctrl-C centre
void ShadeCommand();
void EraseCommand();
void FieldCommand();
