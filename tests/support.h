// Helpers shared by the tests: whole files, byte strings, a scratch
// directory and running the editor loop over a key script.
#pragma once

#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "commands/screen_frame.h"
#include "model/form.h"

namespace test {

namespace fs = std::filesystem;

// A memory backend that keeps the whole screen each time the program looks
// for input, so what a dialog or the bottom line said can be checked later.
class ScreenRecordingBackend : public MemoryBackend {
 public:
  bool NextEvent(InputEvent& event, bool wait) override {
    std::string screen;
    for (int row = 1; row <= Screen().rows; ++row) screen += ReadScreenText(row, 1, 80) + "\n";
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
    return MemoryBackend::NextEvent(event, wait);
  }
  // Whether some screen the program waited on showed `text`.
  bool Showed(const std::string& text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> screens;
};

// The whole contents of a file ("" when it cannot be read).
inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes `bytes` as the whole file.
inline void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A byte string from character codes.
inline std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

// A formula record: label (blank-padded to 10), function, format, decimals
// and the cells (result row/left/right, first row/left/right, second
// row/left/right); reserved bytes zero.
inline Formula MakeFormula(const char* label, char function, char format, int decimals,
                           std::array<int, 9> cells) {
  Formula f;
  std::memset(&f, 0, sizeof f);
  std::string l(label);
  l.resize(10, ' ');
  std::memcpy(f.label, l.data(), 10);
  f.function = function;
  f.format = format;
  f.decimals = static_cast<int16_t>(decimals);
  f.resultRow = static_cast<int16_t>(cells[0]);
  f.resultLeft = static_cast<int16_t>(cells[1]);
  f.resultRight = static_cast<int16_t>(cells[2]);
  f.firstRow = static_cast<int16_t>(cells[3]);
  f.firstLeft = static_cast<int16_t>(cells[4]);
  f.firstRight = static_cast<int16_t>(cells[5]);
  f.secondRow = static_cast<int16_t>(cells[6]);
  f.secondLeft = static_cast<int16_t>(cells[7]);
  f.secondRight = static_cast<int16_t>(cells[8]);
  return f;
}

// A fresh directory under the system's temporary directory, removed again
// when the object goes (only by the process that made it, so that a forked
// death-test child ending with exit() leaves the parent's directories).
struct ScratchDir {
  explicit ScratchDir(const std::string& name)
      : path(fs::temp_directory_path() / ("cobalt_" + name + "_" + std::to_string(getpid()))),
        owner(getpid()) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchDir() {
    if (getpid() != owner) return;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
  pid_t owner;
};

// Runs editor passes until the program ends or the key script is used up.
inline void RunEditorPasses() {
  try {
    while (EditorPass()) {
    }
  } catch (const ScriptEnd&) {
  }
}

// Starts the program as `cobalt-k [file]` on the current backend and runs
// the editor until the program ends or the key script is used up.
inline void StartEditorAndRun(const std::string& file = "") {
  std::string name = "cobalt-k", path = file;
  std::vector<char*> argv = {name.data()};
  if (!file.empty()) argv.push_back(path.data());
  argv.push_back(nullptr);
  StartUp(static_cast<int>(argv.size()) - 1, argv.data());
  RunEditorPasses();
}

}  // namespace test
