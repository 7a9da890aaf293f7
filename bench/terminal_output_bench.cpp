// The screen writer's cost per frame: one changed cell (the common case while
// the user types or moves the pointer) and a whole new screen. Target: a
// one-cell change in a few microseconds and a few dozen bytes.
#include <benchmark/benchmark.h>

#include "console/terminal_output.h"

namespace {

ScreenModel FilledScreen(uint8_t ch, uint8_t attr) {
  ScreenModel s;
  for (auto& c : s.cells) c = static_cast<uint16_t>(ch | (attr << 8));
  return s;
}

void OneCellChange(benchmark::State& state) {
  TerminalOutput out;
  ScreenModel screen = FilledScreen(' ', 0x1F);
  RenderFrame(out, screen);
  size_t bytes = 0;
  int i = 0;
  for (auto _ : state) {
    screen.At(12, 40) = static_cast<uint16_t>(('A' + (i++ % 26)) | (0x1F << 8));
    std::string frame = RenderFrame(out, screen);
    bytes += frame.size();
    benchmark::DoNotOptimize(frame);
  }
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(OneCellChange);

void WholeScreenChange(benchmark::State& state) {
  TerminalOutput out;
  ScreenModel a = FilledScreen(176, 0x17), b = FilledScreen('x', 0x70);
  RenderFrame(out, a);
  bool flip = false;
  for (auto _ : state) {
    std::string frame = RenderFrame(out, flip ? a : b);
    flip = !flip;
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(WholeScreenChange);

}  // namespace
