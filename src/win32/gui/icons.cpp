/*
 * Turns a colour bitmap and a 1-bit mask into an icon record of its own. CreateIconIndirect checks
 * the two bitmaps and copies their size, hot spot and kind. fillPixels then converts every pixel
 * to 0xAARRGGBB, taking transparency from the colour's alpha bytes when any is non-zero, else from
 * the mask. The record is built without the GUI lock and handed to the handle table only under it;
 * readIcon and DestroyIcon look handles up under the same lock.
 */
#include "win32/gui/icons.h"

#include <memory>

#include "win32/errors.h"
#include "win32/gdi/gdi_state.h"
#include "win32/gui/window_system.h"

namespace gdi = win32::gdi;

namespace win32::gui {

namespace {

// COLORREF keeps red in its low byte; this reorders the channels into 0xAARRGGBB with full alpha,
// e.g. RGB(1, 2, 3) gives 0xFF010203.
uint32_t argbOf(COLORREF colour) { return 0xFF000000u | GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour); }

// One non-zero alpha byte anywhere is enough. A bitmap of another depth, or a 32-bit one whose
// alpha bytes are all zero, leaves transparency to the mask.
bool hasAlpha(const gdi::SurfaceView& colour) {
  if (colour.bits != 32) return false;
  for (int y = 0; y < colour.height; y++) {
    for (int x = 0; x < colour.width; x++) {
      if (gdi::readRaw(colour, x, y) >> 24 != 0) return true;
    }
  }
  return false;
}

// The icon's pixels: the colour bitmap's, made transparent by its alpha or
// by the mask.
void fillPixels(IconRecord& icon, const gdi::SurfaceView& colour, const gdi::SurfaceView& mask) {
  bool alpha = hasAlpha(colour);
  icon.pixels.resize(static_cast<size_t>(colour.width) * static_cast<size_t>(colour.height));
  size_t at = 0;
  for (int y = 0; y < colour.height; y++) {
    for (int x = 0; x < colour.width; x++) {
      uint32_t raw = gdi::readRaw(colour, x, y);
      uint32_t pixel = argbOf(gdi::colourFromRaw(colour, raw));
      if (alpha) {
        // Keeps the colour from colourFromRaw and puts the raw top byte back as alpha, so a raw
        // alpha of 0x80 gives 0x80RRGGBB.
        pixel = (pixel & 0xFFFFFF) | (raw & 0xFF000000);
      } else if (gdi::readRaw(mask, x, y) != 0) {
        // A set mask bit makes the pixel fully transparent, colour included.
        pixel = 0;
      }
      icon.pixels[at++] = pixel;
    }
  }
}

}  // namespace

bool readIcon(HICON handle, IconView& out) {
  Guard held(guiState().lock);
  // A handle of the icon kind that is not an IconRecord has no pixels to read and answers false.
  auto* icon = dynamic_cast<IconRecord*>(findObject(handle, HandleKind::icon));
  if (icon == nullptr) return false;
  out = IconView{icon->width, icon->height, icon->hotSpot, icon->isIcon, icon->pixels};
  return true;
}

}  // namespace win32::gui

using namespace win32::gui;

HICON CreateIconIndirect(const ICONINFO* info) {
  if (info == nullptr || info->hbmColor == nullptr || info->hbmMask == nullptr) {
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  auto colour = gdi::findObjectOf<gdi::Bitmap>(info->hbmColor, gdi::ObjectKind::bitmap);
  auto mask = gdi::findObjectOf<gdi::Bitmap>(info->hbmMask, gdi::ObjectKind::bitmap);
  if (colour == nullptr || mask == nullptr) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  if (mask->bits != 1 || mask->width != colour->width || mask->height != colour->height) {
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  auto icon = std::make_shared<IconRecord>();
  icon->width = colour->width;
  icon->height = colour->height;
  icon->hotSpot = POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
  icon->isIcon = info->fIcon != FALSE;
  fillPixels(*icon, colour->view(), mask->view());
  Guard held(guiState().lock);
  return issueHandle(HandleKind::icon, std::move(icon));
}

BOOL DestroyIcon(HICON icon) {
  Guard held(guiState().lock);
  GuiObject* object = findObject(icon, HandleKind::icon);
  if (object == nullptr) return SetLastError(ERROR_INVALID_ICON_HANDLE), FALSE;
  if (dynamic_cast<IconRecord*>(object) != nullptr) freeHandle(icon);
  return TRUE;
}
