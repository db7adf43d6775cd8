// Lines and shapes. Outlines are drawn with the selected pen and interiors
// with the selected brush, each mixed with the destination by the ROP2
// mode. One-pixel pens draw by Bresenham's rule and never draw a line's
// last point. Rectangle, Ellipse, RoundRect and FillRect exclude the right
// and bottom edges; with the null pen the interior of Rectangle, Ellipse
// and RoundRect is one pixel smaller still (right - 1, bottom - 1), as in
// Win32. Polygons fill by the context's fill mode. Nothing is antialiased.
#pragma once
#include "win32/gdi/gdi_types.h"

// The current position, which LineTo draws from and moves.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
// Connected lines through count points (at least 2); the last point of the
// whole line is not drawn, inner points once.
BOOL Polyline(HDC dc, const POINT* points, int count);
// A closed outline with interior (at least 2 points).
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Rounded corners of the given ellipse width and height.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
// The part of the ellipse in the box from the ray to (xStart, yStart) going
// counter-clockwise to the ray to (xEnd, yEnd); drawn with the pen only.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// Fills with the brush (copying, whatever the ROP2 mode) and no outline.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Sets a pixel to the nearest colour the surface holds and answers it;
// CLR_INVALID outside the surface or clip.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the surface.
COLORREF GetPixel(HDC dc, int x, int y);
// Three-dimensional borders (BDR_* kinds, BF_* sides; BF_MIDDLE fills the
// inside; BF_FLAT and BF_MONO draw flat) in the system colours. rect is not
// changed.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
