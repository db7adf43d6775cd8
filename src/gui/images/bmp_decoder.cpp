#include "gui/images/bmp_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ixo {

namespace {

// The file header and a BITMAPINFOHEADER.
constexpr int32_t kHeaderBytes = 54;
constexpr int32_t kOffsetField = 10;
// The gap before the pixel data is skipped this many bytes at a time.
constexpr int32_t kSkipChunk = 4096;
// The row buffer grows by at most this much ahead of the bytes that have
// arrived, so a header that announces huge rows costs memory only when the
// file holds them.
constexpr int64_t kRowGrowth = int64_t{1} << 20;

bool depthDecoded(int32_t depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 24 || depth == 32;
}

// Reads exactly n bytes; false when the data ends first or a read fails.
bool readExactly(Stream& stream, uint8_t* buffer, int32_t n) {
  for (int32_t got = 0; got < n;) {
    int32_t read = stream.read(buffer + got, n - got);
    if (read <= 0) return false;
    got += read;
  }
  return true;
}

// Reads one row of n bytes into the buffer, growing it as the bytes come.
bool readRow(Stream& stream, std::vector<uint8_t>& row, int64_t n) {
  for (int64_t got = 0; got < n;) {
    if (static_cast<int64_t>(row.size()) <= got) row.resize(static_cast<size_t>(std::min(n, got + kRowGrowth)));
    auto room = static_cast<int32_t>(std::min<int64_t>(row.size(), n) - got);
    int32_t read = stream.read(row.data() + got, room);
    if (read <= 0) return false;
    got += read;
  }
  return true;
}

// Skips the palette and the gap up to the pixel data, never holding more
// than one chunk of it.
bool skipToPixels(Stream& stream, const uint8_t* header) {
  uint32_t offset = uint32_t{header[kOffsetField]} | uint32_t{header[kOffsetField + 1]} << 8 |
                    uint32_t{header[kOffsetField + 2]} << 16 | uint32_t{header[kOffsetField + 3]} << 24;
  int64_t gap = int64_t{offset} - kHeaderBytes;
  uint8_t chunk[kSkipChunk];
  while (gap > 0) {
    auto n = static_cast<int32_t>(std::min<int64_t>(gap, kSkipChunk));
    if (stream.readFully(chunk, n) != n) return false;
    gap -= n;
  }
  return true;
}

// Pixels first .. first + count - 1 of the row.
void convertRow(const ImageSource& source, const uint8_t* row, int64_t first, int64_t count, uint32_t* out) {
  const int32_t depth = source.bitDepth;
  for (int64_t i = first; i < first + count; ++i, ++out) {
    if (depth == 24) {
      *out = 0xFF000000u | uint32_t{row[3 * i + 2]} << 16 | uint32_t{row[3 * i + 1]} << 8 | row[3 * i];
    } else if (depth == 32) {
      std::memcpy(out, row + 4 * i, 4);
    } else {
      int64_t bit = i * depth;
      uint32_t shift = 8 - depth - static_cast<uint32_t>(bit & 7);
      uint32_t index = (row[bit >> 3] >> shift) & ((1u << depth) - 1);
      uint32_t colour = index < source.palette.size() ? source.palette[index] : 0;
      *out = 0xFF000000u | colour;
    }
  }
}

}  // namespace

bool decodeBmp(PixelConsumer& consumer, const ImageSource& source, Stream& stream) {
  uint8_t header[kHeaderBytes];
  if (!readExactly(stream, header, kHeaderBytes) || !skipToPixels(stream, header)) return false;
  if (source.height <= 0) {
    consumer.rowsComplete();
    return true;
  }
  if (!depthDecoded(source.bitDepth) || source.width < 1 || source.width > kMaxImagePixels) return false;
  int64_t rowBytes = ((int64_t{source.width} * source.bitDepth + 7) / 8 + 3) / 4 * 4;
  DeliveryWindow window = deliveryWindow(source.window, source.width, source.height);
  int64_t count = window.right - window.left;
  std::vector<uint8_t> row;
  std::vector<uint32_t> pixels;
  PixelRun run;
  for (int64_t n = int64_t{source.height} - 1; n >= 0; --n) {
    if (n < window.top) break;
    if (!readRow(stream, row, rowBytes)) return false;
    if (n >= window.bottom || count <= 0) continue;
    pixels.resize(static_cast<size_t>(count));
    convertRow(source, row.data(), window.left, count, pixels.data());
    run.y = static_cast<int32_t>(n - source.window.y);
    run.source = pixels.data();
    run.x = window.firstColumn;
    run.count = static_cast<int32_t>(count);
    consumer.putPixelRun(run);
  }
  consumer.rowsComplete();
  return true;
}

}  // namespace ixo
