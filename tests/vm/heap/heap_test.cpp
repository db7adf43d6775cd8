/*
 * Tests the VM heap: handles counted from kFirstHandle name entries in a table that runs downward
 * from tableTop, while allocate lays bodies upward from offset zero, and the heap collects, grows
 * or raises OutOfMemoryError when a request does not fit. HeapTest swaps in a private Heap for
 * each test, defines the exception and String classes the heap raises or builds, and installs
 * hooks that record every collection, monitor reset and stack-trace request. The tests cover array
 * sizing and type codes, handle reuse, growth and resize rules, and the creation of instances,
 * arrays, multi-dimensional arrays and strings.
 */
#include "vm/heap/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../class_loading_fixture.h"
#include "vm/classes/class_record.h"
#include "vm/classes/pending_exception.h"

namespace ixo {
namespace {

using classtest::ClassWriter;

struct SizeCase {
  uint32_t typeCode;
  int32_t length;
  uint64_t bytes;
};

// Each size is the 16-byte header plus length times the element size, rounded up to four bytes:
// one byte gives 17 and then 20, three chars 22 and then 24. Codes with no type (0, 3, 12) add
// nothing, and the INT32_MAX long case shows that the 64-bit result does not wrap.
TEST(HeapArraySizeTest, BodySizesFollowTheElementType) {
  const SizeCase cases[] = {
      {kTypeInt, 0, 16},     {kTypeByte, 1, 20},    {kTypeChar, 3, 24},   {kTypeLong, 2, 32},
      {kTypeBoolean, 5, 24}, {kTypeShort, 1, 20},   {kTypeFloat, 3, 28},  {kTypeDouble, 1, 24},
      {kTypeObject, 2, 24},  {kTypeArray, 1, 20},   {0, 7, 16},           {3, 7, 16},
      {12, 7, 16},           {kTypeLong, INT32_MAX, 8ull * INT32_MAX + 16},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(arraySize(c.typeCode, c.length), c.bytes) << "code " << c.typeCode << " length " << c.length;
  }
}

TEST(HeapArraySizeTest, TypeCodesAndLettersMapBothWays) {
  // Indexed by type code; a zero marks a code with no letter, and such codes are skipped in the
  // reverse check.
  const char letters[] = {0, 'L', '[', 0, 'Z', 'C', 'F', 'D', 'B', 'S', 'I', 'J', 0};
  for (uint32_t code = 0; code < sizeof letters; ++code) {
    EXPECT_EQ(typeCodeToChar(code), letters[code]) << code;
    if (letters[code] != 0) {
      EXPECT_EQ(charToTypeCode(letters[code]), code);
    }
  }
  // Unknown letters and NUL both map back to code zero.
  EXPECT_EQ(charToTypeCode('X'), 0u);
  EXPECT_EQ(charToTypeCode(0), 0u);
}

// What the hooks saw, reset for every test.
struct Recorded {
  std::vector<bool> collections;  // the hard-collection flag at each
  // Monitor numbers passed to resetMonitor, throwable handles passed to captureStackTrace, and the
  // number of printStackTrace calls.
  std::vector<uint32_t> resetMonitors;
  std::vector<uint32_t> capturedTraces;
  int stackPrints = 0;
};

// The hook lambdas capture nothing, so they reach this shared record through a function-local
// static, which SetUp resets.
Recorded& recorded() {
  static Recorded record;
  return record;
}

// Each test gets a heap of its own (the process's is saved and put back),
// a four-entry native root stack, hooks that record what they are asked,
// and the classes the heap raises or makes.
class HeapTest : public classtest::ClassLoadingTest {
 protected:
  void SetUp() override {
    ClassLoadingTest::SetUp();
    // The process heap is saved before the default Heap replaces it, and TearDown puts it back
    // after releasing this test's memory.
    saved_ = heap();
    heap() = Heap{};
    recorded() = Recorded{};
    defineCoreClasses();
    for (const char* name : {"java/lang/VirtualMachineError", "java/lang/NegativeArraySizeException"}) {
      ASSERT_NE(defineEmpty(name, "java/lang/Throwable"), nullptr);
    }
    ClassWriter error("java/lang/OutOfMemoryError", "java/lang/VirtualMachineError");
    error.addField(0, "detail", "I");
    ClassWriter string("java/lang/String");
    string.addField(0, "value", "[C");
    string.addField(0, "interned", "I");
    ClassRecord* errorClass = define("java/lang/OutOfMemoryError", error.bytes());
    ClassRecord* stringClass = define("java/lang/String", string.bytes());
    ASSERT_NE(errorClass, nullptr);
    ASSERT_NE(stringClass, nullptr);
    Heap& state = heap();
    // Storing the classes in the heap lets allocation failures and newString use them without
    // looking them up by name.
    state.outOfMemoryClass = errorClass;
    state.stringClass = stringClass;
    // Records whether the heap asked for a hard collection, then clears the flag the way a
    // collector finishing the request would.
    state.hooks.collectGarbage = [] {
      recorded().collections.push_back(heap().hardCollection);
      heap().hardCollection = false;
    };
    state.hooks.resetMonitor = [](uint32_t monitor) { recorded().resetMonitors.push_back(monitor); };
    state.hooks.captureStackTrace = [](uint32_t throwable) { recorded().capturedTraces.push_back(throwable); };
    state.hooks.printStackTrace = [] { ++recorded().stackPrints; };
    ASSERT_TRUE(state.nativeRoots.setUp(16));
    // Starts with 16 bytes committed and 8 granules reserved, so the heap must grow as soon as a
    // test allocates.
    setUpHeap(16, 8);
  }

  void TearDown() override {
    releaseHeap();
    heap().nativeRoots.release();
    heap() = saved_;
    ClassLoadingTest::TearDown();
  }

  // A fresh heap committing `initialCommit` and reserving `granules`
  // allocation granules.
  void setUpHeap(uint32_t initialCommit, uint32_t granules) {
    // Drops the heap SetUp made before a test builds one of a different size.
    releaseHeap();
    ASSERT_TRUE(initHeap(initialCommit, granules * granularity()));
  }

  // Reserves a one-byte region only to read the platform's granule size, then releases it; tests
  // need this before any heap exists.
  static uint32_t granularity() {
    MemoryRegion* probe = MemoryRegion::reserve(1, 0);
    uint32_t granule = probe->granularity;
    MemoryRegion::release(probe);
    return granule;
  }

  // Rounds up to a whole granule: with 65536-byte granules, 70000 becomes 131072.
  static uint64_t roundToGranules(uint64_t n) {
    uint64_t granule = heap().region->granularity;
    return (n + granule - 1) / granule * granule;
  }

  // Each handle's table entry takes 16 bytes, so space in use is the bodies plus 16 for every
  // handle ever numbered, freed ones included.
  static uint64_t inUse() { return heap().usedSize + 16ull * heap().handleCount; }
  static uint64_t freeSpace() { return heap().committedSize - inUse(); }
  // The room every non-quiet request leaves for raising OutOfMemoryError.
  static uint64_t reserve() { return instanceSize(heap().outOfMemoryClass) + 16; }

  // Takes one body so that `room` bytes stay free (room >= reserve()).
  uint32_t fillLeaving(uint64_t room) {
    // Subtracts 16 for the filler's own table entry: with 1000 bytes free and room 100, the body
    // asked for is 884 bytes.
    uint32_t handle = allocate(static_cast<int32_t>(freeSpace() - 16 - room), false);
    EXPECT_EQ(freeSpace(), room);
    return handle;
  }

  // Frees the handles as a collection would, without moving bodies: each
  // loses its body and the order column is rebuilt.
  static void freeHandles(std::initializer_list<uint32_t> handles) {
    Heap& state = heap();
    for (uint32_t handle : handles) {
      handleEntry(handle).body = kNoBody;
      handleEntry(handle).dead = 1;
    }
    std::vector<uint32_t> live;
    std::vector<uint32_t> free;
    for (uint32_t index = 0; index < state.handleCount; ++index) {
      (handleEntry(kFirstHandle + index).body == kNoBody ? free : live).push_back(index);
    }
    std::sort(live.begin(), live.end(), [](uint32_t a, uint32_t b) {
      return handleEntry(kFirstHandle + a).body < handleEntry(kFirstHandle + b).body;
    });
    live.insert(live.end(), free.begin(), free.end());
    for (uint32_t position = 0; position < live.size(); ++position) {
      HandleEntry& entry = handleEntry(kFirstHandle + position);
      // Keeps only the mark bit of the old value and puts the new index beside it.
      entry.order = (entry.order & kMarkBit) | live[position];
    }
    state.freeCount = static_cast<uint32_t>(free.size());
  }

  ClassRecord* classWithFields(const std::string& name, int fields, const std::string& superName = "java/lang/Object",
                               uint16_t flags = 0x0021) {
    ClassWriter writer(name, superName, flags);
    for (int i = 0; i < fields; ++i) writer.addField(0, "f" + std::to_string(i), "I");
    return define(name, writer.bytes());
  }

  static uint32_t bodyOffset(uint32_t handle) { return handleEntry(handle).body; }
  // Word 1 of a String body is its value field, the handle of the char array; the length comes
  // from that array's header.
  static std::u16string characters(uint32_t string) {
    uint32_t* chars = objectBody(objectBody(string)[1]);
    return std::u16string(arrayElements<char16_t>(chars), static_cast<size_t>(arrayHeader(chars)->length));
  }

 private:
  Heap saved_;
};

TEST_F(HeapTest, HandlesCountFromTheFirstWithZeroedBodiesInAddressOrder) {
  uint32_t first = allocate(5, false);
  uint32_t second = allocate(4, false);
  EXPECT_EQ(first, kFirstHandle);
  EXPECT_EQ(second, kFirstHandle + 1);
  EXPECT_EQ(bodyOffset(first), 0u);
  // The five-byte body rounds up to eight, so the second body starts at offset 8.
  EXPECT_EQ(bodyOffset(second), 8u) << "bodies are whole words";
  EXPECT_EQ(objectBody(first)[0] | objectBody(first)[1] | objectBody(second)[0], 0u);
  // The first handle's entry sits at tableTop and each later handle one entry lower.
  EXPECT_EQ(&handleEntry(first), heap().tableTop);
  EXPECT_EQ(&handleEntry(second), heap().tableTop - 1);
  // Zero, the handle just below the first, the one just past the two made and the largest value
  // are all outside the table.
  for (uint32_t outside : {0u, kFirstHandle - 1, kFirstHandle + 2, 0xFFFFFFFFu}) {
    EXPECT_FALSE(handleInRange(outside)) << outside;
    EXPECT_EQ(checkedObjectBody(outside), nullptr) << outside;
  }
  // Zero and negative sizes give no handle and raise nothing.
  EXPECT_EQ(allocate(0, false), 0u);
  EXPECT_EQ(allocate(-4, false), 0u);
  EXPECT_FALSE(exceptionPending());
  EXPECT_EQ(heap().handleCount, 2u);
  EXPECT_TRUE(heapConsistent());
}

// Handles 1 and 3 are freed, and only handle 3 carries a monitor, so exactly one reset is
// expected.
TEST_F(HeapTest, FreedHandlesAreReusedLowestFirstWithTheirMonitorsReset) {
  for (int i = 0; i < 5; ++i) allocate(8, false);
  handleEntry(kFirstHandle + 3).monitor = 7;
  freeHandles({kFirstHandle + 3, kFirstHandle + 1});
  ASSERT_TRUE(heapConsistent());
  uint32_t top = heap().usedSize;

  // The lowest freed handle comes back first; its entry had no monitor, so no reset hook is
  // called.
  EXPECT_EQ(allocate(8, false), kFirstHandle + 1);
  EXPECT_EQ(bodyOffset(kFirstHandle + 1), top) << "a reused handle's body is the newest";
  EXPECT_TRUE(recorded().resetMonitors.empty());
  EXPECT_TRUE(heapConsistent());
  EXPECT_EQ(allocate(8, false), kFirstHandle + 3);
  EXPECT_EQ(recorded().resetMonitors, std::vector<uint32_t>{7});
  EXPECT_EQ(handleEntry(kFirstHandle + 3).monitor, 7u) << "the record stays attached for reuse";
  // With both freed handles reused, the next request takes a fresh number, 5.
  EXPECT_EQ(allocate(8, false), kFirstHandle + 5);
  EXPECT_EQ(heap().freeCount, 0u);
  EXPECT_TRUE(heapConsistent());
}

TEST_F(HeapTest, AShortfallBelowAQuarterGrowsTheHeapByAQuarter) {
  // Granules of 64 KB would hide the difference between the two growths.
  setUpHeap(16 * granularity(), 64);
  // Leaves 40 bytes beyond the reserve, so the 64-byte request plus its entry and the reserve
  // falls 40 bytes short, far less than a quarter of the heap.
  uint32_t filler = fillLeaving(reserve() + 40);
  objectBody(filler)[0] = 0x12345678;
  uint64_t committed = heap().committedSize;
  uint32_t handle = allocate(64, false);
  ASSERT_NE(handle, 0u);
  // A single collection with the hard flag off is made before the heap grows.
  EXPECT_EQ(recorded().collections, std::vector<bool>{false}) << "one ordinary collection first";
  // Growth adds a quarter, aligned down to 16 bytes, plus 16, then rounded to granules: with
  // 65536-byte granules, 1048576 becomes 1310736 and then 21 granules.
  EXPECT_EQ(heap().committedSize, roundToGranules(((committed + committed / 4) & ~15ull) + 16));
  // The filler's first word survives the growth, so bodies are kept in place.
  EXPECT_EQ(objectBody(filler)[0], 0x12345678u);
  EXPECT_TRUE(heapConsistent()) << "the table moved up and the space it left is clear";
}

TEST_F(HeapTest, AShortfallOfAQuarterOrMoreGrowsTheHeapByTheShortfall) {
  setUpHeap(16 * granularity(), 64);
  uint64_t committed = heap().committedSize;
  allocate(static_cast<int32_t>(committed / 2), false);
  int32_t request = static_cast<int32_t>(committed);
  // Half the heap is taken and the request is the whole heap, so the shortfall is at least half
  // the committed size.
  uint64_t shortfall = inUse() + request + 16 + reserve() - committed;
  ASSERT_GE(shortfall, committed / 4);
  ASSERT_NE(allocate(request, false), 0u);
  EXPECT_EQ(heap().committedSize, roundToGranules(((committed + shortfall) & ~15ull) + 16));
  EXPECT_TRUE(heapConsistent());
}

TEST_F(HeapTest, AHeapThatCannotGrowFailsAfterAHardCollection) {
  // One granule reserved, so the heap cannot grow past it.
  setUpHeap(16, 1);
  uint64_t committed = heap().committedSize;
  EXPECT_EQ(allocate(static_cast<int32_t>(committed), false), 0u);
  // The request is refused only after an ordinary and then a hard collection.
  EXPECT_EQ(recorded().collections, (std::vector<bool>{false, true}));
  // Need is the request plus its 16-byte entry plus the reserve; Used is the committed size.
  expectPending("java/lang/OutOfMemoryError",
                "Used: " + std::to_string(committed) + ", Need: " + std::to_string(committed + 16 + reserve()));
  EXPECT_EQ(heap().handleCount, 0u);

  // Without a collector the request fails the same way and the hard
  // request still ends.
  heap().hooks.collectGarbage = nullptr;
  clearPendingException();
  EXPECT_EQ(allocate(static_cast<int32_t>(committed), false), 0u);
  EXPECT_TRUE(exceptionPending());
  // Even without a collector the heap clears the hard-collection flag when the request ends.
  EXPECT_FALSE(heap().hardCollection);
}

TEST_F(HeapTest, QuietRequestsKeepNoReserveAndLeaveTheErrorInHandPending) {
  setUpHeap(16, 1);
  uint32_t error = newInstance(heap().outOfMemoryClass);
  ASSERT_NE(error, 0u);
  // 36 bytes beyond the reserve: a 24-byte body and its entry need 40, which fits only when no
  // reserve is kept.
  fillLeaving(reserve() + 36);
  EXPECT_EQ(allocate(24, false), 0u) << "24 + entry + reserve does not fit";
  clearPendingException();
  EXPECT_NE(allocate(24, true), 0u) << "24 + entry does";

  // With an OutOfMemoryError instance in hand, a failing creation of that class makes the held
  // error pending instead of raising a new one.
  heap().exceptionInHand = error;
  EXPECT_EQ(newInstance(heap().outOfMemoryClass), 0u);
  EXPECT_FALSE(exceptionPending()) << "a quiet request raises nothing";
  EXPECT_EQ(heap().pendingException, error);

  heap().pendingException = 0;
  // When the handle in hand is not an OutOfMemoryError, a failing quiet request leaves nothing
  // pending.
  heap().exceptionInHand = kFirstHandle + 1;  // not an OutOfMemoryError
  EXPECT_EQ(allocate(64, true), 0u);
  EXPECT_EQ(heap().pendingException, 0u);
  EXPECT_FALSE(exceptionPending());
}

TEST_F(HeapTest, TheLastHandleNumberFailsAtOnce) {
  // All handle numbers are in use, so both requests fail before any collection or growth.
  heap().handleCount = kMaxHandleCount;
  uint32_t committed = heap().committedSize;
  EXPECT_EQ(allocate(8, true), 0u);
  EXPECT_FALSE(exceptionPending());
  EXPECT_EQ(allocate(8, false), 0u);
  heap().handleCount = 0;
  std::string size = std::to_string(committed);
  // With no request size counted, Need equals Used, both the committed size.
  expectPending("java/lang/OutOfMemoryError", "Used: " + size + ", Need: " + size);
  EXPECT_TRUE(recorded().collections.empty());
}

TEST_F(HeapTest, ResizingNeverMovesTheTableNorCutsIntoWhatIsInUse) {
  std::vector<uint32_t> handles;
  for (uint32_t i = 0; i < 20; ++i) {
    handles.push_back(allocate(8, false));
    objectBody(handles.back())[1] = i;
  }
  HandleEntry* top = heap().tableTop;
  const uint32_t granule = heap().region->granularity;
  struct ResizeCase {
    uint64_t size;
    uint32_t committed;  // in granules
    uint32_t kept;       // granules the body region keeps committed
  };
  // Each case gives a requested size, the committed size the heap reports after resizing and what
  // the body region keeps committed, both in granules; twenty 8-byte bodies and their entries must
  // stay covered throughout.
  const ResizeCase cases[] = {
      {3ull * granule, 4, 4},  // 3 granules + 16 bytes
      {granule - 16, 1, 2},    // a shrink keeps twice the new size
      {0, 1, 2},               // never below bodies and table
      {granule, 2, 2},         // growth into kept pages
      {5ull * granule, 6, 6},
  };
  for (const ResizeCase& c : cases) {
    resizeHeap(c.size);
    EXPECT_EQ(heap().committedSize, c.committed * granule) << c.size;
    EXPECT_EQ(heap().region->committedSize, c.kept * granule) << c.size;
    // Resizing never moves the table top, so every entry and body keeps its address and contents.
    EXPECT_EQ(heap().tableTop, top) << c.size;
    for (uint32_t i = 0; i < handles.size(); ++i) {
      EXPECT_EQ(&handleEntry(handles[i]), top - i);
      EXPECT_EQ(objectBody(handles[i])[1], i);
    }
    EXPECT_TRUE(heapConsistent()) << c.size;
  }
}

TEST_F(HeapTest, TheTableGrowsInPlaceBeyondItsFirstPages) {
  // One granule of table holds 4096 entries: twice as many handles make
  // the heap grow several times and the table commit further down.
  const uint32_t count = 2 * heap().region->granularity / 16;
  HandleEntry* top = heap().tableTop;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t handle = allocate(4, false);
    ASSERT_EQ(handle, kFirstHandle + i);
    objectBody(handle)[0] = i;
  }
  // The table commits further pages below its first ones rather than moving.
  EXPECT_EQ(heap().tableTop, top);
  EXPECT_GE(heap().tableRegion->committedSize, 16ull * count);
  // Samples every 997th handle to check that bodies kept their values through each growth.
  for (uint32_t i = 0; i < count; i += 997) EXPECT_EQ(objectBody(kFirstHandle + i)[0], i);
  EXPECT_TRUE(heapConsistent());
}

TEST_F(HeapTest, InstancesCarryTheirClassWordAndZeroFields) {
  ClassRecord* point = classWithFields("Point", 3);
  uint32_t instance = newInstance(point);
  uint32_t next = allocate(4, false);
  ASSERT_NE(instance, 0u);
  // Class word plus three 4-byte fields makes 16 bytes, so the next body starts 16 bytes later.
  EXPECT_EQ(bodyOffset(next) - bodyOffset(instance), 16u);
  uint32_t* body = objectBody(instance);
  EXPECT_EQ(body[0], toMetaRef(point));
  EXPECT_EQ(bodyClass(body), point);
  EXPECT_FALSE(isArrayBody(body));
  EXPECT_EQ(body[1] | body[2] | body[3], 0u);
  EXPECT_TRUE(recorded().capturedTraces.empty());
}

TEST_F(HeapTest, AbstractClassesAndInterfacesMakeNothingAndRaiseNothing) {
  ClassRecord* shape = classWithFields("Shape", 1, "java/lang/Object", 0x0421);
  ClassRecord* drawable = define("Drawable", ClassWriter("Drawable", "java/lang/Object", 0x0601).bytes());
  // A null class also gives no handle and raises nothing.
  for (ClassRecord* record : {shape, drawable, static_cast<ClassRecord*>(nullptr)}) {
    EXPECT_EQ(newInstance(record), 0u);
  }
  EXPECT_FALSE(exceptionPending());
  EXPECT_EQ(heap().handleCount, 0u);
}

TEST_F(HeapTest, ThrowablesOtherThanOutOfMemoryErrorGetAStackTrace) {
  ClassRecord* oops = classWithFields("Oops", 0, "java/lang/Throwable");
  uint32_t thrown = newInstance(oops);
  newInstance(heap().outOfMemoryClass);
  // Only the other throwable reaches captureStackTrace; the OutOfMemoryError instance does not.
  EXPECT_EQ(recorded().capturedTraces, std::vector<uint32_t>{thrown});
}

TEST_F(HeapTest, TracedCreationsPrintTheClassName) {
  ClassRecord* plain = classWithFields("Plain", 0);
  ClassRecord* watched = classWithFields("Watched", 0);
  ClassRecord* oops = classWithFields("Oops", 0, "java/lang/Throwable");
  // The watched class is traced on its own, even while the heap-wide level is still zero.
  watched->creationTraceCount = 1;
  ::testing::internal::CaptureStdout();
  newInstance(plain);
  newInstance(watched);
  heap().creationTraceLevel = 1;
  newInstance(plain);
  newInstance(oops);
  newInstance(watched);
  // Level zero prints only the watched class; at level one the plain class prints too, but the
  // throwable does not.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Watched\nPlain\nWatched\n");
  EXPECT_EQ(recorded().stackPrints, 2);
}

TEST_F(HeapTest, ArraysCarryTheirHeader) {
  ClassRecord* point = classWithFields("Point", 1);
  uint32_t chars = newArray(kTypeChar, 3);
  uint32_t points = newObjectArray(point, 2);
  uint32_t bare = newObjectArray(nullptr, 1);
  ASSERT_NE(bare, 0u);
  // Three chars make a 22-byte body rounded to 24, so the next body starts 24 bytes on.
  EXPECT_EQ(bodyOffset(points) - bodyOffset(chars), 24u);
  ArrayHeader* header = arrayHeader(objectBody(chars));
  EXPECT_TRUE(isArrayBody(objectBody(chars)));
  EXPECT_EQ(bodyClass(objectBody(chars)), nullptr);
  EXPECT_EQ(header->classWord, 0u);
  EXPECT_EQ(header->typeCode, kTypeChar);
  EXPECT_EQ(header->length, 3);
  EXPECT_EQ(header->element, 0u);
  EXPECT_EQ(arrayHeader(objectBody(points))->typeCode, kTypeObject);
  EXPECT_EQ(arrayHeader(objectBody(points))->element, toMetaRef(point));
  EXPECT_EQ(arrayHeader(objectBody(bare))->element, 0u);
  // A primitive array and handle zero both give an empty element descriptor.
  EXPECT_EQ(arrayElementDescriptor(chars).length, 0);
  EXPECT_EQ(arrayElementDescriptor(0).length, 0);
}

TEST_F(HeapTest, ANegativeCountFailsBeforeAnythingIsAllocated) {
  ClassRecord* point = classWithFields("Point", 1);
  const int32_t lengths[] = {-3};
  for (int kind = 0; kind < 3; ++kind) {
    clearPendingException();
    // Kind 0 is a primitive array, kind 1 an object array and kind 2 a one-dimension multi-array;
    // each must fail the same way.
    uint32_t made = kind == 0 ? newArray(kTypeInt, -1)
                    : kind == 1 ? newObjectArray(point, -1)
                                : newMultiArray(1, classtest::view("I"), lengths);
    EXPECT_EQ(made, 0u) << kind;
    expectPending("java/lang/NegativeArraySizeException", "Bad new array size.");
  }
  // No handle was numbered and no body space taken.
  EXPECT_EQ(heap().handleCount, 0u);
  EXPECT_EQ(heap().usedSize, 0u);
}

TEST_F(HeapTest, ArraysTooLargeForABodyFailBeforeAnyCollection) {
  uint64_t committed = heap().committedSize;
  // Both bodies pass 0x80000000 bytes; each is refused with no collection or growth, and Need is
  // the body plus its entry plus the reserve.
  const SizeCase cases[] = {{kTypeLong, INT32_MAX, 8ull * INT32_MAX + 16}, {kTypeInt, 0x20000000, 0x80000010ull}};
  for (const SizeCase& c : cases) {
    clearPendingException();
    EXPECT_EQ(newArray(c.typeCode, c.length), 0u);
    expectPending("java/lang/OutOfMemoryError", "Used: " + std::to_string(committed) +
                                                    ", Need: " + std::to_string(c.bytes + 16 + reserve()));
  }
  EXPECT_TRUE(recorded().collections.empty());
  EXPECT_EQ(heap().committedSize, committed);

  // Below the cap a request too large for the reservation takes the
  // ordinary way: collections, growth, then the failure.
  clearPendingException();
  // A 256 MB byte array is small enough for a body but larger than the eight reserved granules, so
  // it takes an ordinary collection, a hard one, then fails.
  EXPECT_EQ(newArray(kTypeByte, 0x10000000), 0u);
  EXPECT_EQ(recorded().collections, (std::vector<bool>{false, true}));
  EXPECT_TRUE(exceptionPending());
}

TEST_F(HeapTest, MultiArraysNestWhileDimensionsRemain) {
  const int32_t lengths[] = {2, 3};
  // The descriptor is the outer array's element type; each of the two rows becomes an int array of
  // length 3.
  uint32_t matrix = newMultiArray(2, classtest::view("[I"), lengths);
  ASSERT_NE(matrix, 0u);
  EXPECT_EQ(arrayHeader(objectBody(matrix))->typeCode, kTypeArray);
  EXPECT_EQ(classtest::text(arrayElementDescriptor(matrix)), "[I");
  for (int i = 0; i < 2; ++i) {
    uint32_t row = arrayElements<uint32_t>(objectBody(matrix))[i];
    ASSERT_TRUE(isLiveHandle(row));
    EXPECT_EQ(arrayHeader(objectBody(row))->typeCode, kTypeInt);
    EXPECT_EQ(arrayHeader(objectBody(row))->length, 3);
  }

  const int32_t cube[] = {2, 1, 4};
  // Each level drops one bracket from the descriptor, so the innermost arrays are String object
  // arrays of length 4.
  uint32_t strings = newMultiArray(3, classtest::view("[[Ljava/lang/String;"), cube);
  ASSERT_NE(strings, 0u);
  EXPECT_EQ(classtest::text(arrayElementDescriptor(strings)), "[[Ljava/lang/String;");
  uint32_t middle = arrayElements<uint32_t>(objectBody(strings))[1];
  EXPECT_EQ(classtest::text(arrayElementDescriptor(middle)), "[Ljava/lang/String;");
  uint32_t inner = arrayElements<uint32_t>(objectBody(middle))[0];
  EXPECT_EQ(arrayHeader(objectBody(inner))->typeCode, kTypeObject);
  EXPECT_EQ(arrayHeader(objectBody(inner))->element, toMetaRef(heap().stringClass));
  EXPECT_EQ(arrayHeader(objectBody(inner))->length, 4);

  const int32_t one[] = {5};
  uint32_t rows = newMultiArray(1, classtest::view("[I"), one);
  // With one dimension the outer array is made, but its five elements stay null.
  EXPECT_EQ(arrayElements<uint32_t>(objectBody(rows))[4], 0u) << "no dimension left: elements stay null";
  // Arrays made along the way are pushed on the native root stack while nesting and are all popped
  // by the end.
  EXPECT_EQ(heap().nativeRoots.top, 0);
  EXPECT_FALSE(exceptionPending());
}

// A negative count fails the whole array before anything is made, even
// behind a zero count that never reaches it.
TEST_F(HeapTest, AMultiArrayWithANegativeCountAtAnyLevelMakesNothing) {
  // The first case has a negative count below a zero count, and the last has a negative outer
  // count.
  const std::vector<int32_t> cases[] = {{0, -2, 2}, {2, 3, -1}, {-1, 0, 0}};
  for (const std::vector<int32_t>& lengths : cases) {
    clearPendingException();
    EXPECT_EQ(newMultiArray(3, classtest::view("[[I"), lengths.data()), 0u) << lengths[0] << lengths[1];
    expectPending("java/lang/NegativeArraySizeException", "Bad new array size.");
  }
  EXPECT_EQ(heap().handleCount, 0u);
  EXPECT_EQ(heap().nativeRoots.top, 0);
}

TEST_F(HeapTest, AMultiArrayOfAMissingClassFailsWithTheRootStackBalanced) {
  const int32_t lengths[] = {2, 2};
  // The class is missing, so the request fails with NoClassDefFoundError naming it and leaves the
  // root stack balanced.
  EXPECT_EQ(newMultiArray(2, classtest::view("[LNoSuch;"), lengths), 0u);
  expectPending("java/lang/NoClassDefFoundError", "NoSuch");
  EXPECT_EQ(heap().nativeRoots.top, 0);
}

// An element descriptor that is not exactly one type (an unknown letter
// would make an array of no element type whose length exceeds its body)
// makes no array at any level.
TEST_F(HeapTest, AMultiArrayOfABadDescriptorFailsBeforeAnythingIsAllocated) {
  // 70000 would be an inner length, but validation of the descriptor happens before anything is
  // allocated.
  const int32_t lengths[] = {2, 70000};
  for (const char* descriptor : {"Q", "[Q", "[[Q", "", "[", "L;", "Ljava/lang/String", "[I)V", "II", "[L;"}) {
    clearPendingException();
    EXPECT_EQ(newMultiArray(2, classtest::view(descriptor), lengths), 0u) << descriptor;
    // The error message is the descriptor as given, even when it is empty.
    expectPending("java/lang/NoClassDefFoundError", descriptor);
  }
  EXPECT_EQ(heap().handleCount, 0u);
  EXPECT_EQ(heap().nativeRoots.top, 0);
}

TEST_F(HeapTest, StringsHoldTheirCharactersInACharArray) {
  WCHAR* out = nullptr;
  uint32_t hello = newString(5, &out, u"hello");
  ASSERT_NE(hello, 0u);
  EXPECT_EQ(characters(hello), u"hello");
  // The out pointer gets the address of the char array's first element, so callers can write
  // characters in place.
  EXPECT_EQ(out, arrayElements<WCHAR>(objectBody(objectBody(hello)[1])));
  EXPECT_EQ(bodyClass(objectBody(hello)), heap().stringClass);
  // A negative length gives an empty string and its source is not read.
  EXPECT_EQ(characters(newString(-5, nullptr, u"ignored")), u"");
  // A null source with a positive length leaves that many zero characters.
  EXPECT_EQ(characters(newString(2, nullptr, nullptr)), std::u16string(2, u'\0'));
  // 0xE9 widens to U+00E9 rather than being sign-extended.
  EXPECT_EQ(characters(newStringFromBytes("caf\xE9", 4)), u"caf\u00E9") << "bytes widen unsigned";
  EXPECT_EQ(heap().nativeRoots.top, 0);

  // Before the bootstrap keeps the class, it is looked up.
  heap().stringClass = nullptr;
  EXPECT_EQ(characters(newString(1, nullptr, u"x")), u"x");
  EXPECT_FALSE(exceptionPending());
}

TEST_F(HeapTest, AStringClassWithoutFieldsIsRefused) {
  heap().stringClass = classWithFields("Hollow", 0);
  // A String class without the value field is refused and no handle is kept.
  EXPECT_EQ(newString(3, nullptr, u"abc"), 0u);
  EXPECT_TRUE(exceptionPending());
  EXPECT_EQ(heap().handleCount, 0u);
}

TEST_F(HeapTest, SlashesBecomeDotsWithinTheStringOnly) {
  uint32_t name = newString(5, nullptr, u"a/b/c");
  uint32_t neighbour = newString(2, nullptr, u"//");
  // Slashes are replaced in place, and the same handle is returned.
  EXPECT_EQ(slashesToDots(name), name);
  EXPECT_EQ(characters(name), u"a.b.c");
  EXPECT_EQ(characters(neighbour), u"//");
  uint32_t notString = newArray(kTypeChar, 1);
  // A non-string and handle zero come back unchanged.
  EXPECT_EQ(slashesToDots(notString), notString);
  EXPECT_EQ(slashesToDots(0), 0u);
}

TEST_F(HeapTest, NarrowCopiesKeepTheLowEightBits) {
  // U+0141 keeps its low byte 0x41, which is 'A'; U+00E9 keeps 0xE9.
  EXPECT_EQ(narrowStringCopy(newString(3, nullptr, u"A\u0141\u00E9")), "AA\xE9");
  EXPECT_EQ(narrowStringCopy(0), "");
  // A null handle or a non-string gives an empty copy.
  EXPECT_EQ(narrowStringCopy(newArray(kTypeInt, 2)), "");
  std::string copy = narrowStringCopy(newString(2, nullptr, u"ok"));
  EXPECT_EQ(std::strlen(copy.c_str()), 2u) << "NUL-terminated";
}

}  // namespace
}  // namespace ixo
