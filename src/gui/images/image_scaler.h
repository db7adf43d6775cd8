// Image scaling: scaleImage, the area-averaging scaler between two
// surfaces (with an optional gamma curve), and the tables and arithmetic
// of the incremental scaler that receives decoded rows one run at a time.
//
// Source pixels are spread over target pixels by remainder accumulation:
// shrinking 5 columns to 2, column 0 averages source columns 0-1 and
// column 1 averages 2-4; enlarging 2 to 4, the columns take source columns
// 0, 0, 1, 1. Sums are kept in 64 bits, so no ratio overflows them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/images/native_image.h"

namespace ixo {

// scaleImage flag: take one source pixel per target pixel instead of
// averaging.
constexpr int32_t kScaleSample = 0x1;

// The gamma of averaging (negative values are stored as 0, which turns it
// off; 2.2 at start-up). The curve itself is made once, from the gamma in
// force at its first use.
void setScaleGamma(double gamma);
double scaleGamma();

// Writes the window of the source scaled to targetWidth x targetHeight
// whose top left is (offsetX, offsetY), as large as the destination, into
// the destination at 0, 0. Destination pixels the window does not reach
// become 0; only the destination's stored area is made and written, and
// source pixels outside the source's stored area read as 0, so the work
// buffers are sized by what the surfaces really hold. False, nothing
// written, for a size below 1, a surface whose palette is missing, a
// destination that stores no pixel, a call made while the same thread is
// scaling already (its surfaces' methods scaling again), and when the
// buffers cannot be allocated. Every call is serialised by the scaler's
// lock.
bool scaleImage(SurfaceBase& source, int32_t targetWidth, int32_t targetHeight, SurfaceBase& destination,
                int32_t offsetX, int32_t offsetY, int32_t flags);

// Test seams: the bytes the scaler's work buffers held at the height of the
// last call, and those it holds between calls (buffers above 16 MB are let
// go after the scale that needed them).
size_t scalerWorkBytes();
size_t scalerHeldBytes();

// Which destination indices each source index feeds along one axis, and
// how many source indices each destination index gathers.
struct AxisMap {
  // Builds the map of `source` indices onto `destination` indices (both at
  // least 1).
  void build(int32_t source, int32_t destination);

  // Per source index: the first destination index it feeds and how many.
  std::vector<int32_t> first;
  std::vector<int32_t> count;
  // Per destination index: the source indices it gathers (1 when
  // enlarging).
  std::vector<int32_t> weight;
};

// The incremental scaler's arithmetic over one scaler object's planes.
// Every plane holds destination width x destination height words: the
// result (red sums in sum mode) and, in sum mode, green, blue and alpha.
class IncrementalScaler {
 public:
  // The largest source or destination side the tables are built for.
  static constexpr int32_t kMaxSide = 1 << 20;

  // Builds the tables; false for a size below 1 or above kMaxSide, or a
  // destination larger than kMaxImagePixels.
  bool setUp(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight,
             bool opaque);
  bool ready() const { return !columns_.first.empty(); }
  int64_t planeSize() const { return int64_t{destinationWidth_} * destinationHeight_; }

  // Adds one run (count words, sourceStep apart, to source columns x,
  // x + columnStep, ...) of source row y. Columns and rows outside the
  // source are skipped. sums is null in direct mode.
  void accumulate(int32_t y, const uint32_t* words, int32_t x, int32_t columnStep, int32_t sourceStep, int32_t count,
                  uint32_t* result, uint32_t* sums);
  // Sum mode: each result word becomes the averages of its sums.
  void finish(uint32_t* result, const uint32_t* sums) const;

  int32_t destinationWidth() const { return destinationWidth_; }
  int32_t destinationHeight() const { return destinationHeight_; }

 private:
  void addToSums(uint32_t pixel, int64_t at, uint32_t* result, uint32_t* sums) const;
  void addDirect(uint32_t pixel, int64_t divisor, uint32_t& word) const;

  AxisMap columns_;
  AxisMap rows_;
  int32_t sourceWidth_ = 0;
  int32_t sourceHeight_ = 0;
  int32_t destinationWidth_ = 0;
  int32_t destinationHeight_ = 0;
  bool opaque_ = false;
};

}  // namespace ixo
