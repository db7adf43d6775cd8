#include "win32/gdi/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "win32/errors.h"
#include "win32/gdi/coverage.h"
#include "win32/gdi/gdi_state.h"
#include "win32/gdi/objects.h"
#include "win32/gdi/raster.h"

namespace win32::gdi {

namespace {

// Point counts above this are refused, so a bad count cannot run long.
constexpr int maxPoints = 1 << 20;

// On-off run lengths of a one-pixel pen's dash kind: cosmetic pens in
// pixels as Win32 draws them, geometric ones in widths.
std::vector<DWORD> thinPattern(const Pen& pen) {
  bool geometric = pen.geometric();
  switch (pen.dash()) {
    case PS_DASH: return geometric ? std::vector<DWORD>{3, 1} : std::vector<DWORD>{18, 6};
    case PS_DOT: return geometric ? std::vector<DWORD>{1, 1} : std::vector<DWORD>{3, 3};
    case PS_DASHDOT: return geometric ? std::vector<DWORD>{3, 1, 1, 1} : std::vector<DWORD>{9, 6, 3, 6};
    case PS_DASHDOTDOT: return geometric ? std::vector<DWORD>{3, 1, 1, 1, 1, 1} : std::vector<DWORD>{9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: return pen.userDashes;
    default: return {};
  }
}

// How far a transform can stretch a length.
double stretch(const XFORM& m) {
  double across = std::fabs(static_cast<double>(m.eM11)) + std::fabs(static_cast<double>(m.eM21));
  double down = std::fabs(static_cast<double>(m.eM12)) + std::fabs(static_cast<double>(m.eM22));
  return std::max({across, down, 1.0});
}

// The furthest a wide pen's stroke may reach from its path, in device
// pixels (a mitre at the limit): bounds the part of the canvas a stroke
// may touch.
int penMargin(const DeviceContext& context) {
  double reach = context.pen->width * std::max<double>(context.miterLimit, 2) * stretch(context.worldTransform());
  return static_cast<int>(std::min(std::ceil(reach), 1e6)) + 1;
}

bool thin(const Pen& pen) { return pen.width <= 1; }

// The pixel before an excluding edge; an edge at the least int has none
// and keeps its place.
LONG pixelBefore(LONG edge) { return edge == INT32_MIN ? edge : edge - 1; }

// The path of a rectangle's outline through the pixels left..right-1 and
// top..bottom-1.
std::array<POINT, 4> outlineCorners(const RECT& box) {
  LONG right = pixelBefore(box.right);
  LONG bottom = pixelBefore(box.bottom);
  return {POINT{box.left, box.top}, POINT{right, box.top}, POINT{right, bottom}, POINT{box.left, bottom}};
}

// A rectangle moved by a whole-pixel shift (exact in doubles) and then
// kept within +-2^30, far beyond any surface: a side may then move by a
// pixel without overflow, though the distance between two sides may not
// fit an int.
RECT shiftedRect(const RECT& rect, DevicePoint shift) {
  auto moved = [](LONG value, double by) { return static_cast<LONG>(std::clamp(value + by, -0x1p30, 0x1p30)); };
  return RECT{moved(rect.left, shift.x), moved(rect.top, shift.y), moved(rect.right, shift.x), moved(rect.bottom, shift.y)};
}

// A polyline (closed or not) with the selected pen: one-pixel pens by
// Bresenham's rule, each segment without its last point; wider pens as a
// cairo stroke with the pen's caps, joins and dashes.
void strokePoints(Canvas& canvas, const POINT* points, int count, bool closed) {
  DeviceContext& context = canvas.context();
  const Pen& pen = *context.pen;
  if (pen.isNull() || count < 2) return;
  Painter painter(canvas, pen.colour);
  if (thin(pen)) {
    std::vector<DWORD> pattern = thinPattern(pen);
    int64_t phase = 0;
    DevicePoint from = context.mapped(points[0].x, points[0].y);
    DevicePoint first = from;
    for (int i = 1; i < count; i++) {
      DevicePoint to = context.mapped(points[i].x, points[i].y);
      painter.line(from, to, pattern.data(), static_cast<int>(pattern.size()), phase);
      from = to;
    }
    if (closed) painter.line(from, first, pattern.data(), static_cast<int>(pattern.size()), phase);
    return;
  }
  int margin = penMargin(context);
  RECT extent = deviceExtent(context, points, count, margin);
  strokeCoverage(
      canvas, painter, extent, deviceMatrix(context, 0.5), true,
      [&](cairo_t* cairo) { applyPenToCairo(cairo, pen, pen.width, context.miterLimit); },
      [&](ShapePath& path) {
        path.moveTo(points[0].x, points[0].y);
        for (int i = 1; i < count; i++) path.lineTo(points[i].x, points[i].y);
        if (closed) path.close();
      });
}

// A curved outline (path in logical coordinates through the centres of the
// edge pixels) with the selected pen.
void strokePath(Canvas& canvas, const RECT& box, const ShapeBuilder& build) {
  DeviceContext& context = canvas.context();
  const Pen& pen = *context.pen;
  if (pen.isNull()) return;
  Painter painter(canvas, pen.colour);
  bool wide = !thin(pen);
  int margin = penMargin(context);
  POINT corners[] = {{box.left, box.top}, {box.right, box.bottom}};
  RECT extent = deviceExtent(context, corners, 2, margin);
  auto setPen = [&](cairo_t* cairo) {
    if (wide) {
      applyPenToCairo(cairo, pen, pen.width, context.miterLimit);
      return;
    }
    // A one-pixel outline is one device pixel wide whatever the transform.
    cairo_set_line_width(cairo, 1);
    std::vector<DWORD> pattern = thinPattern(pen);
    std::vector<double> dashes(pattern.begin(), pattern.end());
    if (!dashes.empty()) cairo_set_dash(cairo, dashes.data(), static_cast<int>(dashes.size()), 0);
  };
  strokeCoverage(canvas, painter, extent, deviceMatrix(context, 0), wide, setPen, build);
}

// Fills a path (logical coordinates, on pixel edges) with the selected
// brush by the context's fill mode.
void fillPath(Canvas& canvas, const RECT& box, const ShapeBuilder& build) {
  DeviceContext& context = canvas.context();
  const Brush& brush = *context.brush;
  if (brush.isNull()) return;
  Painter painter(canvas, brush.colour);
  POINT corners[] = {{box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}, {box.right, box.bottom}};
  RECT extent = deviceExtent(context, corners, 4, 1);
  cairo_fill_rule_t rule = context.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
  fillCoverage(canvas, painter, extent, deviceMatrix(context, 0), rule, build);
}

void ellipsePath(ShapePath& path, double left, double top, double right, double bottom) {
  double width = right - left;
  double height = bottom - top;
  if (width <= 0 || height <= 0) return;
  path.arc(left + width / 2, top + height / 2, width / 2, height / 2, 0, 2 * M_PI, true);
  path.close();
}

void roundRectPath(ShapePath& path, double left, double top, double right, double bottom, double cornerWidth,
                   double cornerHeight) {
  double rx = std::min(std::fabs(cornerWidth) / 2, (right - left) / 2);
  double ry = std::min(std::fabs(cornerHeight) / 2, (bottom - top) / 2);
  if (rx <= 0 || ry <= 0) {
    path.rectangle(left, top, right, bottom);
    return;
  }
  auto corner = [&](double cx, double cy, double from) { path.arc(cx, cy, rx, ry, from, from + M_PI / 2, true); };
  corner(right - rx, top + ry, -M_PI / 2);
  corner(right - rx, bottom - ry, 0);
  corner(left + rx, bottom - ry, M_PI / 2);
  corner(left + rx, top + ry, M_PI);
  path.close();
}

// A box shape: the interior with the brush (one pixel smaller with the null
// pen) and the outline through the centres of the edge pixels.
void drawBoxShape(HDC dc, int left, int top, int right, int bottom,
                  const std::function<void(ShapePath&, double, double, double, double)>& shape) {
  Canvas canvas;
  if (!canvas.open(dc)) return;
  RECT box = orderedRect(left, top, right, bottom);
  bool noPen = canvas.context().pen->isNull();
  double inset = noPen ? 1 : 0;
  fillPath(canvas, box,
           [&](ShapePath& path) { shape(path, box.left, box.top, box.right - inset, box.bottom - inset); });
  strokePath(canvas, box,
             [&](ShapePath& path) { shape(path, box.left + 0.5, box.top + 0.5, box.right - 0.5, box.bottom - 0.5); });
}

// Rectangle when logical coordinates map by whole-pixel shifts: the edge
// rule by spans. The outline is the frame of the pixels left..right-1 and
// top..bottom-1; the interior is inside it (or, with the null pen, the
// pixels left..right-2 and top..bottom-2).
void shiftedRectangle(Canvas& canvas, RECT box) {
  DeviceContext& context = canvas.context();
  RECT device = shiftedRect(box, context.mapped(0, 0));
  const Pen& pen = *context.pen;
  const Brush& brush = *context.brush;
  // Both ways the interior ends one pixel before right and bottom: inside
  // the frame with a pen, and by the null pen's rule without one.
  int inner = pen.isNull() ? 0 : 1;
  if (!brush.isNull()) {
    Painter fill(canvas, brush.colour);
    fill.fill(RECT{device.left + inner, device.top + inner, device.right - 1, device.bottom - 1});
  }
  if (pen.isNull()) return;
  if (device.right <= device.left || device.bottom <= device.top) return;
  if (!thin(pen) || !thinPattern(pen).empty()) {
    strokePoints(canvas, outlineCorners(box).data(), 4, true);
    return;
  }
  Painter frame(canvas, pen.colour);
  frame.span(device.top, device.left, device.right);
  if (device.bottom - 1 > device.top) frame.span(device.bottom - 1, device.left, device.right);
  frame.fill(RECT{device.left, device.top + 1, device.left + 1, device.bottom - 1});
  if (device.right - 1 > device.left) frame.fill(RECT{device.right - 1, device.top + 1, device.right, device.bottom - 1});
}

// The colour of a brush handle, or of a system colour given as its index
// plus one (as window classes do); false for neither.
bool brushColour(HBRUSH handle, COLORREF& colour) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value >= 1 && value <= COLOR_3DLIGHT + 1) {
    colour = GetSysColor(static_cast<int>(value - 1));
    return true;
  }
  auto brush = findObjectOf<Brush>(handle, ObjectKind::brush);
  if (brush == nullptr || brush->isNull()) return false;
  colour = brush->colour;
  return true;
}

// One ring of DrawEdge: top and left in one colour, bottom and right in
// another, on the device rectangle's edge pixels.
void edgeRing(Canvas& canvas, const RECT& device, UINT sides, COLORREF topLeft, COLORREF bottomRight) {
  Painter light(canvas, topLeft, R2_COPYPEN);
  Painter dark(canvas, bottomRight, R2_COPYPEN);
  if (sides & BF_TOP) light.span(device.top, device.left, device.right);
  if (sides & BF_LEFT) light.fill(RECT{device.left, device.top, device.left + 1, device.bottom});
  if (sides & BF_BOTTOM) dark.span(device.bottom - 1, device.left, device.right);
  if (sides & BF_RIGHT) dark.fill(RECT{device.right - 1, device.top, device.right, device.bottom});
}

}  // namespace

}  // namespace win32::gdi

using namespace win32::gdi;

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  auto context = findContext(dc);
  if (context == nullptr) return FALSE;
  if (previous != nullptr) *previous = context->position;
  context->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  Canvas canvas;
  if (!canvas.open(dc)) return FALSE;
  POINT points[] = {canvas.context().position, POINT{x, y}};
  strokePoints(canvas, points, 2, false);
  canvas.context().position = points[1];
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  if (points == nullptr || count < 2 || count > maxPoints) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Canvas canvas;
  if (!canvas.open(dc)) return FALSE;
  strokePoints(canvas, points, count, false);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  if (points == nullptr || count < 2 || count > maxPoints) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Canvas canvas;
  if (!canvas.open(dc)) return FALSE;
  RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int i = 1; i < count; i++) {
    box = RECT{std::min(box.left, points[i].x), std::min(box.top, points[i].y), std::max(box.right, points[i].x),
               std::max(box.bottom, points[i].y)};
  }
  fillPath(canvas, box, [&](ShapePath& path) {
    path.moveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; i++) path.lineTo(points[i].x, points[i].y);
    path.close();
  });
  strokePoints(canvas, points, count, true);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Canvas canvas;
  if (!canvas.open(dc)) return FALSE;
  RECT box = orderedRect(left, top, right, bottom);
  if (canvas.context().onlyShifts()) {
    shiftedRectangle(canvas, box);
    return TRUE;
  }
  bool noPen = canvas.context().pen->isNull();
  double inset = noPen ? 1 : 0;
  fillPath(canvas, box,
           [&](ShapePath& path) { path.rectangle(box.left, box.top, box.right - inset, box.bottom - inset); });
  strokePoints(canvas, outlineCorners(box).data(), 4, true);
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  if (findContext(dc) == nullptr) return FALSE;
  drawBoxShape(dc, left, top, right, bottom, ellipsePath);
  return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  if (findContext(dc) == nullptr) return FALSE;
  drawBoxShape(dc, left, top, right, bottom, [&](ShapePath& path, double l, double t, double r, double b) {
    roundRectPath(path, l, t, r, b, width, height);
  });
  return TRUE;
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  Canvas canvas;
  if (!canvas.open(dc)) return FALSE;
  RECT box = orderedRect(left, top, right, bottom);
  // In doubles: the sums and differences of the sides need not fit an int.
  double cx = (static_cast<double>(box.left) + box.right) / 2;
  double cy = (static_cast<double>(box.top) + box.bottom) / 2;
  double rx = (static_cast<double>(box.right) - box.left - 1) / 2;
  double ry = (static_cast<double>(box.bottom) - box.top - 1) / 2;
  if (rx <= 0 || ry <= 0) return TRUE;
  // Angles on the unit circle the ellipse is scaled from; counter-clockwise
  // on the screen (y down) is the direction of decreasing angle.
  double from = std::atan2((yStart - cy) / ry, (xStart - cx) / rx);
  double to = std::atan2((yEnd - cy) / ry, (xEnd - cx) / rx);
  strokePath(canvas, box, [&](ShapePath& path) { path.arc(cx, cy, rx, ry, from, to, false); });
  return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH handle) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  COLORREF colour;
  if (!brushColour(handle, colour)) return SetLastError(ERROR_INVALID_HANDLE), 0;
  Canvas canvas;
  if (!canvas.open(dc)) return 0;
  RECT box = orderedRect(rect->left, rect->top, rect->right, rect->bottom);
  Painter painter(canvas, colour, R2_COPYPEN);
  if (canvas.context().onlyShifts()) {
    painter.fill(shiftedRect(box, canvas.context().mapped(0, 0)));
    return 1;
  }
  POINT corners[] = {{box.left, box.top}, {box.right, box.bottom}};
  fillCoverage(canvas, painter, deviceExtent(canvas.context(), corners, 2, 1), deviceMatrix(canvas.context(), 0),
               CAIRO_FILL_RULE_WINDING,
               [&](ShapePath& path) { path.rectangle(box.left, box.top, box.right, box.bottom); });
  return 1;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  Canvas canvas;
  if (!canvas.open(dc)) return CLR_INVALID;
  POINT device = canvas.context().toDevice(x, y);
  int64_t surfaceX = static_cast<int64_t>(device.x) + canvas.origin.x;
  int64_t surfaceY = static_cast<int64_t>(device.y) + canvas.origin.y;
  const RECT& bounds = canvas.bounds;
  if (surfaceX < bounds.left || surfaceX >= bounds.right || surfaceY < bounds.top || surfaceY >= bounds.bottom) {
    return CLR_INVALID;
  }
  uint32_t raw = rawFromColour(canvas.view, colour);
  uint32_t old = readRaw(canvas.view, static_cast<int>(surfaceX), static_cast<int>(surfaceY));
  uint32_t mask = canvas.view.colourMask();
  canvas.wrote(RECT{static_cast<LONG>(surfaceX), static_cast<LONG>(surfaceY), static_cast<LONG>(surfaceX) + 1,
                    static_cast<LONG>(surfaceY) + 1});
  writeRaw(canvas.view, static_cast<int>(surfaceX), static_cast<int>(surfaceY), (old & ~mask) | (raw & mask));
  return colourFromRaw(canvas.view, raw);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  Canvas canvas;
  if (!canvas.open(dc)) return CLR_INVALID;
  POINT device = canvas.context().toDevice(x, y);
  int64_t surfaceX = static_cast<int64_t>(device.x) + canvas.origin.x;
  int64_t surfaceY = static_cast<int64_t>(device.y) + canvas.origin.y;
  const RECT& bounds = canvas.bounds;
  if (surfaceX < bounds.left || surfaceX >= bounds.right || surfaceY < bounds.top || surfaceY >= bounds.bottom) {
    return CLR_INVALID;
  }
  return colourFromRaw(canvas.view, readRaw(canvas.view, static_cast<int>(surfaceX), static_cast<int>(surfaceY)));
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Canvas canvas;
  if (!canvas.open(dc)) return FALSE;
  POINT a = canvas.context().toDevice(rect->left, rect->top);
  POINT b = canvas.context().toDevice(rect->right, rect->bottom);
  RECT device = orderedRect(a.x, a.y, b.x, b.y);
  UINT sides = flags & BF_RECT;
  auto inset = [](RECT r) { return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; };
  if (flags & (BF_FLAT | BF_MONO)) {
    COLORREF colour = GetSysColor((flags & BF_MONO) ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW);
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
      edgeRing(canvas, device, sides, colour, colour);
      device = inset(device);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
      COLORREF inner = (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE);
      edgeRing(canvas, device, sides, inner, inner);
      device = inset(device);
    }
  } else {
    if (edge & BDR_RAISEDOUTER) edgeRing(canvas, device, sides, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    if (edge & BDR_SUNKENOUTER) edgeRing(canvas, device, sides, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) device = inset(device);
    if (edge & BDR_RAISEDINNER) edgeRing(canvas, device, sides, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    if (edge & BDR_SUNKENINNER) edgeRing(canvas, device, sides, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) device = inset(device);
  }
  if (flags & BF_MIDDLE) {
    Painter middle(canvas, GetSysColor(COLOR_BTNFACE), R2_COPYPEN);
    middle.fill(device);
  }
  return TRUE;
}
