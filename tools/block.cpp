// Block copy, move and centre, and the block picture that follows the cursor.
#include "tools/block.h"

void BlockPaste(int, int, int, int, int, int, int) {}
void SaveBlockImage(int, int, int, int, int) {}
void ShowBlockImage(int, int, int, int, int) {}
