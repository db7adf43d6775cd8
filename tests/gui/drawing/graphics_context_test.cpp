#include "gui/drawing/graphics_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/images/image_peer.h"
#include "gui/windows/native_window.h"
#include "win32/gui/gui_seams.h"

namespace ixo {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;

PenRecord penOf(uint32_t rgb, int32_t width = 1, int32_t style = 1) {
  return PenRecord{0, width, static_cast<int32_t>((rgb >> 16) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF),
                   static_cast<int32_t>(rgb & 0xFF), 255, style, 0};
}

BrushRecord brushOf(uint32_t rgb) {
  return BrushRecord{0, static_cast<int32_t>((rgb >> 16) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF),
                     static_cast<int32_t>(rgb & 0xFF), 255, 1};
}

// A context on a fresh 24-bit image filled with a background colour.
class ImageGraphics : public ::testing::Test {
 protected:
  void SetUp() override { make(24, 16, 1, kWhite); }
  void TearDown() override { release(); }

  void make(int32_t width, int32_t height, int32_t type, uint32_t background) {
    release();
    peer = new ImagePeer(new ImageHolder(width, height, type));
    ASSERT_NE(peer->image().bitmap, nullptr);
    fill(background);
    context = GraphicsContext::forImage(peer);
    ASSERT_NE(context, nullptr);
  }
  void release() {
    if (context != nullptr) context->dropRef();
    if (peer != nullptr) peer->dropRef();
    context = nullptr;
    peer = nullptr;
  }
  void fill(uint32_t color) {
    NativeImage& image = peer->image();
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height, color);
    image.writePixels(pixels.data(), PixelRect{0, 0, 0, image.width, image.height}, image.width);
  }
  uint32_t at(int32_t x, int32_t y) {
    uint32_t pixel = 0;
    peer->image().readPixels(&pixel, PixelRect{0, x, y, 1, 1}, 1);
    return pixel;
  }
  // The columns of row y that differ from the colour, as a string of
  // '#' and '.'.
  std::string row(int32_t y, uint32_t background = kWhite) {
    std::string out;
    for (int32_t x = 0; x < peer->image().width; ++x) out += at(x, y) == background ? '.' : '#';
    return out;
  }
  // The image as text, a character per pixel (mark(x, y)) and a line per
  // row.
  std::string drawing(const std::function<char(int32_t, int32_t)>& mark) {
    std::string out;
    for (int32_t y = 0; y < peer->image().height; ++y) {
      for (int32_t x = 0; x < peer->image().width; ++x) out += mark(x, y);
      out += '\n';
    }
    return out;
  }
  // How many pixels of row y differ from the colour.
  int32_t count(int32_t y, uint32_t background = kWhite) {
    std::string text = row(y, background);
    return static_cast<int32_t>(std::count(text.begin(), text.end(), '#'));
  }

  ImagePeer* peer = nullptr;
  GraphicsContext* context = nullptr;
};

// The line primitive draws its last point, and no further.
TEST_F(ImageGraphics, LineDrawsItsLastPoint) {
  context->drawLine(0, 0, 5, 0);
  EXPECT_EQ(row(0), "######..................");
  EXPECT_EQ(at(5, 0), kBlack);
  EXPECT_EQ(at(6, 0), kWhite);
  context->drawLine(3, 2, 3, 6);
  EXPECT_EQ(at(3, 6), kBlack);
  EXPECT_EQ(at(3, 7), kWhite);
}

// Filled without a pen, a rectangle of width 10 covers 10 pixels: the
// window system leaves the null pen's right and bottom edge out, which the
// one pixel more makes good. With a pen it is drawn from x to x + 10,
// right edge excluded: also 10.
TEST_F(ImageGraphics, RectangleExtents) {
  context->setBrush(brushOf(0xFF0000));
  context->drawRect(2, 1, 10, 4, true, false);
  EXPECT_EQ(row(1), "..##########............");
  EXPECT_EQ(count(4), 10);
  EXPECT_EQ(count(5), 0);
  fill(kWhite);
  context->drawRect(2, 1, 10, 4, false, true);
  EXPECT_EQ(row(1), "..##########............");
  EXPECT_EQ(row(2), "..#........#............");
  EXPECT_EQ(count(4), 10);
  EXPECT_EQ(count(5), 0);
}

// An ellipse of width w spans x .. x + w - 2 (its box ends at x + w - 1,
// which is not drawn).
TEST_F(ImageGraphics, EllipseExtents) {
  context->setBrush(brushOf(0x0000FF));
  context->drawEllipse(1, 1, 12, 12, true, true);
  std::string middle = row(6);
  EXPECT_EQ(middle.find('#'), 1u);
  EXPECT_EQ(middle.rfind('#'), 11u);
  EXPECT_EQ(count(0), 0);
  EXPECT_EQ(count(12), 0);
  EXPECT_EQ(at(6, 6), 0xFF0000FFu);
}

TEST_F(ImageGraphics, PolylinesPolygonsAndSegments) {
  int32_t xs[] = {0, 4, 4};
  int32_t ys[] = {0, 0, 3};
  context->drawPolyline(xs, ys, 1, 3, false);
  EXPECT_EQ(row(0), "#####...................");
  // The end (4, 3) is drawn, the point one pixel right of it is not.
  EXPECT_EQ(at(4, 3), kBlack);
  EXPECT_EQ(at(5, 3), kWhite);
  fill(kWhite);
  // Interleaved pairs: (10, 0), (13, 0), (10, 2), (11, 2) as two segments.
  int32_t pairs[] = {10, 0, 13, 0, 10, 2, 11, 2};
  context->drawPolyline(pairs, pairs + 1, 2, 4, true);
  EXPECT_EQ(row(0), "..........####..........");
  EXPECT_EQ(row(1), "........................");
  EXPECT_EQ(row(2), "..........##............");
  fill(kWhite);
  context->drawPolyline(xs, ys, 1, 0, false);
  EXPECT_EQ(count(0), 0);
  context->setBrush(brushOf(0x00FF00));
  int32_t triangleX[] = {0, 8, 0};
  int32_t triangleY[] = {0, 0, 8};
  context->drawPolygon(triangleX, triangleY, 1, 3, true, false);
  EXPECT_EQ(at(1, 1), 0xFF00FF00u);
  EXPECT_EQ(at(7, 7), kWhite);
}

// Shapes at the edge of the 32-bit range, on a 40 x 30 image. Coordinates
// wrap as 32-bit sums: a rectangle at 2^30 of width 2^30 runs from -2^31 to
// 2^30 and crosses the whole image. Each case is drawn as it is and again
// under a quarter-pixel shift, which lands on the same pixels by way of the
// general (transformed) drawing paths. The expected pixels are the union
// of the rectangles listed.
TEST_F(ImageGraphics, ShapesAtTheEdgeOfTheCoordinateRange) {
  constexpr int32_t kMax = INT32_MAX;
  constexpr int32_t kMin = INT32_MIN;
  constexpr int32_t kHalf = 1 << 30;
  constexpr int32_t kQuarter = 1 << 29;
  constexpr uint32_t kBackground = 0xFF204060;
  // The stand-in's own shapes, which no primitive of the context reaches.
  auto onDc = [&](const std::function<void(HDC)>& draw) {
    ASSERT_TRUE(context->beginOperation(true, true));
    draw(context->target->state.dc);
    context->endOperation();
  };
  auto fillAll = [&] { context->drawRect(0, 0, 40, 30, true, false); };
  const FontChoice font{0, u"DejaVu Sans", 16, 0};
  // Where a mnemonic's underline lies below the text's top.
  int32_t underline = [&] {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, cachedFont(font));
    SIZE size{};
    GetTextExtentPoint32W(dc, u"a", 1, &size);
    DeleteDC(dc);
    return size.cy - (size.cy + 19) / 20;
  }();
  struct Case {
    const char* what;
    std::function<void()> draw;
    std::vector<RECT> drawn;
  };
  const Case cases[] = {
      {"outline from 2^30, 2^30 wide", [&] { context->drawRect(kHalf, 0, kHalf, 10, false, true); },
       {{0, 0, 40, 1}, {0, 9, 40, 10}}},
      {"outline left of the image", [&] { context->drawRect(kMin, 5, kMax, 10, false, true); }, {}},
      {"fill from 2^30, 2^30 wide", [&] { context->drawRect(kHalf, 0, kHalf, 10, true, false); }, {{0, 0, 40, 10}}},
      {"fill and outline crossing 2^31 - 1", [&] { context->drawRect(10, 3, kMax, 4, true, true); },
       {{0, 3, 10, 7}}},
      {"outline down from 2^30", [&] { context->drawRect(3, kHalf, 5, kHalf, false, true); },
       {{3, 0, 4, 30}, {7, 0, 8, 30}}},
      {"translated by 2^31 - 1", [&] {
         context->translate(kMax, kMax);
         context->drawRect(kMin + 3, kMin + 3, 4, 4, false, true);
       },
       {{2, 2, 6, 3}, {2, 5, 6, 6}, {2, 2, 3, 6}, {5, 2, 6, 6}}},
      {"ellipse around the image", [&] { context->drawEllipse(-kHalf, -kHalf, kMax, kMax, true, true); },
       {{0, 0, 40, 30}}},
      {"ellipse above and left", [&] { context->drawEllipse(kMin, kMin, kMax, kMax, true, true); }, {}},
      {"ellipse crossing 2^31 - 1", [&] { context->drawEllipse(kMax, 0, 2, 10, true, true); }, {{0, 0, 40, 9}}},
      {"ellipse with its left side at 5",
       [&] { context->drawEllipse(5, 15 - kQuarter, kHalf + 1, kHalf + 1, true, true); }, {{5, 0, 40, 30}}},
      {"line across", [&] { context->drawLine(kMin, 5, kMax, 5); }, {{0, 5, 40, 6}}},
      {"line down", [&] { context->drawLine(3, kMax, 3, kMin); }, {{3, 0, 4, 30}}},
      {"wide line across", [&] {
         context->setPen(penOf(0, 3, 1 | 0x100));
         context->drawLine(-kHalf, 10, kHalf, 10);
       },
       {{0, 9, 40, 12}}},
      {"polyline", [&] {
         int32_t xs[] = {-kHalf, kHalf, kHalf};
         int32_t ys[] = {7, 7, kMax};
         context->drawPolyline(xs, ys, 1, 3, false);
       },
       {{0, 7, 40, 8}}},
      {"segment", [&] {
         int32_t pairs[] = {kMin, 4, kMax, 4};
         context->drawPolyline(pairs, pairs + 1, 2, 2, true);
       },
       {{0, 4, 40, 5}}},
      {"polygon over everything", [&] {
         int32_t xs[] = {kMin, kMax, kMax, kMin};
         int32_t ys[] = {kMin, kMin, kMax, kMax};
         context->drawPolygon(xs, ys, 1, 4, true, true);
       },
       {{0, 0, 40, 30}}},
      {"polygon band", [&] {
         int32_t xs[] = {-kHalf, kHalf, kHalf, -kHalf};
         int32_t ys[] = {3, 3, 8, 8};
         context->drawPolygon(xs, ys, 1, 4, true, true);
       },
       {{0, 3, 40, 9}}},
      {"raised edge from 2^30",
       [&] { context->drawEdge(PixelRect{0, kHalf, 0, kHalf, 10}, 0xF0005, false, EdgeColor{}, EdgeColor{}); },
       {{0, 0, 40, 2}, {0, 8, 40, 10}}},
      {"plain top and right edge from 2^30",
       [&] { context->drawEdge(PixelRect{0, kHalf, 0, kHalf, 10}, 0x60010, false, EdgeColor{}, EdgeColor{}); },
       {{0, 0, 40, 1}}},
      {"text far right", [&] {
         context->setFont(font);
         context->drawText(u"Wide", 4, kMax - 3, 5);
       },
       {}},
      {"text far left", [&] {
         context->setFont(font);
         context->drawText(u"Wide", 4, kMin, 5);
       },
       {}},
      // The underline runs from the character's left to its right, which
      // wraps round: across the whole image.
      {"mnemonic crossing 2^31 - 1", [&] {
         context->setFont(font);
         std::u16string text = u"WaW";
         text.push_back(0);
         context->drawText(text.data(), 4, kMax - 3, 5);
       },
       {{0, 5 + underline, 40, 6 + underline}}},
      {"clip from 2^30", [&] {
         context->setClip(kHalf, 0, kHalf, 10);
         fillAll();
       },
       {{0, 0, 40, 10}}},
      {"clip left of the image", [&] {
         context->setClip(kMin, 5, kMax, 10);
         fillAll();
       },
       {}},
      {"round rectangle from 2^30", [&] { onDc([](HDC dc) { RoundRect(dc, kHalf, 0, kMin, 10, 4, 4); }); },
       {{0, 0, 40, 10}}},
      {"round rectangle with huge corners",
       [&] { onDc([](HDC dc) { RoundRect(dc, -kHalf, -kHalf, kHalf, kHalf, kMax, kMin); }); }, {{0, 0, 40, 30}}},
      {"arc around the image", [&] { onDc([](HDC dc) { Arc(dc, kMin, kMin, kMax, kMax, 0, kMin, 0, kMax); }); }, {}},
      {"arc with its left side at 5",
       [&] { onDc([](HDC dc) { Arc(dc, 5, -kHalf, kMax, kHalf, 0, kMin, 0, kMax); }); }, {{5, 0, 6, 30}}},
      {"filled rectangle from 2^30", [&] {
         onDc([&](HDC dc) {
           RECT box{kHalf, 0, kMin, 10};
           FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         });
       },
       {{0, 0, 40, 10}}},
  };
  for (bool shifted : {false, true}) {
    for (const Case& test : cases) {
      make(40, 30, 1, kBackground);
      context->setBrush(brushOf(0));
      if (shifted) {
        ASSERT_TRUE(context->canTransform());
        context->setTransform(Matrix{1, 0, 0, 1, 0.25, 0.25});
      }
      test.draw();
      std::string expected;
      std::string seen;
      for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
          bool inside = std::any_of(test.drawn.begin(), test.drawn.end(), [&](const RECT& r) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
          });
          expected += inside ? '#' : '.';
        }
        expected += '\n';
        seen += row(y, kBackground) + '\n';
      }
      EXPECT_EQ(seen, expected) << test.what << (shifted ? ", under a quarter-pixel shift" : "");
    }
  }
}

// Lines and shapes far out draw the pixels of the same shapes near the
// origin, on 40 x 30. A line's pixels depend only on its slope and middle
// when both ends lie beyond the image, so lines of any slope are drawn with
// both ends far out and again with both just off the image. Shapes under a
// translation t, compensated in their coordinates, are drawn at t = 0 and
// again up to 2^30 either way.
TEST_F(ImageGraphics, FarShapesDrawAsNearTheOrigin) {
  constexpr int32_t kMax = INT32_MAX;
  constexpr int32_t kHalf = 1 << 30;
  auto image = [&] {
    std::string out;
    for (int32_t y = 0; y < 30; ++y) out += row(y) + '\n';
    return out;
  };
  auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return [=, this] { context->drawLine(x1, y1, x2, y2); };
  };
  // (x, y) + k * (dx, dy) for k = -far and far.
  auto through = [&](int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t far) {
    return line(x - far * dx, y - far * dy, x + far * dx, y + far * dy);
  };
  auto dashed = [&](std::function<void()> draw) {
    return [=, this] {
      context->setPen(penOf(0, 1, 2));
      draw();
    };
  };
  struct Pair {
    const char* what;
    std::function<void()> far;
    std::function<void()> near;
  };
  const Pair lines[] = {
      {"slope 1/2 to the end of the range", line(0, 0, kMax, kHalf - 1), line(0, 0, 40, 20)},
      {"slope 1/2 to 2e9", line(0, 0, 2000000000, 1000000000), line(0, 0, 40, 20)},
      {"slope 1 from 2^25 - 1 out", through(0, 3, 1, 1, (1 << 25) - 1), through(0, 3, 1, 1, 100)},
      {"slope 1 from 2^26 + 1 out", through(0, 3, 1, 1, (1 << 26) + 1), through(0, 3, 1, 1, 100)},
      {"slope -2/3 from 2^29 out", through(20, 15, 3, -2, 1 << 29), through(20, 15, 3, -2, 20)},
      {"slope 7 from 2^28 out", through(20, 15, 1, 7, 1 << 28), through(20, 15, 1, 7, 5)},
      {"segments", [&] {
         int32_t pairs[] = {-3 * (1 << 29), -(1 << 30) + 10, 3 * (1 << 29), (1 << 30) + 10, 5, kMax, 6, -kMax};
         context->drawPolyline(pairs, pairs + 1, 2, 4, true);
       },
       [&] {
         int32_t pairs[] = {-60, -30, 60, 50, 5, 40, 6, -40};
         context->drawPolyline(pairs, pairs + 1, 2, 4, true);
       }},
      // Dashes of 4 steps: an even far end puts them where the near one does.
      {"dashed slope 1/2 from 2^29 out", dashed(through(20, 15, 2, 1, 1 << 29)), dashed(through(20, 15, 2, 1, 20))},
  };
  for (const Pair& test : lines) {
    make(40, 30, 1, kWhite);
    test.near();
    std::string expected = image();
    make(40, 30, 1, kWhite);
    test.far();
    EXPECT_EQ(image(), expected) << test.what;
    EXPECT_NE(expected.find('#'), std::string::npos) << test.what;
  }

  struct Shifted {
    const char* what;
    std::function<void(int32_t t)> draw;  // compensating a translation by t
  };
  auto polygon = [&](bool fill, bool stroke) {
    return [=, this](int32_t t) {
      int32_t xs[] = {2 - t, 12 - t, 4 - t};
      int32_t ys[] = {1, 5, 11};
      context->drawPolygon(xs, ys, 1, 3, fill, stroke);
    };
  };
  const Shifted shapes[] = {
      {"polygon outline", polygon(false, true)},
      {"filled polygon", polygon(true, false)},
      {"wide polygon outline", [&](int32_t t) {
         context->setPen(penOf(0, 3, 1 | 0x2000));
         polygon(true, true)(t);
       }},
      {"line", [&](int32_t t) { context->drawLine(1 - t, 2, 30 - t, 25); }},
      {"polyline", [&](int32_t t) {
         int32_t xs[] = {1 - t, 20 - t, 35 - t, 3 - t};
         int32_t ys[] = {1, 28, 3, 17};
         context->drawPolyline(xs, ys, 1, 4, false);
       }},
      {"filled rectangle", [&](int32_t t) { context->drawRect(2 - t, 1, 8, 8, true, false); }},
      {"rectangle", [&](int32_t t) { context->drawRect(2 - t, 1, 8, 8, true, true); }},
      {"dashed rectangle", [&](int32_t t) {
         context->setPen(penOf(0, 1, 2));
         context->drawRect(2 - t, 1, 30, 20, false, true);
       }},
      {"filled ellipse", [&](int32_t t) { context->drawEllipse(2 - t, 1, 10, 9, true, false); }},
      {"ellipse", [&](int32_t t) { context->drawEllipse(2 - t, 1, 31, 25, true, true); }},
      {"raised edge",
       [&](int32_t t) { context->drawEdge(PixelRect{0, 2 - t, 1, 20, 10}, 0xF0005, false, EdgeColor{}, EdgeColor{}); }},
      {"plain edge sides", [&](int32_t t) {
         context->drawEdge(PixelRect{0, 2 - t, 1, 20, 10}, 0x90010, false, EdgeColor{}, EdgeColor{false, 255, 0, 0});
       }},
  };
  for (const Shifted& test : shapes) {
    std::string expected;
    for (int32_t t : {0, 1 << 24, 1 << 26, 1 << 29, kHalf, -kHalf}) {
      make(40, 30, 1, kWhite);
      context->setBrush(brushOf(0));
      ASSERT_TRUE(context->canTransform());
      context->restoreTransform(Matrix{1, 0, 0, 1, static_cast<double>(t), 0}, 0, 0);
      test.draw(t);
      if (t == 0) {
        expected = image();
        EXPECT_NE(expected.find('#'), std::string::npos) << test.what;
      } else {
        EXPECT_EQ(image(), expected) << test.what << " at t = " << t;
      }
    }
  }
}

// Pictures (images with an alpha plane) and pixel arrays at the edge of the
// 32-bit range, on a 64 x 48 image: 5 x 4 pixels, half transparent, half
// transparent but for three transparent leading columns, or opaque. The
// place is a wrapping sum of position and translation, so a translation
// can bring a picture from the far end of the range onto the image; the
// picture itself does not wrap round, and what of it lies past 2^31 - 1 is
// left out. Under a transform the pixels that show are copied; otherwise
// half-transparent ones are blended. The expected pixels are the union of
// the rectangles listed.
TEST_F(ImageGraphics, PicturesAtTheEdgeOfTheCoordinateRange) {
  constexpr int32_t kMax = INT32_MAX;
  constexpr int32_t kMin = INT32_MIN;
  constexpr uint32_t kBackground = 0xFF204060;
  constexpr uint32_t kHalfRed = 0x80FF0000;
  uint32_t blended = kBackground;
  compositeRows(1, 1, &kHalfRed, 1, &blended, 1);
  enum class Kind { kHalf, kLeading, kOpaque };
  const Matrix none;
  const Matrix twice{2, 0, 0, 2, 0, 0};
  struct Case {
    const char* what;
    Kind kind;
    Matrix transform;  // set before the translation
    int32_t translateX, translateY;
    int32_t x, y;
    std::vector<RECT> drawn;
  };
  const Case cases[] = {
      {"at (0, 2^31 - 2) under scale 2", Kind::kHalf, twice, 0, 0, 0, kMax - 1, {}},
      {"opaque at (0, 2^31 - 2) under scale 2", Kind::kOpaque, twice, 0, 0, 0, kMax - 1, {}},
      {"shown columns past 2^31 - 1 under scale 2", Kind::kLeading, twice, 0, 0, kMax - 1, 0, {}},
      {"shown columns past 2^31 - 1", Kind::kLeading, none, 0, 0, kMax - 1, 0, {}},
      {"at (2^31 - 1, 2^31 - 1)", Kind::kHalf, none, 0, 0, kMax, kMax, {}},
      {"at (-2^31, -2^31) under scale 2", Kind::kHalf, twice, 0, 0, kMin, kMin, {}},
      {"translated past 2^31 - 1 to -2^31", Kind::kHalf, none, 1, 1, kMax, kMax, {}},
      {"translated by 2^31 - 1 onto the image", Kind::kHalf, none, kMax, kMax, kMin + 3, kMin + 3, {{2, 2, 7, 6}}},
      {"opaque, translated onto the image", Kind::kOpaque, none, kMax, kMax, kMin + 3, kMin + 3, {{2, 2, 7, 6}}},
      {"translated onto the image under scale 2", Kind::kHalf, twice, kMax, kMax, kMin + 3, kMin + 3,
       {{4, 4, 14, 12}}},
      {"translated by -2^31 onto the image", Kind::kLeading, none, kMin, 0, kMin + 2, 5, {{5, 5, 7, 9}}},
      {"across the left edge", Kind::kLeading, none, kMax, 0, kMax, 10, {{1, 10, 3, 14}}},
      {"across the bottom edge", Kind::kHalf, none, 0, kMin, 30, kMin + 46, {{30, 46, 35, 48}}},
      {"across the right and bottom edges under scale 2", Kind::kHalf, twice, kMax, kMax, kMin + 31, kMin + 23,
       {{60, 44, 64, 48}}},
      {"across the left edge, scaled and shifted", Kind::kLeading, Matrix{2, 0, 0, 2, 1, 3}, kMax, 0, kMax, 0,
       {{3, 3, 7, 11}}},
  };
  for (bool asPixels : {false, true}) {
    for (const Case& test : cases) {
      make(64, 48, 1, kBackground);
      std::vector<uint32_t> pixels(5 * 4, test.kind == Kind::kOpaque ? kRed : kHalfRed);
      for (int32_t i = 0; i < 5 * 4; ++i) {
        if (test.kind == Kind::kLeading && i % 5 < 3) pixels[i] = 0;
      }
      bool transformed = !test.transform.isIdentity();
      if (transformed) {
        ASSERT_TRUE(context->canTransform());
        context->restoreTransform(test.transform, 0, 0);
      }
      context->translate(test.translateX, test.translateY);
      if (asPixels) {
        context->writePixels(pixels.data(), test.x, test.y, 5, 4, 5, true);
      } else {
        NativeImage picture(5, 4, 2);
        ASSERT_TRUE(picture.hasAlphaPlane());
        picture.writePixels(pixels.data(), PixelRect{0, 0, 0, 5, 4}, 5);
        context->drawImage(picture, test.x, test.y, nullptr);
      }
      char shown = test.kind == Kind::kOpaque || transformed ? 'r' : 'b';
      std::string expected = drawing([&](int32_t x, int32_t y) {
        bool inside = std::any_of(test.drawn.begin(), test.drawn.end(), [&](const RECT& r) {
          return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
        return inside ? shown : '.';
      });
      std::string seen = drawing([&](int32_t x, int32_t y) {
        uint32_t pixel = at(x, y);
        return pixel == kBackground ? '.' : pixel == kRed ? 'r' : pixel == blended ? 'b' : '?';
      });
      EXPECT_EQ(seen, expected) << test.what << (asPixels ? ", as pixels" : ", as a picture");
    }
  }
}

// The four raster modes over a known background: copy, merge (or), mask
// (and), not-xor; any other mode copies.
TEST_F(ImageGraphics, RasterModes) {
  struct Case {
    int32_t mode;
    uint32_t expected;
  } cases[] = {{1, 0xFF0F0F00}, {2, 0xFF3F0FF0}, {3, 0xFF000F00}, {4, 0xFFC0FF0F}, {7, 0xFF0F0F00}};
  for (const Case& c : cases) {
    fill(0xFF300FF0);
    context->setPen(penOf(0x0F0F00));
    context->setRasterMode(c.mode);
    context->drawLine(0, 0, 3, 0);
    EXPECT_EQ(at(1, 0), c.expected) << "mode " << c.mode;
  }
}

TEST_F(ImageGraphics, TranslationAndClipRoundTrip) {
  context->translate(5, 2);
  PixelRect clip;
  EXPECT_FALSE(context->getClip(clip));
  context->setClip(1, 1, 4, 3);
  ASSERT_TRUE(context->getClip(clip));
  EXPECT_EQ(clip.x, 1);
  EXPECT_EQ(clip.y, 1);
  EXPECT_EQ(clip.width, 4);
  EXPECT_EQ(clip.height, 3);
  context->setBrush(brushOf(0));
  context->drawRect(-5, -2, 30, 30, true, false);
  EXPECT_EQ(row(2), "........................");
  EXPECT_EQ(row(3), "......####..............");
  EXPECT_EQ(row(5), "......####..............");
  EXPECT_EQ(row(6), "........................");
  // The clip is stored translated: moving on does not move it.
  context->translate(-5, -2);
  ASSERT_TRUE(context->getClip(clip));
  EXPECT_EQ(clip.x, 6);
  context->clearClip();
  EXPECT_FALSE(context->getClip(clip));
}

// A quarter turn about the origin after a translation: (x, y) lands on
// (10 - y, x).
TEST_F(ImageGraphics, RotationThroughTheTransform) {
  ASSERT_TRUE(context->canTransform());
  context->translate(10, 0);
  context->setTransform(Matrix{0, 1, -1, 0, 0, 0});
  EXPECT_EQ(context->translateX, 0);
  EXPECT_TRUE(context->target->flags & kTransformedTarget);
  context->setBrush(brushOf(0));
  context->drawRect(2, 1, 4, 2, true, false);
  // The filled pixels x 2..5, y 1..2 turn into x 7..8, y 2..5.
  EXPECT_EQ(at(8, 3), kBlack);
  EXPECT_EQ(at(7, 4), kBlack);
  EXPECT_EQ(at(2, 1), kWhite);
  EXPECT_EQ(at(12, 3), kWhite);
  context->restoreTransform(Matrix{}, 0, 0);
  EXPECT_FALSE(context->target->flags & kTransformedTarget);
}

// Written pixels that are all opaque are copied; with some alpha below 255
// they are blended over what is there.
TEST_F(ImageGraphics, WritePixelsCopiesOrBlends) {
  fill(0xFF0000FF);
  uint32_t opaque[] = {0xFFFF0000, 0xFF00FF00};
  context->writePixels(opaque, 1, 1, 2, 1, 0, true);
  EXPECT_EQ(at(1, 1), 0xFFFF0000u);
  EXPECT_EQ(at(2, 1), 0xFF00FF00u);
  uint32_t translucent[] = {0x80FF0000, 0x00FFFFFF, 0xFFFFFFFF};
  context->writePixels(translucent, 4, 2, 3, 1, 3, true);
  // Red 255 * 128 >> 8 = 127; blue 255 - 255 * 128 / 256 = 128.
  EXPECT_EQ(at(4, 2), 0xFF7F0080u);
  EXPECT_EQ(at(5, 2), 0xFF0000FFu);
  EXPECT_EQ(at(6, 2), kWhite);
  // A width of 0 writes nothing (and divides by nothing).
  context->writePixels(opaque, 0, 0, 0, 1, 0, false);
  EXPECT_EQ(at(0, 0), 0xFF0000FFu);
}

TEST(Compositing, TheBlendRule) {
  struct Case {
    uint32_t source;
    uint32_t destination;
    uint32_t result;
  } cases[] = {
      {0xFF123456, 0xFFFFFFFF, 0xFF123456}, {0x00123456, 0x00ABCDEF, 0xFFABCDEF},
      {0x80FF0000, 0xFF0000FF, 0xFF7F0080}, {0x80FF0000, 0x800000FF, 0xFF7F0040},
      {0x80FF0000, 0x000000FF, 0xFF7F0000},
  };
  for (const Case& c : cases) {
    uint32_t destination = c.destination;
    compositeRows(1, 1, &c.source, 1, &destination, 1);
    EXPECT_EQ(destination, c.result) << std::hex << c.source << " over " << c.destination;
  }
}

// An image with an alpha plane is blended; a masked image shows only
// where its mask is black.
TEST_F(ImageGraphics, DrawingImagesWithAlphaAndMasks) {
  fill(0xFF0000FF);
  NativeImage translucent(2, 1, 2);
  uint32_t pixels[] = {0x80FF0000, 0xFFFFFFFF};
  translucent.writePixels(pixels, PixelRect{0, 0, 0, 2, 1}, 2);
  context->drawImage(translucent, 3, 3, nullptr);
  EXPECT_EQ(at(3, 3), 0xFF7F0080u);
  EXPECT_EQ(at(4, 3), kWhite);

  NativeImage picture(3, 1, 1);
  uint32_t colors[] = {0xFF00FF00, kBlack, 0xFFFF0000};
  picture.writePixels(colors, PixelRect{0, 0, 0, 3, 1}, 3);
  NativeImage mask(3, 1, 3);
  uint32_t maskBits[] = {kBlack, kWhite, kBlack};
  mask.writePixels(maskBits, PixelRect{0, 0, 0, 3, 1}, 3);
  context->drawImage(picture, 0, 5, &mask);
  EXPECT_EQ(at(0, 5), 0xFF00FF00u);
  EXPECT_EQ(at(1, 5), 0xFF0000FFu);
  EXPECT_EQ(at(2, 5), kRed);
}

// Images drawn partly or wholly off the target, or beyond its clip, leave
// each pixel that shows as drawing them whole on a larger target does:
// blended images (24 bits with an alpha plane), plain ones (32-bit ARGB)
// and masked palette images of 1, 2, 4 and 8 bits.
TEST_F(ImageGraphics, ImagesDrawnPartlyOffShowWhatTheWholeDrawingShows) {
  constexpr int32_t kMargin = 40;
  auto pattern = [](int32_t x, int32_t y) {
    uint32_t value = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    return value ^ value >> 15;
  };
  struct Drawn {
    std::unique_ptr<NativeImage> image;
    std::unique_ptr<NativeImage> mask;
  };
  std::vector<Drawn> images;
  auto add = [&](NativeImage* image, bool masked) {
    std::vector<uint32_t> pixels(17 * 13);
    for (int32_t i = 0; i < 17 * 13; ++i) pixels[i] = pattern(i, 7) | (masked ? 0xFF000000 : 0);
    image->writePixels(pixels.data(), PixelRect{0, 0, 0, 17, 13}, 17);
    Drawn drawn{std::unique_ptr<NativeImage>(image), nullptr};
    if (masked) {
      drawn.mask = std::make_unique<NativeImage>(17, 13, 3);
      for (uint32_t& pixel : pixels) pixel = pixel & 0x100 ? kBlack : kWhite;
      drawn.mask->writePixels(pixels.data(), PixelRect{0, 0, 0, 17, 13}, 17);
    }
    images.push_back(std::move(drawn));
  };
  add(new NativeImage(17, 13, 2), false);
  auto* argb = new NativeImage();
  ASSERT_TRUE(argb->createArgbDib(17, 13));
  add(argb, false);
  for (int32_t type : {7, 8, 9, 10}) add(new NativeImage(17, 13, type), true);
  ASSERT_TRUE(images[0].image->hasAlphaPlane());

  auto* wholePeer = new ImagePeer(new ImageHolder(24 + 2 * kMargin, 16 + 2 * kMargin, 1));
  GraphicsContext* whole = GraphicsContext::forImage(wholePeer);
  ASSERT_NE(whole, nullptr);
  struct Offset {
    int32_t x, y;
  };
  const Offset offsets[] = {{3, 2}, {-5, -4}, {15, 10}, {-16, 3}, {20, -12}, {-1000, 5}};
  for (bool clipped : {false, true}) {
    if (clipped) {
      context->setClip(2, 3, 15, 9);
      whole->translate(kMargin, kMargin);
      whole->setClip(2, 3, 15, 9);
      whole->translate(-kMargin, -kMargin);
    }
    for (size_t i = 0; i < images.size(); ++i) {
      for (const Offset& offset : offsets) {
        std::vector<uint32_t> under(static_cast<size_t>(24 * 16));
        for (size_t p = 0; p < under.size(); ++p) under[p] = pattern(static_cast<int32_t>(p), 3) | 0xFF000000;
        peer->image().writePixels(under.data(), PixelRect{0, 0, 0, 24, 16}, 24);
        wholePeer->image().writePixels(under.data(), PixelRect{0, kMargin, kMargin, 24, 16}, 24);
        context->drawImage(*images[i].image, offset.x, offset.y, images[i].mask.get());
        whole->drawImage(*images[i].image, offset.x + kMargin, offset.y + kMargin, images[i].mask.get());
        std::vector<uint32_t> small(under.size());
        std::vector<uint32_t> large(under.size());
        peer->image().readPixels(small.data(), PixelRect{0, 0, 0, 24, 16}, 24);
        wholePeer->image().readPixels(large.data(), PixelRect{0, kMargin, kMargin, 24, 16}, 24);
        ASSERT_EQ(small, large) << "image " << i << " at " << offset.x << "," << offset.y << (clipped ? ", clipped" : "");
      }
    }
  }
  whole->dropRef();
  wholePeer->dropRef();
}

// A copy from another image's context: that context has a device context
// only while it draws, so the copy begins an operation on it too.
TEST_F(ImageGraphics, CopyFromAnotherImageContext) {
  auto* sourcePeer = new ImagePeer(new ImageHolder(4, 4, 1));
  GraphicsContext* source = GraphicsContext::forImage(sourcePeer);
  ASSERT_NE(source, nullptr);
  source->setBrush(brushOf(0xFF0000));
  source->drawRect(0, 0, 4, 4, true, false);
  source->translate(1, 1);
  context->copyFrom(*source, 0, 0, 2, 2, 10, 10);
  EXPECT_EQ(at(10, 10), kRed);
  EXPECT_EQ(at(11, 11), kRed);
  EXPECT_EQ(at(12, 12), kWhite);
  context->copyArea(10, 10, 2, 2, 0, 0);
  EXPECT_EQ(at(1, 1), kRed);
  source->dropRef();
  sourcePeer->dropRef();
}

// A pen of width 3 with square caps reaches past both ends.
TEST_F(ImageGraphics, WidePensWithCaps) {
  context->setPen(penOf(0, 3, 1 | 0x100));
  context->drawLine(5, 8, 10, 8);
  int32_t flat = count(8);
  context->setPen(penOf(0, 3, 1 | 0x200));
  fill(kWhite);
  context->drawLine(5, 8, 10, 8);
  EXPECT_GT(count(8), flat);
  EXPECT_EQ(count(11), 0);
}

// A text ending in "S" and a 0 unit is drawn without them, its first s
// underlined in the text colour.
TEST_F(ImageGraphics, MnemonicUnderline) {
  make(80, 30, 1, kWhite);
  context->setFont(FontChoice{0, u"DejaVu Sans", 16, 0});
  std::u16string plain = u"ass";
  context->drawText(plain.data(), static_cast<int32_t>(plain.size()), 2, 2);
  std::vector<std::string> without;
  for (int32_t y = 0; y < 30; ++y) without.push_back(row(y));
  fill(kWhite);
  std::u16string marked = u"assS";
  marked.push_back(0);
  context->drawText(marked.data(), static_cast<int32_t>(marked.size()), 2, 2);
  int32_t changedRows = 0;
  for (int32_t y = 0; y < 30; ++y) changedRows += row(y) != without[y] ? 1 : 0;
  EXPECT_GE(changedRows, 1);
  // The underline lies under the first s, not under the a.
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, cachedFont(FontChoice{0, u"DejaVu Sans", 16, 0}));
  SIZE a{};
  SIZE s{};
  GetTextExtentPoint32W(dc, u"a", 1, &a);
  GetTextExtentPoint32W(dc, u"s", 1, &s);
  DeleteDC(dc);
  int32_t width = (s.cy + 19) / 20;
  int32_t lineY = 2 + s.cy - width;
  EXPECT_EQ(at(2 + a.cx + s.cx / 2, lineY), kBlack);
  EXPECT_EQ(at(2 + a.cx / 2, lineY), without[lineY][2 + a.cx / 2] == '#' ? kBlack : kWhite);
}

// Windows: the context draws through the window's device context into its
// backing store.
class TestWindow : public NativeWindow {
 public:
  explicit TestWindow(HWND hwnd) : NativeWindow(nullptr), hwnd_(hwnd) {}
  WindowRect getScreenRect(int32_t) override { return WindowRect{0, 0, 1024, 768}; }
  bool setBounds(const WindowRect&, bool) override { return true; }
  HWND getHwnd() override { return hwnd_; }
  uint8_t create(WindowRect, const WindowRect&, uint32_t, WindowSettings&) override { return 1; }
  bool windowBounds(WindowRect&) override { return false; }
  bool clientArea(WindowRect&) override { return false; }

 private:
  HWND hwnd_;
};

LRESULT plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(WindowGraphics, LineDrawsItsLastPointOnAWindow) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = plainProcedure;
  windowClass.lpszClassName = u"GraphicsTestWindow";
  RegisterClassW(&windowClass);
  HWND hwnd = CreateWindowExW(0, u"GraphicsTestWindow", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 20, 10, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  auto* peer = new WindowPeer(new TestWindow(hwnd));
  GraphicsContext* context = GraphicsContext::forWindow(peer);
  ASSERT_NE(context, nullptr);
  context->setBrush(brushOf(0xFFFFFF));
  context->drawRect(0, 0, 20, 10, true, false);
  context->drawLine(0, 0, 5, 0);
  win32::gui::Pixels pixels;
  ASSERT_TRUE(win32::gui::readPixels(hwnd, pixels));
  EXPECT_EQ(pixels.at(5, 0), 0u);
  EXPECT_EQ(pixels.at(6, 0), 0xFFFFFFu);
  EXPECT_EQ(pixels.at(19, 9), 0xFFFFFFu);
  context->dropRef();
  peer->dropRef();
  win32::gui::resetWindowSystem();
}

}  // namespace
}  // namespace ixo
