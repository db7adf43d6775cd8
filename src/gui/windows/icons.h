// Icons made from images: a window's large (32-pixel) and small (16-pixel)
// icons travel together in an IconPair, which a window keeps as its class
// icons and a tray icon shows (its small one); a single image with a hot
// spot becomes a cursor. Icons are made on the calling thread from any
// surface (an image, a picture, any image data object) and touch only
// bitmaps of their own.
#pragma once
#include <cstdint>

#include "gui/images/native_image.h"
#include "platform/ref_object.h"
#include "win32/gui/gui_types.h"

namespace ixo {

// The icons of a window or a tray icon; either may be null. Destroys both.
class IconPair : public RefObject {
 public:
  ~IconPair() override;

  HICON large = nullptr;
  HICON small = nullptr;
};

// An icon of the surface's pixels and size with the hot spot (made as a
// cursor-capable icon, so the same handle serves SetCursor). An ARGB image
// without any non-zero alpha is wholly transparent; other images keep
// their alpha. Null when the surface cannot be read or the bitmaps cannot
// be made.
HICON createIconFromImage(SurfaceBase& surface, int32_t hotX, int32_t hotY);

// The icon pair of the surfaces (null entries skipped): the large icon
// from the first 32-pixel-wide surface, or a later one of partial alpha;
// the small one likewise from a 16-pixel-wide one. A size without a
// surface of its width takes the preferred entry, or when that is null the
// first non-null entry. Empty (no icons) for no list, a count below 1 or a
// preferred index outside the list. The caller owns the pair.
IconPair* makeIconPair(SurfaceBase* const* surfaces, int32_t count, int32_t preferred);

}  // namespace ixo
