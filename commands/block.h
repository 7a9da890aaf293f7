// Block copy, move and centre, and the block picture that follows the cursor.
#pragma once

void BlockPaste(int mode, int sourceTop, int sourceLeft, int destTop, int destLeft,
                int sourceBottom, int sourceRight);
void SaveBlockImage(int top, int left, int rowExtent, int colExtent, int bottomLimit);
void ShowBlockImage(int top, int left, int rowExtent, int colExtent, int bottomLimit);
