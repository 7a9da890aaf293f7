// What every printer kind's output is made with: the table of the user's
// printer codes and the writer that takes the bytes in order.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

// The user's printer codes, entries 1..30 (element 0 unused), as read from
// the printer-codes file.
using PrinterCodes = std::array<std::string, 31>;

// Takes the next bytes of printer output; returns false to end the print
// there (nothing more is produced).
using ByteWriter = std::function<bool(std::string_view bytes)>;

// The bytes a printer-code character sends: its entry without leading and
// trailing blanks and NULs; empty for a character that is no printer code.
std::string PrinterCodeBytes(const PrinterCodes& codes, int code);
