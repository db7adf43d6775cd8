/*
 * Chooses the one Backend of the process at its first use, implements the headless back-end, and
 * writes PPM screenshots. backend() decides once through chooseBackendKind. It calls the
 * registered display maker when the environment asks for a display, and falls back to
 * HeadlessBackend when the maker answers null. The choice is stored in backendChoice so
 * stopBackend can reach it without forcing a choice. writeScreenshot copies a window's client-area
 * pixels out of its backing store as R, G, B bytes and writes them as P6.
 */
#include "win32/gui/backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/gui/input_script.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/window_system.h"

namespace win32::gui {

namespace {

// The client area of a window as rows of R, G, B bytes; false for no such
// window.
bool clientPixels(HWND handle, int& width, int& height, std::vector<uint8_t>& out) {
  // The shared record keeps the window alive after the window system's lock is released.
  std::shared_ptr<Window> window = windowRecord(handle);
  if (window == nullptr) return false;
  RECT area;
  {
    Guard held(guiState().lock);
    // The client rectangle is moved into window (store) coordinates. For example, a window at
    // (100,50) with a 200x100 client area at (104,72) gives area {4,22,204,122}.
    RECT client = clientRectInParent(*window);
    LONG dx = client.left - window->rect.left;
    LONG dy = client.top - window->rect.top;
    area = RECT{dx, dy, dx + gui::width(client), dy + gui::height(client)};
  }
  // The pixel lock is taken only after the window system's lock is released, so the two are never
  // held together here.
  std::lock_guard<std::mutex> pixels(window->pixels.lock());
  // Clipped to the store, so a client area larger than the pixels gives a smaller image, possibly
  // an empty one.
  area = intersect(area, RECT{0, 0, window->pixels.width(), window->pixels.height()});
  width = gui::width(area);
  height = gui::height(area);
  out.clear();
  for (LONG y = area.top; y < area.bottom; y++) {
    const uint32_t* row = window->pixels.row(y);
    for (LONG x = area.left; x < area.right; x++) {
      // A 0x00RRGGBB pixel is split into three bytes; 0x00336699 gives 0x33, 0x66, 0x99.
      out.push_back(static_cast<uint8_t>(row[x] >> 16));
      out.push_back(static_cast<uint8_t>(row[x] >> 8));
      out.push_back(static_cast<uint8_t>(row[x]));
    }
  }
  return true;
}

class HeadlessBackend : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::headless; }
  SIZE screenSize() const override { return SIZE{1024, 768}; }
  int dpi() const override { return 96; }
  RECT workArea() const override { return RECT{0, 0, 1024, 768}; }
  void windowChanged(HWND) override {}
  void windowDrawn(HWND) override {}
  void windowDrawnSoon(HWND) override {}
  void windowDestroyed(HWND) override {}
  void windowActivated(HWND) override {}
  void cursorChanged() override {}
  void bell() override {}
  void trayChanged() override {}
  // -1 means the back-end cannot tell, so the desktop's own key state answers.
  int keyDown(int) override { return -1; }
  void windowPainted(HWND window) override { notePaintForScript(window); }
  // There is no pointer to follow: the drag ends where it began.
  void windowDragged(HWND window, WPARAM) override {
    SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
  }
  // The headless back-end runs no threads of its own, so stopping always succeeds.
  bool stop(int) override { return true; }
};

// The display back-end the program registered (registerDisplayBackend),
// and the back-end chosen, once it is.
struct BackendChoice {
  // Atomic, so registering and reading the choice need no window-system lock.
  std::atomic<DisplayBackendMaker> displayMaker{nullptr};
  std::atomic<Backend*> chosen{nullptr};
};

BackendChoice& backendChoice() {
  static BackendChoice choice;
  return choice;
}

}  // namespace

const char* screenshotFile() {
  const char* file = std::getenv("IXO_SCREENSHOT");
  // An empty value counts as unset, and screenshots are written only by the headless back-end.
  if (file == nullptr || *file == 0 || backend().kind() != BackendKind::headless) return nullptr;
  return file;
}

bool writeScreenshot(HWND window) {
  const char* file = screenshotFile();
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  if (file == nullptr || !clientPixels(window, width, height, pixels)) return false;
  std::FILE* out = std::fopen(file, "wb");
  // Fails when the file cannot be opened, the header cannot be printed, or fewer bytes are
  // written. A failing fclose also counts as failure.
  bool written = out != nullptr && std::fprintf(out, "P6\n%d %d\n255\n", width, height) > 0 &&
                 std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  if (out != nullptr) written = std::fclose(out) == 0 && written;
  if (!written) std::fprintf(stderr, "ixo: cannot write the screenshot to %s\n", file);
  return written;
}

void registerDisplayBackend(DisplayBackendMaker maker) { backendChoice().displayMaker.store(maker); }

BackendKind chooseBackendKind() {
  const char* headless = std::getenv("IXO_HEADLESS");
  // Only the exact value "1" forces headless; any other value falls through to the DISPLAY rule.
  if (headless != nullptr && std::strcmp(headless, "1") == 0) return BackendKind::headless;
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset, and a display without a registered maker falls back to
  // headless.
  if (display == nullptr || *display == 0 || backendChoice().displayMaker.load() == nullptr) {
    return BackendKind::headless;
  }
  return BackendKind::display;
}

Backend& backend() {
  // The static local runs this lambda once; concurrent first callers wait for it under C++ static
  // initialization rules.
  static Backend* chosen = [] {
    Backend* made = nullptr;
    if (chooseBackendKind() == BackendKind::display) made = backendChoice().displayMaker.load()();
    // The input script starts whichever back-end ends up chosen.
    startInputScript();
    if (made == nullptr) made = new HeadlessBackend;
    backendChoice().chosen.store(made);
    return made;
  }();
  return *chosen;
}

// Does not force a choice: if backend() was never called, chosen is null and the answer is true.
bool stopBackend(int waitMillis) {
  Backend* chosen = backendChoice().chosen.load();
  return chosen == nullptr || chosen->stop(waitMillis);
}

}  // namespace win32::gui
