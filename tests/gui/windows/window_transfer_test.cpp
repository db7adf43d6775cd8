/*
 * Tests rotated pixel transfers between a NativeImage and a window. turnPixels is checked on a
 * small block for each quarter turn. transferPixels is then run against a real 40 by 30 popup
 * window made through the win32 gui layer and read back pixel by pixel. The fixture fills a 10 by
 * 10 image with pixels whose low byte is their index, so each corner can be traced through a turn.
 */
#include "gui/windows/window_transfer.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/images/native_image.h"
#include "win32/gui/gui.h"
#include "win32/gui/gui_seams.h"

namespace ixo {
namespace {

// Row-major 3 by 2 block. Rotation 1 yields a 2 by 3 block whose rows begin with the left column
// read bottom to top (4, 1), a clockwise quarter turn. Rotation 3 turns the other way, and
// rotation 2 reverses the order.
TEST(WindowTransfer, TurnPixelsTurnsByQuarterTurns) {
  const std::vector<uint32_t> block = {1, 2, 3, 4, 5, 6};  // 3 wide, 2 high
  struct Case {
    int32_t rotation;
    std::vector<uint32_t> turned;
  } cases[] = {
      {0, {1, 2, 3, 4, 5, 6}},
      {1, {4, 1, 5, 2, 6, 3}},  // 2 wide, 3 high
      {2, {6, 5, 4, 3, 2, 1}},
      {3, {3, 6, 2, 5, 1, 4}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> out;
    turnPixels(block, 3, 2, c.rotation, out);
    EXPECT_EQ(out, c.turned) << c.rotation;
  }
  // A quarter turn one way and three the other give the block back.
  std::vector<uint32_t> once;
  std::vector<uint32_t> back;
  turnPixels(block, 3, 2, 1, once);
  // The once-turned block is 2 wide and 3 high, so the width and height are passed swapped.
  turnPixels(once, 2, 3, 3, back);
  EXPECT_EQ(back, block);
}

class WindowTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window system is reset before and after each test, so no test sees windows left by
    // another.
    win32::gui::resetWindowSystem();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"TransferTest";
    RegisterClassW(&windowClass);
    window = CreateWindowExW(0, u"TransferTest", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    image = new NativeImage(10, 10, 1);
    ASSERT_NE(image->bitmap, nullptr);
    std::vector<uint32_t> pixels(100);
    // Opaque pixels whose low byte is i, so all 100 differ; for example, i = 5 gives 0xFF0A0F05.
    for (uint32_t i = 0; i < 100; ++i) pixels[i] = 0xFF000000u | (i * 0x020301u);
    ASSERT_TRUE(image->writePixels(pixels.data(), PixelRect{0, 0, 0, 10, 10}, 10));
  }
  void TearDown() override {
    image->dropRef();
    win32::gui::resetWindowSystem();
  }
  uint32_t imagePixel(int32_t x, int32_t y) {
    uint32_t pixel = 0;
    image->readPixels(&pixel, PixelRect{0, x, y, 1, 1}, 1);
    // Drops the top byte, so only the three low bytes are compared.
    return pixel & 0xFFFFFF;
  }
  uint32_t windowPixel(int32_t x, int32_t y) {
    win32::gui::Pixels pixels;
    win32::gui::readPixels(window, pixels);
    return pixels.at(x, y);
  }

  HWND window = nullptr;
  NativeImage* image = nullptr;
};

TEST_F(WindowTransferTest, UpsideDownTheImageLandsTurnedAndComesBackTheSame) {
  ASSERT_TRUE(transferPixels(window, image, WindowRect{0, 0, 10, 10}, WindowRect{0, 0, 10, 10}, kImageToWindow, 2));
  // The application's (0, 0) is the window's bottom right corner.
  EXPECT_EQ(windowPixel(39, 29), imagePixel(0, 0));
  EXPECT_EQ(windowPixel(30, 20), imagePixel(9, 9));
  EXPECT_EQ(windowPixel(38, 29), imagePixel(1, 0));
  // The image is blanked and then filled back from the window with the same rotation. Its corners
  // return to their first values, so the two directions undo each other.
  uint32_t first = imagePixel(0, 0);
  uint32_t last = imagePixel(9, 9);
  std::vector<uint32_t> blank(100, 0);
  image->writePixels(blank.data(), PixelRect{0, 0, 0, 10, 10}, 10);
  ASSERT_TRUE(transferPixels(window, image, WindowRect{0, 0, 10, 10}, WindowRect{}, kWindowToImage, 2));
  EXPECT_EQ(imagePixel(0, 0), first);
  EXPECT_EQ(imagePixel(9, 9), last);
}

TEST_F(WindowTransferTest, AQuarterTurnPutsTheImageOnItsSide) {
  ASSERT_TRUE(transferPixels(window, image, WindowRect{0, 0, 10, 10}, WindowRect{0, 0, 10, 10}, kImageToWindow, 1));
  // Turned a quarter: the application's top left is the window's top
  // right, and the image's first row runs down the window's right edge.
  EXPECT_EQ(windowPixel(39, 0), imagePixel(0, 0));
  EXPECT_EQ(windowPixel(39, 9), imagePixel(9, 0));
  EXPECT_EQ(windowPixel(30, 0), imagePixel(0, 9));
}

// Rectangles beyond the image, the window or both are cut to what they lie
// on; nothing is written outside the images.
TEST_F(WindowTransferTest, RectanglesBeyondTheirSurfacesAreClipped) {
  const WindowRect wide{5, 5, 5000, 5000};
  for (int32_t rotation = 1; rotation <= 3; ++rotation) {
    // The window rectangle starts 3000 to the left and reaches far past the window; the image
    // rectangle reaches far past the 10 by 10 image.
    EXPECT_TRUE(transferPixels(window, image, wide, WindowRect{-3000, 20, 5000, 5000}, kImageToWindow, rotation));
    EXPECT_TRUE(transferPixels(window, image, wide, WindowRect{}, kWindowToImage, rotation));
    // The x near INT32_MAX puts the right edge beyond the int32 range, and the y is INT32_MIN; the
    // call still returns true.
    EXPECT_TRUE(transferPixels(window, image, WindowRect{INT32_MAX - 5, INT32_MIN, 10, 10}, WindowRect{}, kWindowToImage,
                               rotation));
  }
  // A direction argument of 4 makes the call return false.
  EXPECT_FALSE(transferPixels(window, image, wide, wide, 4, 1));
}

}  // namespace
}  // namespace ixo
