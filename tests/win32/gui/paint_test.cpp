/*
 * Tests the update area and the window pixels. Invalidated rectangles unite into one rectangle cut
 * to the client area, BeginPaint hands that area over and validates it, and validating shrinks the
 * area only when a whole side is taken. A hidden window gets its paint once it is shown. The tests
 * also check readPixels and writePixels across resizes and frames, the clamping of huge sizes and
 * positions, and the changed rectangle that a window's pixel store records after each drawing
 * call.
 */
#include "win32/gui/paint.h"

#include "gui_test_support.h"
#include "win32/gdi/gdi.h"
#include "win32/gui/window_system.h"

namespace {

using GuiPaint = GuiTest;

RECT updateOf(HWND window) {
  // A window with nothing to paint is expected to give the empty RECT{}.
  RECT rect{};
  GetUpdateRect(window, &rect, FALSE);
  return rect;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(GuiPaint, InvalidatedRectanglesUniteIntoOnePaint) {
  HWND window = popup(0, 0, 100, 50, WS_VISIBLE);
  drain();
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  RECT a{0, 0, 10, 10};
  RECT b{20, 5, 30, 15};
  RECT outside{90, 40, 200, 200};
  InvalidateRect(window, &a, FALSE);
  InvalidateRect(window, &b, TRUE);
  // outside reaches past the 100 by 50 client area, so the united area is cut to the whole client
  // area.
  InvalidateRect(window, &outside, FALSE);
  EXPECT_TRUE(same(updateOf(window), RECT{0, 0, 100, 50}));
  RECT again{0, 0, 30, 15};
  ValidateRect(window, nullptr);
  InvalidateRect(window, &a, FALSE);
  InvalidateRect(window, &b, TRUE);
  // Without outside, a and b unite to 0,0 to 30,15.
  EXPECT_TRUE(same(updateOf(window), again));

  MessageLog::instance().clear();
  // b was invalidated with erase TRUE, so the single paint brings a WM_ERASEBKGND.
  std::vector<MSG> taken = drain();
  EXPECT_EQ(numbers(taken), (std::vector<UINT>{WM_PAINT}));  // one paint, ended by default processing
  EXPECT_EQ(MessageLog::instance().messages({WM_PAINT, WM_ERASEBKGND}),
            (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
}

TEST_F(GuiPaint, BeginPaintHandsOverTheAreaAndValidatesIt) {
  HWND window = popup(0, 0, 100, 50, WS_VISIBLE);
  drain();
  RECT dirty{5, 6, 15, 16};
  InvalidateRect(window, &dirty, FALSE);
  PAINTSTRUCT paint;
  HDC context = BeginPaint(window, &paint);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(same(paint.rcPaint, dirty));
  // The area was invalidated with erase FALSE, and BeginPaint has already validated it.
  EXPECT_FALSE(paint.fErase);
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  EXPECT_EQ(GetDeviceCaps(context, BITSPIXEL), 32);
  EndPaint(window, &paint);
  EXPECT_EQ(GetDeviceCaps(context, BITSPIXEL), 0);  // released with the paint
}

TEST_F(GuiPaint, ValidatingShrinksTheAreaOnlyByWholeSides) {
  HWND window = popup(0, 0, 100, 100, WS_VISIBLE);
  drain();
  struct Case {
    RECT taken;
    RECT left;
  } cases[] = {
      {{0, 0, 100, 100}, {}},                    // all of it
      {{0, 0, 100, 30}, {10, 30, 60, 60}},       // the top across its width
      {{0, 40, 100, 100}, {10, 10, 60, 40}},     // the bottom
      {{0, 0, 20, 100}, {20, 10, 60, 60}},       // the left side across its height
      {{30, 30, 40, 40}, {10, 10, 60, 60}},      // a hole keeps the area
      {{70, 70, 90, 90}, {10, 10, 60, 60}},      // outside it
  };
  for (const Case& c : cases) {
    ValidateRect(window, nullptr);
    RECT area{10, 10, 60, 60};
    InvalidateRect(window, &area, FALSE);
    // The area must stay one rectangle, so taking the top across the full width leaves 30..60,
    // while a piece inside the area or outside it leaves the area whole.
    ValidateRect(window, &c.taken);
    RECT left = updateOf(window);
    EXPECT_TRUE(same(left, c.left)) << c.taken.left << "," << c.taken.top << " -> " << left.left << ","
                                    << left.top << "," << left.right << "," << left.bottom;
  }
}

TEST_F(GuiPaint, HiddenWindowsArePaintedWhenShown) {
  HWND window = popup(0, 0, 40, 30);
  InvalidateRect(window, nullptr, FALSE);
  // An invalidated hidden window gets no paint.
  EXPECT_TRUE(drain().empty());
  ShowWindow(window, SW_SHOWNA);
  std::vector<MSG> taken = drain();
  ASSERT_EQ(numbers(taken), (std::vector<UINT>{WM_PAINT}));
  EXPECT_EQ(taken[0].hwnd, window);
}

TEST_F(GuiPaint, GrowingUncoversStripsAndKeepsThePixels) {
  HWND window = popup(0, 0, 100, 50, WS_VISIBLE);
  drain();
  win32::gui::Pixels dot{2, 1, {0x00FF0000, 0x0000FF00}};
  // The two pixels are the last two columns of the last row of the 100 by 50 client area.
  ASSERT_TRUE(win32::gui::writePixels(window, 98, 49, dot));
  MoveWindow(window, 0, 0, 150, 50, TRUE);
  // Growing to 150 wide invalidates only the new strip; the old pixels stay, and the new ones read
  // 0.
  EXPECT_TRUE(same(updateOf(window), RECT{100, 0, 150, 50}));
  win32::gui::Pixels pixels;
  ASSERT_TRUE(win32::gui::readPixels(window, pixels));
  ASSERT_EQ(pixels.width, 150);
  ASSERT_EQ(pixels.height, 50);
  EXPECT_EQ(pixels.at(98, 49), 0x00FF0000u);
  EXPECT_EQ(pixels.at(99, 49), 0x0000FF00u);
  EXPECT_EQ(pixels.at(100, 49), 0u);
  DestroyWindow(window);
  // Reading a destroyed window fails.
  EXPECT_FALSE(win32::gui::readPixels(window, pixels));
}

TEST_F(GuiPaint, PixelsOfTheClientAreaSitInsideTheFrame) {
  // The 48-wide window has a 40-wide client area, so with a 4-pixel frame on each side the
  // client's 0,0 is the whole window's 4,4.
  HWND window = CreateWindowExW(0, testClass, nullptr, WS_POPUP | WS_THICKFRAME, 0, 0, 48, 38, nullptr, nullptr,
                                nullptr, nullptr);
  win32::gui::Pixels one{1, 1, {0x123456}};
  win32::gui::writePixels(window, 0, 0, one);
  win32::gui::Pixels client;
  win32::gui::Pixels whole;
  ASSERT_TRUE(win32::gui::readPixels(window, client));
  ASSERT_TRUE(win32::gui::readPixels(window, whole, true));
  EXPECT_EQ(client.width, 40);
  EXPECT_EQ(whole.width, 48);
  EXPECT_EQ(client.at(0, 0), 0x123456u);
  EXPECT_EQ(whole.at(4, 4), 0x123456u);
}

TEST_F(GuiPaint, HugeSizesAndPositionsAreClamped) {
  // Sizes are expected to clamp to 8192 and positions to 32767 and -32768, while right = left +
  // width may go past 32767.
  HWND window = popup(0, 0, 1 << 30, 10);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(MoveWindow(window, 0, 0, 10, 1 << 30, TRUE));
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right, 10);
  EXPECT_EQ(rect.bottom, 8192);
  MoveWindow(window, 0, 0, 1 << 30, 10, TRUE);
  win32::gui::Pixels pixels;
  ASSERT_TRUE(win32::gui::readPixels(window, pixels));
  EXPECT_EQ(pixels.width, 8192);

  ASSERT_TRUE(MoveWindow(window, INT32_MAX, INT32_MIN, INT32_MAX, 10, TRUE));
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 32767);
  EXPECT_EQ(rect.top, -32768);
  EXPECT_EQ(rect.right, 32767 + 8192);
  POINT far{INT32_MAX, INT32_MIN};
  // Extreme points and rectangles are expected to saturate at the int32 limits rather than wrap.
  ClientToScreen(window, &far);
  EXPECT_EQ(far.x, INT32_MAX);
  RECT edge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  AdjustWindowRectEx(&edge, WS_OVERLAPPEDWINDOW, TRUE, 0);
  EXPECT_EQ(edge.left, INT32_MIN);
  EXPECT_EQ(edge.bottom, INT32_MAX);
}

// What a drawing call wrote is what the window's store notes as changed
// (store coordinates, the client area inside the frame), so a display
// resends no more and no less.
TEST_F(GuiPaint, DrawingNotesTheRectangleItWrote) {
  HWND window = popup(10, 10, 100, 50, WS_VISIBLE | WS_BORDER);
  drain();
  // takeChanged, called under the store's lock, returns the changed rectangle and clears it, so
  // each case sees only its own drawing.
  std::shared_ptr<win32::gui::Window> record = win32::gui::windowRecord(window);
  ASSERT_NE(record, nullptr);
  auto takeChanged = [&] {
    std::lock_guard<std::mutex> pixels(record->pixels.lock());
    return record->pixels.takeChanged();
  };
  // Clears whatever creation and the first paint left noted.
  takeChanged();
  RECT outer;
  GetWindowRect(window, &outer);
  POINT inside{0, 0};  // the client area's place in the store
  ClientToScreen(window, &inside);
  // Because of WS_BORDER, the client area sits at this offset inside the window rectangle.
  inside = POINT{inside.x - outer.left, inside.y - outer.top};
  struct Case {
    const char* what;
    std::function<void(HDC)> draw;
    RECT changed;  // client coordinates
  };
  HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 8, 8);
  SelectObject(memory, bitmap);
  const Case cases[] = {
      {"a filled rectangle", [&](HDC dc) { RECT r{5, 6, 15, 9}; FillRect(dc, &r, brush); }, RECT{5, 6, 15, 9}},
      {"two pixels", [&](HDC dc) { SetPixel(dc, 3, 4, 0); SetPixel(dc, 20, 30, 0); }, RECT{3, 4, 21, 31}},
      {"a blit cut to the client area",
       [&](HDC dc) { BitBlt(dc, 94, 44, 8, 8, memory, 0, 0, SRCCOPY); }, RECT{94, 44, 98, 48}},
      {"nothing drawn", [](HDC) {}, RECT{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HDC dc = GetDC(window);
    c.draw(dc);
    ReleaseDC(window, dc);
    RECT changed = takeChanged();
    // An empty expectation stays empty instead of being offset.
    RECT expected = win32::gui::isEmpty(c.changed)
                        ? RECT{}
                        : RECT{c.changed.left + inside.x, c.changed.top + inside.y, c.changed.right + inside.x,
                               c.changed.bottom + inside.y};
    EXPECT_TRUE(same(changed, expected)) << changed.left << "," << changed.top << "," << changed.right << ","
                                         << changed.bottom;
  }
  // The memory DC is deleted first, so the bitmap is no longer selected into it when it is
  // deleted.
  DeleteDC(memory);
  DeleteObject(bitmap);
  DeleteObject(brush);
}

}  // namespace
