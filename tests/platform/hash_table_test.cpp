/*
 * Tests the chained HashTable through IntTable, whose keys are small integers and whose hashes the
 * tests pass in, so entries can be put in chosen buckets. It also tests StringTable, which holds
 * String keys and counted values, and parseOptionString, which fills a StringTable from
 * "key=value|..." text with %-escapes. Most checks use order(), which reads the chains as they
 * stand, or the visited log. visitEntry fills that log and then hands the entry to the base, and
 * clear reaches it with code 0.
 */
#include "platform/hash_table.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace ixo {
namespace {

// ---- HashTable ----

// Keys are small integers; the probe's hash is passed by the test, so keys
// can be put in chosen buckets. A non-null `extra` must also match the
// value, which tells duplicate keys apart.
class IntTable : public HashTable {
 public:
  explicit IntTable(int32_t buckets) : HashTable(buckets) {}
  // Clearing here runs while the derived object still exists, so entries pass through this class's
  // visitEntry; a virtual call from the base destructor would not reach the override.
  ~IntTable() override { clear(); }

  // The hash argument is ignored because the chain is already chosen by it; the value is compared
  // only when extra is non-null, so a plain lookup matches the first entry with the key.
  bool equals(HashEntry* entry, const void* key, uint32_t, void* extra) override {
    return entry->key == key && (extra == nullptr || entry->value == extra);
  }
  uint32_t hash(const void* key, void*) override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)); }
  void visitEntry(HashEntry* entry, int32_t code, void* context) override {
    // The value is read before the base sees the entry, since on code 0 the base disposes of it.
    visited.push_back({code, value(entry)});
    HashTable::visitEntry(entry, code, context);
  }

  HashEntry* addInt(uint32_t hash, intptr_t key, intptr_t value) {
    return add(hash, reinterpret_cast<void*>(key), reinterpret_cast<void*>(value));
  }
  // The default value 0 becomes a null extra, so by default any entry with the key matches.
  HashEntry* findInt(uint32_t hash, intptr_t key, intptr_t value = 0) {
    return find(hash, reinterpret_cast<void*>(key), reinterpret_cast<void*>(value));
  }
  static intptr_t value(const HashEntry* entry) { return reinterpret_cast<intptr_t>(entry->value); }

  // Values in iteration order: bucket by bucket, each from its head.
  std::vector<intptr_t> order() {
    std::vector<intptr_t> values;
    for (HashTableIterator it = iterate(); it.hasMore();) values.push_back(value(it.next()));
    return values;
  }

  // Each (code, value) pair in the order visitEntry was called; tests clear it between checks.
  std::vector<std::pair<int32_t, intptr_t>> visited;
};

TEST(HashTable, FindsByHashAndEquality) {
  IntTable table(17);
  // 5 % 17 and 22 % 17 are both 5, so the two entries share one chain.
  ASSERT_NE(table.addInt(5, 5, 50), nullptr);
  ASSERT_NE(table.addInt(22, 22, 220), nullptr);  // same bucket as 5
  ASSERT_NE(table.addInt(6, 6, 60), nullptr);
  EXPECT_EQ(table.entryCount(), 3);
  EXPECT_EQ(IntTable::value(table.findInt(5, 5)), 50);
  EXPECT_EQ(IntTable::value(table.findInt(22, 22)), 220);
  // Hash 6 picks bucket 6, which holds only key 6, so key 22 in bucket 5 is never compared.
  EXPECT_EQ(table.findInt(6, 22), nullptr);  // the key lives in another chain
  EXPECT_EQ(table.findInt(7, 7), nullptr);
}

TEST(HashTable, BucketIsTheUnsignedRemainder) {
  IntTable table(17);
  table.addInt(5, 1, 1);
  table.addInt(0xFFFFFFFFu, 2, 2);  // 0xFFFFFFFF = 17 * 0x0F0F0F0F: bucket 0
  // Bucket 0 is walked before bucket 5, so value 2 comes first.
  EXPECT_EQ(table.order(), (std::vector<intptr_t>{2, 1}));
  EXPECT_EQ(IntTable::value(table.findInt(0xFFFFFFFFu, 2)), 2);
}

TEST(HashTable, NewestDuplicateIsFoundFirstAndFindMovesToFront) {
  // A single bucket puts every entry in one chain, so order() shows the chain order itself.
  IntTable table(1);
  table.addInt(9, 9, 1);
  table.addInt(9, 9, 2);
  table.addInt(3, 3, 3);
  // add puts each entry at the head, so the newest comes first: 3, then the second 9, then the
  // first.
  EXPECT_EQ(table.order(), (std::vector<intptr_t>{3, 2, 1}));
  // With a null extra, the first match from the head is the newer duplicate, value 2, which then
  // moves ahead of 3.
  EXPECT_EQ(IntTable::value(table.findInt(9, 9)), 2);
  EXPECT_EQ(table.order(), (std::vector<intptr_t>{2, 3, 1}));
  // The older duplicate, told apart by its value, moves to the head.
  EXPECT_EQ(IntTable::value(table.findInt(9, 9, 1)), 1);
  EXPECT_EQ(table.order(), (std::vector<intptr_t>{1, 2, 3}));
  EXPECT_EQ(table.entryCount(), 3);
}

TEST(HashTable, WithoutTheFlagFindLeavesChainsAlone) {
  IntTable table(1);
  table.moveToFrontOnFind = false;
  table.addInt(1, 1, 1);
  table.addInt(2, 2, 2);
  table.addInt(3, 3, 3);
  EXPECT_EQ(IntTable::value(table.findInt(1, 1)), 1);
  // The chain keeps the order from adding, newest first, though entry 1 was found.
  EXPECT_EQ(table.order(), (std::vector<intptr_t>{3, 2, 1}));
}

TEST(HashTable, IteratorWalksBucketsInOrderSkippingEmptyOnes) {
  IntTable table(5);
  HashTableIterator empty = table.iterate();
  EXPECT_FALSE(empty.hasMore());
  // next on an exhausted iterator gives null.
  EXPECT_EQ(empty.next(), nullptr);

  table.addInt(4, 4, 40);
  table.addInt(1, 1, 10);
  table.addInt(6, 6, 60);  // bucket 1, ahead of 1
  // 6 % 5 and 1 % 5 are both 1, so bucket 1 holds 60 then 10; 40 sits in bucket 4, and buckets 0,
  // 2 and 3 are skipped.
  EXPECT_EQ(table.order(), (std::vector<intptr_t>{60, 10, 40}));
}

TEST(HashTable, VisitAllGivesEveryEntryTheCodeInBucketOrder) {
  // With 3 buckets, hashes 0 and 3 land in bucket 0 with 3 at the head (values 2, 1), and hash 2
  // lands in bucket 2 (value 20).
  IntTable table(3);
  table.addInt(2, 2, 20);
  table.addInt(0, 0, 1);
  table.addInt(3, 3, 2);
  table.visitAll(7, nullptr);
  EXPECT_EQ(table.visited, (std::vector<std::pair<int32_t, intptr_t>>{{7, 2}, {7, 1}, {7, 20}}));
  EXPECT_EQ(table.entryCount(), 3);  // codes other than 0 dispose of nothing
}

// clear used to free the bucket array and leave the count at 0, so the next
// add divided by zero. It now disposes of the entries and keeps the buckets.
TEST(HashTable, ClearDisposesEntriesAndTheTableStaysUsable) {
  IntTable table(17);
  table.addInt(1, 1, 10);
  table.addInt(18, 18, 180);
  table.addInt(2, 2, 20);
  table.clear();
  // 18 % 17 is 1, so 180 heads bucket 1 ahead of 10, and 20 follows from bucket 2.
  EXPECT_EQ(table.visited, (std::vector<std::pair<int32_t, intptr_t>>{{0, 180}, {0, 10}, {0, 20}}));
  EXPECT_EQ(table.entryCount(), 0);
  EXPECT_EQ(table.bucketCount(), 17);
  EXPECT_FALSE(table.iterate().hasMore());
  EXPECT_EQ(table.findInt(1, 1), nullptr);

  ASSERT_NE(table.addInt(1, 1, 11), nullptr);
  EXPECT_EQ(IntTable::value(table.findInt(1, 1)), 11);
  EXPECT_EQ(table.entryCount(), 1);
  table.visited.clear();
  table.clear();
  table.clear();  // an empty table clears to nothing
  // The first clear visits the single entry and the second visits none, so the log holds one pair.
  EXPECT_EQ(table.visited.size(), 1u);
}

// A table that disposes of nothing but memory relies on the base destructor.
class PlainTable : public HashTable {
 public:
  PlainTable() : HashTable(2) {}
  bool equals(HashEntry* entry, const void* key, uint32_t, void*) override { return entry->key == key; }
  uint32_t hash(const void*, void*) override { return 0; }
};

TEST(HashTable, BaseDestructorFreesTheEntries) {
  PlainTable table;
  // The table's own address and null serve only as two distinct keys; no values are stored.
  table.add(0, &table, nullptr);
  table.add(1, nullptr, nullptr);
  EXPECT_EQ(table.entryCount(), 2);  // the leak checker of the sanitizer build sees the rest
}

TEST(HashTable, BucketCountBelowOneStillGivesAWorkingTable) {
  // A count of 0 is raised to 1, so picking a bucket by remainder always has a nonzero divisor.
  IntTable table(0);
  EXPECT_EQ(table.bucketCount(), 1);
  table.addInt(12345, 1, 1);
  EXPECT_EQ(IntTable::value(table.findInt(12345, 1)), 1);
}

// ---- StringTable ----

// A counted object that reports its destruction.
class Probe : public RefObject {
 public:
  explicit Probe(int* destroyed) : destroyed_(destroyed) {}
  // Counts into the test's own integer, which outlives every probe.
  ~Probe() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

std::u16string textOf(const TextBuffer& buffer) { return std::u16string(buffer.view().text, buffer.view().length); }

std::u16string textOf(RefObject* object) {
  // Callers pass only values stored as text, which are Strings.
  WideView view = dynamic_cast<String*>(object)->wideView();
  return std::u16string(view.text, view.length);
}

std::map<std::u16string, std::u16string> contentsOf(const StringTable& table) {
  std::map<std::u16string, std::u16string> contents;
  for (HashTableIterator it(&table); it.hasMore();) {
    HashEntry* entry = it.next();
    // Keys are Strings; every value in these tests is text.
    contents[textOf(static_cast<String*>(entry->key))] = textOf(static_cast<RefObject*>(entry->value));
  }
  return contents;
}

TEST(StringTable, PutReplacesTheValueAndReleasesTheOldOne) {
  int destroyed = 0;
  StringTable table;
  // A default StringTable has 17 buckets.
  EXPECT_EQ(table.bucketCount(), 17);
  auto* first = new Probe(&destroyed);
  auto* second = new Probe(&destroyed);
  EXPECT_TRUE(table.put(u"key", first));
  // put takes over the caller's reference, so replacing the value releases first, its only holder,
  // and destroys it.
  EXPECT_TRUE(table.put(u"key", second));
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(table.entryCount(), 1);
  HashEntry* entry = table.findKey(u"key");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->value, second);
  EXPECT_EQ(second->count(), 1);  // the caller's reference was taken over
}

TEST(StringTable, KeysMatchByLengthAndEveryUnit) {
  StringTable table;
  // "ab" and "ba" hash alike; "ab" is a prefix of "abc".
  table.putText(u"ab", u"1", -1);
  table.putText(u"ba", u"2", -1);
  table.putText(u"abc", u"3", -1);
  EXPECT_EQ(table.entryCount(), 3);
  EXPECT_EQ(contentsOf(table), (std::map<std::u16string, std::u16string>{{u"ab", u"1"}, {u"ba", u"2"}, {u"abc", u"3"}}));
  // A view of length 2 into "abcd" reads "ab": the length, not a NUL, bounds the key.
  EXPECT_EQ(table.findKey(WideView(u"abcd", 2, false)), table.findKey(u"ab"));
  EXPECT_EQ(table.findKey(u"a"), nullptr);
  // A negative length means NUL-terminated text, so it is the same key.
  table.putText(WideView(u"ab", -1, true), u"4", 1);
  EXPECT_EQ(table.entryCount(), 3);
  EXPECT_EQ(textOf(static_cast<RefObject*>(table.findKey(u"ab")->value)), u"4");
}

TEST(StringTable, NullKeyStoresNothingAndReleasesTheValue) {
  int destroyed = 0;
  StringTable table;
  // WideView() is a null view; put stores nothing but still releases the value, destroying the
  // probe.
  EXPECT_FALSE(table.put(WideView(), new Probe(&destroyed)));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(table.putText(WideView(), u"x", 1));
  EXPECT_EQ(table.entryCount(), 0);
  EXPECT_EQ(table.findKey(WideView()), nullptr);

  // The empty text, unlike null, is a key.
  EXPECT_TRUE(table.putText(u"", nullptr, 0));
  EXPECT_EQ(contentsOf(table), (std::map<std::u16string, std::u16string>{{u"", u""}}));
}

TEST(StringTable, DestructionReleasesKeysAndValues) {
  int destroyed = 0;
  auto* kept = new Probe(&destroyed);
  {
    StringTable table;
    // The extra reference makes the table's release drop kept from 2 to 1, so only the probe under
    // "b" is destroyed.
    kept->addRef();
    table.put(u"a", kept);
    table.put(u"b", new Probe(&destroyed));
    table.putText(u"c", u"text", -1);
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(kept->count(), 1);
  kept->dropRef();
}

TEST(StringTable, GetTextAppendsTheValueOrTheDefault) {
  int destroyed = 0;
  StringTable table;
  table.putText(u"name", u"value", -1);
  table.put(u"object", new Probe(&destroyed));
  const WCHAR withNul[] = {u'x', 0, u'y'};
  // The explicit length 3 keeps the embedded NUL and the "y" after it in the stored value.
  table.putText(u"nul", withNul, 3);

  struct Case {
    const char16_t* key;
    WideView defaultText;
    bool found;
    std::u16string appended;
  };
  const Case cases[] = {
      {u"name", u"fallback", true, u"value"},
      {u"nul", WideView(), true, std::u16string(withNul, 3)},
      {u"absent", WideView(u"fallback", -1, true), false, u"fallback"},
      {u"absent", WideView(u"fallback", 4, false), false, u"fall"},
      {u"absent", WideView(u"fallback", 0, false), false, u""},
      {u"absent", WideView(), false, u""},
      {u"object", u"not text", false, u"not text"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    TextBuffer out;
    // The ">" prefix shows that getText appends to the buffer rather than replacing it.
    out.appendWide(u">", 1);
    EXPECT_EQ(table.getText(c.key, out, c.defaultText), c.found);
    EXPECT_EQ(textOf(out), u">" + c.appended);
  }
  TextBuffer out;
  // A null key finds nothing, so getText reports false and appends the default.
  EXPECT_FALSE(table.getText(WideView(), out, u"d"));
  EXPECT_EQ(textOf(out), u"d");
}

// ---- parseOptionString ----

struct OptionCase {
  std::u16string text;
  int32_t length;  // -1: the whole text
  // parseOptionString's result: "|" gives 1, "a=1||b=2" gives 3, and "a=1|" gives 1, so a trailing
  // separator adds no round.
  int32_t rounds;
  std::map<std::u16string, std::u16string> pairs;
};

class OptionString : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionString, FillsTheTable) {
  const OptionCase& c = GetParam();
  StringTable table;
  // The whole text is counted from the string's size, not from a NUL.
  int32_t length = c.length < 0 ? static_cast<int32_t>(c.text.size()) : c.length;
  EXPECT_EQ(parseOptionString(c.text.data(), length, table), c.rounds);
  EXPECT_EQ(contentsOf(table), c.pairs);
}

// In "k=%zA", 'z' counts as 0 and 'A' as 10, giving 0x0A, a newline. An empty key as in "=x"
// stores nothing but still counts as a round. "a=1|b=2" cut to length 3 reads only "a=1".
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionString,
    ::testing::Values(
        OptionCase{u"a=1|b=2", -1, 2, {{u"a", u"1"}, {u"b", u"2"}}},
        OptionCase{u"a|b=2", -1, 2, {{u"a", u""}, {u"b", u"2"}}},
        OptionCase{u"=x|b=2", -1, 2, {{u"b", u"2"}}},
        OptionCase{u"|", -1, 1, {}},
        OptionCase{u"a=1||b=2", -1, 3, {{u"a", u"1"}, {u"b", u"2"}}},
        OptionCase{u"a=1|", -1, 1, {{u"a", u"1"}}},
        OptionCase{u"", -1, 0, {}},
        OptionCase{u"k=a=b", -1, 1, {{u"k", u"a=b"}}},
        OptionCase{u"a=1|a=2", -1, 2, {{u"a", u"2"}}},
        OptionCase{u"k=%41", -1, 1, {{u"k", u"A"}}},
        OptionCase{u"%41%62=%3d%7C|x=%7c", -1, 2, {{u"Ab", u"=|"}, {u"x", u"|"}}},
        OptionCase{u"%3D=1", -1, 1, {{u"=", u"1"}}},
        OptionCase{u"k=%zA", -1, 1, {{u"k", u"\n"}}},                           // a non-hex digit counts as 0
        OptionCase{u"k=%00x", -1, 1, {{u"k", std::u16string(u"\0x", 2)}}},
        OptionCase{u"k=ab%4", -1, 1, {{u"k", u"ab"}}},                          // a cut "%" ends the text
        OptionCase{u"k%|x=1", 2, 1, {{u"k", u""}}},
        OptionCase{u"k=%41|b=2", 4, 1, {{u"k", u""}}},                          // cut by the length
        OptionCase{u"a=1|b=2", 3, 1, {{u"a", u"1"}}}));

TEST(OptionStringInput, NullOrEmptyTextReadsNothing) {
  StringTable table;
  // parseOptionString itself reads nothing for a negative length; the -1 convention of OptionCase
  // is resolved by the test before the call.
  EXPECT_EQ(parseOptionString(nullptr, 5, table), 0);
  EXPECT_EQ(parseOptionString(u"a=1", 0, table), 0);
  EXPECT_EQ(parseOptionString(u"a=1", -1, table), 0);
  EXPECT_EQ(table.entryCount(), 0);
}

}  // namespace
}  // namespace ixo
