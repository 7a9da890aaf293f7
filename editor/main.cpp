// cobalt-k: design, fill out and print business forms. The command line
// chooses what runs: help, version, a script command or the editor.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/terminal_backend.h"
#include "editor/batch_commands.h"
#include "editor/command_line.h"
#include "editor/main_loop.h"

namespace {

// Help, version, usage errors, the script commands or the editor.
// Returns the exit status: 0 done, 1 failure (with a message on standard
// error), 2 wrong usage.
int RunProgram(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0));
  const CommandLine line = ParseCommandLine(args);
  switch (line.action) {
    case ProgramAction::Help:
      std::fputs(HelpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ProgramAction::Version:
      std::fputs(VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ProgramAction::UsageError:
      std::fprintf(stderr, "cobalt-k: %s\n%sTry 'cobalt-k --help' for more.\n", line.error.c_str(),
                   UsageText().c_str());
      return 2;
    case ProgramAction::Print:
      return RunPrintCommand(line);
    case ProgramAction::Preview:
      return RunPreviewCommand(line);
    case ProgramAction::Fill:
      return RunFillCommand(line);
    case ProgramAction::PrinterCodes:
      return RunPrinterCodesCommand(line);
    case ProgramAction::Fields:
      return RunFieldsCommand(line);
    case ProgramAction::Collect:
      return RunCollectCommand(line);
    case ProgramAction::Edit:
      break;
  }
  if (line.ascii) SetAsciiOutput(true);
  EditorStart start;
  start.monochrome = line.monochrome;
  if (!line.form.empty()) {
    const FormArgument form = CheckFormArgument(line.form);
    if (form.kind == FormFileKind::Refused) {
      std::fprintf(stderr, "cobalt-k: %s: %s\n", line.form.c_str(), form.message.c_str());
      return 1;
    }
    start.formPath = form.kind == FormFileKind::Missing ? form.dir + form.name : form.path;
    start.newForm = form.kind == FormFileKind::Missing;
  }
  return RunEditor(start);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv); }
