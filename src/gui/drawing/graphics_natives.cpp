/*
 * Bridges the language's Graphics natives to GraphicsContext. Each native reads its argument
 * words, finds the context attached to the Graphics object as a peer, and turns language records
 * into the context's structs: colours, pens, brushes, rectangles and transform records. It then
 * calls one context method. nativeCreateGraphics attaches the context, and every other native
 * answers 0 when the object has none. Point and pixel arrays are range-checked before their memory
 * is handed to the context, and a failed check leaves a pending exception. The table at the end
 * binds each native to its signature, and graphicsNatives answers that table.
 */
#include "gui/drawing/graphics_natives.h"

#include <bit>
#include <cstring>
#include <limits>

#include "gui/drawing/font_natives.h"
#include "gui/drawing/graphics_context.h"
#include "gui/drawing/surface_views.h"
#include "gui/drawing/window_target.h"
#include "gui/images/image_data.h"
#include "gui/images/image_peer.h"
#include "gui/images/image_scaler.h"
#include "gui/images/language_objects.h"
#include "vm/base/exception_names.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {

namespace {

// Raised when an image target yields no context, because it has no peer or forImage answered null.
constexpr ByteView kImageFreedMessage = classlib::name("Image was freed.");
// The kind argument of nativeCreateGraphics. Any kind other than these two treats the target as a
// wrapper holding a peer-table id.
constexpr int32_t kWindowTarget = 1;
constexpr int32_t kImageTarget = 2;
// The transform record: six doubles (the matrix), two ints (the translation).
constexpr const char* kTransformLayout = "DDDDDDII";
// Record words start at 1, so the six doubles fill words 1 to 12 and the translation ints sit at
// words 13 and 14.
constexpr uint32_t kTranslationWord = 13;

// The peer of kind kGraphicsContext attached to the object, or null when there is none.
GraphicsContext* contextOf(uint32_t graphics) {
  return ObjectRef(graphics).peerAs<GraphicsContext>(PeerKind::kGraphicsContext);
}

// Reinterprets the argument word as signed, so negative coordinates and sizes come through as
// negative.
int32_t argument(const uint32_t* args, int index) { return static_cast<int32_t>(args[index]); }

// A colour object's four ints (red, green, blue, alpha); null when the
// object is none or of another layout.
const uint32_t* colorWords(uint32_t color) { return recordBody(color, "IIII"); }

// Attaches the new context to the Graphics object; answers 1.
uint32_t attachContext(uint32_t graphics, GraphicsContext* context) {
  // When the peer cannot be attached, the reference the factory answered with is dropped. The
  // native still answers 1 in that case.
  if (!ObjectRef(graphics).attachPeer(context, PeerKind::kGraphicsContext)) context->dropRef();
  return 1;
}

// (Graphics, kind, target, font) -> 1
uint32_t nativeCreateGraphics(uint32_t* args) {
  // args[0] is the Graphics object, args[1] the kind, args[2] the target and args[3] the font
  // object or 0.
  int32_t kind = argument(args, 1);
  uint32_t target = args[2];
  GraphicsContext* context = nullptr;
  if (kind == kWindowTarget) {
    auto* peer = ObjectRef(target).peerAs<WindowTarget>(PeerKind::kWindow);
    // A window peer without a window leaves the context null, so the native answers 0 without
    // raising, unlike the image case.
    if (peer != nullptr) context = GraphicsContext::forWindow(peer);
  } else if (kind == kImageTarget) {
    ImagePeer* peer = imagePeerOf(target);
    if (peer != nullptr) context = GraphicsContext::forImage(peer);
    if (context == nullptr) {
      raisePending(kIllegalArgumentException, kImageFreedMessage);
      return 0;
    }
  } else {
    // A context made elsewhere: this object becomes a second holder with
    // an id and a reference of its own, so either may be freed first.
    uint32_t id = static_cast<uint32_t>(WrapperRef(target).getInteger());
    // The acquired reference is the one that attachContext hands to the Graphics object or drops.
    context = static_cast<GraphicsContext*>(peerTable().acquire(id, PeerKind::kGraphicsContext));
  }
  if (context == nullptr) return 0;
  // Without a font object the context keeps the font that reset chose.
  if (args[3] != 0) context->setFont(readFontChoice(args[3]));
  return attachContext(args[0], context);
}

// (Graphics, x, y, width, height, fill, stroke) -> 1
uint32_t nativeDrawRect(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  context->drawRect(argument(args, 1), argument(args, 2), argument(args, 3), argument(args, 4), args[5] != 0,
                    args[6] != 0);
  return 1;
}

uint32_t nativeDrawEllipse(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  context->drawEllipse(argument(args, 1), argument(args, 2), argument(args, 3), argument(args, 4), args[5] != 0,
                       args[6] != 0);
  return 1;
}

// (Graphics, x1, y1, x2, y2) -> 1
uint32_t nativeDrawLine(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  context->drawLine(argument(args, 1), argument(args, 2), argument(args, 3), argument(args, 4));
  return 1;
}

// The points of a polygon or polyline: two arrays with offsets, or one
// array of x, y pairs.
struct PointArrays {
  const int32_t* xs = nullptr;
  const int32_t* ys = nullptr;
  int32_t step = 1;
};

// Checks the arrays for count points; false after raising.
bool readPointArrays(uint32_t xArray, uint32_t yArray, int32_t xOffset, int32_t yOffset, int32_t count,
                     PointArrays& out) {
  // The x range is checked first in both layouts, so a bad x array raises before the y array is
  // looked at.
  if (!ArrayRange(xArray, xOffset, count).check(kTypeInt)) return false;
  // Pair layout applies when the y array is null or is the x array itself, and the y offset equals
  // the x offset or is one more. The 64-bit sum avoids overflow when xOffset is the largest int.
  // For example, xOffset 4 and yOffset 5 on one array read points (a[4], a[5]), (a[6], a[7]), and
  // so on.
  bool pairs = (yArray == 0 || yArray == xArray) &&
               (yOffset == xOffset || int64_t{yOffset} == int64_t{xOffset} + 1);
  if (pairs) {
    // 2 * count must fit in an int before the doubled range is built.
    if (count > std::numeric_limits<int32_t>::max() / 2) {
      raisePending(kArrayIndexOutOfBoundsException, ByteView());
      return false;
    }
    // In pair layout ys is always xs + 1, so a y offset equal to the x offset reads the same pairs
    // as one that is one larger.
    if (!ArrayRange(xArray, xOffset, 2 * count).check(kTypeInt)) return false;
    out.xs = ArrayRange(xArray).data<int32_t>() + xOffset;
    out.ys = out.xs + 1;
    out.step = 2;
    return true;
  }
  // Separate arrays keep step 1, and each array is checked for count ints from its own offset.
  if (!ArrayRange(yArray, yOffset, count).check(kTypeInt)) return false;
  out.xs = ArrayRange(xArray).data<int32_t>() + xOffset;
  out.ys = ArrayRange(yArray).data<int32_t>() + yOffset;
  return true;
}

// (Graphics, xs, ys, x offset, y offset, count, fill, stroke) -> 1
uint32_t nativeDrawPolygon(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  int32_t count = argument(args, 5);
  // A count of 0 or below answers 0 without raising.
  if (context == nullptr || count <= 0) return 0;
  PointArrays points;
  if (!readPointArrays(args[1], args[2], argument(args, 3), argument(args, 4), count, points)) return 0;
  context->drawPolygon(points.xs, points.ys, points.step, count, args[6] != 0, args[7] != 0);
  return 1;
}

// (Graphics, xs, ys, x offset, y offset, count, segments) -> 1
uint32_t nativeDrawPolyline(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  int32_t count = argument(args, 5);
  if (context == nullptr || count <= 0) return 0;
  PointArrays points;
  if (!readPointArrays(args[1], args[2], argument(args, 3), argument(args, 4), count, points)) return 0;
  context->drawPolyline(points.xs, points.ys, points.step, count, args[6] != 0);
  return 1;
}

EdgeColor edgeColor(uint32_t color) {
  const uint32_t* words = colorWords(color);
  // Anything that is not a colour record yields EdgeColor's default, whose none flag is set.
  if (words == nullptr) return EdgeColor{};
  return EdgeColor{false, static_cast<int32_t>(words[1]), static_cast<int32_t>(words[2]),
                   static_cast<int32_t>(words[3])};
}

// (Graphics, rectangle, edge word, flat, fill colour, line colour) -> 1
uint32_t nativeDrawEdge(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  PixelRect rect;
  // Words 1 to 4 are x, y, width and height. Without a rectangle record the PixelRect keeps its
  // default value.
  if (const uint32_t* words = recordBody(args[1], "IIII")) {
    rect = PixelRect{0, static_cast<int32_t>(words[1]), static_cast<int32_t>(words[2]),
                     static_cast<int32_t>(words[3]), static_cast<int32_t>(words[4])};
  }
  context->drawEdge(rect, args[2], args[3] != 0, edgeColor(args[4]), edgeColor(args[5]));
  return 1;
}

// (Graphics, chars, offset, length, x, y) -> 1
uint32_t nativeDrawText(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  // A null character array draws nothing but still answers 1.
  if (args[1] == 0) return 1;
  ArrayRange range(args[1], argument(args, 2), argument(args, 3));
  if (!range.check(kTypeChar)) return 0;
  // data answers the array's start, so the checked offset is added here.
  context->drawText(range.data<WCHAR>() + range.offset, range.count, argument(args, 4), argument(args, 5));
  return 1;
}

// (Graphics, pen) -> 1
uint32_t nativeSetPen(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  PenRecord pen;
  // Record words 1 to 4 are the colour object, the style, the width and the miter limit. Without a
  // pen record, PenRecord's defaults apply: opaque black, width 1, style 1.
  if (const uint32_t* words = recordBody(args[1], "LIIF")) {
    if (const uint32_t* color = colorWords(words[1])) {
      pen.red = static_cast<int32_t>(color[1]);
      pen.green = static_cast<int32_t>(color[2]);
      pen.blue = static_cast<int32_t>(color[3]);
      pen.alpha = static_cast<int32_t>(color[4]);
    }
    // The language's dash kinds count from 0, the context's from 1.
    uint32_t style = words[2];
    // Only the low byte is shifted, and it wraps within the byte. For example, 0x0201 becomes
    // 0x0202, which is dashed with a square cap; 0x00FF becomes 0x0000.
    pen.style = static_cast<int32_t>((style & ~0xFFu) | ((style + 1) & 0xFFu));
    pen.width = static_cast<int32_t>(words[3]);
    // The word's bits are taken as a float, not converted from an int.
    pen.miterLimit = std::bit_cast<float>(words[4]);
  }
  context->setPen(pen);
  return 1;
}

// (Graphics, brush) -> 1; no brush: the white one a context starts with.
uint32_t nativeSetBrush(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  // With no brush record, the brush is opaque white.
  BrushRecord brush{0, 255, 255, 255, 255, 1};
  if (const uint32_t* words = recordBody(args[1], "LI")) {
    // A brush record starts from opaque black with its style, and its colour object then replaces
    // the colour when present.
    brush = BrushRecord{0, 0, 0, 0, 255, static_cast<int32_t>(words[2])};
    if (const uint32_t* color = colorWords(words[1])) {
      brush.red = static_cast<int32_t>(color[1]);
      brush.green = static_cast<int32_t>(color[2]);
      brush.blue = static_cast<int32_t>(color[3]);
      brush.alpha = static_cast<int32_t>(color[4]);
    }
  }
  context->setBrush(brush);
  return 1;
}

// (Graphics, font) -> 1
uint32_t nativeSetFont(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  context->setFont(readFontChoice(args[1]));
  return 1;
}

uint32_t nativeSetDrawMode(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  context->setRasterMode(argument(args, 1));
  return 1;
}

uint32_t nativeTranslate(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  context->translate(argument(args, 1), argument(args, 2));
  return 1;
}

uint32_t nativeResetGraphics(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  // Only the clip and the translation are reset. Pen, brush, font, raster mode and transform stay
  // as they were.
  context->clearClip();
  context->translateX = 0;
  context->translateY = 0;
  return 1;
}

uint32_t nativeSetClip(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  context->setClip(argument(args, 1), argument(args, 2), argument(args, 3), argument(args, 4));
  return 1;
}

uint32_t nativeClearClip(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  context->clearClip();
  return 1;
}

// (Graphics, rectangle) -> the rectangle filled in, or 0 without a clip.
uint32_t nativeGetClip(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  PixelRect clip;
  // The rectangle record must be valid as well as the context. The answer is that same object,
  // filled in.
  uint32_t* words = recordBody(args[1], "IIII");
  if (context == nullptr || words == nullptr || !context->getClip(clip)) return 0;
  words[1] = static_cast<uint32_t>(clip.x);
  words[2] = static_cast<uint32_t>(clip.y);
  words[3] = static_cast<uint32_t>(clip.width);
  words[4] = static_cast<uint32_t>(clip.height);
  return args[1];
}

Matrix matrixAt(const uint32_t* words) {
  double numbers[6];
  // Each double spans two argument or record words, starting at the given word.
  for (int i = 0; i < 6; ++i) numbers[i] = doubleArgument(words + 2 * i);
  return Matrix{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

void saveTransform(const GraphicsContext& context, uint32_t* record) {
  const Matrix& m = context.transform;
  const double numbers[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  // The doubles are copied byte-wise into words 1 to 12, with no alignment required of the record.
  std::memcpy(record + 1, numbers, sizeof numbers);
  record[kTranslationWord] = static_cast<uint32_t>(context.translateX);
  record[kTranslationWord + 1] = static_cast<uint32_t>(context.translateY);
}

// (Graphics, mode, transform record, a, b, c, d, e, f) -> 1
uint32_t nativeSetTransform(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  // Mode 0 puts a saved record back. Mode 1 composes the given matrix onto the current one, and
  // any other mode sets it as given with translation 0.
  int32_t mode = argument(args, 1);
  uint32_t* record = recordBody(args[2], kTransformLayout);
  Matrix given = matrixAt(args + 3);
  if (mode == 0) {
    // Mode 0 needs the record and answers 0 without one.
    if (record == nullptr) return 0;
    context->restoreTransform(matrixAt(record + 1), static_cast<int32_t>(record[kTranslationWord]),
                              static_cast<int32_t>(record[kTranslationWord + 1]));
    return 1;
  }
  // Any mode other than 0 first saves the current matrix and translation into the record, so a
  // later mode-0 call can put them back.
  if (record != nullptr) saveTransform(*context, record);
  if (mode == 1) {
    context->setTransform(given);
  } else {
    context->restoreTransform(given, 0, 0);
  }
  return 1;
}

uint32_t nativeCanTransform(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  // Answers 1 only when bit 0 of the argument is set and the context says it can transform.
  return context != nullptr && (args[1] & 1) != 0 && context->canTransform() ? 1 : 0;
}

// (Graphics, image or picture, x, y) -> 1
uint32_t nativeDrawImage(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  // Images and pictures say what they draw: a picture with its mask.
  auto* image = ObjectRef(args[1]).peerAs<SurfaceBase>(PeerKind::kImage);
  if (context == nullptr || image == nullptr) return 0;
  // The peer reports what it draws. A null image draws nothing but still answers 1.
  SurfaceBase::Drawn drawn = image->drawn();
  if (drawn.image != nullptr) context->drawImage(*drawn.image, argument(args, 2), argument(args, 3), drawn.mask);
  return 1;
}

// (Graphics, pixels, offset, x, y, width, height, stride, alpha) -> 1
uint32_t nativeDrawPixels(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  int32_t offset = argument(args, 2);
  int32_t width = argument(args, 5);
  int32_t height = argument(args, 6);
  // A stride below 1 means rows are packed, width apart.
  int32_t stride = argument(args, 7) < 1 ? width : argument(args, 7);
  // An empty size draws nothing and answers 1 before the array is touched.
  if (width < 1 || height < 1) return 1;
  // The ints from the first pixel to the last one read. For example, height 3, stride 10 and width
  // 4 give 2 * 10 + 4 = 24.
  int64_t span = int64_t{height - 1} * stride + width;
  if (span > std::numeric_limits<int32_t>::max()) {
    raisePending(kArrayIndexOutOfBoundsException, ByteView());
    return 0;
  }
  ArrayRange range(args[1], offset, static_cast<int32_t>(span));
  if (!range.check(kTypeInt)) return 0;
  // x and y are passed untranslated, and writePixels applies the translation.
  context->writePixels(range.data<uint32_t>() + offset, argument(args, 3), argument(args, 4), width, height, stride,
                       args[8] != 0);
  return 1;
}

// (Graphics, x, y, width, height, to x, to y) -> 1
uint32_t nativeCopyArea(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  context->copyArea(argument(args, 1), argument(args, 2), argument(args, 3), argument(args, 4), argument(args, 5),
                    argument(args, 6));
  return 1;
}

// (Graphics, source Graphics, x, y, width, height, to x, to y) -> 1
uint32_t nativeDrawImageArea(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  GraphicsContext* source = contextOf(args[1]);
  if (context == nullptr || source == nullptr) return 0;
  context->copyFrom(*source, argument(args, 2), argument(args, 3), argument(args, 4), argument(args, 5),
                    argument(args, 6), argument(args, 7));
  return 1;
}

// (Graphics, image data, source rectangle, destination rectangle, flags)
// -> 1: the source rectangle of the data scaled into the destination one.
uint32_t nativeDrawImageScaled(uint32_t* args) {
  GraphicsContext* context = contextOf(args[0]);
  if (context == nullptr) return 0;
  PixelRect from = readLanguageRect(args[2]);
  PixelRect to = readLanguageRect(args[3]);
  // Missing data, or either rectangle having its none flag set, raises NullPointerException.
  if (args[1] == 0 || from.none != 0 || to.none != 0) {
    raisePending(kNullPointerException, ByteView());
    return 0;
  }
  ImageDataAccess source(args[1]);
  // Image data that is not usable draws nothing but still answers 1.
  if (source.usable()) drawImageScaled(*context, source, from, to, argument(args, 4));
  return 1;
}

// (Graphics, gamma) -> 1: the gamma of every scaled averaging.
uint32_t nativeSetScaleGamma(uint32_t* args) {
  // The context is only required to exist. The gamma is passed to setScaleGamma and is not stored
  // on this context.
  if (contextOf(args[0]) == nullptr) return 0;
  setScaleGamma(doubleArgument(args + 1));
  return 1;
}

// (Graphics, colour) -> the colour as an opaque 24-bit image keeps it.
uint32_t nativeMapColor(uint32_t* args) {
  if (contextOf(args[0]) == nullptr) return 0;
  // Both are created once and never deleted. The lock serialises every thread's use of the one
  // shared image.
  static auto* lock = new EventLock;
  static auto* image = new NativeImage(1, 1, 1);
  EventLockGuard guard(*lock);
  uint32_t color = args[1];
  // Writing the colour and reading it back answers the colour as that image stores it.
  image->writePixels(&color, PixelRect{0, 0, 0, 1, 1}, 1);
  image->readPixels(&color, PixelRect{0, 0, 0, 1, 1}, 1);
  return color;
}

// Each entry holds an id, the function, the language signature and the instance flag. Two ids bind
// nativeDrawImage with the same signature.
constexpr NativeMethodEntry kGraphicsNatives[] = {
    {0x6f4f18a2, nativeCreateGraphics, "(ILjava/lang/Object;Ljava/lang/Object;)I", kInstanceNative},
    {0x6f4f8a52, nativeDrawRect, "(IIIIZZ)I", kInstanceNative},
    {0x6f4fda55, nativeDrawEllipse, "(IIIIZZ)I", kInstanceNative},
    {0x6f4f404f, nativeDrawLine, "(IIII)I", kInstanceNative},
    {0x6f4f2098, nativeDrawPolygon, "([I[IIIIZZ)I", kInstanceNative},
    {0x6f4fb354, nativeDrawPolyline, "([I[IIIIZ)I", kInstanceNative},
    {0x6f4f7e7e, nativeDrawEdge, "(Ljava/lang/Object;IZLjava/lang/Object;Ljava/lang/Object;)I", kInstanceNative},
    {0x6f4fb994, nativeDrawText, "([CIIII)I", kInstanceNative},
    {0x6f4f68db, nativeSetPen, "(Ljava/lang/Object;)I", kInstanceNative},
    {0x6f4fd95f, nativeSetBrush, "(Ljava/lang/Object;)I", kInstanceNative},
    {0x6f4fa2dd, nativeSetFont, "(Ljava/lang/Object;)I", kInstanceNative},
    {0x6f4fbc13, nativeSetDrawMode, "(I)I", kInstanceNative},
    {0x6f4f41ce, nativeTranslate, "(II)I", kInstanceNative},
    {0x6f4f4c4e, nativeResetGraphics, "()I", kInstanceNative},
    {0x6f4f27ce, nativeSetClip, "(IIII)I", kInstanceNative},
    {0x6f4f0d8c, nativeClearClip, "()I", kInstanceNative},
    {0x6f4f0ee3, nativeGetClip, "(Ljava/lang/Object;)Ljava/lang/Object;", kInstanceNative},
    {0x6f4fed97, nativeSetTransform, "(ILjava/lang/Object;DDDDDD)I", kInstanceNative},
    {0x6f4f849b, nativeCanTransform, "(I)Z", kInstanceNative},
    {0x6f4f6c1c, nativeDrawImage, "(Ljava/lang/Object;II)I", kInstanceNative},
    {0x6f4fe8a0, nativeDrawImage, "(Ljava/lang/Object;II)I", kInstanceNative},
    {0x6f4f7913, nativeDrawPixels, "([IIIIIIIZ)I", kInstanceNative},
    {0x6f4f6891, nativeCopyArea, "(IIIIII)I", kInstanceNative},
    {0x6f4f7fbe, nativeDrawImageScaled, "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;I)I",
     kInstanceNative},
    {0x6f4fa052, nativeSetScaleGamma, "(D)I", kInstanceNative},
    {0x6f4ff6a2, nativeDrawImageArea, "(Ljava/lang/Object;IIIIII)I", kInstanceNative},
    {0x6f4f080c, nativeMapColor, "(I)I", kInstanceNative},
};

}  // namespace

// Answers the table above.
NativeRows graphicsNatives() { return kGraphicsNatives; }

}  // namespace ixo
