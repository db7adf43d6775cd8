// What every X11 test's fixture starts with: the X11 back-end as the
// window system's display back-end, on the server DISPLAY names.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "win32/gui/backend.h"
#include "win32/gui/x11_backend.h"

namespace win32::gui {

// Skips the test when DISPLAY names no display; else registers the X11
// back-end, which must then be the one in use. The caller's SetUp returns
// when the test was skipped or failed here (IsSkipped, HasFatalFailure).
inline void useX11Display() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0) GTEST_SKIP() << "no X display";
  registerDisplayBackend(makeX11Backend);
  ASSERT_EQ(backend().kind(), BackendKind::display);
}

}  // namespace win32::gui
