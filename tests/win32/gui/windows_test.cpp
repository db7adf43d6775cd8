/*
 * Tests window lifetime, geometry, activation, text and window data through the Win32 calls on the
 * headless back-end. Windows of the fixture's test class have their messages gathered in
 * MessageLog. Each case clears the log, acts, then checks which messages arrived and in what
 * order. A hook installed with setHook can answer a message instead of the procedure. Geometry
 * assumes a 1024x768 screen, 4-pixel size frames and a 19-pixel caption.
 */
#include "win32/gui/windows.h"

#include "gui_test_support.h"

namespace {

using GuiWindows = GuiTest;

TEST_F(GuiWindows, CreationSendsItsMessagesInOrder) {
  HWND window = CreateWindowExW(0, testClass, u"Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // messages(filter) keeps only the listed kinds, in arrival order, so this pins their relative
  // order and ignores everything else.
  EXPECT_EQ(MessageLog::instance().messages({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE,
                                             WM_SETFOCUS}),
            (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
  // find returns the first message of a kind. The check above already showed each kind is present.
  std::vector<SeenMessage> seen = MessageLog::instance().seen();
  auto find = [&](UINT message) {
    return *std::find_if(seen.begin(), seen.end(), [&](const SeenMessage& m) { return m.message == message; });
  };
  // A resizable captioned frame: 4 pixels each side and a 19-pixel caption.
  EXPECT_EQ(find(WM_SIZE).lParam, MAKELPARAM(292, 173));
  // WM_MOVE carries the client origin: 100+4 across and 50+4+19 down. WM_SIZE above is 300-8 wide
  // and 200-4-19-4 tall.
  EXPECT_EQ(find(WM_MOVE).lParam, MAKELPARAM(104, 73));
  // Creating with WS_VISIBLE activates the window, so it becomes focus, active and foreground
  // window at once.
  EXPECT_EQ(LOWORD(find(WM_ACTIVATE).wParam), WA_ACTIVE);
  WCHAR text[16];
  EXPECT_EQ(GetWindowTextW(window, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"Title");
  EXPECT_EQ(GetFocus(), window);
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(GetForegroundWindow(), window);
}

TEST_F(GuiWindows, AProcedureCanRefuseTheCreation) {
  for (UINT refused : {WM_NCCREATE, WM_CREATE}) {
    MessageLog::instance().clear();
    MessageLog::instance().setHook([refused](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message != refused) return std::nullopt;
      // WM_NCCREATE refuses by answering 0; WM_CREATE refuses by answering -1.
      return refused == WM_CREATE ? -1 : 0;
    });
    // The count must not change, so a refused window leaves no record behind.
    size_t before = win32::gui::windowCount();
    EXPECT_EQ(popup(0, 0, 10, 10), nullptr);
    EXPECT_EQ(win32::gui::windowCount(), before);
    // Refused at WM_CREATE, the half-built window is torn down with WM_DESTROY and WM_NCDESTROY.
    // Refused at WM_NCCREATE, nothing more is sent.
    std::vector<UINT> expected = refused == WM_CREATE
                                     ? std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}
                                     : std::vector<UINT>{WM_NCCREATE};
    EXPECT_EQ(MessageLog::instance().messages(), expected);
  }
}

TEST_F(GuiWindows, CloseDestroysTheWindowAndItsChildren) {
  HWND parent = popup(0, 0, 100, 100, WS_VISIBLE);
  HWND child = CreateWindowExW(0, testClass, nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  MessageLog::instance().clear();
  // Sending WM_CLOSE alone ends with both windows gone.
  SendMessageW(parent, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  std::vector<std::pair<HWND, UINT>> order;
  for (const SeenMessage& m : MessageLog::instance().seen()) {
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.window, m.message);
  }
  // WM_DESTROY goes parent first, then child. WM_NCDESTROY goes child first, then parent.
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                       {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}}));
  // The destroyed parent held foreground and focus, and neither passes to another window.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(GuiWindows, StaleAndForgedHandlesFailCleanly) {
  HWND destroyed = popup(0, 0, 10, 10);
  DestroyWindow(destroyed);
  HWND live = popup(0, 0, 10, 10);  // may take the destroyed window's slot
  ASSERT_NE(live, destroyed);
  uintptr_t liveValue = reinterpret_cast<uintptr_t>(live);
  // Each value must be rejected: a stale handle, null, small integers, the live handle with its
  // generation, kind or upper bits changed, and a cursor handle.
  HWND forged[] = {
      destroyed,
      nullptr,
      reinterpret_cast<HWND>(1),
      reinterpret_cast<HWND>(0x10001),
      reinterpret_cast<HWND>(liveValue ^ 0x10000),                        // another generation
      reinterpret_cast<HWND>((liveValue & 0x0FFFFFFF) | 0x20000000),      // another kind
      reinterpret_cast<HWND>(liveValue | 0x100000000ull),                 // beyond 32 bits
      LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)),
  };
  for (HWND handle : forged) {
    RECT rect;
    // Cleared first, so ERROR_INVALID_WINDOW_HANDLE must come from these calls.
    SetLastError(0);
    EXPECT_FALSE(IsWindow(handle)) << handle;
    EXPECT_FALSE(GetWindowRect(handle, &rect)) << handle;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << handle;
    // The && term excuses null, because Win32 accepts a null window as a post to the calling
    // thread's own queue.
    EXPECT_FALSE(PostMessageW(handle, WM_USER, 0, 0) && handle != nullptr) << handle;
    EXPECT_EQ(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0), 0) << handle;
    EXPECT_FALSE(DestroyWindow(handle)) << handle;
    EXPECT_FALSE(ShowWindow(handle, SW_SHOW)) << handle;
    EXPECT_EQ(SetWindowLongPtrW(handle, GWLP_USERDATA, 1), 0) << handle;
  }
  EXPECT_TRUE(IsWindow(live));
  drain();
}

TEST_F(GuiWindows, OnlyTheOwnerThreadDestroysAWindow) {
  HWND window = popup(0, 0, 10, 10);
  BOOL destroyed = TRUE;
  DWORD error = 0;
  // DestroyWindow from a thread that did not create the window fails with ERROR_ACCESS_DENIED. The
  // join comes before the checks read the captured results.
  std::thread other([&] {
    destroyed = DestroyWindow(window);
    error = GetLastError();
  });
  other.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(GuiWindows, MovingAndSizingTellTheWindow) {
  HWND window = popup(10, 20, 100, 50);
  MessageLog::instance().clear();
  // The first call only moves and the second only sizes. Exactly one WM_MOVE then one WM_SIZE
  // shows that unchanged parts send nothing.
  ASSERT_TRUE(MoveWindow(window, 30, 20, 100, 50, TRUE));
  ASSERT_TRUE(MoveWindow(window, 30, 20, 120, 60, TRUE));
  std::vector<SeenMessage> seen = MessageLog::instance().seen();
  ASSERT_EQ(MessageLog::instance().messages({WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 30);
  // A frameless popup's bottom is 20+60=80, and its client area is the full 120x60.
  EXPECT_EQ(rect.bottom, 80);
  GetClientRect(window, &rect);
  EXPECT_EQ(rect.right, 120);
  EXPECT_EQ(rect.bottom, 60);
}

TEST_F(GuiWindows, FramesFollowTheStyle) {
  struct Case {
    DWORD style;
    RECT outer;
  } cases[] = {
      {WS_POPUP, {0, 0, 200, 100}},
      {WS_POPUP | WS_BORDER, {-1, -1, 201, 101}},
      {WS_POPUP | WS_THICKFRAME, {-4, -4, 204, 104}},
      {WS_CAPTION | WS_SYSMENU, {-3, -22, 203, 103}},
      {WS_OVERLAPPEDWINDOW, {-4, -23, 204, 104}},
  };
  for (const Case& c : cases) {
    RECT rect{0, 0, 200, 100};
    ASSERT_TRUE(AdjustWindowRectEx(&rect, c.style, FALSE, 0));
    EXPECT_EQ(rect.left, c.outer.left) << std::hex << c.style;
    EXPECT_EQ(rect.top, c.outer.top) << std::hex << c.style;
    EXPECT_EQ(rect.right, c.outer.right) << std::hex << c.style;
    EXPECT_EQ(rect.bottom, c.outer.bottom) << std::hex << c.style;
    // A window of the adjusted size has the asked-for client area.
    HWND window = CreateWindowExW(0, testClass, nullptr, c.style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 200) << std::hex << c.style;
    EXPECT_EQ(client.bottom, 100) << std::hex << c.style;
    POINT origin{0, 0};
    // An origin of 0,0 shows the client area sits exactly where the unadjusted rectangle was.
    ClientToScreen(window, &origin);
    EXPECT_EQ(origin.x, 0) << std::hex << c.style;
    EXPECT_EQ(origin.y, 0) << std::hex << c.style;
    DestroyWindow(window);
  }
}

TEST_F(GuiWindows, ShowCommandsChangeVisibilityPlacementAndActivation) {
  HWND window = CreateWindowExW(0, testClass, nullptr, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  // ShowWindow answers the earlier visibility, FALSE here. SW_SHOWNA shows the window without
  // activating it, so there is no foreground window.
  EXPECT_FALSE(ShowWindow(window, SW_SHOWNA));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  MessageLog::instance().clear();
  // Maximizing fills the work area, activates the window and reports SIZE_MAXIMIZED.
  ShowWindow(window, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(window));
  RECT rect;
  GetWindowRect(window, &rect);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(rect.left, work.left);
  EXPECT_EQ(rect.right, work.right);
  EXPECT_EQ(rect.bottom, work.bottom);
  EXPECT_EQ(GetForegroundWindow(), window);
  std::vector<SeenMessage> seen = MessageLog::instance().seen();
  auto size = std::find_if(seen.begin(), seen.end(), [](const SeenMessage& m) { return m.message == WM_SIZE; });
  ASSERT_NE(size, seen.end());
  EXPECT_EQ(size->wParam, SIZE_MAXIMIZED);
  // Restoring returns to the remembered normal rectangle, 10..210.
  ShowWindow(window, SW_RESTORE);
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right, 210);
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(window));
  // Minimizing takes away the foreground.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  // TRUE because the minimized window still counted as visible.
  EXPECT_TRUE(ShowWindow(window, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(window));
  WINDOWPLACEMENT placement{};
  ASSERT_TRUE(GetWindowPlacement(window, &placement));
  // The placement keeps the last show command, and keeps the normal rectangle even while the
  // window is hidden.
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_HIDE));
  EXPECT_EQ(placement.rcNormalPosition.right, 210);
}

TEST_F(GuiWindows, ActivationMovesBetweenWindowsAndDefaultProcessingMovesTheFocus) {
  HWND first = popup(0, 0, 10, 10, WS_VISIBLE);
  HWND second = popup(20, 0, 10, 10);
  MessageLog::instance().clear();
  // Showing the second window activates it. The first is deactivated before the second is
  // activated, and only then does the focus move.
  ShowWindow(second, SW_SHOW);
  std::vector<std::pair<HWND, UINT>> order;
  for (const SeenMessage& m : MessageLog::instance().seen()) {
    if (m.message == WM_ACTIVATE || m.message == WM_KILLFOCUS || m.message == WM_SETFOCUS) {
      order.emplace_back(m.window, m.message);
    }
  }
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                       {first, WM_ACTIVATE}, {second, WM_ACTIVATE}, {first, WM_KILLFOCUS}, {second, WM_SETFOCUS}}));
  EXPECT_EQ(GetFocus(), second);
  SetForegroundWindow(first);
  EXPECT_EQ(GetFocus(), first);
  // The first window spans x 0..10 and the second 20..30, so 500,500 hits neither.
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), first);
  EXPECT_EQ(WindowFromPoint(POINT{25, 5}), second);
  EXPECT_EQ(WindowFromPoint(POINT{500, 500}), nullptr);
}

TEST_F(GuiWindows, TopmostWindowsStayAbove) {
  HWND topmost = popup(0, 0, 50, 50, WS_VISIBLE);
  // Both windows cover 0..50. The topmost one wins hit testing even though the other was created
  // after it.
  SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HWND other = popup(0, 0, 50, 50, WS_VISIBLE);
  EXPECT_EQ(WindowFromPoint(POINT{1, 1}), topmost);
  EXPECT_TRUE(GetWindowLongW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Without HWND_TOPMOST, bringing the other window forward puts it on top.
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetForegroundWindow(other);
  EXPECT_EQ(WindowFromPoint(POINT{1, 1}), other);
}

TEST_F(GuiWindows, WindowLongsAndExtraBytes) {
  HWND window = popup(0, 0, 10, 10, WS_VISIBLE);
  // Set calls answer the previous value, which starts at 0.
  EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 1234);
  // A non-negative index addresses the class's extra bytes; an 8-byte long at 8 fits the 16
  // available.
  EXPECT_EQ(SetWindowLongPtrW(window, 8, -5), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, 8), -5);
  EXPECT_EQ(GetWindowLongPtrW(window, 9), 0);  // 9 + 8 bytes run past the 16 extra bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  // The long at 12 covers bytes 12..15, the upper half of -5, which is 0xFFFFFFFF read as -1.
  EXPECT_EQ(GetWindowLongW(window, 12), -1);  // the high half of -5
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&recordingProcedure));
  // A procedure cut to 32 bits is refused, not stored.
  EXPECT_EQ(SetWindowLongW(window, GWL_WNDPROC, 0x1234), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&recordingProcedure));
  // A 32-bit class procedure is refused the same way, and the stored procedure stays.
  EXPECT_EQ(SetClassLongW(window, GCLP_WNDPROC, 0x1234), 0u);
  EXPECT_EQ(GetClassLongPtrW(window, GCLP_WNDPROC), reinterpret_cast<ULONG_PTR>(&recordingProcedure));
  // Visibility stays with ShowWindow.
  SetWindowLongW(window, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_TRUE(IsWindowVisible(window));
  // WS_VISIBLE survives even though the new style omits it.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), WS_POPUP | WS_BORDER | WS_VISIBLE);
}

TEST_F(GuiWindows, TextGoesThroughTheProcedureAndFindWindowIgnoresCase) {
  HWND window = popup(0, 0, 10, 10);
  MessageLog::instance().clear();
  // Setting text sends only WM_SETTEXT through the procedure.
  ASSERT_TRUE(SetWindowTextW(window, u"Editor \u00e9"));
  EXPECT_EQ(MessageLog::instance().messages(), (std::vector<UINT>{WM_SETTEXT}));
  // Eight characters: "Editor " is 7, plus the accented letter.
  EXPECT_EQ(GetWindowTextLengthW(window), 8);
  WCHAR cut[4];
  // A 4-character buffer holds 3 characters and the terminator.
  EXPECT_EQ(GetWindowTextW(window, cut, 4), 3);
  EXPECT_EQ(std::u16string(cut), u"Edi");
  EXPECT_EQ(FindWindowW(u"GUITESTWINDOW", u"editor \u00e9"), window);
  EXPECT_EQ(FindWindowW(nullptr, u"Other"), nullptr);
}

TEST_F(GuiWindows, ScreenMetricsAndWorkArea) {
  // The headless back-end reports fixed metrics, so frame and geometry checks elsewhere can use
  // exact numbers.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXSIZEFRAME), 4);
  EXPECT_EQ(GetSystemMetrics(-1), 0);
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1024);
  EXPECT_EQ(work.bottom, 768);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
  ReleaseDC(nullptr, screen);
  // Once released, the screen context no longer answers capability queries.
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 0);
  EXPECT_EQ(win32::gui::chooseBackendKind(), win32::gui::BackendKind::headless);
}

}  // namespace
