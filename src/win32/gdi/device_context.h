// Device contexts and their state. A context draws into one surface: a
// memory context into the bitmap selected into it (a 1 x 1 monochrome
// bitmap until another is selected), a window context (GetDC, BeginPaint,
// GetWindowDC) into the window's backing store under the store's lock, from
// any thread, and the display context into nothing (it answers metrics and
// is a reference for compatible contexts and bitmaps).
//
// Coordinates go through the world transform (GM_ADVANCED only), then the
// viewport origin is added; the clip region is in device coordinates. A
// context is used by one thread at a time; its objects may be shared.
// Every call fails cleanly on a stale or forged context.
#pragma once
#include "win32/gdi/gdi_types.h"

// A memory context compatible with dc (null: the display).
HDC CreateCompatibleDC(HDC dc);
// "DISPLAY" (case ignored) is the display context; other drivers fail with
// ERROR_INVALID_PARAMETER.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* mode);
// Deletes a memory or display context (window contexts use ReleaseDC);
// the objects selected into it are released, not deleted.
BOOL DeleteDC(HDC dc);

// LOGPIXELSX and LOGPIXELSY 96; BITSPIXEL 32 (a memory context: its
// bitmap's bits), PLANES 1, HORZRES and VERTRES the screen's size (the
// bitmap's for a memory context), NUMCOLORS -1, SIZEPALETTE 0, TECHNOLOGY
// DT_RASDISPLAY; 0 for another index or a stale context.
int GetDeviceCaps(HDC dc, int index);

// Each Set answers the previous value, or 0 (CLR_INVALID for colours) when
// the context is bad or the value unknown.
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
// ALTERNATE or WINDING, for Polygon.
int SetPolyFillMode(HDC dc, int mode);
// Kept and answered; StretchBlt always samples nearest pixels.
int SetStretchBltMode(HDC dc, int mode);

// GM_COMPATIBLE ignores the world transform; GM_ADVANCED applies it. Going
// back to GM_COMPATIBLE needs the identity transform set first (else 0),
// as Win32 asks.
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
// Fails (FALSE) in GM_COMPATIBLE, for a transform that cannot be inverted,
// or for one with a value that is not finite.
BOOL SetWorldTransform(HDC dc, const XFORM* transform);
BOOL GetWorldTransform(HDC dc, XFORM* transform);
// Device offset added after the world transform.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
// The limit of miter length to pen width for PS_JOIN_MITER; values below 1
// fail.
BOOL SetMiterLimit(HDC dc, FLOAT limit, FLOAT* previous);
BOOL GetMiterLimit(HDC dc, FLOAT* limit);

// Copies the region as the clip region (device coordinates, within the
// surface); null removes the clip. Answers the region kind, or
// ERROR_REGION.
int SelectClipRgn(HDC dc, HRGN region);
// The clip box in logical coordinates (the surface when nothing clips);
// its kind as for regions.
int GetClipBox(HDC dc, RECT* rect);

// Drawing is done when each call returns; kept for programs that flush.
BOOL GdiFlush();
