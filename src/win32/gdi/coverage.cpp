#include "win32/gdi/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace win32::gdi {

RECT deviceExtent(const DeviceContext& context, const POINT* points, int count, int margin) {
  int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (int i = 0; i < count; i++) {
    POINT device = context.toDevice(points[i].x, points[i].y);
    left = std::min<int64_t>(left, device.x);
    top = std::min<int64_t>(top, device.y);
    right = std::max<int64_t>(right, device.x);
    bottom = std::max<int64_t>(bottom, device.y);
  }
  auto clampToInt = [](int64_t value) { return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN / 2, INT32_MAX / 2)); };
  return RECT{clampToInt(left - margin - 1), clampToInt(top - margin - 1), clampToInt(right + margin + 2),
              clampToInt(bottom + margin + 2)};
}

void paintCoverage(Canvas& canvas, Painter& painter, const RECT& extent, const std::function<void(cairo_t*)>& draw) {
  RECT bounds = intersectRect(canvas.bounds, RECT{extent.left + canvas.origin.x, extent.top + canvas.origin.y,
                                                  extent.right + canvas.origin.x, extent.bottom + canvas.origin.y});
  if (emptyRect(bounds)) return;
  int width = bounds.right - bounds.left;
  int height = bounds.bottom - bounds.top;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mask(
      cairo_image_surface_create(CAIRO_FORMAT_A1, width, height), cairo_surface_destroy);
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cairo(cairo_create(mask.get()), cairo_destroy);
  cairo_set_antialias(cairo.get(), CAIRO_ANTIALIAS_NONE);
  // Device coordinates to mask coordinates: the mask's (0, 0) is the
  // bounds' top left on the surface.
  cairo_translate(cairo.get(), canvas.origin.x - bounds.left, canvas.origin.y - bounds.top);
  draw(cairo.get());
  cairo_surface_flush(mask.get());
  const unsigned char* data = cairo_image_surface_get_data(mask.get());
  int stride = cairo_image_surface_get_stride(mask.get());
  // A1 pixels: 32-bit words in native order, the first pixel in the least
  // significant bit on this little-endian machine.
  auto covered = [&](int x, int y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(stride) * y);
    return (row[x >> 5] >> (x & 31) & 1) != 0;
  };
  for (int y = 0; y < height; y++) {
    int x = 0;
    while (x < width) {
      if (!covered(x, y)) {
        x++;
        continue;
      }
      int start = x;
      while (x < width && covered(x, y)) x++;
      int64_t deviceY = y + bounds.top - canvas.origin.y;
      painter.span(deviceY, start + bounds.left - canvas.origin.x, x + bounds.left - canvas.origin.x);
    }
  }
}

void applyPenToCairo(cairo_t* cairo, const Pen& pen, double width, FLOAT miterLimit) {
  cairo_set_line_width(cairo, width);
  switch (pen.style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: cairo_set_line_cap(cairo, CAIRO_LINE_CAP_SQUARE); break;
    case PS_ENDCAP_FLAT: cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT); break;
    default: cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  }
  switch (pen.style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: cairo_set_line_join(cairo, CAIRO_LINE_JOIN_BEVEL); break;
    case PS_JOIN_MITER: cairo_set_line_join(cairo, CAIRO_LINE_JOIN_MITER); break;
    default: cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  }
  cairo_set_miter_limit(cairo, miterLimit);
  std::vector<double> dashes;
  switch (pen.dash()) {
    case PS_DASH: dashes = {3, 1}; break;
    case PS_DOT: dashes = {1, 1}; break;
    case PS_DASHDOT: dashes = {3, 1, 1, 1}; break;
    case PS_DASHDOTDOT: dashes = {3, 1, 1, 1, 1, 1}; break;
    case PS_USERSTYLE:
      for (DWORD length : pen.userDashes) dashes.push_back(length);
      break;
    default: break;
  }
  if (pen.dash() != PS_USERSTYLE) {
    for (double& length : dashes) length *= width;
  }
  bool anyLength = false;
  for (double length : dashes) anyLength = anyLength || length > 0;
  if (anyLength) cairo_set_dash(cairo, dashes.data(), static_cast<int>(dashes.size()), 0);
}

namespace {

struct Box {
  double left, top, right, bottom;
  bool holds(const Box& other) const {
    return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
  }
  bool meets(double x0, double y0, double x1, double y1) const {
    return std::max(x0, x1) >= left && std::min(x0, x1) <= right && std::max(y0, y1) >= top &&
           std::min(y0, y1) <= bottom;
  }
};

// Strokes the flattened path's runs of segments that meet the box. Dashes
// start again at each sub-path, as cairo's do.
void strokeRuns(cairo_t* cairo, const cairo_path_t& path, const Box& box) {
  std::vector<double> dashes(static_cast<size_t>(cairo_get_dash_count(cairo)));
  double offset = 0;
  cairo_get_dash(cairo, dashes.data(), &offset);
  double travelled = 0;
  bool inRun = false;
  double runStart = 0;
  double x = 0, y = 0, startX = 0, startY = 0;
  auto endRun = [&] {
    if (!inRun) return;
    cairo_set_dash(cairo, dashes.data(), static_cast<int>(dashes.size()), offset + runStart);
    cairo_stroke(cairo);
    inRun = false;
  };
  auto segment = [&](double toX, double toY) {
    if (box.meets(x, y, toX, toY)) {
      if (!inRun) {
        inRun = true;
        runStart = travelled;
        cairo_move_to(cairo, x, y);
      }
      cairo_line_to(cairo, toX, toY);
      rasterWork().dashedLength += std::hypot(toX - x, toY - y);
    } else {
      endRun();
    }
    travelled += std::hypot(toX - x, toY - y);
    x = toX;
    y = toY;
  };
  cairo_new_path(cairo);
  for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
    const cairo_path_data_t* data = &path.data[i];
    switch (data->header.type) {
      case CAIRO_PATH_MOVE_TO:
        endRun();
        travelled = 0;
        x = startX = data[1].point.x;
        y = startY = data[1].point.y;
        break;
      case CAIRO_PATH_LINE_TO: segment(data[1].point.x, data[1].point.y); break;
      case CAIRO_PATH_CLOSE_PATH:
        segment(startX, startY);
        endRun();
        travelled = 0;
        break;
      default: break;  // a flat path has no curves
    }
  }
  endRun();
}

}  // namespace

void strokeNearMask(cairo_t* cairo, double reach) {
  Box box{};
  cairo_clip_extents(cairo, &box.left, &box.top, &box.right, &box.bottom);
  box = Box{box.left - reach, box.top - reach, box.right + reach, box.bottom + reach};
  Box extent{};
  cairo_path_extents(cairo, &extent.left, &extent.top, &extent.right, &extent.bottom);
  if (cairo_get_dash_count(cairo) == 0 || box.holds(extent)) {
    cairo_stroke(cairo);
    return;
  }
  std::unique_ptr<cairo_path_t, decltype(&cairo_path_destroy)> flat(cairo_copy_path_flat(cairo), cairo_path_destroy);
  if (flat->status != CAIRO_STATUS_SUCCESS) {
    cairo_new_path(cairo);
    return;
  }
  strokeRuns(cairo, *flat, box);
}

cairo_matrix_t deviceMatrix(const DeviceContext& context, double shift) {
  XFORM m = context.worldTransform();
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m.eM11, m.eM12, m.eM21, m.eM22, m.eDx + context.viewportOrigin.x + shift,
                    m.eDy + context.viewportOrigin.y + shift);
  return matrix;
}

}  // namespace win32::gdi
