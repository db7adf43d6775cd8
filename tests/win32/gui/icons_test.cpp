/*
 * Tests icons and the tray. iconOf builds a 2 x 1 icon from a 32-bit colour bitmap and a one-bit
 * mask, deleting both bitmaps once CreateIconIndirect returns; viewOf reads the icon's pixels back
 * through the seam. The tray tests add, change and remove icons with Shell_NotifyIconW, keyed by
 * window and id. They check the tray's state through trayIcons, and the callback message that
 * clickTrayIcon posts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_test_support.h"
#include "icon_view.h"

namespace {

// A 2 x 1 icon from 32-bit colour words and a mask row byte (bits from the
// most significant one; set is transparent).
HICON iconOf(uint32_t left, uint32_t right, uint8_t maskBits, POINT hotSpot = {0, 0}) {
  uint32_t colourBits[] = {left, right};
  // The second byte pads the mask row, since CreateBitmap rows are aligned to 16 bits.
  uint8_t maskRow[2] = {maskBits, 0};
  HBITMAP colour = CreateBitmap(2, 1, 1, 32, colourBits);
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskRow);
  // fIcon FALSE makes a cursor with a hot spot, so the view reports isIcon false and hot spot x 1.
  ICONINFO info{FALSE, static_cast<DWORD>(hotSpot.x), static_cast<DWORD>(hotSpot.y), mask, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

using IconTest = GuiTest;

TEST_F(IconTest, TransparencyComesFromTheAlphaOrElseTheMask) {
  struct Case {
    const char* what;
    uint32_t left, right;
    uint8_t mask;
    uint32_t wantLeft, wantRight;
  };
  // First case: the left pixel has alpha, so both pixels stay as given despite the mask 0xC0.
  // Second case: no alpha, and mask 0x80 sets only the left bit, so left becomes 0 and right
  // becomes opaque, 0xFF445566.
  const Case cases[] = {
      {"alpha present: the mask is ignored", 0x80112233, 0x00445566, 0xC0, 0x80112233, 0x00445566},
      {"no alpha: mask bit 1 hides, bit 0 shows opaque", 0x00112233, 0x00445566, 0x80, 0x00000000, 0xFF445566},
      {"no alpha, clear mask: opaque", 0x00112233, 0x00445566, 0x00, 0xFF112233, 0xFF445566},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HICON icon = iconOf(c.left, c.right, c.mask, {1, 0});
    ASSERT_NE(icon, nullptr);
    win32::gui::IconView view = viewOf(icon);
    EXPECT_EQ(view.width, 2);
    EXPECT_EQ(view.height, 1);
    EXPECT_EQ(view.hotSpot.x, 1);
    EXPECT_FALSE(view.isIcon);
    EXPECT_EQ(view.at(0, 0), c.wantLeft);
    EXPECT_EQ(view.at(1, 0), c.wantRight);
    EXPECT_TRUE(DestroyIcon(icon));
  }
}

TEST_F(IconTest, BadBitmapsAreRefusedAndDestroyedIconsGoStale) {
  HBITMAP colour = CreateBitmap(2, 2, 1, 32, nullptr);
  HBITMAP wrongSize = CreateBitmap(2, 1, 1, 1, nullptr);
  HBITMAP notMonochrome = CreateBitmap(2, 2, 1, 32, nullptr);
  ICONINFO noMask{TRUE, 0, 0, nullptr, colour};
  ICONINFO mismatched{TRUE, 0, 0, wrongSize, colour};
  ICONINFO deepMask{TRUE, 0, 0, notMonochrome, colour};
  // Each is refused with ERROR_INVALID_PARAMETER: no mask, a 2 x 1 mask for a 2 x 2 colour bitmap,
  // and a 32-bit mask.
  for (const ICONINFO* info : {&noMask, &mismatched, &deepMask}) {
    EXPECT_EQ(CreateIconIndirect(info), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  DeleteObject(wrongSize);
  ICONINFO stale{TRUE, 0, 0, wrongSize, colour};
  // Once wrongSize is deleted, the same call fails with ERROR_INVALID_HANDLE instead.
  EXPECT_EQ(CreateIconIndirect(&stale), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DeleteObject(colour);
  DeleteObject(notMonochrome);

  HICON icon = iconOf(0, 0, 0);
  ASSERT_TRUE(DestroyIcon(icon));
  // A second DestroyIcon of the same handle fails, and readIcon refuses it too.
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ICON_HANDLE);
  win32::gui::IconView view;
  EXPECT_FALSE(win32::gui::readIcon(icon, view));
  // System icons stay.
  HICON system = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_APPLICATION));
  // DestroyIcon reports success on a system icon, yet LoadIconW still returns the same handle.
  EXPECT_TRUE(DestroyIcon(system));
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_APPLICATION)), system);
}

TEST_F(IconTest, AnIconServesAsTheCursor) {
  HICON icon = iconOf(0xFF000000, 0xFF000000, 0);
  SetCursor(icon);
  EXPECT_EQ(GetCursor(), icon);
  // The cursor is cleared before the icon it names is destroyed.
  SetCursor(nullptr);
  DestroyIcon(icon);
}

using TrayTest = GuiTest;

// Every field left unset is zero, so szTip starts out all NULs.
NOTIFYICONDATAW trayData(HWND window, UINT id, UINT flags) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = id;
  data.uFlags = flags;
  return data;
}

TEST_F(TrayTest, IconsAreAddedChangedAndRemovedByWindowAndId) {
  HWND window = popup(0, 0, 10, 10);
  HICON icon = iconOf(0xFF0000FF, 0xFF00FF00, 0);
  NOTIFYICONDATAW data = trayData(window, 7, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  data.uCallbackMessage = WM_USER + 12;
  data.hIcon = icon;
  std::u16string tip = u"hello";
  std::copy(tip.begin(), tip.end(), data.szTip);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  // A second add for the same window and id fails.
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  // The tray keeps its own copy of the icon.
  DestroyIcon(icon);

  auto icons = win32::gui::trayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].window, window);
  EXPECT_EQ(icons[0].id, 7u);
  EXPECT_EQ(icons[0].tip, u"hello");
  EXPECT_EQ(icons[0].callbackMessage, UINT{WM_USER + 12});
  ASSERT_EQ(icons[0].icon.width, 2);
  // The pixels are read from the tray's copy after the icon itself was destroyed.
  EXPECT_EQ(icons[0].icon.at(1, 0), 0xFF00FF00u);

  // A tip without its NUL is read to the end of the field, one unit short.
  NOTIFYICONDATAW change = trayData(window, 7, NIF_TIP);
  // All 128 units of szTip are 'x', with no terminator.
  std::fill(std::begin(change.szTip), std::end(change.szTip), u'x');
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &change));
  icons = win32::gui::trayIcons();
  EXPECT_EQ(icons[0].tip, std::u16string(127, u'x'));
  // A change of NIF_TIP alone keeps the icon.
  EXPECT_EQ(icons[0].icon.width, 2);

  NOTIFYICONDATAW other = trayData(window, 8, 0);
  // No icon has id 8 for this window, so change and removal both fail.
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &other));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &other));
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_TRUE(win32::gui::trayIcons().empty());
}

TEST_F(TrayTest, BadCallsFailAndAWindowsIconsGoWithIt) {
  HWND window = popup(0, 0, 10, 10);
  NOTIFYICONDATAW data = trayData(window, 1, NIF_MESSAGE);
  // A cbSize other than sizeof(NOTIFYICONDATAW) is refused with ERROR_INVALID_PARAMETER.
  data.cbSize = 88;
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  data.cbSize = sizeof(data);
  // Operation 3 is refused.
  EXPECT_FALSE(Shell_NotifyIconW(3, &data));
  data.uFlags = NIF_ICON;
  // A handle value that names no icon fails with ERROR_INVALID_ICON_HANDLE.
  data.hIcon = reinterpret_cast<HICON>(uintptr_t{0x12345});
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ICON_HANDLE);
  // A destroyed window's handle is stale: a forged constant could name the
  // first window of the process.
  HWND gone = popup(0, 0, 10, 10);
  DestroyWindow(gone);
  NOTIFYICONDATAW noWindow = trayData(gone, 1, 0);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &noWindow));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  data = trayData(window, 1, 0);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  // Destroying the window removes its icons from the tray.
  DestroyWindow(window);
  EXPECT_TRUE(win32::gui::trayIcons().empty());
}

TEST_F(TrayTest, AClickPostsTheCallbackMessage) {
  HWND window = popup(0, 0, 10, 10);
  NOTIFYICONDATAW silent = trayData(window, 2, 0);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &silent));
  // Without NIF_MESSAGE the icon has no callback, so a click posts nothing and reports false.
  EXPECT_FALSE(win32::gui::clickTrayIcon(window, 2, WM_LBUTTONDOWN));
  NOTIFYICONDATAW data = trayData(window, 3, NIF_MESSAGE);
  data.uCallbackMessage = WM_USER + 12;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  drain();
  ASSERT_TRUE(win32::gui::clickTrayIcon(window, 3, WM_LBUTTONDOWN));
  std::vector<MSG> taken = drain(window, WM_USER + 12, WM_USER + 12);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].wParam, 3u);
  // The callback message carries the icon's id 3 in wParam and the mouse message in lParam.
  EXPECT_EQ(taken[0].lParam, WM_LBUTTONDOWN);
  win32::gui::resetTray();
}

}  // namespace
