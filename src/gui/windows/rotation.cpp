/*
 * Maps rectangles, events and window bounds between the screen's orientation and the application's
 * for rotation modes 1 to 3. rotateBackward undoes rotateForward against the same area size.
 * rotateEventRecord and rotatedClientArea pass window-system data through the forward mapping, and
 * rotateBounds passes the application's bounds through the backward one. Arrow keys turn through a
 * lookup table, while soft keys and wheel directions are exchanged only when the display is upside
 * down.
 */
#include "gui/windows/rotation.h"

#include <algorithm>
#include <utility>

#include "gui/windows/event_queue.h"
#include "gui/windows/key_codes.h"

namespace ixo {

namespace {

bool isUnset(int32_t value) { return value == -1 || value == kUnset; }

// The arrow a rotation makes of an arrow key; others stay.
int32_t turnedArrow(int32_t code, int32_t rotation) {
  // Rows follow the arrow (code - kKeyUp, in the order up, down, left, right) and columns follow
  // the rotation minus one. For example, up under rotation 1 reads row 0, column 0, which gives
  // left.
  static constexpr int32_t kTurns[4][3] = {
      {kKeyLeft, kKeyDown, kKeyRight},   // up
      {kKeyRight, kKeyUp, kKeyLeft},     // down
      {kKeyDown, kKeyRight, kKeyUp},     // left
      {kKeyUp, kKeyLeft, kKeyDown},      // right
  };
  if (code < kKeyUp || code > kKeyRight) return code;
  return kTurns[code - kKeyUp][rotation - 1];
}

template <typename T>
void swapValues(T& value, T first, T second) {
  if (value == first) {
    value = second;
  } else if (value == second) {
    value = first;
  }
}

}  // namespace

WindowRect rotateForward(const WindowRect& rect, int32_t rotation, int32_t areaWidth, int32_t areaHeight) {
  int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  switch (rotation) {
    // With (10, 20, 30, 40) in an area 100 wide, rotation 1 gives (20, 100 - 30 - 10 = 60, 40,
    // 30). rotateBackward turns that result back against the same width to (10, 20, 30, 40).
    case 1: return WindowRect{clamp32(y), clamp32(areaWidth - w - x), rect.height, rect.width};
    case 2: return WindowRect{clamp32(areaWidth - w - x), clamp32(areaHeight - h - y), rect.width, rect.height};
    case 3: return WindowRect{clamp32(areaHeight - h - y), clamp32(x), rect.height, rect.width};
    default: return rect;
  }
}

WindowRect rotateBackward(const WindowRect& rect, int32_t rotation, int32_t areaWidth, int32_t areaHeight) {
  int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  switch (rotation) {
    case 1: return WindowRect{clamp32(areaWidth - h - y), clamp32(x), rect.height, rect.width};
    case 2: return WindowRect{clamp32(areaWidth - w - x), clamp32(areaHeight - h - y), rect.width, rect.height};
    case 3: return WindowRect{clamp32(y), clamp32(areaHeight - w - x), rect.height, rect.width};
    default: return rect;
  }
}

void rotateEventRecord(EventRecord& record, int32_t rotation, int32_t clientWidth, int32_t clientHeight) {
  if (rotation < 1 || rotation > 3 || record.type < kPaintEvent || record.type > kMouseEvent) return;
  if (record.type == kKeyEvent) {
    record.keyCode = turnedArrow(record.keyCode, rotation);
    if (rotation == 2) swapValues(record.keyCode, int32_t{kKeySoftLeft}, int32_t{kKeySoftRight});
    return;
  }
  WindowRect turned = rotateForward(WindowRect{record.x, record.y, record.width, record.height}, rotation,
                                    clientWidth, clientHeight);
  record.x = turned.x;
  record.y = turned.y;
  record.width = turned.width;
  record.height = turned.height;
  if (record.type == kMouseEvent && rotation == 2) swapValues(record.value, kWheelUp, kWheelDown);
}

bool rotatedClientArea(NativeWindow& window, int32_t rotation, WindowRect& out) {
  WindowRect outer;
  // If clientArea succeeds but windowBounds fails, out keeps the unrotated client area.
  if (!window.clientArea(out) || !window.windowBounds(outer)) return false;
  // The outer size is used because clientArea gives the client's offset within the outer window.
  out = rotateForward(out, rotation, outer.width, outer.height);
  return true;
}

void rotateBounds(WindowRect& bounds, int32_t rotation, const WindowRect& screen) {
  if (rotation < 1 || rotation > 3 || isUnset(bounds.width) || isUnset(bounds.height)) return;
  // If either coordinate is unset, the bounds count as having no position.
  if (!isUnset(bounds.x) && !isUnset(bounds.y)) {
    bounds = rotateBackward(bounds, rotation, screen.width, screen.height);
  } else if (rotation != 2) {
    std::swap(bounds.width, bounds.height);
  }
}

}  // namespace ixo
