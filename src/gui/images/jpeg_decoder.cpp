#include "gui/images/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/lock.h"
#include "vm/threads/vm_lock.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace ixo {

namespace {

constexpr int32_t kReadSize = 4096;
// libjpeg's own allocations for one image (a progressive image keeps all
// its coefficients); a file that needs more fails with the library's
// message instead of exhausting memory.
constexpr long kMaxLibraryMemory = 512L << 20;
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// The error manager: libjpeg's standard one with error_exit jumping back
// into the decode.
struct ErrorManager {
  jpeg_error_mgr standard;
  std::jmp_buf jump;
};

// The source manager: pulls the stream in blocks of kReadSize.
struct SourceManager {
  jpeg_source_mgr manager;
  Stream* stream;
  JOCTET* buffer;
  bool startOfFile;
};

// Everything one decode touches across libjpeg calls. It lives in the
// frame of decodeJpeg, outside the function that sets the jump point, so
// no object with a destructor is skipped by the error jump, and the
// buffers are freed on every path.
struct JpegDecode {
  jpeg_decompress_struct info;
  ErrorManager errors;
  SourceManager source;
  std::vector<JOCTET> readBuffer;
  std::vector<JSAMPLE> samples;
  std::vector<uint32_t> pixels;
  PixelRun run;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

SourceManager* sourceOf(j_decompress_ptr info) { return reinterpret_cast<SourceManager*>(info->src); }

void initSource(j_decompress_ptr info) { sourceOf(info)->startOfFile = true; }

boolean fillInputBuffer(j_decompress_ptr info) {
  SourceManager* source = sourceOf(info);
  int32_t n = source->stream->read(source->buffer, kReadSize);
  if (n < 1) {
    if (source->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    // An end-of-image marker ends the data where it stopped.
    source->manager.next_input_byte = kEndOfImage;
    source->manager.bytes_in_buffer = 2;
  } else {
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<size_t>(n);
  }
  source->startOfFile = false;
  return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& manager = sourceOf(info)->manager;
  auto n = static_cast<size_t>(count);
  while (n > manager.bytes_in_buffer) {
    n -= manager.bytes_in_buffer;
    fillInputBuffer(info);
  }
  manager.next_input_byte += n;
  manager.bytes_in_buffer -= n;
}

void termSource(j_decompress_ptr) {}

void installSource(JpegDecode& decode, Stream& stream) {
  decode.readBuffer.resize(kReadSize);
  SourceManager& source = decode.source;
  source.manager.init_source = initSource;
  source.manager.fill_input_buffer = fillInputBuffer;
  source.manager.skip_input_data = skipInputData;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = termSource;
  source.manager.bytes_in_buffer = 0;
  source.manager.next_input_byte = nullptr;
  source.stream = &stream;
  source.buffer = decode.readBuffer.data();
  source.startOfFile = true;
  decode.info.src = &source.manager;
}

// One sample row to words: three components as red, green, blue; any other
// count by its first sample as a grey level.
void convertSamples(const JSAMPLE* samples, int32_t components, int64_t first, int64_t count, uint32_t* out) {
  const JSAMPLE* pixel = samples + first * components;
  for (int64_t i = 0; i < count; ++i, pixel += components) {
    out[i] = components == 3 ? 0xFF000000u | uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2]
                             : 0xFF000000u | pixel[0] * 0x010101u;
  }
}

void deliverRows(JpegDecode& decode, const ImageSource& source, PixelConsumer* consumer) {
  jpeg_decompress_struct& info = decode.info;
  auto width = static_cast<int32_t>(info.output_width);
  DeliveryWindow window = deliveryWindow(source.window, width, static_cast<int32_t>(info.output_height));
  int32_t components = info.output_components;
  decode.samples.resize(static_cast<size_t>(info.output_width) * components);
  decode.pixels.resize(info.output_width);
  JSAMPROW row = decode.samples.data();
  for (int64_t y = 0; y < window.bottom; ++y) {
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    if (y < window.top || window.left >= window.right || consumer == nullptr) continue;
    int64_t count = window.right - window.left;
    convertSamples(row, components, window.left, count, decode.pixels.data());
    decode.run.y = static_cast<int32_t>(y - source.window.y);
    decode.run.source = decode.pixels.data();
    decode.run.x = window.firstColumn;
    decode.run.count = static_cast<int32_t>(count);
    // A consumer that refused a run takes no more: the rest is not decoded.
    if (!consumer->putPixelRun(decode.run)) break;
  }
}

// The libjpeg calls, between the jump point and the end. Only plain data
// lives in this frame; an error jumps back here and answers false.
bool runLibjpeg(JpegDecode& decode, ImageSource& source, Stream& stream, PixelConsumer* consumer, bool headerOnly) {
  jpeg_decompress_struct& info = decode.info;
  info.err = jpeg_std_error(&decode.errors.standard);
  decode.errors.standard.error_exit = jpegErrorExit;
  if (setjmp(decode.errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxLibraryMemory;
  installSource(decode, stream);
  jpeg_read_header(&info, TRUE);
  if (headerOnly) {
    source.width = static_cast<int32_t>(info.image_width);
    source.height = static_cast<int32_t>(info.image_height);
    bool usable = info.num_components == 3 || info.num_components == 1;
    jpeg_destroy_decompress(&info);
    return usable;
  }
  // A destination refused as too large stores nothing: no row is decoded
  // for it (starting a progressive image already decodes all of it).
  if (consumer == nullptr || consumer->takesPixels()) {
    jpeg_start_decompress(&info);
    deliverRows(decode, source, consumer);
  }
  if (consumer != nullptr) consumer->rowsComplete();
  jpeg_abort_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

Lock& jpegLock() {
  static Lock lock;
  return lock;
}

// Holds the JPEG lock for a scope. A caller that owns the VmLock leaves it
// while it waits and takes it back after, so nobody ever waits for the
// JPEG lock while owning the VmLock.
class JpegLockHold {
 public:
  JpegLockHold() {
    int32_t vmCount = vmLock().ownedByCaller() ? vmLock().releaseAll() : 0;
    jpegLock().acquire();
    if (vmCount > 0) vmLock().reenter(vmCount);
  }
  ~JpegLockHold() { jpegLock().release(); }
  JpegLockHold(const JpegLockHold&) = delete;
  JpegLockHold& operator=(const JpegLockHold&) = delete;
};

}  // namespace

bool decodeJpeg(ImageSource& source, Stream& stream, PixelConsumer* consumer, bool headerOnly) {
  JpegLockHold hold;
  JpegDecode decode{};
  return runLibjpeg(decode, source, stream, consumer, headerOnly);
}

}  // namespace ixo
