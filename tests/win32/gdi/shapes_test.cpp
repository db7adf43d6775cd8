#include "win32/gdi/shapes.h"

#include <functional>

#include "tests/win32/gdi/gdi_test_support.h"
#include "win32/gdi/raster.h"

namespace {

TEST(Lines, LineToLeavesOutItsLastPoint) {
  Canvas32 canvas(12, 12);
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 5, 0);
  EXPECT_EQ(canvas.markedColumns(0), range(0, 5));
  POINT at{};
  MoveToEx(canvas.dc(), 0, 0, &at);
  EXPECT_EQ(at.x, 5);
  // Drawn back the other way it leaves out (0, 2) instead.
  MoveToEx(canvas.dc(), 5, 2, nullptr);
  LineTo(canvas.dc(), 0, 2);
  EXPECT_EQ(canvas.markedColumns(2), range(1, 6));
}

TEST(Lines, APolylineEndedOnePixelFurtherSetsTheEndPoint) {
  // How a line (0,0)-(5,0) is drawn so that (5,0) is set and (6,0) is not.
  Canvas32 canvas(12, 3);
  POINT points[] = {{0, 0}, {5, 0}, {6, 0}};
  ASSERT_TRUE(Polyline(canvas.dc(), points, 3));
  EXPECT_EQ(canvas.markedColumns(0), range(0, 6));
  EXPECT_FALSE(Polyline(canvas.dc(), points, 1));
}

TEST(Lines, BresenhamStepsTheMinorAxisEvenly) {
  Canvas32 canvas(10, 10);
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 8, 2);
  // 8 pixels, one per column; the minor axis steps where the exact line
  // passes half way between rows, a tie going to the row nearer the start:
  // rows 0, 0, 0, 1, 1, 1, 1, 2.
  std::vector<int> rowOf;
  for (int x = 0; x < 8; x++) {
    for (int y = 0; y < 3; y++) {
      if (canvas.at(x, y) != 0xFFFFFF) rowOf.push_back(y);
    }
  }
  EXPECT_EQ(rowOf, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2}));
}

TEST(Lines, FarCoordinatesAreClippedWithoutWalkingThem) {
  Canvas32 canvas(10, 10);
  MoveToEx(canvas.dc(), -2000000000, 5, nullptr);
  EXPECT_TRUE(LineTo(canvas.dc(), 2000000000, 5));
  EXPECT_EQ(canvas.markedColumns(5), range(0, 10));
}

TEST(Lines, CosmeticDotsAndGeometricDashes) {
  Canvas32 canvas(30, 3);
  HPEN dots = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(canvas.dc(), dots);
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 12, 0);
  EXPECT_EQ(canvas.markedColumns(0), (std::vector<int>{0, 1, 2, 6, 7, 8}));
  LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
  HPEN dashes = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 1, &black, 0, nullptr);
  SelectObject(canvas.dc(), dashes);
  MoveToEx(canvas.dc(), 0, 1, nullptr);
  LineTo(canvas.dc(), 8, 1);
  EXPECT_EQ(canvas.markedColumns(1), (std::vector<int>{0, 1, 2, 4, 5, 6}));
  SelectObject(canvas.dc(), old);
  DeleteObject(dots);
  DeleteObject(dashes);
}

TEST(Lines, WidePensStrokeWithTheirCaps) {
  Canvas32 canvas(40, 20);
  LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
  HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 5, &black, 0, nullptr);
  HPEN square = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, 5, &black, 0, nullptr);
  HGDIOBJ old = SelectObject(canvas.dc(), flat);
  MoveToEx(canvas.dc(), 10, 5, nullptr);
  LineTo(canvas.dc(), 20, 5);
  // Five rows centred on the line, and no further than its ends.
  for (int y : {3, 4, 5, 6, 7}) EXPECT_EQ(canvas.at(15, y), 0u) << y;
  EXPECT_EQ(canvas.at(15, 2), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(15, 8), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(9, 5), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(21, 5), 0xFFFFFFu);
  SelectObject(canvas.dc(), square);
  MoveToEx(canvas.dc(), 10, 15, nullptr);
  LineTo(canvas.dc(), 20, 15);
  // The square cap reaches half the width past each end.
  EXPECT_EQ(canvas.at(9, 15), 0u);
  EXPECT_EQ(canvas.at(21, 15), 0u);
  EXPECT_EQ(canvas.at(6, 15), 0xFFFFFFu);
  SelectObject(canvas.dc(), old);
  DeleteObject(flat);
  DeleteObject(square);
}

TEST(Rectangles, TheOutlineExcludesRightAndBottom) {
  Canvas32 canvas(16, 16);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(canvas.dc(), red);
  ASSERT_TRUE(Rectangle(canvas.dc(), 2, 2, 12, 12));
  EXPECT_EQ(canvas.markedColumns(2), range(2, 12));  // the top edge, 10 pixels
  EXPECT_EQ(canvas.at(2, 5), 0u);                     // pen on the left edge
  EXPECT_EQ(canvas.at(11, 5), 0u);                    // and on the right one
  EXPECT_EQ(canvas.at(5, 5), 0xFF0000u);              // brush inside
  EXPECT_EQ(canvas.at(5, 12), 0xFFFFFFu);
  SelectObject(canvas.dc(), old);
  DeleteObject(red);
}

TEST(Rectangles, WithTheNullPenTheFillIsOnePixelSmaller) {
  // A fill-only rectangle of width 10 drawn as Rectangle(x, y, x + 11,
  // y + 11) covers 10 pixels, not 11.
  Canvas32 canvas(20, 20);
  HGDIOBJ oldPen = SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  Rectangle(canvas.dc(), 3, 3, 3 + 10 + 1, 3 + 10 + 1);
  EXPECT_EQ(canvas.markedColumns(5), range(3, 13));
  EXPECT_EQ(canvas.markedColumns(13), std::vector<int>{});
  EXPECT_EQ(canvas.markedColumns(12), range(3, 13));
  SelectObject(canvas.dc(), oldPen);
  SelectObject(canvas.dc(), oldBrush);
}

TEST(Shapes, EllipseAndRoundRectStayInsideTheirBox) {
  Canvas32 canvas(30, 30);
  Ellipse(canvas.dc(), 0, 0, 11, 11);
  // The middle row touches both sides of the box, right excluded.
  std::vector<int> middle = canvas.markedColumns(5);
  ASSERT_FALSE(middle.empty());
  EXPECT_EQ(middle.front(), 0);
  EXPECT_EQ(middle.back(), 10);
  EXPECT_EQ(canvas.at(0, 0), 0xFFFFFFu);  // a corner is outside
  RoundRect(canvas.dc(), 15, 15, 30, 30, 6, 6);
  EXPECT_EQ(canvas.markedColumns(22).back(), 29);
  EXPECT_EQ(canvas.at(15, 15), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(22, 15), 0u);
}

TEST(Shapes, PolygonsFillByTheFillMode) {
  Canvas32 canvas(20, 20);
  HGDIOBJ oldPen = SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  // A square traced twice: even-odd leaves it empty, winding fills it.
  POINT twice[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}, {2, 2}, {10, 2}, {10, 10}, {2, 10}};
  Polygon(canvas.dc(), twice, 8);
  EXPECT_EQ(canvas.at(5, 5), 0xFFFFFFu);
  SetPolyFillMode(canvas.dc(), WINDING);
  Polygon(canvas.dc(), twice, 8);
  EXPECT_EQ(canvas.markedColumns(5), range(2, 10));
  SelectObject(canvas.dc(), oldPen);
  SelectObject(canvas.dc(), oldBrush);
}

TEST(Shapes, ArcDrawsOnlyItsPart) {
  Canvas32 canvas(21, 21);
  // From the right going counter-clockwise to the top: the upper right
  // quarter only.
  Arc(canvas.dc(), 0, 0, 21, 21, 20, 10, 10, 0);
  EXPECT_FALSE(canvas.markedColumns(2).empty());
  bool lowerHalfUntouched = true;
  for (int y = 13; y < 21; y++) lowerHalfUntouched = lowerHalfUntouched && canvas.markedColumns(y).empty();
  EXPECT_TRUE(lowerHalfUntouched);
  for (int x : canvas.markedColumns(2)) EXPECT_GE(x, 10);
}

struct Rop2Case {
  int mode;
  COLORREF pen;
  uint32_t background;
  uint32_t expected;
};

TEST(Mixing, RasterModesOnKnownBackgrounds) {
  const Rop2Case cases[] = {
      {R2_COPYPEN, RGB(0x12, 0x34, 0x56), 0xF0F0F0, 0x123456},
      {R2_MERGEPEN, RGB(0x0F, 0x00, 0x80), 0x10F001, 0x1FF081},
      {R2_MASKPEN, RGB(0x0F, 0xFF, 0x81), 0x13F003, 0x03F001},
      {R2_NOTXORPEN, RGB(0xFF, 0x00, 0x0F), 0x0F0F0F, 0x0FF0FF},
      {R2_XORPEN, RGB(0xFF, 0xFF, 0xFF), 0x123456, 0xEDCBA9},
      {R2_NOT, RGB(0, 0, 0), 0x00FF00, 0xFF00FF},
      {R2_BLACK, RGB(255, 255, 255), 0x123456, 0x000000},
      {R2_NOP, RGB(255, 255, 255), 0x123456, 0x123456},
  };
  for (const Rop2Case& test : cases) {
    SCOPED_TRACE(test.mode);
    Canvas32 canvas(4, 4);
    std::fill(canvas.bits(), canvas.bits() + 16, test.background);
    HPEN pen = CreatePen(PS_SOLID, 1, test.pen);
    HGDIOBJ old = SelectObject(canvas.dc(), pen);
    SetROP2(canvas.dc(), test.mode);
    MoveToEx(canvas.dc(), 0, 1, nullptr);
    LineTo(canvas.dc(), 3, 1);
    EXPECT_EQ(canvas.at(1, 1), test.expected);
    EXPECT_EQ(canvas.at(1, 2), test.background);
    SelectObject(canvas.dc(), old);
    DeleteObject(pen);
  }
}

TEST(Mixing, SetPixelAndFillRectCopyWhateverTheMode) {
  Canvas32 canvas(4, 4);
  SetROP2(canvas.dc(), R2_XORPEN);
  SetPixel(canvas.dc(), 1, 1, RGB(1, 2, 3));
  EXPECT_EQ(canvas.at(1, 1), 0x010203u);
  RECT area{0, 2, 4, 4};
  EXPECT_EQ(FillRect(canvas.dc(), &area, reinterpret_cast<HBRUSH>(COLOR_WINDOWTEXT + 1)), 1);
  EXPECT_EQ(canvas.at(3, 3), 0u);
  EXPECT_EQ(FillRect(canvas.dc(), &area, reinterpret_cast<HBRUSH>(0x40001234)), 0);
}

TEST(Clipping, DrawingStaysInsideTheClipRegion) {
  Canvas32 canvas(10, 10);
  HRGN region = CreateRectRgn(2, 2, 5, 5);
  EXPECT_EQ(SelectClipRgn(canvas.dc(), region), SIMPLEREGION);
  DeleteObject(region);  // the context keeps a copy
  HGDIOBJ old = SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  Rectangle(canvas.dc(), 0, 0, 10, 10);
  EXPECT_EQ(canvas.markedColumns(3), range(2, 5));
  EXPECT_TRUE(canvas.markedColumns(6).empty());
  RECT box{};
  EXPECT_EQ(GetClipBox(canvas.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 5);
  EXPECT_EQ(GetPixel(canvas.dc(), 7, 7), CLR_INVALID);
  SelectClipRgn(canvas.dc(), nullptr);
  EXPECT_EQ(GetPixel(canvas.dc(), 7, 7), RGB(255, 255, 255));
  SelectObject(canvas.dc(), old);
}

// Shapes reaching far past a 16 x 16 canvas (and its clip) walk only the
// rows that lie on it: at most one span per visible row and side.
TEST(Clipping, FarShapesWalkOnlyTheVisibleRows) {
  Canvas32 canvas(16, 16);
  HDC dc = canvas.dc();
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  constexpr int far = 1000000000;
  RECT below{0, 100, 10, 2 * far};
  RECT tall{2, -far, 12, far};
  struct Case {
    const char* what;
    std::function<void()> draw;
    uint64_t rows;  // most rows the loops may ask for
  };
  const Case cases[] = {
      {"fill below", [&] { FillRect(dc, &below, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }, 0},
      {"fill across", [&] { FillRect(dc, &tall, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }, 16},
      // Interior, both sides of the frame, the off-canvas top and bottom.
      {"rectangle", [&] { Rectangle(dc, 2, -far, 12, far); }, 3 * 16 + 2},
      {"edge", [&] { DrawEdge(dc, &tall, EDGE_RAISED, BF_RECT | BF_MIDDLE); }, 2 * 2 * 16 + 16 + 4},
      {"ellipse", [&] { Ellipse(dc, -far, -far, far, far); }, 2 * 16},
  };
  for (const Case& test : cases) {
    std::fill(canvas.bits(), canvas.bits() + 16 * 16, 0xFFFFFFu);
    uint64_t before = win32::gdi::rasterWork().rows;
    test.draw();
    EXPECT_LE(win32::gdi::rasterWork().rows - before, test.rows) << test.what;
  }
  // The tall rectangle still draws its sides down the whole canvas.
  EXPECT_EQ(canvas.at(2, 15), 0u);
  // With a clip of rows 4 to 6 only those rows are walked.
  HRGN band = CreateRectRgn(0, 4, 16, 7);
  SelectClipRgn(dc, band);
  DeleteObject(band);
  uint64_t before = win32::gdi::rasterWork().rows;
  FillRect(dc, &tall, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(win32::gdi::rasterWork().rows - before, 3u);
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, oldBrush);
}

// Dashed outlines reaching far past the canvas are stroked only near it,
// their dashes where they would be had the whole outline been drawn.
TEST(Clipping, FarDashedOutlinesAreStrokedNearTheCanvasOnly) {
  LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
  HPEN dots = ExtCreatePen(PS_GEOMETRIC | PS_DOT | PS_ENDCAP_FLAT, 2, &black, 0, nullptr);
  Canvas32 small(16, 16);
  HGDIOBJ old = SelectObject(small.dc(), dots);
  double before = win32::gdi::rasterWork().dashedLength;
  Ellipse(small.dc(), -1000000000, -1000000000, 1000000000, 1000000000);
  EXPECT_LT(win32::gdi::rasterWork().dashedLength - before, 1000);
  // The last 16 pixels of a dotted line 1040 long, seen through a small
  // canvas, match those of the line drawn whole.
  Canvas32 whole(1100, 8);
  SelectObject(whole.dc(), dots);
  MoveToEx(whole.dc(), 0, 5, nullptr);
  LineTo(whole.dc(), 1040, 5);
  SetViewportOrgEx(small.dc(), -1024, 0, nullptr);
  std::fill(small.bits(), small.bits() + 16 * 16, 0xFFFFFFu);
  MoveToEx(small.dc(), 0, 5, nullptr);
  LineTo(small.dc(), 1040, 5);
  std::vector<int> seen = small.markedColumns(5);
  std::vector<int> expected;
  for (int x : whole.markedColumns(5)) {
    if (x >= 1024) expected.push_back(x - 1024);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(seen.empty());
  SelectObject(small.dc(), old);
  SelectObject(whole.dc(), old);
  DeleteObject(dots);
}

// A dashed outline costs what can reach the canvas whatever the mitre
// limit: under a transform that packs a wide pen's dashes thousands to a
// pixel, with a limit of 1e30, a rectangle whose sides pass the 64 x 48
// canvas (none near enough to show) is dashed only along the two sides
// that cross the rows its pen can reach from the canvas, a few units of
// each, not along the one 16777217 units long 30000 pixels to the right.
TEST(Clipping, DashedOutlinesCostWhatCanShow) {
  Canvas32 canvas(64, 48);
  HDC dc = canvas.dc();
  SetGraphicsMode(dc, GM_ADVANCED);
  XFORM packed{-2.0f / 65536, 0, 1023, -1, 32770.0f / 65536, 41};
  ASSERT_TRUE(SetWorldTransform(dc, &packed));
  SetMiterLimit(dc, 1e30f, nullptr);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0};
  for (DWORD style : {PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, PS_DOT | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                      PS_DASH | PS_ENDCAP_ROUND | PS_JOIN_MITER, PS_DOT | PS_ENDCAP_SQUARE | PS_JOIN_MITER}) {
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | style, 2, &red, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    win32::gdi::RasterWork before = win32::gdi::rasterWork();
    Rectangle(dc, 8388608, 32, 25165825, -4194271);
    EXPECT_LT(win32::gdi::rasterWork().dashedLength - before.dashedLength, 100) << std::hex << style;
    EXPECT_LT(win32::gdi::rasterWork().dashes - before.dashes, 100u) << std::hex << style;
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  for (int y = 0; y < 48; y++) EXPECT_TRUE(canvas.markedColumns(y).empty()) << y;
  SelectObject(dc, oldBrush);
}

// A mitre reaches as far as the path's sharpest join takes it: the spike
// of a corner 44 pixels right of a 16 x 16 canvas crosses it as it does a
// canvas wide enough to hold the corner.
TEST(Clipping, AMitreFromOffTheCanvasCrossesIt) {
  LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, &black, 0, nullptr);
  POINT spike[] = {{60, 8}, {400, 4}, {400, 12}};
  Canvas32 small(16, 16);
  Canvas32 wide(100, 16);
  for (const Canvas32* canvas : {&small, &wide}) {
    SetMiterLimit(canvas->dc(), 1000, nullptr);
    SelectObject(canvas->dc(), pen);
    SelectObject(canvas->dc(), GetStockObject(NULL_BRUSH));
    Polygon(canvas->dc(), spike, 3);
  }
  for (int y = 0; y < 16; y++) {
    std::vector<int> expected = wide.markedColumns(y);
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](int x) { return x >= 16; }), expected.end());
    EXPECT_EQ(small.markedColumns(y), expected) << y;
  }
  EXPECT_FALSE(small.markedColumns(8).empty());
  SelectObject(small.dc(), GetStockObject(BLACK_PEN));
  SelectObject(wide.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Transforms, TheWorldTransformAndTheViewportOriginMoveDrawing) {
  Canvas32 canvas(20, 20);
  XFORM shift{1, 0, 0, 1, 5, 0};
  EXPECT_FALSE(SetWorldTransform(canvas.dc(), &shift));  // GM_COMPATIBLE
  SetGraphicsMode(canvas.dc(), GM_ADVANCED);
  XFORM singular{1, 1, 1, 1, 0, 0};
  EXPECT_FALSE(SetWorldTransform(canvas.dc(), &singular));
  EXPECT_TRUE(SetWorldTransform(canvas.dc(), &shift));
  SetViewportOrgEx(canvas.dc(), 0, 3, nullptr);
  SetPixel(canvas.dc(), 1, 1, RGB(0, 0, 0));
  EXPECT_EQ(canvas.at(6, 4), 0u);
  // A quarter turn (x, y) -> (-y, x) puts a horizontal line upright.
  XFORM turn{0, 1, -1, 0, 10, 0};
  SetWorldTransform(canvas.dc(), &turn);
  SetViewportOrgEx(canvas.dc(), 0, 0, nullptr);
  MoveToEx(canvas.dc(), 2, 0, nullptr);
  LineTo(canvas.dc(), 8, 0);
  for (int y = 2; y < 8; y++) EXPECT_EQ(canvas.at(10, y), 0u) << y;
  EXPECT_EQ(canvas.at(10, 8), 0xFFFFFFu);
  EXPECT_EQ(SetGraphicsMode(canvas.dc(), GM_COMPATIBLE), 0);  // not back while the transform is set
  XFORM identity{1, 0, 0, 1, 0, 0};
  SetWorldTransform(canvas.dc(), &identity);
  EXPECT_EQ(SetGraphicsMode(canvas.dc(), GM_COMPATIBLE), GM_ADVANCED);
}

TEST(Edges, DrawEdgeUsesTheSystemColours) {
  Canvas32 canvas(10, 10);
  RECT box{0, 0, 10, 10};
  ASSERT_TRUE(DrawEdge(canvas.dc(), &box, EDGE_SUNKEN, BF_RECT | BF_MIDDLE));
  auto rgb = [](COLORREF c) { return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
  EXPECT_EQ(canvas.at(5, 0), rgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(canvas.at(5, 9), rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(canvas.at(5, 1), rgb(GetSysColor(COLOR_3DDKSHADOW)));
  EXPECT_EQ(canvas.at(5, 5), rgb(GetSysColor(COLOR_BTNFACE)));
}

}  // namespace
