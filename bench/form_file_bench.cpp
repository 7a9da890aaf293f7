// Saving and loading the largest form (125 x 200, every row drawn): the
// bytes a save writes and the loader that reads them back. Target: well
// under a millisecond each, so F2 and F4 feel instant.
#include <benchmark/benchmark.h>

#include <string>

#include "model/form.h"
#include "model/form_file.h"
#include "model/program_state.h"

namespace {

void FillLargestForm() {
  ResetForm();
  form.FormRows = kMaxFormRows;
  form.FormCols = kGridCols;
  for (int r = 1; r <= form.FormRows; ++r)
    for (int c = 1; c <= form.FormCols; ++c)
      form.FormGrid[r][c] = static_cast<uint8_t>(r % 3 == 0 ? 196 : (c % 7 == 0 ? 179 : 'a' + c % 26));
}

void SaveLargestForm(benchmark::State& state) {
  FillLargestForm();
  for (auto _ : state) benchmark::DoNotOptimize(FormFileBytes());
}
BENCHMARK(SaveLargestForm);

void LoadLargestForm(benchmark::State& state) {
  FillLargestForm();
  const std::string bytes = FormFileBytes();
  for (auto _ : state) benchmark::DoNotOptimize(LoadFormBytes(bytes));
}
BENCHMARK(LoadLargestForm);

}  // namespace
