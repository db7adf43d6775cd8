#include "vm/start/bootstrap.h"

#include <gtest/gtest.h>

#include "vm/exec/interpreter.h"
#include "vm/start/vm_memory.h"

namespace ixo {
namespace {

// Without the machine's memory nothing can start: the start fails with the
// "can't allocate memory" code and says why, instead of idling for ever.
TEST(BootstrapTest, AStartWithoutMemoryFailsWithItsCode) {
  ASSERT_FALSE(vmMemoryReady());
  InterpreterState& state = interpreterState();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(bootstrapVm(classlib::kDefaultMainClass), 0);
  std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(state.startupErrorCode, kStartupNoMemory);
  EXPECT_NE(printed.find("memory could not be set up"), std::string::npos) << printed;
  state.startupErrorCode = 0;
}

}  // namespace
}  // namespace ixo
