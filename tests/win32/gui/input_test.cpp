/*
 * Tests how the input seam routes synthesized input: deliverMouse sends mouse messages to the
 * window under the point, or to the capture, and the test expects it to report false for a click
 * on a window's border, while deliverKey sends keys to the focus window and reports false when
 * there is no window to take them. Each test drains the queue after making its windows, so only
 * the delivered input is counted. The tests then check each message's target, its client
 * coordinates, and the states that GetAsyncKeyState and GetKeyState report.
 */
#include "win32/gui/input.h"

#include "gui_test_support.h"

namespace {

using GuiInput = GuiTest;

TEST_F(GuiInput, MouseInputGoesToTheClientAreaUnderThePointer) {
  HWND back = popup(0, 0, 200, 200, WS_VISIBLE);
  // front is 52 by 52 at 50,50 with a one-pixel border, so its client area starts at screen 51,51,
  // and a move at 62,72 arrives there as 11,21.
  HWND front = CreateWindowExW(0, testClass, nullptr, WS_POPUP | WS_BORDER | WS_VISIBLE, 50, 50, 52, 52, nullptr,
                               nullptr, nullptr, nullptr);
  drain();
  EXPECT_TRUE(win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{61, 71}));
  EXPECT_TRUE(win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{62, 72}));  // coalesced with the move before
  EXPECT_FALSE(win32::gui::deliverMouse(WM_LBUTTONDOWN, POINT{50, 50}));  // on the front window's border
  EXPECT_TRUE(win32::gui::deliverMouse(WM_LBUTTONDOWN, POINT{10, 10}));
  // The asynchronous state changes as soon as the input is delivered, while GetKeyState is checked
  // only after drain has taken the messages.
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0x8000);
  std::vector<MSG> taken = drain();
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0x8000);
  // Only one move is left, carrying the later point, and the click on the border produced no
  // message.
  ASSERT_EQ(numbers(taken), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}));
  EXPECT_EQ(taken[0].hwnd, front);
  EXPECT_EQ(taken[0].lParam, MAKELPARAM(11, 21));
  EXPECT_EQ(taken[1].hwnd, back);
  EXPECT_EQ(taken[1].wParam, MK_LBUTTON);
  POINT pointer;
  // The pointer follows the last point delivered, 10,10.
  GetCursorPos(&pointer);
  EXPECT_EQ(pointer.x, 10);

  // With the capture set, the release at 0,0 goes to front even though back lies under it, given
  // in front's client coordinates: 0 - 51 = -51.
  SetCapture(front);
  EXPECT_TRUE(win32::gui::deliverMouse(WM_LBUTTONUP, POINT{0, 0}));
  ReleaseCapture();
  taken = drain();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].hwnd, front);
  EXPECT_EQ(GET_X_LPARAM(taken[0].lParam), -51);
  // The left button reads as up only once the release has been taken.
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST_F(GuiInput, KeysGoToTheFocusOfTheForegroundWindow) {
  EXPECT_FALSE(win32::gui::deliverKey('A', true));  // no window to take it
  // The matching release is sent as well, so 'A' is not left down for what follows.
  win32::gui::deliverKey('A', false);
  HWND window = popup(0, 0, 100, 100, WS_VISIBLE);
  HWND child = CreateWindowExW(0, testClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window, nullptr,
                               nullptr, nullptr);
  // The key messages must land on the child, which holds the focus, not on its popup.
  SetFocus(child);
  drain();
  EXPECT_TRUE(win32::gui::deliverKey('Q', true));
  // While VK_MENU is held, both the 'Q' release and the VK_MENU release come as WM_SYSKEYUP, but
  // the first 'Q' press, made before Alt, is a plain WM_KEYDOWN.
  EXPECT_TRUE(win32::gui::deliverKey(VK_MENU, true));
  EXPECT_TRUE(win32::gui::deliverKey('Q', false));
  EXPECT_TRUE(win32::gui::deliverKey(VK_MENU, false));
  std::vector<MSG> taken = drain();
  ASSERT_EQ(numbers(taken), (std::vector<UINT>{WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP}));
  EXPECT_EQ(taken[0].hwnd, child);
  // 'Q' was pressed and released, so it reads as up.
  EXPECT_EQ(GetKeyState('Q') & 0x8000, 0);
  EXPECT_EQ(GetKeyState('Q') & 1, 1);  // toggled by the press
}

// GetKeyState answers as of the input message the thread took last, so a
// window procedure sees the modifiers of its own key, not of later input.
TEST_F(GuiInput, KeyStateFollowsTheMessagesTheThreadTakes) {
  HWND window = popup(0, 0, 100, 100, WS_VISIBLE);
  drain();
  win32::gui::deliverKey(VK_SHIFT, true);
  win32::gui::deliverKey('A', true);
  win32::gui::deliverKey(VK_SHIFT, false);
  // Shift went down and up before any message was taken, so the asynchronous state already shows
  // it up.
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);  // nothing taken yet
  MSG message;
  std::vector<SHORT> shiftSeen;
  while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) shiftSeen.push_back(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_EQ(shiftSeen, (std::vector<SHORT>{static_cast<SHORT>(0x8000), static_cast<SHORT>(0x8000), 0}));
}

}  // namespace
