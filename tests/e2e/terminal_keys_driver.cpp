// Test driver for the terminal end-to-end tests: runs the real terminal
// backend and shows every decoded input event (keystroke with its KeyCode,
// mouse cell and buttons, resize) on the screen. Ctrl-X ends it.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"

namespace {

constexpr int kTitle = 0x70, kText = 0x1F;

// One line describing an event.
std::string Describe(const InputEvent& e) {
  char line[96];
  switch (e.type) {
    case InputEvent::Type::Key:
      std::snprintf(line, sizeof line, "key ch=%d scan=%d ctrl=%d code=%d", e.key.ch, e.key.scan,
                    e.key.ctrl ? 1 : 0, KeyCodeOf(e.key));
      break;
    case InputEvent::Type::Mouse:
      std::snprintf(line, sizeof line, "mouse row=%d col=%d buttons=%d", e.row, e.col, e.buttons);
      break;
    case InputEvent::Type::Resize:
      std::snprintf(line, sizeof line, "resize rows=%d", Backend()->AvailableRows());
      break;
    default:
      std::snprintf(line, sizeof line, "none");
  }
  return line;
}

// Pads or cuts a text to the screen width.
std::string Row(std::string text) {
  text.resize(kScreenCols, ' ');
  return text;
}

void Draw(const std::deque<std::string>& log, const std::string& last) {
  ScreenModel& s = Screen();
  WriteText(1, 1, kTitle, Row(" Key test driver: Ctrl-X ends"));
  WriteText(2, 1, kText, Row(last));
  for (int r = 3; r < s.rows - 1; ++r) {
    size_t i = static_cast<size_t>(r - 3);
    WriteText(r, 1, kText, Row(i < log.size() ? log[i] : ""));
  }
  // The 16 foreground and 8 background colours, for a look at the output.
  const char* hex = "0123456789ABCDEF";
  for (int c = 0; c < 16; ++c) WriteText(s.rows - 1, 1 + 2 * c, c, std::string(" ") + hex[c]);
  for (int c = 0; c < 8; ++c) WriteText(s.rows - 1, 34 + 3 * c, 15 | c << 4, std::string(" ") + hex[c] + " ");
  // Code page 437 glyphs, for a look at the output.
  WriteText(s.rows, 1, kTitle,
            Row(" \xC9\xCD\xBB \xB0\xB1\xB2 \xDB \x01\x02\x03 \x82\x84 \xC4\xC5\xB3 \x7F \xFB "));
  Flush();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--pid-file") == 0) {
      if (FILE* f = std::fopen(argv[i + 1], "w")) {
        std::fprintf(f, "%ld\n", static_cast<long>(getpid()));
        std::fclose(f);
      }
    }
  }
  std::unique_ptr<ConsoleBackend> backend = CreateTerminalBackend();
  if (!backend) {
    std::fprintf(stderr, "not a terminal\n");
    return 2;
  }
  SetBackend(backend.get());
  ResetConsole();
  ClearScreen(kText);
  Screen().cursorVisible = false;

  std::deque<std::string> log;
  long count = 0;
  Draw(log, "ready");
  for (;;) {
    InputEvent e;
    if (!backend->NextEvent(e, true)) continue;
    if (e.type == InputEvent::Type::Key && KeyCodeOf(e.key) == key::Ctrl('X')) break;
    if (e.type == InputEvent::Type::Mouse) {
      Screen().pointerVisible = true;
      Screen().pointerRow = e.row;
      Screen().pointerCol = e.col;
    }
    std::string line = "event " + std::to_string(++count) + ": " + Describe(e);
    log.push_front(line);
    if (log.size() > kMaxScreenRows) log.pop_back();
    Draw(log, line);
  }
  SetBackend(nullptr);
  backend.reset();
  return 0;
}
