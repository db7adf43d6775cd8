/*
 * Tests the array, string and object natives of the VM. The Java shapes below are compiled once
 * against the bundled class library, and each test then builds heap objects directly and calls a
 * native by its table name or a static method of test/Calls. Results are read as raw words, and a
 * thrown exception is read back as its class name through raised(), which is "" when nothing was
 * thrown. The vector natives find their array, used count and step in object fields 1, 2 and 3;
 * word 0 of a body is the class word, carrying the collector's flags. The last test installs the
 * collector and collects before every allocation, so any object a native holds outside the
 * collector's view is moved under it.
 */
#include "natives/array_natives.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bundled_library_fixture.h"
#include "native_table_keys.h"
#include "natives/string_natives.h"
#include "platform/stream.h"
#include "vm/base/word_orders.h"
#include "vm/exec/exceptions.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/peer_table.h"
#include "vm/heap/string_intern.h"
#include "vm/start/program_entry.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;
using classtest::view;


// The vector, source, node and stream-holder shapes the natives read by
// field position, and calls of the bundled library's System and Object.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"IntVector.java",
     "package test; public class IntVector { public int[] items; public int used; public int step; }"},
    {"ByteVector.java",
     "package test; public class ByteVector { public byte[] items; public int used; public int step; }"},
    {"Source.java", "package test; public class Source { public byte[] bytes; public int length; }"},
    // Three fields, the first null, but typed otherwise: growing it would
    // put an arbitrary word into the reference t.
    {"Planted.java", "package test; public class Planted { public Object pad; public Node t; public int step; }"},
    {"ObjectVector.java",
     "package test; public class ObjectVector { public Object items; public int used; public int step; }"},
    {"Node.java", "package test; public class Node { public Node first; public Node second; }"},
    {"Holder.java", "package test; public class Holder { public Object stream; }"},
    {"StreamObject.java", "package test; public class StreamObject { public int peer; }"},
    {"Point.java",
     "package test;\n"
     "public class Point implements Cloneable {\n"
     "  public int x; public Object y;\n"
     "  public Point copy() throws CloneNotSupportedException { return (Point) clone(); }\n"
     "}\n"},
    {"Calls.java",
     "package test;\n"
     "import ixo.util.*;\n"
     "public class Calls {\n"
     "  static void copy(Object s, int sp, Object d, int dp, int n) { System.arraycopy(s, sp, d, dp, n); }\n"
     "  static Object copyOf(Point p) throws CloneNotSupportedException { return p.copy(); }\n"
     "  static int identity(Object o) { return System.identityHashCode(o); }\n"
     "  static String mapped(String name) { return System.mapLibraryName(name); }\n"
     "  static void load(String name) { System.loadLibrary(name); }\n"
     "  static void loadFile(String name) { System.load(name); }\n"
     // Every growth of a vector allocates. The junk made before the objects
     // that a native works on is garbage by the time it allocates, so each
     // collection moves those objects.
     "  static int[] roundTrip(int[] values) {\n"
     "    int[] junk = new int[16];\n"
     "    IntVector ints = new IntVector(); ints.items = values; ints.used = values.length;\n"
     "    ByteVector bytes = new ByteVector();\n"
     "    junk = null;\n"
     "    VarInts_ddddddddeeeeeeeeeeeeeeee.varIntsvvwwwww(ints, bytes);\n"
     "    junk = new int[16];\n"
     "    Source source = new Source(); source.bytes = bytes.items; source.length = bytes.used;\n"
     "    IntVector back = new IntVector();\n"
     "    junk = null;\n"
     "    if (VarInts_ddddddddeeeeeeeeeeeeeeee.intEditswwwww(source, back) != 1) return null;\n"
     "    IntRanges_ccddd.intsToRangesrrr(back.items, back.used, back);\n"
     "    int[] result = new int[back.used];\n"
     "    System.arraycopy(back.items, 0, result, 0, back.used);\n"
     "    return result;\n"
     "  }\n"
     // The builder behind + is garbage once the name is made.
     "  static String mappedJoined(String a, String b) { return System.mapLibraryName(a + b); }\n"
     "}\n"},
};


// Bit-preserving casts between a result word and a Java int; for example, -1 is the word
// 0xFFFFFFFF.
constexpr int32_t minus(uint32_t word) { return static_cast<int32_t>(word); }
constexpr uint32_t word(int32_t value) { return static_cast<uint32_t>(value); }

// The machine with the bundled class library and the test's classes, the
// array and string natives bound; no collector unless a test installs it.
class ArrayNativesTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    // The Java classes are compiled once per suite, with the bundled library as the boot class
    // path.
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  // Each test loads the compiled classes afresh through setUpLibrary.
  void SetUp() override { setUpLibrary(*java); }

  // Runs a static method of test/Calls; the first result word.
  uint32_t call(const char* name, const char* descriptor, std::vector<uint32_t> args = {}) {
    return callStatic("test/Calls", name, descriptor, std::move(args));
  }

  // Fields are indexed from 1 because word 0 of a body is the class word. The Point test reads x
  // at 1 and y at 2.
  static uint32_t instance(const char* className) { return newInstance(requireClass(view(className), 0)); }
  // The reference points into the object's body. Once a collector is installed, a collection moves
  // bodies, so the reference is good only until the next allocation.
  static uint32_t& field(uint32_t object, uint32_t n) { return objectBody(object)[n]; }

  template <typename T>
  static uint32_t array(uint32_t typeCode, const std::vector<T>& values) {
    uint32_t handle = newArray(typeCode, static_cast<int32_t>(values.size()));
    // Raw element bytes are copied, so T must have the width of the array's element type. An empty
    // vector is skipped because its data() may be null.
    if (!values.empty()) std::memcpy(arrayElements<T>(objectBody(handle)), values.data(), values.size() * sizeof(T));
    return handle;
  }
  static uint32_t ints(const std::vector<int32_t>& values) { return array(kTypeInt, values); }
  static uint32_t bytes(const std::vector<uint8_t>& values) { return array(kTypeByte, values); }

  template <typename T = int32_t>
  static std::vector<T> elements(uint32_t handle) {
    uint32_t* body = objectBody(handle);
    T* first = arrayElements<T>(body);
    // The length comes from the array header, so every element is copied, not just the used ones.
    return std::vector<T>(first, first + arrayHeader(body)->length);
  }

  // A vector object of the class with its three fields.
  static uint32_t vector(const char* className, uint32_t items, int32_t used, int32_t step = 0) {
    uint32_t object = instance(className);
    field(object, 1) = items;
    field(object, 2) = word(used);
    field(object, 3) = word(step);
    return object;
  }
  // The used elements of an int vector.
  static std::vector<int32_t> used(uint32_t vector) {
    // A null items handle gives an empty list. The resize then cuts off elements past the used
    // count, or pads with zeros if used exceeds the array.
    std::vector<int32_t> all = field(vector, 1) == 0 ? std::vector<int32_t>() : elements(field(vector, 1));
    all.resize(field(vector, 2));
    return all;
  }

  static inline std::unique_ptr<CompiledJava> java;

};

// The table keys of these names must be exactly the rows of the two groups combined, with no key
// repeated across or within the groups.
TEST_F(ArrayNativesTest, TheGroupsHoldTheTableRowsOfTheirNatives) {
  const char* names[] = {
      "nativeArrayCopy",         "nativeArrayClear",           "nativeArrayIndexOf",         "nativeReverseInts",
      "nativeFillIntSequence",   "nativeIntsToBytesUnchecked", "nativeBytesToIntsUnchecked", "nativeBytesToInt",
      "nativeHashByteRange",     "nativeHashCharRange",        "nativeUtf8DecodedLength",    "nativeUtf8EncodedLength",
      "nativeEncodeUtf8",        "nativeDecodeUtf8",           "nativeCompareChars",         "nativeCompareCharRegions",
      "nativeCharsRegionMatch",  "nativeCompareCharArrays",    "nativeIndexOfChar",          "nativeStringIntern",
      "nativeStringRegionMatch", "nativeShareStringChars",     "nativeObjectClone",          "nativeIdentityHashCode",
      "nativeMapLibraryName",    "nativeLoadLibrary",          "nativeIntVectorIndexOf",     "nativeFollowFirstLink",
      "nativeFollowSecondLink",  "nativeCountLinks",           "nativeEncodeVarInts",        "nativeApplyVarIntEdits",
      "nativeIntsToRanges",      "nativeRenumberIndexes",      "nativeScanRecordOffsets"};
  const std::map<std::string, uint32_t> keys = readNativeTableKeys();
  std::set<uint32_t> wanted;
  for (const char* name : names) {
    // Every name must have a key in the table. A missing one stops the test before the set
    // comparison.
    ASSERT_EQ(keys.count(name), 1u) << name;
    wanted.insert(keys.at(name));
  }
  std::set<uint32_t> rows;
  for (NativeRows group : {arrayNatives(), stringNatives()}) {
    // insert returns false in .second when a key is already present, so a row appearing twice in
    // the groups fails here.
    for (const NativeMethodEntry& entry : group) EXPECT_TRUE(rows.insert(entry.key).second) << std::hex << entry.key;
  }
  EXPECT_EQ(rows, wanted);
}

// ---- System.arraycopy ----

TEST_F(ArrayNativesTest, ArraycopyMovesOverlappingBlocksAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    int32_t from, to, count;
    std::vector<int32_t> after;
    const char* exception;
  };
  const std::vector<int32_t> digits = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The results match a copy through a temporary buffer. Copying 0..4 up to 2..6 gives 0 1 0 1 2 3
  // 4 7 8 9, not a smeared repeat of the first values. In "end wraps", 1 + INT32_MAX overflows an
  // int, and that overflow must be caught as out of range, not taken as a small end.
  const Case cases[] = {
      {"overlap upwards", 0, 2, 5, {0, 1, 0, 1, 2, 3, 4, 7, 8, 9}, ""},
      {"overlap downwards", 3, 1, 6, {0, 3, 4, 5, 6, 7, 8, 7, 8, 9}, ""},
      {"empty at the end", 10, 10, 0, digits, ""},
      {"negative source", -1, 0, 1, digits, "java/lang/ArrayIndexOutOfBoundsException"},
      {"negative count", 0, 0, -1, digits, "java/lang/ArrayIndexOutOfBoundsException"},
      {"end beyond", 5, 0, 6, digits, "java/lang/ArrayIndexOutOfBoundsException"},
      {"end wraps", 1, 0, INT32_MAX, digits, "java/lang/ArrayIndexOutOfBoundsException"},
  };
  for (const Case& c : cases) {
    // A fresh array for every case, with the same array as both source and destination, so each
    // overlap is within one array.
    uint32_t a = ints(digits);
    call("copy", "(Ljava/lang/Object;ILjava/lang/Object;II)V", {a, word(c.from), a, word(c.to), word(c.count)});
    EXPECT_EQ(raised(), c.exception) << c.what;
    // A refused copy leaves the array exactly as it was.
    EXPECT_EQ(elements(a), c.after) << c.what;
  }
  const struct {
    uint32_t source, destination;
    const char* exception;
  } kinds[] = {
      {0, ints(digits), "java/lang/NullPointerException"},
      {ints(digits), 0, "java/lang/NullPointerException"},
      {newStringFromBytes("s", 1), ints(digits), "java/lang/IllegalArgumentException"},
      {ints(digits), newArray(kTypeLong, 10), "java/lang/ArrayStoreException"},
  };
  for (const auto& k : kinds) {
    call("copy", "(Ljava/lang/Object;ILjava/lang/Object;II)V", {k.source, 0, k.destination, 0, 1});
    EXPECT_EQ(raised(), k.exception);
  }
}

// A String array into an Integer array: the leading nulls are copied, the
// first String stops the copy.
TEST_F(ArrayNativesTest, ArraycopyOfStringsIntoIntegersCopiesTheLeadingNullsThenRaises) {
  ClassRecord* integer = requireClass(view("java/lang/Integer"), 0);
  uint32_t seven = newInstance(integer);
  uint32_t strings = newObjectArray(heap().stringClass, 4);
  // Only element 2 holds an object, so elements 0 and 1 are null and pass the store check.
  arrayElements<uint32_t>(objectBody(strings))[2] = newStringFromBytes("s", 1);
  uint32_t integers = newObjectArray(integer, 4);
  for (int i = 0; i < 4; ++i) arrayElements<uint32_t>(objectBody(integers))[i] = seven;
  call("copy", "(Ljava/lang/Object;ILjava/lang/Object;II)V", {strings, 0, integers, 0, 4});
  EXPECT_EQ(raised(), "java/lang/ArrayStoreException");
  // The copy stops at element 2, and elements 2 and 3 keep the Integer they had.
  EXPECT_EQ(elements<uint32_t>(integers), (std::vector<uint32_t>{0, 0, seven, seven}));
}

// ---- Clearing, searching, reversing, filling ----

TEST_F(ArrayNativesTest, ClearZeroesARangeOfAnyTypeAndChecksIt) {
  uint32_t longs = array<int64_t>(kTypeLong, {-1, -2, -3, -4});
  // The arguments are the array, the offset and the count. A long array clears its 8-byte elements
  // 1 and 2, and the native returns 1 on success and 0 on failure.
  EXPECT_EQ(native("nativeArrayClear", {longs, 1, 2}), 1u);
  EXPECT_EQ(elements<int64_t>(longs), (std::vector<int64_t>{-1, 0, 0, -4}));
  uint32_t chars = array<uint16_t>(kTypeChar, {1, 2, 3});
  // An empty range at the very end, offset 3 on three chars, is allowed.
  EXPECT_EQ(native("nativeArrayClear", {chars, 3, 0}), 1u);
  EXPECT_EQ(raised(), "");
  const struct {
    uint32_t array;
    int32_t offset, count;
    const char* exception;
  } failures[] = {
      {0, 0, 0, "java/lang/NullPointerException"},
      {instance("test/Node"), 0, 0, "java/lang/IllegalArgumentException"},
      {chars, -1, 1, "java/lang/ArrayIndexOutOfBoundsException"},
      {chars, 1, 3, "java/lang/ArrayIndexOutOfBoundsException"},
      {chars, 1, -1, "java/lang/ArrayIndexOutOfBoundsException"},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(native("nativeArrayClear", {f.array, word(f.offset), word(f.count)}), 0u);
    EXPECT_EQ(raised(), f.exception) << f.offset << " " << f.count;
  }
  // None of the refused clears touched the chars.
  EXPECT_EQ(elements<uint16_t>(chars), (std::vector<uint16_t>{1, 2, 3}));
}

TEST_F(ArrayNativesTest, IndexOfComparesByElementTypeInEitherDirection) {
  auto longWords = [](int64_t value) {
    std::vector<uint32_t> words(2);
    // The long is passed as two argument words, in the VM's word order for longs.
    splitWords(static_cast<uint64_t>(value), wordOrders().longWord, words.data());
    return words;
  };
  auto doubleWords = [](double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<uint32_t> words(2);
    splitWords(bits, wordOrders().doubleWord, words.data());
    return words;
  };
  uint32_t numbers = ints({5, 7, 5, 9});
  uint32_t signedBytes = bytes({1, 0xFF, 2});
  uint32_t chars = array<uint16_t>(kTypeChar, {'a', 0xFFFF});
  uint32_t flags = array<uint8_t>(kTypeBoolean, {0, 0, 1});
  uint32_t floats = array<float>(kTypeFloat, {0.5f, std::nanf(""), 0.1f});
  uint32_t doubles = array<double>(kTypeDouble, {0.1, 2.0});
  uint32_t strings = newObjectArray(heap().stringClass, 2);
  const struct {
    uint32_t array;
    std::vector<uint32_t> value;
    int32_t from, to;
    bool backwards;
    int32_t found;
  } cases[] = {
      {numbers, longWords(5), 0, 4, false, 0},
      {numbers, longWords(5), 0, 4, true, 2},
      {numbers, longWords(5), 1, 100, false, 2},
      {numbers, longWords(5), -3, 2, false, 0},
      {numbers, longWords(9), 0, 3, false, -1},
      {numbers, longWords(5), -1, 4, true, -1},  // backwards from below 0
      {numbers, longWords(9), 10, 4, true, 3},   // from beyond the end: the last element only
      {numbers, longWords(5), 10, 4, true, -1},
      {numbers, longWords(5), 0, 0, false, -1},  // empty
      {numbers, longWords(5 + (int64_t{1} << 32)), 0, 4, false, -1},
      {signedBytes, longWords(255), 0, 3, false, -1},
      {signedBytes, longWords(-1), 0, 3, false, 1},
      {chars, longWords(0xFFFF), 0, 2, false, 1},
      {flags, longWords(2), 0, 3, false, 2},  // any non-zero value is true
      {floats, doubleWords(0.5), 0, 3, false, 0},
      {floats, doubleWords(0.1), 0, 3, true, 2},  // narrowed to float
      {floats, doubleWords(std::nan("")), 0, 3, false, -1},
      {doubles, doubleWords(2.0), 0, 2, false, 1},
      {doubles, doubleWords(0.1f), 0, 2, false, -1},
      {strings, longWords(0), 0, 2, false, -1},
  };
  for (const auto& c : cases) {
    uint32_t args[] = {c.array, c.value[0], c.value[1], word(c.from), word(c.to), c.backwards ? 1u : 0u};
    EXPECT_EQ(minus(native("nativeArrayIndexOf", {args, args + 6})), c.found)
        << arrayHeader(objectBody(c.array))->typeCode << " " << c.from << ".." << c.to << " " << c.backwards;
  }
  EXPECT_EQ(raised(), "");
  // A null array raises NullPointerException, and a non-array object raises
  // IllegalArgumentException.
  native("nativeArrayIndexOf", {0, 0, 0, 0, 1, 0});
  EXPECT_EQ(raised(), "java/lang/NullPointerException");
  native("nativeArrayIndexOf", {instance("test/Node"), 0, 0, 0, 1, 0});
  EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
}

// Bodies are only 4-byte aligned, so the elements of a long or double array
// may lie at an address of the form 8n + 4; the search must not load them
// as aligned 8-byte values (the sanitizer build reports such loads).
TEST_F(ArrayNativesTest, IndexOfReadsEightByteElementsAtFourByteAlignment) {
  auto misaligned = [](uint32_t typeCode) {
    // Three long elements make a 24-byte payload. The check below asserts the 8n + 4 address, so a
    // layout where the retry does not shift the body fails there rather than testing aligned data
    // unawares.
    uint32_t array = newArray(typeCode, 3);
    if (reinterpret_cast<uintptr_t>(arrayElements<uint8_t>(objectBody(array))) % 8 == 0) {
      newArray(kTypeBoolean, 1);  // a 20-byte body moves the next one by 4
      array = newArray(typeCode, 3);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arrayElements<uint8_t>(objectBody(array))) % 8, 4u);
    return array;
  };
  const int64_t longs[] = {1, -2, int64_t{3} << 40};
  const double doubles[] = {0.5, -2.0, 1e300};
  uint32_t longArray = misaligned(kTypeLong);
  uint32_t doubleArray = misaligned(kTypeDouble);
  // memcpy copies through bytes, so the misaligned elements are filled without typed 8-byte
  // stores.
  std::memcpy(arrayElements<uint8_t>(objectBody(longArray)), longs, sizeof longs);
  std::memcpy(arrayElements<uint8_t>(objectBody(doubleArray)), doubles, sizeof doubles);
  for (int32_t i = 0; i < 3; ++i) {
    for (bool backwards : {false, true}) {
      uint32_t args[6] = {longArray, 0, 0, 0, 3, backwards ? 1u : 0u};
      splitWords(static_cast<uint64_t>(longs[i]), wordOrders().longWord, args + 1);
      EXPECT_EQ(minus(native("nativeArrayIndexOf", {args, args + 6})), i);
      args[0] = doubleArray;
      // bit_cast gives the double's bits, which are then split in the VM's word order for doubles.
      splitWords(std::bit_cast<uint64_t>(doubles[i]), wordOrders().doubleWord, args + 1);
      EXPECT_EQ(minus(native("nativeArrayIndexOf", {args, args + 6})), i);
    }
  }
}

TEST_F(ArrayNativesTest, ReverseAndFillWorkOnCheckedIntRanges) {
  uint32_t a = ints({0, 1, 2, 3, 4, 5, 6});
  // The arguments are the array, the offset and the count. Reversing 5 ints from 1 turns 1 2 3 4 5
  // into 5 4 3 2 1; the native returns 0.
  EXPECT_EQ(native("nativeReverseInts", {a, 1, 5}), 0u);
  EXPECT_EQ(elements(a), (std::vector<int32_t>{0, 5, 4, 3, 2, 1, 6}));
  // One element, and an empty range at the end, both leave the array unchanged.
  native("nativeReverseInts", {a, 6, 1});
  native("nativeReverseInts", {a, 7, 0});
  EXPECT_EQ(elements(a), (std::vector<int32_t>{0, 5, 4, 3, 2, 1, 6}));
  // The arguments are the array, offset, first value, step and count. Starting at INT32_MAX - 1
  // with step 1, the third value wraps to INT32_MIN, as Java int arithmetic does.
  EXPECT_EQ(native("nativeFillIntSequence", {a, 1, word(INT32_MAX - 1), 1, 3}), 1u);
  EXPECT_EQ(elements(a), (std::vector<int32_t>{0, INT32_MAX - 1, INT32_MAX, INT32_MIN, 2, 1, 6}));
  // A negative step counts down: 10, 7, 4.
  native("nativeFillIntSequence", {a, 4, 10, word(-3), 3});
  EXPECT_EQ(elements(a), (std::vector<int32_t>{0, INT32_MAX - 1, INT32_MAX, INT32_MIN, 10, 7, 4}));
  EXPECT_EQ(raised(), "");
  const struct {
    const char* native;
    std::vector<uint32_t> args;
    const char* exception;
  } failures[] = {
      {"nativeReverseInts", {a, 5, 3}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeReverseInts", {a, word(-1), 2}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeReverseInts", {0, 0, 0}, "java/lang/NullPointerException"},
      {"nativeReverseInts", {bytes({1, 2, 3, 4, 5, 6, 7, 8}), 0, 2}, "java/lang/IllegalArgumentException"},
      {"nativeFillIntSequence", {a, 6, 0, 1, 2}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeFillIntSequence", {a, 0, 0, 1, word(-1)}, "java/lang/ArrayIndexOutOfBoundsException"},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(native(f.native, f.args), 0u);
    EXPECT_EQ(raised(), f.exception) << f.native;
  }
  // The refused calls left the array as the last fill made it.
  EXPECT_EQ(elements(a), (std::vector<int32_t>{0, INT32_MAX - 1, INT32_MAX, INT32_MIN, 10, 7, 4}));
}

// ---- Big-endian packing ----

TEST_F(ArrayNativesTest, PackersConvertBigEndian) {
  uint32_t source = ints({0x01020304, -2});
  uint32_t out = bytes(std::vector<uint8_t>(10, 0xAA));
  // The arguments are the ints, offset, count, bytes and byte offset. Two ints fill bytes 1..8,
  // most significant byte first, so -2 becomes FF FF FF FE. The 0xAA bytes on both sides are
  // untouched.
  EXPECT_EQ(native("nativeIntsToBytesUnchecked", {source, 0, 2, out, 1}), 1u);
  EXPECT_EQ(elements<uint8_t>(out), (std::vector<uint8_t>{0xAA, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0xAA}));

  uint32_t in = bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE});
  uint32_t back = ints({0, 0, 0});
  // Six bytes make two ints; the second takes its low bytes from the byte
  // after the range and, where the array has ended, zero.
  EXPECT_EQ(native("nativeBytesToIntsUnchecked", {in, 1, 6, back, 1}), 1u);
  // Bytes 1..6 are 34 56 78 9A BC DE. The first int is 0x3456789A; the second is BC DE, followed
  // by two zeros because index 7 is past the end.
  EXPECT_EQ(elements(back), (std::vector<int32_t>{0, 0x3456789A, minus(0xBCDE0000)}));
  EXPECT_EQ(native("nativeBytesToIntsUnchecked", {in, 0, 5, back, 0}), 1u);
  // Bytes 0..4 give 0x12345678 and then 9A. The second int's low bytes come from BC and DE after
  // the range and one zero, giving 0x9ABCDE00. Element 2 keeps its earlier value.
  EXPECT_EQ(elements(back), (std::vector<int32_t>{0x12345678, minus(0x9ABCDE00), minus(0xBCDE0000)}));
  // An empty range succeeds even with a null destination.
  EXPECT_EQ(native("nativeBytesToIntsUnchecked", {in, 0, 0, 0, 0}), 1u);

  // The bytes are shifted in and only the low 32 bits are kept. 12 34 56 78 9A gives 0x3456789A,
  // and two bytes give 0xBCDE.
  EXPECT_EQ(native("nativeBytesToInt", {in, 0, 5}), 0x3456789Au);
  EXPECT_EQ(native("nativeBytesToInt", {in, 5, 2}), 0xBCDEu);
  EXPECT_EQ(native("nativeBytesToInt", {in, 7, 0}), 0u);
  EXPECT_EQ(raised(), "");
}

// The packers check both of their ranges before they read or write
// anything, so a range beyond either array changes nothing.
TEST_F(ArrayNativesTest, PackersReadAndWriteNothingOutsideTheirArrays) {
  uint32_t four = ints({1, 2, 3, 4});
  uint32_t eight = bytes(std::vector<uint8_t>(8, 0xAA));
  const struct {
    const char* native;
    std::vector<uint32_t> args;
    const char* exception;
  } cases[] = {
      {"nativeIntsToBytesUnchecked", {four, 2, 3, eight, 0}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeIntsToBytesUnchecked", {four, 0, 3, eight, 0}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeIntsToBytesUnchecked", {four, 0, 2, eight, 1}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeIntsToBytesUnchecked", {four, 0, word(-1), eight, 0}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeIntsToBytesUnchecked", {four, 0, 1, 0, 0}, "java/lang/NullPointerException"},
      {"nativeBytesToIntsUnchecked", {eight, 4, 5, four, 0}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeBytesToIntsUnchecked", {eight, 0, 8, four, 3}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeBytesToIntsUnchecked", {eight, word(-1), 4, four, 0}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeBytesToIntsUnchecked", {four, 0, 4, four, 0}, "java/lang/IllegalArgumentException"},
      {"nativeBytesToInt", {eight, 6, 3}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeBytesToInt", {0, 0, 1}, "java/lang/NullPointerException"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(native(c.native, c.args), 0u) << c.native;
    EXPECT_EQ(raised(), c.exception) << c.native << " " << minus(c.args[1]) << " " << minus(c.args[2]);
  }
  EXPECT_EQ(elements(four), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(elements<uint8_t>(eight), std::vector<uint8_t>(8, 0xAA));
}

// ---- Objects ----

// Object.clone copies the fields, but the collector's flags on the class
// word belong to the original: a copy that claimed to be tracked or
// already considered would be treated wrongly by the next collection.
TEST_F(ArrayNativesTest, CloneCopiesTheBodyButNeitherCollectorFlag) {
  uint32_t point = instance("test/Point");
  field(point, 1) = 42;
  // Field 2 refers to the object itself. The copy must hold that same reference, because clone
  // copies shallowly.
  field(point, 2) = point;
  uint32_t classWord = field(point, 0);
  field(point, 0) |= kBodyConsidered | kBodyWeaklyTracked;
  uint32_t copy = call("copyOf", "(Ltest/Point;)Ljava/lang/Object;", {point});
  ASSERT_EQ(raised(), "");
  ASSERT_NE(copy, point);
  // The copy's class word has neither flag, while the original keeps both.
  EXPECT_EQ(field(copy, 0), classWord);
  EXPECT_EQ(field(copy, 1), 42u);
  EXPECT_EQ(field(copy, 2), point);
  EXPECT_EQ(field(point, 0), classWord | kBodyConsidered | kBodyWeaklyTracked);

  uint32_t original = array<int64_t>(kTypeLong, {1, -1});
  field(original, 0) |= kBodyWeaklyTracked;
  uint32_t arrayCopy = native("nativeObjectClone", {original});
  // Word 0 of the copied long array is 0; the weak-tracking flag set on the original is not
  // carried over.
  EXPECT_EQ(field(arrayCopy, 0), 0u);
  EXPECT_EQ(arrayHeader(objectBody(arrayCopy))->typeCode, kTypeLong);
  EXPECT_EQ(elements<int64_t>(arrayCopy), (std::vector<int64_t>{1, -1}));
  native("nativeObjectClone", {0});
  EXPECT_EQ(raised(), "java/lang/NullPointerException");
}

TEST_F(ArrayNativesTest, IdentityHashesAndLibraryNamesThroughSystem) {
  uint32_t object = instance("test/Node");
  // Here the identity hash is the object's handle itself, and null gives 0.
  EXPECT_EQ(call("identity", "(Ljava/lang/Object;)I", {object}), object);
  EXPECT_EQ(call("identity", "(Ljava/lang/Object;)I", {0}), 0u);
  uint32_t mapped = call("mapped", "(Ljava/lang/String;)Ljava/lang/String;", {newStringFromBytes("zip", 3)});
  EXPECT_EQ(narrowStringCopy(mapped), "zip.dll");
  call("mapped", "(Ljava/lang/String;)Ljava/lang/String;", {0});
  EXPECT_EQ(raised(), "java/lang/NullPointerException");
  // The message names the file looked for, then each attempt: a bare name
  // is looked for in the current directory only, never in the system's
  // library directories, where libc.so.6 would be found.
  const struct {
    const char* method;
    const char* name;
    std::string message;
  } loads[] = {
      {"load", "zip", "Library not found: zip.dll\nNot found: ./zip.dll\nThe specified module could not be found.\n"},
      {"loadFile", "libc.so.6", "Library not found: libc.so.6\nNot found: ./libc.so.6\n"},
      {"loadFile", "/lib/z.so", "Library not found: /lib/z.so\nNot found: /lib/z.so\n"},
  };
  for (const auto& load : loads) {
    SCOPED_TRACE(load.name);
    call(load.method, "(Ljava/lang/String;)V", {newStringFromBytes(load.name, static_cast<int32_t>(std::strlen(load.name)))});
    // Only the start of the failure message is compared, so whatever follows the expected lines
    // does not matter.
    EXPECT_EQ(pendingFailure().message.substr(0, load.message.size()), load.message);
    EXPECT_EQ(raised(), "java/lang/UnsatisfiedLinkError");
  }
}

// ---- Int and byte vectors ----

TEST_F(ArrayNativesTest, VarIntsTakeOneToFiveBytesByRange) {
  const struct {
    int32_t value;
    std::vector<uint8_t> form;
  } cases[] = {
      {0, {0x00}},
      {63, {0x3F}},
      {64, {0x40, 0x40}},
      {0x3FFF, {0x7F, 0xFF}},
      {0x4000, {0x80, 0x40, 0x00}},
      {0x3FFFFF, {0xBF, 0xFF, 0xFF}},
      {0x400000, {0xC0, 0x40, 0x00, 0x00}},
      {0x1FFFFFFF, {0xDF, 0xFF, 0xFF, 0xFF}},
      {0x20000000, {0xE0, 0x20, 0x00, 0x00, 0x00}},
      {-1, {0xFF}},
      {-2, {0xE0, 0xFF, 0xFF, 0xFF, 0xFE}},
      {INT32_MIN, {0xE0, 0x80, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    uint32_t values = vector("test/IntVector", ints({c.value}), 1);
    uint32_t out = vector("test/ByteVector", 0, 0);
    ASSERT_EQ(native("nativeEncodeVarInts", {values, out}), 1u);
    // The written bytes begin with the varint count of values, here 1.
    std::vector<uint8_t> form = {0x01};  // the count
    form.insert(form.end(), c.form.begin(), c.form.end());
    std::vector<uint8_t> written = elements<uint8_t>(field(out, 1));
    written.resize(field(out, 2));
    EXPECT_EQ(written, form) << c.value;
    // And back, through a source of the written length.
    uint32_t source = instance("test/Source");
    field(source, 1) = field(out, 1);
    field(source, 2) = field(out, 2);
    // The vector starts with two 7s in use. After decoding it holds only the value, so the decoded
    // list replaces the old contents.
    uint32_t back = vector("test/IntVector", ints({7, 7}), 2);
    EXPECT_EQ(native("nativeApplyVarIntEdits", {source, back}), 1u);
    EXPECT_EQ(used(back), std::vector<int32_t>{c.value});
  }
}

TEST_F(ArrayNativesTest, VarIntEditsInsertSetRemoveAndMoveOnlyWithinTheVector) {
  // Each source holds the count 3, the values 10 20 30, then the edits.
  const struct {
    std::vector<uint8_t> edits;
    std::vector<int32_t> after;
    uint32_t result;
  } cases[] = {
      {{}, {10, 20, 30}, 1},
      {{0xFF, 1, 15}, {10, 15, 20, 30}, 1},  // insert at 1
      {{0xFF, 3, 40}, {10, 20, 30, 40}, 1},  // insert at the end
      {{0xFF, 4, 40}, {10, 20, 30}, 1},      // beyond the end: nothing
      {{1, 1, 0x40, 99}, {10, 99, 30}, 1},   // set
      {{3, 3, 1}, {10, 20, 30}, 1},          // set beyond the used ones: nothing
      {{0, 2, 5}, {20, 30, 5}, 1},           // move: remove 0, insert at 2
      {{2, 0xFF, 0}, {10, 20}, 1},           // remove only
      {{7, 0, 5}, {5, 10, 20, 30}, 1},       // nothing to remove, insert at 0
      {{0, 3, 5}, {20, 30}, 1},              // after the removal 3 is beyond the end
      {{0xFF, 1}, {10, 20, 30}, 0},          // the source ends inside an edit
      {{0xFF, 1, 0x40}, {10, 20, 30}, 0},    // and inside a number
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> form = {3, 10, 20, 30};
    form.insert(form.end(), c.edits.begin(), c.edits.end());
    uint32_t source = instance("test/Source");
    field(source, 1) = bytes(form);
    field(source, 2) = word(static_cast<int32_t>(form.size()));
    // A step of 2 is below any growth these edits need, so the vector grows by what is needed.
    uint32_t target = vector("test/IntVector", 0, 0, 2);
    EXPECT_EQ(native("nativeApplyVarIntEdits", {source, target}), c.result) << testing::PrintToString(c.edits);
    EXPECT_EQ(used(target), c.after) << testing::PrintToString(c.edits);
  }
  // A count beyond the bytes that follow it.
  uint32_t source = instance("test/Source");
  // 0x7F 0xFF is the two-byte form of 0x3FFF, far more values than the two bytes after it hold.
  // The result is 0, without an exception.
  field(source, 1) = bytes({0x7F, 0xFF, 1, 2});
  field(source, 2) = 4;
  uint32_t target = vector("test/IntVector", 0, 0);
  EXPECT_EQ(native("nativeApplyVarIntEdits", {source, target}), 0u);
  EXPECT_EQ(raised(), "");
}

TEST_F(ArrayNativesTest, AGrowingVectorTakesItsStepOrDoublesWithoutOne) {
  const struct {
    int32_t length, used, step;
    int32_t added;  // bytes the encoding of one value 0x4000 appends: 1 + 3
    int32_t grownLength;
  } cases[] = {
      {10, 2, 0, 4, 10},                             // room enough
      {3, 3, 0, 4, 7},                               // no step: used + max(used + 1, n)
      {3, 3, -5, 4, 7},  {3, 3, 2, 4, 7},            // a step below n: n
      {3, 3, 50, 4, 53}, {0, 0, 200000, 4, 100000},  // the step is taken as 100000 at most
  };
  for (const auto& c : cases) {
    uint32_t out = vector("test/ByteVector", bytes(std::vector<uint8_t>(c.length, 9)), c.used, c.step);
    ASSERT_EQ(native("nativeEncodeVarInts", {vector("test/IntVector", ints({0x4000}), 1), out}), 1u);
    EXPECT_EQ(arrayHeader(objectBody(field(out, 1)))->length, c.grownLength) << c.length << " " << c.step;
    EXPECT_EQ(minus(field(out, 2)), c.used + c.added);
    std::vector<uint8_t> kept = elements<uint8_t>(field(out, 1));
    // The used bytes survive the growth unchanged.
    EXPECT_EQ(std::vector<uint8_t>(kept.begin(), kept.begin() + c.used), std::vector<uint8_t>(c.used, 9));
  }
}

TEST_F(ArrayNativesTest, MalformedVectorsRaiseAndStayUnchanged) {
  uint32_t three = ints({1, 2, 3});
  const struct {
    uint32_t vector;
    const char* exception;
  } cases[] = {
      {0, "java/lang/NullPointerException"},
      {vector("test/IntVector", three, 4), "java/lang/IllegalArgumentException"},  // used beyond the array
      {vector("test/IntVector", three, -1), "java/lang/IllegalArgumentException"},
      {vector("test/IntVector", bytes({1}), 1), "java/lang/IllegalArgumentException"},  // not an int array
      {instance("test/Source"), "java/lang/IllegalArgumentException"},                  // two fields only
      {three, "java/lang/IllegalArgumentException"},
  };
  for (const auto& c : cases) {
    native("nativeIntVectorIndexOf", {c.vector, 1});
    EXPECT_EQ(raised(), c.exception);
    native("nativeEncodeVarInts", {c.vector, vector("test/ByteVector", 0, 0)});
    EXPECT_EQ(raised(), c.exception);
    native("nativeIntsToRanges", {three, 3, c.vector});
    EXPECT_EQ(raised(), c.exception);
  }
  // None of the refusals wrote into the source array.
  EXPECT_EQ(elements(three), (std::vector<int32_t>{1, 2, 3}));
  // The byte source: a length beyond its array.
  uint32_t source = instance("test/Source");
  // The length 3 exceeds the two bytes, so this is refused with an exception, not read as a short
  // source.
  field(source, 1) = bytes({1, 5});
  field(source, 2) = 3;
  EXPECT_EQ(native("nativeApplyVarIntEdits", {source, vector("test/IntVector", 0, 0)}), 0u);
  EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
}

// The vector natives write an array into field 1 and counts into field 2:
// only an object whose class declares them so is a vector.
TEST_F(ArrayNativesTest, ObjectsWhoseFieldsAreTypedOtherwiseAreNoVectors) {
  uint32_t planted = instance("test/Planted");
  uint32_t source = instance("test/Planted");
  // A second round shows the first left every field at 0, so the refusals wrote nothing into the
  // object.
  for (int round = 0; round < 2; ++round) {
    native("nativeIntsToRanges", {ints({1, 5, 9}), 3, planted});
    EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
    native("nativeEncodeVarInts", {vector("test/IntVector", ints({1, 2}), 2), planted});
    EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
    native("nativeApplyVarIntEdits", {source, vector("test/IntVector", 0, 0)});
    EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
    native("nativeIntVectorIndexOf", {planted, 0});
    EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
    for (uint32_t n : {1u, 2u, 3u}) EXPECT_EQ(field(planted, n), 0u) << n;
  }
  // A field 1 of type Object holds the int array as well.
  uint32_t general = instance("test/ObjectVector");
  native("nativeIntsToRanges", {ints({1, 2, 7}), 3, general});
  EXPECT_EQ(raised(), "");
  // 1 2 becomes the run (1, 2), and 7 becomes (7, 1). A field declared Object is accepted as the
  // items field.
  EXPECT_EQ(used(general), (std::vector<int32_t>{1, 2, 7, 1}));
}

TEST_F(ArrayNativesTest, IntVectorSearchSeesOnlyTheUsedElements) {
  uint32_t values = vector("test/IntVector", ints({3, 5, 3, 9}), 3);
  // Only the 3 used elements are searched, so the 9 at index 3 is not found.
  EXPECT_EQ(minus(native("nativeIntVectorIndexOf", {values, 3})), 0);
  EXPECT_EQ(minus(native("nativeIntVectorIndexOf", {values, 5})), 1);
  EXPECT_EQ(minus(native("nativeIntVectorIndexOf", {values, 9})), -1);
  // A vector with a null array finds nothing and raises nothing.
  EXPECT_EQ(minus(native("nativeIntVectorIndexOf", {vector("test/IntVector", 0, 0), 0})), -1);
}

TEST_F(ArrayNativesTest, RunsOfSortedValuesBecomeRanges) {
  const struct {
    std::vector<int32_t> sorted;
    int32_t count;
    std::vector<int32_t> ranges;
  } cases[] = {
      {{1, 2, 3, 5, 7, 8}, 6, {1, 3, 5, 1, 7, 2}},
      {{1, 2, 3, 5, 7, 8}, 4, {1, 3, 5, 1}},
      {{4, 4, 5}, 3, {4, 2}},
      {{-2, -1, 0, 2}, 4, {-2, 3, 2, 1}},
      {{INT32_MAX - 1, INT32_MAX}, 2, {INT32_MAX - 1, 2}},
      {{1}, 0, {}},
      {{1}, -1, {}},
  };
  for (const auto& c : cases) {
    uint32_t out = vector("test/IntVector", ints({99}), 1);
    EXPECT_EQ(native("nativeIntsToRanges", {ints(c.sorted), word(c.count), out}), 0u);
    std::vector<int32_t> expected = {99};
    expected.insert(expected.end(), c.ranges.begin(), c.ranges.end());
    EXPECT_EQ(used(out), expected) << testing::PrintToString(c.sorted) << " " << c.count;
  }
  EXPECT_EQ(raised(), "");
  // A count of 3 on two ints raises ArrayIndexOutOfBoundsException.
  native("nativeIntsToRanges", {ints({1, 2}), 3, vector("test/IntVector", 0, 0)});
  EXPECT_EQ(raised(), "java/lang/ArrayIndexOutOfBoundsException");
}

TEST_F(ArrayNativesTest, IndexesAreRenumberedAfterAListEdit) {
  const struct {
    const char* edit;
    std::vector<int32_t> before;
    int32_t count, from, to;
    std::vector<int32_t> after;
    int32_t result;
  } cases[] = {
      {"insert at 2", {0, 1, 2, 3}, 4, -1, 2, {0, 1, 3, 4}, -1},
      {"remove 1", {0, 1, 2, 1, 3}, 5, 1, -1, {0, 1, 1, 1, 2}, 3},
      {"remove an absent one", {0, 2}, 2, 1, -1, {0, 1}, -1},
      {"move 3 down to 1", {0, 1, 2, 3, 4}, 5, 3, 1, {0, 2, 3, 1, 4}, -1},
      {"move 0 up to 2", {0, 1, 2, 3}, 4, 0, 2, {2, 0, 1, 3}, -1},
      {"move in place", {0, 1, 2}, 3, 1, 1, {0, 1, 2}, -1},
      {"only the first count", {0, 1, 2, 3}, 2, -1, 0, {1, 2, 2, 3}, -1},
      {"insert wraps as Java's int", {INT32_MAX}, 1, -1, 0, {INT32_MIN}, -1},
  };
  for (const auto& c : cases) {
    uint32_t values = ints(c.before);
    EXPECT_EQ(minus(native("nativeRenumberIndexes", {values, word(c.count), word(c.from), word(c.to)})), c.result)
        << c.edit;
    EXPECT_EQ(elements(values), c.after) << c.edit;
  }
  // A count of 2 on one int raises ArrayIndexOutOfBoundsException.
  native("nativeRenumberIndexes", {ints({1}), 2, 0, 1});
  EXPECT_EQ(raised(), "java/lang/ArrayIndexOutOfBoundsException");
}

// ---- Linked objects ----

class LinkedNodesTest : public ArrayNativesTest {
 protected:
  void SetUp() override {
    ArrayNativesTest::SetUp();
    // Each test gets three chained nodes and one node, loose_, that no link reaches.
    for (uint32_t* node : {&a_, &b_, &c_, &loose_}) *node = instance("test/Node");
    field(a_, 1) = b_;  // a -> b -> c along the first field
    field(b_, 1) = c_;
    field(c_, 2) = b_;  // c -> b -> a along the second
    field(b_, 2) = a_;
  }

  // The walk takes n steps along field 1; a negative n goes to the last object.
  uint32_t first(uint32_t node, int32_t n) { return native("nativeFollowFirstLink", {node, word(n)}); }
  uint32_t second(uint32_t node, int32_t n) { return native("nativeFollowSecondLink", {node, word(n)}); }
  // The count covers the objects from the start up to and including the target, or to the chain's
  // end when the target is not on it.
  uint32_t count(uint32_t from, uint32_t to) { return native("nativeCountLinks", {from, to}); }

  uint32_t a_ = 0, b_ = 0, c_ = 0, loose_ = 0;
};

TEST_F(LinkedNodesTest, WalksFollowTheirFieldToTheNthOrLastObject) {
  EXPECT_EQ(first(a_, 0), a_);
  EXPECT_EQ(first(a_, 2), c_);
  EXPECT_EQ(first(a_, 3), 0u);  // the chain ends first
  EXPECT_EQ(first(a_, -1), c_);
  EXPECT_EQ(first(0, 1), 0u);
  EXPECT_EQ(second(c_, 2), a_);
  EXPECT_EQ(second(c_, -5), a_);
  EXPECT_EQ(second(c_, 3), c_);  // the chain ends first: the start
  EXPECT_EQ(second(0, 1), 0u);
  EXPECT_EQ(count(a_, c_), 3u);
  EXPECT_EQ(count(a_, b_), 2u);
  EXPECT_EQ(count(a_, a_), 1u);
  EXPECT_EQ(count(a_, loose_), 3u);  // not on the chain: to its end
  EXPECT_EQ(count(a_, 0), 3u);
  EXPECT_EQ(count(0, c_), 1u);
  EXPECT_EQ(count(0, 0), 0u);
}

// A cycle has no last object and no end: the walks stop once they have
// taken more steps than there are live objects.
TEST_F(LinkedNodesTest, WalksAlongACycleEnd) {
  // These two links close both chains into the cycle a, b, c.
  field(c_, 1) = a_;
  field(a_, 2) = c_;
  // The live object count caps how many steps a walk takes.
  uint32_t live = heap().handleCount - heap().freeCount;
  EXPECT_EQ(first(a_, -1), 0u);
  // Four steps from a go a, b, c, a, and end at b.
  EXPECT_EQ(first(a_, 4), b_);
  EXPECT_EQ(first(a_, static_cast<int32_t>(live) + 1), 0u);
  EXPECT_EQ(second(c_, -1), c_);
  EXPECT_EQ(count(a_, c_), 3u);
  // loose_ is never met, so the count runs until the cap of live objects.
  EXPECT_EQ(count(a_, loose_), live);
}

// ---- Record offsets ----

class RecordScanTest : public ArrayNativesTest {
 protected:
  void TearDown() override {
    // Only a peer still registered is released; the zero-length test releases its own.
    if (peer_ != 0) peerTable().release(peer_, PeerKind::kStream);
    ArrayNativesTest::TearDown();
  }

  // A holder whose stream object's peer reads the bytes.
  uint32_t holder(const std::vector<uint8_t>& data) {
    data_ = data;
    // The stream is made over data_'s bytes and registered as a stream peer. Its id goes into the
    // stream object's field 1, and the holder's field 1 refers to that stream object.
    peer_ = peerTable().add(new MemoryStream(data_.data(), static_cast<int32_t>(data_.size())), PeerKind::kStream);
    uint32_t stream = instance("test/StreamObject");
    field(stream, 1) = peer_;
    uint32_t object = instance("test/Holder");
    field(object, 1) = stream;
    return object;
  }

  // Records at 0 ('0', 2 units), 32 ('x', 1 unit) and 48 ('0', 1 unit),
  // then the end marker at 64.
  static std::vector<uint8_t> threeRecords() {
    std::vector<uint8_t> data(68, 0xEE);
    const uint8_t headers[][4] = {{'0', 0, 0, 2}, {'x', 0, 0, 1}, {'0', 0, 0, 1}, {0, 0, 0, 0}};
    // Headers go to byte 0, then 16 * (i + 1): 32, 48 and 64. The fourth byte counts 16-byte
    // units, so 2 units at 0 reach 32.
    for (int i = 0; i < 4; ++i) std::memcpy(&data[i == 0 ? 0 : 16 * (i + 1)], headers[i], 4);
    return data;
  }

  uint32_t scan(uint32_t object, int32_t start, uint32_t out, int32_t offset) {
    // The arguments are the holder, the start byte, the int array and the first index to fill. The
    // result is the number of offsets stored, or -1.
    return native("nativeScanRecordOffsets", {object, word(start), out, word(offset)});
  }

  std::vector<uint8_t> data_;
  uint32_t peer_ = 0;
};

TEST_F(RecordScanTest, StoresTheOffsetsOfRecordsMarkedZeroUntilTheEndOrAFullArray) {
  uint32_t object = holder(threeRecords());
  uint32_t out = ints({-1, -1, -1, -1});
  // Offsets are stored in 16-byte units: the '0' records at 0 and 48 give 0 and 3. The 'x' record
  // is skipped.
  EXPECT_EQ(scan(object, 0, out, 1), 2u);
  EXPECT_EQ(elements(out), (std::vector<int32_t>{-1, 0, 3, -1}));
  // Starting at byte 32 skips the first record, so only 3 is stored, into index 0.
  EXPECT_EQ(scan(object, 32, out, 0), 1u);
  EXPECT_EQ(elements(out), (std::vector<int32_t>{3, 0, 3, -1}));
  // From index 3 of a four-int array, one offset fits and the scan stops at the full array.
  EXPECT_EQ(scan(object, 0, out, 3), 1u);  // room for one
  EXPECT_EQ(scan(object, 0, out, 4), 0u);  // no room
  EXPECT_EQ(raised(), "");
}

TEST_F(RecordScanTest, AMissingStreamOrAHeaderCutShortGivesMinusOne) {
  uint32_t out = ints({0, 0});
  // One record of one unit, then a single byte where the next 4-byte header should start.
  std::vector<uint8_t> cut = {'0', 0, 0, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0};
  uint32_t object = holder(cut);
  EXPECT_EQ(minus(scan(object, 0, out, 0)), -1);
  // A negative start, a holder without a stream, a null holder, and a peer id the table never
  // issued all give -1 without an exception.
  EXPECT_EQ(minus(scan(object, -16, out, 0)), -1);
  EXPECT_EQ(minus(scan(instance("test/Holder"), 0, out, 0)), -1);
  EXPECT_EQ(minus(scan(0, 0, out, 0)), -1);
  uint32_t released = instance("test/StreamObject");
  field(released, 1) = 12345;  // an id the table never gave out
  uint32_t forged = instance("test/Holder");
  field(forged, 1) = released;
  EXPECT_EQ(minus(scan(forged, 0, out, 0)), -1);
  // Index 3 past a two-int array raises an exception, whereas index 4 on four ints above returned
  // 0.
  scan(object, 0, out, 3);
  EXPECT_EQ(raised(), "java/lang/ArrayIndexOutOfBoundsException");
  scan(object, 0, 0, 0);
  EXPECT_EQ(raised(), "java/lang/NullPointerException");
}

// A record of length 0 would be read again and again at one position: the
// scan ends there, whatever its first byte.
TEST_F(RecordScanTest, ARecordOfLengthZeroEndsTheScan) {
  for (uint8_t mark : {uint8_t{'0'}, uint8_t{'x'}}) {
    std::vector<uint8_t> data = threeRecords();
    // The record at 32 gets a unit count of 0 and either mark; only the first record's offset is
    // stored.
    data[32] = mark;
    data[35] = 0;
    uint32_t object = holder(data);
    uint32_t out = ints({-1, -1, -1});
    EXPECT_EQ(scan(object, 0, out, 0), 1u) << mark;
    EXPECT_EQ(elements(out), (std::vector<int32_t>{0, -1, -1})) << mark;
    // Each round registers a new peer, so this round's peer is released here and peer_ is cleared
    // so TearDown does not release it twice.
    peerTable().release(peer_, PeerKind::kStream);
    peer_ = 0;
  }
}

// ---- Collections while the natives allocate ----

// The vector natives grow their vectors, and System.mapLibraryName makes a
// String: with a collection before every allocation, which moves the
// objects they work on, anything they held where the collector does not
// look, or any body address they kept, would be lost.
TEST_F(ArrayNativesTest, NativesThatAllocateKeepTheirObjectsAcrossCollections) {
  installCollector();
  // With this set, every allocation in the natives and the Java code collects first, moving every
  // unreferenced object.
  heap().collectOnEveryAllocation = true;
  std::vector<int32_t> values = {-2, 1, 2, 3, 70, 71, 0x4000, 0x4001};
  // The runs of the values come after them.
  std::vector<int32_t> expected = values;
  // The runs of -2 1 2 3 70 71 0x4000 0x4001 are (-2, 1), (1, 3), (70, 2) and (0x4000, 2).
  for (int32_t v : {-2, 1, 1, 3, 70, 2, 0x4000, 2}) expected.push_back(v);
  for (int round = 0; round < 3; ++round) {
    // The argument is a root once it is on the word stack; until then the
    // test holds it.
    uint32_t input = ints(values);
    // Pushed as a native root so the collection before the first allocation in the call cannot
    // lose the input.
    ASSERT_TRUE(pushNativeRoot(input));
    uint32_t result = call("roundTrip", "([I)[I", {input});
    // The root is popped once the call has put the argument on the word stack.
    popNativeRoot();
    ASSERT_EQ(raised(), "");
    EXPECT_EQ(elements(result), expected);
    uint32_t mapped = call("mappedJoined", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                           {internUtf8String(view("li")), internUtf8String(view("b"))});
    EXPECT_EQ(narrowStringCopy(mapped), "lib.dll");
  }
  // The collector is switched back off before the heap is checked.
  heap().collectOnEveryAllocation = false;
  // After three rounds under constant collection, the heap's structure must still be consistent.
  EXPECT_TRUE(heapConsistent());
}

}  // namespace
}  // namespace ixo
