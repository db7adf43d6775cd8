/*
 * Drives the compression natives directly and through java.util.zip, checking their results
 * against zlib and the system gzip. Direct tests make an instance of an inflater or deflater class
 * without running its constructor. They create its codec with the create native, then call natives
 * found by description through call(), passing the receiver and raw 32-bit argument words. The
 * natives copy progress into numbered fields of the receiver (state, remaining input, totals,
 * Adler-32), which field() and longField() read back. Each test installs the natives, library,
 * reference hooks and collector, and TearDown releases every peer left.
 */
#include "natives/compression_natives.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../win32/scratch_directory.h"
#include "bundled_library_fixture.h"
#include "vm/base/word_orders.h"
#include "vm/classes/native_binding.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"
#include "vm/heap/references.h"
#include "vm/start/program_entry.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;
using classtest::view;

// java.util.zip over the natives, as a program uses it: the answers as ints.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Zip.java",
     "package test;\n"
     "import java.util.zip.*;\n"
     "public class Zip {\n"
     "  static int[] roundTrip() throws DataFormatException {\n"
     "    byte[] data = new byte[3000];\n"
     "    for (int i = 0; i < data.length; i++) data[i] = (byte) (i % 17 * i);\n"
     "    Deflater d = new Deflater(9);\n"
     "    d.setInput(data);\n"
     "    d.finish();\n"
     "    byte[] packed = new byte[4000];\n"
     "    int n = 0;\n"
     "    while (!d.finished()) n += d.deflate(packed, n, 100);\n"
     "    Inflater inf = new Inflater();\n"
     "    inf.setInput(packed, 0, n);\n"
     "    byte[] back = new byte[3000];\n"
     "    int m = inf.inflate(back);\n"
     "    int same = 1;\n"
     "    for (int i = 0; i < data.length; i++) if (data[i] != back[i]) same = 0;\n"
     "    int adlers = d.getAdler() == inf.getAdler() ? 1 : 0;\n"
     "    int totals = d.getTotalIn() == 3000 && d.getTotalOut() == n && inf.getTotalIn() == n ? 1 : 0;\n"
     "    d.end();\n"
     "    inf.end();\n"
     "    return new int[] {m, same, adlers, totals, inf.finished() ? 1 : 0};\n"
     "  }\n"
     "  static class Source extends java.io.InputStream {\n"
     "    final byte[] bytes;\n"
     "    int at;\n"
     "    Source(byte[] bytes) { this.bytes = bytes; }\n"
     "    public int read() { return at < bytes.length ? bytes[at++] & 0xFF : -1; }\n"
     "  }\n"
     "  static class Sink extends java.io.OutputStream {\n"
     "    byte[] bytes = new byte[16];\n"
     "    int count;\n"
     "    public void write(int b) {\n"
     "      if (count == bytes.length) {\n"
     "        byte[] bigger = new byte[count * 2];\n"
     "        System.arraycopy(bytes, 0, bigger, 0, count);\n"
     "        bytes = bigger;\n"
     "      }\n"
     "      bytes[count++] = (byte) b;\n"
     "    }\n"
     "    byte[] toArray() {\n"
     "      byte[] out = new byte[count];\n"
     "      System.arraycopy(bytes, 0, out, 0, count);\n"
     "      return out;\n"
     "    }\n"
     "  }\n"
     "  static byte[] gunzip(byte[] packed) throws java.io.IOException {\n"
     "    GZIPInputStream in = new GZIPInputStream(new Source(packed));\n"
     "    Sink sink = new Sink();\n"
     "    byte[] buf = new byte[300];\n"
     "    for (int n; (n = in.read(buf, 0, buf.length)) > 0; ) sink.write(buf, 0, n);\n"
     "    in.close();\n"
     "    return sink.toArray();\n"
     "  }\n"
     "  static byte[] gzip(byte[] data) throws java.io.IOException {\n"
     "    Sink sink = new Sink();\n"
     "    GZIPOutputStream out = new GZIPOutputStream(sink);\n"
     "    out.write(data, 0, data.length);\n"
     "    out.close();\n"
     "    return sink.toArray();\n"
     "  }\n"
     "}\n"},
};

// Word indexes into the body of the codec classes. kTotalIn and kTotalOut are longs spanning two
// words each (4-5 and 6-7), which is why the following fields start at 6 and 8.
enum Field : uint32_t { kPeer = 1, kState = 2, kRemaining = 3, kTotalIn = 4, kTotalOut = 6, kAdler = 8 };

// Codes the natives store in the kState field; the tests compare the field against these.
constexpr int32_t kFailed = -1;
constexpr int32_t kFinished = 0;
constexpr int32_t kMoreWork = 1;
constexpr int32_t kNeedsInput = 2;
constexpr int32_t kNeedsDictionary = 3;

// Bytes that compress well but not trivially.
std::vector<uint8_t> sampleData(size_t n) {
  std::vector<uint8_t> data(n);
  // Example: i = 100 picks index 100 % 13 = 9 of the text and adds 100 / 97 = 1, so the text
  // repeats but shifts up by one every 97 bytes, keeping the data compressible without being a
  // single run.
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>("deflate data "[i % 13] + i / 97);
  return data;
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& data) {
  // compressBound gives the worst-case size, so compress cannot run out of room; the vector is
  // then trimmed to the size compress reports back.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> packed(size);
  EXPECT_EQ(compress(packed.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
  packed.resize(size);
  return packed;
}

class CompressionNativesTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    natives_.assign(compressionNatives().begin(), compressionNatives().end());
    setUpLibrary(*java);
    installReferenceHooks();
    installCollector();
  }

  void TearDown() override {
    peerTable().releaseAll();
    BundledLibraryTest::TearDown();
  }

  // Calls the native of the class by its description.
  uint32_t call(const char* className, const char* description, std::vector<uint32_t> args) {
    // The description names the native in the class's table. The key found there is matched
    // against each entry of compressionNatives, and the first match is called with the argument
    // words.
    uint32_t key = readNativeTableKeys(className)[description];
    for (const NativeMethodEntry& entry : compressionNatives()) {
      if (entry.key == key) return entry.function(args.data());
    }
    // Reached only when no entry carries the key; the 0 answered then is not a real result.
    ADD_FAILURE() << "no native " << className << " " << description;
    return 0;
  }

  // A new instance of the class, its constructor not run: no codec yet.
  static uint32_t instance(const char* className) {
    // newInstance runs no constructor, so the peer word and state hold nothing meaningful until a
    // create native writes them.
    uint32_t object = newInstance(requireClass(view(className), 0));
    EXPECT_NE(object, 0u);
    return object;
  }

  // A new inflater of the class with a codec.
  uint32_t inflater(const char* className, bool nowrap) {
    uint32_t object = instance(className);
    // Unsigned 1 or 0 for the nowrap flag: 0 gives the zlib-wrapped form with header and Adler-32
    // trailer, 1 the raw form.
    call(className, "nativeInflaterCreate", {object, nowrap ? 1u : 0u});
    return object;
  }

  uint32_t deflater(const char* className, bool nowrap, int32_t level) {
    uint32_t object = instance(className);
    // A negative level such as -1 is passed as its two's-complement word.
    call(className, "nativeDeflaterCreate", {object, nowrap ? 1u : 0u, static_cast<uint32_t>(level)});
    return object;
  }

  static uint32_t bytes(const std::vector<uint8_t>& data) {
    uint32_t array = newArray(kTypeByte, static_cast<int32_t>(data.size()));
    // The copy is skipped for empty data, where data() may be null and there is nothing to copy.
    if (!data.empty()) std::memcpy(arrayElements<uint8_t>(objectBody(array)), data.data(), data.size());
    return array;
  }

  static std::vector<uint8_t> elements(uint32_t array, int32_t n) {
    const uint8_t* first = arrayElements<uint8_t>(objectBody(array));
    return std::vector<uint8_t>(first, first + n);
  }

  // Reads a single 32-bit word of the body as signed, which is how state codes like kFailed (-1)
  // compare.
  static int32_t field(uint32_t object, Field n) { return static_cast<int32_t>(objectBody(object)[n]); }
  static int64_t longField(uint32_t object, Field n) {
    // Joins the two words starting at n in the order wordOrders() gives for longs.
    return static_cast<int64_t>(joinWords(objectBody(object) + n, wordOrders().longWord));
  }

  static inline std::unique_ptr<CompiledJava> java;
};

// Each inflater or deflater test runs over both classes, which are read through the same field
// indexes.
constexpr const char* kInflaters[] = {"ixo/util/zip/InflaterR", "ixo/io/Inflateb"};
constexpr const char* kDeflaters[] = {"ixo/util/zip/DeflaterR", "ixo/io/Deflateb"};

TEST_F(CompressionNativesTest, InflatingCopiesTheProgressIntoTheFields) {
  std::vector<uint8_t> data = sampleData(4000);
  std::vector<uint8_t> packed = zlibCompress(data);
  for (const char* name : kInflaters) {
    SCOPED_TRACE(name);
    uint32_t object = inflater(name, false);
    EXPECT_EQ(field(object, kState), kMoreWork);
    // Only the first 100 packed bytes go in, so the stream cannot finish in one call and the state
    // after each step can be checked.
    std::vector<uint8_t> first(packed.begin(), packed.begin() + 100);
    uint32_t input = bytes(first);
    uint32_t output = newArray(kTypeByte, 4000);
    call(name, "nativeInflaterSetInput", {object, input, 0, 100});
    EXPECT_EQ(field(object, kRemaining), 100);
    // A small output room stops the inflater before its input is used up.
    auto produced = static_cast<int32_t>(call(name, "nativeInflate", {object, output, 0, 50}));
    EXPECT_EQ(produced, 50);
    EXPECT_EQ(field(object, kState), kMoreWork);
    EXPECT_GT(field(object, kRemaining), 0);
    // Input the codec has not consumed stays counted as remaining, so here remaining plus consumed
    // adds up to the 100 bytes given.
    EXPECT_EQ(field(object, kRemaining) + longField(object, kTotalIn), 100);
    EXPECT_EQ(longField(object, kTotalOut), 50);
    // The language array may change: the codec inflates its own copy.
    std::memset(arrayElements<uint8_t>(objectBody(input)), 0, 100);
    // more counts the bytes this call wrote after the first 50; later calls place their output at
    // 50 + more.
    uint32_t more = call(name, "nativeInflate", {object, output, 50, 3950});
    // Output made counts as progress; only a step that finds no input
    // and makes nothing says the input is used up.
    EXPECT_EQ(field(object, kState), kMoreWork);
    EXPECT_EQ(field(object, kRemaining), 0);
    EXPECT_EQ(longField(object, kTotalIn), 100);
    // The room 3950 - more is exactly what is still free of the 4000-byte output array.
    EXPECT_EQ(call(name, "nativeInflate", {object, output, 50 + more, 3950 - more}), 0u);
    EXPECT_EQ(field(object, kState), kNeedsInput);
    std::vector<uint8_t> rest(packed.begin() + 100, packed.end());
    // The second part starts where the first 100 bytes ended, continuing the same stream.
    call(name, "nativeInflaterSetInput", {object, bytes(rest), 0, static_cast<uint32_t>(rest.size())});
    more += call(name, "nativeInflate", {object, output, 50 + more, 3950 - more});
    EXPECT_EQ(field(object, kState), kFinished);
    EXPECT_EQ(elements(output, 4000), data);
    // The total counts the whole packed stream across both inputs, and the Adler field must equal
    // zlib's checksum of the 4000 inflated bytes from a start value of 1.
    EXPECT_EQ(longField(object, kTotalIn), static_cast<int64_t>(packed.size()));
    EXPECT_EQ(static_cast<uint32_t>(field(object, kAdler)), adler32(1, data.data(), 4000));
  }
}

// Deflating with finish until the state reads finished gives a complete
// stream: zlib-wrapped with the Adler-32 of the input, or raw.
TEST_F(CompressionNativesTest, DeflatingWithFinishEndsACompleteStream) {
  std::vector<uint8_t> data = sampleData(3000);
  for (const char* name : kDeflaters) {
    for (bool nowrap : {false, true}) {
      SCOPED_TRACE(std::string(name) + (nowrap ? " raw" : " wrapped"));
      // Level 9, the highest zlib level.
      uint32_t object = deflater(name, nowrap, 9);
      call(name, "nativeDeflaterSetInput", {object, bytes(data), 0, 3000});
      call(name, "nativeDeflaterFinish", {object});
      uint32_t output = newArray(kTypeByte, 4000);
      int32_t produced = 0;
      // 64-byte steps need many calls for 3000 bytes. The 100-step cap stops the loop if the state
      // never reaches kFinished, and the assertion below then fails.
      for (int steps = 0; field(object, kState) != kFinished && steps < 100; ++steps) {
        // Each step writes at offset produced, so the output array holds the stream contiguously.
        produced += static_cast<int32_t>(call(name, "nativeDeflate", {object, output, static_cast<uint32_t>(produced), 64}));
      }
      ASSERT_EQ(field(object, kState), kFinished);
      EXPECT_EQ(longField(object, kTotalOut), produced);
      EXPECT_EQ(longField(object, kTotalIn), 3000);
      // Only the wrapped form carries an Adler-32, so the field is checked only then.
      if (!nowrap) {
        EXPECT_EQ(static_cast<uint32_t>(field(object, kAdler)), adler32(1, data.data(), 3000));
      }
      z_stream stream{};
      // Window bits -15 read a raw deflate stream and 15 a zlib-wrapped one, matching how each
      // deflater was created.
      ASSERT_EQ(inflateInit2(&stream, nowrap ? -15 : 15), Z_OK);
      std::vector<uint8_t> packed = elements(output, produced);
      std::vector<uint8_t> back(3000);
      stream.next_in = packed.data();
      stream.avail_in = static_cast<uInt>(produced);
      stream.next_out = back.data();
      stream.avail_out = 3000;
      // Z_STREAM_END shows the stream ends with its final block (and, for the wrapped form, a
      // matching checksum), not just that the bytes decode.
      EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
      inflateEnd(&stream);
      EXPECT_EQ(back, data);
    }
  }
}

TEST_F(CompressionNativesTest, CreateTwiceReusesThePeerAndRestartsTheStream) {
  std::vector<uint8_t> packed = zlibCompress(sampleData(500));
  uint32_t object = inflater("ixo/util/zip/InflaterR", false);
  // The peer word is kept to show the second create reuses it instead of allocating another.
  uint32_t peer = objectBody(object)[kPeer];
  uint32_t output = newArray(kTypeByte, 500);
  call("ixo/util/zip/InflaterR", "nativeInflaterSetInput", {object, bytes(packed), 0, 40});
  // Only 40 of the packed bytes were given, so this stream stops part way; the next create must
  // discard that progress.
  call("ixo/util/zip/InflaterR", "nativeInflate", {object, output, 0, 500});
  // Re-creating a live codec resets its totals and remaining input in place.
  call("ixo/util/zip/InflaterR", "nativeInflaterCreate", {object, 1});
  EXPECT_EQ(objectBody(object)[kPeer], peer);
  EXPECT_EQ(longField(object, kTotalIn), 0);
  EXPECT_EQ(field(object, kRemaining), 0);
  // Still the wrapped form: the whole stream inflates from its start.
  call("ixo/util/zip/InflaterR", "nativeInflaterSetInput",
       {object, bytes(packed), 0, static_cast<uint32_t>(packed.size())});
  // All 500 bytes from offset 0 show the stream restarted, with nothing carried over from the
  // 40-byte attempt.
  EXPECT_EQ(call("ixo/util/zip/InflaterR", "nativeInflate", {object, output, 0, 500}), 500u);
  EXPECT_EQ(field(object, kState), kFinished);
}

// Ended, disposed and never created codecs answer through the state field.
TEST_F(CompressionNativesTest, ClosedAndMissingCodecsReadAsFailed) {
  const char* name = "ixo/util/zip/InflaterR";
  uint32_t output = newArray(kTypeByte, 10);
  // Never passed through a create native, so there is no codec; inflate answers -1 and writes
  // kFailed.
  uint32_t never = instance(name);
  EXPECT_EQ(call(name, "nativeInflate", {never, output, 0, 10}), static_cast<uint32_t>(-1));
  EXPECT_EQ(field(never, kState), kFailed);

  uint32_t ended = inflater(name, false);
  call(name, "nativeInflaterEnd", {ended});
  EXPECT_EQ(field(ended, kState), kFailed);
  // Input and a dictionary given to an ended codec leave it failed rather than reviving it.
  call(name, "nativeInflaterSetInput", {ended, bytes({1, 2, 3}), 0, 3});
  call(name, "nativeInflaterSetDictionary", {ended, bytes({1, 2, 3}), 0, 3});
  EXPECT_EQ(field(ended, kState), kFailed);
  EXPECT_EQ(call(name, "nativeInflate", {ended, output, 0, 10}), static_cast<uint32_t>(-1));
  EXPECT_EQ(field(ended, kState), kFailed);
  // A second end on an ended codec is followed by a create, which brings the state back to
  // kMoreWork.
  call(name, "nativeInflaterEnd", {ended});
  call(name, "nativeInflaterCreate", {ended, 0});
  EXPECT_EQ(field(ended, kState), kMoreWork);

  uint32_t live = peerTable().liveCount();
  // Dispose releases the peer from the table, leaving one fewer live, and zeroes the peer word.
  call(name, "nativeInflaterDispose", {ended});
  EXPECT_EQ(peerTable().liveCount(), live - 1);
  EXPECT_EQ(objectBody(ended)[kPeer], 0u);
  EXPECT_EQ(field(ended, kState), kFailed);
  EXPECT_EQ(call(name, "nativeInflate", {ended, output, 0, 10}), static_cast<uint32_t>(-1));
  call(name, "nativeInflaterDispose", {ended});
  call(name, "nativeInflaterEnd", {ended});

  const char* out = "ixo/util/zip/DeflaterR";
  uint32_t deflaterEnded = deflater(out, false, 6);
  call(out, "nativeDeflaterEnd", {deflaterEnded});
  call(out, "nativeDeflaterSetParameters", {deflaterEnded, 1, 0});
  call(out, "nativeDeflaterFinish", {deflaterEnded});
  EXPECT_EQ(call(out, "nativeDeflate", {deflaterEnded, output, 0, 10}), static_cast<uint32_t>(-1));
  EXPECT_EQ(field(deflaterEnded, kState), kFailed);

  // A receiver without the fields gets no codec and no field written.
  uint32_t plain = instance("java/lang/Object");
  // Counted after the Object exists, so only peers a create might make are compared.
  uint32_t peers = peerTable().liveCount();
  call(name, "nativeInflaterCreate", {plain, 0});
  EXPECT_EQ(call(name, "nativeInflate", {plain, output, 0, 10}), static_cast<uint32_t>(-1));
  EXPECT_EQ(peerTable().liveCount(), peers);
  // The heap check confirms the plain Object's body was not written as if it had the codec fields.
  EXPECT_TRUE(heapConsistent());
}

TEST_F(CompressionNativesTest, ALengthOfZeroProducesNothingAndRefreshesTheFields) {
  for (const char* name : kDeflaters) {
    // Level -1 asks zlib for its default level.
    uint32_t object = deflater(name, false, -1);
    // Remaining is set to 77 both before and after setting input, so a 10 read afterwards can only
    // come from the zero-length deflate rewriting it.
    objectBody(object)[kRemaining] = 77;
    call(name, "nativeDeflaterSetInput", {object, bytes(sampleData(10)), 0, 10});
    objectBody(object)[kRemaining] = 77;
    // Offset 4 on a 4-byte array with length 0 is a valid empty range at the very end.
    EXPECT_EQ(call(name, "nativeDeflate", {object, newArray(kTypeByte, 4), 4, 0}), 0u);
    EXPECT_EQ(field(object, kRemaining), 10);
  }
  uint32_t object = inflater("ixo/io/Inflateb", true);
  // 9 is not a state code; a zero-length inflate must replace it with kMoreWork.
  objectBody(object)[kState] = 9;
  EXPECT_EQ(call("ixo/io/Inflateb", "nativeInflate", {object, newArray(kTypeByte, 4), 0, 0}), 0u);
  EXPECT_EQ(field(object, kState), kMoreWork);
}

// Every native that takes a range refuses a bad one before the codec sees
// it, and changes nothing.
TEST_F(CompressionNativesTest, BadRangesRaiseAndChangeNothing) {
  // Traced against a 10-element array: offset 8 with length 3 ends at 11, past 10. 1 + INT_MAX
  // does not fit in 32 bits, and INT_MIN, INT_MIN makes both values negative, yet each must still
  // raise.
  const struct {
    bool nullArray;
    int32_t offset;
    int32_t length;
    const char* raised;
    // Cases default to byte arrays; only the last two name another element type.
    uint32_t typeCode = kTypeByte;
  } cases[] = {
      {true, 0, 0, "java/lang/NullPointerException"},
      {false, -1, 2, "java/lang/ArrayIndexOutOfBoundsException"},
      {false, 0, -1, "java/lang/ArrayIndexOutOfBoundsException"},
      {false, 8, 3, "java/lang/ArrayIndexOutOfBoundsException"},
      {false, 1, INT_MAX, "java/lang/ArrayIndexOutOfBoundsException"},
      {false, INT_MIN, INT_MIN, "java/lang/ArrayIndexOutOfBoundsException"},
      // Ranges count bytes: arrays of other elements are refused.
      {false, 0, 10, "java/lang/IllegalArgumentException", kTypeInt},
      {false, 0, 10, "java/lang/IllegalArgumentException", kTypeBoolean},
  };
  const struct {
    const char* className;
    const char* description;
    // step marks the natives that run the codec and answer a count; on a refused range they answer
    // -1.
    bool step;
  } natives[] = {
      {"ixo/util/zip/InflaterR", "nativeInflaterSetInput", false},
      {"ixo/util/zip/InflaterR", "nativeInflaterSetDictionary", false},
      {"ixo/util/zip/InflaterR", "nativeInflate", true},
      {"ixo/io/Deflateb", "nativeDeflaterSetInput", false},
      {"ixo/io/Deflateb", "nativeDeflaterSetDictionary", false},
      {"ixo/io/Deflateb", "nativeDeflate", true},
  };
  for (const auto& native : natives) {
    bool inflating = std::strstr(native.className, "Inflate") != nullptr;
    // Each receiver gets 5 input bytes first, so the checks after every bad call can show input,
    // state and totals untouched.
    uint32_t object = inflating ? inflater(native.className, false) : deflater(native.className, false, 6);
    call(native.className, inflating ? "nativeInflaterSetInput" : "nativeDeflaterSetInput",
         {object, bytes({1, 2, 3, 4, 5}), 0, 5});
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(native.description) + " " + std::to_string(c.offset) + "," + std::to_string(c.length));
      // A 0 word stands for a null array.
      uint32_t array = c.nullArray ? 0 : newArray(c.typeCode, 10);
      uint32_t answer = call(native.className, native.description,
                             {object, array, static_cast<uint32_t>(c.offset), static_cast<uint32_t>(c.length)});
      EXPECT_EQ(raised(), c.raised);
      if (native.step) {
        EXPECT_EQ(answer, static_cast<uint32_t>(-1));
      }
      EXPECT_EQ(field(object, kRemaining), 5);
      EXPECT_EQ(field(object, kState), kMoreWork);
      EXPECT_EQ(longField(object, kTotalIn), 0);
    }
  }
}

TEST_F(CompressionNativesTest, CorruptDataFailsAndAPresetDictionaryIsAskedFor) {
  const char* name = "ixo/util/zip/InflaterR";
  uint32_t output = newArray(kTypeByte, 200);
  uint32_t corrupt = inflater(name, false);
  // The bytes 1 to 8 do not form a valid zlib stream.
  call(name, "nativeInflaterSetInput", {corrupt, bytes({1, 2, 3, 4, 5, 6, 7, 8}), 0, 8});
  // Bad data answers 0 and sets kFailed without raising a Java exception.
  EXPECT_EQ(call(name, "nativeInflate", {corrupt, output, 0, 200}), 0u);
  EXPECT_EQ(field(corrupt, kState), kFailed);
  EXPECT_EQ(raised(), "");

  std::vector<uint8_t> dictionary = sampleData(60);
  std::vector<uint8_t> data = sampleData(200);
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, 9), Z_OK);
  // With a preset dictionary the stream's header carries the dictionary's id, so an inflater
  // cannot proceed without being given it.
  deflateSetDictionary(&stream, dictionary.data(), 60);
  std::vector<uint8_t> packed(400);
  stream.next_in = data.data();
  stream.avail_in = 200;
  stream.next_out = packed.data();
  stream.avail_out = 400;
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);

  uint32_t object = inflater(name, false);
  call(name, "nativeInflaterSetInput", {object, bytes(packed), 0, static_cast<uint32_t>(packed.size())});
  EXPECT_EQ(call(name, "nativeInflate", {object, output, 0, 200}), 0u);
  EXPECT_EQ(field(object, kState), kNeedsDictionary);
  // Before the dictionary is given, the Adler field holds the dictionary's Adler-32, the id the
  // stream asks for.
  EXPECT_EQ(static_cast<uint32_t>(field(object, kAdler)), adler32(1, dictionary.data(), 60));
  call(name, "nativeInflaterSetDictionary", {object, bytes(dictionary), 0, 60});
  EXPECT_EQ(field(object, kState), kMoreWork);
  // Once the dictionary is set, the same input inflates fully to the 200 original bytes.
  EXPECT_EQ(call(name, "nativeInflate", {object, output, 0, 200}), 200u);
  EXPECT_EQ(field(object, kState), kFinished);
  EXPECT_EQ(elements(output, 200), data);
}

TEST_F(CompressionNativesTest, JavaUtilZipRoundTripsOverTheNatives) {
  uint32_t peers = peerTable().liveCount();
  // Forces a collection at each allocation while the Java code runs, so codecs, peers and arrays
  // must stay live across every native call.
  heap().collectOnEveryAllocation = true;
  uint32_t array = callStatic("test/Zip", "roundTrip", "()[I", {});
  ASSERT_EQ(raised(), "");
  ASSERT_NE(array, 0u);
  const auto* answers = arrayElements<int32_t>(objectBody(array));
  // In order: bytes inflated, data matched, Adler-32 values agreed, totals agreed, and the
  // inflater reported finished.
  EXPECT_EQ(std::vector<int32_t>(answers, answers + 5), (std::vector<int32_t>{3000, 1, 1, 1, 1}));
  // end() on both codecs inside roundTrip must leave the peer count where it started.
  EXPECT_EQ(peerTable().liveCount(), peers);
}

// The system's gzip writes a file (with its name in the header) that
// GZIPInputStream reads; gunzip reads what GZIPOutputStream writes.
TEST_F(CompressionNativesTest, GzipDataInteroperatesWithTheSystemGzip) {
  std::vector<uint8_t> data = sampleData(20000);
  ScratchDirectory scratch;
  scratch.write("plain", std::string(data.begin(), data.end()));
  std::string plain = scratch.path("plain");
  // The path is single-quoted for the shell, and the command's exit code must be 0.
  ASSERT_EQ(std::system(("gzip -c '" + plain + "' >'" + plain + ".gz'").c_str()), 0);
  std::string packed = scratch.read("plain.gz");
  uint32_t array = callStatic("test/Zip", "gunzip", "([B)[B", {bytes(std::vector<uint8_t>(packed.begin(), packed.end()))});
  ASSERT_EQ(raised(), "");
  // ArrayRange gives the answered array's length, so the whole output is compared.
  EXPECT_EQ(elements(array, ArrayRange(array).length()), data);

  array = callStatic("test/Zip", "gzip", "([B)[B", {bytes(data)});
  ASSERT_EQ(raised(), "");
  std::vector<uint8_t> written = elements(array, ArrayRange(array).length());
  scratch.write("written.gz", std::string(written.begin(), written.end()));
  std::string gz = scratch.path("written.gz");
  // The system gunzip must accept what GZIPOutputStream wrote and give the same 20000 bytes back.
  ASSERT_EQ(std::system(("gunzip -c '" + gz + "' >'" + gz + ".out'").c_str()), 0);
  std::string back = scratch.read("written.gz.out");
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), data);
}

}  // namespace
}  // namespace ixo
