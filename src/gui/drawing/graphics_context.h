// Graphics contexts: the native side of a language Graphics object. A
// context holds the current pen, brush, font, translation, clip rectangle,
// raster mode and affine transform, and draws on a GraphicsTarget: a
// window (through the device context it got once with GetDC) or an image
// (through a memory device context made for each operation). Every
// primitive brackets its drawing calls with beginOperation and
// endOperation, which select the pen, brush, clip, raster mode, miter
// limit and world transform into the device context and take them out
// again.
//
// Contexts are not locked: one language object is used by one thread at a
// time under the VmLock. The shared point buffer and the conversion image
// (gui/images/native_image.h) have locks of their own. Coordinates given to the
// primitives are translated by the context's translation first.
#pragma once
#include <cstdint>

#include "gui/drawing/fonts.h"
#include "gui/images/native_image.h"
#include "platform/ref_object.h"

namespace ixo {

class ImagePeer;
class WindowTarget;

// Raster modes of setRasterMode; any other value copies.
enum RasterMode : int32_t { kCopyMode = 1, kMergeMode = 2, kMaskMode = 3, kNotXorMode = 4 };

struct PenRecord {
  int32_t none = 0;
  int32_t width = 1;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  int32_t alpha = 255;
  // Dash kind in the low byte (2 dashed, 3 dotted, else solid), end cap in
  // 0xF00 (0x200 square, 0x300 round, else flat), join in 0xF000 (0x1000
  // bevel, 0x3000 round, else miter).
  int32_t style = 1;
  // 0 or below: 10.
  float miterLimit = 0;
};

struct BrushRecord {
  int32_t none = 0;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  int32_t alpha = 255;
  int32_t style = 1;
};

// An optional colour of the edge primitive.
struct EdgeColor {
  bool none = true;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
};

// The six numbers of an affine map: (x, y) to (a x + c y + e, b x + d y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  // This map applied after the other one.
  Matrix after(const Matrix& other) const;
};

// What is selected into the device context during an operation.
struct GraphicsState {
  HWND window = nullptr;
  HBITMAP imageBitmap = nullptr;
  HPEN pen = nullptr;
  float miterLimit = 0;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HRGN clip = nullptr;
  // A window's context for the life of the state; an image's memory
  // context during an operation only.
  HDC dc = nullptr;
  int32_t rasterMode = kCopyMode;
  // Set once the context has been put in advanced mode with a transform.
  bool transformSet = false;
  // The device context belongs to someone else (a printer's page): release
  // only takes the objects out of it.
  bool borrowedDc = false;
  XFORM xform{1, 0, 0, 1, 0, 0};

  // Gives the context back (or deletes a memory one) and deletes the pen,
  // brush and clip region.
  void release();
};

// Target flag bits: the transform is not the identity; bit 1 is reserved
// and tested with it.
constexpr uint32_t kTransformedTarget = 0x1;
constexpr uint32_t kReservedTargetFlag = 0x2;

class GraphicsTarget : public RefObject {
 public:
  ~GraphicsTarget() override;

  HWND window = nullptr;
  // The image of an image target.
  NativeImage* image = nullptr;
  // The owner object, counted: the window's peer or the image's peer.
  RefObject* owner = nullptr;
  GraphicsState state;
  uint32_t flags = 0;
};

class GraphicsContext : public RefObject {
 public:
  // A context on the peer's window (null when it has no window yet), or on
  // the image of the peer (null when it has no bitmap); reset.
  static GraphicsContext* forWindow(WindowTarget* peer);
  static GraphicsContext* forImage(ImagePeer* peer);
  // A context on a printer's page, whose device context the owner
  // (counted) keeps; alpha drawing copies only the visible pixels, since
  // a page cannot be read back.
  static GraphicsContext* forPrinterPage(HDC dc, RefObject* owner);
  ~GraphicsContext() override;

  // Black pen of width 1, white brush, "helvetica" of size 12.
  void reset();
  // Selects what the context holds into the device context; false (and
  // nothing to end) when there is no device context.
  bool beginOperation(bool withBrush, bool withPen);
  void endOperation();

  // Each stores the record and makes the drawing object; the previous
  // record is answered.
  PenRecord setPen(const PenRecord& pen);
  BrushRecord setBrush(const BrushRecord& brush);
  void setFont(const FontChoice& font);
  void setRasterMode(int32_t mode);
  void translate(int32_t dx, int32_t dy);
  void setClip(int32_t x, int32_t y, int32_t width, int32_t height);
  void clearClip();
  // False when there is no clip; else the rectangle without the
  // translation.
  bool getClip(PixelRect& out) const;
  // Applies the matrix after the translation and the current transform;
  // the translation becomes 0.
  void setTransform(const Matrix& given);
  // Sets matrix and translation as they are (a saved state put back, or a
  // new matrix).
  void restoreTransform(const Matrix& saved, int32_t translateX, int32_t translateY);
  bool canTransform();

  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Points are xs[i * step], ys[i * step]; count below 1 draws nothing.
  void drawPolyline(const int32_t* xs, const int32_t* ys, int32_t step, int32_t count, bool segments);
  void drawPolygon(const int32_t* xs, const int32_t* ys, int32_t step, int32_t count, bool fill, bool stroke);
  void drawRect(int32_t x, int32_t y, int32_t width, int32_t height, bool fill, bool stroke);
  void drawEllipse(int32_t x, int32_t y, int32_t width, int32_t height, bool fill, bool stroke);
  void drawEdge(PixelRect rect, uint32_t edge, bool flat, const EdgeColor& fill, const EdgeColor& line);
  void drawText(const WCHAR* text, int32_t length, int32_t x, int32_t y);
  void copyArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY);
  // Copies a rectangle of the source's surface; both rectangles are
  // translated by their own context.
  void copyFrom(GraphicsContext& source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX,
                int32_t toY);
  // The bounding box of what drawing can reach (the target's surface
  // within the clip), in the coordinates the primitives take; false when
  // no operation can begin.
  bool visibleArea(PixelRect& out);
  // Reads the target's pixels of the rectangle (translated) as 0xAARRGGBB
  // words, rows stride apart (below 1: the width).
  void readPixels(uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride);
  // Pixels (0xAARRGGBB, rows stride apart, below 1 the width); with alpha
  // they are blended over the target unless all are opaque.
  void writePixels(const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride,
                   bool alpha);
  // With a mask: the mask ANDed, then the image XORed; else with an alpha
  // plane blended, else copied.
  void drawImage(NativeImage& image, int32_t x, int32_t y, NativeImage* mask);

  GraphicsTarget* target = nullptr;
  PenRecord pen;
  BrushRecord brush;
  FontChoice font{0, u"", 10, 0};
  int32_t translateX = 0;
  int32_t translateY = 0;
  int32_t rasterMode = kCopyMode;
  bool clipCleared = true;
  PixelRect clip;
  Matrix transform;

 private:
  explicit GraphicsContext(GraphicsTarget* target) : target(target) {}
  void applyPen();
  void applyBrush();
  void setXform(const Matrix& matrix);
  // Draws the points of the shared point buffer.
  template <typename Draw>
  void withPoints(const int32_t* xs, const int32_t* ys, int32_t step, int32_t count, int32_t extra, Draw draw);
  // The target's clip box, in translated coordinates (empty when nothing
  // is visible); false when no operation can begin.
  bool clipBox(RECT& box);
  // writePixels at a place already translated.
  void writeTranslated(const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride,
                       bool alpha);
  // Walks the rectangle at (x, y), already translated, in chunks of whole
  // rows that fit the conversion image, holding that image's lock
  // throughout and the target's operation around each chunk:
  // step(conversion, dc, left, top, first, count) for the rectangle's rows
  // first .. first + count - 1, which lie at (left, top) on the target.
  // Rows past the 32-bit range are left out. Stops early when the image
  // cannot be sized or an operation cannot begin.
  template <typename Step>
  void forEachConversionChunk(int32_t x, int32_t y, int32_t width, int32_t height, Step step);
  void underlineMnemonic(HDC dc, const WCHAR* text, int32_t length, WCHAR mnemonic, int32_t x, int32_t y);
};

// Source words over opaque destination words, per the blending rule; the
// results are opaque.
void compositeRows(int32_t width, int32_t rows, const uint32_t* source, int32_t sourceStride, uint32_t* destination,
                   int32_t destinationStride);

}  // namespace ixo
