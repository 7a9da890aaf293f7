// Wires the hooks start-up registers between the layers, so that every test
// runs with the program's own connections (the recovery file's bytes come
// from the form file).
#include <gtest/gtest.h>

#include "model/error_trap.h"
#include "model/form_file.h"
#include "model/program_state.h"

namespace {

// Sets the hooks before the first test.
class ProgramWiring : public ::testing::Environment {
 public:
  void SetUp() override { SetRecoveryBytes(FormFileBytes); }
};

const auto* const kWiring = ::testing::AddGlobalTestEnvironment(new ProgramWiring);

}  // namespace
