// The letters that share a printer-code marker's code.
#include "console/letters.h"

bool IsMarkerLetter(uint8_t code) { return code >= 224 && code <= 243 && code != kSharpS; }

std::string SharpSAsSs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (static_cast<uint8_t>(c) == kSharpS) out += "ss";
    else out += c;
  }
  return out;
}

std::string MarkerLetterRefusal(uint8_t code) {
  // Short enough for the editor's bottom line beside the cursor counters.
  return std::string("'") + static_cast<char>(code) + "' is not taken: its code is a printer-code marker";
}
