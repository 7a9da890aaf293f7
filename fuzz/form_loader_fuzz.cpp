// Feeds arbitrary bytes to the form loader as the contents of a form file or
// a text file, then checks the form it gives: sizes and formula count within
// their limits, nothing outside the form, a save that loads back to the same
// bytes, and a calculation of the loaded formulas over the loaded grid.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/calculate.h"
#include "model/program_state.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "form loader fuzz: %s\n", what);
  std::abort();
}

void CheckForm() {
  Check(form.FormRows >= 0 && form.FormRows <= kMaxFormRows, "rows out of range");
  Check(form.FormCols >= 0 && form.FormCols <= kGridCols, "columns out of range");
  Check(form.FormulaCount >= 0 && form.FormulaCount <= kMaxFormulas, "formula count out of range");
  Check(form.Header.SequenceNumber.size() == 10, "sequence number not 10 characters");
  Check(form.Header.HelpFormName.size() == 8 && form.Header.PcxName.size() == 8,
        "names not 8 characters");
  for (int r = 1; r <= kGridRows; ++r)
    for (int c = 1; c <= kGridCols; ++c)
      if (r > form.FormRows || c > form.FormCols)
        Check(form.FormGrid[r][c] == ' ' && form.UndoGrid[r][c] == ' ', "cell outside the form");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static MemoryBackend backend;
  SetBackend(&backend);
  ResetConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool loaded = LoadFormBytes(bytes);
  CheckForm();
  if (loaded) {
    const std::string saved = FormFileBytes();
    Check(LoadFormBytes(saved), "a saved form does not load");
    CheckForm();
    Check(FormFileBytes() == saved, "a saved form loads back differently");
    CalculateFormulas();
    CheckForm();
  }
  // The header rewrite after fill-out: nothing for a text file, otherwise
  // the stored record with only its sequence field replaced.
  const std::string record = RewrittenHeaderRecord(bytes, "0000000002");
  Check(record.empty() || (record.size() == 48 && record.substr(21, 10) == "0000000002"),
        "rewritten header record malformed");
  // The mask formatter: an empty text or exactly the mask's length.
  const std::string mask = bytes.substr(0, 24);
  const std::string number = bytes.size() > 24 ? bytes.substr(24, 30) : DecimalText(size * 1.25);
  const std::string shown = FormatWithMask(number, mask);
  Check(shown.empty() || shown.size() == mask.size(), "mask result of the wrong length");
  return 0;
}
