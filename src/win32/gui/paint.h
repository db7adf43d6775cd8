// Update areas, painting and device contexts of windows. A window's update
// area is kept as one rectangle, the union of what was invalidated, in
// client coordinates (clipped to the client area). While it is not empty
// and the window is visible, the owner's queue yields WM_PAINT for it.
// Showing a window invalidates its client area; growing it invalidates the
// uncovered strips (the whole client area with CS_HREDRAW or CS_VREDRAW).
//
// A device context names a window's backing store: GetDC and BeginPaint
// the client area, GetWindowDC the whole window. Drawing through it comes
// with the drawing functions; the context is released by ReleaseDC or
// EndPaint, and a stale one fails cleanly.
#pragma once
#include "win32/gui/gui_types.h"

// A null rectangle is the whole client area; a null window invalidates every
// window. erase asks for WM_ERASEBKGND before the next paint.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Removes the rectangle from the update area; the area shrinks only when
// the rectangle covers it whole or covers one side of it across its width
// or height (a hole in the middle keeps the area as it is).
BOOL ValidateRect(HWND window, const RECT* rect);
// TRUE when the update area is not empty; its bounds go to rect when given.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the window is visible and has an update area.
BOOL UpdateWindow(HWND window);
// Sends WM_ERASEBKGND when an erase was asked for, fills the structure with
// a client-area context and the update area's bounds, and validates the
// area. Null with ERROR_INVALID_WINDOW_HANDLE for no such window.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// A null window is the screen.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
