// Wires the hooks start-up registers between the layers, so that every test
// runs with the program's own connections (the recovery file's bytes come
// from the form file), points the renderer module's loader at the module
// the build made (the tests do not run from beside it), and has print jobs
// look for keys after every row, as the scripted keys expect.
#include <gtest/gtest.h>

#include "commands/print_command.h"
#include "model/error_trap.h"
#include "model/form_file.h"
#include "model/program_state.h"
#include "print/render_module.h"

namespace {

// Sets the hooks before the first test.
class ProgramWiring : public ::testing::Environment {
 public:
  void SetUp() override {
    SetRecoveryBytes(FormFileBytes);
    SetRenderModulePathForTest(COBALT_RENDER_MODULE);
    SetKeyCheckIntervalForTest(0);
  }
};

const auto* const kWiring = ::testing::AddGlobalTestEnvironment(new ProgramWiring);

}  // namespace
