// The screen writer's cost per frame: one changed cell (the common case while
// the user types or moves the pointer) and a whole new screen. Target: a
// one-cell change in a few microseconds and a few dozen bytes. Then the
// editor's own frames (first frame, cursor right, first and next letter,
// page down) with the bytes each sends; bench/terminal_bytes.py measures the
// same in a pty beside nano, vim and mcedit.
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

// ---- the editor's frames, as an 80 x 25 256-colour terminal receives them ----

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "commands/options.h"
#include "console/console.h"
#include "console/keycode.h"
#include "console/memory_backend.h"
#include "editor/main_loop.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "tests/support.h"

namespace {

// A 100-line text file in a scratch directory, for the page scroll.
std::string TextFile() {
  static const std::string path = [] {
    auto dir = std::filesystem::temp_directory_path() / "cobalt-bench";
    std::filesystem::create_directories(dir);
    std::ofstream f(dir / "text.txt", std::ios::binary);
    for (int i = 1; i <= 100; ++i) {
      char line[80];
      std::snprintf(line, sizeof line, "Line %3d: the quick brown fox jumps over the lazy dog %2d\r\n",
                    i, i * 7 % 100);
      f << line;
    }
    return (dir / "text.txt").string();
  }();
  return path;
}

// The writes the editor sends for the start-up and then `keys`, on `file`.
std::vector<std::string> EditorWrites(const std::vector<int>& keys, const std::string& file) {
  SettingsDir = std::filesystem::temp_directory_path().string();
  MemoryBackend mb(50, true);
  ScopedBackend use(&mb);
  ResetConsole();
  TerminalOutput terminal;
  terminal.colours = ColourMode::Palette256;
  mb.RecordTerminalBytes(terminal);
  for (int k : keys) mb.Key(k);
  test::StartEditorAndRun(file);
  return mb.writes;
}

// Runs the editor over `keys` and reports the bytes and the writes of
// frame `frame` (0 the first frame).
void EditorFrame(benchmark::State& state, std::vector<int> keys, std::string file, size_t frame) {
  std::vector<std::string> writes;
  for (auto _ : state) {
    writes = EditorWrites(keys, file);
    benchmark::DoNotOptimize(writes);
  }
  state.counters["bytes"] = frame < writes.size() ? static_cast<double>(writes[frame].size()) : -1;
  state.counters["writes"] = static_cast<double>(writes.size());
}

BENCHMARK_CAPTURE(EditorFrame, first_frame, std::vector<int>{}, std::string(), 0);
BENCHMARK_CAPTURE(EditorFrame, cursor_right, std::vector<int>{key::Right}, std::string(), 1);
BENCHMARK_CAPTURE(EditorFrame, first_letter, std::vector<int>{'a'}, std::string(), 1);
BENCHMARK_CAPTURE(EditorFrame, next_letter, std::vector<int>{'a', 'b'}, std::string(), 2);
BENCHMARK_CAPTURE(EditorFrame, page_down, std::vector<int>{key::PgDn}, TextFile(), 1);

}  // namespace
