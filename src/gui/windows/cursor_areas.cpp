/*
 * Keeps rectangles tagged with a cursor and an id, guarded by an event lock. set clears the list,
 * removes, moves or adds an area. cursorAt scans from the back, so among overlapping areas the
 * latest added wins.
 */
#include "gui/windows/cursor_areas.h"

#include <algorithm>

namespace ixo {

int32_t CursorAreaList::set(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t cursor) {
  EventLockGuard held(lock_);
  if (cursor == kRemoveAll) {
    areas_.clear();
    return 1;
  }
  // Searching from the back finds the newest area with this id.
  auto found = std::find_if(areas_.rbegin(), areas_.rend(), [id](const Area& area) { return area.id == id; });
  if (cursor == kRemoveArea) {
    if (found != areas_.rend()) areas_.erase(std::next(found).base());
    return 1;
  }
  // A move keeps the area's cursor and its place in the list.
  if (found != areas_.rend()) {
    found->x = x;
    found->y = y;
    found->width = width;
    found->height = height;
    return id;
  }
  // Ids stay positive: after the last one the counter does not wrap.
  if (lastId_ < INT32_MAX) lastId_++;
  areas_.push_back(Area{x, y, width, height, cursor, lastId_});
  return lastId_;
}

bool CursorAreaList::cursorAt(int32_t x, int32_t y, uint32_t& cursor) {
  EventLockGuard held(lock_);
  for (auto area = areas_.rbegin(); area != areas_.rend(); ++area) {
    // 64-bit sums keep x + width from overflowing; right and bottom are exclusive.
    int64_t right = int64_t{area->x} + area->width;
    int64_t bottom = int64_t{area->y} + area->height;
    if (x >= area->x && x < right && y >= area->y && y < bottom) {
      cursor = area->cursor;
      return true;
    }
  }
  return false;
}

}  // namespace ixo
