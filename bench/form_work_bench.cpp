// The work behind the commands on the benchmark form (125 x 200, boxes,
// text, shading, fields, 25 formulas): save and load (the bytes, no disk),
// recalculation, the print engine for each printer kind (the dialog
// answered at once on the in-memory console, output to a file or /dev/null)
// and the preview's picture of the first page. These are the engine times
// the end-to-end figures of bench/pty_bench.py are compared with.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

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
// 4 translated), to the port target `target`: 0 a file, jobs back to back;
// 1 the same file with 30 ms between the jobs (not timed), as between a
// user's keys, by when the file system has written the last job out and
// the next job's truncation of the file must free its blocks, which jobs
// back to back never pay; 2 /dev/null, a device that takes everything at
// once, so only the program's own work is timed.
void PrintBenchForm(benchmark::State& state) {
  const int printer = static_cast<int>(state.range(0));
  const int target = static_cast<int>(state.range(1));
  const std::string out = (std::filesystem::temp_directory_path() / "cobalt-bench-lpt1.out").string();
  setenv("COBALT_LPT1", target == 2 ? "/dev/null" : out.c_str(), 1);
  InitEditorState();
  bench::FillBenchForm();
  for (auto _ : state) {
    state.PauseTiming();
    MemoryBackend mb;
    ScopedBackend use(&mb);
    ResetConsole();
    PrintOptionValues.assign(21, std::string());
    PrintOptionValues[4] = std::string(1, '1');
    PrintOptionValues[6 + printer] = RadioMark;
    PrintOptionValues[14] = RadioMark;
    // The options dialog taken as it stands; the laser also asks about
    // landscape (No, the second button).
    for (int i = 0; i < 6; ++i) mb.Key(key::Enter);
    if (printer == 0) mb.Key(key::Tab).Key(key::Tab).Key(key::Enter);
    if (target == 1) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    state.ResumeTiming();
    try {
      PrintForm();
    } catch (const ScriptEnd&) {
    }
  }
  if (target != 2) {
    std::error_code ec;
    state.counters["printed_bytes"] = static_cast<double>(std::filesystem::file_size(out, ec));
    std::filesystem::remove(out);
  }
}
BENCHMARK(PrintBenchForm)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 4, 1), {0, 2}})
    ->ArgNames({"kind", "target"})
    ->Unit(benchmark::kMillisecond);
// The paced jobs are counted out: the untimed pauses would otherwise make
// the library run a thousand of them.
BENCHMARK(PrintBenchForm)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 4, 1), {1}})
    ->ArgNames({"kind", "target"})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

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
