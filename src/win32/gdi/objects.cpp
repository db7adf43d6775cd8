#include "win32/gdi/objects.h"

#include <algorithm>
#include <cstring>

#include "win32/errors.h"
#include "win32/gdi/device_context.h"
#include "win32/gdi/gdi_state.h"

namespace win32::gdi {

namespace {

using gui::Guard;
using gui::guiState;

// Region corners are kept within this range so that offsets added to them
// never overflow.
constexpr LONG regionLimit = 1 << 28;

// Any int lands in [-2^28, 2^28]; for example INT_MAX becomes 268435456.
LONG regionCoordinate(int value) { return std::clamp<LONG>(value, -regionLimit, regionLimit); }

HPEN makePen(DWORD style, int width, COLORREF colour, bool extended, std::vector<DWORD> dashes) {
  auto pen = std::make_shared<Pen>();
  pen->style = style;
  pen->width = width;
  // Only the low 24 bits are kept, so 0xFF0000FF is stored as 0x0000FF.
  pen->colour = colour & 0xFFFFFF;
  pen->extended = extended;
  pen->userDashes = std::move(dashes);
  return issueObject(std::move(pen));
}

// Within the style mask this accepts 0 to 6, 7 and 8, and refuses 9 to 15.
bool knownDash(DWORD dash) { return dash <= PS_INSIDEFRAME || dash == PS_USERSTYLE || dash == PS_ALTERNATE; }

// Writes one structure into the caller's buffer: its size when the buffer is
// null, 0 when it is too small.
template <typename T>
int answerObject(const T& value, int size, LPVOID buffer) {
  if (buffer == nullptr) return static_cast<int>(sizeof(T));
  // A buffer of exactly sizeof(T) is enough; the comma expression records the error and then
  // yields 0.
  if (size < static_cast<int>(sizeof(T))) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
  std::memcpy(buffer, &value, sizeof(T));
  return static_cast<int>(sizeof(T));
}

int describePen(const Pen& pen, int size, LPVOID buffer) {
  if (!pen.extended) {
    // LOGPEN carries the width in its x member; y stays 0.
    return answerObject(LOGPEN{pen.style, POINT{pen.width, 0}, pen.colour}, size, buffer);
  }
  EXTLOGPEN out{};
  out.elpPenStyle = pen.style;
  out.elpWidth = static_cast<DWORD>(pen.width);
  // The brush style is always solid here; a pen made from a null brush shows it in its dash bits
  // instead (see ExtCreatePen).
  out.elpBrushStyle = BS_SOLID;
  out.elpColor = pen.colour;
  out.elpNumEntries = 0;
  return answerObject(out, size, buffer);
}

int describeBitmap(Bitmap& bitmap, int size, LPVOID buffer) {
  BITMAP out{};
  out.bmWidth = bitmap.width;
  out.bmHeight = bitmap.height;
  // Non-section rows are reported rounded up to an even byte count: width 10 at 1 bit gives
  // (10+15)/16*2 = 2, at 24 bits (240+15)/16*2 = 30. Sections report their stored 4-byte-aligned
  // rowBytes.
  out.bmWidthBytes = static_cast<LONG>(bitmap.section ? bitmap.rowBytes : (static_cast<size_t>(bitmap.width) * bitmap.bits + 15) / 16 * 2);
  out.bmPlanes = 1;
  out.bmBitsPixel = static_cast<WORD>(bitmap.bits);
  out.bmBits = bitmap.section ? bitmap.memory.get() : nullptr;
  return answerObject(out, size, buffer);
}

// Swaps the object into the slot of its kind and answers the old handle.
template <typename T>
HGDIOBJ swapSelected(std::shared_ptr<T>& slot, HGDIOBJ& slotHandle, std::shared_ptr<DrawingObject> object,
                     HGDIOBJ handle) {
  // The caller must pass an object whose kind matches T, since the cast is unchecked. Reassigning
  // the slot drops the context's reference to the old object.
  HGDIOBJ previous = slotHandle;
  slot = std::static_pointer_cast<T>(std::move(object));
  slotHandle = handle;
  return previous;
}

HGDIOBJ selectBitmap(DeviceContext& context, HDC dc, std::shared_ptr<DrawingObject> object, HGDIOBJ handle) {
  auto bitmap = std::static_pointer_cast<Bitmap>(object);
  // The lock covers the whole selection so that the selectedInto check and its update cannot
  // interleave with another selection or with DeleteObject.
  Guard held(guiState().lock);
  if (!context.memory) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // Reselecting the bitmap already held changes nothing and answers the given handle; without this
  // the selectedInto check below would refuse it.
  if (bitmap.get() == context.bitmap.get()) return handle;
  // The stock pixel may be in any number of contexts; another bitmap in one.
  if (!bitmap->stock && bitmap->selectedInto != nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // The context's current bitmap is taken out before the new one is marked and swapped in.
  releaseContextBitmap(context);
  // The stock bitmap is never marked, which keeps it selectable into any number of contexts.
  if (!bitmap->stock) bitmap->selectedInto = dc;
  return swapSelected(context.bitmap, context.bitmapHandle, std::move(object), handle);
}

}  // namespace

}  // namespace win32::gdi

using namespace win32::gdi;

HPEN CreatePen(int style, int width, COLORREF colour) {
  DWORD dash = static_cast<DWORD>(style);
  // Only dash kinds 0 to 6 are accepted; width 0 is allowed and becomes 1 below.
  if (width < 0 || width > maxPenWidth || dash > PS_INSIDEFRAME) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // Wider than one pixel, a cosmetic pen draws solid, as Win32's does.
  if (width > 1 && dash != PS_NULL && dash != PS_INSIDEFRAME) dash = PS_SOLID;
  return makePen(dash, std::max(width, 1), colour, false, {});
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  DWORD dash = style & PS_STYLE_MASK;
  DWORD type = style & PS_TYPE_MASK;
  // The brush is read only after the null test, by short-circuit. Unknown style bits, caps beyond
  // flat, joins beyond miter, cosmetic pens wider than 1 and brush styles other than solid or null
  // all fail.
  bool valid = brush != nullptr && knownDash(dash) && (type == PS_COSMETIC || type == PS_GEOMETRIC) &&
               (style & ~(PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK)) == 0 &&
               (style & PS_ENDCAP_MASK) <= PS_ENDCAP_FLAT && (style & PS_JOIN_MASK) <= PS_JOIN_MITER &&
               width <= static_cast<DWORD>(maxPenWidth) && (type == PS_GEOMETRIC || width == 1) &&
               (brush->lbStyle == BS_SOLID || brush->lbStyle == BS_NULL);
  std::vector<DWORD> dashes;
  if (valid && dash == PS_USERSTYLE) {
    // A user style needs 1 to 16 lengths, each at most 16 times the widest pen; other dash kinds
    // ignore styles.
    valid = styles != nullptr && styleCount >= 1 && styleCount <= 16;
    if (valid) dashes.assign(styles, styles + styleCount);
    for (DWORD length : dashes) valid = valid && length <= static_cast<DWORD>(maxPenWidth) * 16;
  }
  if (!valid) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // A null brush turns the pen into a null pen by replacing only the dash bits, keeping cap, join
  // and type.
  if (brush->lbStyle == BS_NULL) style = (style & ~PS_STYLE_MASK) | PS_NULL;
  return makePen(style, static_cast<int>(std::max<DWORD>(width, 1)), brush->lbColor, true, std::move(dashes));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  LOGBRUSH brush{BS_SOLID, colour, 0};
  return CreateBrushIndirect(&brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* description) {
  if (description == nullptr || (description->lbStyle != BS_SOLID && description->lbStyle != BS_NULL)) {
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  auto brush = std::make_shared<Brush>();
  brush->style = description->lbStyle;
  brush->colour = description->lbColor & 0xFFFFFF;
  return issueObject(std::move(brush));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto region = std::make_shared<Region>();
  // Corners are clamped and then ordered, so CreateRectRgn(10, 10, 0, 0) gives the box {0, 0, 10,
  // 10}.
  region->box = orderedRect(regionCoordinate(left), regionCoordinate(top), regionCoordinate(right),
                            regionCoordinate(bottom));
  return issueObject(std::move(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int GetRgnBox(HRGN handle, RECT* rect) {
  auto region = findObjectOf<Region>(handle, ObjectKind::region);
  if (region == nullptr || rect == nullptr) return ERROR_REGION;
  *rect = emptyRect(region->box) ? RECT{0, 0, 0, 0} : region->box;
  return emptyRect(region->box) ? NULLREGION : SIMPLEREGION;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
  auto context = findContext(dc);
  if (context == nullptr) return nullptr;
  auto object = findDrawingObject(handle);
  if (object == nullptr) return nullptr;
  switch (object->kind) {
    case ObjectKind::pen: return swapSelected(context->pen, context->penHandle, object, handle);
    case ObjectKind::brush: return swapSelected(context->brush, context->brushHandle, object, handle);
    case ObjectKind::font: return swapSelected(context->font, context->fontHandle, object, handle);
    case ObjectKind::bitmap: return selectBitmap(*context, dc, object, handle);
    case ObjectKind::region: {
      // Win32 answers the region's kind in the place of a handle.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(dc, handle)));
    }
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ handle) {
  // The lock spans lookup, busy check and free, so a bitmap cannot be selected between the check
  // and the freeing.
  win32::gui::Guard held(win32::gui::guiState().lock);
  auto* object = static_cast<DrawingObject*>(win32::gui::findObject(handle, win32::gui::HandleKind::drawingObject));
  if (object == nullptr) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (object->stock) return TRUE;
  // A selected bitmap is refused; selected pens, brushes and fonts may be deleted because contexts
  // keep their own references.
  if (object->kind == ObjectKind::bitmap && static_cast<Bitmap*>(object)->selectedInto != nullptr) {
    return SetLastError(ERROR_BUSY), FALSE;
  }
  win32::gui::freeHandle(handle);
  return TRUE;
}

int GetObjectW(HGDIOBJ handle, int size, LPVOID buffer) {
  auto object = findDrawingObject(handle);
  if (object == nullptr || size < 0) return 0;
  switch (object->kind) {
    case ObjectKind::pen: return describePen(static_cast<Pen&>(*object), size, buffer);
    case ObjectKind::brush: {
      auto& brush = static_cast<Brush&>(*object);
      return answerObject(LOGBRUSH{brush.style, brush.colour, 0}, size, buffer);
    }
    case ObjectKind::font: return answerObject(static_cast<Font&>(*object).description, size, buffer);
    case ObjectKind::bitmap: return describeBitmap(static_cast<Bitmap&>(*object), size, buffer);
    // Regions have no structure to describe.
    case ObjectKind::region: return 0;
  }
  return 0;
}

DWORD GetObjectType(HGDIOBJ handle) {
  {
    // Contexts are looked up first, and this lock is released at the end of the block, before
    // findDrawingObject runs.
    win32::gui::Guard held(win32::gui::guiState().lock);
    if (auto* context = static_cast<DeviceContext*>(win32::gui::findObject(handle, win32::gui::HandleKind::deviceContext))) {
      return context->memory ? OBJ_MEMDC : OBJ_DC;
    }
  }
  auto object = findDrawingObject(handle);
  if (object == nullptr) return 0;
  switch (object->kind) {
    case ObjectKind::pen: return static_cast<Pen&>(*object).extended ? OBJ_EXTPEN : OBJ_PEN;
    case ObjectKind::brush: return OBJ_BRUSH;
    case ObjectKind::font: return OBJ_FONT;
    case ObjectKind::bitmap: return OBJ_BITMAP;
    case ObjectKind::region: return OBJ_REGION;
  }
  return 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  auto context = findContext(dc);
  if (context == nullptr) return nullptr;
  switch (kind) {
    case OBJ_PEN: return context->penHandle;
    case OBJ_BRUSH: return context->brushHandle;
    case OBJ_FONT: return context->fontHandle;
    // Only memory contexts hold a bitmap to report.
    case OBJ_BITMAP: return context->memory ? context->bitmapHandle : nullptr;
    default: return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
}

HGDIOBJ GetStockObject(int index) {
  // DEFAULT_BITMAP (21) is hidden from callers here although stockObject knows it.
  if (index == DEFAULT_BITMAP) return nullptr;  // reached only through memory contexts
  return stockObject(index);
}

// Fixed colours; an unknown index answers 0, which is black, without setting an error.
DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    default: return 0;
  }
}
