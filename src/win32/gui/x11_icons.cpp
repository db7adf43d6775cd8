/*
 * Builds _NET_WM_ICON items from a window's large and small icons, reading both while holding the
 * window system's lock.
 */
#include "win32/gui/x11_icons.h"

#include "win32/gui/window_system.h"

namespace win32::gui {

namespace {

void append(std::vector<long>& out, HICON handle) {
  auto* icon = dynamic_cast<IconRecord*>(findObject(handle, HandleKind::icon));
  if (icon == nullptr || icon->width <= 0 || icon->height <= 0 || icon->width > maxNetIconSide ||
      icon->height > maxNetIconSide) {
    return;
  }
  out.push_back(icon->width);
  out.push_back(icon->height);
  // Each pixel becomes one long item.
  for (uint32_t pixel : icon->pixels) out.push_back(static_cast<long>(pixel));
}

}  // namespace

std::vector<long> netWmIcon(HICON large, HICON small) {
  std::vector<long> out;
  Guard held(guiState().lock);
  append(out, large);
  // When both handles name the same icon, it is listed only once.
  if (small != large) append(out, small);
  return out;
}

}  // namespace win32::gui
