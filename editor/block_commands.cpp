// Block and field commands over a marked area, and their repeat.
#include "editor/block_commands.h"

int Mark(MarkParams&) { return 27; }
void GridCommand() {}
void DrawCommand(int) {}
void DrawWithCharacterCommand() {}
void BlockCommand(int) {}
void ShadeCommand() {}
void EraseCommand() {}
void FieldCommand() {}
