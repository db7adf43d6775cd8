/*
 * Tests the native access toolkit that natives use to reach heap data: range checks on arrays,
 * field lookup by name and by slot, peers kept in a table behind an id field, String conversion to
 * platform text, wrapper objects carrying a typed value, growable character buffers, held global
 * references, socket address objects, and raising exceptions. Each test runs on its own fresh heap
 * with a few classes defined by hand. The checks rely on the layout the code shows: instance
 * fields take body words from 1 in declaration order, and array elements begin 16 bytes into the
 * body. A refused call must leave a pending exception of a named class, which loops clear before
 * each case.
 */
#include "vm/heap/native_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "../class_loading_fixture.h"
#include "vm/base/word_orders.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/start/program_entry.h"

namespace ixo {
namespace {

using classtest::ClassWriter;

// Each test gets a heap and native root stack of its own (the process's
// heap state is saved and put back; the launcher's memory set-up is left
// alone, since it marks the process's class area once), with the classes
// the toolkit reads and raises: String, Wrapper, a character buffer class,
// a class with a peer field and a subclass with one more field.
class NativeAccessTest : public classtest::ClassLoadingTest {
 protected:
  void SetUp() override {
    ClassLoadingTest::SetUp();
    // The process heap is copied out and replaced with an empty Heap, so initHeap and the class
    // definitions below touch only this test's state. TearDown restores the copy.
    savedHeap_ = heap();
    heap() = Heap{};
    ASSERT_TRUE(heap().nativeRoots.setUp(4096));
    ASSERT_TRUE(initHeap(256 * 1024, 1024 * 1024));
    defineCoreClasses();
    for (const char* name : {"java/lang/VirtualMachineError", "java/lang/NegativeArraySizeException",
                             "java/lang/OutOfMemoryError", "java/lang/NullPointerException",
                             "java/lang/ArrayIndexOutOfBoundsException", "java/lang/UnsatisfiedLinkError",
                             "java/lang/IllegalArgumentException"}) {
      ASSERT_NE(defineEmpty(name, "java/lang/Throwable"), nullptr) << name;
    }
    // String's value field is word 1 of its body, a char array.
    heap().stringClass = defineWithFields("java/lang/String", {{"value", "[C"}});
    // Wrapper layout as the tests use it: the type letter in word 1, the object in word 2, the
    // long in words 3-4 and the double in words 5-6.
    wrapperClass_ = defineWithFields("ixo/sys/Wrapper", {{"type", "C"}, {"value", "Ljava/lang/Object;"},
                                                         {"longValue", "J"}, {"doubleValue", "D"}});
    // Builder matches a character buffer: the char array in word 1 and the used count in word 2.
    builderClass_ = defineWithFields("test/Builder", {{"value", "[C"}, {"count", "I"}});
    peerClass_ = defineWithFields("test/Peer", {{"peer", "I"}});
    // Child inherits peer in word 1, adds extra in word 2, and has a static field with no slot in
    // the object.
    ClassWriter child("test/Child", "test/Peer");
    child.addField(0, "extra", "I");
    child.addField(kAccStatic, "shared", "I");
    childClass_ = define("test/Child", child.bytes());
    ASSERT_NE(childClass_, nullptr);
  }

  void TearDown() override {
    // Peers and hooks are dropped before the heap is released. That way the table holds no ids
    // into a freed heap, and no hold hook set by one test reaches the next.
    peerTable().releaseAll();
    heldObjectHooks() = HeldObjectHooks{};
    releaseHeap();
    heap().nativeRoots.release();
    heap() = savedHeap_;
    ClassLoadingTest::TearDown();
  }

  using Fields = std::initializer_list<std::pair<const char*, const char*>>;
  ClassRecord* defineWithFields(const std::string& name, Fields fields) {
    ClassWriter writer(name);
    for (const auto& [field, descriptor] : fields) writer.addField(0, field, descriptor);
    ClassRecord* record = define(name, writer.bytes());
    EXPECT_NE(record, nullptr) << name;
    return record;
  }

  static uint32_t string(const std::u16string& text) {
    return newString(static_cast<int32_t>(text.size()), nullptr, text.data());
  }
  static std::u16string text(WideView view) { return std::u16string(view.text, static_cast<size_t>(view.length)); }
  static uint32_t* body(uint32_t handle) { return objectBody(handle); }

  ClassRecord* wrapperClass_ = nullptr;
  ClassRecord* builderClass_ = nullptr;
  ClassRecord* peerClass_ = nullptr;
  ClassRecord* childClass_ = nullptr;

 private:
  Heap savedHeap_;
};

// ---- Array ranges ----

TEST_F(NativeAccessTest, RangeChecksCatchEveryEndOutsideTheArrayIn64Bits) {
  // An int array of 10 elements. Offset plus count must stay within 0..10, with both non-negative:
  // {10, 0} passes as an empty range at the end, but {11, 0} fails. {INT32_MAX, 1} sums to 2^31,
  // which only a 64-bit sum sees as past the end.
  uint32_t array = newArray(kTypeInt, 10);
  struct Case {
    int32_t offset;
    int32_t count;
    bool passes;
  };
  const Case cases[] = {
      {0, 10, true},         {10, 0, true},  {0, 0, true},   {9, 1, true},        {-1, 1, false},
      {0, 11, false},        {10, 1, false}, {11, 0, false}, {1, -1, false},      {10, -1, false},
      {INT32_MAX, 1, false}, {5, INT32_MAX, false},          {INT32_MAX, INT32_MAX, false},
  };
  for (const Case& c : cases) {
    clearPendingException();
    EXPECT_EQ(ArrayRange(array, c.offset, c.count).check(kTypeInt), c.passes) << c.offset << "+" << c.count;
    if (!c.passes) expectPending("java/lang/ArrayIndexOutOfBoundsException", "");
  }
  // The null handle, a String object and a handle past the heap are all refused as no array, with
  // NullPointerException.
  for (uint32_t notAnArray : {0u, string(u"ab"), 0xFFFFFFF0u}) {
    clearPendingException();
    EXPECT_FALSE(ArrayRange(notAnArray, 0, 0).check(kTypeInt)) << notAnArray;
    expectPending("java/lang/NullPointerException", "");
  }
  // A range counts elements of the type the native works on: an array of
  // another type, wider or narrower, is refused before its range.
  for (uint32_t typeCode : {kTypeByte, kTypeLong, kTypeObject}) {
    clearPendingException();
    EXPECT_FALSE(ArrayRange(array, 0, 1).check(typeCode)) << typeCode;
    expectPending("java/lang/IllegalArgumentException", "");
  }
}

TEST_F(NativeAccessTest, AWholeRangeCoversTheArrayAndNoArrayIsEmpty) {
  uint32_t array = newArray(kTypeByte, 7);
  // A range built from the handle alone covers every element.
  ArrayRange whole(array);
  EXPECT_EQ(whole.offset, 0);
  EXPECT_EQ(whole.count, 7);
  // Element data begins 16 bytes, or four words, into the array's body.
  EXPECT_EQ(whole.data<uint8_t>(), reinterpret_cast<uint8_t*>(body(array)) + 16);
  // The null handle gives an empty range with no data pointer rather than a failure.
  ArrayRange none(0);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.data(), nullptr);
}

// ---- Fields and peers ----

TEST_F(NativeAccessTest, FieldsAreFoundByNameUpTheSuperclasses) {
  // fieldAddressByName searches the class and then its superclasses, so the inherited peer is
  // found in word 1.
  uint32_t child = newInstance(childClass_);
  ObjectRef ref(child);
  EXPECT_EQ(ref.classOf(), childClass_);
  EXPECT_EQ(ref.fieldAddressByName("peer"), body(child) + 1) << "inherited field";
  EXPECT_EQ(ref.fieldAddressByName("extra"), body(child) + 2);
  EXPECT_EQ(ref.fieldAddressByName("missing"), nullptr);
  const FieldRecord* shared = findFieldByName(childClass_, "shared", nullptr);
  ASSERT_NE(shared, nullptr);
  // A static field resolves to its class's storage, not to a word of the object.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(ref.fieldAddressByName("shared")), shared->staticStorage);
  EXPECT_EQ(fieldAddress(shared, 0), reinterpret_cast<uint32_t*>(shared->staticStorage)) << "statics need no object";

  // fieldAddress checks that the object's class has the field. A Peer lacks Child's word 2, and a
  // Wrapper has a word 2 but not Builder's count, so both give null.
  const FieldRecord* extra = findFieldByName(childClass_, "extra", nullptr);
  uint32_t parent = newInstance(peerClass_);
  EXPECT_EQ(fieldAddress(extra, parent), nullptr) << "a slot beyond the object's own";
  const FieldRecord* count = findFieldByName(builderClass_, "count", nullptr);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(fieldAddress(count, newInstance(wrapperClass_)), nullptr) << "another class's object with the slot";
  // An int array, the null handle and a bogus handle have no class fields, so all three lookups
  // give null.
  for (uint32_t handle : {0u, newArray(kTypeInt, 4), 0x7FFFFFFFu}) {
    EXPECT_EQ(ObjectRef(handle).classOf(), nullptr) << handle;
    EXPECT_EQ(ObjectRef(handle).fieldAddressByName("peer"), nullptr) << handle;
    EXPECT_EQ(fieldAddress(extra, handle), nullptr) << handle;
  }
}

// Counts destructions through a shared int, so a test can tell when the peer table drops its last
// reference.
class CountedPeer : public RefObject {
 public:
  explicit CountedPeer(int& destroyed) : destroyed_(destroyed) {}
  ~CountedPeer() override { ++destroyed_; }

 private:
  int& destroyed_;
};

TEST_F(NativeAccessTest, PeersAreReadThroughTheTableWithTheirKind) {
  int destroyed = 0;
  ObjectRef holder(newInstance(peerClass_));
  auto* peer = new CountedPeer(destroyed);
  ASSERT_TRUE(holder.attachPeer(peer, PeerKind::kStream));
  // The peer field, word 1, holds a nonzero table id, not the peer's address.
  uint32_t id = body(holder.handle)[1];
  EXPECT_NE(id, 0u);
  EXPECT_EQ(holder.peerAs<CountedPeer>(PeerKind::kStream), peer);
  // The table matches on both id and kind, so the right id with the wrong kind finds nothing and
  // releases nothing.
  EXPECT_EQ(holder.peer(PeerKind::kSocket), nullptr) << "wrong kind";
  EXPECT_FALSE(holder.releasePeer(PeerKind::kSocket));

  // A field the language side changed reads as no peer.
  for (uint32_t forged : {0u, id + 1, id ^ 0x00100000u, 0xFFFFFFFFu}) {
    body(holder.handle)[1] = forged;
    EXPECT_EQ(holder.peer(PeerKind::kStream), nullptr) << forged;
    EXPECT_FALSE(holder.releasePeer(PeerKind::kStream)) << forged;
  }
  body(holder.handle)[1] = id;

  // Attaching to a holder that already has a peer replaces it and releases the old one at once.
  auto* replacement = new CountedPeer(destroyed);
  ASSERT_TRUE(holder.attachPeer(replacement, PeerKind::kStream));
  EXPECT_EQ(destroyed, 1) << "the peer it replaced is released";
  EXPECT_TRUE(holder.releasePeer(PeerKind::kStream));
  EXPECT_EQ(destroyed, 2);
  // Releasing clears the id field and removes the entry, so the old id no longer resolves.
  EXPECT_EQ(body(holder.handle)[1], 0u);
  EXPECT_EQ(peerTable().find(id, PeerKind::kStream), nullptr);

  // The peer lives on the stack. The refused attaches below must take no reference to it, and its
  // count stays 1.
  CountedPeer kept(destroyed);
  EXPECT_FALSE(ObjectRef(newArray(kTypeInt, 1)).attachPeer(&kept, PeerKind::kStream));
  EXPECT_FALSE(ObjectRef(0).attachPeer(&kept, PeerKind::kStream));
  // A reference in field 1 would hold the id as a handle.
  uint32_t linked = newInstance(defineWithFields("test/Linked", {{"next", "Ltest/Peer;"}}));
  EXPECT_FALSE(ObjectRef(linked).attachPeer(&kept, PeerKind::kStream));
  EXPECT_EQ(body(linked)[1], 0u);
  EXPECT_EQ(kept.count(), 1) << "the caller keeps its reference";
}

// ---- Strings ----

TEST_F(NativeAccessTest, StringsConvertToEveryPlatformForm) {
  // Embedded NUL, a two-byte and a three-byte character check each encoding path.
  uint32_t handle = string(std::u16string(u"a\0\u00e9\u4e2d", 4));
  String* converted = javaStringToString(handle);
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(text(converted->wideView()), std::u16string(u"a\0\u00e9\u4e2d", 4));
  converted->dropRef();

  TextBuffer wide;
  wide.appendWide(u"<", 1);
  EXPECT_TRUE(appendJavaString(wide, handle));
  EXPECT_EQ(text(wide.view()), std::u16string(u"<a\0\u00e9\u4e2d", 5));
  ByteTextBuffer bytes;
  appendJavaString(bytes, handle);
  EXPECT_EQ(std::string(bytes.view().text, static_cast<size_t>(bytes.view().length)),
            "a\xC0\x80\xC3\xA9\xE4\xB8\xAD") << "modified UTF-8";

  JavaStringText copy;
  copy.set(handle);
  // given records whether a String was supplied; setting the null handle clears it and empties the
  // text.
  EXPECT_TRUE(copy.given);
  EXPECT_EQ(copy.view().length, 4);
  copy.set(0);
  EXPECT_FALSE(copy.given);
  EXPECT_EQ(copy.view().length, 0);

  EXPECT_EQ(javaStringToString(0), nullptr);
  EXPECT_FALSE(appendJavaString(wide, 0));
  // Appending the null handle to the byte buffer adds nothing, so its length stays 8.
  appendJavaString(bytes, 0);
  EXPECT_EQ(bytes.view().length, 8);
  EXPECT_EQ(javaStringView(newArray(kTypeChar, 2)).text, nullptr) << "a char array is no String";
  EXPECT_NE(javaStringView(string(u"")).text, nullptr) << "an empty String is a String";
}

TEST_F(NativeAccessTest, StringArraysBecomeVectorsWithoutTheirNulls) {
  uint32_t array = newObjectArray(heap().stringClass, 3);
  // The array is a native root while its Strings are allocated, so it stays live across those
  // allocations.
  ASSERT_TRUE(pushNativeRoot(array));
  uint32_t first = string(u"one");
  arrayElements<uint32_t>(body(array))[0] = first;
  arrayElements<uint32_t>(body(array))[2] = string(u"three");
  popNativeRoot();
  RefVector vector;
  EXPECT_TRUE(javaStringArrayToVector(array, vector));
  // The null in slot 1 is skipped, so three slots give two Strings.
  ASSERT_EQ(vector.length, 2);
  EXPECT_EQ(text(static_cast<String*>(vector.items()[0])->wideView()), u"one");
  EXPECT_EQ(text(static_cast<String*>(vector.items()[1])->wideView()), u"three");
  // A null handle and a primitive array both succeed and add nothing, leaving the two items
  // already there.
  EXPECT_TRUE(javaStringArrayToVector(0, vector));
  EXPECT_TRUE(javaStringArrayToVector(newArray(kTypeInt, 3), vector)) << "not an object array: nothing to add";
  EXPECT_EQ(vector.length, 2);
}

TEST_F(NativeAccessTest, AFilePathIsSetFromAString) {
  NativeFile file;
  EXPECT_TRUE(setFilePathFromJavaString(file, string(u"/tmp/d\u00e9/f.txt")));
  EXPECT_EQ(text(file.path()), u"/tmp/d\u00e9/f.txt");
  // A null handle fails and leaves the earlier path in place.
  EXPECT_FALSE(setFilePathFromJavaString(file, 0));
  EXPECT_EQ(text(file.path()), u"/tmp/d\u00e9/f.txt") << "no String leaves the path";
}

TEST_F(NativeAccessTest, StringsCompareWithUtf8AsTheirDecoderReadsIt) {
  struct Case {
    std::u16string characters;
    std::string bytes;
    bool terminated;
    bool equal;
  };
  // Truncated multibyte sequences and extra trailing bytes are unequal. Bytes 90 and FF, which
  // begin no valid sequence, match the characters of the same value. C0 80 matches NUL.
  const Case cases[] = {
      {u"a\u00e9\u4e2d", "a\xC3\xA9\xE4\xB8\xAD", false, true},
      {u"a\u00e9\u4e2d", "a\xC3\xA9\xE4\xB8\xAD", true, true},
      {u"a\u00e9\u4e2d", "a\xC3\xA9\xE4\xB8\xAD!", false, false},
      {u"a\u00e9\u4e2d", "a\xC3\xA9\xE4\xB8", false, false},
      {u"a\u00e9\u4e2d", "a\xC3\xA9", false, false},
      {u"a\u00e9", "a\xC3", false, false},
      {u"\u0090\u00ff", "\x90\xFF", false, true},
      {std::u16string(u"\0", 1), "\xC0\x80", false, true},
      {u"", "", true, true},
      {u"", "x", false, false},
      {u"ab", "aB", false, false},
  };
  for (const Case& c : cases) {
    // A length of -1 means the byte text is read up to its terminating NUL.
    int32_t length = c.terminated ? -1 : static_cast<int32_t>(c.bytes.size());
    EXPECT_EQ(stringEqualsUtf8(string(c.characters), c.bytes.c_str(), length), c.equal) << c.bytes;
  }
  // The null handle equals no text, not even empty text.
  EXPECT_FALSE(stringEqualsUtf8(0, "", 0));
}

// ---- Wrappers ----

TEST_F(NativeAccessTest, WrappersAnswerOnlyForTheirTypeLetters) {
  WrapperRef wrapper(newInstance(wrapperClass_));
  // Only the letters I, S, B and C store a readable integer. Each such store also clears the
  // object word.
  for (char letter : {'I', 'S', 'B', 'C'}) {
    wrapper.setInteger(-5, letter);
    EXPECT_EQ(wrapper.getInteger(), -5) << letter;
    EXPECT_EQ(wrapper.getObject(), 0u) << letter;
  }
  // The long words, 3-4, also receive the value sign-extended to 64 bits.
  EXPECT_EQ(longArgument(body(wrapper.handle) + 3), -5) << "the 64-bit value is sign-extended";
  // For J, Z, F, D and L, getInteger answers 0 whatever was stored.
  for (char letter : {'J', 'Z', 'F', 'D', 'L'}) {
    wrapper.setInteger(7, letter);
    EXPECT_EQ(wrapper.getInteger(), 0) << letter;
  }

  uint32_t object = newInstance(peerClass_);
  wrapper.setObject(object);
  EXPECT_EQ(wrapper.getObject(), object);
  wrapper.setInteger(3, 'I');
  EXPECT_EQ(wrapper.getObject(), 0u) << "an integer clears the object";

  // The double goes into words 5-6 in the platform's word order. getDouble reads it only when the
  // type letter is F or D.
  splitWords(0x400921FB54442D18ull, wordOrders().doubleWord, body(wrapper.handle) + 5);
  for (char letter : {'F', 'D', 'I'}) {
    body(wrapper.handle)[1] = static_cast<uint32_t>(letter);
    EXPECT_EQ(wrapper.getDouble(), letter == 'I' ? 0.0 : 3.141592653589793) << letter;
  }

  ASSERT_TRUE(wrapper.setString(u"xyz", 3));
  EXPECT_EQ(text(javaStringView(wrapper.getObject())), u"xyz");
  // A null string sets the type to L with a null object.
  ASSERT_TRUE(wrapper.setString(nullptr, 0));
  EXPECT_EQ(body(wrapper.handle)[1], uint32_t{'L'});
  EXPECT_EQ(wrapper.getObject(), 0u);
}

// Peer has a single field word, too few for a wrapper, so every write is skipped and every read
// answers 0.
TEST_F(NativeAccessTest, AnObjectTooSmallForAWrapperIgnoresIt) {
  uint32_t other = newInstance(peerClass_);
  WrapperRef wrapper(other);
  wrapper.setInteger(9, 'I');
  wrapper.setObject(other);
  EXPECT_EQ(body(other)[1], 0u);
  EXPECT_EQ(wrapper.getInteger(), 0);
  EXPECT_EQ(WrapperRef(0).getObject(), 0u);
}

// ---- Character buffers ----

TEST_F(NativeAccessTest, CharacterBuffersGrowByTheirRule) {
  struct Case {
    int32_t capacity;
    int32_t used;
    int32_t wanted;
    int32_t grown;
  };
  // Cases as {capacity, used, wanted, grown}. An empty buffer asked for 1 gets 2, and a full 2
  // asked for 3 gets 8. 4 asked for 20 takes exactly 20. Room already enough (10 for 5, 10 for 10)
  // keeps the size.
  const Case cases[] = {
      {0, 0, 1, 2},     {2, 2, 3, 8},  {4, 3, 20, 20}, {10, 4, 5, 10}, {10, 10, 10, 10},
      {4, 50, 5, 50},  // a used count beyond the array raises the capacity to it
  };
  for (const Case& c : cases) {
    uint32_t handle = newInstance(builderClass_);
    ASSERT_TRUE(pushNativeRoot(handle));
    uint32_t old = c.capacity == 0 ? 0 : string(std::u16string(static_cast<size_t>(c.capacity), u'q'));
    // The buffer borrows a String's char array of the wanted capacity, filled with q.
    if (old != 0) body(handle)[1] = body(old)[1];
    body(handle)[2] = static_cast<uint32_t>(c.used);
    EXPECT_TRUE(CharArrayBuffer(handle).ensureCapacity(c.wanted)) << c.capacity << " for " << c.wanted;
    WideView chars = javaStringView(handle);
    EXPECT_EQ(chars.length, c.grown) << c.capacity << " for " << c.wanted;
    // The used characters must survive the copy into the new array; when used exceeds the old
    // capacity there is nothing to compare.
    if (c.used <= c.capacity) {
      EXPECT_EQ(text(chars).substr(0, static_cast<size_t>(c.used)), std::u16string(static_cast<size_t>(c.used), u'q'));
    }
    popNativeRoot();
  }
}

TEST_F(NativeAccessTest, AppendingAddsAfterTheUsedCharacters) {
  CharArrayBuffer buffer(newInstance(builderClass_));
  ASSERT_TRUE(pushNativeRoot(buffer.handle));
  // Each append writes after the used count in word 2 and advances it: 3, then 5.
  EXPECT_TRUE(buffer.append(u"abc", 3));
  EXPECT_TRUE(buffer.append(u"de", 2));
  EXPECT_TRUE(buffer.append(nullptr, 0));
  // A negative length is refused, and a null buffer handle cannot append.
  EXPECT_FALSE(buffer.append(u"x", -1));
  EXPECT_EQ(body(buffer.handle)[2], 5u);
  EXPECT_EQ(text(javaStringView(buffer.handle)).substr(0, 5), u"abcde");
  EXPECT_FALSE(CharArrayBuffer(0).append(u"x", 1));
  popNativeRoot();
}

// Objects with fields where a wrapper's or a buffer's words go, but of
// other types, are neither: a write would leave an arbitrary word in a
// reference.
TEST_F(NativeAccessTest, ObjectsOfAnotherLayoutAreNeitherWrappersNorBuffers) {
  // Lookalike has only reference fields, and Padded has the right types in the wrong words. Both
  // must refuse every wrapper and buffer write.
  ClassRecord* lookalike = defineWithFields("test/Lookalike", {{"a", "Ltest/Peer;"}, {"b", "Ltest/Peer;"},
                                                               {"c", "Ltest/Peer;"}, {"d", "Ltest/Peer;"},
                                                               {"e", "Ltest/Peer;"}, {"f", "Ltest/Peer;"}});
  ClassRecord* padded = defineWithFields("test/Padded", {{"pad", "Ljava/lang/Object;"}, {"target", "Ltest/Peer;"}});
  for (ClassRecord* record : {lookalike, padded}) {
    uint32_t object = newInstance(record);
    ASSERT_TRUE(pushNativeRoot(object));
    WrapperRef(object).setInteger(100001, 'I');
    WrapperRef(object).setObject(object);
    EXPECT_FALSE(WrapperRef(object).setString(u"x", 1) && WrapperRef(object).getObject() != 0);
    EXPECT_FALSE(CharArrayBuffer(object).append(u"abc", 3));
    EXPECT_FALSE(CharArrayBuffer(object).ensureCapacity(8));
    // Every field word still 0 shows that no write reached the object.
    for (uint32_t i = 1; i <= record->instanceSlotCount; ++i) EXPECT_EQ(body(object)[i], 0u) << i;
    popNativeRoot();
  }
  // A field 1 of type Object holds the char array as well.
  CharArrayBuffer general(newInstance(defineWithFields("test/General", {{"value", "Ljava/lang/Object;"},
                                                                        {"count", "I"}})));
  ASSERT_TRUE(pushNativeRoot(general.handle));
  EXPECT_TRUE(general.append(u"ab", 2));
  EXPECT_EQ(body(general.handle)[2], 2u);
  popNativeRoot();
}

// ---- Roots and raising ----

std::vector<std::pair<char, uint32_t>>& heldCalls() {
  // Log of hold ('+') and unhold ('-') calls with their handles, kept across lambdas that cannot
  // capture.
  static std::vector<std::pair<char, uint32_t>> calls;
  return calls;
}

TEST_F(NativeAccessTest, GlobalRefsHoldWhileSet) {
  heldCalls().clear();
  heldObjectHooks().hold = [](uint32_t handle) { heldCalls().push_back({'+', handle}); };
  heldObjectHooks().unhold = [](uint32_t handle) { heldCalls().push_back({'-', handle}); };
  GlobalRef ref;
  ref.set(0);
  ref.clear();
  ref.set(kFirstHandle);
  ref.clear();
  EXPECT_EQ(ref.handle, 0u);
  const std::vector<std::pair<char, uint32_t>> expected = {{'+', kFirstHandle}, {'-', kFirstHandle}};
  EXPECT_EQ(heldCalls(), expected) << "a null handle is never held";
}

// ---- Socket addresses ----

class InetAddressTest : public NativeAccessTest {
 protected:
  void SetUp() override {
    NativeAccessTest::SetUp();
    // Both address classes carry the address as a byte array in word 1 and the host name in word
    // 2.
    for (const char* name : {"java/net/Inet4Address", "java/net/Inet6Address"}) {
      ASSERT_NE(defineWithFields(name, {{"address", "[B"}, {"hostName", "Ljava/lang/String;"}}), nullptr);
    }
  }
  static void fill(SocketAddress& address, std::initializer_list<uint8_t> bytes, const char16_t* name) {
    std::copy(bytes.begin(), bytes.end(), address.bytes);
    // Sixteen bytes make an IPv6 record; any other count, including none, is taken as length 4.
    address.length = bytes.size() == 16 ? 16 : 4;
    address.set = bytes.size() != 0;
    address.setHostName(name != nullptr ? new String(name, -1) : nullptr);
  }
  static std::u16string hostName(const SocketAddress& address) {
    return address.hostName == nullptr ? u"<none>" : text(address.hostName->wideView());
  }
};

TEST_F(InetAddressTest, RecordsBecomeAddressObjectsAndBack) {
  struct Case {
    std::initializer_list<uint8_t> bytes;
    const char16_t* name;
    const char* className;
  } cases[] = {
      {{127, 0, 0, 1}, u"localhost", "java/net/Inet4Address"},
      {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, nullptr, "java/net/Inet6Address"},
      {{}, u"example.org", "java/net/Inet4Address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    SocketAddress from;
    fill(from, c.bytes, c.name);
    ObjectRef object;
    ASSERT_NE(object.makeInetAddress(from), 0u);
    ByteView name = object.classOf()->name();
    EXPECT_EQ(std::string(name.text, static_cast<size_t>(name.length)), c.className);
    // An unset record makes an object with no address array.
    EXPECT_EQ(body(object.handle)[1] == 0, c.bytes.size() == 0) << "no address bytes, no array";
    SocketAddress back;
    // The stale contents must be fully replaced by what the object holds.
    fill(back, {9, 9, 9, 9}, u"stale");
    EXPECT_TRUE(object.fillSocketAddress(back));
    EXPECT_EQ(back.set, from.set);
    if (from.set) {
      EXPECT_EQ(back.length, from.length);
      EXPECT_EQ(std::memcmp(back.bytes, from.bytes, static_cast<size_t>(from.length)), 0);
    }
    EXPECT_EQ(hostName(back), hostName(from));
  }
  ObjectRef none;
  // The unset record also makes no object; that result raises nothing.
  EXPECT_EQ(none.makeInetAddress(SocketAddress()), 0u);
  EXPECT_FALSE(exceptionPending());
}

// No object is the any address; an address array the language side made
// of another type or size gives no address bytes, never more than fit.
TEST_F(InetAddressTest, FillingReadsOnlyWhatFitsTheRecord) {
  SocketAddress address;
  fill(address, {1, 2, 3, 4}, u"kept?");
  // The null object answers false but still fills the record as the any address: set, four zero
  // bytes, no host name.
  EXPECT_FALSE(ObjectRef(0).fillSocketAddress(address));
  EXPECT_TRUE(address.set);
  EXPECT_EQ(address.length, 4);
  EXPECT_EQ(std::memcmp(address.bytes, "\0\0\0\0", 4), 0);
  EXPECT_EQ(address.hostName, nullptr);

  ObjectRef object;
  SocketAddress from;
  fill(from, {10, 0, 0, 1}, nullptr);
  ASSERT_NE(object.makeInetAddress(from), 0u);
  // A 20-byte array, an int array and a non-array each leave the record unset.
  for (uint32_t forged : {newArray(kTypeByte, 20), newArray(kTypeInt, 4), object.handle}) {
    body(object.handle)[1] = forged;
    SocketAddress read;
    EXPECT_TRUE(object.fillSocketAddress(read));
    EXPECT_FALSE(read.set) << forged;
  }
}

TEST_F(NativeAccessTest, RaisingWidensOrCutsTheMessage) {
  // The raising helpers return 0, so a native can raise and return its null result in one
  // statement.
  EXPECT_EQ(throwUnsatisfiedLinkError("Foo.bar"), 0u);
  expectPending("java/lang/UnsatisfiedLinkError", "Foo.bar");
  // A byte message reaches the exception as the same bytes.
  throwNamedException("java/lang/NullPointerException", "\xE9t\xE9");
  expectPending("java/lang/NullPointerException", "\xE9t\xE9");
  String* message = new String(u"\u0141\u00e9!", 3);
  // A wide message is cut to the low byte of each character: U+0141 becomes 41, and U+00E9 stays
  // E9.
  throwWithStringMessage("java/lang/ArrayIndexOutOfBoundsException", message);
  message->dropRef();
  expectPending("java/lang/ArrayIndexOutOfBoundsException", "\x41\xE9!");
  // A null message gives an empty message.
  throwWithStringMessage("java/lang/NullPointerException", nullptr);
  expectPending("java/lang/NullPointerException", "");
}

}  // namespace
}  // namespace ixo
