// Block transfers. The ROP3 code's high word is the truth table over the
// pattern (the selected brush), the source and the destination; all 256
// are supported. The source is converted to the destination's format first:
// colour to monochrome gives 1 where the pixel equals the source context's
// background colour; monochrome to colour gives the destination context's
// text colour for 0 and its background colour for 1; colour into a palette
// takes the nearest entry. The operation then works on the destination's
// pixel values. Source rectangles are clipped to the source surface, the
// destination to its surface and clip region. Source and destination may be
// the same surface (the copy behaves as if read whole first). Only the
// source pixels that the visible destination samples are read. With a world
// transform other than a translation, the destination rectangle is the
// bounding box of the transformed one.
#pragma once
#include "win32/gdi/gdi_types.h"

// A ROP that uses no source needs no source context (null).
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
// Nearest-pixel scaling. A negative width or height mirrors; the rectangle
// then runs back from x (or y) included, so (w - 1, 0, -w, h) mirrors a
// w-wide area onto itself.
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
// A ROP of pattern and destination only (PATCOPY, PATINVERT, DSTINVERT,
// BLACKNESS, WHITENESS, ...).
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
