/*
 * Keeps drawing objects and device contexts behind handles, and opens a context's pixels for
 * drawing. Stock objects are made on first request and registered once per index in the GUI
 * state's system objects, so later requests answer the same handle. A new context gets the stock
 * black pen, white brush and system font, and a memory context also gets the one-pixel monochrome
 * bitmap. Lookups take the GUI lock and set ERROR_INVALID_HANDLE when a handle names no object of
 * the kind. Canvas turns a context into a pixel view with bounds cut by the clip, holding a
 * window's backing-store lock until it is destroyed.
 */
#include "win32/gdi/gdi_state.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "win32/errors.h"
#include "win32/gdi/font_engine.h"
#include "win32/gui/backend.h"

namespace win32::gdi {

using gui::Guard;
using gui::guiState;
using gui::HandleKind;

namespace {

std::shared_ptr<Brush> solidBrush(UINT style, COLORREF colour) {
  auto brush = std::make_shared<Brush>();
  brush->style = style;
  brush->colour = colour;
  return brush;
}

std::shared_ptr<Pen> cosmeticPen(DWORD style, COLORREF colour) {
  auto pen = std::make_shared<Pen>();
  pen->style = style;
  pen->colour = colour;
  return pen;
}

// Copies the family without its terminator. Opening the face reads font files, and a null face
// from openFace is kept as it is.
std::shared_ptr<Font> stockFont(const char16_t* family, LONG height, LONG weight) {
  auto font = std::make_shared<Font>();
  std::copy_n(family, std::char_traits<char16_t>::length(family), font->description.lfFaceName);
  font->description.lfHeight = height;
  font->description.lfWeight = weight;
  font->face = openFace(font->description);
  return font;
}

// One 1-bit pixel with its row padded to 4 bytes and zeroed, so the pixel is palette entry 0
// (black).
std::shared_ptr<Bitmap> monochromePixel() {
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = bitmap->height = 1;
  bitmap->bits = 1;
  bitmap->rowBytes = 4;
  bitmap->memory.reset(new uint8_t[4]());
  bitmap->palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  return bitmap;
}

// Each call makes a fresh object. An index with no stock object gives null, which stockObject
// passes on.
std::shared_ptr<DrawingObject> makeStockObject(int index) {
  switch (index) {
    case WHITE_BRUSH: return solidBrush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return solidBrush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return solidBrush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return solidBrush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return solidBrush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return solidBrush(BS_NULL, 0);
    case WHITE_PEN: return cosmeticPen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return cosmeticPen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return cosmeticPen(PS_NULL, 0);
    case SYSTEM_FONT: return stockFont(u"DejaVu Sans", 16, FW_BOLD);
    case DEVICE_DEFAULT_FONT:
    case ANSI_VAR_FONT: return stockFont(u"DejaVu Sans", 16, FW_NORMAL);
    case DEFAULT_GUI_FONT: return stockFont(u"DejaVu Sans", 13, FW_NORMAL);
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return stockFont(u"DejaVu Sans Mono", 16, FW_NORMAL);
    case DEFAULT_BITMAP: return monochromePixel();
    default: return nullptr;
  }
}

}  // namespace

std::shared_ptr<DrawingObject> findDrawingObject(HGDIOBJ handle) {
  Guard held(guiState().lock);
  auto object = std::static_pointer_cast<DrawingObject>(gui::sharedObject(handle, HandleKind::drawingObject));
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

std::shared_ptr<DeviceContext> findContext(HDC handle) {
  Guard held(guiState().lock);
  auto context = std::static_pointer_cast<DeviceContext>(gui::sharedObject(handle, HandleKind::deviceContext));
  if (context == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return context;
}

HGDIOBJ issueObject(std::shared_ptr<DrawingObject> object) {
  Guard held(guiState().lock);
  return gui::issueHandle(HandleKind::drawingObject, std::move(object));
}

HGDIOBJ stockObject(int index) {
  // The handle kind goes in the upper 32 bits and the index in the lower, so indexes of different
  // kinds never share a key in systemObjects.
  uintptr_t key = static_cast<uintptr_t>(HandleKind::drawingObject) << 32 | static_cast<uint32_t>(index);
  {
    Guard held(guiState().lock);
    auto found = guiState().systemObjects.find(key);
    if (found != guiState().systemObjects.end()) return found->second;
  }
  // Made without the lock: a font opens its file. Two threads may both make
  // one; the first to register it wins.
  std::shared_ptr<DrawingObject> object = makeStockObject(index);
  if (object == nullptr) return nullptr;
  object->stock = true;
  Guard held(guiState().lock);
  // Checked again under the lock: if another thread registered the index meanwhile, its handle is
  // answered and this object is dropped.
  auto found = guiState().systemObjects.find(key);
  if (found != guiState().systemObjects.end()) return found->second;
  HGDIOBJ handle = gui::issueHandle(HandleKind::drawingObject, std::move(object));
  // A failed issue registers nothing, so a later request tries again.
  if (handle != nullptr) guiState().systemObjects[key] = handle;
  return handle;
}

// The stock objects are chosen before the context gets a handle, and each stockObject or find call
// takes the GUI lock on its own. If any lookup fails, no handle is issued and the error is
// ERROR_NOT_ENOUGH_MEMORY.
HDC issueContext(std::shared_ptr<DeviceContext> context) {
  context->penHandle = stockObject(BLACK_PEN);
  context->brushHandle = stockObject(WHITE_BRUSH);
  context->fontHandle = stockObject(SYSTEM_FONT);
  context->pen = findObjectOf<Pen>(context->penHandle, ObjectKind::pen);
  context->brush = findObjectOf<Brush>(context->brushHandle, ObjectKind::brush);
  context->font = findObjectOf<Font>(context->fontHandle, ObjectKind::font);
  if (context->memory) {
    context->bitmapHandle = stockObject(DEFAULT_BITMAP);
    context->bitmap = findObjectOf<Bitmap>(context->bitmapHandle, ObjectKind::bitmap);
  }
  if (context->pen == nullptr || context->brush == nullptr || context->font == nullptr ||
      (context->memory && context->bitmap == nullptr)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Guard held(guiState().lock);
  return gui::issueHandle(HandleKind::deviceContext, std::move(context));
}

void releaseContextBitmap(DeviceContext& context) {
  // The stock bitmap is shared by every memory context, so only a bitmap of its own is told it is
  // no longer selected.
  if (context.bitmap != nullptr && !context.bitmap->stock) context.bitmap->selectedInto = nullptr;
  context.bitmap.reset();
}

// True when the mapping only moves points by whole pixels. An identity matrix with eDx 2.5 gives
// false.
bool DeviceContext::onlyShifts() const {
  XFORM m = worldTransform();
  return m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1 && m.eDx == std::floor(m.eDx) &&
         m.eDy == std::floor(m.eDy);
}

// Applies x' = eM11·x + eM21·y + eDx (and the same for y), then adds the viewport origin. The
// assert checks the range only in debug builds.
DevicePoint DeviceContext::mapped(double x, double y) const {
  XFORM m = worldTransform();
  DevicePoint out{static_cast<double>(m.eM11) * x + static_cast<double>(m.eM21) * y + m.eDx + viewportOrigin.x,
                  static_cast<double>(m.eM12) * x + static_cast<double>(m.eM22) * y + m.eDy + viewportOrigin.y};
  assert(std::fabs(out.x) <= maxDeviceCoordinate && std::fabs(out.y) <= maxDeviceCoordinate);
  return out;
}

POINT DeviceContext::toDevice(int x, int y) const {
  DevicePoint device = mapped(x, y);
  // Rounds half up (2.5 → 3, -2.5 → -2) and clamps to ±1e9 so the result fits a LONG.
  auto whole = [](double value) { return static_cast<LONG>(std::clamp(std::floor(value + 0.5), -1e9, 1e9)); };
  return POINT{whole(device.x), whole(device.y)};
}

Canvas::~Canvas() {
  // Only a window canvas that still holds the store lock has anything to report.
  if (window_ == nullptr || !held_.owns_lock()) return;
  bool first = window_->pixels.noteChanged(written_);
  // The lock is released before the backend is told, so the backend never runs under the store's
  // lock.
  held_.unlock();
  // A context the program keeps open is never released, so the display
  // learns of its drawing here, once until it has taken the pixels.
  if (first) gui::backend().windowDrawnSoon(context_->window);
}

// Takes the surface in this order: a memory context's bitmap, then its page, then its window. A
// context with none of these keeps the canvas's default view and bounds.
bool Canvas::open(HDC handle) {
  context_ = findContext(handle);
  if (context_ == nullptr) return false;
  if (context_->memory) {
    bitmap_ = context_->bitmap;
    if (bitmap_ == nullptr) return SetLastError(ERROR_INVALID_HANDLE), false;  // deleted meanwhile
    view = bitmap_->view();
    bounds = RECT{0, 0, view.width, view.height};
  } else if (context_->page != nullptr) {
    bitmap_ = context_->page;
    view = bitmap_->view();
    bounds = RECT{0, 0, view.width, view.height};
  } else if (context_->window != nullptr) {
    RECT area;
    {
      Guard held(guiState().lock);
      gui::Window* window = gui::findWindow(context_->window);
      if (window == nullptr) return false;
      window_ = std::static_pointer_cast<gui::Window>(gui::sharedObject(context_->window, HandleKind::window));
      RECT whole{0, 0, gui::width(window->rect), gui::height(window->rect)};
      RECT client = gui::clientRectInParent(*window);
      LONG dx = client.left - window->rect.left;
      LONG dy = client.top - window->rect.top;
      // The area is relative to the window's top left corner. A window at left 100 with its client
      // area at left 104 gives dx 4; wholeWindow uses the entire window instead.
      area = context_->wholeWindow ? whole : RECT{dx, dy, dx + gui::width(client), dy + gui::height(client)};
    }
    // Taken only after the GUI lock is released, and held until the canvas is destroyed.
    held_ = std::unique_lock<std::mutex>(window_->pixels.lock());
    gui::BackingStore& store = window_->pixels;
    view.width = store.width();
    view.height = store.height();
    view.bits = 32;
    view.base = view.height > 0 ? reinterpret_cast<uint8_t*>(store.row(0)) : nullptr;
    view.stride = static_cast<ptrdiff_t>(view.width) * 4;
    origin = POINT{area.left, area.top};
    bounds = intersectRect(area, RECT{0, 0, view.width, view.height});
  }
  // Reach keeps the surface before clipping. The context's clip is relative to origin and is
  // shifted into surface pixels before it cuts the bounds.
  reach = bounds;
  if (context_->clip) {
    const RECT& clip = *context_->clip;
    bounds = intersectRect(bounds, RECT{clip.left + origin.x, clip.top + origin.y, clip.right + origin.x,
                                        clip.bottom + origin.y});
  }
  return true;
}

RECT orderedRect(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// Every empty result becomes all zeros, so callers see one form of empty.
RECT intersectRect(const RECT& a, const RECT& b) {
  RECT out{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return emptyRect(out) ? RECT{0, 0, 0, 0} : out;
}

bool emptyRect(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

}  // namespace win32::gdi
