#include "gui/drawing/geometry_natives.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "natives/array_natives.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/numeric_conversions.h"
#include "vm/heap/heap.h"

namespace ixo {

namespace {

int32_t intArgument(uint32_t word) { return static_cast<int32_t>(word); }

// A checked point list: the x of point k at xs[k * step], its y at
// ys[k * step]. The pointers stay valid while nothing is allocated.
struct PointList {
  int32_t* xs = nullptr;
  int32_t* ys = nullptr;
  int32_t step = 1;
  int32_t count = 0;

  int32_t& x(int32_t k) const { return xs[static_cast<ptrdiff_t>(k) * step]; }
  int32_t& y(int32_t k) const { return ys[static_cast<ptrdiff_t>(k) * step]; }
};

// The list given by the five arguments at args; false after raising.
bool openPointList(const uint32_t* args, PointList& list) {
  uint32_t xArray = args[0], yArray = args[1];
  int32_t xStart = intArgument(args[2]), yStart = intArgument(args[3]);
  list.count = intArgument(args[4]);
  bool interleaved =
      yArray == 0 || (yArray == xArray && (int64_t{yStart} == xStart || int64_t{yStart} == int64_t{xStart} + 1));
  if (interleaved) {
    list.xs = checkedElements<int32_t>(xArray, kTypeInt, xStart, int64_t{2} * list.count);
    if (list.xs == nullptr) return false;
    list.ys = list.xs + 1;
    list.step = 2;
    return true;
  }
  list.xs = checkedElements<int32_t>(xArray, kTypeInt, xStart, list.count);
  list.ys = list.xs == nullptr ? nullptr : checkedElements<int32_t>(yArray, kTypeInt, yStart, list.count);
  return list.ys != nullptr;
}

// (point list, m00, m10, m01, m11, m02, m12): x' = m00 x + m01 y + m02 and
// y' = m10 x + m11 y + m12 in place, in the language's wrapping int
// arithmetic.
uint32_t nativeTransformPoints(uint32_t* args) {
  PointList list;
  if (!openPointList(args, list)) return 0;
  const uint32_t* m = args + 5;
  for (int32_t k = 0; k < list.count; ++k) {
    auto x = static_cast<uint32_t>(list.x(k)), y = static_cast<uint32_t>(list.y(k));
    list.x(k) = static_cast<int32_t>(m[0] * x + m[2] * y + m[4]);
    list.y(k) = static_cast<int32_t>(m[1] * x + m[3] * y + m[5]);
  }
  return 0;
}

// (point list) -> the number of points kept. Compacts the list in place:
// each run starts with an anchor that is written; the point after it fixes
// the run's step (difference from the anchor); points continuing that step
// are skipped; a point breaking it writes the previous point (the run's
// end) and itself as the next anchor. The last point is always written.
// Points are read before anything is written over them, and the write index
// never passes the read index.
uint32_t nativeSimplifyPolyline(uint32_t* args) {
  PointList list;
  if (!openPointList(args, list)) return 0;
  enum class State { kAnchor, kStep, kRun } state = State::kAnchor;
  int32_t written = 0, previousX = 0, previousY = 0, stepX = 0, stepY = 0;
  auto write = [&](int32_t x, int32_t y) {
    list.x(written) = x;
    list.y(written) = y;
    ++written;
  };
  for (int32_t k = 0; k < list.count; ++k) {
    int32_t x = list.x(k), y = list.y(k);
    bool last = k == list.count - 1;
    // The steps wrap as int arithmetic does, so no difference overflows.
    int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(previousX));
    int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(previousY));
    if (state == State::kAnchor) {
      write(x, y);
      state = State::kStep;
    } else if (state == State::kStep) {
      stepX = dx, stepY = dy;
      state = State::kRun;
      if (last) write(x, y);
    } else if (dx == stepX && dy == stepY) {
      if (last) write(x, y);
    } else {
      write(previousX, previousY);
      write(x, y);
      state = State::kStep;
    }
    previousX = x, previousY = y;
  }
  return static_cast<uint32_t>(written);
}

// Doubles are copied in and out: array bodies are aligned to 4 bytes only.
double loadDouble(const uint8_t* elements, int64_t i) {
  double value;
  std::memcpy(&value, elements + i * sizeof value, sizeof value);
  return value;
}
void storeDouble(uint8_t* elements, int64_t i, double value) {
  std::memcpy(elements + i * sizeof value, &value, sizeof value);
}

// (quadratic table, cubic table, n): n steps of t from 0 by 1/n, three
// quadratic and four cubic Bernstein weights each. Nothing for n <= 0.
uint32_t nativeBezierBasis(uint32_t* args) {
  int32_t steps = intArgument(args[2]);
  if (steps <= 0) return 0;
  uint8_t* quadratic = checkedRange(args[0], kTypeDouble, 0, int64_t{3} * steps);
  uint8_t* cubic = quadratic == nullptr ? nullptr : checkedRange(args[1], kTypeDouble, 0, int64_t{4} * steps);
  if (cubic == nullptr) return 0;
  double t = 0, dt = 1.0 / steps;
  for (int64_t i = 0; i < steps; ++i, t += dt) {
    double u = 1 - t;
    storeDouble(quadratic, 3 * i, u * u);
    storeDouble(quadratic, 3 * i + 1, 2 * t * u);
    storeDouble(quadratic, 3 * i + 2, t * t);
    storeDouble(cubic, 4 * i, u * u * u);
    storeDouble(cubic, 4 * i + 1, 3 * t * u * u);
    storeDouble(cubic, 4 * i + 2, 3 * t * t * u);
    storeDouble(cubic, 4 * i + 3, t * t * t);
  }
  return 0;
}

constexpr int32_t kCubicCurve = 0x40000000;

// The int output of a flattened curve, written while keeping it free of
// redundant points. Points before the output start (an earlier piece of the
// same path) count as the points before.
class IntPolyline {
 public:
  IntPolyline(int32_t* xs, int32_t* ys, int32_t start) : xs_(xs), ys_(ys), start_(start) {}

  void add(int32_t x, int32_t y) {
    if (has(1) && xs_[kept_ - 1] == x && ys_[kept_ - 1] == y) return;
    if (has(2) && ys_[kept_ - 2] == y && ys_[kept_ - 1] == y) {
      xs_[kept_ - 1] = x;
      return;
    }
    if (has(2) && xs_[kept_ - 2] == x && xs_[kept_ - 1] == x) {
      ys_[kept_ - 1] = y;
      return;
    }
    xs_[kept_] = x;
    ys_[kept_] = y;
    ++kept_;
  }
  int32_t kept() const { return kept_; }

 private:
  // Whether the output holds n points before the next one.
  bool has(int32_t n) const { return int64_t{start_} + kept_ >= n; }

  int32_t* xs_;
  int32_t* ys_;
  int32_t start_;
  int32_t kept_ = 0;
};

// The double table of weights of a flattening: its elements and length
// (after the type check), or null after raising.
const uint8_t* weightTable(uint32_t table, int32_t& length) {
  const uint8_t* elements = checkedRange(table, kTypeDouble, 0, 0);
  if (elements != nullptr) length = arrayHeader(checkedObjectBody(table))->length;
  return elements;
}

// (weight table, float[] control points, x out, y out, output start, flags,
// steps) -> the points kept. Flag 0x40000000: a cubic curve (four control
// points), else quadratic (three); a negative flags value: int outputs, else
// float. Step k takes the weights at k * (table length / weights per step
// / steps). A missing x output writes nothing and answers the steps. A
// table too short for one set of weights per step, and steps <= 0, are
// refused (nothing written, 0 or a raise): the stride would be 0.
uint32_t nativeFlattenCurve(uint32_t* args) {
  int32_t start = intArgument(args[4]), flags = intArgument(args[5]), steps = intArgument(args[6]);
  if (steps <= 0) return 0;
  if (args[2] == 0) return static_cast<uint32_t>(steps);
  int32_t weights = (flags & kCubicCurve) != 0 ? 4 : 3;
  int32_t tableLength = 0;
  const uint8_t* table = weightTable(args[0], tableLength);
  if (table == nullptr) return 0;
  int64_t stride = int64_t{tableLength} / weights / steps;
  if (stride == 0) return raiseWithoutMessage(kArrayIndexOutOfBoundsException);
  const float* control = checkedElements<float>(args[1], kTypeFloat, 0, int64_t{2} * weights);
  if (control == nullptr) return 0;
  bool intOutput = flags < 0;
  uint32_t outputType = intOutput ? kTypeInt : kTypeFloat;
  uint8_t* xOut = checkedRange(args[2], outputType, start, steps);
  uint8_t* yOut = xOut == nullptr ? nullptr : checkedRange(args[3], outputType, start, steps);
  if (yOut == nullptr) return 0;
  IntPolyline polyline(reinterpret_cast<int32_t*>(xOut), reinterpret_cast<int32_t*>(yOut), start);
  for (int64_t k = 0; k < steps; ++k) {
    double x = 0, y = 0;
    for (int32_t j = 0; j < weights; ++j) {
      double weight = loadDouble(table, k * stride * weights + j);
      x += weight * control[2 * j];
      y += weight * control[2 * j + 1];
    }
    if (intOutput) {
      polyline.add(saturatingCast<int32_t>(x), saturatingCast<int32_t>(y));
    } else {
      reinterpret_cast<float*>(xOut)[k] = static_cast<float>(x);
      reinterpret_cast<float*>(yOut)[k] = static_cast<float>(y);
    }
  }
  return static_cast<uint32_t>(intOutput ? polyline.kept() : steps);
}

// A polygon's vertices, checked: count entries of each array from 0.
struct Polygon {
  const int32_t* xs = nullptr;
  const int32_t* ys = nullptr;
  int32_t count = 0;

  int32_t next(int32_t i) const { return i + 1 == count ? 0 : i + 1; }
};

// Opens the polygon of (xs, ys, count) at args; false after raising.
bool openPolygon(const uint32_t* args, Polygon& polygon) {
  polygon.count = intArgument(args[2]);
  polygon.xs = checkedElements<const int32_t>(args[0], kTypeInt, 0, polygon.count);
  polygon.ys = polygon.xs == nullptr ? nullptr : checkedElements<const int32_t>(args[1], kTypeInt, 0, polygon.count);
  return polygon.ys != nullptr;
}

// Even-odd rule: edges whose y range holds py (min <= py < max) cross the
// horizontal through the point at an integer x; those at or right of px
// are counted. The product of two 33-bit differences can pass 64 bits, so
// it is taken in 128; the quotient is no larger than x1 - x0.
bool pointInPolygon(const Polygon& polygon, int64_t px, int64_t py) {
  bool inside = false;
  for (int32_t i = 0; i < polygon.count; ++i) {
    int64_t x0 = polygon.xs[i], y0 = polygon.ys[i];
    int64_t x1 = polygon.xs[polygon.next(i)], y1 = polygon.ys[polygon.next(i)];
    if (py < std::min(y0, y1) || py >= std::max(y0, y1)) continue;
    int64_t crossing = x0 + static_cast<int64_t>(static_cast<__int128>(py - y0) * (x1 - x0) / (y1 - y0));
    if (crossing >= px) inside = !inside;
  }
  return inside;
}

struct Point {
  int64_t x, y;
  bool operator==(const Point&) const = default;
};

bool rangesOverlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return std::max(std::min(a0, a1), std::min(b0, b1)) <= std::min(std::max(a0, a1), std::max(b0, b1));
}
bool between(double v, int64_t a, int64_t b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Whether segment s (not vertical) meets the vertical segment v.
bool meetsVertical(Point v0, Point v1, Point s0, Point s1) {
  if (!between(static_cast<double>(v0.x), s0.x, s1.x)) return false;
  double slope = static_cast<double>(s1.y - s0.y) / static_cast<double>(s1.x - s0.x);
  return between(static_cast<double>(s0.y) + slope * static_cast<double>(v0.x - s0.x), v0.y, v1.y);
}

// Whether two segments with integer end points meet (slopes in double).
bool segmentsIntersect(Point a0, Point a1, Point b0, Point b1) {
  if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1) return true;
  bool aVertical = a0.x == a1.x, bVertical = b0.x == b1.x;
  if (aVertical && bVertical) return a0.x == b0.x && rangesOverlap(a0.y, a1.y, b0.y, b1.y);
  if (aVertical) return meetsVertical(a0, a1, b0, b1);
  if (bVertical) return meetsVertical(b0, b1, a0, a1);
  double slopeA = static_cast<double>(a1.y - a0.y) / static_cast<double>(a1.x - a0.x);
  double slopeB = static_cast<double>(b1.y - b0.y) / static_cast<double>(b1.x - b0.x);
  double interceptA = static_cast<double>(a0.y) - slopeA * static_cast<double>(a0.x);
  double interceptB = static_cast<double>(b0.y) - slopeB * static_cast<double>(b0.x);
  if (slopeA != slopeB) {
    double x = (interceptB - interceptA) / (slopeA - slopeB);
    return between(x, a0.x, a1.x) && between(x, b0.x, b1.x);
  }
  // On one line (neither is vertical here) the segments meet when their x
  // ranges overlap. Their y ranges are no test: on a horizontal line they
  // always overlap, however far apart the segments lie.
  return interceptA == interceptB && rangesOverlap(a0.x, a1.x, b0.x, b1.x);
}

Point vertex(const Polygon& polygon, int32_t i) { return {polygon.xs[i], polygon.ys[i]}; }

bool anyVertexInside(const Polygon& vertices, const Polygon& area) {
  for (int32_t i = 0; i < vertices.count; ++i) {
    if (pointInPolygon(area, vertices.xs[i], vertices.ys[i])) return true;
  }
  return false;
}

bool polygonsIntersect(const Polygon& a, const Polygon& b) {
  if (anyVertexInside(a, b) || anyVertexInside(b, a)) return true;
  for (int32_t i = 0; i < a.count; ++i) {
    for (int32_t j = 0; j < b.count; ++j) {
      if (segmentsIntersect(vertex(a, i), vertex(a, a.next(i)), vertex(b, j), vertex(b, b.next(j)))) return true;
    }
  }
  return false;
}

// (xs, ys, count, px, py) -> whether the point is inside, even-odd.
uint32_t nativePointInPolygon(uint32_t* args) {
  Polygon polygon;
  if (!openPolygon(args, polygon)) return 0;
  return pointInPolygon(polygon, intArgument(args[3]), intArgument(args[4])) ? 1 : 0;
}

// (xs, ys, count of A, xs, ys, count of B) -> whether they intersect.
uint32_t nativePolygonsIntersect(uint32_t* args) {
  Polygon a, b;
  if (!openPolygon(args, a) || !openPolygon(args + 3, b)) return 0;
  return polygonsIntersect(a, b) ? 1 : 0;
}

constexpr NativeMethodEntry kGeometryNatives[] = {
    {0x204c2d24, nativeTransformPoints, "([I[IIIIIIIIII)V", kStaticNative},
    {0x204cb55e, nativeSimplifyPolyline, "([I[IIII)I", kStaticNative},
    {0x204cb01d, nativeBezierBasis, "([D[DI)V", kStaticNative},
    {0x204c10c3, nativeFlattenCurve, "([D[FLjava/lang/Object;Ljava/lang/Object;III)I", kStaticNative},
    {0x590eb214, nativePointInPolygon, "([I[IIII)Z", kStaticNative},
    {0x590e9e1d, nativePolygonsIntersect, "([I[II[I[II)Z", kStaticNative},
};

}  // namespace

NativeRows geometryNatives() { return kGeometryNatives; }

}  // namespace ixo
