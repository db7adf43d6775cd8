// Support for tests of the machine's window layer: a platform window that
// records what it is asked, tasks made of functions, and a fixture whose
// host runs its main loop on a thread of its own, the GUI thread.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <type_traits>

#include "../../platform/thread_test_support.h"
#include "gui/desktop/gui_host.h"
#include "gui/windows/native_window.h"
#include "platform/host.h"
#include "platform/task.h"
#include "win32/win32.h"

namespace ixo {

// A task that runs a function on the host's main thread.
class FunctionTask : public Task {
 public:
  explicit FunctionTask(std::function<void()> body) : body_(std::move(body)) {}
  void run() override { body_(); }

 private:
  std::function<void()> body_;
};

// Installs a new host of the given type as the process's host for the
// test's length and runs its main loop on a thread of its own, which
// becomes the GUI thread. A windowed host is also the window host.
template <class Host>
class HostLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHost_ = systemHost;
    host = new Host;
    systemHost = host;
    if constexpr (std::is_base_of_v<GuiSystemHost, Host>) windowHost = host;
    loop_ = new FunctionThread([this] { host->mainLoop(); });
    ASSERT_TRUE(loop_->start(false));
    ASSERT_TRUE(eventually([] { return mainThreadId.load() != 0; }));
    guiThread = mainThreadId;
  }
  void TearDown() override {
    if (!host->stop) host->requestExit(0);
    join(*loop_);
    loop_->dropRef();
    delete host;
    systemHost = savedHost_;
    if constexpr (std::is_base_of_v<GuiSystemHost, Host>) windowHost = nullptr;
    mainThreadId = 0;
    mainThreadHandle = nullptr;
  }

  Host* host = nullptr;
  DWORD guiThread = 0;

 private:
  SystemHost* savedHost_ = nullptr;
  NativeThread* loop_ = nullptr;
};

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
