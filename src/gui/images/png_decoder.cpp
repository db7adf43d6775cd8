#include "gui/images/png_decoder.h"

#include <algorithm>
#include <vector>

#include "platform/inflater.h"

namespace ixo {

uint32_t pngGreyLevel(uint32_t sample, int32_t depth) {
  if (depth == 16) return sample >> 8;
  if (sample == (1u << depth) - 1) return 255;
  return sample << (8 - depth);
}

namespace {

// The inflated data is read through one buffer of this size, so the
// inflater and the source stream are called in large steps.
constexpr int32_t kInputBufferSize = 100000;
// A row buffer grows by at most this much ahead of the bytes that have
// arrived, so a header that announces huge rows costs memory only when the
// data holds them.
constexpr int64_t kRowGrowth = int64_t{1} << 20;

struct Pass {
  int32_t rowStart, rowStep, columnStart, columnStep;
};
// Adam7.
constexpr Pass kPasses[7] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                             {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};

int32_t channels(int32_t colorType) {
  switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

bool depthAllowed(int32_t colorType, int32_t depth) {
  switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

// ceil(span / step) for a positive step; 0 for a span below 1.
int64_t stepsIn(int64_t span, int64_t step) { return span > 0 ? (span + step - 1) / step : 0; }

// Turns decoded rows into 0xAARRGGBB words by the header's rules.
class RowConverter {
 public:
  explicit RowConverter(const ImageSource& source) : source_(source), depth_(source.bitDepth) {}

  // Pixels first .. first + count - 1 of the row.
  void convert(const uint8_t* row, int64_t first, int64_t count, int64_t step, uint32_t* out) const {
    for (int64_t i = 0; i < count; ++i) out[i] = pixel(row, first + i * step);
  }

 private:
  // Sample i of the row (packed samples most significant bits first);
  // 16-bit samples whole.
  uint32_t sample(const uint8_t* row, int64_t i) const {
    switch (depth_) {
      case 8: return row[i];
      case 16: return uint32_t{row[2 * i]} << 8 | row[2 * i + 1];
      default: {
        int64_t bit = i * depth_;
        uint32_t shift = 8 - depth_ - static_cast<uint32_t>(bit & 7);
        return (row[bit >> 3] >> shift) & ((1u << depth_) - 1);
      }
    }
  }
  uint32_t greyLevel(uint32_t value) const { return pngGreyLevel(value, depth_); }
  // A channel's 8 bits: the sample's high byte.
  uint32_t channel(const uint8_t* row, int64_t i) const { return depth_ == 16 ? row[2 * i] : row[i]; }

  bool rgbKeyed(const uint8_t* row, int64_t i) const {
    if (!source_.hasKey()) return false;
    for (int32_t c = 0; c < 3; ++c) {
      if (channel(row, i * 3 + c) != source_.key[c]) return false;
    }
    if (depth_ != 16 || source_.noLowKey) return true;
    for (int32_t c = 0; c < 3; ++c) {
      if (row[2 * (i * 3 + c) + 1] != source_.lowKey[c]) return false;
    }
    return true;
  }

  uint32_t pixel(const uint8_t* row, int64_t i) const {
    switch (source_.colorType) {
      case 2: {
        uint32_t rgb = channel(row, 3 * i) << 16 | channel(row, 3 * i + 1) << 8 | channel(row, 3 * i + 2);
        return rgbKeyed(row, i) ? rgb : 0xFF000000u | rgb;
      }
      case 6:
        return channel(row, 4 * i + 3) << 24 | channel(row, 4 * i) << 16 | channel(row, 4 * i + 1) << 8 |
               channel(row, 4 * i + 2);
      case 3: {
        uint32_t index = sample(row, i);
        uint32_t colour = index < source_.palette.size() ? source_.palette[index] : 0xFF000000u;
        if (index < source_.paletteAlpha.size()) colour = (colour & 0xFFFFFF) | uint32_t{source_.paletteAlpha[index]} << 24;
        return colour;
      }
      case 0: {
        uint32_t value = sample(row, i);
        uint32_t grey = greyLevel(value) * 0x010101;
        bool keyed = source_.hasKey() && source_.key[0] == 0 &&
                     (uint32_t{source_.key[1]} << 8 | source_.key[2]) == value;
        return keyed ? grey : 0xFF000000u | grey;
      }
      default: {  // 4: grey and alpha
        uint32_t grey = greyLevel(sample(row, 2 * i)) * 0x010101;
        return channel(row, 2 * i + 1) << 24 | grey;
      }
    }
  }

  const ImageSource& source_;
  int32_t depth_;
};

// The state of one decode: the stream stack, the two row buffers (current
// and previous, swapped after each row), the converted row and the run.
class PngDecoder {
 public:
  PngDecoder(PixelConsumer& consumer, const ImageSource& source, const PngRowFormat& format, Stream& stream)
      : consumer_(consumer), source_(source), format_(format), converter_(source) {
    auto* inflated = new InflaterInputStream(&stream, false);
    input_ = new BufferedInputStream(inflated, kInputBufferSize);
  }
  ~PngDecoder() { input_->dropRef(); }
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  bool decode() {
    window_ = deliveryWindow(source_.window, source_.width, source_.height);
    // A destination refused as too large stores nothing: no row is
    // inflated for it.
    if (!consumer_.takesPixels()) {
      consumer_.rowsComplete();
      return true;
    }
    switch (source_.interlace) {
      case 0: {
        bool done = decodeRows();
        consumer_.rowsComplete();
        return done;
      }
      case 1:
        if (!decodePasses()) return false;
        consumer_.rowsComplete();
        return true;
      default: consumer_.rowsComplete(); return false;
    }
  }

 private:
  // Reads and reconstructs the next row of rowBytes bytes (plus its filter
  // byte) into current_; the row read before it is in previous_ unless
  // this is the first row of the image or pass.
  bool nextRow(int64_t rowBytes, bool first) {
    std::swap(current_, previous_);
    const int64_t total = rowBytes + 1;
    for (int64_t got = 0; got < total;) {
      if (static_cast<int64_t>(current_.size()) <= got) {
        current_.resize(static_cast<size_t>(std::min(total, got + kRowGrowth)));
      }
      auto room = static_cast<int32_t>(std::min<int64_t>(current_.size(), total) - got);
      int32_t n = input_->read(current_.data() + got, room);
      if (n <= 0) return false;
      got += n;
    }
    const uint8_t* above = first ? nullptr : previous_.data() + 1;
    return unfilterPngRow(current_[0], current_.data() + 1, above, rowBytes, format_.filterBytes);
  }

  // Both loops end at the first run the consumer refuses: it takes no more.
  bool decodeRows() {
    for (int64_t y = 0; y < window_.bottom; ++y) {
      if (!nextRow(format_.rowBytes, y == 0)) return false;
      if (y < window_.top || window_.left >= window_.right) continue;
      if (!deliver(y, window_.left, 1, window_.right - window_.left, window_.firstColumn, 1)) return true;
    }
    return true;
  }

  bool decodePasses() {
    for (const Pass& pass : kPasses) {
      int64_t rows = stepsIn(int64_t{source_.height} - pass.rowStart, pass.rowStep);
      int64_t columns = stepsIn(int64_t{source_.width} - pass.columnStart, pass.columnStep);
      if (rows == 0 || columns == 0) continue;
      int64_t rowBytes = (columns * format_.bitsPerPixel + 7) / 8;
      for (int64_t i = 0; i < rows; ++i) {
        if (!nextRow(rowBytes, i == 0)) return false;
        int64_t y = pass.rowStart + i * pass.rowStep;
        if (y >= window_.top && y < window_.bottom && !deliverPassRow(pass, y, columns)) return true;
      }
    }
    return true;
  }

  // The pass's pixels that fall into the window's columns, as one strided
  // run; false when the consumer refused it.
  bool deliverPassRow(const Pass& pass, int64_t y, int64_t columns) {
    int64_t skipped = stepsIn(window_.left - pass.columnStart, pass.columnStep);
    if (skipped >= columns) return true;
    int64_t firstKept = pass.columnStart + skipped * pass.columnStep;
    int64_t count = std::min(columns - skipped, stepsIn(window_.right - firstKept, pass.columnStep));
    if (count <= 0) return true;
    int64_t column = firstKept - window_.left + window_.firstColumn;
    if (column > INT32_MAX) return true;
    return deliver(y, skipped, 1, count, static_cast<int32_t>(column), pass.columnStep);
  }

  // Converts count pixels of the current row from `first` and hands them
  // to the consumer as row y's run from column x; the consumer's answer.
  bool deliver(int64_t y, int64_t first, int64_t step, int64_t count, int32_t x, int32_t destStep) {
    if (static_cast<int64_t>(pixels_.size()) < count) pixels_.resize(static_cast<size_t>(count));
    converter_.convert(current_.data() + 1, first, count, step, pixels_.data());
    run_.y = static_cast<int32_t>(y - source_.window.y);
    run_.source = pixels_.data();
    run_.x = x;
    run_.destStep = destStep;
    run_.sourceStep = 1;
    run_.count = static_cast<int32_t>(count);
    return consumer_.putPixelRun(run_);
  }

  PixelConsumer& consumer_;
  const ImageSource& source_;
  const PngRowFormat format_;
  RowConverter converter_;
  Stream* input_;
  DeliveryWindow window_;
  std::vector<uint8_t> current_;
  std::vector<uint8_t> previous_;
  std::vector<uint32_t> pixels_;
  PixelRun run_;
};

}  // namespace

bool pngRowFormat(int32_t colorType, int32_t bitDepth, int32_t width, PngRowFormat& out) {
  if (!depthAllowed(colorType, bitDepth) || width < 1 || width > kMaxImagePixels) return false;
  out.bitsPerPixel = channels(colorType) * bitDepth;
  out.filterBytes = std::max(1, out.bitsPerPixel / 8);
  out.rowBytes = (int64_t{width} * out.bitsPerPixel + 7) / 8;
  return true;
}

bool unfilterPngRow(uint8_t filterType, uint8_t* row, const uint8_t* previous, int64_t rowBytes,
                    int32_t filterBytes) {
  const int64_t bpp = filterBytes;
  // Above the first row every byte counts as 0: Up adds nothing, Average
  // and Paeth reduce to their left-only forms.
  if (previous == nullptr) {
    if (filterType == 2) return true;
    if (filterType == 3) {
      for (int64_t i = bpp; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - bpp] >> 1));
      return true;
    }
    if (filterType == 4) filterType = 1;
  }
  switch (filterType) {
    case 0: return true;
    case 1:
      for (int64_t i = bpp; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (int64_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + previous[i]);
      return true;
    case 3:
      for (int64_t i = 0; i < rowBytes; ++i) {
        int32_t left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + previous[i]) >> 1));
      }
      return true;
    case 4:
      for (int64_t i = 0; i < rowBytes; ++i) {
        int32_t left = i >= bpp ? row[i - bpp] : 0;
        int32_t upperLeft = i >= bpp ? previous[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + pngPaeth(left, previous[i], upperLeft));
      }
      return true;
    default: return false;
  }
}

bool decodePng(PixelConsumer& consumer, const ImageSource& source, Stream& stream) {
  PngRowFormat format;
  if (!pngRowFormat(source.colorType, source.bitDepth, source.width, format) || source.height < 0) return false;
  PngDecoder decoder(consumer, source, format, stream);
  return decoder.decode();
}

}  // namespace ixo
