// The printer-codes file (CB-Ptr.Xfg) as a text a user can read and write:
// the titles, then one line "description = codes" for each of its 30
// codes, escapes in the codes for the bytes a text cannot hold.
#pragma once

#include <string>
#include <string_view>

// The text of the bytes of a printer-codes file (missing bytes count as
// zero): comment lines on the format, "title = A = B" and
// "heading = A = B" (the two blocks' title and heading fields), then for
// each entry a comment naming its key and "description = codes". In the
// codes "\e" stands for the escape character, "\\" for a backslash and
// "\xHH" for any other byte that is not printable ASCII; descriptions and
// titles are UTF-8. Blanks and NULs around a field are left out, as
// printing leaves them out of a code.
std::string PrinterCodesText(std::string_view fileBytes);

// The 1024 bytes of a printer-codes file from such a text: lines that are
// blank or start with "#" are passed over; before the first entry, a
// "title" and a "heading" line may give the titles of the description and
// the code block; then exactly 30 lines "description = codes" (either may
// be empty). Titles take up to 21 characters, headings, descriptions and
// codes up to 10 (a code counted in bytes after its escapes). False with
// `error` naming the line and what is wrong.
bool PrinterCodesFromText(std::string_view text, std::string& fileBytes, std::string& error);
