/*
 * Checks the drawing-object layer through its public calls alone. Stale, forged and foreign
 * handles are refused with a null, zero or false result rather than acted on. A pen deleted while
 * selected keeps drawing until it is deselected. Pens report their own style and width through
 * GetObjectType and GetObjectW, and bad creation requests return null. A fresh memory context
 * starts from fixed defaults, which the setters hand back as the previous values.
 */
#include "win32/gdi/objects.h"

#include "tests/win32/gdi/gdi_test_support.h"

namespace {

// The forged numbers were never returned by any create call here; each call must answer with its
// failure value instead of reaching behind them.
TEST(DrawingObjects, StaleAndForgedHandlesFailCleanly) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  ASSERT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(dc, pen), nullptr);
  EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x12345)), nullptr);
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(0x7FFF0001), GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_EQ(SetROP2(reinterpret_cast<HDC>(0x7FFF0001), R2_XORPEN), 0);
  EXPECT_FALSE(Rectangle(reinterpret_cast<HDC>(0x40000001), 0, 0, 1, 1));
  DeleteDC(dc);
  // A second DeleteDC must fail, so a stale context handle is caught like the stale pen above.
  EXPECT_FALSE(DeleteDC(dc));
}

TEST(DrawingObjects, AnObjectDeletedWhileSelectedStaysUsable) {
  Canvas32 canvas(8, 2);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  // The pen is deleted while still selected, yet the line drawn afterwards must come out blue.
  HGDIOBJ old = SelectObject(canvas.dc(), pen);
  EXPECT_TRUE(DeleteObject(pen));
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 4, 0);
  // Pixel 1 lies on the line from x 0 to 4 on row 0, and 0x0000FF is blue in the canvas's
  // 0x00RRGGBB reading.
  EXPECT_EQ(canvas.at(1, 0), 0x0000FFu);
  SelectObject(canvas.dc(), old);
  // Stock objects are never deleted.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), OBJ_BRUSH);
}

TEST(DrawingObjects, PensAndBrushesDescribeThemselves) {
  LOGBRUSH blue{BS_SOLID, RGB(0, 0, 255), 0};
  HPEN ext = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 4, &blue, 0, nullptr);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(GetObjectType(ext), OBJ_EXTPEN);
  EXTLOGPEN described{};
  ASSERT_GT(GetObjectW(ext, sizeof described, &described), 0);
  EXPECT_EQ(described.elpPenStyle, PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL);
  EXPECT_EQ(described.elpWidth, 4u);
  // Four bytes cannot hold an EXTLOGPEN, so nothing is written and 0 comes back.
  EXPECT_EQ(GetObjectW(ext, 4, &described), 0);  // too small
  HPEN plain = CreatePen(PS_DOT, 0, RGB(1, 2, 3));
  LOGPEN logPen{};
  EXPECT_EQ(GetObjectW(plain, sizeof logPen, &logPen), static_cast<int>(sizeof logPen));
  EXPECT_EQ(logPen.lopnStyle, PS_DOT);
  EXPECT_EQ(GetObjectType(plain), OBJ_PEN);
  // Refused: a cosmetic pen wider than 1, a hatched brush, widths out of
  // range, unknown bits.
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC, 3, &blue, 0, nullptr), nullptr);
  LOGBRUSH hatched{BS_HATCHED, 0, 0};
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC, 3, &hatched, 0, nullptr), nullptr);
  EXPECT_EQ(CreateBrushIndirect(&hatched), nullptr);
  EXPECT_EQ(CreatePen(PS_SOLID, -1, 0), nullptr);
  // A width one above maxPenWidth is refused, like the negative width above it.
  EXPECT_EQ(CreatePen(PS_SOLID, maxPenWidth + 1, 0), nullptr);
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | 0x00400000, 3, &blue, 0, nullptr), nullptr);
  DWORD tooMany[17] = {};
  // A user style of 17 dash entries is refused, even though the array really holds 17.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &blue, 17, tooMany), nullptr);
  DeleteObject(ext);
  DeleteObject(plain);
}

TEST(DrawingObjects, ContextsKeepTheirState) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A new memory context starts in R2_COPYPEN, which SetROP2 returns as the previous mode; 17 is
  // outside the modes and yields 0.
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
  EXPECT_EQ(GetROP2(dc), R2_XORPEN);
  EXPECT_EQ(SetROP2(dc, 17), 0);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  FLOAT previous = 0;
  // The default miter limit of 10 comes back through previous, and a limit of 0.5 is refused.
  EXPECT_TRUE(SetMiterLimit(dc, 4, &previous));
  EXPECT_EQ(previous, 10);
  EXPECT_FALSE(SetMiterLimit(dc, 0.5f, nullptr));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  // The corners are given reversed, and GetRgnBox must report them ordered: left 0, right 10.
  HRGN region = CreateRectRgn(10, 10, 0, 0);
  RECT box{};
  EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 10);
  DeleteObject(region);
  DeleteDC(dc);
  // A context named by driver PRINTER with no device is refused.
  EXPECT_EQ(CreateDCW(u"PRINTER", nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
