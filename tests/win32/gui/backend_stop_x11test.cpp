// The test process ends as the deliverables do: the display's thread ends
// before the process tears down the statics and libraries it uses (Xlib
// frees its global locks as it unloads, which a thread still handling an
// event would use). A thread that does not end in time is left, as the
// deliverables leave it.
#include <gtest/gtest.h>

#include "win32/gui/backend.h"

namespace {

class StopTheDisplaysThread : public ::testing::Environment {
 public:
  void TearDown() override { win32::gui::stopBackend(5000); }
};

[[maybe_unused]] ::testing::Environment* const kStop = ::testing::AddGlobalTestEnvironment(new StopTheDisplaysThread);

}  // namespace
