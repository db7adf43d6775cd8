/*
 * Tests the resident mode, in which runResidentWindow makes a hidden window whose class and title
 * are both the host text and then runs a message loop until that window closes. quitResidentWindow
 * looks for a running resident and either leaves it alone or tells it to quit. runResidentWindow
 * blocks while its loop runs, so the tests start it through std::async and find its window by
 * polling FindWindowW. Each test resets the window system before and after it runs, and SetUp
 * gives the host its text.
 */
#include "gui/desktop/resident_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "../../win32/gui/desktop_setting.h"
#include "gui/desktop/gui_host.h"
#include "win32/desktop.h"
#include "win32/gui/gui.h"
#include "win32/gui/gui_seams.h"

namespace ixo {
namespace {

constexpr WCHAR kHostText[] = u"Preloaded Qel VM";

// A windowed host with the resident text, and a desktop folder of the
// test's own.
class ResidentWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::gui::resetWindowSystem();
    // The buffer is emptied and then filled with kHostText, the name that waitForResident looks
    // for as both class and title.
    host.hostText.reset(0);
    host.hostText.appendWide(kHostText, -1);
  }
  void TearDown() override {
    win32::gui::resetWindowSystem();
  }

  // Polls up to 500 times, 10 ms apart, so roughly five seconds, and returns null if no resident
  // window appears.
  static HWND waitForResident() {
    for (int tries = 0; tries < 500; ++tries) {
      if (HWND window = FindWindowW(kHostText, kHostText)) return window;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
  }

  DesktopSetting setting_{"resident"};
  GuiSystemHost host;
};

TEST_F(ResidentWindowTest, WithoutAResidentWindowUnloadingFindsNothing) {
  bool found = true;
  // A call with false makes no window, so with no resident running it answers false and reports
  // that nothing was found.
  EXPECT_FALSE(runResidentWindow(host, false, &found));
  EXPECT_FALSE(found);
  EXPECT_FALSE(quitResidentWindow(host, true));
  EXPECT_FALSE(quitResidentWindow(host, false));
}

TEST_F(ResidentWindowTest, KeepsRunningUntilItsWindowIsClosed) {
  // The future yields true only when the loop ran and ended and no earlier resident was found.
  auto resident = std::async(std::launch::async, [this] {
    bool found = true;
    bool result = runResidentWindow(host, true, &found);
    return result && !found;
  });
  HWND window = waitForResident();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  // A second start finds it and returns at once; a query leaves it alone.
  bool found = false;
  // A second start finds the running window, reports it, and returns without a loop of its own.
  EXPECT_TRUE(runResidentWindow(host, true, &found));
  EXPECT_TRUE(found);
  // A query with false answers true while the window exists, and it leaves the window open: the
  // WM_CLOSE below is still what ends the loop.
  EXPECT_TRUE(quitResidentWindow(host, false));
  // Closing it (as from a task list) ends the loop.
  PostMessageW(window, WM_CLOSE, 0, 0);
  // The bounded wait makes a loop that never ends fail the test instead of hanging it.
  ASSERT_EQ(resident.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(resident.get());
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(ResidentWindowTest, UnloadingPostsQuitToTheResidentWindow) {
  auto resident = std::async(std::launch::async, [this] { return runResidentWindow(host, true, nullptr); });
  ASSERT_NE(waitForResident(), nullptr);
  // Unloading answers false here even though it finds the window; the quit it posts still ends the
  // loop, which then returns true.
  EXPECT_FALSE(quitResidentWindow(host, true));
  ASSERT_EQ(resident.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(resident.get());
}

// The resident class is registered through the host, so the process's
// window class is the resident one; the arrow replaces the start-up
// hourglass only while the splash is up, and afterwards the cursor stays
// the program's.
TEST_F(ResidentWindowTest, RecordsItsClassAndTakesTheCursorOnlyWhileTheSplashIsUp) {
  for (bool splashClosed : {false, true}) {
    SCOPED_TRACE(splashClosed ? "splash closed" : "splash up");
    // The reset in each pass makes the resident register its class again.
    win32::gui::resetWindowSystem();
    // A value set beforehand shows that the run overwrites the property with the resident's class
    // name.
    host.properties.putText(WideView(u"WindowClassName"), u"Before", -1);
    host.splashClosed = splashClosed;
    SetCursor(host.waitCursor);
    auto resident = std::async(std::launch::async, [this] { return runResidentWindow(host, true, nullptr); });
    HWND window = waitForResident();
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(resident.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(resident.get());
    TextBuffer className;
    host.properties.getText(WideView(u"WindowClassName"), className, WideView(u""));
    EXPECT_EQ(std::u16string(className.text()), kHostText);
    // With the splash up, the arrow replaces the wait cursor set above; once the splash has
    // closed, the wait cursor stays.
    EXPECT_EQ(GetCursor(), splashClosed ? host.waitCursor : host.arrowCursor);
  }
}

// Returning 0 to WM_NCCREATE makes window creation fail for every window of this class.
LRESULT refuseCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return message == WM_NCCREATE ? 0 : DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ResidentWindowTest, AWindowThatCannotBeMadeEndsTheResidentStart) {
  // The class exists already with a procedure that refuses every window.
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = refuseCreation;
  windowClass.lpszClassName = kHostText;
  // The class is registered first, so the resident start finds it already there and uses this
  // procedure.
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  DWORD thread = 0;
  // The thread id is kept so that, if the start hangs, a WM_QUIT can be posted to free its loop
  // before the test fails.
  auto resident = std::async(std::launch::async, [this, &thread] {
    thread = GetCurrentThreadId();
    return runResidentWindow(host, true, nullptr);
  });
  if (resident.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    PostThreadMessageW(thread, WM_QUIT, 0, 0);
    FAIL() << "the resident loop waited without a window";
  }
  // A start whose window cannot be made returns false and runs no loop.
  EXPECT_FALSE(resident.get());
}

TEST(ResidentWindowProc, CloseQuitsTheLoopAndDestroysTheWindow) {
  win32::gui::resetWindowSystem();
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = residentWindowProc;
  windowClass.lpszClassName = u"ResidentProcTest";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  // The window belongs to this thread, so the quit its procedure posts lands in this thread's
  // queue.
  HWND window = CreateWindowExW(0, u"ResidentProcTest", u"", WS_CAPTION, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  // SendMessageW is handled before it returns, so the window is already destroyed on the next
  // line.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  MSG message;
  // GetMessageW returns 0 only for WM_QUIT, which shows that the close posted a quit.
  EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), 0);
  win32::gui::resetWindowSystem();
}

}  // namespace
}  // namespace ixo
