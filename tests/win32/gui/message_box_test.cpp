// The message box as a window, on the headless back-end: a second thread
// plays the user against the box through the input seam while the test's
// thread runs the box's loop.
#include "win32/gui/message_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui_test_support.h"
#include "win32/desktop.h"
#include "win32/dialogs.h"
#include "win32/gui/input.h"

namespace {

using namespace win32::gui;

// The same caption is passed when the box is run and is used by waitForBox to find it by class and
// title.
constexpr LPCWSTR caption = u"Question";

// One scripted user action; kind decides which of the other fields are read.
struct Step {
  enum Kind { press, hold, letGo, click, close, quit } kind;
  WPARAM key = 0;       // press, hold, letGo
  size_t button = 0;    // click: the button's index
};

// The visible box of the caption, waited for up to five seconds.
HWND waitForBox() {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    HWND box = FindWindowW(messageBoxClassName, caption);
    // When the time runs out, this returns whatever was found, possibly a hidden box or null, and
    // the caller's null check fails the case.
    if ((box != nullptr && IsWindowVisible(box)) || std::chrono::steady_clock::now() > end) return box;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Integer halves, rounded toward zero.
POINT centreOf(const RECT& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

void play(HWND box, DWORD boxThread, const Step& step) {
  switch (step.kind) {
    case Step::press:
      // The release carries 0xC0000001: a repeat count of 1 with the previous-state and transition
      // bits set, as a real key release has.
      injectInput(box, WM_KEYDOWN, step.key, 1);
      injectInput(box, WM_KEYUP, step.key, static_cast<LPARAM>(0xC0000001u));
      break;
    case Step::hold: injectInput(box, WM_KEYDOWN, step.key, 1); break;
    case Step::letGo: injectInput(box, WM_KEYUP, step.key, static_cast<LPARAM>(0xC0000001u)); break;
    case Step::click: {
      std::vector<MessageBoxButton> buttons;
      // A failed ASSERT here returns from play only, with the failure recorded, on the user
      // thread.
      ASSERT_TRUE(messageBoxButtons(box, buttons));
      ASSERT_LT(step.button, buttons.size());
      POINT at = centreOf(buttons[step.button].rect);
      // The click is made at the centre of the button's rectangle and passed unchanged as the
      // message's lParam.
      injectInput(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
      injectInput(box, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
      break;
    }
    case Step::close: PostMessageW(box, WM_CLOSE, 0, 0); break;
    // WM_QUIT goes to the thread running the box's loop, with exit code 5, which the first test
    // later finds posted again.
    case Step::quit: PostThreadMessageW(boxThread, WM_QUIT, 5, 0); break;
  }
}

class MessageBoxTest : public GuiTest {
 protected:
  // Runs a box of the type on this thread while another thread plays the
  // steps against it; a box still up five seconds later is answered with
  // a click on its last button, which no case expects.
  int answerTo(UINT type, const std::vector<Step>& steps, HWND owner = nullptr,
               const std::function<void(HWND)>& whileUp = nullptr) {
    // Taken before the user thread starts, because the quit step must reach this thread, not the
    // user thread.
    DWORD thread = GetCurrentThreadId();
    std::thread user([&] {
      HWND box = waitForBox();
      ASSERT_NE(box, nullptr);
      if (whileUp) whileUp(box);
      for (const Step& step : steps) play(box, thread, step);
      // runMessageBox returns only once the box is gone, and user.join cannot finish before that.
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (IsWindow(box) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      std::vector<MessageBoxButton> buttons;
      if (messageBoxButtons(box, buttons)) play(box, thread, Step{Step::click, 0, buttons.size() - 1});
    });
    // The box's loop runs here on the test's thread until it has an answer; the user thread only
    // injects input.
    int answer = runMessageBox(owner, u"The first line\r\nand the second", caption, type);
    user.join();
    return answer;
  }
};

TEST_F(MessageBoxTest, KeysClicksAndTheCloseButtonAnswer) {
  struct Case {
    const char* what;
    UINT type;
    std::vector<Step> steps;
    int answer;
  };
  // Each case gets a new box with the focus on its first button, so Tab then Enter picks the
  // second button, and Shift+Tab wraps from the first button to the last.
  const Case cases[] = {
      {"Enter answers the first button", MB_YESNO, {{Step::press, VK_RETURN}}, IDYES},
      {"Tab moves the focus on", MB_YESNOCANCEL, {{Step::press, VK_TAB}, {Step::press, VK_RETURN}}, IDNO},
      {"Shift+Tab moves it back, around the row",
       MB_YESNOCANCEL,
       {{Step::hold, VK_SHIFT}, {Step::press, VK_TAB}, {Step::letGo, VK_SHIFT}, {Step::press, VK_RETURN}},
       IDCANCEL},
      {"Escape answers Cancel", MB_OKCANCEL, {{Step::press, VK_ESCAPE}}, IDCANCEL},
      {"Escape answers No without a Cancel", MB_YESNO, {{Step::press, VK_ESCAPE}}, IDNO},
      {"Escape answers OK when it is the only button", MB_OK | MB_ICONERROR, {{Step::press, VK_ESCAPE}}, IDOK},
      {"Escape does nothing with Abort, Retry and Ignore",
       MB_ABORTRETRYIGNORE,
       {{Step::press, VK_ESCAPE}, {Step::click, 0, 1}},
       IDRETRY},
      {"a click answers its button", MB_RETRYCANCEL, {{Step::click, 0, 1}}, IDCANCEL},
      {"the close button answers Cancel", MB_YESNOCANCEL, {{Step::close}}, IDCANCEL},
      {"WM_QUIT ends the box as Escape would", MB_YESNO, {{Step::quit}}, IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(answerTo(c.type, c.steps), c.answer);
    // The box must be destroyed, not just hidden, or the next case's waitForBox could find the old
    // one.
    EXPECT_EQ(FindWindowW(messageBoxClassName, caption), nullptr);
  }
  // The quit is posted again for the caller's own loop.
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 5u);
}

TEST_F(MessageBoxTest, TheThreadsWindowsAreDisabledUnderTheBoxCentredOnItsOwner) {
  // The owner at 100,100, 400 by 300, has its centre at 300,250, which the box's centre must match
  // to within one pixel.
  HWND owner = popup(100, 100, 400, 300, WS_VISIBLE);
  HWND other = popup(600, 100, 100, 100, WS_VISIBLE);
  ASSERT_NE(owner, nullptr);
  auto disabled = [](HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_DISABLED) != 0; };
  RECT boxRect{};
  bool bothDisabled = false;
  bool clickTaken = true;
  // The checks run on the user thread while the box is up; their results are copied out and
  // asserted after the box closes.
  int answer = answerTo(MB_OK, {{Step::press, VK_RETURN}}, owner, [&](HWND box) {
    GetWindowRect(box, &boxRect);
    bothDisabled = disabled(owner) && disabled(other);
    // 110,110 lies inside the disabled owner, so the click must not be delivered.
    clickTaken = deliverMouse(WM_LBUTTONDOWN, POINT{110, 110});
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_TRUE(bothDisabled);
  EXPECT_FALSE(clickTaken);
  POINT centre = centreOf(boxRect);
  EXPECT_NEAR(centre.x, 300, 1);
  EXPECT_NEAR(centre.y, 250, 1);
  // Once the box ends, both windows are enabled again and the owner is back in the foreground.
  EXPECT_FALSE(disabled(owner));
  EXPECT_FALSE(disabled(other));
  EXPECT_EQ(GetForegroundWindow(), owner);
}

}  // namespace
