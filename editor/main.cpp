// cobalt-k: design, fill out and print business forms.
#include <cstring>
#include <vector>

#include "console/terminal_backend.h"
#include "editor/main_loop.h"

// Takes --ascii (plain ASCII and line-drawing output) off the command line
// and hands the rest to the editor.
int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--ascii") == 0) SetAsciiOutput(true);
    else args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  return RunEditor(static_cast<int>(args.size()) - 1, args.data());
}
