// The records behind drawing handles (not part of the stand-in's interface).
// Objects and contexts live in the window system's handle table (pens,
// brushes, fonts, bitmaps and regions as drawing objects); a context holds
// its selected objects by counted references, so deleting a selected
// object's handle never leaves the context with freed memory.
//
// Objects never change after creation except a bitmap's pixels and colour
// table and the context it is selected into (that under the window system's
// lock). A context's state is changed only by the thread drawing with it.
#pragma once
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "win32/gdi/gdi_types.h"
#include "win32/gdi/surface.h"
#include "win32/gui/window_system.h"

namespace win32::gdi {

struct FontFace;

enum class ObjectKind { pen, brush, font, bitmap, region };

// A point in device coordinates, in doubles.
struct DevicePoint {
  double x = 0;
  double y = 0;
};

struct PrintDocument;

struct DrawingObject : gui::GuiObject {
  explicit DrawingObject(ObjectKind kind) : kind(kind) {}
  const ObjectKind kind;
  bool stock = false;  // a stock object's handle is never freed
};

struct Pen : DrawingObject {
  Pen() : DrawingObject(ObjectKind::pen) {}
  DWORD style = PS_SOLID;  // the whole style word: kind, cap, join and type
  int width = 1;
  COLORREF colour = 0;
  bool extended = false;        // made by ExtCreatePen (GetObjectW answers EXTLOGPEN)
  std::vector<DWORD> userDashes;  // PS_USERSTYLE's lengths

  DWORD dash() const { return style & PS_STYLE_MASK; }
  bool isNull() const { return dash() == PS_NULL; }
  bool geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

struct Brush : DrawingObject {
  Brush() : DrawingObject(ObjectKind::brush) {}
  UINT style = BS_SOLID;
  COLORREF colour = 0;
  bool isNull() const { return style == BS_NULL; }
};

struct Font : DrawingObject {
  Font() : DrawingObject(ObjectKind::font) {}
  LOGFONTW description{};
  std::shared_ptr<FontFace> face;  // null when no font file could be opened
};

struct Region : DrawingObject {
  Region() : DrawingObject(ObjectKind::region) {}
  RECT box{};  // ordered; empty when left == right or top == bottom
};

// Pixels in the layout of a DIB: rows 4-byte aligned, bottom-up unless
// topDown. The memory of a DIB section is what the program was given.
struct Bitmap : DrawingObject {
  Bitmap() : DrawingObject(ObjectKind::bitmap) {}
  int width = 0;
  int height = 0;
  int bits = 32;
  size_t rowBytes = 0;
  bool topDown = true;
  bool section = false;  // a DIB section (GetObjectW reports its memory)
  std::unique_ptr<uint8_t[]> memory;
  std::vector<RGBQUAD> palette;  // 2 entries (black, white) for monochrome bitmaps
  HDC selectedInto = nullptr;    // guarded by the window system's lock
  // A printer page's raster only: each pixel stands for a square of
  // 2^shift by 2^shift device pixels (see SurfaceView).
  int shift = 0;

  SurfaceView view() {
    SurfaceView out;
    out.width = width << shift;
    out.height = height << shift;
    out.shift = shift;
    out.bits = bits;
    out.palette = &palette;
    out.monochrome = bits == 1 && !section;
    ptrdiff_t step = static_cast<ptrdiff_t>(rowBytes);
    out.base = topDown ? memory.get() : memory.get() + step * (height - 1);
    out.stride = topDown ? step : -step;
    return out;
  }
};

// Bounds of a context's world transform and viewport origin (see
// DeviceContext::transform). A translation may reach as far as the largest
// scale carries a logical point, and so bring any such point back into view.
constexpr double maxTransformScale = 65536;
constexpr double maxTransformOffset = 0x1p47;
constexpr int maxViewportOffset = 1 << 28;
constexpr double maxDeviceCoordinate = 0x1p49;

// A context: a window's (client area or whole window), a memory context
// (its bitmap), a printer's (printer set), or the display (none of these).
struct DeviceContext : gui::GuiObject {
  HWND window = nullptr;
  bool wholeWindow = false;
  bool memory = false;
  // A printer context's printer and document (gdi/printer_dc.h), and the
  // page raster drawn on between StartPage and EndPage (null otherwise).
  std::shared_ptr<PrintDocument> printer;
  std::shared_ptr<Bitmap> page;

  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Bitmap> bitmap;  // memory contexts only
  HGDIOBJ penHandle = nullptr;
  HGDIOBJ brushHandle = nullptr;
  HGDIOBJ fontHandle = nullptr;
  HGDIOBJ bitmapHandle = nullptr;

  int rop2 = R2_COPYPEN;
  int backgroundMode = OPAQUE;
  COLORREF backgroundColour = RGB(255, 255, 255);
  COLORREF textColour = RGB(0, 0, 0);
  int fillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  int graphicsMode = GM_COMPATIBLE;
  // Its linear members lie within +-maxTransformScale and its offsets
  // within +-maxTransformOffset (SetWorldTransform refuses others), and the
  // viewport origin within +-maxViewportOffset: any logical point then lies
  // within +-maxDeviceCoordinate on the device.
  XFORM transform{1, 0, 0, 1, 0, 0};
  POINT viewportOrigin{0, 0};
  FLOAT miterLimit = 10;
  std::optional<RECT> clip;  // device coordinates
  POINT position{0, 0};

  // The world transform in effect (the identity in GM_COMPATIBLE).
  XFORM worldTransform() const {
    return graphicsMode == GM_ADVANCED ? transform : XFORM{1, 0, 0, 1, 0, 0};
  }
  // Whether logical coordinates map to device ones by a whole-pixel shift.
  bool onlyShifts() const;
  // A logical point in device coordinates, in doubles: the float members
  // times an int need not fit a float.
  DevicePoint mapped(double x, double y) const;
  // The same rounded to the nearest pixel and kept within +-1e9 on each
  // axis, which moves only points far off any surface. Keeping the axes
  // apart suits points and the corners of boxes that stay upright; a
  // line's ends go as they are (see Painter::line).
  POINT toDevice(int x, int y) const;
};

// ---- Handles ----
// Objects of a kind, counted; null with ERROR_INVALID_HANDLE for anything else.
std::shared_ptr<DrawingObject> findDrawingObject(HGDIOBJ handle);
template <typename T>
std::shared_ptr<T> findObjectOf(HGDIOBJ handle, ObjectKind kind) {
  auto object = findDrawingObject(handle);
  if (object == nullptr || object->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}
std::shared_ptr<DeviceContext> findContext(HDC handle);
HGDIOBJ issueObject(std::shared_ptr<DrawingObject> object);
// A context with the stock objects selected.
HDC issueContext(std::shared_ptr<DeviceContext> context);
// The stock object of an index (the stock bitmap is DEFAULT_BITMAP), made
// at its first use; null for an unknown index.
constexpr int DEFAULT_BITMAP = 21;
HGDIOBJ stockObject(int index);
// Takes the context's bitmap out (the window system's lock held).
void releaseContextBitmap(DeviceContext& context);

// ---- Canvases ----
// What one drawing call draws on, held for the call: the surface (a
// window's backing store stays locked until the canvas goes), where the
// context's device origin lies on it, and the part of the surface drawing
// may touch (the surface, a window context's area, the clip region).
class Canvas {
 public:
  Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // A window's canvas notes what it wrote as the store's changed area.
  ~Canvas();
  // False when the context is stale (ERROR_INVALID_HANDLE) or its window is
  // gone; a display context gives an empty canvas.
  bool open(HDC handle);
  // Every write to the surface names its area (within bounds) here.
  void wrote(const RECT& area) {
    if (area.left >= area.right || area.top >= area.bottom) return;
    if (written_.left >= written_.right) {
      written_ = area;
      return;
    }
    written_ = RECT{std::min(written_.left, area.left), std::min(written_.top, area.top),
                    std::max(written_.right, area.right), std::max(written_.bottom, area.bottom)};
  }
  DeviceContext& context() { return *context_; }
  SurfaceView view;
  POINT origin{0, 0};
  RECT reach{0, 0, 0, 0};   // the part of the surface the context covers
  RECT bounds{0, 0, 0, 0};  // reach within the clip region
  // The window drawn on, or null.
  HWND window() const { return window_ == nullptr ? nullptr : context_->window; }

 private:
  std::shared_ptr<DeviceContext> context_;
  std::shared_ptr<gui::Window> window_;
  std::shared_ptr<Bitmap> bitmap_;
  std::unique_lock<std::mutex> held_;
  RECT written_{0, 0, 0, 0};  // surface coordinates
};

// Rectangles.
RECT orderedRect(int left, int top, int right, int bottom);
RECT intersectRect(const RECT& a, const RECT& b);
bool emptyRect(const RECT& rect);

}  // namespace win32::gdi
