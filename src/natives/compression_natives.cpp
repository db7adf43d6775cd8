#include "natives/compression_natives.h"

#include <memory>

#include "platform/inflater.h"
#include "vm/base/word_orders.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/start/program_entry.h"

namespace ixo {

namespace {

// The peer: one codec, owned, in a RefObject that the peer table can hold.
// The peer's kind says which codec it is: kInflater an Inflater, kDeflater
// a Deflater.
class CodecPeer : public RefObject {
 public:
  explicit CodecPeer(ZlibCodec* codec) : codec(codec) {}

  std::unique_ptr<ZlibCodec> codec;
  // Set by end, cleared by create: the zlib stream is gone, so the codec
  // takes no input and makes no step until it is created again.
  bool ended = false;
};

// An inflater or deflater object and the fields the natives keep current.
class CodecObject : public ObjectRef {
 public:
  static constexpr uint32_t kFields = 8;
  static constexpr uint32_t kState = 2;
  static constexpr uint32_t kRemaining = 3;
  static constexpr uint32_t kTotalIn = 4;
  static constexpr uint32_t kTotalOut = 6;
  static constexpr uint32_t kAdler = 8;

  CodecObject(uint32_t handle, PeerKind kind) : ObjectRef(handle), kind(kind) {}

  CodecPeer* holder() const { return peerAs<CodecPeer>(kind); }

  // The codec behind field 1 while it is usable; null when there is none
  // or it was ended.
  ZlibCodec* codec() const {
    CodecPeer* peer = holder();
    return peer == nullptr || peer->ended ? nullptr : peer->codec.get();
  }

  // Fields 2-8 from the codec's progress; with no usable codec only the
  // state, which reads -1, so an ended or never created codec says so
  // itself.
  void sync() const {
    uint32_t* body = instanceBody(kFields);
    if (body == nullptr) return;
    const ZlibCodec* current = codec();
    if (current == nullptr) {
      body[kState] = static_cast<uint32_t>(ZlibCodec::kFailed);
      return;
    }
    const z_stream& stream = current->stream;
    body[kState] = static_cast<uint32_t>(current->state);
    body[kRemaining] = stream.avail_in;
    splitWords(stream.total_in, wordOrders().longWord, body + kTotalIn);
    splitWords(stream.total_out, wordOrders().longWord, body + kTotalOut);
    body[kAdler] = static_cast<uint32_t>(stream.adler);
  }

  PeerKind kind;
};

constexpr uint32_t kNoAnswer = static_cast<uint32_t>(-1);

// The range of the argument words (array, offset, length).
ArrayRange rangeAt(const uint32_t* words) {
  return ArrayRange(words[0], static_cast<int32_t>(words[1]), static_cast<int32_t>(words[2]));
}

uint8_t* firstByte(const ArrayRange& range) { return range.data() + range.offset; }

// ---- Shared by inflaters and deflaters ----

// (this, bytes, offset, length): the codec's input becomes a copy.
template <PeerKind kind>
uint32_t nativeSetInput(uint32_t* args) {
  CodecObject object(args[0], kind);
  ArrayRange range = rangeAt(args + 1);
  if (!range.check(kTypeByte)) return 0;
  ZlibCodec* codec = object.codec();
  if (codec == nullptr) return 0;
  codec->setInput(firstByte(range), range.count);
  object.sync();
  return 0;
}

// (this, bytes, offset, length): a preset dictionary, copied.
template <PeerKind kind>
uint32_t nativeSetDictionary(uint32_t* args) {
  CodecObject object(args[0], kind);
  ArrayRange range = rangeAt(args + 1);
  if (!range.check(kTypeByte)) return 0;
  ZlibCodec* codec = object.codec();
  if (codec == nullptr) return 0;
  codec->useDictionary(firstByte(range), range.count);
  object.sync();
  return 0;
}

// (this): frees zlib's memory; the peer stays until dispose, and only
// create revives it. Until then the codec acts as if there were none.
template <PeerKind kind>
uint32_t nativeEnd(uint32_t* args) {
  CodecObject object(args[0], kind);
  ZlibCodec* codec = object.codec();
  if (codec == nullptr) return 0;
  codec->end();
  object.holder()->ended = true;
  object.sync();
  return 0;
}

// (this): destroys the codec and clears field 1.
template <PeerKind kind>
uint32_t nativeDispose(uint32_t* args) {
  CodecObject object(args[0], kind);
  if (object.releasePeer(kind)) object.sync();
  return 0;
}

// (this, bytes, offset, length): one inflate or deflate step into the
// range; the bytes produced, -1 without a codec or after a failed check.
template <PeerKind kind>
uint32_t nativeStep(uint32_t* args) {
  CodecObject object(args[0], kind);
  ArrayRange range = rangeAt(args + 1);
  if (!range.check(kTypeByte)) return kNoAnswer;
  ZlibCodec* codec = object.codec();
  if (codec == nullptr) {
    object.sync();
    return kNoAnswer;
  }
  int32_t produced = kind == PeerKind::kInflater
                         ? static_cast<Inflater*>(codec)->inflate(firstByte(range), range.count)
                         : static_cast<Deflater*>(codec)->deflate(firstByte(range), range.count);
  object.sync();
  return static_cast<uint32_t>(produced);
}

// Restarts the existing codec (keeping its kind of data and level), or
// makes a new one, which the object then owns.
void createCodec(const CodecObject& object, ZlibCodec* (*make)(const uint32_t* args), const uint32_t* args) {
  if (CodecPeer* peer = object.holder()) {
    // An ended stream is ended again harmlessly: zlib refuses it.
    peer->codec->reset(true);
    peer->ended = false;
  } else {
    auto* made = new CodecPeer(make(args));
    if (!object.attachPeer(made, object.kind)) made->dropRef();
  }
  object.sync();
}

// ---- Inflaters ----

// (this, nowrap).
uint32_t nativeInflaterCreate(uint32_t* args) {
  createCodec(
      CodecObject(args[0], PeerKind::kInflater),
      [](const uint32_t* words) -> ZlibCodec* { return new Inflater(words[1] != 0); }, args);
  return 0;
}

// ---- Deflaters ----

// (this, nowrap, level).
uint32_t nativeDeflaterCreate(uint32_t* args) {
  createCodec(
      CodecObject(args[0], PeerKind::kDeflater),
      [](const uint32_t* words) -> ZlibCodec* {
        return new Deflater(static_cast<int32_t>(words[2]), words[1] != 0);
      },
      args);
  return 0;
}

// (this): the next deflate steps finish the stream.
uint32_t nativeDeflaterFinish(uint32_t* args) {
  CodecObject object(args[0], PeerKind::kDeflater);
  if (ZlibCodec* codec = object.codec()) codec->finish = true;
  return 0;
}

// (this, level, strategy): handed to zlib at once. zlib refuses values it
// does not know and keeps its own; a later create then fails to start the
// stream, and the next step shows it in the state field.
uint32_t nativeDeflaterSetParameters(uint32_t* args) {
  CodecObject object(args[0], PeerKind::kDeflater);
  auto* codec = static_cast<Deflater*>(object.codec());
  if (codec == nullptr) return 0;
  codec->setParams(static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]));
  object.sync();
  return 0;
}

constexpr PeerKind kIn = PeerKind::kInflater;
constexpr PeerKind kOut = PeerKind::kDeflater;

// Class hashes: 0x1d56 ixo/util/zip/InflaterR, 0x6acf ixo/io/Inflateb,
// 0x19d6 ixo/util/zip/DeflaterR, 0x674f ixo/io/Deflateb.
constexpr NativeMethodEntry kCompressionNatives[] = {
    {0x1d564c8f, nativeSetInput<kIn>, "([BII)V", kInstanceNative},
    {0x1d56ce14, nativeSetDictionary<kIn>, "([BII)V", kInstanceNative},
    {0x1d567786, nativeEnd<kIn>, "()V", kInstanceNative},
    {0x1d56fe4b, nativeDispose<kIn>, "()V", kInstanceNative},
    {0x1d56c909, nativeInflaterCreate, "(Z)V", kInstanceNative},
    {0x1d56c4d4, nativeStep<kIn>, "([BII)I", kInstanceNative},
    {0x6acf4c8f, nativeSetInput<kIn>, "([BII)V", kInstanceNative},
    {0x6acfce14, nativeSetDictionary<kIn>, "([BII)V", kInstanceNative},
    {0x6acf7786, nativeEnd<kIn>, "()V", kInstanceNative},
    {0x6acffe4b, nativeDispose<kIn>, "()V", kInstanceNative},
    {0x6acfc909, nativeInflaterCreate, "(Z)V", kInstanceNative},
    {0x6acfc4d4, nativeStep<kIn>, "([BII)I", kInstanceNative},
    {0x19d64c8f, nativeSetInput<kOut>, "([BII)V", kInstanceNative},
    {0x19d6ce14, nativeSetDictionary<kOut>, "([BII)V", kInstanceNative},
    {0x19d67786, nativeEnd<kOut>, "()V", kInstanceNative},
    {0x19d6fe4b, nativeDispose<kOut>, "()V", kInstanceNative},
    {0x19d6ed8b, nativeDeflaterCreate, "(ZI)V", kInstanceNative},
    {0x19d6278e, nativeStep<kOut>, "([BII)I", kInstanceNative},
    {0x19d6ca09, nativeDeflaterFinish, "()V", kInstanceNative},
    {0x19d638d8, nativeDeflaterSetParameters, "(II)V", kInstanceNative},
    {0x674f4c8f, nativeSetInput<kOut>, "([BII)V", kInstanceNative},
    {0x674fce14, nativeSetDictionary<kOut>, "([BII)V", kInstanceNative},
    {0x674f7786, nativeEnd<kOut>, "()V", kInstanceNative},
    {0x674ffe4b, nativeDispose<kOut>, "()V", kInstanceNative},
    {0x674fed8b, nativeDeflaterCreate, "(ZI)V", kInstanceNative},
    {0x674f278e, nativeStep<kOut>, "([BII)I", kInstanceNative},
    {0x674fca09, nativeDeflaterFinish, "()V", kInstanceNative},
    {0x674f38d8, nativeDeflaterSetParameters, "(II)V", kInstanceNative},
};

}  // namespace

NativeRows compressionNatives() { return kCompressionNatives; }

}  // namespace ixo
