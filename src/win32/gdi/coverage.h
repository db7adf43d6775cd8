// Coverage masks from cairo: a path is filled or stroked on a one-bit
// surface with antialiasing off, and the pixels it covers are then drawn by
// our own spans. cairo samples each pixel at its centre, so a path along
// whole coordinates covers the pixels GDI's fill rules give.
#pragma once
#include <cairo.h>

#include <functional>

#include "win32/gdi/raster.h"

namespace win32::gdi {

// draw builds a path and fills or strokes it (in device coordinates of the
// context: the cairo context arrives with antialiasing off and a matrix that
// maps them onto the mask); every covered pixel inside the canvas's bounds
// and the extent (device coordinates, what the path can reach) is drawn with
// the painter.
void paintCoverage(Canvas& canvas, Painter& painter, const RECT& extent, const std::function<void(cairo_t*)>& draw);
// The device rectangle that logical points reach, widened by margin pixels.
RECT deviceExtent(const DeviceContext& context, const POINT* points, int count, int margin);

// Sets a pen's stroke parameters: width, cap, join, miter limit and
// dashes (for geometric pens, scaled by the width).
void applyPenToCairo(cairo_t* cairo, const Pen& pen, double width, FLOAT miterLimit);

// cairo_stroke of the current path, except that a dashed path reaching
// past the mask (beyond reach, in user units: what the pen's width and
// joins add) is flattened and only its runs of segments near the mask are
// stroked, each with the dash offset of the length before it. cairo would
// otherwise walk every dash of the whole path: billions for a dotted
// ellipse of a huge radius.
void strokeNearMask(cairo_t* cairo, double reach);

// The context's world transform followed by the viewport origin, and an
// extra shift (0.5 puts whole coordinates on pixel centres, for strokes).
cairo_matrix_t deviceMatrix(const DeviceContext& context, double shift);

}  // namespace win32::gdi
