// Help screens from the screen library and the full-screen text browser.
#pragma once

#include <string>

// Shows help topic 1..7 (pages of the screen library; 7 is the quick
// reference in the text browser); any other topic shows nothing.
void ShowHelpTopic(int topic);
// Lets the user scroll through a text file in rows 1..windowBottom + 1 with
// the key help on row windowBottom + 2; the screen is put back afterwards.
void BrowseTextFile(int colour, const std::string& fileName, int windowBottom);

// The quick-reference text file of help topic 7.
inline constexpr const char* kQuickReferenceFile = "QuickRef.CBF";
