// Icons made from bitmaps. CreateIconIndirect copies the colour and mask
// bitmaps into an icon of its own, so the caller may delete its bitmaps at
// once. An icon made with fIcon FALSE keeps its hot spot and serves as a
// cursor as well (SetCursor takes it). The icon's transparency: a 32-bit
// colour bitmap with any non-zero alpha byte gives its alpha; otherwise the
// mask decides (a set bit is transparent, as in an AND mask).
#pragma once
#include <cstdint>
#include <vector>

#include "win32/gdi/gdi_types.h"
#include "win32/gui/gui_types.h"

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

// Both bitmaps are required; the mask must be 1 bit deep and have the
// colour bitmap's size. NULL with ERROR_INVALID_PARAMETER for a missing or
// mismatched bitmap, ERROR_INVALID_HANDLE for a stale one.
HICON CreateIconIndirect(const ICONINFO* info);
// Frees an icon made by CreateIconIndirect; system icons are never
// destroyed (TRUE). FALSE with ERROR_INVALID_ICON_HANDLE for a stale handle.
BOOL DestroyIcon(HICON icon);

namespace win32::gui {

// Test seam: what an icon holds. Pixels are 0xAARRGGBB, rows top to
// bottom.
struct IconView {
  int width = 0;
  int height = 0;
  POINT hotSpot{0, 0};
  bool isIcon = true;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};
// False for a handle that is no icon made from bitmaps.
bool readIcon(HICON icon, IconView& out);

}  // namespace win32::gui
