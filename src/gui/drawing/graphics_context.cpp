/*
 * Draws on windows, images and printer pages through GDI device contexts. A GraphicsContext keeps
 * the pen, brush, font, clip, translation and transform records and mirrors them into its
 * GraphicsTarget's GraphicsState, which owns the GDI objects and the device context. Every
 * primitive puts its GDI calls between beginOperation, which selects the state's objects into the
 * context (making a fresh memory context for an image), and endOperation, which deselects them and
 * deletes an image's context again. Pixel reads and writes go in row chunks through the shared
 * conversion image under its lock. Pixels with partial alpha are composited in software, except on
 * transformed or reserved targets, where only the visible runs are copied.
 */
#include "gui/drawing/graphics_context.h"

#include <algorithm>
#include <vector>

#include "gui/drawing/window_target.h"
#include "gui/images/image_peer.h"
#include "platform/locale_info.h"

namespace ixo {

namespace {

// Used whenever the state's miter limit is not above 0.
constexpr float kDefaultMiterLimit = 10;
// Edge words: the sides in the high half, the kind in the low one.
constexpr uint32_t kAllSides = 0xF;
constexpr uint32_t kEdgeLeft = 0x1;
constexpr uint32_t kEdgeTop = 0x2;
constexpr uint32_t kEdgeRight = 0x4;
constexpr uint32_t kEdgeBottom = 0x8;
// Kind bits: kPlainLines draws pen lines, kNoEdge draws no edge at all, kDottedFrame forces dotted
// plain lines on all four sides; the remaining kind bits go to DrawEdge.
constexpr uint32_t kPlainLines = 0x10;
constexpr uint32_t kNoEdge = 0x20;
constexpr uint32_t kDottedFrame = 0x40;

// Each channel is cut to its low 8 bits, with red in the lowest byte: (300, 0, 0) gives red 44,
// because 300 & 0xFF is 44.
COLORREF colorOf(int32_t red, int32_t green, int32_t blue) {
  return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

// Any mode other than these three draws by plain copy.
int rop2For(int32_t mode) {
  switch (mode) {
    case kMergeMode: return R2_MERGEPEN;
    case kMaskMode: return R2_MASKPEN;
    case kNotXorMode: return R2_NOTXORPEN;
    default: return R2_COPYPEN;
  }
}

// A geometric pen, so the cap and join bits in the style take effect; a negative width becomes 0.
HPEN solidPen(DWORD style, int32_t width, COLORREF color) {
  LOGBRUSH brush{BS_SOLID, color, 0};
  return ExtCreatePen(PS_GEOMETRIC | style, static_cast<DWORD>(std::max(width, 0)), &brush, 0, nullptr);
}

// The point buffer of the polygon primitives: grown to the largest count,
// never shrunk.
struct PointBuffer {
  EventLock lock;
  std::vector<POINT> points;
};

// Allocated once and never deleted; every context in the process shares it.
PointBuffer& pointBuffer() {
  static auto* buffer = new PointBuffer;
  return *buffer;
}

// A memory context holding the bitmap, compatible with dc; ends with the
// scope.
class BitmapContext {
 public:
  // When CreateCompatibleDC fails, dc() is null and the destructor does nothing. The old object is
  // put back before DeleteDC, so the bitmap is no longer selected into the context when it is
  // deleted.
  BitmapContext(HDC dc, HBITMAP bitmap) : dc_(CreateCompatibleDC(dc)) {
    if (dc_ != nullptr) old_ = SelectObject(dc_, bitmap);
  }
  ~BitmapContext() {
    if (dc_ == nullptr) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// The source channel is weighted by alpha/256. The destination keeps the rest, 1 - alpha/256,
// after first being scaled by its own alpha when that alpha is partial; a destination alpha of 0
// adds nothing. Example: source 200, alpha 128, opaque destination 100: (200 * 128) >> 8 = 100,
// plus 100 - 100 * 128 / 256 = 50, gives 150.
uint8_t channelOver(uint32_t sourceChannel, uint32_t destinationChannel, uint32_t alpha, uint32_t destinationAlpha) {
  int32_t value = static_cast<int32_t>((sourceChannel * alpha) >> 8);
  if (destinationAlpha == 255) {
    value += static_cast<int32_t>(destinationChannel - destinationChannel * alpha / 256);
  } else if (destinationAlpha > 0) {
    uint32_t m = (destinationChannel * destinationAlpha) >> 8;
    value += static_cast<int32_t>(m - m * alpha / 256);
  }
  return static_cast<uint8_t>(std::max(value, 0));
}

// An opaque source replaces the destination and a fully transparent one leaves the destination as
// it is. Otherwise the three colour channels at shifts 0, 8 and 16 are blended. Every result is
// opaque.
uint32_t over(uint32_t source, uint32_t destination) {
  uint32_t alpha = source >> 24;
  if (alpha == 255) return source;
  if (alpha == 0) return destination | 0xFF000000;
  uint32_t destinationAlpha = destination >> 24;
  uint32_t result = 0xFF000000;
  for (int shift = 0; shift <= 16; shift += 8) {
    result |= uint32_t{channelOver((source >> shift) & 0xFF, (destination >> shift) & 0xFF, alpha, destinationAlpha)}
              << shift;
  }
  return result;
}

}  // namespace

// Strides count pixels. The row offsets are taken in 64 bits, so i * stride cannot overflow. Each
// destination pixel is replaced by the source composited over it.
void compositeRows(int32_t width, int32_t rows, const uint32_t* source, int32_t sourceStride, uint32_t* destination,
                   int32_t destinationStride) {
  for (int32_t i = 0; i < rows; ++i) {
    const uint32_t* from = source + int64_t{i} * sourceStride;
    uint32_t* to = destination + int64_t{i} * destinationStride;
    for (int32_t j = 0; j < width; ++j) to[j] = over(from[j], to[j]);
  }
}

// With x' = a x + c y + e and y' = b x + d y + f, the result maps a point p to this(o(p)): o is
// applied first.
Matrix Matrix::after(const Matrix& o) const {
  return Matrix{a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

// A window's context goes back through ReleaseDC. Any other context first gets the null pen and
// brush selected, so the objects below are no longer selected when they are deleted. A borrowed
// context is not deleted. Nulling the handles makes a second release do nothing.
void GraphicsState::release() {
  if (dc != nullptr) {
    if (window != nullptr) {
      ReleaseDC(window, dc);
    } else {
      SelectObject(dc, GetStockObject(NULL_PEN));
      SelectObject(dc, GetStockObject(NULL_BRUSH));
      if (!borrowedDc) DeleteDC(dc);
    }
    dc = nullptr;
  }
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(clip)}) {
    if (object != nullptr) DeleteObject(object);
  }
  pen = nullptr;
  brush = nullptr;
  clip = nullptr;
}

// Frees the GDI state first, then drops the reference taken on the owner when the context was
// made.
GraphicsTarget::~GraphicsTarget() {
  state.release();
  dropRefOf(owner);
}

// --- Making and ending contexts ---

GraphicsContext* GraphicsContext::forWindow(WindowTarget* peer) {
  // Null when the peer has no window or GetDC fails. The target holds a reference to the peer
  // until the target is destroyed.
  HWND window = peer->targetWindow();
  if (window == nullptr) return nullptr;
  HDC dc = GetDC(window);
  if (dc == nullptr) return nullptr;
  auto* target = new GraphicsTarget;
  target->window = window;
  target->state.window = window;
  target->state.dc = dc;
  peer->addRef();
  target->owner = peer;
  auto* context = new GraphicsContext(target);
  context->reset();
  return context;
}

// No device context is kept: beginOperation makes one for each operation, and endOperation deletes
// it.
GraphicsContext* GraphicsContext::forImage(ImagePeer* peer) {
  NativeImage& image = peer->image();
  if (image.bitmap == nullptr) return nullptr;
  auto* target = new GraphicsTarget;
  target->image = &image;
  target->state.imageBitmap = image.bitmap;
  peer->addRef();
  target->owner = peer;
  auto* context = new GraphicsContext(target);
  context->reset();
  return context;
}

// The page's context is borrowed, so release never deletes it. The reserved flag sends alpha
// writes down the path that does not read back what lies beneath. The owner must not be null.
GraphicsContext* GraphicsContext::forPrinterPage(HDC dc, RefObject* owner) {
  auto* target = new GraphicsTarget;
  target->state.dc = dc;
  target->state.borrowedDc = true;
  target->flags |= kReservedTargetFlag;
  owner->addRef();
  target->owner = owner;
  auto* context = new GraphicsContext(target);
  context->reset();
  return context;
}

GraphicsContext::~GraphicsContext() { target->dropRef(); }

// Installs the starting pen, brush and font, a 12-pixel helvetica that is not the system font, so
// the state holds GDI objects before the first primitive.
void GraphicsContext::reset() {
  setPen(PenRecord{});
  setBrush(BrushRecord{0, 255, 255, 255, 255, 1});
  setFont(FontChoice{0, u"helvetica", 12, 0});
}

// Returns false, with nothing selected, when no context exists or an image's memory context cannot
// be made. The world transform is reapplied only after canTransform has succeeded once. Leaving
// out the pen or brush selects the null stock object, so the shape is drawn without stroke or
// fill. A null clip region removes any clip.
bool GraphicsContext::beginOperation(bool withBrush, bool withPen) {
  GraphicsState& state = target->state;
  if (target->image != nullptr) {
    state.dc = CreateCompatibleDC(nullptr);
    if (state.dc == nullptr) return false;
    SelectObject(state.dc, state.imageBitmap);
  }
  if (state.dc == nullptr) return false;
  if (state.transformSet) {
    SetGraphicsMode(state.dc, GM_ADVANCED);
    SetWorldTransform(state.dc, &state.xform);
  }
  SelectObject(state.dc, withPen && state.pen != nullptr ? state.pen : GetStockObject(NULL_PEN));
  SelectObject(state.dc, withBrush && state.brush != nullptr ? state.brush : GetStockObject(NULL_BRUSH));
  SetMiterLimit(state.dc, state.miterLimit > 0 ? state.miterLimit : kDefaultMiterLimit, nullptr);
  SelectClipRgn(state.dc, state.clip);
  SetROP2(state.dc, rop2For(state.rasterMode));
  return true;
}

// Deselecting the pen and brush lets apply and release delete them while the context lives on. An
// image's context is deleted and nulled here, so it is only valid between beginOperation and
// endOperation.
void GraphicsContext::endOperation() {
  GraphicsState& state = target->state;
  SelectObject(state.dc, GetStockObject(NULL_PEN));
  SelectObject(state.dc, GetStockObject(NULL_BRUSH));
  SetMiterLimit(state.dc, state.miterLimit > 0 ? state.miterLimit : kDefaultMiterLimit, nullptr);
  SelectClipRgn(state.dc, nullptr);
  if (target->image != nullptr) {
    DeleteDC(state.dc);
    state.dc = nullptr;
  }
}

// --- Pen, brush, font, clip, transform ---

PenRecord GraphicsContext::setPen(const PenRecord& record) {
  // Returns the record it replaced so the caller can put it back.
  PenRecord previous = pen;
  pen = record;
  applyPen();
  return previous;
}

// Style bits: the low byte picks the dash (2 dash, 3 dot, else solid), 0xF00 the cap (0x200
// square, 0x300 round, else flat), 0xF000 the join (0x1000 bevel, 0x3000 round, else miter).
// Example: 0x3302 is a dashed pen with round caps and joins. A pen marked none leaves the state's
// pen null, so strokes draw nothing. The miter limit changes only when a pen is made.
void GraphicsContext::applyPen() {
  GraphicsState& state = target->state;
  HPEN made = nullptr;
  if (!pen.none) {
    int32_t dashKind = pen.style & 0xFF;
    DWORD dash = dashKind == 2 ? PS_DASH : dashKind == 3 ? PS_DOT : PS_SOLID;
    int32_t capBits = pen.style & 0xF00;
    DWORD cap = capBits == 0x200 ? PS_ENDCAP_SQUARE : capBits == 0x300 ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT;
    int32_t joinBits = pen.style & 0xF000;
    DWORD join = joinBits == 0x1000 ? PS_JOIN_BEVEL : joinBits == 0x3000 ? PS_JOIN_ROUND : PS_JOIN_MITER;
    made = solidPen(dash | cap | join, pen.width, colorOf(pen.red, pen.green, pen.blue));
    state.miterLimit = pen.miterLimit;
  }
  if (state.pen != nullptr) DeleteObject(state.pen);
  state.pen = made;
}

BrushRecord GraphicsContext::setBrush(const BrushRecord& record) {
  BrushRecord previous = brush;
  brush = record;
  applyBrush();
  return previous;
}

void GraphicsContext::applyBrush() {
  GraphicsState& state = target->state;
  // A brush marked none leaves the state's brush null, so beginOperation selects the null brush.
  HBRUSH made = brush.none ? nullptr : CreateSolidBrush(colorOf(brush.red, brush.green, brush.blue));
  if (state.brush != nullptr) DeleteObject(state.brush);
  state.brush = made;
}

void GraphicsContext::setFont(const FontChoice& choice) {
  font = choice;
  // A system font or an empty family leaves the state's font null, and drawText then uses the
  // stock system font. Cached fonts belong to the cache and are never deleted here.
  target->state.font = choice.systemFont || choice.family.empty() ? nullptr : cachedFont(choice);
}

void GraphicsContext::setRasterMode(int32_t mode) {
  rasterMode = mode;
  target->state.rasterMode = mode;
}

// Wraps as the language's int arithmetic does.
void GraphicsContext::translate(int32_t dx, int32_t dy) {
  translateX = wrapAdd(translateX, dx);
  translateY = wrapAdd(translateY, dy);
}

void GraphicsContext::setClip(int32_t x, int32_t y, int32_t width, int32_t height) {
  // The clip is kept in device coordinates, with the current translation added now. A later
  // translate therefore does not move it, and getClip takes the translation in force at that time
  // off again.
  clip = PixelRect{0, wrapAdd(x, translateX), wrapAdd(y, translateY), width, height};
  clipCleared = false;
  GraphicsState& state = target->state;
  if (state.clip != nullptr) DeleteObject(state.clip);
  state.clip = CreateRectRgn(clip.x, clip.y, wrapAdd(clip.x, width), wrapAdd(clip.y, height));
}

void GraphicsContext::clearClip() {
  clipCleared = true;
  GraphicsState& state = target->state;
  if (state.clip != nullptr) DeleteObject(state.clip);
  state.clip = nullptr;
}

// False after clearClip: no clip is in force.
bool GraphicsContext::getClip(PixelRect& out) const {
  if (clipCleared) return false;
  out = PixelRect{0, wrapAdd(clip.x, -translateX), wrapAdd(clip.y, -translateY), clip.width, clip.height};
  return true;
}

void GraphicsContext::setXform(const Matrix& m) {
  target->state.xform = XFORM{static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
                              static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
}

// The given matrix is composed after the current translation and the current transform, and
// restoreTransform then resets the translation to 0. Example: after translate(5, 7) with an
// identity transform, the new transform gets e = 5 and f = 7, and primitives stop adding 5 and 7
// themselves.
void GraphicsContext::setTransform(const Matrix& given) {
  Matrix translation{1, 0, 0, 1, static_cast<double>(translateX), static_cast<double>(translateY)};
  restoreTransform(transform.after(translation.after(given)), 0, 0);
}

// A non-identity transform marks the target as transformed, which changes how alpha pixels and
// images are drawn. The world transform is written only if the context supports it.
void GraphicsContext::restoreTransform(const Matrix& saved, int32_t x, int32_t y) {
  transform = saved;
  translateX = x;
  translateY = y;
  if (transform.isIdentity()) {
    target->flags &= ~kTransformedTarget;
  } else {
    target->flags |= kTransformedTarget;
  }
  if (canTransform()) setXform(transform);
}

// Once a world transform has been set, later calls return at once; after a failure, each call
// tries again. The transform starts as the identity.
bool GraphicsContext::canTransform() {
  GraphicsState& state = target->state;
  if (state.transformSet) return true;
  if (!beginOperation(false, false)) return false;
  if (SetGraphicsMode(state.dc, GM_ADVANCED) != 0) {
    state.xform = XFORM{1, 0, 0, 1, 0, 0};
    state.transformSet = SetWorldTransform(state.dc, &state.xform) != 0;
  }
  endOperation();
  return state.transformSet;
}

// --- Primitives ---

template <typename Draw>
void GraphicsContext::withPoints(const int32_t* xs, const int32_t* ys, int32_t step, int32_t count, int32_t extra,
                                 Draw draw) {
  // The buffer is shared by all contexts. Its lock is held through the drawing itself, so no other
  // thread can resize or overwrite the points while GDI reads them. The extra slots hold points
  // added after the translated ones.
  PointBuffer& buffer = pointBuffer();
  EventLockGuard guard(buffer.lock);
  size_t needed = static_cast<size_t>(count) + static_cast<size_t>(extra);
  if (buffer.points.size() < needed) buffer.points.resize(needed);
  for (int32_t i = 0; i < count; ++i) {
    buffer.points[i] = POINT{wrapAdd(xs[int64_t{i} * step], translateX), wrapAdd(ys[int64_t{i} * step], translateY)};
  }
  draw(buffer.points.data());
}

void GraphicsContext::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t xs[2] = {x1, x2};
  int32_t ys[2] = {y1, y2};
  drawPolyline(xs, ys, 1, 2, false);
}

// Nothing is drawn for count <= 0. With segments, points pair as (0,1), (2,3) and so on, and an
// odd last point is left out. Each segment also gets the one-pixel extension.
void GraphicsContext::drawPolyline(const int32_t* xs, const int32_t* ys, int32_t step, int32_t count, bool segments) {
  if (count <= 0) return;
  withPoints(xs, ys, step, count, 1, [&](POINT* points) {
    if (!beginOperation(true, true)) return;
    HDC dc = target->state.dc;
    if (!segments) {
      // The last point of a line is not drawn: one more point a pixel to
      // the right draws it.
      points[count] = POINT{wrapAdd(points[count - 1].x, 1), points[count - 1].y};
      Polyline(dc, points, count + 1);
    } else {
      for (int32_t i = 0; i + 1 < count; i += 2) {
        POINT segment[3] = {points[i], points[i + 1], POINT{wrapAdd(points[i + 1].x, 1), points[i + 1].y}};
        Polyline(dc, segment, 3);
      }
    }
    endOperation();
  });
}

// The extra slot withPoints reserves goes unused here. Fill and stroke choose whether the brush
// and pen are selected.
void GraphicsContext::drawPolygon(const int32_t* xs, const int32_t* ys, int32_t step, int32_t count, bool fill,
                                  bool stroke) {
  if (count <= 0) return;
  withPoints(xs, ys, step, count, 1, [&](POINT* points) {
    if (!beginOperation(fill, stroke)) return;
    Polygon(target->state.dc, points, count);
    endOperation();
  });
}

void GraphicsContext::drawRect(int32_t x, int32_t y, int32_t width, int32_t height, bool fill, bool stroke) {
  // Without a pen the window system leaves out the right and bottom edge:
  // one more pixel each way makes the filled area width x height.
  int32_t k = stroke ? 0 : 1;
  x = wrapAdd(x, translateX);
  y = wrapAdd(y, translateY);
  if (!beginOperation(fill, stroke)) return;
  Rectangle(target->state.dc, x, y, wrapAdd(wrapAdd(x, width), k), wrapAdd(wrapAdd(y, height), k));
  endOperation();
}

// The bounding box passed ends one pixel before x + width and y + height.
void GraphicsContext::drawEllipse(int32_t x, int32_t y, int32_t width, int32_t height, bool fill, bool stroke) {
  x = wrapAdd(x, translateX);
  y = wrapAdd(y, translateY);
  if (!beginOperation(fill, stroke)) return;
  Ellipse(target->state.dc, x, y, wrapAdd(wrapAdd(x, width), -1), wrapAdd(wrapAdd(y, height), -1));
  endOperation();
}

// The fill uses its own brush with no pen selected, so its rectangle is one pixel larger each way
// to cover the whole area, as in drawRect. The high 16 bits of the edge word are the sides and the
// low 16 the kind. A flat edge turns any kind that is not dotted into plain lines.
void GraphicsContext::drawEdge(PixelRect rect, uint32_t edge, bool flat, const EdgeColor& fill,
                               const EdgeColor& line) {
  int32_t x = wrapAdd(rect.x, translateX);
  int32_t y = wrapAdd(rect.y, translateY);
  int32_t right = wrapAdd(x, rect.width);
  int32_t bottom = wrapAdd(y, rect.height);
  if (!beginOperation(false, false)) return;
  HDC dc = target->state.dc;
  if (!fill.none) {
    HBRUSH fillBrush = CreateSolidBrush(colorOf(fill.red, fill.green, fill.blue));
    SelectObject(dc, fillBrush);
    Rectangle(dc, x, y, wrapAdd(right, 1), wrapAdd(bottom, 1));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    DeleteObject(fillBrush);
  }
  uint32_t sides = edge >> 16;
  uint32_t kind = edge & 0xFFFF;
  if (kind & kDottedFrame) {
    sides = kAllSides;
    kind = kDottedFrame | kPlainLines;
  }
  if (!(kind & kNoEdge)) {
    if (flat && !(kind & kDottedFrame)) kind = kPlainLines;
    if (kind & ~kPlainLines) {
      RECT area{x, y, right, bottom};
      DrawEdge(dc, &area, kind & ~kPlainLines, sides);
    }
    if (kind & kPlainLines) {
      HPEN linePen = nullptr;
      if (!line.none) {
        linePen = solidPen((kind & kDottedFrame) ? PS_DOT : PS_SOLID, 1, colorOf(line.red, line.green, line.blue));
      } else if (kind & kDottedFrame) {
        linePen = solidPen(PS_DOT, 1, 0);
      }
      // The line colour wins; a dotted frame without a colour is drawn black; otherwise the
      // context's pen is used, and with none at all nothing is drawn.
      HPEN chosen = linePen != nullptr ? linePen : target->state.pen;
      SelectObject(dc, chosen != nullptr ? static_cast<HGDIOBJ>(chosen) : GetStockObject(NULL_PEN));
      if (sides == kAllSides) {
        Rectangle(dc, x, y, right, bottom);
      } else {
        // Polyline leaves out each end point, so each side runs one pixel past its last pixel. For
        // example, the bottom side goes left to x - 1 so that column x is drawn.
        auto side = [&](uint32_t bit, POINT from, POINT to) {
          if (!(sides & bit)) return;
          POINT points[2] = {from, to};
          Polyline(dc, points, 2);
        };
        side(kEdgeTop, {x, y}, {right, y});
        side(kEdgeRight, {wrapAdd(right, -1), y}, {wrapAdd(right, -1), bottom});
        side(kEdgeBottom, {wrapAdd(right, -1), wrapAdd(bottom, -1)}, {wrapAdd(x, -1), wrapAdd(bottom, -1)});
        side(kEdgeLeft, {x, wrapAdd(bottom, -1)}, {x, wrapAdd(y, -1)});
      }
      SelectObject(dc, GetStockObject(NULL_PEN));
      if (linePen != nullptr) DeleteObject(linePen);
    }
  }
  endOperation();
}

void GraphicsContext::drawText(const WCHAR* text, int32_t length, int32_t x, int32_t y) {
  // A text that ends in a 0 unit carries a mnemonic: the unit before it,
  // neither drawn.
  WCHAR mnemonic = 0;
  if (length >= 2 && text[length - 1] == 0) {
    mnemonic = text[length - 2];
    length -= 2;
  }
  x = wrapAdd(x, translateX);
  y = wrapAdd(y, translateY);
  // The text colour comes from the pen record, and the background is left untouched. The font
  // selected before is restored before endOperation.
  if (!beginOperation(false, false)) return;
  GraphicsState& state = target->state;
  HGDIOBJ old = SelectObject(state.dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
  SetBkMode(state.dc, TRANSPARENT);
  SetTextColor(state.dc, colorOf(pen.red, pen.green, pen.blue));
  TextOutW(state.dc, x, y, text, length);
  if (mnemonic != 0) underlineMnemonic(state.dc, text, length, mnemonic, x, y);
  SelectObject(state.dc, old);
  endOperation();
}

void GraphicsContext::underlineMnemonic(HDC dc, const WCHAR* text, int32_t length, WCHAR mnemonic, int32_t x,
                                        int32_t y) {
  WCHAR wanted = changeCase(mnemonic, true);
  int32_t at = 0;
  while (at < length && changeCase(text[at], true) != wanted) ++at;
  if (at == length) return;
  SIZE before{};
  SIZE character{};
  GetTextExtentPoint32W(dc, text, at, &before);
  GetTextExtentPoint32W(dc, text + at, 1, &character);
  int32_t left = wrapAdd(x, before.cx);
  int32_t right = wrapAdd(left, character.cx);
  int32_t bottom = wrapAdd(y, character.cy);
  int32_t width = (character.cy + 19) / 20;
  int32_t inset = (character.cy + 19) / 40;
  HPEN underline = solidPen(PS_SOLID | PS_ENDCAP_SQUARE, width, colorOf(pen.red, pen.green, pen.blue));
  HGDIOBJ old = SelectObject(dc, underline);
  POINT points[2] = {{wrapAdd(left, inset - 1), wrapAdd(bottom, -width)},
                     {wrapAdd(right, -inset), wrapAdd(bottom, -width)}};
  Polyline(dc, points, 2);
  SelectObject(dc, old);
  DeleteObject(underline);
}

// Source and destination lie in the same context, and both are shifted by the translation.
void GraphicsContext::copyArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) {
  if (!beginOperation(false, false)) return;
  HDC dc = target->state.dc;
  BitBlt(dc, wrapAdd(toX, translateX), wrapAdd(toY, translateY), width, height, dc, wrapAdd(x, translateX),
         wrapAdd(y, translateY), SRCCOPY);
  endOperation();
}

// When both contexts draw to one target, the copy is done within a single context. The source is
// begun first and ended last, even when the destination cannot begin.
void GraphicsContext::copyFrom(GraphicsContext& source, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t toX, int32_t toY) {
  if (&source == this || source.target == target) {
    copyArea(x, y, width, height, toX, toY);
    return;
  }
  // An image's context exists only during an operation: the source needs
  // one as much as the destination.
  if (!source.beginOperation(false, false)) return;
  if (beginOperation(false, false)) {
    BitBlt(target->state.dc, wrapAdd(toX, translateX), wrapAdd(toY, translateY), width, height, source.target->state.dc,
           wrapAdd(x, source.translateX), wrapAdd(y, source.translateY), SRCCOPY);
    endOperation();
  }
  source.endOperation();
}

bool GraphicsContext::clipBox(RECT& box) {
  if (!beginOperation(false, false)) return false;
  // An error or empty clip region gives an all-zero box, yet the call still succeeds.
  if (GetClipBox(target->state.dc, &box) <= NULLREGION) box = RECT{};
  endOperation();
  return true;
}

// The clip box in the context's own coordinates. Example: a box from 0 to 100 with a translation
// of 10 gives x = -10 and width 100. An empty result is all zero.
bool GraphicsContext::visibleArea(PixelRect& out) {
  RECT box{};
  if (!clipBox(box)) return false;
  out = PixelRect{};
  // Whatever does not fit 32 bits after taking the translation off lies
  // beyond any rectangle the language can name.
  auto side = [](int64_t from, int64_t to, int32_t& start, int32_t& length) {
    from = std::max<int64_t>(from, INT32_MIN);
    to = std::min<int64_t>(to, INT32_MAX);
    start = static_cast<int32_t>(from);
    length = static_cast<int32_t>(std::clamp<int64_t>(to - from, 0, INT32_MAX));
  };
  side(int64_t{box.left} - translateX, int64_t{box.right} - translateX, out.x, out.width);
  side(int64_t{box.top} - translateY, int64_t{box.bottom} - translateY, out.y, out.height);
  if (out.width == 0 || out.height == 0) out = PixelRect{};
  return true;
}

template <typename Step>
void GraphicsContext::forEachConversionChunk(int32_t x, int32_t y, int32_t width, int32_t height, Step step) {
  // The height is cut by countInRange and the rows per chunk come from chunkRows. The shared
  // conversion image stays locked for the whole loop. Each chunk gets its own operation, because
  // an image's context exists only inside one, and a failed beginOperation ends the loop.
  height = countInRange(y, height);
  int32_t rows = chunkRows(width, height, 4);
  if (rows == 0) return;
  EventLockGuard guard(conversionLock());
  DrawableImage& conversion = conversionImage();
  if (!conversion.ensureSize(width, rows, nullptr)) return;
  for (int32_t first = 0; first < height; first += rows) {
    int32_t count = std::min(rows, height - first);
    if (!beginOperation(false, false)) return;
    step(conversion, target->state.dc, x, y + first, first, count);
    endOperation();
  }
}

void GraphicsContext::readPixels(uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t stride) {
  // A stride below 1 means rows packed at width pixels.
  if (stride < 1) stride = width;
  forEachConversionChunk(wrapAdd(x, translateX), wrapAdd(y, translateY), width, height,
                         [&](DrawableImage& conversion, HDC dc, int32_t left, int32_t top, int32_t first,
                             int32_t count) {
                           conversion.grabFrom(dc, left, top, width, count);
                           conversion.readPixels(pixels + int64_t{first} * stride, PixelRect{0, 0, 0, width, count},
                                                 stride);
                         });
}

void GraphicsContext::writePixels(const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t stride, bool alpha) {
  // Adds the translation; writeTranslated takes device coordinates, as drawImage passes them.
  writeTranslated(pixels, wrapAdd(x, translateX), wrapAdd(y, translateY), width, height, stride, alpha);
}

void GraphicsContext::writeTranslated(const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                                      int32_t stride, bool alpha) {
  // With alpha, the rows are scanned for any pixel below full alpha, 0xFF000000. Only then is
  // blending done, so fully opaque data is copied directly.
  if (stride < 1) stride = width;
  bool blend = false;
  for (int32_t i = 0; alpha && !blend && i < height; ++i) {
    const uint32_t* row = pixels + int64_t{i} * stride;
    blend = std::any_of(row, row + width, [](uint32_t pixel) { return pixel < 0xFF000000; });
  }
  forEachConversionChunk(x, y, width, height, [&](DrawableImage& conversion, HDC dc, int32_t left, int32_t top,
                                                  int32_t first, int32_t count) {
    const uint32_t* chunk = pixels + int64_t{first} * stride;
    if (!blend) {
      conversion.writePixels(chunk, PixelRect{0, 0, 0, width, count}, stride);
      BitBlt(dc, left, top, width, count, conversion.dc, 0, 0, SRCCOPY);
    } else if (target->flags & (kTransformedTarget | kReservedTargetFlag)) {
      // What lies under a transformed drawing cannot be read back in
      // place: only the pixels that show are copied.
      conversion.writePixels(chunk, PixelRect{0, 0, 0, width, count}, stride);
      conversion.blitVisibleRuns(dc, left, top, width, count);
    } else {
      std::vector<uint32_t> under(static_cast<size_t>(width) * static_cast<size_t>(count));
      conversion.grabFrom(dc, left, top, width, count);
      conversion.readPixels(under.data(), PixelRect{0, 0, 0, width, count}, width);
      compositeRows(width, count, chunk, stride, under.data(), width);
      conversion.writePixels(under.data(), PixelRect{0, 0, 0, width, count}, width);
      BitBlt(dc, left, top, width, count, conversion.dc, 0, 0, SRCCOPY);
    }
  });
}

// Nothing is drawn without a bitmap or with an empty size. An image with an alpha plane and no
// mask goes through the pixel path; otherwise the image is copied with BitBlt.
void GraphicsContext::drawImage(NativeImage& image, int32_t x, int32_t y, NativeImage* mask) {
  int32_t width = image.width;
  int32_t height = image.height;
  if (image.bitmap == nullptr || width < 1 || height < 1) return;
  x = wrapAdd(x, translateX);
  y = wrapAdd(y, translateY);
  if (mask == nullptr && image.hasAlphaPlane()) {
    // Only the part of the image over the clip box is read and blended,
    // each pixel as it would be in the whole. Under a transform a pixel's
    // place depends on the rectangle drawn, so the image goes whole, but
    // for rows past the 32-bit range.
    PixelRect drawn{0, x, y, width, countInRange(y, height)};
    // Cutting the area to the clip box limits reading and blending to the pixels that can show.
    if (!(target->flags & (kTransformedTarget | kReservedTargetFlag))) {
      RECT box{};
      if (!clipBox(box)) return;
      drawn = intersect(drawn, PixelRect{0, box.left, box.top, box.right - box.left, box.bottom - box.top});
    }
    int32_t rows = chunkRows(drawn.width, drawn.height, 8);
    std::vector<uint32_t> chunk(static_cast<size_t>(drawn.width) * static_cast<size_t>(rows));
    for (int32_t first = 0; first < drawn.height; first += rows) {
      int32_t count = std::min(rows, drawn.height - first);
      // The offset into the image follows the cut. Example: an image at x = 100 with a clip box
      // starting at 130 is read from column 30.
      image.readPixels(chunk.data(), PixelRect{0, drawn.x - x, drawn.y - y + first, drawn.width, count}, drawn.width);
      writeTranslated(chunk.data(), drawn.x, drawn.y + first, drawn.width, count, drawn.width, true);
    }
    return;
  }
  if (!beginOperation(false, false)) return;
  HDC dc = target->state.dc;
  // The mask is ANDed onto the destination, then the image is XORed over the result.
  if (mask != nullptr && mask->bitmap != nullptr) {
    BitmapContext maskContext(dc, mask->bitmap);
    BitBlt(dc, x, y, width, height, maskContext.dc(), 0, 0, SRCAND);
    BitmapContext imageContext(dc, image.bitmap);
    BitBlt(dc, x, y, width, height, imageContext.dc(), 0, 0, SRCINVERT);
  } else {
    BitmapContext imageContext(dc, image.bitmap);
    BitBlt(dc, x, y, width, height, imageContext.dc(), 0, 0, SRCCOPY);
  }
  endOperation();
}

}  // namespace ixo
