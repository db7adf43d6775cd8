#include "win32/gdi/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace win32::gdi {

RECT deviceExtent(const DeviceContext& context, const POINT* points, int count, int margin) {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (int i = 0; i < count; i++) {
    DevicePoint device = context.mapped(points[i].x, points[i].y);
    left = std::min(left, device.x);
    top = std::min(top, device.y);
    right = std::max(right, device.x);
    bottom = std::max(bottom, device.y);
  }
  auto whole = [](double value) { return static_cast<LONG>(std::clamp(value, INT32_MIN / 2.0, INT32_MAX / 2.0)); };
  return RECT{whole(std::floor(left) - margin - 1), whole(std::floor(top) - margin - 1),
              whole(std::ceil(right) + margin + 2), whole(std::ceil(bottom) + margin + 2)};
}

namespace {

// Flattened curves stay within this distance of the true curve, in pixels
// (cairo's own default).
constexpr double flatness = 0.1;

// The mask over the part of the canvas that an extent meets: the path is
// given to cairo in device coordinates and the covered pixels are painted.
class Mask {
 public:
  Mask(Canvas& canvas, const RECT& extent) : canvas_(canvas) {
    bounds_ = intersectRect(canvas.bounds, RECT{extent.left + canvas.origin.x, extent.top + canvas.origin.y,
                                                extent.right + canvas.origin.x, extent.bottom + canvas.origin.y});
    if (emptyRect(bounds_)) return;
    surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_A1, width(), height()));
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_.reset(cairo_create(surface_.get()));
    cairo_set_antialias(cairo_.get(), CAIRO_ANTIALIAS_NONE);
    // Device coordinates to mask coordinates: the mask's (0, 0) is the
    // bounds' top left on the surface.
    cairo_translate(cairo_.get(), canvas.origin.x - bounds_.left, canvas.origin.y - bounds_.top);
  }
  bool ready() const { return cairo_ != nullptr; }
  cairo_t* cairo() const { return cairo_.get(); }
  // The mask's device rectangle widened by margin.x pixels across and
  // margin.y down.
  DeviceArea area(DevicePoint margin) const {
    return DeviceArea{static_cast<double>(bounds_.left) - canvas_.origin.x - margin.x,
                      static_cast<double>(bounds_.top) - canvas_.origin.y - margin.y,
                      static_cast<double>(bounds_.right) - canvas_.origin.x + margin.x,
                      static_cast<double>(bounds_.bottom) - canvas_.origin.y + margin.y};
  }
  // Adds points (device coordinates, near the mask) as a sub-path.
  void addPath(const std::vector<DevicePoint>& points, bool closed) const {
    if (points.empty()) return;
    cairo_move_to(cairo(), points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); i++) cairo_line_to(cairo(), points[i].x, points[i].y);
    if (closed) cairo_close_path(cairo());
  }
  // Draws every pixel the mask covers with the painter.
  void paint(Painter& painter) const {
    cairo_surface_flush(surface_.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    // A1 pixels: 32-bit words in native order, the first pixel in the
    // least significant bit on this little-endian machine.
    auto covered = [&](int x, int y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(stride) * y);
      return (row[x >> 5] >> (x & 31) & 1) != 0;
    };
    for (int y = 0; y < height(); y++) {
      int x = 0;
      while (x < width()) {
        if (!covered(x, y)) {
          x++;
          continue;
        }
        int start = x;
        while (x < width() && covered(x, y)) x++;
        int64_t deviceY = y + bounds_.top - canvas_.origin.y;
        painter.span(deviceY, start + bounds_.left - canvas_.origin.x, x + bounds_.left - canvas_.origin.x);
      }
    }
  }

 private:
  int width() const { return bounds_.right - bounds_.left; }
  int height() const { return bounds_.bottom - bounds_.top; }
  Canvas& canvas_;
  RECT bounds_{0, 0, 0, 0};
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_{nullptr, cairo_surface_destroy};
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cairo_{nullptr, cairo_destroy};
};

// The part of a closed polygon inside the area (Sutherland and Hodgman's
// clipping, one side at a time). What lies outside becomes runs along the
// area's edges, so every point inside keeps its winding number.
std::vector<DevicePoint> clipPolygon(std::vector<DevicePoint> polygon, const DeviceArea& area) {
  // Each side as the coordinate it bounds, its limit and which way is in.
  struct Side {
    bool vertical;
    double limit;
    bool below;
  };
  const Side sides[] = {
      {true, area.left, false}, {true, area.right, true}, {false, area.top, false}, {false, area.bottom, true}};
  for (const Side& side : sides) {
    if (polygon.empty()) break;
    auto value = [&](DevicePoint p) { return side.vertical ? p.x : p.y; };
    auto inside = [&](DevicePoint p) { return side.below ? value(p) <= side.limit : value(p) >= side.limit; };
    auto crossing = [&](DevicePoint a, DevicePoint b) {
      double t = (side.limit - value(a)) / (value(b) - value(a));
      return side.vertical ? DevicePoint{side.limit, a.y + (b.y - a.y) * t}
                           : DevicePoint{a.x + (b.x - a.x) * t, side.limit};
    };
    std::vector<DevicePoint> out;
    DevicePoint previous = polygon.back();
    for (DevicePoint point : polygon) {
      if (inside(point) != inside(previous)) out.push_back(crossing(previous, point));
      if (inside(point)) out.push_back(point);
      previous = point;
    }
    polygon = std::move(out);
  }
  return polygon;
}

// The part of the segment a-b inside the area as parameters 0 <= t0 <= t1
// <= 1 (Liang and Barsky's clipping); false when it misses the area.
bool clipSegment(DevicePoint a, DevicePoint b, const DeviceArea& area, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.x - area.left, area.right - a.x, a.y - area.top, area.bottom - a.y};
  for (int i = 0; i < 4; i++) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double r = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
  }
  return t0 <= t1;
}

DevicePoint along(DevicePoint a, DevicePoint b, double t) {
  return DevicePoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Steps between device points in the pen's units: through the inverse of
// the pen's matrix's linear part (the world transform is never singular);
// with no matrix the pen is in device pixels.
class PenSteps {
 public:
  explicit PenSteps(const cairo_matrix_t* penSpace) {
    if (penSpace == nullptr) return;
    const cairo_matrix_t& m = *penSpace;
    double d = m.xx * m.yy - m.xy * m.yx;
    if (d != 0) inverse_ = {m.yy / d, -m.yx / d, -m.xy / d, m.xx / d, 0, 0};
  }
  DevicePoint operator()(DevicePoint step) const {
    return DevicePoint{inverse_.xx * step.x + inverse_.xy * step.y, inverse_.yx * step.x + inverse_.yy * step.y};
  }

 private:
  cairo_matrix_t inverse_{1, 0, 0, 1, 0, 0};
};

// How far the stroke cairo is set up for reaches from its path on each
// device axis: half the pen's width through the pen's matrix, and further
// at square caps and mitre joins. A mitre reaches as far as the sharpest
// join of the path takes it, which the limit only bounds: a huge limit on
// a path without sharp joins keeps the reach small. Reaches are capped
// where cairo's coordinates end.
class PenReach {
 public:
  PenReach(cairo_t* cairo, const cairo_matrix_t* penSpace) : toPen_(penSpace) {
    double half = cairo_get_line_width(cairo) / 2;
    across_ = penSpace == nullptr ? half : half * std::hypot(penSpace->xx, penSpace->xy);
    down_ = penSpace == nullptr ? half : half * std::hypot(penSpace->yx, penSpace->yy);
    capFactor_ = cairo_get_line_cap(cairo) == CAIRO_LINE_CAP_SQUARE ? M_SQRT2 : 1;
    mitreLimit_ = cairo_get_line_join(cairo) == CAIRO_LINE_JOIN_MITER ? cairo_get_miter_limit(cairo) : 0;
  }
  // Joins no sharper than a right angle, where flattened curves meet.
  DevicePoint gentle() const { return scaled(std::max(capFactor_, std::min(mitreLimit_, M_SQRT2))); }
  // Every join of the outlines.
  DevicePoint of(const std::vector<Outline>& outlines) const {
    double factor = capFactor_;
    for (const Outline& outline : outlines) factor = std::max(factor, sharpestMitre(outline));
    return scaled(factor);
  }

 private:
  // How many half widths the longest mitre of the outline's joins reaches
  // (cairo's rule: a join of interior angle a is mitred when 1 / sin(a/2)
  // is within the limit, else bevelled).
  double sharpestMitre(const Outline& outline) const {
    const std::vector<DevicePoint>& points = outline.points;
    double longest = 1;
    if (mitreLimit_ <= 1 || points.size() < 2) return longest;
    auto join = [&](DevicePoint in, DevicePoint out) {
      double turn = in.x * out.x + in.y * out.y;
      double squared = turn > -1 ? 2 / (1 + turn) : INFINITY;
      if (squared <= mitreLimit_ * mitreLimit_) longest = std::max(longest, std::sqrt(squared));
    };
    // Unit directions of the segments in pen units; empty ones make no join.
    DevicePoint first;
    DevicePoint previous;
    bool any = false;
    size_t segments = outline.closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < segments; i++) {
      DevicePoint a = points[i];
      DevicePoint b = points[(i + 1) % points.size()];
      DevicePoint step = toPen_(DevicePoint{b.x - a.x, b.y - a.y});
      double length = std::hypot(step.x, step.y);
      if (length == 0) continue;
      step = DevicePoint{step.x / length, step.y / length};
      if (any) join(previous, step);
      if (!any) first = step;
      previous = step;
      any = true;
    }
    if (outline.closed && any) join(previous, first);
    return longest;
  }
  DevicePoint scaled(double factor) const {
    auto capped = [](double value) { return std::min(std::ceil(value), 1e6) + 1; };
    return DevicePoint{capped(across_ * factor), capped(down_ * factor)};
  }
  PenSteps toPen_;
  double across_ = 0;
  double down_ = 0;
  double capFactor_ = 1;
  double mitreLimit_ = 0;
};

// Strokes the outlines through the mask; see strokeCoverage. Dashes are
// laid out here, in doubles, and cairo strokes their on-parts without
// dashes: cairo would step through the dashes of its own 24.8 fixed-point
// path taken back through the pen's matrix, where a rounding of 1/256
// pixel becomes thousands of units under a transform that packs the pen.
class Stroker {
 public:
  Stroker(const Mask& mask, const cairo_matrix_t* penSpace, const DeviceArea& near)
      : mask_(mask), penSpace_(penSpace), near_(near) {
    std::vector<double> dashes(static_cast<size_t>(cairo_get_dash_count(mask.cairo())));
    cairo_get_dash(mask.cairo(), dashes.data(), &offset_);
    // An odd pattern repeats with on and off swapped, as cairo takes it.
    pattern_ = dashes;
    if (dashes.size() % 2 == 1) pattern_.insert(pattern_.end(), dashes.begin(), dashes.end());
    for (double length : pattern_) period_ += length;
    cairo_set_dash(mask.cairo(), nullptr, 0, 0);
  }

  void outline(const Outline& outline) {
    const std::vector<DevicePoint>& points = outline.points;
    if (points.size() < 2) return;
    auto outside = std::find_if(points.begin(), points.end(), [&](DevicePoint p) { return !near_.holds(p); });
    if (outside == points.end()) {
      if (!dashed()) {
        mask_.addPath(points, outline.closed);
      } else {
        std::vector<DevicePoint> path = points;
        if (outline.closed) path.push_back(points[0]);
        addDashes(path, 0, outline.closed);
      }
      stroke();
      return;
    }
    if (!outline.closed) {
      walk(points, 0, points.size() - 1, 0);
      return;
    }
    // A closed outline is walked from a point outside, so that no run
    // loses a join; dashes still begin at its first point.
    size_t first = static_cast<size_t>(outside - points.begin());
    size_t count = points.size();
    std::vector<DevicePoint> ring(points.begin() + first, points.end());
    ring.insert(ring.end(), points.begin(), points.begin() + first + 1);
    double before = 0;
    for (size_t i = 0; i < first; i++) before += penLength(points[i], points[i + 1]);
    if (!dashed()) {
      walk(ring, 0, count, before);
      return;
    }
    walk(ring, 0, count - first, before);
    walk(ring, count - first, count, 0);
  }

 private:
  bool dashed() const { return period_ > 0; }

  // Walks segments from..to of points (travelled: the length before from)
  // and strokes each run of them near the mask.
  void walk(const std::vector<DevicePoint>& points, size_t from, size_t to, double travelled) {
    std::vector<DevicePoint> run;
    double runStart = 0;
    auto endRun = [&] {
      if (run.empty()) return;
      if (dashed()) {
        addDashes(run, runStart, false);
      } else {
        mask_.addPath(run, false);
      }
      stroke();
      run.clear();
    };
    for (size_t i = from; i < to; i++) {
      DevicePoint a = points[i];
      DevicePoint b = points[i + 1];
      double length = penLength(a, b);
      double t0 = 0;
      double t1 = 0;
      if (!clipSegment(a, b, near_, t0, t1)) {
        endRun();
      } else {
        if (t0 > 0 || run.empty()) {
          endRun();
          runStart = travelled + t0 * length;
          run.push_back(along(a, b, t0));
        }
        run.push_back(along(a, b, t1));
        if (dashed()) rasterWork().dashedLength += (t1 - t0) * length;
        if (t1 < 1) endRun();
      }
      travelled += length;
    }
    endRun();
  }

  // Adds the on-parts of the dashes along the points as sub-paths, the
  // pattern begun at length start (pen units) before the first point. The
  // parts of a closed path that are on at its end and its start are one,
  // as cairo joins them.
  void addDashes(const std::vector<DevicePoint>& points, double start, bool closed) {
    // Where in the pattern the path begins, as cairo finds it.
    double at = std::fmod(offset_ + start, period_);
    size_t dash = 0;
    while (at > 0 && at >= pattern_[dash]) {
      at -= pattern_[dash];
      dash = (dash + 1) % pattern_.size();
    }
    double left = pattern_[dash] - at;
    bool startsOn = dash % 2 == 0;
    std::vector<DevicePoint> piece;
    std::vector<DevicePoint> firstPiece;
    bool firstOpen = startsOn;
    auto endPiece = [&] {
      if (firstOpen) {
        firstPiece = std::move(piece);
        firstOpen = false;
      } else if (!piece.empty()) {
        mask_.addPath(piece, false);
      }
      piece.clear();
    };
    for (size_t i = 0; i + 1 < points.size(); i++) {
      DevicePoint a = points[i];
      DevicePoint b = points[i + 1];
      double length = penLength(a, b);
      double done = 0;
      for (;;) {
        bool on = dash % 2 == 0;
        double step = std::min(left, length - done);
        if (on && piece.empty()) piece.push_back(along(a, b, length > 0 ? done / length : 0));
        done += step;
        left -= step;
        if (on) piece.push_back(along(a, b, length > 0 ? done / length : 1));
        if (left > 0) break;
        // The dash ends here: the next begins.
        rasterWork().dashes++;
        if (on) endPiece();
        dash = (dash + 1) % pattern_.size();
        left = pattern_[dash];
        if (done >= length && left > 0) break;
      }
    }
    // Still on at the end: a closed path that began on continues into its
    // first part, or is on all round.
    bool endsOn = dash % 2 == 0 && !piece.empty();
    if (closed && endsOn && firstOpen) {
      mask_.addPath(piece, true);
      return;
    }
    if (closed && endsOn && startsOn) {
      piece.insert(piece.end(), firstPiece.begin(), firstPiece.end());
      firstPiece.clear();
    }
    if (!firstPiece.empty()) mask_.addPath(firstPiece, false);
    if (!piece.empty()) mask_.addPath(piece, false);
  }

  // Strokes the current path.
  void stroke() {
    cairo_t* cairo = mask_.cairo();
    cairo_save(cairo);
    if (penSpace_ != nullptr) cairo_transform(cairo, penSpace_);
    cairo_stroke(cairo);
    cairo_restore(cairo);
  }

  double penLength(DevicePoint a, DevicePoint b) const {
    DevicePoint step = toPen_(DevicePoint{b.x - a.x, b.y - a.y});
    return std::hypot(step.x, step.y);
  }

  const Mask& mask_;
  const cairo_matrix_t* penSpace_;
  DeviceArea near_;
  std::vector<double> pattern_;
  double period_ = 0;
  double offset_ = 0;
  PenSteps toPen_{penSpace_};
};

}  // namespace

bool DeviceArea::meets(std::initializer_list<DevicePoint> points) const {
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (DevicePoint p : points) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  return maxX >= left && minX <= right && maxY >= top && minY <= bottom;
}

DevicePoint ShapePath::toDevice(double x, double y) const {
  const cairo_matrix_t& m = matrix_;
  return DevicePoint{m.xx * x + m.xy * y + m.x0, m.yx * x + m.yy * y + m.y0};
}

void ShapePath::add(DevicePoint p, bool start) {
  if (start || !open_) {
    outlines_.push_back(Outline{});
    open_ = true;
  }
  outlines_.back().points.push_back(p);
}

void ShapePath::moveTo(double x, double y) { add(toDevice(x, y), true); }

void ShapePath::lineTo(double x, double y) { add(toDevice(x, y), false); }

void ShapePath::close() {
  if (open_) outlines_.back().closed = true;
  open_ = false;
}

void ShapePath::rectangle(double left, double top, double right, double bottom) {
  moveTo(left, top);
  lineTo(right, top);
  lineTo(right, bottom);
  lineTo(left, bottom);
  close();
}

void ShapePath::arc(double cx, double cy, double rx, double ry, double from, double to, bool clockwise) {
  // As cairo: the end moves by whole turns until it lies beyond the start.
  constexpr double turn = 2 * M_PI;
  if (clockwise && to < from) to += std::ceil((from - to) / turn) * turn;
  if (!clockwise && to > from) to -= std::ceil((to - from) / turn) * turn;
  add(toDevice(cx + rx * std::cos(from), cy + ry * std::sin(from)), false);
  double stretch =
      std::max(std::fabs(matrix_.xx) + std::fabs(matrix_.xy), std::fabs(matrix_.yx) + std::fabs(matrix_.yy));
  double scale = stretch * std::max(std::fabs(rx), std::fabs(ry));
  int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(to - from) / (M_PI / 2))));
  for (int i = 0; i < pieces; i++) {
    double t0 = from + (to - from) * i / pieces;
    double t1 = i + 1 == pieces ? to : from + (to - from) * (i + 1) / pieces;
    flatten(cx, cy, rx, ry, t0, t1, scale, 0);
  }
}

void ShapePath::flatten(double cx, double cy, double rx, double ry, double t0, double t1, double scale, int depth) {
  auto on = [&](double t, double radius) {
    return toDevice(cx + rx * radius * std::cos(t), cy + ry * radius * std::sin(t));
  };
  double half = (t1 - t0) / 2;
  // The chord of an arc of angle 2h lies within scale * (1 - cos h) of it;
  // the arc lies within the triangle of its ends and its end tangents'
  // meeting point. A chord too far out or away from the area serves.
  double sagitta = scale * 2 * std::pow(std::sin(half / 2), 2);
  constexpr int deepest = 60;
  if (depth < deepest && sagitta > flatness && near_.meets({on(t0, 1), on(t1, 1), on(t0 + half, 1 / std::cos(half))})) {
    flatten(cx, cy, rx, ry, t0, t0 + half, scale, depth + 1);
    flatten(cx, cy, rx, ry, t0 + half, t1, scale, depth + 1);
    return;
  }
  add(on(t1, 1), false);
}

void fillCoverage(Canvas& canvas, Painter& painter, const RECT& extent, const cairo_matrix_t& matrix,
                  cairo_fill_rule_t rule, const ShapeBuilder& build) {
  Mask mask(canvas, extent);
  if (!mask.ready()) return;
  DeviceArea near = mask.area(DevicePoint{2, 2});
  ShapePath path(matrix, near);
  build(path);
  for (const Outline& outline : path.outlines()) mask.addPath(clipPolygon(outline.points, near), true);
  cairo_set_fill_rule(mask.cairo(), rule);
  cairo_fill(mask.cairo());
  mask.paint(painter);
}

void strokeCoverage(Canvas& canvas, Painter& painter, const RECT& extent, const cairo_matrix_t& matrix,
                    bool logicalPen, const std::function<void(cairo_t*)>& pen, const ShapeBuilder& build) {
  Mask mask(canvas, extent);
  if (!mask.ready()) return;
  pen(mask.cairo());
  const cairo_matrix_t* penSpace = logicalPen ? &matrix : nullptr;
  PenReach reach(mask.cairo(), penSpace);
  auto near = [&](DevicePoint margin) { return mask.area(DevicePoint{margin.x + 2, margin.y + 2}); };
  ShapePath path(matrix, near(reach.gentle()));
  build(path);
  Stroker stroker(mask, penSpace, near(reach.of(path.outlines())));
  for (const Outline& outline : path.outlines()) stroker.outline(outline);
  mask.paint(painter);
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

cairo_matrix_t deviceMatrix(const DeviceContext& context, double shift) {
  XFORM m = context.worldTransform();
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m.eM11, m.eM12, m.eM21, m.eM22, m.eDx + context.viewportOrigin.x + shift,
                    m.eDy + context.viewportOrigin.y + shift);
  return matrix;
}

}  // namespace win32::gdi
