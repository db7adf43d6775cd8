/*
 * Wraps zlib's inflate and deflate behind a common codec. Each codec zeroes its embedded z_stream,
 * initialises it, points zlib at its own copy of the input, and turns every zlib answer into a
 * summary state through step. Inflater and Deflater differ mainly in which zlib functions they
 * call, and Deflater hands its kept level and strategy back to zlib after every init.
 * InflaterInputStream drives an Inflater and refills its input from the inner stream, one
 * read-buffer chunk at a time, whenever the state asks for more.
 */
#include "platform/inflater.h"

#include <cstring>

namespace ixo {

namespace {

// Bytes of room reserved for the input copy each time a stream starts.
constexpr uint32_t kInputReserve = 1024;
// zlib's own default memory level, which its headers do not name.
constexpr int kDefaultMemLevel = 8;

}  // namespace

// ---- ZlibCodec ----

ZlibCodec::ZlibCodec(bool raw) : raw(raw) { clearStream(); }

void ZlibCodec::clearStream() { std::memset(&stream, 0, sizeof stream); }

void ZlibCodec::startInput() {
  input.reserve(kInputReserve);
  // zlib reads only from the codec's own buffer, never from the caller's bytes.
  stream.next_in = input.bytes();
  stream.avail_in = 0;
  state = kMoreWork;
}

bool ZlibCodec::setInput(const uint8_t* bytes, int32_t n) {
  // The length is cleared first, so a failed append leaves the input empty; n <= 0 also gives
  // empty input, with avail_in 0, and answers true.
  input.length = 0;
  bool copied = n <= 0 || input.append(bytes, n);
  // The pointer is re-read after the append because growing the buffer may move its bytes.
  stream.next_in = input.bytes();
  stream.avail_in = static_cast<uInt>(input.length);
  state = kMoreWork;
  return copied;
}

bool ZlibCodec::useDictionary(const uint8_t* bytes, int32_t n) {
  dictionary.length = 0;
  if (n > 0 && !dictionary.append(bytes, n)) return false;
  setDictionary(dictionary.bytes(), dictionary.length);
  state = kMoreWork;
  return true;
}

void ZlibCodec::setZlibError(const WCHAR* text) {
  if (stream.msg != nullptr) {
    error.setString(new String(stream.msg, -1));
  } else {
    error.setText(text, -1);
  }
}

int32_t ZlibCodec::step(int (*call)(z_streamp, int), int flush, uint8_t* dest, int32_t n) {
  stream.next_out = dest;
  stream.avail_out = static_cast<uInt>(n);
  int r = call(&stream, flush);
  // Bytes written are the room lent minus the room left: n = 4096 with avail_out 1000 afterwards
  // gives 3096.
  int32_t produced = n - static_cast<int32_t>(stream.avail_out);
  stream.avail_out = 0;
  switch (r) {
    case Z_OK:
      // Z_OK that produced nothing and has no input left means only new input can help.
      state = produced == 0 && stream.avail_in == 0 ? kNeedsInput : kMoreWork;
      break;
    case Z_STREAM_END:
      state = kFinished;
      break;
    case Z_NEED_DICT:
      state = kNeedsDictionary;
      break;
    // Z_BUF_ERROR means no progress was possible, so it counts as a need for input rather than a
    // failure.
    case Z_BUF_ERROR:
      state = kNeedsInput;
      break;
    case Z_DATA_ERROR:
      state = kFailed;
      setZlibError(u"Corrupted data.");
      break;
    default:
      state = kFailed;
      setZlibError(u"Unknown inflate code.");
      break;
  }
  return produced;
}

// ---- Inflater ----

Inflater::Inflater(bool raw) : ZlibCodec(raw) { init(); }

Inflater::~Inflater() { inflateEnd(&stream); }

void Inflater::init() {
  clearStream();
  inflateInit2(&stream, windowBits());
  startInput();
}

void Inflater::reset(bool endFirst) {
  if (endFirst) inflateEnd(&stream);
  finish = false;
  init();
}

void Inflater::setDictionary(const uint8_t* bytes, int32_t n) {
  // A negative length is handed to zlib as zero.
  inflateSetDictionary(&stream, bytes, static_cast<uInt>(n < 0 ? 0 : n));
}

void Inflater::end() { inflateEnd(&stream); }

int32_t Inflater::inflate(uint8_t* dest, int32_t n) {
  if (n < 1) return 0;
  return step(::inflate, Z_NO_FLUSH, dest, n);
}

// ---- Deflater ----

Deflater::Deflater(int32_t level, bool raw) : ZlibCodec(raw), level(level) { init(); }

Deflater::~Deflater() { deflateEnd(&stream); }

void Deflater::init() {
  clearStream();
  deflateInit2(&stream, level, Z_DEFLATED, windowBits(), kDefaultMemLevel, Z_DEFAULT_STRATEGY);
  startInput();
  // deflateInit2 always starts with the default strategy, so the kept strategy is applied here and
  // survives a reset.
  deflateParams(&stream, level, strategy);
}

void Deflater::reset(bool endFirst) {
  finish = false;
  if (endFirst) deflateEnd(&stream);
  init();
}

void Deflater::setDictionary(const uint8_t* bytes, int32_t n) {
  deflateSetDictionary(&stream, bytes, static_cast<uInt>(n < 0 ? 0 : n));
}

void Deflater::end() { deflateEnd(&stream); }

int32_t Deflater::deflate(uint8_t* dest, int32_t n) {
  if (n < 1) return 0;
  // The finish flag turns this call into Z_FINISH, which flushes everything and ends the stream.
  return step(::deflate, finish ? Z_FINISH : Z_NO_FLUSH, dest, n);
}

void Deflater::setParams(int32_t newLevel, int32_t newStrategy) {
  level = newLevel;
  strategy = newStrategy;
  deflateParams(&stream, level, strategy);
}

// ---- InflaterInputStream ----

InflaterInputStream::InflaterInputStream(Stream* inner, bool raw) : inflater(raw), inner(inner) {
  readBuffer.reserve(kReadBufferSize);
  inner->addRef();
}

InflaterInputStream::~InflaterInputStream() { inner->dropRef(); }

bool InflaterInputStream::close() { return inner->closeOnce(); }

int32_t InflaterInputStream::readRaw(void* buffer, int32_t n) {
  if (n == 0) return 0;
  for (;;) {
    // Once the stream has ended (or wants a dictionary that a stream cannot
    // give) the inner stream is not read again.
    if (inflater.state == ZlibCodec::kFinished || inflater.state == ZlibCodec::kNeedsDictionary) return -1;
    int32_t produced = inflater.inflate(static_cast<uint8_t*>(buffer), n);
    if (produced > 0) return produced;
    if (inflater.state == ZlibCodec::kFinished || inflater.state == ZlibCodec::kNeedsDictionary) return -1;
    if (inflater.state != ZlibCodec::kNeedsInput) {
      error.setText(u"Inflater in indeterminate state.", -1);
      return 0;
    }
    // The compressed data ending before the stream did counts as the end;
    // a failure of the inner stream leaves its error there.
    int32_t got = inner->read(readBuffer.bytes(), static_cast<int32_t>(readBuffer.capacity));
    if (got <= 0) return got;
    // The chunk is copied, so readBuffer can be refilled by the next read.
    inflater.setInput(readBuffer.bytes(), got);
  }
}

}  // namespace ixo
