// A language stream object read through the platform's Stream interface,
// so that code running on worker threads (image decoding) can read input
// that the program supplies as a language stream.
//
// When the object's field 1 names a platform stream in the peer table
// (kind kStream), every operation goes straight to that stream, with the
// VmLock let go for its length, so a worker blocked on a file or socket
// never keeps the machine stopped. Any other field 1 (none, forged, stale,
// another kind) means the language object itself is the source: each
// operation calls its method through a MethodCaller and callIntoVm:
//   read "([BII)I", markSupported "()Z", mark "(I)V", reset "()V",
//   setPosition "(J)V", getPosition "()J", getLength "()J".
// A method that throws, or is missing, fails the operation with the
// exception's text as the stream's error; nothing stays pending.
//
// Language reads go through a byte array of the stream's own (at most
// kTransferSize bytes a call), held as a collector root for the stream's
// lifetime. The stream does not hold the language object: whoever made the
// stream keeps it reachable while the stream is in use.
//
// Only reading and positioning: the stream cannot be written, and close
// closes nothing. One thread reads a stream at a time. Every operation may
// be called from any OS thread, with or without the VmLock; it takes the
// VmLock itself where it touches the machine.
#pragma once
#include <array>
#include <cstdint>

#include "platform/stream.h"
#include "vm/exec/method_caller.h"
#include "vm/heap/native_access.h"

namespace ixo {

class JavaInputStream : public SeekableStream {
 public:
  static constexpr int32_t kTransferSize = 10240;

  // Takes the VmLock. Reads the peer once (taking a reference to it); with
  // none, and when the object's class has read([BII)I, makes the transfer
  // array.
  explicit JavaInputStream(uint32_t object);
  // Takes the VmLock to let go of the transfer array and the callers.
  ~JavaInputStream() override;

  bool close() override { return true; }
  // n bytes at most (kTransferSize from a language read); -1 at the end, 0
  // on failure.
  int32_t readRaw(void* buffer, int32_t n) override;
  bool writeRaw(const void*, int32_t) override { return false; }
  bool flush() override { return true; }
  bool canRead() override { return true; }
  bool canWrite() override { return false; }
  bool markSupported() override;
  // The language side takes the limit's low 32 bits.
  bool mark(int64_t limit) override;
  bool reset() override;
  // -1 on failure.
  int64_t length() override;
  bool isReadWrite() override { return false; }
  bool setLength(int64_t) override { return false; }
  // -1 on failure.
  int64_t position() override;
  bool seek(int64_t offset) override;

  // Whether the operations go to a platform stream rather than the
  // language object's methods.
  bool hasPeer() const { return peer_ != nullptr; }

 private:
  // The language methods, indexing kMethods and callers_.
  enum Method { kRead, kMarkSupported, kMark, kReset, kSetPosition, kGetPosition, kGetLength, kMethodCount };

  // Calls the method on the object with the argument words after the
  // receiver (VmLock held). False when it could not be called or threw: the
  // caller's exception text is then the stream's error.
  bool callMethod(Method method, const uint32_t* words, int32_t count);
  // A language method's long result (VmLock held); -1 on failure.
  int64_t callForLong(Method method);
  // The peer's answer to a failure: its error becomes this stream's (the
  // default text when it has none), and the failure value is answered.
  template <typename Result>
  Result failWithPeerError(Result failure, const WCHAR* defaultText);

  uint32_t object_;
  // The platform stream of field 1, with a reference of this stream's.
  Stream* peer_ = nullptr;
  GlobalRef transfer_;
  std::array<MethodCaller, kMethodCount> callers_;
};

}  // namespace ixo
