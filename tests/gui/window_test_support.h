// A platform window for tests of the machine's window layer without the
// window system: it records what it is asked and on which thread.
#pragma once
#include <atomic>
#include <functional>

#include "gui/native_window.h"
#include "win32/win32.h"

namespace ixo {

class FakeWindow : public NativeWindow {
 public:
  FakeWindow() : NativeWindow(nullptr) {}

  WindowRect getScreenRect(int32_t) override { return WindowRect{0, 0, 1024, 768}; }
  void show(bool visible) override {
    showThread = GetCurrentThreadId();
    if (onShow) onShow();
    shown = visible;
    ++shows;
  }
  bool setBounds(const WindowRect& rect, bool) override {
    bounds = rect;
    return true;
  }
  HWND getHwnd() override { return nullptr; }
  uint8_t create(WindowRect rect, const WindowRect&, uint32_t flags, WindowSettings&) override {
    createThread = GetCurrentThreadId();
    created = rect;
    createdFlags = flags;
    return 1;
  }
  bool windowBounds(WindowRect& out) override {
    out = bounds;
    return true;
  }
  bool clientArea(WindowRect& out) override {
    out = bounds;
    return true;
  }

  std::atomic<DWORD> showThread{0};
  std::atomic<DWORD> createThread{0};
  std::atomic<int> shows{0};
  std::atomic<bool> shown{false};
  // Runs inside show, before it counts.
  std::function<void()> onShow;
  WindowRect created;
  uint32_t createdFlags = 0;
  WindowRect bounds;
};

}  // namespace ixo
