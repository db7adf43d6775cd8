#include "natives/stream_natives.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/console.h"
#include "platform/file_stream.h"
#include "platform/stream.h"
#include "vm/base/word_orders.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"
#include "vm/start/program_entry.h"
#include "win32/files.h"

namespace ixo {

namespace {

constexpr ByteView kStreamClosedMessage = classlib::name("Stream is closed.");

// Answers a long result into the two words in the machine's long order.
void storeLong(int64_t value, uint32_t* words) { splitWords(static_cast<uint64_t>(value), wordOrders().longWord, words); }

// One operation on a stream. The handler holds its own reference to the
// stream for the length of the call, so the stream outlives the call even
// when its id is released (closed) or its language object collected
// meanwhile. Reads land in and writes come from the handler's buffer: the
// worker never touches language memory.
class StreamIoHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kStreamIoHandlerId;
  StreamIoHandler() : NativeCallHandler(kPoolId) {}

  void work() override;
  void storeResult(uint32_t* words) override;
  void recycle() override;

  // The stream (the handler's reference) and the request.
  Stream* stream = nullptr;
  int32_t code = 0;
  // The language byte array and its range, 0 when none: set only for reads
  // and writes, whose range the native checked.
  uint32_t array = 0;
  int32_t offset = 0;
  // The request, then the answer.
  int64_t count = 0;
  ByteBuffer buffer;

 private:
  // Records java/io/IOException with the stream's own text (moved out).
  void failWithStreamError() { setIOError(stream->error.take(u"")); }
  void read();
  // Runs a truth-valued operation; the result stays the count.
  void require(bool succeeded) {
    if (!succeeded) failWithStreamError();
  }
  // Runs a 64-bit query: a negative answer (also -2, length unknown) fails.
  void query(int64_t answer) {
    if (answer < 0) failWithStreamError();
    count = answer;
  }
};

void StreamIoHandler::read() {
  // Without an array the request is the single byte asked for, never more,
  // so no byte is read and lost.
  auto n = static_cast<int32_t>(array != 0 ? count : 1);
  if (buffer.reserve(static_cast<uint32_t>(n > 0 ? n : 1)) == nullptr) {
    setError(kOutOfMemoryError.text, nullptr, 0);
    return;
  }
  int32_t got = stream->read(buffer.bytes(), n);
  if (got == 0) return failWithStreamError();
  count = got > 0 && array == 0 ? buffer.bytes()[0] : got;
}

void StreamIoHandler::work() {
  // Only seekable streams know positions; the others refuse those codes as
  // unknown ones.
  auto* seekable = dynamic_cast<SeekableStream*>(stream);
  switch (code) {
    case kStreamClose:
      require(stream->closeOnce());
      break;
    case kStreamSkip: {
      int64_t skipped = stream->skip(count);
      if (skipped < 0) return failWithStreamError();
      count = skipped;
      break;
    }
    case kStreamRead:
      read();
      break;
    case kStreamFlush:
      require(stream->checkOpen(false) && stream->flush());
      break;
    case kStreamWrite:
      require(stream->write(buffer.bytes(), static_cast<int32_t>(count)));
      break;
    case kStreamLength:
      query(stream->length());
      break;
    case kStreamPosition:
      if (seekable == nullptr) return setError(kIOException.text, ByteView());
      query(seekable->position());
      break;
    case kStreamSeek:
      if (seekable == nullptr) return setError(kIOException.text, ByteView());
      require(seekable->seek(count));
      break;
    case kStreamSetLength:
      if (seekable == nullptr) return setError(kIOException.text, ByteView());
      require(seekable->setLength(count));
      break;
    default:
      setError(kIOException.text, ByteView());
      break;
  }
}

void StreamIoHandler::storeResult(uint32_t* words) {
  // The range was checked when the call was made; it is checked again here
  // so that no copy can ever leave the array.
  if (code == kStreamRead && array != 0 && count > 0) {
    ArrayRange range(array, offset, static_cast<int32_t>(count));
    if (!range.check(kTypeByte)) return;
    std::memcpy(range.data() + offset, buffer.bytes(), static_cast<size_t>(count));
  }
  storeLong(count, words);
}

void StreamIoHandler::recycle() {
  dropRefOf(stream);
  stream = nullptr;
  array = 0;
  NativeCallHandler::recycle();
}

// Checks the array range of a read or write; without an array the call
// moves one byte. False after raising.
bool checkTransferRange(uint32_t array, int32_t offset, int64_t count) {
  if (array == 0) return true;
  if (count < 0 || count > INT32_MAX) return raisePending(kArrayIndexOutOfBoundsException, ByteView()), false;
  return ArrayRange(array, offset, static_cast<int32_t>(count)).check(kTypeByte);
}

// A stream over one of the process's standard handles, which every such
// stream of that selector shares. Closing one closes the standard handle
// for all of them (their transfers fail from then on) and keeps the
// descriptor's number taken by a placeholder.
class StandardHandleStream : public FileStream {
 public:
  StandardHandleStream(HANDLE handle, int32_t openMode, DWORD which) : FileStream(handle, openMode), which_(which) {}

  // A stream whose handle another stream has already closed closes
  // without complaint.
  bool close() override {
    if (handle == INVALID_HANDLE_VALUE) return true;
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    win32::closeStandardDescriptor(which_);
    return true;
  }

 private:
  DWORD which_;
};

template <NativeFunction standardStream>
constexpr std::array<NativeMethodEntry, 2> rowsWithStandardStream() {
  return {{
      {0xda9d2698, nativeStreamOperation, "(II[BIJ)J", kStaticNative},
      {0xda9dbd93, standardStream, "(I)I", kStaticNative},
  }};
}

constexpr auto kWindowedRows = rowsWithStandardStream<nativeGetStandardStream>();
constexpr auto kConsoleRows = rowsWithStandardStream<nativeConsoleGetStandardStream>();

}  // namespace

NativeRows streamNatives(bool console) { return console ? NativeRows(kConsoleRows) : NativeRows(kWindowedRows); }

uint32_t nativeStreamOperation(uint32_t* args) {
  uint32_t id = args[0];
  auto code = static_cast<int32_t>(args[1]);
  uint32_t array = code == kStreamRead || code == kStreamWrite ? args[2] : 0;
  auto offset = static_cast<int32_t>(args[3]);
  int64_t count = longArgument(args + 4);
  RefObject* peer = peerTable().acquire(id, PeerKind::kStream);
  if (peer == nullptr) {
    if (code == kStreamClose) return returnLong(count);
    return raisePending(kIOException, kStreamClosedMessage), 0;
  }
  if (!checkTransferRange(array, offset, count)) {
    peer->dropRef();
    return 0;
  }
  // A closed stream's id goes now: the handler's reference keeps the
  // stream until the close has run, and any later call finds no stream.
  if (code == kStreamClose) peerTable().release(id, PeerKind::kStream);

  auto* handler = takeNativeCallHandler<StreamIoHandler>();
  handler->stream = static_cast<Stream*>(peer);
  handler->code = code;
  handler->array = array;
  handler->offset = offset;
  handler->count = count;
  if (code == kStreamWrite) {
    // The bytes are taken now, under the VmLock; the worker writes them.
    int32_t n = array != 0 ? static_cast<int32_t>(count) : 1;
    if (handler->buffer.reserve(static_cast<uint32_t>(n > 0 ? n : 1)) == nullptr) {
      handler->recycle();
      return raisePending(kOutOfMemoryError, ByteView()), 0;
    }
    if (array != 0) {
      ArrayRange range(array, offset, n);
      std::memcpy(handler->buffer.bytes(), range.data() + offset, static_cast<size_t>(n));
    } else {
      handler->buffer.bytes()[0] = static_cast<uint8_t>(count);
    }
    handler->count = n;
  }
  return handler->call();
}

Stream* standardInputStream() {
  // Made once (the static's guard serialises the first calls) and never
  // released: every hand-out takes a reference of its own besides this one.
  static Stream* const input = new ConsoleInputStream();
  return input;
}

uint32_t nativeConsoleGetStandardStream(uint32_t* args) {
  auto selector = static_cast<int32_t>(args[0]);
  DWORD which = selector == 0 ? STD_INPUT_HANDLE : selector == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return 0;
  auto* stream = new StandardHandleStream(handle, parseOpenMode(selector == 0 ? "r" : "w"), which);
  uint32_t id = peerTable().add(stream, PeerKind::kStream);
  if (id == 0) stream->dropRef();
  return id;
}

uint32_t nativeGetStandardStream(uint32_t* args) {
  if (args[0] != 0) return 0;
  Stream* input = standardInputStream();
  input->addRef();
  uint32_t id = peerTable().add(input, PeerKind::kStream);
  if (id == 0) input->dropRef();
  return id;
}

}  // namespace ixo
