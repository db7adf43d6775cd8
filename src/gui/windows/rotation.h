// The display rotation: with rotationMode 1, 2 or 3 (quarter turns) the
// application sees the screen turned. Coordinates from the window system
// go through the forward mapping (screen orientation to the
// application's), rectangles the application gives go through the
// backward one, which undoes it. For a rectangle (x, y, w, h) against an
// area of width AW and height AH:
//   forward:  1: (y, AW - w - x, h, w)  2: (AW - w - x, AH - h - y, w, h)
//             3: (AH - h - y, x, h, w)
//   backward: 1: (AW - h - y, x, h, w)  2: (AW - w - x, AH - h - y, w, h)
//             3: (y, AH - w - x, h, w)
// Mode 0 leaves everything as it is. The arithmetic is done in 64 bits
// and saturated, so no rectangle a program gives can overflow it.
#pragma once
#include <cstdint>

#include "gui/windows/native_window.h"

namespace ixo {

struct EventRecord;

WindowRect rotateForward(const WindowRect& rect, int32_t rotation, int32_t areaWidth, int32_t areaHeight);
WindowRect rotateBackward(const WindowRect& rect, int32_t rotation, int32_t areaWidth, int32_t areaHeight);

// Turns an event of the window system into the application's orientation
// (event types 1 to 4): arrow keys turn with the display (and the soft
// keys swap upside down); paint, resize and mouse rectangles (a point for
// the mouse) go forward against the client size; upside down the wheel
// turns the other way.
void rotateEventRecord(EventRecord& record, int32_t rotation, int32_t clientWidth, int32_t clientHeight);

// The window's client area in the application's orientation: forward
// against the outer window's size. False without a window.
bool rotatedClientArea(NativeWindow& window, int32_t rotation, WindowRect& out);

// Bounds the application gives, turned to the screen's orientation:
// nothing while the width or height is unset (-1 or kUnset); with a
// position, backward against the screen; without one, quarter turns swap
// width and height.
void rotateBounds(WindowRect& bounds, int32_t rotation, const WindowRect& screen);

}  // namespace ixo
