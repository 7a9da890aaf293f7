// The work behind the commands on the benchmark form (125 x 200, boxes,
// text, shading, fields, 25 formulas): save and load (the bytes, no disk),
// recalculation, the print engine for each printer kind (the dialog answered
// at once on the in-memory console, output to a file) and the preview's
// picture of the first page. These are the engine times the end-to-end
// figures of bench/pty_bench.py are compared with.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_form.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/dialog.h"
#include "editor/main_loop.h"
#include "model/form_file.h"
#include "commands/print_command.h"
#include "model/calculate.h"
#include "commands/preview.h"
#include "model/program_state.h"

namespace {

void SaveBenchForm(benchmark::State& state) {
  bench::FillBenchForm();
  for (auto _ : state) benchmark::DoNotOptimize(FormFileBytes());
}
BENCHMARK(SaveBenchForm)->Unit(benchmark::kMicrosecond);

void LoadBenchForm(benchmark::State& state) {
  bench::FillBenchForm();
  const std::string bytes = FormFileBytes();
  for (auto _ : state) benchmark::DoNotOptimize(LoadFormBytes(bytes));
}
BENCHMARK(LoadBenchForm)->Unit(benchmark::kMicrosecond);

void RecalculateBenchForm(benchmark::State& state) {
  MemoryBackend mb;
  ScopedBackend use(&mb);
  bench::FillBenchForm();
  for (auto _ : state) CalculateFormulas();
}
BENCHMARK(RecalculateBenchForm)->Unit(benchmark::kMicrosecond);

// F6 for printer kind `printer` (0 laser, 1 Epson LQ, 2 Epson FX, 3 as-is,
// 4 translated) into a file.
void PrintBenchForm(benchmark::State& state) {
  const int printer = static_cast<int>(state.range(0));
  const std::string out = (std::filesystem::temp_directory_path() / "cobalt-bench-lpt1.out").string();
  setenv("COBALT_LPT1", out.c_str(), 1);
  InitEditorState();
  bench::FillBenchForm();
  for (auto _ : state) {
    state.PauseTiming();
    MemoryBackend mb;
    ScopedBackend use(&mb);
    ResetConsole();
    PrintOptionValues.assign(21, std::string());
    PrintOptionValues[4] = "1";
    PrintOptionValues[6 + printer] = RadioMark;
    PrintOptionValues[14] = RadioMark;
    // The options dialog taken as it stands; the laser also asks about
    // landscape (No, the second button).
    for (int i = 0; i < 6; ++i) mb.Key(key::Enter);
    if (printer == 0) mb.Key(key::Tab).Key(key::Tab).Key(key::Enter);
    state.ResumeTiming();
    try {
      PrintForm();
    } catch (const ScriptEnd&) {
    }
  }
  std::error_code ec;
  state.counters["printed_bytes"] = static_cast<double>(std::filesystem::file_size(out, ec));
  std::filesystem::remove(out);
}
BENCHMARK(PrintBenchForm)->DenseRange(0, 4)->ArgName("kind")->Unit(benchmark::kMillisecond);

// Alt-P's picture of the first page (the preview left at its first wait).
void PreviewBenchForm(benchmark::State& state) {
  InitEditorState();
  bench::FillBenchForm();
  for (auto _ : state) {
    state.PauseTiming();
    MemoryBackend mb;
    ScopedBackend use(&mb);
    ResetConsole();
    state.ResumeTiming();
    try {
      GraphicsPreview();  // draws the first page, then waits for a key: the script ends
    } catch (const ScriptEnd&) {
    }
  }
  state.counters["rows_drawn"] = LastPreview().row;
}
BENCHMARK(PreviewBenchForm)->Unit(benchmark::kMillisecond);

}  // namespace
