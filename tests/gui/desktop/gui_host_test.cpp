#include "gui/desktop/gui_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <utility>

#include "../../platform/thread_test_support.h"
#include "../windows/window_test_support.h"
#include "gui/windows/event_queue.h"
#include "gui/windows/win32_window.h"
#include "gui/windows/window_task.h"
#include "natives/vm_natives.h"
#include "vm/start/launcher.h"
#include "win32/gui/gui.h"

namespace ixo {
namespace {

// Held events come due as soon as they are held.
class HeldEventsDueAtOnce {
 public:
  HeldEventsDueAtOnce() { set(0, 0); }
  ~HeldEventsDueAtOnce() { set(10, 20); }

 private:
  static void set(int32_t resize, int32_t paint) {
    holdingIntervals().resize = resize;
    holdingIntervals().paint = paint;
  }
};

// A windowed host whose message loop runs on a thread of its own, the GUI
// thread, with no window at all until a test makes one.
class GuiHostTest : public HostLoopTest<GuiSystemHost> {
 protected:
  // Makes the application frame on the GUI thread. The process's first
  // window is never destroyed by a close; a frame that goes with its
  // loop's thread keeps that role, so later windows close as they do in
  // a program.
  void makeFrame() {
    ASSERT_TRUE(onGuiThread([this] { host->showApplicationFrame(nullptr, nullptr); }));
  }

  // Runs the body on the GUI thread and waits for it.
  bool onGuiThread(std::function<void()> body) {
    auto* task = new FunctionTask(std::move(body));
    bool ran = task->runOnMainThread();
    task->dropRef();
    return ran;
  }
};

TEST_F(GuiHostTest, WakeUpReachesTheLoopWithoutAnyWindow) {
  // WM_QUIT does not end the loop.
  PostThreadMessageW(guiThread, WM_QUIT, 0, 0);
  std::atomic<DWORD> ranOn{0};
  ASSERT_TRUE(onGuiThread([&] { ranOn = GetCurrentThreadId(); }));
  EXPECT_EQ(ranOn, guiThread);
  // Only stop does; the exit request is answered from another thread.
  EXPECT_EQ(host->requestExit(5), 5);
}

TEST_F(GuiHostTest, WindowOperationsOfAnotherThreadMakeWindowsOfTheGuiThread) {
  makeFrame();
  auto* peer = new WindowPeer;
  WindowSettings settings;
  settings.bounds = WindowRect{-1, -1, 200, 100};
  {
    WindowCall call(peer);
    EXPECT_TRUE(call.applySettings(settings));
  }
  HWND window = peer->window->getHwnd();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), guiThread);
  // The client area of the size asked for, centred on the 1024 x 768
  // screen; the outer window keeps the centred position.
  WindowRect bounds;
  WindowRect client;
  ASSERT_TRUE(peer->window->windowBounds(bounds));
  ASSERT_TRUE(peer->window->clientArea(client));
  EXPECT_EQ(bounds.x, 412);
  EXPECT_EQ(bounds.y, 334);
  EXPECT_EQ(client.width, 200);
  EXPECT_EQ(client.height, 100);
  EXPECT_EQ(bounds.width, client.width + 2 * client.x);
  EXPECT_EQ(peer->state & kFlagDefaultPlaced, 0u);
  {
    WindowCall call(peer);
    call.destroy();
  }
  EXPECT_FALSE(IsWindow(window));
  peer->dropRef();
}

TEST_F(GuiHostTest, WindowThatDoesNotFitTakesTheDefaultPlace) {
  makeFrame();
  auto* peer = new WindowPeer;
  WindowSettings settings;
  // Its outer size is wider than the screen.
  settings.bounds = WindowRect{-1, -1, 1024, 100};
  {
    WindowCall call(peer);
    call.applySettings(settings);
  }
  EXPECT_NE(peer->state & kFlagDefaultPlaced, 0u);
  EXPECT_NE(peer->window->getHwnd(), nullptr);
  {
    WindowCall call(peer);
    call.destroy();
  }
  peer->dropRef();
}

// Without a splash screen the hourglass shows from the host's start until
// the splash closes: at the process's first window when the profile asks
// for it (bit 0x10), else later (a hidden window paints nothing).
TEST_F(GuiHostTest, TheStartUpHourglassShowsUntilTheSplashCloses) {
  EXPECT_EQ(GetCursor(), host->waitCursor);
  // Each window here is the process's first; it forgets that before it is
  // destroyed, as a first window never is.
  auto setFirstWindow = [](HWND window) {
    EventLockGuard guard(windowTable().lock);
    return std::exchange(windowTable().firstWindow, window);
  };
  uint32_t savedProfile = startSettings().profileFlags;
  HWND savedFirst = setFirstWindow(nullptr);
  for (uint32_t profile : {0u, 0x10u}) {
    startSettings().profileFlags = profile;
    auto* peer = new WindowPeer;
    WindowSettings settings;
    settings.bounds = WindowRect{10, 10, 50, 50};
    settings.flagsToClear = kFlagVisible;
    {
      WindowCall call(peer);
      call.applySettings(settings);
      EXPECT_EQ(GetCursor(), profile != 0 ? host->arrowCursor : host->waitCursor);
      setFirstWindow(nullptr);
      call.destroy();
    }
    peer->dropRef();
  }
  startSettings().profileFlags = savedProfile;
  setFirstWindow(savedFirst);
  // Closed once, the splash is not touched again.
  SetCursor(host->waitCursor);
  EXPECT_FALSE(host->closeSplash());
  EXPECT_EQ(GetCursor(), host->waitCursor);
}

TEST_F(GuiHostTest, PeerLetGoWithoutACloseDestroysItsWindowOnTheGuiThread) {
  makeFrame();
  auto* peer = new WindowPeer;
  WindowSettings settings;
  settings.bounds = WindowRect{10, 10, 50, 50};
  {
    WindowCall call(peer);
    call.applySettings(settings);
  }
  HWND window = peer->window->getHwnd();
  ASSERT_TRUE(IsWindow(window));
  // The last reference goes on this thread, which may not destroy the
  // window itself.
  peer->dropRef();
  EXPECT_TRUE(eventually([window] { return !IsWindow(window); }));
  EXPECT_EQ(windowTable().find(window), nullptr);
}

TEST_F(GuiHostTest, ActivationReportsTheSizeAndCloseOnlyAsks) {
  makeFrame();
  HeldEventsDueAtOnce due;
  auto* peer = new WindowPeer;
  WindowSettings settings;
  settings.bounds = WindowRect{-1, -1, 120, 80};
  {
    WindowCall call(peer);
    call.applySettings(settings);
  }
  HWND window = peer->window->getHwnd();
  bool resized = false;
  bool activated = false;
  ASSERT_TRUE(eventually([&] {
    onGuiThread([] {});
    EventRecord record;
    while (peer->events->takeNext(record)) {
      if (record.type == kResizeEvent && record.width == 120 && record.height == 80) resized = true;
      if (record.type == kWindowEvent && record.value == kWindowActivated) activated = true;
    }
    return resized && activated;
  }));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EventRecord record;
  ASSERT_TRUE(eventually([&] {
    onGuiThread([] {});
    return peer->events->takeNext(record) && record.type == kWindowEvent;
  }));
  EXPECT_EQ(record.value, kWindowCloseRequest);
  EXPECT_TRUE(IsWindow(window));
  {
    WindowCall call(peer);
    call.destroy();
  }
  peer->dropRef();
}

TEST_F(GuiHostTest, LoopEndHidesTheFrameAndClosesItsQueue) {
  makeFrame();
  // A second request makes no second frame.
  Monitor& ready = host->showApplicationFrame(nullptr, nullptr);
  EXPECT_EQ(ready.waitForFlag(0), 1);
  WindowPeer* frame = host->framePeer;
  ASSERT_NE(frame, nullptr);
  HWND window = frame->window->getHwnd();
  ASSERT_NE(window, nullptr);
  TextBuffer title;
  frame->window->getText(title);
  EXPECT_EQ(std::u16string(title.text()), u"GUI Application");
  EXPECT_FALSE(IsWindowVisible(window));
  host->requestExit(0);
  EXPECT_TRUE(frame->events->isClosed());
}

}  // namespace
}  // namespace ixo
