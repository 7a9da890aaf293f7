// Wires the hooks start-up registers between the layers, so that every test
// runs with the program's own connections (the recovery file's bytes come
// from the form file), and points the renderer module's loader at the
// module the build made (the tests do not run from beside it).
#include <gtest/gtest.h>

#include "model/error_trap.h"
#include "model/form_file.h"
#include "print/render_module.h"

namespace {

// Sets the hooks before the first test.
class ProgramWiring : public ::testing::Environment {
 public:
  void SetUp() override {
    SetRecoveryBytes(FormFileBytes);
    SetRenderModulePathForTest(COBALT_RENDER_MODULE);
  }
};

const auto* const kWiring = ::testing::AddGlobalTestEnvironment(new ProgramWiring);

}  // namespace
