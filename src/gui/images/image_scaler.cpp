#include "gui/images/image_scaler.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <mutex>
#include <new>
#include <type_traits>

#include "gui/images/pixel_conversion.h"

namespace ixo {

namespace {

constexpr int32_t kArgbType = 2;

// Work buffers larger than this are let go after the scale that needed
// them; smaller ones stay for the next call.
constexpr size_t kKeptBufferBytes = size_t{16} << 20;

// The state every scaleImage call shares, under `lock`. The buffers grow
// to what a scale needs and are kept while small, so steady use allocates
// nothing.
struct ScalerGlobals {
  // Recursive, so that a surface whose pixels come from language methods
  // that scale again finds it busy instead of waiting for itself.
  std::recursive_mutex lock;
  bool busy = false;
  std::atomic<double> gamma{2.2};
  // pow(i / 255, gamma) for i = 0..255, made on first use with gamma on.
  std::vector<double> gammaCurve;
  // The source columns one output row reads that the source stores.
  std::vector<uint32_t> row;
  // Per output column: sums of red, green, blue (64-bit integers, or
  // doubles through the curve), alpha, and the pixels gathered.
  std::vector<int64_t> sums[4];
  std::vector<double> curveSums[3];
  std::vector<int64_t> weight;
  // The whole output: the destination's stored area.
  std::vector<uint32_t> output;
  // Bytes of buffer the last call needed.
  size_t workBytes = 0;

  template <typename Visit>
  void forEachBuffer(Visit visit) {
    visit(row);
    for (auto& sum : sums) visit(sum);
    for (auto& sum : curveSums) visit(sum);
    visit(weight);
    visit(output);
  }
  size_t heldBytes() {
    size_t bytes = 0;
    forEachBuffer([&](auto& buffer) { bytes += buffer.capacity() * sizeof(buffer[0]); });
    return bytes;
  }
  // Lets go of every buffer above the kept size (all of them with 0).
  void release(size_t kept) {
    forEachBuffer([&](auto& buffer) {
      if (buffer.capacity() * sizeof(buffer[0]) > kept) std::decay_t<decltype(buffer)>().swap(buffer);
    });
  }
};

ScalerGlobals& globals() {
  static auto* state = new ScalerGlobals;
  return *state;
}

// Marks the scaler's buffers in use for a scope.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

// Where one target column (or row) j of `target` takes its source indices
// from, out of `source`: floor(j * source / target) on, as many as the
// next column's start is further (at least one).
struct Span {
  int64_t first;
  int64_t count;
};

Span spanOf(int64_t j, int64_t source, int64_t target, bool sampling) {
  int64_t first = j * source / target;
  int64_t next = (j + 1) * source / target;
  return Span{first, sampling ? 1 : std::max<int64_t>(next - first, 1)};
}

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

uint32_t pack(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
  return ((alpha & 0xFF) << 24) | ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

// The smallest level whose curve value reaches the average; 255 when none.
uint32_t levelOf(const std::vector<double>& curve, double average) {
  auto found = std::lower_bound(curve.begin(), curve.end(), average);
  return found == curve.end() ? 255 : static_cast<uint32_t>(found - curve.begin());
}

// The scaling of one call: the sizes and what the flags and the two
// surfaces ask for. Only the destination's stored area is made: output
// pixel (c, r) is the window's pixel (c + offsetX, r + offsetY), written to
// (out.x + c, out.y + r).
struct ScaleJob {
  SurfaceBase* source;
  SurfaceBase* destination;
  int32_t width, height;  // of the source
  PixelRect sourceStored;  // the source's stored area
  int32_t targetWidth, targetHeight;
  int64_t offsetX, offsetY;
  PixelRect out;
  bool sampling, bothAlpha, curved;
};

template <typename T>
void growTo(std::vector<T>& buffer, size_t size) {
  if (buffer.size() < size) buffer.resize(size);
}

// Equal sizes: the window's rows are copied as they are.
void copyWindow(const ScaleJob& job, ScalerGlobals& state) {
  int64_t rowWidth = std::min<int64_t>(job.targetWidth - job.offsetX, job.out.width);
  int64_t rows = std::min<int64_t>(job.targetHeight - job.offsetY, job.out.height);
  if (rowWidth < 1) return;
  auto width = static_cast<int32_t>(rowWidth);
  state.workBytes = static_cast<size_t>(width) * sizeof(uint32_t);
  growTo(state.row, static_cast<size_t>(width));
  for (int32_t i = 0; i < rows; ++i) {
    // Columns and rows outside the source read as 0.
    std::fill_n(state.row.begin(), width, 0u);
    PixelRect from{0, static_cast<int32_t>(job.offsetX), static_cast<int32_t>(job.offsetY + i), width, 1};
    job.source->readPixels(state.row.data(), from, width);
    job.destination->writePixels(state.row.data(), PixelRect{0, job.out.x, job.out.y + i, width, 1}, width);
  }
}

// Adds the current source row's pixels of the columns the output window
// reaches; `columns` are the source columns the row buffer holds, the
// others read as 0.
void addRow(const ScaleJob& job, ScalerGlobals& state, const Span& columns, int64_t rowsTaken) {
  const uint32_t* row = state.row.data();
  for (int32_t column = 0; column < job.out.width; ++column) {
    int64_t j = column + job.offsetX;
    if (j < 0 || j >= job.targetWidth) continue;
    Span span = spanOf(j, job.width, job.targetWidth, job.sampling);
    assert(span.first + span.count <= job.width);
    for (int64_t n = span.first; n < span.first + span.count; ++n) {
      bool stored = n >= columns.first && n < columns.first + columns.count;
      uint32_t pixel = stored ? row[n - columns.first] : 0;
      uint32_t alpha = pixel >> 24;
      if (job.bothAlpha && alpha == 0) pixel = 0;
      for (int c = 0; c < 3; ++c) {
        uint32_t level = channel(pixel, 16 - 8 * c);
        if (job.curved) {
          state.curveSums[c][column] += state.gammaCurve[level];
        } else {
          state.sums[c][column] += level;
        }
      }
      state.sums[3][column] += alpha;
    }
    state.weight[column] = span.count * rowsTaken;
  }
}

// Packs the averages of the columns into one output row.
void packRow(const ScaleJob& job, ScalerGlobals& state, uint32_t* out) {
  for (int32_t column = 0; column < job.out.width; ++column) {
    int64_t weight = state.weight[column];
    if (weight == 0) continue;
    uint32_t levels[3];
    for (int c = 0; c < 3; ++c) {
      levels[c] = job.curved ? levelOf(state.gammaCurve, state.curveSums[c][column] / static_cast<double>(weight))
                             : static_cast<uint32_t>(state.sums[c][column] / weight);
    }
    uint32_t alpha = job.bothAlpha ? static_cast<uint32_t>(state.sums[3][column] / weight) : 255;
    out[column] = pack(alpha, levels[0], levels[1], levels[2]);
  }
}

void clearSums(const ScaleJob& job, ScalerGlobals& state) {
  auto width = static_cast<size_t>(job.out.width);
  // Only the sums the job adds to were sized for it.
  for (int c = 0; c < 3; ++c) {
    if (job.curved) {
      std::fill_n(state.curveSums[c].begin(), width, 0.0);
    } else {
      std::fill_n(state.sums[c].begin(), width, 0);
    }
  }
  std::fill_n(state.sums[3].begin(), width, 0);
  std::fill_n(state.weight.begin(), width, 0);
}

// The span of source columns the output window reads, [first, end), cut to
// the columns the source stores.
Span readSpan(const ScaleJob& job) {
  int64_t first = job.width;
  int64_t end = 0;
  for (int32_t column = 0; column < job.out.width; ++column) {
    int64_t j = column + job.offsetX;
    if (j < 0 || j >= job.targetWidth) continue;
    Span span = spanOf(j, job.width, job.targetWidth, job.sampling);
    first = std::min(first, span.first);
    end = std::max(end, span.first + span.count);
  }
  first = std::max<int64_t>(first, job.sourceStored.x);
  end = std::min<int64_t>(end, int64_t{job.sourceStored.x} + job.sourceStored.width);
  return end > first ? Span{first, end - first} : Span{0, 0};
}

void growBuffers(const ScaleJob& job, const Span& columns, ScalerGlobals& state) {
  auto width = static_cast<size_t>(job.out.width);
  growTo(state.row, static_cast<size_t>(columns.count));
  for (int c = 0; c < 3; ++c) {
    if (job.curved) {
      growTo(state.curveSums[c], width);
    } else {
      growTo(state.sums[c], width);
    }
  }
  growTo(state.sums[3], width);
  growTo(state.weight, width);
  auto outputSize = static_cast<size_t>(int64_t{job.out.width} * job.out.height);
  // Per column three sums of red, green and blue, one of alpha, a weight.
  state.workBytes = static_cast<size_t>(columns.count) * sizeof(uint32_t) + width * 5 * sizeof(int64_t) +
                    outputSize * sizeof(uint32_t);
  growTo(state.output, outputSize);
  std::fill_n(state.output.begin(), outputSize, 0u);
  if (job.curved && state.gammaCurve.empty()) {
    double gamma = state.gamma.load();
    for (int i = 0; i < 256; ++i) state.gammaCurve.push_back(std::pow(i / 255.0, gamma));
  }
}

void averageWindow(const ScaleJob& job, ScalerGlobals& state) {
  Span columns = readSpan(job);
  growBuffers(job, columns, state);
  int64_t lastRead = -1;
  for (int32_t r = 0; r < job.out.height; ++r) {
    int64_t i = r + job.offsetY;
    if (i < 0 || i >= job.targetHeight) continue;
    uint32_t* out = state.output.data() + int64_t{r} * job.out.width;
    Span rows = spanOf(i, job.height, job.targetHeight, job.sampling);
    if (rows.first == lastRead) {
      // Enlarging: the same source row gives the same output row.
      std::copy_n(out - job.out.width, job.out.width, out);
      continue;
    }
    clearSums(job, state);
    for (int64_t k = 0; k < rows.count; ++k) {
      if (columns.count > 0) {
        std::fill_n(state.row.begin(), columns.count, 0u);
        PixelRect span{0, static_cast<int32_t>(columns.first), static_cast<int32_t>(rows.first + k),
                       static_cast<int32_t>(columns.count), 1};
        job.source->readPixels(state.row.data(), span, static_cast<int32_t>(columns.count));
      }
      addRow(job, state, columns, rows.count);
    }
    lastRead = rows.first + rows.count - 1;
    packRow(job, state, out);
  }
}

// Scales into the destination's stored area; false when a buffer could
// not be had.
bool runJob(const ScaleJob& job, ScalerGlobals& state) {
  try {
    if (job.targetWidth == job.width && job.targetHeight == job.height) {
      copyWindow(job, state);
      return true;
    }
    averageWindow(job, state);
  } catch (const std::bad_alloc&) {
    state.release(0);
    return false;
  }
  return job.destination->writePixels(state.output.data(), job.out, job.out.width);
}

}  // namespace

void setScaleGamma(double gamma) { globals().gamma.store(gamma < 0 || std::isnan(gamma) ? 0.0 : gamma); }

double scaleGamma() { return globals().gamma.load(); }

bool scaleImage(SurfaceBase& source, int32_t targetWidth, int32_t targetHeight, SurfaceBase& destination,
                int32_t offsetX, int32_t offsetY, int32_t flags) {
  ScalerGlobals& state = globals();
  std::lock_guard guard(state.lock);
  if (state.busy) return false;
  BusyScope busy(state.busy);
  state.workBytes = 0;
  ImageInfo from;
  ImageInfo to;
  if (!source.getInfo(from) || !destination.getInfo(to)) return false;
  const uint32_t* table = nullptr;
  int32_t count = 0;
  if (targetWidth < 1 || targetHeight < 1 || !acceptableImageSize(from.width, from.height) ||
      !acceptableImageSize(to.width, to.height) || !paletteOf(from, table, count) || !paletteOf(to, table, count)) {
    return false;
  }
  // A destination that stores none of its claimed pixels takes nothing.
  PixelRect out = intersect(destination.storedArea(), PixelRect{0, 0, 0, to.width, to.height});
  if (out.width == 0) return false;
  ScaleJob job{&source,
               &destination,
               from.width,
               from.height,
               intersect(source.storedArea(), PixelRect{0, 0, 0, from.width, from.height}),
               targetWidth,
               targetHeight,
               int64_t{offsetX} + out.x,
               int64_t{offsetY} + out.y,
               out,
               (flags & kScaleSample) != 0,
               from.imageType == kArgbType && to.imageType == kArgbType,
               state.gamma.load() != 0};
  bool scaled = runJob(job, state);
  state.release(kKeptBufferBytes);
  return scaled;
}

size_t scalerWorkBytes() { return globals().workBytes; }

size_t scalerHeldBytes() {
  ScalerGlobals& state = globals();
  std::lock_guard guard(state.lock);
  return state.heldBytes();
}

void AxisMap::build(int32_t source, int32_t destination) {
  first.assign(static_cast<size_t>(source), 0);
  count.assign(static_cast<size_t>(source), 0);
  weight.assign(static_cast<size_t>(destination), 1);
  // Each destination index gathers q or q + 1 source indices (shrinking),
  // or each source index feeds q or q + 1 destination indices (enlarging).
  bool shrinking = destination < source;
  int32_t steps = shrinking ? destination : source;
  int32_t other = shrinking ? source : destination;
  int32_t quotient = other / steps;
  int32_t remainder = other % steps;
  int32_t accumulated = 0;
  int32_t next = 0;
  for (int32_t step = 0; step < steps; ++step) {
    accumulated += remainder;
    int32_t k = quotient;
    if (accumulated >= steps) {
      accumulated -= steps;
      ++k;
    }
    if (shrinking) {
      for (int32_t u = next; u < next + k; ++u) {
        first[u] = step;
        count[u] = 1;
      }
      weight[step] = k;
    } else {
      first[step] = next;
      count[step] = k;
    }
    next += k;
  }
}

bool IncrementalScaler::setUp(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                              int32_t destinationHeight, bool opaque) {
  for (int32_t side : {sourceWidth, sourceHeight, destinationWidth, destinationHeight}) {
    if (side < 1 || side > kMaxSide) return false;
  }
  if (int64_t{destinationWidth} * destinationHeight > kMaxImagePixels) return false;
  columns_.build(sourceWidth, destinationWidth);
  rows_.build(sourceHeight, destinationHeight);
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  destinationWidth_ = destinationWidth;
  destinationHeight_ = destinationHeight;
  opaque_ = opaque;
  return true;
}

void IncrementalScaler::addToSums(uint32_t pixel, int64_t at, uint32_t* result, uint32_t* sums) const {
  int64_t plane = planeSize();
  result[at] += channel(pixel, 16);
  sums[at] += channel(pixel, 8);
  sums[plane + at] += channel(pixel, 0);
  if (!opaque_) sums[2 * plane + at] += pixel >> 24;
}

void IncrementalScaler::addDirect(uint32_t pixel, int64_t divisor, uint32_t& word) const {
  uint32_t packed[4];
  for (int c = 0; c < 4; ++c) {
    int shift = 24 - 8 * c;
    packed[c] = channel(word, shift) + static_cast<uint32_t>(channel(pixel, shift) / divisor);
  }
  word = pack(opaque_ ? 255 : packed[0], packed[1], packed[2], packed[3]);
}

void IncrementalScaler::accumulate(int32_t y, const uint32_t* words, int32_t x, int32_t columnStep,
                                   int32_t sourceStep, int32_t count, uint32_t* result, uint32_t* sums) {
  if (!ready() || y < 0 || y >= sourceHeight_) return;
  for (int32_t t = rows_.first[y]; t < rows_.first[y] + rows_.count[y]; ++t) {
    int64_t rowWeight = rows_.weight[t];
    for (int32_t n = 0; n < count; ++n) {
      int64_t column = int64_t{x} + int64_t{n} * columnStep;
      if (column < 0 || column >= sourceWidth_) continue;
      uint32_t pixel = words[int64_t{n} * sourceStep];
      int32_t first = columns_.first[column];
      for (int32_t c = first; c < first + columns_.count[column]; ++c) {
        int64_t at = int64_t{t} * destinationWidth_ + c;
        if (sums != nullptr) {
          addToSums(pixel, at, result, sums);
        } else {
          addDirect(pixel, rowWeight * columns_.weight[c], result[at]);
        }
      }
    }
  }
}

void IncrementalScaler::finish(uint32_t* result, const uint32_t* sums) const {
  int64_t plane = planeSize();
  for (int32_t t = 0; t < destinationHeight_; ++t) {
    for (int32_t c = 0; c < destinationWidth_; ++c) {
      int64_t at = int64_t{t} * destinationWidth_ + c;
      int64_t divisor = int64_t{rows_.weight[t]} * columns_.weight[c];
      auto average = [&](uint32_t sum) { return static_cast<uint32_t>(sum / divisor); };
      uint32_t alpha = opaque_ ? 255 : average(sums[2 * plane + at]);
      result[at] = pack(alpha, average(result[at]), average(sums[at]), average(sums[plane + at]));
    }
  }
}

}  // namespace ixo
