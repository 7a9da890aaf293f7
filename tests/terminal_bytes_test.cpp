// The bytes the terminal receives for the editor's screens: the first frame,
// a cursor move, typed letters and a page scroll, each in one write, as the
// in-memory backend's byte log records them through the terminal writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/keycode.h"
#include "console/memory_backend.h"
#include "editor/main_loop.h"
#include "model/form.h"
#include "model/settings.h"
#include "commands/options.h"
#include "support.h"

namespace {

class TerminalBytesTest : public ::testing::Test {
 protected:
  MemoryBackend mb{50, true};
  ScopedBackend use{&mb};
  test::ScratchDir scratch{"terminal_bytes"};
  std::string savedSettingsDir;

  void SetUp() override {
    savedSettingsDir = SettingsDir;
    SettingsDir = scratch.path.string();
    ResetOptionsAnswers();
    ResetConsole();
    TerminalOutput terminal;  // 80 x 25, 16 colours, UTF-8
    terminal.colours = ColourMode::Palette256;
    mb.RecordTerminalBytes(terminal);
    char name[] = "cobalt-k";
    char* argv[] = {name, nullptr};
    StartUp(1, argv);
  }
  void TearDown() override { SettingsDir = savedSettingsDir; }

  // Runs the editor until the script ends.
  void Run() {
    try {
      while (EditorPass()) {
      }
    } catch (const ScriptEnd&) {
    }
  }
};

TEST_F(TerminalBytesTest, Dump) {
  mb.Key(key::Right).Key('a').Key('b').Key(key::PgDn);
  Run();
  for (auto& w : mb.writes) {
    std::string e;
    for (unsigned char c : w) {
      if (c == 27) e += "\\e";
      else if (c < 32 || c >= 127) { char b[8]; snprintf(b, 8, "\\x%02x", c); e += b; }
      else e += c;
    }
    printf("[%zu] %s\n\n", w.size(), e.c_str());
  }
}

}  // namespace
