#include "gui/windows/icons.h"

#include <vector>

#include "gui/images/pixel_conversion.h"
#include "win32/gui/gui.h"

namespace ixo {

namespace {

constexpr int32_t kLargeIconWidth = 32;
constexpr int32_t kSmallIconWidth = 16;

// The width of the surface, or 0 when it cannot say.
int32_t widthOf(SurfaceBase& surface) {
  ImageInfo info;
  return surface.getInfo(info) ? info.width : 0;
}

// The source of the icon of the width: the first surface that wide, or a
// later one of partial alpha; else the fallback.
SurfaceBase* iconSource(SurfaceBase* const* surfaces, int32_t count, int32_t width, SurfaceBase* fallback) {
  SurfaceBase* chosen = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    SurfaceBase* surface = surfaces[i];
    if (surface == nullptr || widthOf(*surface) != width) continue;
    if (chosen == nullptr || classifyAlpha(*surface) == 2) chosen = surface;
  }
  return chosen != nullptr ? chosen : fallback;
}

// Copies the surface's rows into the ARGB image; reports whether any pixel
// has a non-zero alpha. False when a row cannot be read or written.
bool copyRows(SurfaceBase& surface, NativeImage& colour, bool& anyAlpha) {
  std::vector<uint32_t> row(static_cast<size_t>(colour.width));
  anyAlpha = false;
  for (int32_t y = 0; y < colour.height; ++y) {
    PixelRect rect{0, 0, y, colour.width, 1};
    if (!surface.readPixels(row.data(), rect, colour.width)) return false;
    for (uint32_t pixel : row) anyAlpha |= (pixel >> 24) != 0;
    if (!colour.writePixels(row.data(), rect, colour.width)) return false;
  }
  return true;
}

// A 1-bit mask of the size: all clear (the colour's alpha decides), or all
// set (wholly transparent).
HBITMAP makeMask(int32_t width, int32_t height, bool transparent) {
  if (!transparent) return CreateBitmap(width, height, 1, 1, nullptr);
  size_t rowBytes = (static_cast<size_t>(width) + 15) / 16 * 2;
  std::vector<uint8_t> ones(rowBytes * static_cast<size_t>(height), 0xFF);
  return CreateBitmap(width, height, 1, 1, ones.data());
}

}  // namespace

IconPair::~IconPair() {
  if (large != nullptr) DestroyIcon(large);
  if (small != nullptr) DestroyIcon(small);
}

HICON createIconFromImage(SurfaceBase& surface, int32_t hotX, int32_t hotY) {
  ImageInfo info;
  if (!surface.getInfo(info)) return nullptr;
  NativeImage colour;
  bool anyAlpha = false;
  if (!colour.createArgbDib(info.width, info.height) || !copyRows(surface, colour, anyAlpha)) return nullptr;
  HBITMAP mask = makeMask(info.width, info.height, info.imageType == 2 && !anyAlpha);
  if (mask == nullptr) return nullptr;
  ICONINFO icon{FALSE, static_cast<DWORD>(hotX), static_cast<DWORD>(hotY), mask, colour.bitmap};
  HICON made = CreateIconIndirect(&icon);
  DeleteObject(mask);
  return made;
}

IconPair* makeIconPair(SurfaceBase* const* surfaces, int32_t count, int32_t preferred) {
  auto* pair = new IconPair;
  if (surfaces == nullptr || count < 1 || preferred < 0 || preferred >= count) return pair;
  SurfaceBase* fallback = surfaces[preferred];
  for (int32_t i = 0; fallback == nullptr && i < count; ++i) fallback = surfaces[i];
  SurfaceBase* large = iconSource(surfaces, count, kLargeIconWidth, fallback);
  SurfaceBase* small = iconSource(surfaces, count, kSmallIconWidth, fallback);
  if (large != nullptr) pair->large = createIconFromImage(*large, 0, 0);
  if (small != nullptr) pair->small = createIconFromImage(*small, 0, 0);
  return pair;
}

}  // namespace ixo
