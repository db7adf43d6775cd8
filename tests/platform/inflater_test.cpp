/*
 * Tests the Deflater and Inflater zlib codecs and the InflaterInputStream that inflates bytes
 * pulled from an inner Stream. Two kinds of input are built: repeated text that compresses well,
 * and seeded random noise that does not. Helper loops drive a codec through its state machine,
 * calling deflate or inflate with a fixed output chunk until the state reaches kFinished or leaves
 * kMoreWork. Expected compressed bytes come from ziptest::deflateBytes, so the codec's output is
 * checked against plain zlib. Stream tests wrap a scripted inner stream in a fixture that holds
 * one reference to each object and drops both at the end.
 */
#include "platform/inflater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zip_writer.h"

namespace ixo {
namespace {

using ziptest::deflateBytes;

// Repeats one sentence until there are at least size bytes, then cuts to exactly size, so the text
// deflates to a small fraction of its length.
std::string sampleText(size_t size) {
  std::string text;
  while (text.size() < size) text += "The quick brown fox jumps over the lazy dog. ";
  text.resize(size);
  return text;
}

// Bytes that do not compress, so their deflate data spans many refills.
std::string noise(size_t size) {
  // The fixed seed 7 makes the noise identical on every run, so failures reproduce and
  // deflateBytes output stays stable.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  // Each byte keeps only the low 8 bits of a 32-bit draw.
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

std::string errorOf(const ErrorText& slot) {
  if (slot.record == nullptr || slot.record->message == nullptr) return "<none>";
  WideView view = slot.record->message->wideView();
  return std::string(view.text, view.text + view.length);
}

// Reinterprets the string's storage without copying, so the string must outlive any use of the
// pointer.
const uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Adler-32 of the whole text, started from zlib's initial value obtained by passing a null buffer.
uLong adlerOf(const std::string& text) {
  return adler32(adler32(0, nullptr, 0), bytesOf(text), static_cast<uInt>(text.size()));
}

// Deflates all of the input with the codec, `chunk` output bytes per call.
std::string deflateAll(Deflater& deflater, const std::string& input, int32_t chunk = 64) {
  // Input is set once and finish is raised before the first deflate, so the codec can write the
  // stream end as soon as the input is used up.
  deflater.setInput(bytesOf(input), static_cast<int32_t>(input.size()));
  deflater.finish = true;
  std::string out;
  std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
  // The guard caps the loop at 100000 calls, so a codec that never reaches kFinished ends the test
  // instead of hanging; on kFailed the loop keeps that call's bytes and stops.
  for (int guard = 0; deflater.state != ZlibCodec::kFinished && guard < 100000; ++guard) {
    int32_t produced = deflater.deflate(buffer.data(), chunk);
    out.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(produced));
    if (deflater.state == ZlibCodec::kFailed) break;
  }
  return out;
}

// Inflates all of the input in one setInput, `chunk` output bytes per call.
std::string inflateAll(Inflater& inflater, const std::string& input, int32_t chunk = 100) {
  inflater.setInput(bytesOf(input), static_cast<int32_t>(input.size()));
  std::string out;
  std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
  // Unlike deflateAll, this stops on any state other than kMoreWork, so kNeedsInput,
  // kNeedsDictionary, kFinished and kFailed all end the loop and return the output gathered so
  // far.
  for (int guard = 0; inflater.state == ZlibCodec::kMoreWork && guard < 100000; ++guard) {
    int32_t produced = inflater.inflate(buffer.data(), chunk);
    out.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(produced));
  }
  return out;
}

// ---- codecs ----

class CodecRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(CodecRoundTrip, DeflatedDataInflatesBackWithTheSameWrapping) {
  // True selects raw deflate data, false the zlib wrapping, for both the deflater and the
  // inflater.
  bool raw = GetParam();
  std::string text = sampleText(10000);
  Deflater deflater(-1, raw);
  std::string packed = deflateAll(deflater, text);
  EXPECT_EQ(deflater.state, ZlibCodec::kFinished);
  // The repeated sentence must compress better than 4:1: the 10000 bytes must pack into fewer than
  // 2500.
  EXPECT_LT(packed.size(), text.size() / 4);
  // total_in equal to the text size shows that every input byte was consumed before kFinished.
  EXPECT_EQ(deflater.stream.total_in, text.size());

  // The codec's output is what zlib itself makes of the text.
  EXPECT_EQ(packed, deflateBytes(text, raw));

  Inflater inflater(raw);
  EXPECT_EQ(inflateAll(inflater, packed), text);
  EXPECT_EQ(inflater.state, ZlibCodec::kFinished);
  EXPECT_EQ(inflater.stream.total_out, text.size());
  // Only the wrapped form carries an Adler-32, so checksums are compared only when raw is false.
  if (!raw) {
    EXPECT_EQ(deflater.stream.adler, adlerOf(text));
    EXPECT_EQ(inflater.stream.adler, adlerOf(text));
  }
}

// Names the generated tests Raw and Wrapped instead of by index.
INSTANTIATE_TEST_SUITE_P(RawAndWrapped, CodecRoundTrip, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Raw" : "Wrapped"; });

TEST(InflaterStates, ReportNeedsInputUntilTheLastByteArrives) {
  std::string text = sampleText(3000);
  std::string packed = deflateBytes(text, false);
  Inflater inflater(false);
  // 8192 bytes exceeds the 3000-byte text, so output room never limits a step and only the input
  // does.
  uint8_t out[8192];
  // Zero bytes asked: nothing happens, not even a state change.
  EXPECT_EQ(inflater.inflate(out, 0), 0);
  EXPECT_EQ(inflater.state, ZlibCodec::kMoreWork);

  std::string inflated;
  // With only the first half fed in, the stream cannot end; the loop runs until the codec asks for
  // input with avail_in at zero.
  size_t half = packed.size() / 2;
  inflater.setInput(bytesOf(packed), static_cast<int32_t>(half));
  for (int guard = 0; inflater.state == ZlibCodec::kMoreWork && guard < 100; ++guard) {
    inflated.append(reinterpret_cast<char*>(out), static_cast<size_t>(inflater.inflate(out, sizeof out)));
  }
  EXPECT_EQ(inflater.state, ZlibCodec::kNeedsInput);
  EXPECT_EQ(inflater.stream.avail_in, 0u);
  // inflateAll hands over the remaining half, and the codec continues the same stream to
  // kFinished.
  inflated += inflateAll(inflater, packed.substr(half));
  EXPECT_EQ(inflater.state, ZlibCodec::kFinished);
  EXPECT_EQ(inflated, text);
}

// Overwriting scratch with 0xff after setInput and still getting the text back shows that the
// codec inflates from its own copy of the input.
TEST(InflaterStates, SetInputKeepsItsOwnCopy) {
  std::string text = sampleText(500);
  std::string packed = deflateBytes(text, true);
  Inflater inflater(true);
  std::string scratch = packed;
  inflater.setInput(bytesOf(scratch), static_cast<int32_t>(scratch.size()));
  std::fill(scratch.begin(), scratch.end(), '\xff');
  uint8_t out[1000];
  int32_t produced = inflater.inflate(out, sizeof out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(produced)), text);
  EXPECT_EQ(inflater.state, ZlibCodec::kFinished);
}

// Raw data fed to a wrapped inflater fails at zlib's header check, and zlib's message is kept in
// error.
TEST(InflaterStates, CorruptDataFailsWithZlibsMessage) {
  // Raw deflate data has no zlib header.
  Inflater inflater(false);
  std::string packed = deflateBytes(sampleText(100), true);
  inflateAll(inflater, packed);
  EXPECT_EQ(inflater.state, ZlibCodec::kFailed);
  EXPECT_EQ(errorOf(inflater.error), "incorrect header check");
}

// reset(true) after kFinished returns the codec to kMoreWork and keeps raw set, so a second raw
// stream inflates.
TEST(InflaterStates, ResetAfterTheEndInflatesANewStream) {
  Inflater inflater(true);
  EXPECT_EQ(inflateAll(inflater, deflateBytes("first stream", true)), "first stream");
  EXPECT_EQ(inflater.state, ZlibCodec::kFinished);
  inflater.reset(true);
  EXPECT_EQ(inflater.state, ZlibCodec::kMoreWork);
  EXPECT_TRUE(inflater.raw);
  EXPECT_EQ(inflateAll(inflater, deflateBytes("second stream", true)), "second stream");
  EXPECT_EQ(inflater.state, ZlibCodec::kFinished);

  // After end, only a reset that does not end again revives the codec.
  inflater.end();
  inflater.reset(false);
  // The third stream is raw data and inflates after end and reset(false), so this reset keeps the
  // codec reading raw data.
  EXPECT_EQ(inflateAll(inflater, deflateBytes("third stream", true)), "third stream");
}

// With a preset dictionary, the wrapped header carries the dictionary's Adler-32, so the inflater
// stops before any output and reports kNeedsDictionary.
TEST(CodecDictionary, WrappedStreamAsksForItsPresetDictionary) {
  std::string dictionary = "quick brown fox lazy dog";
  std::string text = sampleText(400);
  Deflater deflater(9, false);
  deflater.useDictionary(bytesOf(dictionary), static_cast<int32_t>(dictionary.size()));
  std::string packed = deflateAll(deflater, text);
  ASSERT_EQ(deflater.state, ZlibCodec::kFinished);

  Inflater inflater(false);
  uint8_t out[1000];
  inflater.setInput(bytesOf(packed), static_cast<int32_t>(packed.size()));
  EXPECT_EQ(inflater.inflate(out, sizeof out), 0);
  EXPECT_EQ(inflater.state, ZlibCodec::kNeedsDictionary);
  // zlib keeps the dictionary's Adler-32 where the class library reads it.
  EXPECT_EQ(inflater.stream.adler, adlerOf(dictionary));

  // A wrong dictionary is refused silently: the next step asks again.
  std::string wrong = "something else";
  // useDictionary returns true even for the wrong bytes and moves to kMoreWork; the mismatch shows
  // only on the next inflate, which produces nothing and asks again.
  EXPECT_TRUE(inflater.useDictionary(bytesOf(wrong), static_cast<int32_t>(wrong.size())));
  EXPECT_EQ(inflater.state, ZlibCodec::kMoreWork);
  EXPECT_EQ(inflater.inflate(out, sizeof out), 0);
  EXPECT_EQ(inflater.state, ZlibCodec::kNeedsDictionary);

  // The accepted dictionary is kept in the codec's dictionary field and is compared byte for byte.
  inflater.useDictionary(bytesOf(dictionary), static_cast<int32_t>(dictionary.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(inflater.dictionary.bytes()),
                        static_cast<size_t>(inflater.dictionary.length)),
            dictionary);
  int32_t produced = inflater.inflate(out, sizeof out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(produced)), text);
  EXPECT_EQ(inflater.state, ZlibCodec::kFinished);
}

// setParams(0, 0) before any deflate call sets level 0, which stores blocks, so the raw output
// grows past the input's size.
TEST(DeflaterParams, LevelSetBeforeTheFirstDeflateApplies) {
  std::string text = sampleText(5000);
  Deflater stored(9, true);
  stored.setParams(0, 0);
  EXPECT_EQ(stored.level, 0);
  std::string packed = deflateAll(stored, text);
  // Level 0 stores the bytes: the output is larger than the input.
  EXPECT_GT(packed.size(), text.size());
  Inflater inflater(true);
  EXPECT_EQ(inflateAll(inflater, packed), text);

  // reset keeps the level and the strategy of the codec.
  stored.reset(true);
  // Output still larger than the input after reset(true) shows that level 0 survived the reset.
  EXPECT_GT(deflateAll(stored, text).size(), text.size());
}

TEST(DeflaterParams, ChangingParamsMidStreamNeverWritesToAnOldOutputBuffer) {
  // The noise at the front makes the level-1 codec fill the 16-byte buffer on the first call.
  std::string text = noise(3000) + sampleText(3000);
  Deflater deflater(1, false);
  deflater.setInput(bytesOf(text), static_cast<int32_t>(text.size()));
  std::string packed;
  {
    // A buffer that the codec fills once and that is gone afterwards.
    auto first = std::make_unique<uint8_t[]>(16);
    // The buffer is freed at the end of this block, before setParams; the full round trip later
    // shows that no bytes were lost or written to it across the change.
    packed.append(reinterpret_cast<char*>(first.get()), static_cast<size_t>(deflater.deflate(first.get(), 16)));
  }
  // Changed mid-stream: level and strategy show the new values at once, and the rest of the data
  // deflates with them.
  deflater.setParams(9, 1);
  EXPECT_EQ(deflater.level, 9);
  EXPECT_EQ(deflater.strategy, 1);
  deflater.finish = true;
  uint8_t out[256];
  for (int guard = 0; deflater.state != ZlibCodec::kFinished && guard < 10000; ++guard) {
    packed.append(reinterpret_cast<char*>(out), static_cast<size_t>(deflater.deflate(out, sizeof out)));
  }
  Inflater inflater(false);
  EXPECT_EQ(inflateAll(inflater, packed), text);
}

// Zero output room returns 0 and leaves the state at kMoreWork.
TEST(DeflaterStates, ZeroRoomProducesNothingAndABadLevelFails) {
  Deflater deflater(-1, false);
  uint8_t out[16];
  EXPECT_EQ(deflater.deflate(out, 0), 0);
  EXPECT_EQ(deflater.state, ZlibCodec::kMoreWork);

  Deflater broken(42, false);  // zlib refuses the level, so the stream never starts
  broken.finish = true;
  EXPECT_EQ(broken.deflate(out, sizeof out), 0);
  EXPECT_EQ(broken.state, ZlibCodec::kFailed);
  EXPECT_EQ(errorOf(broken.error), "Unknown inflate code.");
}

// ---- InflaterInputStream ----

// An inner stream that serves a string in pieces and counts what is asked.
class ScriptedStream : public Stream {
 public:
  // A piece of 1 << 30 by default means each read is limited only by n and the data left.
  explicit ScriptedStream(std::string data, int32_t piece = 1 << 30) : data_(std::move(data)), piece_(piece) {}

  bool close() override {
    ++closes;
    return true;
  }
  // Counts every call, including those at the end. On the call numbered failingRead it sets error
  // and returns 0 without advancing. When no data is left it returns -1. Otherwise it copies the
  // smallest of the bytes left, n and piece: with 1000 left, n 4096 and piece 777, it copies 777.
  int32_t readRaw(void* buffer, int32_t n) override {
    ++reads;
    if (reads == failingRead) {
      error.setText(u"inner failed", -1);
      return 0;
    }
    size_t left = data_.size() - position_;
    if (left == 0) return -1;
    size_t k = std::min({left, static_cast<size_t>(n), static_cast<size_t>(piece_)});
    std::memcpy(buffer, data_.data() + position_, k);
    position_ += k;
    return static_cast<int32_t>(k);
  }
  bool writeRaw(const void*, int32_t) override { return false; }
  bool flush() override { return true; }
  bool canRead() override { return true; }
  bool canWrite() override { return false; }

  int reads = 0;
  int closes = 0;
  // -1 never equals a count of calls, so no read fails unless a test sets this.
  int failingRead = -1;

 private:
  std::string data_;
  size_t position_ = 0;
  int32_t piece_;
};

struct InflatingFixture {
  // The stream is built on inner; the destructor drops the stream's reference before inner's.
  InflatingFixture(const std::string& packed, bool raw, int32_t piece = 1 << 30)
      : inner(new ScriptedStream(packed, piece)), stream(new InflaterInputStream(inner, raw)) {}
  ~InflatingFixture() {
    stream->dropRef();
    inner->dropRef();
  }
  std::string readAll(int32_t chunk) {
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    // Stops on 0 as well as -1, so both the end and a failure end the loop.
    for (int32_t got; (got = stream->read(buffer.data(), chunk)) > 0;) out.append(buffer.data(), static_cast<size_t>(got));
    return out;
  }

  ScriptedStream* inner;
  InflaterInputStream* stream;
};

// 777-byte pieces and 333-byte reads do not line up with the stream's refill buffer. The noise
// keeps the compressed data near 20000 bytes, so more than 20000 / kReadBufferSize inner reads are
// needed.
TEST(InflaterInputStream, InflatesAcrossManyRefillsAndThenStaysAtTheEnd) {
  std::string text = noise(20000) + sampleText(20000);
  // The inner stream hands out odd pieces, as a slice of a file may.
  InflatingFixture fixture(deflateBytes(text, true), true, 777);
  EXPECT_EQ(fixture.readAll(333), text);
  EXPECT_GT(fixture.inner->reads, 20000 / InflaterInputStream::kReadBufferSize);
  // Two reads after the end both return -1 without touching the inner stream again.
  int readsAtEnd = fixture.inner->reads;
  char byte;
  EXPECT_EQ(fixture.stream->read(&byte, 1), -1);
  EXPECT_EQ(fixture.stream->read(&byte, 1), -1);
  EXPECT_EQ(fixture.inner->reads, readsAtEnd);
}

TEST(InflaterInputStream, ZlibWrappedDataForPngStyleReaders) {
  std::string text = sampleText(50000);
  InflatingFixture fixture(deflateBytes(text, false), false);
  EXPECT_EQ(fixture.readAll(4096), text);
}

// A zero-byte read returns 0 before any inner read and leaves the inflater in kMoreWork.
TEST(InflaterInputStream, ReadingNothingTouchesNothing) {
  InflatingFixture fixture(deflateBytes("abc", true), true);
  char buffer[4];
  EXPECT_EQ(fixture.stream->read(buffer, 0), 0);
  EXPECT_EQ(fixture.inner->reads, 0);
  EXPECT_EQ(fixture.stream->inflater.state, ZlibCodec::kMoreWork);
}

TEST(InflaterInputStream, WrappedDataThroughARawStreamIsIndeterminate) {
  // Wrapped data through a raw stream: the read returns 0, the inflater fails, and the message
  // lands on the stream's own error slot.
  InflatingFixture fixture(deflateBytes(sampleText(1000), false), true);
  char buffer[100];
  EXPECT_EQ(fixture.stream->read(buffer, sizeof buffer), 0);
  EXPECT_EQ(fixture.stream->inflater.state, ZlibCodec::kFailed);
  EXPECT_EQ(errorOf(fixture.stream->error), "Inflater in indeterminate state.");
}

TEST(InflaterInputStream, EndsAtADictionaryRequestAndAtTruncatedData) {
  std::string dictionary = "dictionary";
  Deflater deflater(-1, false);
  deflater.useDictionary(bytesOf(dictionary), static_cast<int32_t>(dictionary.size()));
  InflatingFixture wantsDictionary(deflateAll(deflater, sampleText(100)), false);
  char buffer[200];
  // A dictionary request ends the stream with -1, not 0, leaving the state at kNeedsDictionary.
  EXPECT_EQ(wantsDictionary.stream->read(buffer, sizeof buffer), -1);
  EXPECT_EQ(wantsDictionary.stream->inflater.state, ZlibCodec::kNeedsDictionary);

  std::string text = noise(5000);
  std::string packed = deflateBytes(text, true);
  // Half of the noise data inflates to a shorter prefix of the text, and readAll returns just that
  // prefix.
  InflatingFixture truncated(packed.substr(0, packed.size() / 2), true);
  std::string got = truncated.readAll(1000);
  EXPECT_LT(got.size(), text.size());
  EXPECT_EQ(got, text.substr(0, got.size()));
}

TEST(InflaterInputStream, AFailingInnerStreamKeepsItsError) {
  // With 1000-byte pieces and failingRead 2, the first inner read supplies data that inflates to
  // output. The second inner read fails, so a later read returns 0. The error stays on the inner
  // stream, and the stream's own slot stays empty.
  InflatingFixture fixture(deflateBytes(noise(10000), true), true, 1000);
  fixture.inner->failingRead = 2;
  std::vector<char> buffer(20000);
  int32_t first = fixture.stream->read(buffer.data(), 20000);
  EXPECT_GT(first, 0);
  int32_t got = first;
  while (got > 0) got = fixture.stream->read(buffer.data(), 20000);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(errorOf(fixture.inner->error), "inner failed");
  EXPECT_EQ(fixture.stream->error.record, nullptr);
}

// closeOnce twice and then close all succeed, yet the inner stream is closed only once; the stream
// cannot write, and length reports -2.
TEST(InflaterInputStream, ClosingTwiceClosesTheInnerStreamOnce) {
  InflatingFixture fixture(deflateBytes("x", true), true);
  EXPECT_TRUE(fixture.stream->closeOnce());
  EXPECT_TRUE(fixture.stream->closeOnce());
  EXPECT_TRUE(fixture.stream->close());
  EXPECT_EQ(fixture.inner->closes, 1);
  EXPECT_TRUE(fixture.inner->isClosed());
  EXPECT_FALSE(fixture.stream->canWrite());
  EXPECT_EQ(fixture.stream->length(), -2);
}

}  // namespace
}  // namespace ixo
