// Drawing into windows: device contexts on a window's backing store, from
// the owner thread and from others, and the screenshot setting.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/win32/gdi/gdi_test_support.h"
#include "tests/win32/gui/gui_test_support.h"
#include "win32/gui/backend.h"
#include "win32/gui/gui_seams.h"

namespace {

using WindowDrawing = GuiTest;
using Screenshot = GuiTest;
using win32::gui::Pixels;
using win32::gui::readPixels;

// The drawing is white on a black backing store, so 0xFFFFFF marks a drawn pixel and 0 an
// untouched one. LineTo from (0,0) to (5,0) paints x 0 to 4. In the Polyline, (5,2) is a vertex
// that another segment starts from, so it is painted; (6,2) is the final point and is left out.
TEST_F(WindowDrawing, ALineOnAWindowSetsItsEndPointOnlyWhenAsked) {
  HWND window = popup(0, 0, 40, 20, WS_VISIBLE | WS_BORDER);
  // Dispatches the messages queued by creating and showing the window before any drawing starts.
  drain();
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 5, 0);
  POINT points[] = {{0, 2}, {5, 2}, {6, 2}};
  Polyline(dc, points, 3);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  Pixels client;
  ASSERT_TRUE(readPixels(window, client));
  EXPECT_EQ(client.at(4, 0), 0xFFFFFFu);
  EXPECT_EQ(client.at(5, 0), 0u);  // LineTo leaves out its last point
  EXPECT_EQ(client.at(5, 2), 0xFFFFFFu);
  EXPECT_EQ(client.at(6, 2), 0u);
  // Client coordinates: the frame around the client area stays untouched.
  Pixels whole;
  // The third argument reads the whole window, frame included, instead of the client area; with
  // WS_BORDER, (0,0) there is a frame pixel.
  readPixels(window, whole, true);
  EXPECT_EQ(whole.at(0, 0), 0u);
}

// The rectangle runs from -10 to 100 on a 30 x 30 client area, yet Rectangle still reports
// success; only the client pixels change, and (29,29), the last of them, comes out white.
TEST_F(WindowDrawing, APaintDrawsClippedToTheClientArea) {
  HWND window = popup(0, 0, 30, 30, WS_VISIBLE);
  drain();
  // A null rectangle invalidates the whole client area, so BeginPaint has something to paint;
  // FALSE asks for no background erase.
  InvalidateRect(window, nullptr, FALSE);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(Rectangle(dc, -10, -10, 100, 100));
  SelectObject(dc, old);
  EndPaint(window, &paint);
  Pixels client;
  readPixels(window, client);
  EXPECT_EQ(client.at(29, 29), 0xFFFFFFu);
  // A released context fails cleanly.
  EXPECT_FALSE(Rectangle(dc, 0, 0, 5, 5));
  // GetPixel on the released context gives CLR_INVALID, not a colour.
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
}

// The painter thread takes its own context on the window while the owner thread resizes it 100
// times, to widths of 20 to 79 and heights of 20 to 69. The test asks only that both finish and
// that the pixels can still be read.
TEST_F(WindowDrawing, OtherThreadsDrawWhileTheOwnerResizes) {
  HWND window = popup(0, 0, 64, 64, WS_VISIBLE);
  drain();
  std::thread painter([window] {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    for (int i = 0; i < 200; i++) {
      Rectangle(dc, i % 50, 0, i % 50 + 20, 60);
      Ellipse(dc, 0, i % 40, 30, i % 40 + 20);
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
  });
  // SWP_NOMOVE and SWP_NOZORDER keep the position and stacking, so only the size, and with it the
  // backing store, changes under the painter.
  for (int i = 0; i < 100; i++) SetWindowPos(window, nullptr, 0, 0, 20 + i % 60, 20 + i % 50, SWP_NOMOVE | SWP_NOZORDER);
  painter.join();
  Pixels client;
  EXPECT_TRUE(readPixels(window, client));
}

TEST_F(Screenshot, TheClientAreaIsWrittenAsABinaryPixmap) {
  std::string file = ::testing::TempDir() + "ixo_screenshot.ppm";
  std::remove(file.c_str());
  setenv("IXO_SCREENSHOT", file.c_str(), 1);
  HWND window = popup(0, 0, 3, 2, WS_VISIBLE);
  HDC dc = GetDC(window);
  SetPixel(dc, 1, 0, RGB(10, 20, 30));
  ReleaseDC(window, dc);
  EXPECT_TRUE(win32::gui::writeScreenshot(window));
  EXPECT_FALSE(win32::gui::writeScreenshot(nullptr));
  unsetenv("IXO_SCREENSHOT");
  EXPECT_FALSE(win32::gui::writeScreenshot(window));
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string header = "P6\n3 2\n255\n";
  ASSERT_EQ(bytes.size(), header.size() + 3 * 2 * 3);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  EXPECT_EQ(static_cast<uint8_t>(bytes[header.size() + 3]), 10);
  EXPECT_EQ(static_cast<uint8_t>(bytes[header.size() + 4]), 20);
  EXPECT_EQ(static_cast<uint8_t>(bytes[header.size() + 5]), 30);
  std::remove(file.c_str());
}

}  // namespace
