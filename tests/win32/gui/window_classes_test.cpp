/*
 * Tests the window-class registry through the Win32 calls. Class names match without regard to
 * case but keep the spelling they were registered with. Malformed descriptions are refused with
 * ERROR_INVALID_PARAMETER. Class longs live on the class, so every window of it sees a change.
 */
#include "win32/gui/window_classes.h"

#include "gui_test_support.h"

namespace {

using GuiWindowClasses = GuiTest;

TEST_F(GuiWindowClasses, NamesCompareWithoutCase) {
  // Created through a spelling in another case. GetClassNameW then reports 13 characters in the
  // registered spelling.
  HWND window = CreateWindowExW(0, u"guitestWINDOW", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  WCHAR name[32];
  EXPECT_EQ(GetClassNameW(window, name, 32), 13);
  EXPECT_EQ(std::u16string(name), u"GuiTestWindow");  // the case it was registered with
  WNDCLASSW again{};
  again.lpfnWndProc = DefWindowProcW;
  again.lpszClassName = u"GUITESTWINDOW";
  // Registering again under another case counts as a duplicate.
  EXPECT_EQ(RegisterClassW(&again), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // Unregistering fails while a window of the class exists. Once that window is destroyed, any
  // spelling unregisters it, and testClass can no longer create windows.
  EXPECT_FALSE(UnregisterClassW(u"GuiTestWindow", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClassW(u"guitestwindow", nullptr));
  EXPECT_EQ(CreateWindowExW(0, testClass, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(GuiWindowClasses, BadDescriptionsAreRefused) {
  WNDCLASSEXW cases[4] = {};
  for (WNDCLASSEXW& c : cases) {
    c.cbSize = sizeof c;
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"GuiRefused";
  }
  // Each case breaks one field of an otherwise valid description: no procedure, an empty name,
  // negative extra bytes, or the shorter WNDCLASSW size.
  cases[0].lpfnWndProc = nullptr;
  cases[1].lpszClassName = u"";
  cases[2].cbWndExtra = -1;
  cases[3].cbSize = sizeof(WNDCLASSW);
  for (const WNDCLASSEXW& c : cases) {
    SetLastError(0);
    EXPECT_EQ(RegisterClassExW(&c), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST_F(GuiWindowClasses, ClassLongsAreSharedByTheClassesWindows) {
  HWND first = popup(0, 0, 10, 10);
  HWND second = popup(0, 0, 10, 10);
  HCURSOR wait = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_WAIT));
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(wait, LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_WAIT)));
  // Set through the first window and read through the second, so the cursor must be stored once on
  // the class.
  SetClassLongW(first, GCL_HCURSOR, static_cast<LONG>(reinterpret_cast<uintptr_t>(wait)));
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(second, GCLP_HCURSOR)), wait);
  // An unknown index answers 0 with ERROR_INVALID_INDEX. Unknown cursor and stock-object ids
  // answer null.
  EXPECT_EQ(GetClassLongPtrW(second, -1000), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_NE(GetStockObject(NULL_BRUSH), nullptr);
  EXPECT_EQ(GetStockObject(99), nullptr);
}

}  // namespace
