// Big text and the character chooser.
#pragma once

void BigTextCommand();
// Lets the user pick a character; returns it, or 0 when cancelled.
int CharacterChooser();
