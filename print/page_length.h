// The laser page length of a landscape print: what the user may type for it
// and the bytes that set it.
#pragma once

#include <string>
#include <string_view>

// Reads an answer to the page-length question: a page-length command "&lNP"
// with N from 1 to 255 lines (a lower-case l, a capital P, as the dialog
// says), or one of the words letter, legal and a4 in any case, which stand
// for "&l66P", "&l84P" and "&l70P". Blanks around it are passed over. True
// with `code` set to the command (without its escape); false for anything
// else.
bool ReadPageLength(std::string_view answer, std::string& code);

// What the refusal of a page-length answer says, one line.
extern const char* const kPageLengthHint;

// The set-up bytes of a page-length command: for the lengths of letter,
// legal and A4 paper the paper-size command first (ESC "&l2A", "&l3A",
// "&l26A"), so the printer takes that sheet, then ESC and the command;
// nothing for an empty command.
std::string PageLengthBytes(const std::string& code);
