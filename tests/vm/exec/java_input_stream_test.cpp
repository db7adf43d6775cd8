#include "vm/exec/java_input_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../natives/bundled_library_fixture.h"
#include "natives/reflection_natives.h"
#include "natives/thread_natives.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/peer_table.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_lock.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;
using classtest::view;

// Language streams: Source serves its bytes (byte i is i * 7) through the
// methods the stream calls and counts the calls; Mute has no read. Field 1
// (peer) is where a platform stream's id would be.
const std::vector<std::pair<std::string, std::string>> kSources = {
    {"Source.java",
     "package test;\n"
     "public class Source {\n"
     "  public int peer;\n"
     "  private byte[] data;\n"
     "  private int position;\n"
     "  private int marked;\n"
     "  public static int calls;\n"
     "  public static int lastLength;\n"
     "  public static boolean failLength;\n"
     "  public static Source make(int size) {\n"
     "    Source source = new Source();\n"
     "    source.data = new byte[size];\n"
     "    for (int i = 0; i < size; i++) source.data[i] = (byte) (i * 7);\n"
     "    return source;\n"
     "  }\n"
     "  public int read(byte[] b, int off, int len) {\n"
     "    calls++;\n"
     "    lastLength = len;\n"
     "    if (position >= data.length) return -1;\n"
     "    int n = Math.min(len, data.length - position);\n"
     "    System.arraycopy(data, position, b, off, n);\n"
     "    position += n;\n"
     "    return n;\n"
     "  }\n"
     "  public boolean markSupported() { calls++; return true; }\n"
     "  public void mark(int limit) { calls++; marked = position; }\n"
     "  public void reset() { calls++; position = marked; }\n"
     "  public void setPosition(long at) { calls++; position = (int) at; }\n"
     "  public long getPosition() { calls++; return position; }\n"
     "  public long getLength() {\n"
     "    calls++;\n"
     "    if (failLength) throw new IllegalStateException(\"no length\");\n"
     "    return data.length;\n"
     "  }\n"
     "}\n"},
    {"Mute.java",
     "package test;\n"
     "public class Mute {\n"
     "  public int peer;\n"
     "  public static Mute make() { return new Mute(); }\n"
     "}\n"},
};

uint8_t sourceByte(int32_t i) { return static_cast<uint8_t>(i * 7); }

std::string errorText(Stream& stream) {
  if (stream.error.record == nullptr || stream.error.record->message == nullptr) return "<none>";
  WideView text = stream.error.record->message->wideView();
  return std::string(text.text, text.text + text.length);
}

// A memory stream that notes whether the thread reading it held the
// VmLock.
class WatchedStream : public MemoryStream {
 public:
  using MemoryStream::MemoryStream;
  int32_t readRaw(void* buffer, int32_t n) override {
    readUnderVmLock = readUnderVmLock || vmLock().ownedByCaller();
    return MemoryStream::readRaw(buffer, n);
  }
  bool readUnderVmLock = false;
};

// The bundled library with the thread, reflection and call natives, so the
// library's VmMethodCall runs the calls on green threads; the collector
// installed (IXO_GC_EVERY_ALLOCATION applies). The process's green threads
// and scheduler state are set aside and put back.
class JavaInputStreamTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() { java = std::make_unique<CompiledJava>(kSources, "-bootclasspath " + kClassLibrary); }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    for (NativeRows rows : {threadNatives(), reflectionNatives(), methodCallerNatives()}) {
      natives_.insert(natives_.end(), rows.begin(), rows.end());
    }
    setUpLibrary(*java);
    installCollector();
    savedContexts_ = std::exchange(threadContexts(), ThreadContexts{});
    SchedulerState& scheduler = schedulerState();
    savedWakeFlag_ = std::exchange(scheduler.wakeFlag, false);
    savedHeld_ = std::exchange(scheduler.held, {});
    // The transfer array's GlobalRef holds through these hooks; nothing in
    // the machine's start-up plugs the held-object list in yet.
    savedHooks_ = std::exchange(heldObjectHooks(), HeldObjectHooks{holdObject, releaseHeldObject});
    releaseMonitors();
  }

  void TearDown() override {
    releaseMonitors();
    releaseThreadContexts();
    threadContexts() = savedContexts_;
    SchedulerState& scheduler = schedulerState();
    scheduler.exitRequested = false;
    scheduler.wakeFlag = savedWakeFlag_;
    scheduler.held = savedHeld_;
    heldObjectHooks() = savedHooks_;
    BundledLibraryTest::TearDown();
  }

  // A new held instance of the class through its static make.
  static uint32_t make(const char* className, const char* descriptor, std::vector<uint32_t> args) {
    VmLockGuard vm;
    uint32_t object = callStatic(className, "make", descriptor, std::move(args));
    EXPECT_NE(object, 0u) << className;
    holdObject(object);
    return object;
  }
  static uint32_t source(int32_t size) {
    return make("test/Source", "(I)Ltest/Source;", {static_cast<uint32_t>(size)});
  }

  static uint32_t& sourceStatic(const char* name) {
    const FieldRecord* found = findFieldByName(findClass(view("test/Source"), 0), view(name), nullptr);
    EXPECT_NE(found, nullptr) << name;
    return *reinterpret_cast<uint32_t*>(found->staticStorage);
  }
  static uint32_t languageCalls() {
    VmLockGuard vm;
    return sourceStatic("calls");
  }

  static void setPeerField(uint32_t object, uint32_t id) {
    VmLockGuard vm;
    objectBody(object)[1] = id;
  }

  // Runs the work on a worker OS thread, as image decoding does, while the
  // SystemThread's loop runs the green threads.
  static void onWorker(const std::function<void()>& work) {
    schedulerState().exitRequested = false;
    std::thread loop(systemThreadLoop);
    std::thread worker(work);
    worker.join();
    schedulerState().exitRequested = true;
    wakeScheduler();
    loop.join();
  }

  static inline std::unique_ptr<CompiledJava> java;

 private:
  ThreadContexts savedContexts_;
  bool savedWakeFlag_ = false;
  std::vector<uint32_t> savedHeld_;
  HeldObjectHooks savedHooks_;
};

// ---- Without a peer: the language methods ----

// A read asks for at most the transfer size, whatever the caller wants;
// the bytes arrive intact, and the language side's -1 is the end.
TEST_F(JavaInputStreamTest, ReadsGoThroughTheLanguageReadInTransferSizedCalls) {
  const int32_t kSize = 25000;
  uint32_t object = source(kSize);
  onWorker([&] {
    auto* stream = new JavaInputStream(object);
    EXPECT_FALSE(stream->hasPeer());
    std::vector<uint8_t> bytes(kSize + 100);
    int32_t first = stream->read(bytes.data(), 20000);
    EXPECT_EQ(first, JavaInputStream::kTransferSize);
    {
      VmLockGuard vm;
      EXPECT_EQ(sourceStatic("lastLength"), static_cast<uint32_t>(JavaInputStream::kTransferSize));
    }
    EXPECT_EQ(stream->readFully(bytes.data() + first, kSize - first), kSize - first);
    bool intact = true;
    for (int32_t i = 0; i < kSize; ++i) intact = intact && bytes[static_cast<size_t>(i)] == sourceByte(i);
    EXPECT_TRUE(intact);
    EXPECT_EQ(stream->read(bytes.data(), 10), -1);
    stream->dropRef();
  });
  VmLockGuard vm;
  EXPECT_FALSE(exceptionPending());
}

// Positioning is the language stream's: mark and reset, and skip by
// position and length.
TEST_F(JavaInputStreamTest, PositionLengthMarkResetAndSkipCallTheLanguageMethods) {
  uint32_t object = source(1000);
  onWorker([&] {
    auto* stream = new JavaInputStream(object);
    EXPECT_EQ(stream->length(), 1000);
    EXPECT_TRUE(stream->seek(100));
    EXPECT_EQ(stream->position(), 100);
    EXPECT_TRUE(stream->markSupported());
    EXPECT_TRUE(stream->mark(50));
    uint8_t bytes[10];
    EXPECT_EQ(stream->read(bytes, 10), 10) << errorText(*stream);
    EXPECT_EQ(bytes[0], sourceByte(100));
    EXPECT_TRUE(stream->reset());
    EXPECT_EQ(stream->position(), 100);
    EXPECT_EQ(stream->skip(50), 50);
    EXPECT_EQ(stream->skip(5000), 850) << "never past the end";
    EXPECT_EQ(stream->read(bytes, 10), -1);
    stream->dropRef();
  });
}

// Failures come back as failing answers with the text as the stream's
// error: a method that throws, and a class without the methods (then no
// transfer array is made either).
TEST_F(JavaInputStreamTest, FailuresOfTheLanguageSideBecomeTheStreamsError) {
  uint32_t throwing = source(10);
  uint32_t mute = make("test/Mute", "()Ltest/Mute;", {});
  {
    VmLockGuard vm;
    sourceStatic("failLength") = 1;
  }
  onWorker([&] {
    auto* stream = new JavaInputStream(throwing);
    EXPECT_EQ(stream->length(), -1);
    EXPECT_EQ(errorText(*stream), "no length");
    EXPECT_EQ(stream->position(), 0) << "the stream goes on after a failure";
    stream->dropRef();

    stream = new JavaInputStream(mute);
    uint8_t byte = 0;
    EXPECT_EQ(stream->read(&byte, 1), 0);
    EXPECT_EQ(errorText(*stream), "Method not found: read([BII)I");
    EXPECT_FALSE(stream->seek(4));
    EXPECT_EQ(errorText(*stream), "Method not found: setPosition(J)V");
    EXPECT_FALSE(stream->markSupported());
    stream->dropRef();
  });
  VmLockGuard vm;
  EXPECT_FALSE(exceptionPending());
  for (uint32_t handle : schedulerState().held) {
    EXPECT_NE(objectTypeOf(handle).arrayTypeCode, kTypeByte) << "a transfer array outlived its stream";
  }
}

// ---- With a peer: the platform stream ----

// A stream peer in field 1 is read directly, with the VmLock let go (the
// caller's holds come back afterwards), and no language call; the stream
// keeps its own reference, so the language side releasing the peer does
// not pull it away. The peer's failure text becomes the stream's.
TEST_F(JavaInputStreamTest, AStreamPeerIsUsedDirectlyWithoutTheVmLock) {
  std::vector<uint8_t> data(300);
  for (int32_t i = 0; i < 300; ++i) data[static_cast<size_t>(i)] = sourceByte(i + 1);
  auto* peer = new WatchedStream(data.data(), 300);
  uint32_t object = source(10);
  uint32_t id = 0;
  {
    VmLockGuard vm;
    peer->addRef();
    id = peerTable().add(peer, PeerKind::kStream);
  }
  setPeerField(object, id);
  onWorker([&] {
    VmLock& lock = vmLock();
    lock.enter();
    lock.enter();
    auto* stream = new JavaInputStream(object);
    EXPECT_TRUE(stream->hasPeer());
    EXPECT_EQ(stream->length(), 300);
    EXPECT_TRUE(stream->seek(20));
    {
      VmLockGuard vm;
      peerTable().release(id, PeerKind::kStream);
    }
    uint8_t bytes[5];
    EXPECT_EQ(stream->read(bytes, 5), 5);
    EXPECT_EQ(bytes[0], sourceByte(21));
    EXPECT_EQ(stream->position(), 25);
    peer->closeOnce();
    EXPECT_EQ(stream->read(bytes, 5), 0);
    EXPECT_EQ(errorText(*stream), "Stream is closed.");
    stream->dropRef();
    int32_t leaves = 0;
    while (lock.leave()) ++leaves;
    EXPECT_EQ(leaves, 2);
  });
  EXPECT_FALSE(peer->readUnderVmLock);
  EXPECT_EQ(languageCalls(), 0u);
  peer->dropRef();
}

// Field 1 is a number the language side controls: anything but the id of
// a live stream peer (0, a forged or stale number, a peer of another kind)
// leaves the language methods in charge, and nothing behind it is touched.
TEST_F(JavaInputStreamTest, AnythingButAStreamPeerIdFallsBackToTheLanguageMethods) {
  auto* other = new MemoryStream(nullptr, 0);
  uint32_t otherId = 0;
  uint32_t staleId = 0;
  {
    VmLockGuard vm;
    otherId = peerTable().add(other, PeerKind::kFile);
    staleId = peerTable().add(new MemoryStream(nullptr, 0), PeerKind::kStream);
    peerTable().release(staleId, PeerKind::kStream);
  }
  uint32_t object = source(40);
  for (uint32_t field : {0u, 0x12345u, otherId + 1, 0xFFFFFFFFu, staleId, otherId}) {
    setPeerField(object, field);
    uint32_t before = languageCalls();
    onWorker([&] {
      auto* stream = new JavaInputStream(object);
      EXPECT_FALSE(stream->hasPeer()) << std::hex << field;
      EXPECT_TRUE(stream->seek(3));
      uint8_t byte = 0;
      EXPECT_EQ(stream->read(&byte, 1), 1);
      EXPECT_EQ(byte, sourceByte(3)) << std::hex << field;
      stream->dropRef();
    });
    EXPECT_EQ(languageCalls(), before + 2) << std::hex << field;
  }
  VmLockGuard vm;
  EXPECT_TRUE(peerTable().release(otherId, PeerKind::kFile));
}

}  // namespace
}  // namespace ixo
