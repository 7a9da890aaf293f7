// Formula calculation and the number layout of results.
#include "tools/calculate.h"

// The formatters return only spaces, width of them or one per mask character; NextToken returns an
// empty string without advancing, and the dialog reports cancelled.
void CalculateFormulas() {}
std::string NextToken(std::string_view, size_t&) { return {}; }
std::string FormatResult(double, char, int, int width) { return std::string(width, ' '); }
std::string FormatWithMask(const std::string&, const std::string& mask) { return std::string(mask.size(), ' '); }
void DefineFormulaDialog(bool& cancelled, std::string&, std::string&, std::string&, std::string&) { cancelled = true; }
