// Big text and the character chooser.
#include "tools/big_text.h"

void BigTextCommand() {}
int CharacterChooser() { return 0; }
