// Drawing objects: pens, brushes, clip regions, and selecting objects into
// device contexts. Every object is a handle of the window system's table; a
// stale or forged handle fails cleanly (null, FALSE or 0 with
// ERROR_INVALID_HANDLE). An object stays alive while a device context has
// it selected, even after DeleteObject freed its handle. Stock objects are
// never deleted (DeleteObject answers TRUE and keeps them).
#pragma once
#include "win32/gdi/gdi_types.h"

// Pens wider than this are refused, so no stroke can reach far.
constexpr int maxPenWidth = 4096;

// A cosmetic pen: PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT or
// PS_NULL, drawn width pixels wide (0 and 1 both give a one-pixel line);
// dashes are drawn only by one-pixel pens, as Win32 does. A negative width
// or an unknown style fails with ERROR_INVALID_PARAMETER; wider than one
// pixel it draws solid.
HPEN CreatePen(int style, int width, COLORREF color);
// A pen with an end cap, a join and a type (PS_COSMETIC must be 1 wide;
// PS_GEOMETRIC any width, drawn through the world transform). The brush must
// be BS_SOLID (its colour is the pen's) or BS_NULL (a null pen). PS_USERSTYLE
// takes styleCount (1 to 16) dash lengths from styles; other styles ignore
// them. Anything else fails with ERROR_INVALID_PARAMETER.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);

HBRUSH CreateSolidBrush(COLORREF color);
// BS_SOLID and BS_NULL; other styles fail with ERROR_INVALID_PARAMETER.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// Clip regions are rectangles (the regions these programs make are); the
// corners are put in order.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// The bounding rectangle; NULLREGION, SIMPLEREGION, or ERROR_REGION for a
// bad handle.
int GetRgnBox(HRGN region, RECT* rect);

// Selects a pen, brush, font or bitmap and returns the object it replaces;
// a bitmap only into a memory context, and into one context at a time (a
// bitmap selected elsewhere, or of another format than the context allows,
// fails). Null on failure. A region is copied as the clip region
// (SelectClipRgn) and the result is the region kind.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Frees the handle. A bitmap selected into a context is refused (FALSE).
BOOL DeleteObject(HGDIOBJ object);
// Fills a LOGPEN (or EXTLOGPEN for ExtCreatePen's pens), LOGBRUSH, LOGFONTW
// or BITMAP; with a null buffer answers the size needed. 0 for a bad handle
// or a buffer too small.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
// OBJ_PEN, OBJ_EXTPEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_DC,
// OBJ_MEMDC, or 0.
DWORD GetObjectType(HGDIOBJ object);
// The object of a kind (OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP) selected
// into a context.
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
// Stock pens, brushes and fonts (and DEFAULT_PALETTE); null for an unknown
// index.
HGDIOBJ GetStockObject(int index);
// The colours of the screen elements DrawEdge and the window system use.
DWORD GetSysColor(int index);
