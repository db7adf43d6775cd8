/*
 * Exercises the bridge between native pixel code and language image objects. It covers reading
 * image info from objects, Rect objects as PixelRects, the JavaImageData consumer that decoders
 * write into, and ImageDataAccess reads and writes. The language sources compile once per suite,
 * and each test registers the image natives plus a probe native and runs holding the VM lock.
 * Objects come from test/Shapes static methods through make. Bodies that must call language
 * methods run inside the probe native through inNative, and results are read straight from heap
 * fields afterwards.
 */
#include "gui/images/image_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../natives/bundled_library_fixture.h"
#include "gui/drawing/image_natives.h"
#include "gui/images/image_scaler.h"
#include "vm/heap/peer_table.h"
#include "vm/threads/vm_lock.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;

// Language objects of each shape the bridge serves. BridgeProbe.run hands
// an object to the test's C++ body from inside a native, as decoders and
// the image natives meet them, so calls into the language run directly.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"BridgeProbe.java",
     "package ixo.fx;\n"
     "public class BridgeProbe {\n"
     "  static native int probe(Object target);\n"
     "  public static int run(Object target) { return probe(target); }\n"
     "}\n"},
    {"Shapes.java",
     "package test;\n"
     "import ixo.fx.*;\n"
     "import ixo.sys.*;\n"
     "public class Shapes {\n"
     "  public static class Sink implements ImageData {\n"
     "    public int[] pixels = new int[12];\n"
     "    public int runs, completes;\n"
     "    public ImageDataInfo describe(ImageDataInfo info) { return info.set(4, 3, 2, 2, 4, null); }\n"
     "    public void getImageScanLines(int row, int rows, Object lines, int offset, int length) {\n"
     "      System.arraycopy(pixels, row * 4, (int[]) lines, offset, 4);\n"
     "    }\n"
     "    public void setImageScanLines(int row, int rows, Object lines, int offset, int length) {\n"
     "      System.arraycopy((int[]) lines, offset, pixels, row * 4, 4);\n"
     "    }\n"
     "    public int[] getPixels(int[] p, int offset, int x, int y, int w, int h, int stride) {\n"
     "      System.arraycopy(pixels, y * 4 + x, p, offset, w);\n"
     "      return p;\n"
     "    }\n"
     "    public boolean setPixels(int[] p, int offset, int x, int y, int w, int h, int stride) {\n"
     "      System.arraycopy(p, offset, pixels, y * 4 + x, w);\n"
     "      return true;\n"
     "    }\n"
     "    public boolean setScanLinePixels(int y, int[] p, int offset, int x, int step, int count, int pstep) {\n"
     "      runs++;\n"
     "      for (int i = 0; i < count; i++) pixels[y * 4 + x + i * step] = p[offset + i * pstep];\n"
     "      return true;\n"
     "    }\n"
     "    public void scanLinesComplete() { completes++; }\n"
     "  }\n"
     // Grey scan lines of one byte that claim to be 1000 bytes long.
     "  public static class LongLines extends Sink {\n"
     "    public ImageDataInfo describe(ImageDataInfo info) { return info.set(8, 2, 3, 1, 1000, null); }\n"
     "    public void getImageScanLines(int row, int rows, Object lines, int offset, int length) {\n"
     "      byte[] bytes = (byte[]) lines;\n"
     "      for (int i = 0; i < bytes.length; i++) bytes[i] = 0x5A;\n"
     "    }\n"
     "  }\n"
     "  public static class Silent implements ImageData {\n"
     "    public ImageDataInfo describe(ImageDataInfo info) { return null; }\n"
     "    public void getImageScanLines(int row, int rows, Object lines, int offset, int length) {}\n"
     "    public void setImageScanLines(int row, int rows, Object lines, int offset, int length) {}\n"
     "    public int[] getPixels(int[] p, int offset, int x, int y, int w, int h, int stride) { return p; }\n"
     "    public boolean setPixels(int[] p, int offset, int x, int y, int w, int h, int stride) { return true; }\n"
     "  }\n"
     "  public static class Buffer extends PixelBuffer {\n"
     "    public Buffer(int w, int h) { super(w, h); }\n"
     "  }\n"
     "  public static Object sink() { return new Sink(); }\n"
     "  public static Object longLines() { return new LongLines(); }\n"
     "  public static Object silent() { return new Silent(); }\n"
     "  public static Object buffer(int w, int h) { return new PixelBuffer(w, h); }\n"
     // A buffer whose array is shorter than its width x height.
     "  public static Object shortBuffer() { return new PixelBuffer(new int[5], 4, 3); }\n"
     "  public static Object subBuffer() { return new Buffer(3, 2); }\n"
     // A buffer of 4 words that claims the size given.
     "  public static Object claimBuffer(int w, int h) { return new PixelBuffer(new int[4], w, h); }\n"
     "  public static Object scaler(Object to, int sw, int sh, int w, int h, boolean averaging) {\n"
     "    return new imageScaler(to, sw, sh, w, h, averaging, false);\n"
     "  }\n"
     "  public static Object info() { return new ImageDataInfo().set(5, 6, 1, 2, 5, new int[] {7, 8}); }\n"
     "  public static Object rect() { return new Rect(1, -2, 3, 4); }\n"
     "}\n"},
};

// inNative stores the body here for nativeProbe to pick up. Only one body is live at a time.
std::function<uint32_t(uint32_t)> probeBody;

// args[0] is the object handed to BridgeProbe.probe.
uint32_t nativeProbe(uint32_t* args) { return probeBody(args[0]); }

class ImageDataTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    // The key must name the class, method and descriptor that BridgeProbe declares as static
    // native, or the probe would not bind.
    static const uint32_t key =
        nativeKey(ByteView("ixo/fx/BridgeProbe"), ByteView("probe"), ByteView("(Ljava/lang/Object;)I"));
    natives_.assign(imageNatives().begin(), imageNatives().end());
    // The probe is registered next to the image natives with the same descriptor and as a static
    // native.
    natives_.push_back(NativeMethodEntry{key, nativeProbe, "(Ljava/lang/Object;)I", kStaticNative});
    setUpLibrary(*java);
    vmLock().enter();
  }

  void TearDown() override {
    vmLock().leave();
    // Drops peers the tests left behind, such as the image made by nativeCreateImage, before the
    // library goes away.
    peerTable().releaseAll();
    BundledLibraryTest::TearDown();
  }

  // The object a static method of test/Shapes makes.
  static uint32_t make(const char* name, const char* descriptor = "()Ljava/lang/Object;",
                       std::vector<uint32_t> args = {}) {
    uint32_t object = callRooted("test/Shapes", name, descriptor, std::move(args));
    // A null object flags the named maker. The value is still returned so the test can go on.
    EXPECT_NE(object, 0u) << name;
    return object;
  }

  // Runs the body inside a native called with the object.
  static uint32_t inNative(uint32_t object, std::function<uint32_t(uint32_t)> body) {
    // The body is moved into the global before the call, because the native only sees the object.
    probeBody = std::move(body);
    return callRooted("ixo/fx/BridgeProbe", "run", "(Ljava/lang/Object;)I", {object});
  }

  // The int[] in the object's field of that name.
  static std::vector<uint32_t> intField(uint32_t object, const char* name) {
    uint32_t* field = ObjectRef(object).fieldAddressByName(ByteView(name));
    // A missing field or a null reference both give an empty vector.
    if (field == nullptr || *field == 0) return {};
    ArrayRange array(*field);
    return std::vector<uint32_t>(array.data<uint32_t>(), array.data<uint32_t>() + array.length());
  }
  static int32_t intValue(uint32_t object, const char* name) {
    // Reads the field's raw 32-bit slot as an int.
    return static_cast<int32_t>(*ObjectRef(object).fieldAddressByName(ByteView(name)));
  }

  static inline std::unique_ptr<CompiledJava> java;
};

TEST_F(ImageDataTest, InfoOfEachShape) {
  uint32_t buffer = make("buffer", "(II)Ljava/lang/Object;", {3, 2});
  ImageDataInfoReader fast(buffer);
  // An exact PixelBuffer is read from its fields, with no language call: its type is 2 and its
  // line length equals its width of 3.
  EXPECT_FALSE(fast.described);
  EXPECT_EQ(fast.info.width, 3);
  EXPECT_EQ(fast.info.imageType, 2);
  EXPECT_EQ(fast.info.scanLineLength, 3);

  // A subclass is described through the language.
  inNative(make("subBuffer"), [](uint32_t object) {
    // A subclass may override describe, so it is asked through the language, which needs the
    // native frame inNative gives.
    ImageDataInfoReader sub(object);
    EXPECT_TRUE(sub.described);
    EXPECT_EQ(sub.info.height, 2);
    EXPECT_EQ(sub.info.flags[0], 1);
    return 0u;
  });

  ImageDataInfoReader record(make("info"));
  EXPECT_EQ(record.info.width, 5);
  EXPECT_EQ(record.info.imageType, 1);
  // Two colours come from the {7, 8} table, and entry 1 is 8.
  ASSERT_EQ(record.info.colorCount, 2);
  EXPECT_EQ(record.info.colorTable[1], 8u);

  inNative(make("silent"), [](uint32_t object) {
    ImageDataInfoReader none(object);
    // describe returning null leaves the reader unusable.
    EXPECT_FALSE(none.usable());
    return 0u;
  });
  uint32_t object = make("rect");
  ImageDataInfoReader plain(object);
  // A Rect is no image data. It is refused without raising anything.
  EXPECT_FALSE(plain.usable());
  EXPECT_EQ(raised(), "");
}

TEST_F(ImageDataTest, LanguageRectangles) {
  PixelRect rect = readLanguageRect(make("rect"));
  EXPECT_EQ(rect.none, 0);
  EXPECT_EQ(rect.x, 1);
  EXPECT_EQ(rect.y, -2);
  EXPECT_EQ(rect.height, 4);
  PixelRect missing = readLanguageRect(0);
  // A null reference reads as a rectangle marked none and sized 0.
  EXPECT_EQ(missing.none, 1);
  EXPECT_EQ(missing.width, 0);
}

// A strided run writes every step-th word; runs and rectangles reaching
// past the buffer are cut, also to an array shorter than the size says.
TEST_F(ImageDataTest, PixelBufferConsumerClipsToSizeAndArray) {
  uint32_t buffer = make("buffer", "(II)Ljava/lang/Object;", {4, 2});
  const uint32_t words[] = {1, 2, 3, 4, 5, 6};
  {
    JavaImageData sink(buffer);
    PixelRun run;
    run.y = 1;
    run.source = words;
    run.x = 0;
    run.destStep = 2;
    run.sourceStep = 2;
    run.count = 3;
    // Steps of 2 write 1, 3, 5 to row 1 at x 0, 2, 4. x 4 is past the width of 4 and is cut, so
    // row 1 becomes 1 0 3 0.
    EXPECT_TRUE(sink.putPixelRun(run));
    // Row -1 of the rectangle is cut. Its second row lands on row 0, where x 3 takes 3 and x 4 is
    // cut.
    EXPECT_TRUE(sink.putRect(words, PixelRect{0, 3, -1, 2, 2}, 2));
  }
  EXPECT_EQ(intField(buffer, "buffer"), (std::vector<uint32_t>{0, 0, 0, 3, 1, 0, 3, 0}));

  uint32_t shortBuffer = make("shortBuffer");
  JavaImageData sink(shortBuffer);
  const uint32_t all[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Only row 0 lies wholly in the 5-word array, so word 4, where row 1 would start, stays 0.
  EXPECT_TRUE(sink.putRect(all, PixelRect{0, 0, 0, 4, 3}, 4));
  PixelRun run;
  run.y = 2;
  run.source = all;
  run.count = 4;
  // Row 2 lies wholly outside the array, so this run writes nothing.
  EXPECT_TRUE(sink.putPixelRun(run));
  EXPECT_EQ(intField(shortBuffer, "buffer"), (std::vector<uint32_t>{1, 1, 1, 1, 0}));

  // The consumer takes a subclass by its fields.
  uint32_t sub = make("subBuffer");
  JavaImageData subSink(sub);
  // Of the 5x5 rectangle at (1,1), only (1,1) and (2,1) fall in the 3x2 buffer, which are words 4
  // and 5.
  EXPECT_TRUE(subSink.putRect(all, PixelRect{0, 1, 1, 5, 5}, 5));
  EXPECT_EQ(intField(sub, "buffer"), (std::vector<uint32_t>{0, 0, 0, 0, 1, 1}));
}

TEST_F(ImageDataTest, ScalerConsumerAveragesAndDeliversOnCompletion) {
  uint32_t target = make("buffer", "(II)Ljava/lang/Object;", {2, 1});
  // The target is held only by a local while make allocates the scaler, so it is rooted until the
  // scaler references it.
  pushNativeRoot(target);
  uint32_t scaler = make("scaler", "(Ljava/lang/Object;IIIIZ)Ljava/lang/Object;", {target, 4, 2, 2, 1, 1});
  popNativeRoot();
  const uint32_t top[] = {0xFF000010, 0xFF000030, 0x00FF0000, 0x00FF0000};
  const uint32_t bottom[] = {0xFF000010, 0xFF000030, 0xFFFF0000, 0xFFFF0000};
  JavaImageData sink(scaler);
  EXPECT_TRUE(sink.putRect(top, PixelRect{0, 0, 0, 4, 1}, 4));
  EXPECT_TRUE(sink.putRect(bottom, PixelRect{0, 0, 1, 4, 1}, 4));
  // Nothing reaches the target before rowsComplete.
  EXPECT_EQ(intField(target, "buffer"), (std::vector<uint32_t>{0, 0}));
  sink.rowsComplete();
  // Each 2x2 block is averaged per channel. The left block gives 0xFF000020. The right block gives
  // alpha (0+0+255+255)/4 = 0x7F with red kept at FF, so colour is not weighted by alpha.
  EXPECT_EQ(intField(target, "buffer"), (std::vector<uint32_t>{0xFF000020, 0x7FFF0000}));
}

// Sizes the arrays do not hold, or that are not sizes, are refused.
TEST_F(ImageDataTest, ScalerWithBadSizesOrArraysIsRefused) {
  uint32_t target = make("buffer", "(II)Ljava/lang/Object;", {2, 1});
  const uint32_t pixel = 0xFF000000;
  PixelRun run;
  run.source = &pixel;
  run.count = 1;
  // The first set has a zero first word and the second a zero third word. The third claims 20000 x
  // 20000, far beyond what the arrays hold.
  const std::vector<uint32_t> bad[] = {{0, 2, 2, 1}, {4, 2, 0, 1}, {4, 2, 20000, 20000}};
  for (const auto& sizes : bad) {
    pushNativeRoot(target);
    uint32_t scaler = make("scaler", "(Ljava/lang/Object;IIIIZ)Ljava/lang/Object;", {target, 1, 1, 1, 1, 1});
    popNativeRoot();
    // Overwrites the scaler's sizes array in place after construction.
    std::copy(sizes.begin(), sizes.end(), ArrayRange(*ObjectRef(scaler).fieldAddressByName(ByteView("sizes"))).data<uint32_t>());
    JavaImageData sink(scaler);
    EXPECT_FALSE(sink.putPixelRun(run)) << sizes[0] << " " << sizes[2];
  }
  // A result array shorter than the destination.
  pushNativeRoot(target);
  uint32_t scaler = make("scaler", "(Ljava/lang/Object;IIIIZ)Ljava/lang/Object;", {target, 1, 1, 1, 1, 0});
  popNativeRoot();
  uint32_t* sizes = ArrayRange(*ObjectRef(scaler).fieldAddressByName(ByteView("sizes"))).data<uint32_t>();
  // The scaler was made for 1x1, so a third size word of 2 claims more than its result array
  // holds.
  sizes[2] = 2;
  JavaImageData sink(scaler);
  EXPECT_FALSE(sink.putPixelRun(run));
}

TEST_F(ImageDataTest, MethodSinkTakesRunsAndHearsCompletion) {
  uint32_t object = make("sink");
  inNative(object, [](uint32_t sink) {
    JavaImageData data(sink);
    const uint32_t words[] = {7, 0, 8, 0, 9};
    PixelRun run;
    run.y = 2;
    run.source = words;
    run.x = 1;
    run.destStep = 1;
    run.sourceStep = 2;
    run.count = 3;
    // The whole run goes out in one setScanLinePixels call, since runs ends at 1. Words 7, 8, 9
    // are taken at source step 2 and land in row 2 at x 1..3.
    EXPECT_TRUE(data.putPixelRun(run));
    data.rowsComplete();
    // Each rowsComplete reaches scanLinesComplete, so completes counts 2.
    data.rowsComplete();
    return 0u;
  });
  EXPECT_EQ(raised(), "");
  std::vector<uint32_t> pixels = intField(object, "pixels");
  EXPECT_EQ(std::vector<uint32_t>(pixels.begin() + 8, pixels.end()), (std::vector<uint32_t>{0, 7, 8, 9}));
  EXPECT_EQ(intValue(object, "runs"), 1);
  EXPECT_EQ(intValue(object, "completes"), 2);

  // A class without scanLinesComplete is not called.
  inNative(make("silent"), [](uint32_t silent) {
    JavaImageData data(silent);
    // Silent has no scanLinesComplete, so nothing is called and nothing is raised.
    data.rowsComplete();
    return 0u;
  });
  EXPECT_EQ(raised(), "");
}

TEST_F(ImageDataTest, AccessReadsAndWritesThroughLanguageMethods) {
  uint32_t object = make("sink");
  inNative(object, [](uint32_t sink) {
    ImageDataAccess access(sink);
    EXPECT_TRUE(access.usable());
    const uint32_t words[] = {1, 2, 3, 4, 5, 6};
    // The expected words show the 3-wide rectangle at x 2 cut to the width of 4 and written a row
    // at a time: 1, 2 to row 1, then 4, 5 from the next line at stride 3 to row 2.
    EXPECT_TRUE(access.writePixels(words, PixelRect{0, 2, 1, 3, 2}, 3));
    uint32_t row[4] = {};
    EXPECT_TRUE(access.readPixels(row, PixelRect{0, 0, 2, 4, 1}, 4));
    EXPECT_EQ(row[2], 4u);
    EXPECT_EQ(row[3], 5u);
    uint32_t lines[8] = {};
    // Reads rows 1 and 2 as two 4-word lines: lines[2] is row 1 x 2 and lines[7] is row 2 x 3.
    EXPECT_TRUE(access.readScanLines(lines, 1, 2, 4));
    EXPECT_EQ(lines[2], 1u);
    EXPECT_EQ(lines[7], 5u);
    return 0u;
  });
  EXPECT_EQ(raised(), "");
}

// An object whose lines claim 1000 bytes copies no more than a line of the
// caller's buffer.
TEST_F(ImageDataTest, ScanLinesNeverOverrunTheCallersLines) {
  inNative(make("longLines"), [](uint32_t object) {
    ImageDataAccess access(object);
    std::vector<uint8_t> lines(4, 0);
    // The object fills whatever array it gets with 0x5A, so the two 0x5A bytes show it was handed
    // two one-byte lines, not 1000-byte ones.
    EXPECT_TRUE(access.readScanLines(lines.data(), 0, 2, 1));
    EXPECT_EQ(lines, (std::vector<uint8_t>{0x5A, 0x5A, 0, 0}));
    return 0u;
  });
  EXPECT_EQ(raised(), "");
}

// Scaling into a buffer whose array holds far less than its size claims
// works only on what the array holds: nothing at all for a row of 2^26
// pixels in 4 words (refused), the one row it holds of a tall claim.
TEST_F(ImageDataTest, ScalingIntoAClaimWorksOnTheArrayOnly) {
  uint32_t source = make("buffer", "(II)Ljava/lang/Object;", {2, 2});
  pushNativeRoot(source);
  uint32_t wide = make("claimBuffer", "(II)Ljava/lang/Object;", {1u << 26, 1});
  // A 2^26-wide row in 4 words is refused before any scaling work.
  EXPECT_EQ(native("nativeCopyImageData", {source, 1u << 26, 1, wide, 0, 0, 0}), 0u);
  EXPECT_EQ(scalerWorkBytes(), 0u);
  uint32_t tall = make("claimBuffer", "(II)Ljava/lang/Object;", {4, 1u << 24});
  EXPECT_EQ(native("nativeCopyImageData", {source, 4, 1u << 24, tall, 0, 0, 0}), 1u);
  // Only the one 4-pixel row the array holds is worked on, 16 bytes of words, well under 1 KiB.
  EXPECT_LE(scalerWorkBytes(), size_t{1024});
  popNativeRoot();
}

// A decoder on a worker thread writes into a pixel buffer: the consumer
// takes the VmLock itself.
TEST_F(ImageDataTest, AWorkerThreadFeedsAPixelBuffer) {
  uint32_t buffer = make("buffer", "(II)Ljava/lang/Object;", {2, 2});
  // The buffer must stay rooted while the lock is released and another thread uses it.
  pushNativeRoot(buffer);
  // releaseAll returns how deeply the lock was held, so reenter can restore that depth after the
  // worker is joined.
  int32_t count = vmLock().releaseAll();
  std::thread worker([buffer] {
    JavaImageData sink(buffer);
    const uint32_t words[] = {5, 6, 7, 8};
    // The worker holds no lock; the consumer takes the VM lock for each write.
    EXPECT_TRUE(sink.putRect(words, PixelRect{0, 0, 0, 2, 2}, 2));
    sink.rowsComplete();
  });
  worker.join();
  vmLock().reenter(count);
  popNativeRoot();
  EXPECT_EQ(intField(buffer, "buffer"), (std::vector<uint32_t>{5, 6, 7, 8}));
}

// The consumer holds the peer counted: the image letting go of it meanwhile
// leaves the writes safe.
TEST_F(ImageDataTest, PeerConsumerKeepsThePeerWhileWriting) {
  ClassRecord* imageClass = requireClass(ByteView("ixo/fx/Image"), 0);
  ASSERT_NE(imageClass, nullptr);
  uint32_t image = newInstance(imageClass);
  pushNativeRoot(image);
  uint32_t args[] = {image, 2, 2, 2, 0};
  native("nativeCreateImage", std::vector<uint32_t>(args, args + 5));
  // The sink and the access are made before the image lets go of its peer, so each keeps its own
  // counted hold.
  JavaImageData sink(image);
  ImageDataAccess access(image);
  ObjectRef(image).releasePeer(PeerKind::kImage);
  const uint32_t words[] = {0x11223344, 0x55667788};
  // The peer still lives through the holds of sink and access, so the write lands and reads back.
  EXPECT_TRUE(sink.putRect(words, PixelRect{0, 0, 1, 2, 1}, 2));
  uint32_t back[2] = {};
  EXPECT_TRUE(access.readPixels(back, PixelRect{0, 0, 1, 2, 1}, 2));
  EXPECT_EQ(back[1], 0x55667788u);
  popNativeRoot();
}

}  // namespace
}  // namespace ixo
