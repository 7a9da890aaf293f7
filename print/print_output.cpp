// The printer-code entries as they are sent.
#include "print/print_output.h"

#include "console/system.h"
#include "model/form.h"

// The trimmed entry of a printer-code character, empty for any other code.
std::string PrinterCodeBytes(const PrinterCodes& codes, int code) {
  const int entry = PrinterCodeEntry(code);
  if (entry < 1 || entry >= static_cast<int>(codes.size())) return {};
  return TrimSpacesAndNuls(codes[entry]);
}
