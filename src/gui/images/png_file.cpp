#include "gui/images/png_file.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gui/images/image_source.h"
#include "gui/images/native_image.h"
#include "gui/images/packed_dib.h"
#include "gui/images/png_decoder.h"
#include "platform/stream.h"
#include "win32/gdi/gdi_types.h"

namespace ixo {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr size_t kSignatureSize = 8;
constexpr uint32_t kHeaderChunk = 0x49484452;        // IHDR
constexpr uint32_t kPaletteChunk = 0x504c5445;       // PLTE
constexpr uint32_t kTransparencyChunk = 0x74524e53;  // tRNS
constexpr uint32_t kDataChunk = 0x49444154;          // IDAT
constexpr uint32_t kEndChunk = 0x49454e44;           // IEND
constexpr size_t kDibHeaderSize = sizeof(BITMAPV5HEADER);

uint32_t bigEndianAt(std::string_view bytes, size_t at) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

void appendBigEndian(std::string& out, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(word >> shift));
}

uint32_t crcOf(std::string_view bytes) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// ---- Writing ----

void appendChunk(std::string& out, const char* type, std::string_view body) {
  appendBigEndian(out, static_cast<uint32_t>(body.size()));
  size_t start = out.size();
  out.append(type, 4);
  out.append(body);
  appendBigEndian(out, crcOf(std::string_view(out).substr(start)));
}

// Feeds the bytes to the deflater, appending what it gives to out.
void deflateInto(z_stream& stream, const uint8_t* bytes, size_t size, int flush, std::string& out) {
  stream.next_in = const_cast<Bytef*>(bytes);
  stream.avail_in = static_cast<uInt>(size);
  uint8_t buffer[65536];
  int status;
  do {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = deflate(&stream, flush);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - stream.avail_out);
  } while (status != Z_STREAM_ERROR && (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END)));
}

// Filters the row (raw bytes, bpp bytes a pixel; above is the raw row
// before it, all 0 for the first) into out, its filter byte first, by the
// filter whose bytes, taken as signed, sum smallest.
void filterRow(const std::vector<uint8_t>& row, const std::vector<uint8_t>& above, size_t bpp,
               std::vector<uint8_t>& out) {
  std::vector<uint8_t> candidate(row.size() + 1);
  uint64_t best = UINT64_MAX;
  for (uint8_t type = 0; type <= 4; ++type) {
    candidate[0] = type;
    uint64_t sum = 0;
    for (size_t i = 0; i < row.size(); ++i) {
      int32_t left = i >= bpp ? row[i - bpp] : 0;
      int32_t up = above[i];
      int32_t upperLeft = i >= bpp ? above[i - bpp] : 0;
      int32_t predictor = 0;
      switch (type) {
        case 1: predictor = left; break;
        case 2: predictor = up; break;
        case 3: predictor = (left + up) / 2; break;
        case 4: predictor = pngPaeth(left, up, upperLeft); break;
        default: break;
      }
      auto value = static_cast<uint8_t>(row[i] - predictor);
      candidate[i + 1] = value;
      sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(value)));
    }
    if (sum < best) {
      best = sum;
      out.swap(candidate);
      candidate.resize(row.size() + 1);
    }
  }
}

// ---- Reading ----

// Collects decoded rows into a packed DIB of argbDibV5Header's form,
// growing it to each row as it arrives. The whole is reserved at once, so
// growing never copies the rows already there, while memory is written
// (and so taken) only as rows arrive.
class DibRows : public PixelConsumer {
 public:
  DibRows(int32_t width, int32_t height) : width_(width), height_(height) {
    dib_.reserve(kDibHeaderSize + static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
    dib_.resize(kDibHeaderSize);
    BITMAPV5HEADER header = win32::gdi::argbDibV5Header(width, height);
    std::memcpy(dib_.data(), &header, sizeof header);
  }

  bool putPixelRun(PixelRun& run) override {
    if (run.y < 0 || run.y >= height_) return false;
    size_t rowBytes = static_cast<size_t>(width_) * 4;
    size_t rowEnd = kDibHeaderSize + (static_cast<size_t>(run.y) + 1) * rowBytes;
    if (dib_.size() < rowEnd) dib_.resize(rowEnd);
    uint8_t* row = dib_.data() + rowEnd - rowBytes;
    for (int64_t i = 0; i < run.count; ++i) {
      int64_t x = run.x + i * run.destStep;
      if (x >= 0 && x < width_) std::memcpy(row + 4 * x, &run.source[i * run.sourceStep], 4);
    }
    return true;
  }
  bool putRect(const uint32_t*, PixelRect, int32_t) override { return false; }

  // The whole DIB (rows never delivered stay 0).
  std::vector<uint8_t> take() {
    dib_.resize(kDibHeaderSize + static_cast<size_t>(width_) * 4 * static_cast<size_t>(height_));
    return std::move(dib_);
  }

 private:
  const int32_t width_;
  const int32_t height_;
  std::vector<uint8_t> dib_;
};

// The three bytes at at, at + 2 and at + 4: a truecolour key's high or low
// bytes.
void keyBytes(std::string_view body, size_t at, uint8_t out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(body[at + 2 * i]);
}

// Palette images take an alpha byte a palette entry; grey and truecolour
// images a 16-bit sample a channel as the colour key, as the class
// library's parser gives them to the decoder.
void readTransparency(std::string_view body, ImageSource& source) {
  if (source.colorType == 3) {
    if (!source.palette.empty()) source.paletteAlpha.assign(body.begin(), body.end());
  } else if (source.colorType == 0 && body.size() >= 2) {
    source.noKey = false;
    source.key[1] = static_cast<uint8_t>(body[0]);
    source.key[2] = static_cast<uint8_t>(body[1]);
  } else if (source.colorType == 2 && body.size() >= 6) {
    source.noKey = false;
    keyBytes(body, source.bitDepth == 16 ? 0 : 1, source.key);
    if (source.bitDepth == 16) {
      source.noLowKey = false;
      keyBytes(body, 1, source.lowKey);
    }
  }
}

bool readHeader(std::string_view body, ImageSource& source) {
  if (body.size() != 13) return false;
  source.width = static_cast<int32_t>(bigEndianAt(body, 0));
  source.height = static_cast<int32_t>(bigEndianAt(body, 4));
  source.bitDepth = static_cast<uint8_t>(body[8]);
  source.colorType = static_cast<uint8_t>(body[9]);
  source.compression = static_cast<uint8_t>(body[10]);
  source.filter = static_cast<uint8_t>(body[11]);
  source.interlace = static_cast<uint8_t>(body[12]);
  source.applyDefaults(false, false);
  return acceptableImageSize(source.width, source.height) && source.compression == 0 && source.filter == 0;
}

// Reads the chunks into the source and the joined image data; false for a
// file that breaks the chunk rules.
bool readChunks(std::string_view file, ImageSource& source, std::string& data) {
  if (file.size() < kSignatureSize || file.substr(0, kSignatureSize) != std::string_view(kSignature, kSignatureSize)) {
    return false;
  }
  bool first = true;
  for (size_t at = kSignatureSize;;) {
    if (file.size() - at < 12) return false;
    uint32_t length = bigEndianAt(file, at);
    uint32_t type = bigEndianAt(file, at + 4);
    if (length > file.size() - at - 12) return false;
    if (crcOf(file.substr(at + 4, size_t{length} + 4)) != bigEndianAt(file, at + 8 + length)) return false;
    if (first != (type == kHeaderChunk)) return false;
    first = false;
    std::string_view body = file.substr(at + 8, length);
    switch (type) {
      case kEndChunk: return true;
      case kHeaderChunk:
        if (!readHeader(body, source)) return false;
        break;
      case kPaletteChunk:
        // Truecolour images may suggest a palette; only palette images
        // use one.
        if (source.colorType != 3) break;
        source.palette.resize(body.size() / 3);
        for (size_t i = 0; i < source.palette.size(); ++i) {
          const auto* entry = reinterpret_cast<const uint8_t*>(body.data() + 3 * i);
          source.palette[i] = 0xFF000000u | uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2];
        }
        break;
      case kTransparencyChunk: readTransparency(body, source); break;
      case kDataChunk: data.append(body); break;
      default: break;
    }
    at += 12 + length;
  }
}

}  // namespace

std::optional<std::string> pngFromPackedDib(const std::vector<uint8_t>& dib) {
  PackedDibLayout layout;
  if (!readPackedDibLayout(dib.data(), dib.size(), layout)) return std::nullopt;
  bool alpha = packedDibCarriesAlpha(layout, dib.data() + layout.bitsOffset);
  size_t bpp = alpha ? 4 : 3;
  std::string png(kSignature, kSignatureSize);
  std::string header;
  appendBigEndian(header, static_cast<uint32_t>(layout.width));
  appendBigEndian(header, static_cast<uint32_t>(layout.height));
  header += {8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
  appendChunk(png, "IHDR", header);

  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return std::nullopt;
  std::string data;
  std::vector<uint32_t> words(static_cast<size_t>(layout.width));
  std::vector<uint8_t> row(words.size() * bpp);
  std::vector<uint8_t> above(row.size(), 0);
  std::vector<uint8_t> filtered;
  for (int32_t y = 0; y < layout.height; ++y) {
    int32_t stored = layout.bottomUp ? layout.height - 1 - y : y;
    convertPackedDibRow(layout, dib.data() + layout.bitsOffset + static_cast<uint64_t>(stored) * layout.rowBytes,
                        words.data());
    for (size_t x = 0; x < words.size(); ++x) {
      uint8_t* pixel = &row[x * bpp];
      pixel[0] = static_cast<uint8_t>(words[x] >> 16);
      pixel[1] = static_cast<uint8_t>(words[x] >> 8);
      pixel[2] = static_cast<uint8_t>(words[x]);
      if (alpha) pixel[3] = static_cast<uint8_t>(words[x] >> 24);
    }
    filterRow(row, above, bpp, filtered);
    deflateInto(stream, filtered.data(), filtered.size(), Z_NO_FLUSH, data);
    above.swap(row);
  }
  deflateInto(stream, nullptr, 0, Z_FINISH, data);
  deflateEnd(&stream);
  appendChunk(png, "IDAT", data);
  appendChunk(png, "IEND", "");
  return png;
}

std::optional<std::vector<uint8_t>> packedDibFromPng(std::string_view file, uint64_t maxPixelBytes) {
  ImageSource source;
  std::string data;
  if (!readChunks(file, source, data) || data.size() > INT32_MAX) return std::nullopt;
  // The header's size, checked before any row is decoded.
  if (!win32::gdi::pictureWithin(source.width, source.height, maxPixelBytes)) return std::nullopt;
  DibRows rows(source.width, source.height);
  MemoryStream stream(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size()));
  if (!decodePng(rows, source, stream)) return std::nullopt;
  return rows.take();
}

}  // namespace ixo
