#include "win32/gui/backend.h"

#include <cstdlib>
#include <cstring>

namespace win32::gui {

namespace {

class HeadlessBackend : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::headless; }
  SIZE screenSize() const override { return SIZE{1024, 768}; }
  RECT workArea() const override { return RECT{0, 0, 1024, 768}; }
  void windowChanged(HWND) override {}
  void windowDestroyed(HWND) override {}
};

}  // namespace

BackendKind chooseBackendKind() {
  const char* headless = std::getenv("IXO_HEADLESS");
  if (headless != nullptr && std::strcmp(headless, "1") == 0) return BackendKind::headless;
  // A display back-end, when there is one, is chosen here when DISPLAY is
  // set; until then every run is headless.
  return BackendKind::headless;
}

Backend& backend() {
  static Backend* chosen = [] {
    chooseBackendKind();
    return static_cast<Backend*>(new HeadlessBackend);
  }();
  return *chosen;
}

}  // namespace win32::gui
