// Coverage masks from cairo: a path is filled or stroked on a one-bit
// surface with antialiasing off, and the pixels it covers are then drawn by
// our own spans. cairo samples each pixel at its centre, so a path along
// whole coordinates covers the pixels GDI's fill rules give.
//
// cairo holds path coordinates in 24.8 fixed point, which wraps beyond
// 2^23 pixels, while shapes reach to 2^31 and further under a transform.
// Shapes are therefore built here in doubles, in device coordinates, and
// only their parts that can reach the mask are handed to cairo.
#pragma once
#include <cairo.h>

#include <functional>
#include <vector>

#include "win32/gdi/raster.h"

namespace win32::gdi {

// A device rectangle of doubles.
struct DeviceArea {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool holds(DevicePoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
  // Whether the bounding box of the points meets the area.
  bool meets(std::initializer_list<DevicePoint> points) const;
};

// One sub-path: its points in device coordinates, and whether it closes.
struct Outline {
  std::vector<DevicePoint> points;
  bool closed = false;
};

// A shape given in logical coordinates, kept in device coordinates. Curves
// are flattened to within a tenth of a pixel where they come near the area
// that can show; elsewhere coarse chords that stay away from it do.
class ShapePath {
 public:
  ShapePath(const cairo_matrix_t& matrix, const DeviceArea& near) : matrix_(matrix), near_(near) {}
  // Starts a sub-path.
  void moveTo(double x, double y);
  // A line from the current point (or, without one, a new sub-path).
  void lineTo(double x, double y);
  // Closes the current sub-path.
  void close();
  void rectangle(double left, double top, double right, double bottom);
  // The part of the ellipse of centre (cx, cy) and radii rx, ry from angle
  // from to angle to (radians, towards +y from +x), increasing when
  // clockwise is set and decreasing otherwise, as cairo_arc and
  // cairo_arc_negative go; joined to the current point by a line.
  void arc(double cx, double cy, double rx, double ry, double from, double to, bool clockwise);
  const std::vector<Outline>& outlines() const { return outlines_; }

 private:
  DevicePoint toDevice(double x, double y) const;
  void add(DevicePoint p, bool start);
  // Flattens the arc from angle t0 to t1 (at most a quarter turn) of the
  // ellipse, its start already added.
  void flatten(double cx, double cy, double rx, double ry, double t0, double t1, double scale, int depth);
  cairo_matrix_t matrix_;
  DeviceArea near_;
  std::vector<Outline> outlines_;
  bool open_ = false;
};
using ShapeBuilder = std::function<void(ShapePath&)>;

// Fills the shape the builder makes (logical coordinates, mapped to device
// ones by matrix) by the rule: every covered pixel inside the canvas's
// bounds and the extent (device coordinates, what the shape can reach) is
// drawn with the painter.
void fillCoverage(Canvas& canvas, Painter& painter, const RECT& extent, const cairo_matrix_t& matrix,
                  cairo_fill_rule_t rule, const ShapeBuilder& build);
// Strokes the shape's outlines as fillCoverage fills them. pen sets the
// stroke's width, caps, joins and dashes; with logicalPen they are in
// logical units (the matrix stretches the pen), else in device pixels.
// The stroke's reach from its path on each device axis follows from the
// pen, its matrix and the path's sharpest mitre (never from the mitre
// limit alone): an outline that passes beyond it is stroked only along its
// runs of segments within reach of the mask, each with the dash offset of
// the length before it, so that a dashed outline of a huge radius, or
// under a transform that packs its dashes tight, costs what can show.
void strokeCoverage(Canvas& canvas, Painter& painter, const RECT& extent, const cairo_matrix_t& matrix,
                    bool logicalPen, const std::function<void(cairo_t*)>& pen, const ShapeBuilder& build);
// The device rectangle that logical points reach, widened by margin pixels.
RECT deviceExtent(const DeviceContext& context, const POINT* points, int count, int margin);

// Sets a pen's stroke parameters: width, cap, join, miter limit and
// dashes (for geometric pens, scaled by the width).
void applyPenToCairo(cairo_t* cairo, const Pen& pen, double width, FLOAT miterLimit);

// The context's world transform followed by the viewport origin, and an
// extra shift (0.5 puts whole coordinates on pixel centres, for strokes).
cairo_matrix_t deviceMatrix(const DeviceContext& context, double shift);

}  // namespace win32::gdi
