/*
 * Checks the growable buffer types against the rules their callers rely on. These are the growth
 * sequence, refusal of sizes past 32-bit capacity or 31-bit length, inline fixed storage and
 * detaching, and the NUL terminator that text buffers keep as their last counted unit. Oversized
 * cases are faked by overwriting capacity and length through a fixture that restores them before
 * destruction. For text buffers, length includes that terminator, while view() reports the text
 * without it. The RefVector test logs destructor order to show that elements are released from
 * last to first.
 */
#include "platform/buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ixo {
namespace {

// Both overloads build a string from view(), whose length leaves out the terminating NUL, so the
// comparisons never see the terminator.
std::u16string textOf(const TextBuffer& buffer) { return std::u16string(buffer.view().text, buffer.view().length); }
std::string textOf(const ByteTextBuffer& buffer) { return std::string(buffer.view().text, buffer.view().length); }

// ---- growth ----

TEST(BufferGrowth, OneAtATimeAppendsFollowTheGrowthRule) {
  TextBuffer buffer;
  // Starts with the initial capacity and records each new value only when it changes, so the
  // vector holds the full growth sequence.
  std::vector<uint32_t> capacities{buffer.capacity};
  std::u16string expected;
  for (int i = 0; i < 200; ++i) {
    WCHAR unit = static_cast<WCHAR>(u'A' + i % 26);
    buffer.appendWide(&unit, 1);
    expected += unit;
    if (buffer.capacity != capacities.back()) capacities.push_back(buffer.capacity);
  }
  // Each step up to 127 doubles and adds one (63 * 2 + 1 = 127); past 100 elements the step is
  // added instead (127 + 100 = 227).
  EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 3, 7, 15, 31, 63, 127, 227}));
  EXPECT_EQ(textOf(buffer), expected);
  // 200 appended units plus the NUL that text buffers count in their length.
  EXPECT_EQ(buffer.length, 201);
  EXPECT_EQ(buffer.text()[200], 0);
}

TEST(BufferGrowth, LargeRequestsGetExactlyWhatTheyAsk) {
  ByteBuffer bytes;
  // An empty buffer asked for 500 gets exactly 500, not a rounded-up size.
  ASSERT_NE(bytes.reserve(500), nullptr);
  EXPECT_EQ(bytes.capacity, 500u);
  void* data = bytes.data;
  EXPECT_EQ(bytes.reserve(500), data);  // enough room: unchanged
  ASSERT_NE(bytes.reserve(501), nullptr);
  // From a capacity of 500, asking for 501 gives 500 + 100 = 600.
  EXPECT_EQ(bytes.capacity, 600u);  // beyond 100 elements it grows by the step

  Vector items;
  // Vector stores raw pointers, and a null pointer is a valid element like any other.
  ASSERT_TRUE(items.add(&items));
  ASSERT_TRUE(items.add(nullptr));
  EXPECT_EQ(items.length, 2);
  EXPECT_EQ(items.items()[0], &items);
  EXPECT_EQ(items.items()[1], nullptr);
  EXPECT_EQ(items.elementSize(), sizeof(void*));
}

// Sizes no allocator could give are reached by pretending the buffer is
// already that large; the checks must fail before any memory is touched.
class OversizedBuffer : public ::testing::Test {
 protected:
  // Keeps the real capacity and length so restore can put them back; only the sizes are faked, and
  // the data pointer stays the real block.
  void pretend(Buffer& buffer, uint32_t capacity, int32_t length) {
    saved_ = {buffer.capacity, buffer.length};
    buffer.capacity = capacity;
    buffer.length = length;
  }
  void expectUnchanged(const Buffer& buffer, void* data, uint32_t capacity, int32_t length) {
    EXPECT_EQ(buffer.data, data);
    EXPECT_EQ(buffer.capacity, capacity);
    EXPECT_EQ(buffer.length, length);
  }
  // Must run before the buffer is destroyed, so that teardown sees the sizes of the block it
  // really owns.
  void restore(Buffer& buffer) {
    buffer.capacity = saved_.first;
    buffer.length = saved_.second;
  }
  std::pair<uint32_t, int32_t> saved_;
};

TEST_F(OversizedBuffer, CapacityBeyond32BitsFails) {
  ByteBuffer bytes;
  bytes.reserve(1);
  void* data = bytes.data;
  // The real block stays small; only the recorded capacity claims to be near the 32-bit limit.
  pretend(bytes, UINT32_MAX - 10, 0);
  // capacity + step (100) does not fit 32 bits: a wrapped sum would give a tiny block.
  EXPECT_EQ(bytes.reserve(UINT32_MAX - 5), nullptr);
  // A failed reserve leaves the pointer, capacity and length exactly as they were.
  expectUnchanged(bytes, data, UINT32_MAX - 10, 0);
  restore(bytes);
}

TEST_F(OversizedBuffer, LengthBeyondInt32Fails) {
  ByteBuffer bytes;
  bytes.reserve(1);
  void* data = bytes.data;
  // Adding 8 to INT32_MAX - 2 would pass INT32_MAX, so both append and openGap must refuse before
  // copying.
  pretend(bytes, UINT32_MAX, INT32_MAX - 2);
  char more[8] = {};
  EXPECT_FALSE(bytes.append(more, 8));
  expectUnchanged(bytes, data, UINT32_MAX, INT32_MAX - 2);
  restore(bytes);

  TextBuffer text;
  data = text.data;
  pretend(text, UINT32_MAX, INT32_MAX - 2);
  EXPECT_EQ(text.openGap(0, 8), nullptr);
  expectUnchanged(text, data, UINT32_MAX, INT32_MAX - 2);
  restore(text);
}

TEST(BufferGrowth, BadAppendsChangeNothing) {
  ByteBuffer bytes;
  // A null source is accepted only with a zero count, and a negative count is refused for byte
  // buffers; neither case allocates.
  EXPECT_TRUE(bytes.append(nullptr, 0));
  EXPECT_FALSE(bytes.append(nullptr, 3));
  EXPECT_FALSE(bytes.append("abc", -1));
  EXPECT_EQ(bytes.length, 0);
  EXPECT_EQ(bytes.data, nullptr);
}

// ---- fixed storage and detach ----

TEST(BufferFixedStorage, TextMovesToTheHeapOnlyPast50Units) {
  WCHAR storage[TextBuffer::kFixedUnits];
  {
    TextBuffer buffer(storage);
    // 50 text units plus the NUL fit the fixed array, and the empty text already uses one unit for
    // that NUL.
    EXPECT_EQ(buffer.capacity, 51u);
    EXPECT_EQ(buffer.length, 1);
    std::u16string fifty(50, u'x');
    buffer.appendWide(fifty.data(), 50);
    EXPECT_EQ(buffer.data, storage);
    EXPECT_EQ(buffer.capacity, 51u);
    // The 51st unit plus the NUL needs 52 units, one more than the array holds, so the text moves
    // to the heap.
    buffer.appendWide(u"y", 1);
    EXPECT_NE(buffer.data, storage);
    EXPECT_EQ(textOf(buffer), fifty + u"y");
  }  // destruction frees the heap block, never the array (ASan would object)
}

TEST(BufferFixedStorage, DetachCopiesFixedStorageAndHandsOverHeapBlocks) {
  WCHAR storage[TextBuffer::kFixedUnits];
  TextBuffer fixed(storage);
  fixed.appendWide(u"ab", 2);
  int32_t length = -1;
  // Fixed storage cannot be handed over, so detach returns a heap copy; the reported length of 3
  // includes the NUL, and the buffer is left empty.
  WCHAR* copy = static_cast<WCHAR*>(fixed.detach(&length, false));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, storage);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::u16string(copy), u"ab");
  EXPECT_EQ(fixed.data, nullptr);
  EXPECT_EQ(fixed.capacity, 0u);
  EXPECT_EQ(fixed.length, 0);
  std::free(copy);

  ByteBuffer heap;
  heap.append("xyz", 3);
  void* block = heap.data;
  // A heap block is returned as it is, and the caller now frees it.
  EXPECT_EQ(heap.detach(&length, false), block);
  EXPECT_EQ(length, 3);
  std::free(block);

  ByteBuffer empty;
  // With no block and the flag false, detach returns null; with the flag true it allocates a block
  // even though the length stays 0.
  EXPECT_EQ(empty.detach(&length, false), nullptr);
  EXPECT_EQ(length, 0);
  void* one = empty.detach(&length, true);
  EXPECT_NE(one, nullptr);
  EXPECT_EQ(length, 0);
  std::free(one);

  // A detached buffer starts again from its fixed storage.
  fixed.reset(0);
  EXPECT_EQ(fixed.data, storage);
  EXPECT_EQ(fixed.length, 1);
}

// ---- text buffers ----

TEST(TextBuffers, NewBuffersHoldTheEmptyText) {
  TextBuffer wide;
  EXPECT_EQ(wide.length, 1);
  EXPECT_EQ(wide.view().length, 0);
  EXPECT_TRUE(wide.view().terminated);
  EXPECT_EQ(wide.view().text[0], 0);

  ByteTextBuffer sized(100);
  // The requested 100 units plus one for the NUL; the size also becomes the growth step.
  EXPECT_EQ(sized.capacity, 101u);
  EXPECT_EQ(sized.length, 1);
  EXPECT_EQ(sized.growthStep, 100);
  EXPECT_EQ(sized.reserved, 0u);
}

TEST(TextBuffers, OpenGapKeepsTheNulLast) {
  TextBuffer buffer;
  buffer.appendWide(u"bc", -1);
  // A gap at position 0 shifts the existing units, NUL included, one place to the right.
  WCHAR* gap = buffer.openGap(0, 1);
  ASSERT_NE(gap, nullptr);
  *gap = u'a';
  EXPECT_EQ(textOf(buffer), u"abc");
  EXPECT_EQ(buffer.length, 4);
  EXPECT_EQ(buffer.text()[3], 0);

  // A zero-width gap changes nothing and only returns the position.
  EXPECT_EQ(buffer.openGap(2, 0), buffer.text() + 2);
  // Position 4 equals the length, so it lies after the NUL; both this and a negative position are
  // refused without changing the length.
  EXPECT_EQ(buffer.openGap(4, 1), nullptr);  // after the NUL
  EXPECT_EQ(buffer.openGap(-1, 1), nullptr);
  EXPECT_EQ(buffer.length, 4);
}

TEST(TextBuffers, AppendsInsertBeforeTheNul) {
  TextBuffer wide;
  // A count of -1 stops at the first NUL, so only "ab" is taken; the count 1 on the next call
  // takes just "c".
  wide.appendWide(u"ab\0ignored", -1);
  wide.appendWide(u"cd", 1);
  wide.appendWide(nullptr, 4);
  wide.appendWide(u"zz", 0);
  // As the expected text shows, the last two bytes come out as a NUL unit inside the text, before
  // the terminator.
  wide.appendUtf8("\xC3\xA9\xC0\x80", 4);
  wide.appendUtf8("\xE4\xB8\xADtail", -1);
  // The second byte begins a sequence that the count cuts off, so only "A" is added.
  wide.appendUtf8("\x41\xE4", 2);  // cut sequence: only the complete part
  EXPECT_EQ(textOf(wide), std::u16string(u"abc\u00E9\0\u4E2DtailA", 11));
  EXPECT_EQ(wide.text()[wide.length - 1], 0);

  ByteTextBuffer bytes;
  bytes.append("x\0y", 3);
  bytes.append("z", -1);
  // As the expected bytes show, a NUL unit is written as a two-byte sequence and not as a zero
  // byte, so the text never ends early.
  bytes.appendWideAsUtf8(u"\u00E9", -1);
  std::u16string zero(1, u'\0');
  bytes.appendWideAsUtf8(zero.data(), 1);
  EXPECT_EQ(textOf(bytes), std::string("x\0yz\xC3\xA9\xC0\x80", 8));
  EXPECT_EQ(bytes.text()[bytes.length - 1], 0);
}

TEST(TextBuffers, AppendStringUsesWhicheverFormItHolds) {
  String* fromWide = new String(u"\u00E9!", -1);
  String* fromUtf8 = new String("\xE4\xB8\xAD", -1, true);
  TextBuffer buffer;
  buffer.appendString(fromWide);
  buffer.appendString(fromUtf8);
  // A null String appends nothing.
  buffer.appendString(nullptr);
  // The UTF-8 String is decoded straight into the buffer, and its own wide form is never created.
  EXPECT_EQ(fromUtf8->existingWideChars(), nullptr);  // decoded into the buffer, not made
  EXPECT_EQ(textOf(buffer), u"\u00E9!\u4E2D");

  // toString's count of 3 leaves out the NUL; every String made here is released through dropRef.
  String* copy = buffer.toString();
  EXPECT_EQ(copy->charCount(), 3);
  EXPECT_EQ(std::u16string(copy->wideChars()), u"\u00E9!\u4E2D");
  for (String* text : {fromWide, fromUtf8, copy}) text->dropRef();
}

TEST(TextBuffers, ReplaceNeverTouchesTheNul) {
  TextBuffer wide;
  wide.appendWide(u"a/b/c", -1);
  wide.replaceChar(u'/', u'\\');
  // Replacing 0 finds no match, because the search stops before the terminating NUL.
  wide.replaceChar(0, u'x');
  EXPECT_EQ(textOf(wide), u"a\\b\\c");
  EXPECT_EQ(wide.text()[wide.length - 1], 0);

  ByteTextBuffer bytes;
  bytes.append("a\0b", 3);
  // The NUL inside the text is replaced, but the terminator is not.
  bytes.replaceByte(0, '_');
  EXPECT_EQ(textOf(bytes), "a_b");
  EXPECT_EQ(bytes.text()[bytes.length - 1], 0);
}

TEST(TextBuffers, NumbersUseTheOneShotFormat) {
  TextBuffer wide;
  // Without a format the number is written in plain decimal.
  wide.appendNumber(-42);
  wide.nextNumberFormat = "%05i";
  wide.appendNumber(7);
  // nextNumberFormat is cleared after one use, so 8 is written plainly.
  wide.appendNumber(8);  // the format applied once only
  wide.nextNumberFormat = "%llx";
  // 2^40 in hex is 10000000000; the next value gets plain decimal, -1099511627776, because the
  // format was already used.
  wide.appendNumber(int64_t{1} << 40);
  wide.appendNumber(int64_t{-1} << 40);
  EXPECT_EQ(textOf(wide), u"-42" u"00007" u"8" u"10000000000" u"-1099511627776");
  EXPECT_EQ(wide.nextNumberFormat, nullptr);

  ByteTextBuffer bytes;
  // Padding to 60 would push the digit 1 past the 39 characters kept, so only zeros remain.
  std::string tooWide = "%060i";  // wider than the scratch: cut to 39 characters
  bytes.nextNumberFormat = tooWide.c_str();
  bytes.appendNumber(1);
  EXPECT_EQ(textOf(bytes), std::string(39, '0'));
}

TEST(TextBuffers, ResetClearsAndStartsAgain) {
  ByteTextBuffer bytes;
  bytes.append("secret", -1);
  char* old = bytes.text();
  // reset keeps the same block but zeroes what it held and writes a fresh NUL, giving length 1.
  bytes.reset(0);
  EXPECT_EQ(bytes.length, 1);
  EXPECT_EQ(bytes.view().length, 0);
  EXPECT_EQ(bytes.text(), old);
  EXPECT_EQ(std::memcmp(old, "\0\0\0\0\0\0\0", 7), 0);  // the old contents are zeroed
  bytes.reset(300);
  // The requested 300 units plus the NUL set the lower bound on capacity.
  EXPECT_GE(bytes.capacity, 301u);
}

// ---- RefVector ----

TEST(RefVectors, DestructionReleasesLastToFirst) {
  struct Recorded : RefObject {
    Recorded(std::vector<int>& log, int id) : log(log), id(id) {}
    ~Recorded() override { log.push_back(id); }
    std::vector<int>& log;
    int id;
  };
  std::vector<int> log;
  // kept starts with one reference owned by the test; the addRef below gives the vector a second
  // one.
  Recorded* kept = new Recorded(log, 4);
  {
    RefVector vector;
    for (int id = 1; id <= 3; ++id) ASSERT_TRUE(vector.add(new Recorded(log, id)));
    kept->addRef();
    ASSERT_TRUE(vector.add(kept));
    ASSERT_TRUE(vector.add(nullptr));
    EXPECT_EQ(vector.length, 5);
  }
  // The destructor logs only the three elements that had no other owner, last to first; the null
  // element is skipped.
  EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(kept->count(), 1);  // only the vector's reference was dropped
  kept->dropRef();
  EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 4}));
}

}  // namespace
}  // namespace ixo
