// Cursor areas: rectangles of a window's client area, each with a cursor
// that the pointer takes while it is over the area and no button is held.
// The language side edits a window's list on the SystemThread while the
// window procedure searches it on the GUI thread, so the list has a lock
// of its own (a leaf).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/lock.h"
#include "platform/ref_object.h"

namespace ixo {

class CursorAreaList : public RefObject {
 public:
  // Cursor values with a meaning of their own in set.
  static constexpr uint32_t kRemoveArea = 0xFFFFFFFF;
  static constexpr uint32_t kRemoveAll = 0;

  // With kRemoveArea removes the area with the id (the last one with it)
  // and answers 1; with kRemoveAll removes every area (ids go on from the
  // last one handed out) and answers 1; otherwise moves the area with the
  // id to the rectangle, keeping its cursor, and answers the id, or adds a
  // new area with the next id and answers that.
  int32_t set(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t cursor);
  // The cursor of the last area that holds the point (its x and y
  // inclusive, x + width and y + height exclusive); false when none does.
  bool cursorAt(int32_t x, int32_t y, uint32_t& cursor);

 private:
  struct Area {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t cursor;
    int32_t id;
  };
  EventLock lock_;
  std::vector<Area> areas_;
  // The last id handed out; it only grows.
  int32_t lastId_ = 0;
};

}  // namespace ixo
