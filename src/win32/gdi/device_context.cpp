/*
 * Implements the Win32 device-context calls: creating and deleting contexts, answering capability
 * queries, and reading or replacing per-context drawing state such as mix mode, background,
 * colours, fill, stretch and graphics modes, world transform, viewport origin, miter limit and
 * clip. Most setters check their argument first and then go through exchange, which looks up the
 * live context and returns the previous value, or a failure value for a stale handle. Printer
 * contexts are created, queried and closed through the printer module. SetWorldTransform succeeds
 * only after SetGraphicsMode has chosen GM_ADVANCED, and GM_COMPATIBLE can be restored only while
 * the transform is the identity.
 */
#include "win32/gdi/device_context.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "win32/errors.h"
#include "win32/gdi/gdi_state.h"
#include "win32/gdi/printer_dc.h"
#include "win32/gui/backend.h"

namespace win32::gdi {

namespace {

using gui::Guard;
using gui::guiState;


// Matches a wide string against an uppercase ASCII literal, folding only a-z in the text, so
// "display" matches "DISPLAY". A null text never matches, and the text must end where the literal
// does, so "DISPLAY2" fails.
bool sameText(LPCWSTR text, const char* ascii) {
  if (text == nullptr) return false;
  for (; *ascii != 0; text++, ascii++) {
    char16_t unit = *text;
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    if (unit != static_cast<unsigned char>(*ascii)) return false;
  }
  return *text == 0;
}

// Reads or replaces one field of a live context's state; the previous value,
// or failed for a stale context.
template <typename T, typename Apply>
T exchange(HDC dc, T failed, Apply apply) {
  auto context = findContext(dc);
  if (context == nullptr) return failed;
  return apply(*context);
}

// SetWorldTransform refuses any matrix with a NaN or an infinity in one of its six fields.
bool finite(const XFORM& m) {
  return std::isfinite(m.eM11) && std::isfinite(m.eM12) && std::isfinite(m.eM21) && std::isfinite(m.eM22) &&
         std::isfinite(m.eDx) && std::isfinite(m.eDy);
}

}  // namespace

}  // namespace win32::gdi

using namespace win32::gdi;

HDC CreateCompatibleDC(HDC dc) {
  // A null dc is accepted, but a non-null one must name a live context. The new context has no
  // bitmap yet, so GetDeviceCaps gives screen figures for it until a bitmap is selected.
  if (dc != nullptr && findContext(dc) == nullptr) return nullptr;
  auto context = std::make_shared<DeviceContext>();
  context->memory = true;
  return issueContext(std::move(context));
}

// A null driver, or "WINSPOOL" in any case, goes to the printer module with device and mode.
// "DISPLAY" gives a screen context, and any other driver fails.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void* mode) {
  if (sameText(driver, "DISPLAY")) return issueContext(std::make_shared<DeviceContext>());
  if (driver == nullptr || sameText(driver, "WINSPOOL")) {
    return createPrinterContext(device, static_cast<const DEVMODEW*>(mode));
  }
  return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
}

BOOL DeleteDC(HDC dc) {
  std::shared_ptr<DeviceContext> printer;
  {
    win32::gui::Guard held(win32::gui::guiState().lock);
    auto* context = static_cast<DeviceContext*>(win32::gui::findObject(dc, win32::gui::HandleKind::deviceContext));
    if (context == nullptr) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    // Contexts that belong to a window are refused here.
    if (context->window != nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // Shared ownership is taken before freeHandle, so the printer context outlives its handle and
    // can still be closed after the lock is released.
    if (context->printer != nullptr) {
      printer = std::static_pointer_cast<DeviceContext>(
          win32::gui::sharedObject(dc, win32::gui::HandleKind::deviceContext));
    }
    releaseContextBitmap(*context);
    win32::gui::freeHandle(dc);
  }
  // A printer's open document is dropped outside the window system's lock:
  // that ends a file.
  if (printer != nullptr) closePrinterContext(*printer);
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  auto context = findContext(dc);
  if (context == nullptr) return 0;
  // A memory context answers BITSPIXEL, HORZRES and VERTRES from its selected bitmap, so a 640x480
  // 24-bit bitmap gives 24, 640 and 480. Without a bitmap these are 32 and the screen size. A
  // stale handle or an unknown index gives 0.
  if (context->printer != nullptr) return printerDeviceCaps(*context, index);
  SIZE screen = win32::gui::backend().screenSize();
  bool memory = context->memory && context->bitmap != nullptr;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return win32::gui::backend().dpi();
    case BITSPIXEL: return memory ? context->bitmap->bits : 32;
    case PLANES: return 1;
    case HORZRES: return memory ? context->bitmap->width : screen.cx;
    case VERTRES: return memory ? context->bitmap->height : screen.cy;
    case NUMCOLORS: return -1;
    case SIZEPALETTE: return 0;
    case TECHNOLOGY: return DT_RASDISPLAY;
    default: return 0;
  }
}

int SetROP2(HDC dc, int mode) {
  // Only the contiguous range R2_BLACK to R2_WHITE is accepted. The previous mode is returned, and
  // 0 on failure.
  if (mode < R2_BLACK || mode > R2_WHITE) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  return exchange(dc, 0, [&](DeviceContext& c) { return std::exchange(c.rop2, mode); });
}

int GetROP2(HDC dc) {
  return exchange(dc, 0, [](DeviceContext& c) { return c.rop2; });
}

int SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  return exchange(dc, 0, [&](DeviceContext& c) { return std::exchange(c.backgroundMode, mode); });
}

int GetBkMode(HDC dc) {
  return exchange(dc, 0, [](DeviceContext& c) { return c.backgroundMode; });
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  // The top byte is masked off before storing, so 0x01FF0000 is kept and later reported as
  // 0x00FF0000.
  return exchange(dc, CLR_INVALID, [&](DeviceContext& c) { return std::exchange(c.backgroundColour, colour & 0xFFFFFF); });
}

COLORREF GetBkColor(HDC dc) {
  return exchange(dc, CLR_INVALID, [](DeviceContext& c) { return c.backgroundColour; });
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  return exchange(dc, CLR_INVALID, [&](DeviceContext& c) { return std::exchange(c.textColour, colour & 0xFFFFFF); });
}

COLORREF GetTextColor(HDC dc) {
  return exchange(dc, CLR_INVALID, [](DeviceContext& c) { return c.textColour; });
}

int SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  return exchange(dc, 0, [&](DeviceContext& c) { return std::exchange(c.fillMode, mode); });
}

int SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  return exchange(dc, 0, [&](DeviceContext& c) { return std::exchange(c.stretchMode, mode); });
}

int SetGraphicsMode(HDC dc, int mode) {
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  return exchange(dc, 0, [&](DeviceContext& c) {
    const XFORM& m = c.transform;
    bool identity = m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1 && m.eDx == 0 && m.eDy == 0;
    // GM_COMPATIBLE is refused unless the transform is exactly the identity, so a caller must
    // reset the transform first. GM_ADVANCED is accepted for any live context.
    if (mode == GM_COMPATIBLE && !identity) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    return std::exchange(c.graphicsMode, mode);
  });
}

int GetGraphicsMode(HDC dc) {
  return exchange(dc, 0, [](DeviceContext& c) { return c.graphicsMode; });
}

BOOL SetWorldTransform(HDC dc, const XFORM* transform) {
  if (transform == nullptr || !finite(*transform)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const XFORM& m = *transform;
  // The determinant is taken in double. A singular matrix (determinant 0) is refused because
  // GetClipBox divides by this value to invert the transform.
  double determinant = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
  // Translations and scales beyond these would carry coordinates out of
  // what the raster loops take.
  auto within = [](FLOAT value, double limit) { return std::fabs(value) <= limit; };
  bool bounded = within(m.eDx, maxTransformOffset) && within(m.eDy, maxTransformOffset) &&
                 within(m.eM11, maxTransformScale) && within(m.eM12, maxTransformScale) &&
                 within(m.eM21, maxTransformScale) && within(m.eM22, maxTransformScale);
  // These checks run before the context lookup, so a bad matrix fails with ERROR_INVALID_PARAMETER
  // even for a stale handle.
  if (determinant == 0 || !bounded) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return exchange(dc, FALSE, [&](DeviceContext& c) {
    if (c.graphicsMode != GM_ADVANCED) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    c.transform = m;
    return TRUE;
  });
}

BOOL GetWorldTransform(HDC dc, XFORM* transform) {
  if (transform == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return exchange(dc, FALSE, [&](DeviceContext& c) {
    *transform = c.transform;
    return TRUE;
  });
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  return exchange(dc, FALSE, [&](DeviceContext& c) {
    if (previous != nullptr) *previous = c.viewportOrigin;
    // Out-of-range origins are clamped silently and still return TRUE. GetViewportOrgEx then
    // reports the clamped value.
    c.viewportOrigin = POINT{std::clamp(x, -maxViewportOffset, maxViewportOffset),
                             std::clamp(y, -maxViewportOffset, maxViewportOffset)};
    return TRUE;
  });
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
  if (origin == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return exchange(dc, FALSE, [&](DeviceContext& c) {
    *origin = c.viewportOrigin;
    return TRUE;
  });
}

BOOL SetMiterLimit(HDC dc, FLOAT limit, FLOAT* previous) {
  // !(limit >= 1) also rejects NaN. Values above 1000 are stored as 1000, so setting 5000 and then
  // reading gives 1000.
  if (!(limit >= 1) || !std::isfinite(limit)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return exchange(dc, FALSE, [&](DeviceContext& c) {
    if (previous != nullptr) *previous = c.miterLimit;
    c.miterLimit = std::min<FLOAT>(limit, 1000);
    return TRUE;
  });
}

BOOL GetMiterLimit(HDC dc, FLOAT* limit) {
  if (limit == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return exchange(dc, FALSE, [&](DeviceContext& c) {
    *limit = c.miterLimit;
    return TRUE;
  });
}

int SelectClipRgn(HDC dc, HRGN handle) {
  auto context = findContext(dc);
  if (context == nullptr) return ERROR_REGION;
  if (handle == nullptr) {
    context->clip.reset();
    return SIMPLEREGION;
  }
  auto region = findObjectOf<Region>(handle, ObjectKind::region);
  if (region == nullptr) return ERROR_REGION;
  // Only the region's bounding box is kept, so a non-rectangular region clips to its box. An empty
  // box reports NULLREGION.
  context->clip = region->box;
  return emptyRect(region->box) ? NULLREGION : SIMPLEREGION;
}

int GetClipBox(HDC dc, RECT* rect) {
  if (rect == nullptr) return ERROR_REGION;
  Canvas canvas;
  if (!canvas.open(dc)) return ERROR_REGION;
  // Surface to device, then back through the viewport origin and the world
  // transform's inverse (the bounding box of the corners).
  const DeviceContext& c = canvas.context();
  RECT device = canvas.bounds;
  if (emptyRect(device)) {
    *rect = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  XFORM m = c.worldTransform();
  double determinant = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
  // Start values far outside any corner, so the first corner sets all four edges.
  double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
  for (int corner = 0; corner < 4; corner++) {
    // Bit 0 of corner picks right or left and bit 1 picks bottom or top, so corners 0 to 3 cover
    // all four. The canvas origin, viewport origin and translation are subtracted to undo them
    // before the 2x2 part is inverted.
    double x = (corner & 1 ? device.right : device.left) - canvas.origin.x - c.viewportOrigin.x - m.eDx;
    double y = (corner & 2 ? device.bottom : device.top) - canvas.origin.y - c.viewportOrigin.y - m.eDy;
    // Inverse of the 2x2 part by its adjugate. For example, with eM11 = eM22 = 2 and no shear, the
    // determinant is 4, and x = 100 gives 200 / 4 = 50.
    double logicalX = (m.eM22 * x - m.eM21 * y) / determinant;
    double logicalY = (-m.eM12 * x + m.eM11 * y) / determinant;
    left = std::min(left, logicalX);
    top = std::min(top, logicalY);
    right = std::max(right, logicalX);
    bottom = std::max(bottom, logicalY);
  }
  // A small scale maps the canvas far out: the box keeps to the int range.
  auto whole = [](double value) { return static_cast<LONG>(std::clamp<double>(value, INT32_MIN, INT32_MAX)); };
  *rect = RECT{whole(std::floor(left)), whole(std::floor(top)), whole(std::ceil(right)), whole(std::ceil(bottom))};
  return SIMPLEREGION;
}

BOOL GdiFlush() { return TRUE; }
