// Deflate data through zlib: one zlib stream wrapped in a codec that keeps
// its own copy of the input, a summary state that the class library reads,
// and the last error text. Inflater and Deflater are the two codecs;
// InflaterInputStream inflates the bytes of another stream.
//
// A codec is used by one thread at a time and locks nothing itself. It is
// never copied or moved: zlib keeps a pointer back to the embedded z_stream.
#pragma once
#include <zlib.h>

#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/stream.h"

namespace ixo {

class ZlibCodec {
 public:
  // The summary state after each step.
  static constexpr int32_t kFinished = 0;         // the end of the stream was reached
  static constexpr int32_t kMoreWork = 1;         // call again
  static constexpr int32_t kNeedsInput = 2;       // the input is used up
  static constexpr int32_t kNeedsDictionary = 3;  // a preset dictionary is wanted
  static constexpr int32_t kFailed = -1;          // the data is bad; see error

  // The subclass destructors end the zlib stream before this one runs.
  virtual ~ZlibCodec() = default;
  ZlibCodec(const ZlibCodec&) = delete;
  ZlibCodec& operator=(const ZlibCodec&) = delete;

  // Starts a new stream of the same kind; ends the old one first when
  // endFirst is set (false only when it was already ended).
  virtual void reset(bool endFirst) = 0;
  // Hands a preset dictionary to zlib; whether zlib takes it is zlib's
  // business and is not reported.
  virtual void setDictionary(const uint8_t* bytes, int32_t n) = 0;
  // Releases zlib's memory; the codec is only reset or destroyed afterwards.
  virtual void end() = 0;

  // Replaces the input with a copy of n bytes (the caller's bytes may change
  // afterwards) and sets the state to 1. False when memory runs out: the
  // input is then empty.
  bool setInput(const uint8_t* bytes, int32_t n);
  // Keeps a copy of the dictionary, hands it to setDictionary and sets the
  // state to 1. False when memory runs out (nothing is handed over).
  bool useDictionary(const uint8_t* bytes, int32_t n);
  // Stores zlib's message of the stream when it set one, else the text.
  void setZlibError(const WCHAR* text);

  ErrorText error;
  ByteBuffer input;       // the copy of the input that zlib reads
  ByteBuffer dictionary;  // the last preset dictionary given
  bool raw;               // raw deflate data, else the zlib wrapper with Adler-32
  bool finish = false;    // a deflater finishes the stream on its next call
  int32_t state = kMoreWork;
  z_stream stream;

 protected:
  explicit ZlibCodec(bool raw);

  // zlib's window bits for the kind of data.
  int windowBits() const { return raw ? -15 : 15; }
  // Zeroes the stream before an init call.
  void clearStream();
  // After an init call: room for the input, none given yet, state 1.
  void startInput();
  // One zlib call (inflate or deflate) into the caller's n bytes; sets the
  // state from zlib's answer and answers the bytes produced. The output
  // buffer is lent for the call only, so zlib sees no room afterwards.
  int32_t step(int (*call)(z_streamp, int), int flush, uint8_t* dest, int32_t n);
};

class Inflater : public ZlibCodec {
 public:
  explicit Inflater(bool raw);
  ~Inflater() override;

  void reset(bool endFirst) override;
  void setDictionary(const uint8_t* bytes, int32_t n) override;
  void end() override;

  // Inflates into at most n bytes; answers the bytes produced (0 or more).
  // n < 1 answers 0 and changes nothing.
  int32_t inflate(uint8_t* dest, int32_t n);

 private:
  void init();
};

class Deflater : public ZlibCodec {
 public:
  // level: zlib's compression level, -1 for its default.
  Deflater(int32_t level, bool raw);
  ~Deflater() override;

  void reset(bool endFirst) override;
  void setDictionary(const uint8_t* bytes, int32_t n) override;
  void end() override;

  // Deflates the input into at most n bytes, finishing the stream when the
  // finish flag is set; answers the bytes produced. n < 1 answers 0.
  int32_t deflate(uint8_t* dest, int32_t n);
  // Keeps the level and strategy and hands them to zlib at once. zlib
  // applies them at once before the first deflate; later it applies them
  // only when it has no pending data, since no output room is lent here.
  void setParams(int32_t newLevel, int32_t newStrategy);

  int32_t level;
  int32_t strategy = 0;

 private:
  void init();
};

// A stream of the inflated bytes of another stream (raw deflate data for
// zip entries, the zlib wrapper for PNG image data).
class InflaterInputStream : public Stream {
 public:
  static constexpr int32_t kReadBufferSize = 4096;

  // Takes a reference to the inner stream.
  InflaterInputStream(Stream* inner, bool raw);
  ~InflaterInputStream() override;

  // Closes the inner stream once (close-once rule).
  bool close() override;
  int32_t readRaw(void* buffer, int32_t n) override;
  bool writeRaw(const void*, int32_t) override { return false; }
  bool flush() override { return true; }
  bool canRead() override { return true; }
  bool canWrite() override { return false; }

  Inflater inflater;
  Stream* inner;
  ByteBuffer readBuffer;
};

}  // namespace ixo
