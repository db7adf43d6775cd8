/*
 * Tests sortHandles and the recycle cache. sortHandles sorts 32-bit words as signed values in
 * either direction, or by a comparator that can stop the sort with an error code. The recycle
 * cache keeps instances of a class after running their cached() method, up to
 * RecycleCache::kMaxRecycled of them. takeRecycledInstance hands kept instances back oldest first
 * and constructs a new one only when the cache is empty. The Java classes are compiled once per
 * suite, and each test loads them into a fresh library with the collector installed.
 */
#include "vm/exec/recycle_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../natives/bundled_library_fixture.h"
#include "vm/classes/linker.h"
#include "vm/exec/method_caller.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/peer_table.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;
using classtest::view;

// ---- Handle sort ----

std::vector<uint32_t> sorted(std::vector<uint32_t> words, bool descending, HandleComparator compare = nullptr) {
  // The fields are the words, their count, the direction, the comparator (null means signed
  // comparison) and its context; a sort that succeeds answers 0.
  HandleSort sort{words.data(), static_cast<int32_t>(words.size()), descending, compare, nullptr};
  EXPECT_EQ(sortHandles(sort), 0);
  return words;
}

// Elements are key * 100 + their original place; only the key compares.
int32_t byKey(const HandleSort&, uint32_t left, uint32_t right, int32_t&) {
  // Ignores the error out-parameter and compares only the hundreds, so 312 against 205 gives 3 - 2
  // = 1, while 301 and 399 tie.
  return static_cast<int32_t>(left / 100) - static_cast<int32_t>(right / 100);
}

// As signed words, 0x80000000 is the smallest value and 0xFFFFFFFF is -1, so both sort before 0.
// Empty and one-element arrays come back unchanged.
TEST(HandleSortTest, SortsSignedWordsEitherWayAndLeavesShortArraysAlone) {
  const struct {
    std::vector<uint32_t> words;
    std::vector<uint32_t> ascending, descending;
  } cases[] = {
      {{3, 1, 2}, {1, 2, 3}, {3, 2, 1}},
      {{}, {}, {}},
      {{7}, {7}, {7}},
      {{0xFFFFFFFF, 5, 0x80000000, 0}, {0x80000000, 0xFFFFFFFF, 0, 5}, {5, 0, 0xFFFFFFFF, 0x80000000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorted(c.words, false), c.ascending);
    EXPECT_EQ(sorted(c.words, true), c.descending);
  }
}

// A descending sort keeps equal elements in their order, as an ascending
// one does: on a tie the merge takes the left element.
TEST(HandleSortTest, EqualElementsKeepTheirOrderInBothDirections) {
  // A fixed seed makes every run sort the same arrays.
  std::mt19937 random(7);
  for (int32_t count : {2, 3, 5, 16, 17, 100, 1000}) {
    std::vector<uint32_t> words;
    // Keys 0 to 4 in the hundreds and the position in the low two digits. A wrong order of tied
    // keys then shows up as a different word.
    for (int32_t i = 0; i < count; ++i) words.push_back(static_cast<uint32_t>(random() % 5) * 100 + i % 100);
    for (bool descending : {false, true}) {
      std::vector<uint32_t> expected = words;
      // std::stable_sort on the key alone gives the order that a stable sort must produce in
      // either direction.
      std::stable_sort(expected.begin(), expected.end(), [descending](uint32_t a, uint32_t b) {
        return descending ? a / 100 > b / 100 : a / 100 < b / 100;
      });
      EXPECT_EQ(sorted(words, descending, byKey), expected) << count << (descending ? " descending" : " ascending");
    }
  }
}

TEST(HandleSortTest, AComparatorErrorStopsTheSortAndIsAnswered) {
  std::vector<uint32_t> words = {5, 4, 3, 2, 1, 0};
  int comparisons = 0;
  // The comparator counts its calls through the context and sets error 42 on the fourth.
  HandleSort sort{words.data(), 6, false, [](const HandleSort& s, uint32_t, uint32_t, int32_t& error) {
                    int& seen = *static_cast<int*>(s.context);
                    if (++seen == 4) error = 42;
                    return 0;
                  },
                  &comparisons};
  // The sort answers the comparator's error. The count of exactly 4 shows that no comparison
  // follows the failing one.
  EXPECT_EQ(sortHandles(sort), 42);
  EXPECT_EQ(comparisons, 4);
}

// ---- Recycle cache ----

const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Pooled.java",
     "package test;\n"
     "public class Pooled {\n"
     "  public static int constructed;\n"
     "  public static int cachedCalls;\n"
     "  public int state = 1;\n"
     "  public Pooled() { constructed++; }\n"
     "  void cached() { cachedCalls++; state = 0; }\n"
     "}\n"},
    {"Plain.java", "package test; public class Plain { public int state = 1; }\n"},
    {"Refusing.java",
     "package test;\n"
     "public class Refusing { void cached() { throw new IllegalStateException(\"not now\"); } }\n"},
};

class RecycleCacheTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    // Compiled against the class library as boot class path, once for the whole suite.
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    setUpLibrary(*java);
    // Needed for the collectGarbage calls that the tests make.
    installCollector();
  }

  static ClassRecord* named(const char* name) {
    ClassRecord* record = findClass(view(name), 0);
    EXPECT_NE(record, nullptr) << name;
    return record;
  }

  // A new instance, kept on the native root stack until the test ends.
  static uint32_t rooted(ClassRecord* record) {
    // On an empty cache this constructs an instance, which bumps Pooled.constructed.
    uint32_t object = takeRecycledInstance(record);
    // The instance stays pushed so collections cannot take it, even after the cache hands it back.
    EXPECT_TRUE(pushNativeRoot(object));
    return object;
  }

  static int32_t& staticInt(const char* className, const char* name) {
    const FieldRecord* found = findFieldByName(named(className), view(name), nullptr);
    EXPECT_NE(found, nullptr) << name;
    // A reference into the class's static storage, so tests read the static as Java code last
    // wrote it.
    return *reinterpret_cast<int32_t*>(found->staticStorage);
  }

  static int32_t state(uint32_t object) {
    ClassRecord* declaring = nullptr;
    const FieldRecord* found = findFieldByName(bodyClass(objectBody(object)), view("state"), &declaring);
    // Instance fields start one word into the body, after the first word, from which bodyClass
    // reads the class.
    return static_cast<int32_t>(objectBody(object)[1 + found->slot]);
  }

  static inline std::unique_ptr<CompiledJava> java;
};

TEST_F(RecycleCacheTest, KeepsTwentyInstancesAndHandsThemBackOldestFirstWithoutConstructing) {
  ClassRecord* pooled = named("test/Pooled");
  std::vector<uint32_t> made;
  // The loop runs kMaxRecycled + 1 times, making 21 instances.
  for (int i = 0; i <= RecycleCache::kMaxRecycled; ++i) made.push_back(rooted(pooled));
  ASSERT_EQ(staticInt("test/Pooled", "constructed"), 21);
  // A kept instance answers 0. Once the cache is full, the 21st is handed back and its cached()
  // does not run, so its state stays 1.
  for (int i = 0; i < RecycleCache::kMaxRecycled; ++i) EXPECT_EQ(recycleInstance(made[i]), 0u) << i;
  EXPECT_EQ(recycleInstance(made[20]), made[20]) << "the 21st is handed back";
  EXPECT_EQ(staticInt("test/Pooled", "cachedCalls"), 20);
  EXPECT_EQ(state(made[0]), 0) << "cached() ran on the kept instance";
  EXPECT_EQ(state(made[20]), 1);

  // An ordinary collection in between must not take the kept instances.
  collectGarbage();
  // Oldest first: made[0] comes back first, and no constructor runs for any of the twenty.
  for (int i = 0; i < RecycleCache::kMaxRecycled; ++i) EXPECT_EQ(takeRecycledInstance(pooled), made[i]) << i;
  EXPECT_EQ(staticInt("test/Pooled", "constructed"), 21);
  uint32_t fresh = takeRecycledInstance(pooled);
  EXPECT_NE(fresh, 0u);
  EXPECT_EQ(staticInt("test/Pooled", "constructed"), 22) << "an empty cache constructs";
  EXPECT_EQ(raised(), "");
}

TEST_F(RecycleCacheTest, NullsArraysAndClassesWithoutCachedAreHandledQuietly) {
  // A null answers 0 and an array is handed back. Plain has no cached(), yet its instance is kept
  // without any exception.
  EXPECT_EQ(recycleInstance(0), 0u);
  uint32_t array = newArray(kTypeInt, 3);
  EXPECT_EQ(recycleInstance(array), array);
  uint32_t plain = rooted(named("test/Plain"));
  EXPECT_EQ(recycleInstance(plain), 0u);
  EXPECT_EQ(raised(), "") << "no cached() is no failure";
  EXPECT_EQ(takeCachedInstance(named("test/Plain")), plain);
  // No cached() ran, so the field keeps its initial 1.
  EXPECT_EQ(state(plain), 1);
}

TEST_F(RecycleCacheTest, ACachedMethodThatThrowsLeavesItsExceptionPending) {
  uint32_t refusing = rooted(named("test/Refusing"));
  // The instance answers 0 as if it had been kept, and the exception thrown by cached() stays
  // pending.
  EXPECT_EQ(recycleInstance(refusing), 0u);
  EXPECT_EQ(raised(), "java/lang/IllegalStateException");
}

// The Class object's field names the cache by number; a number that names
// another class's cache, or none, finds nothing.
TEST_F(RecycleCacheTest, AForgedCacheNumberNamesNoCache) {
  uint32_t plain = rooted(named("test/Plain"));
  ASSERT_EQ(recycleInstance(plain), 0u);
  uint32_t plainClass = classObjectFor(named("test/Plain"));
  uint32_t pooledClass = classObjectFor(named("test/Pooled"));
  // Recycling a Plain gave its class a cache, while Pooled has none yet.
  ASSERT_NE(recycleCacheOf(plainClass, false), nullptr);
  EXPECT_EQ(recycleCacheOf(pooledClass, false), nullptr);
  // Body word 5 of a Class object holds the cache number. Copying Plain's number into Pooled's
  // Class object, or writing a number that no cache has, finds nothing.
  for (uint32_t forged : {objectBody(plainClass)[5], 0x7FFFFFFFu}) {
    objectBody(pooledClass)[5] = forged;
    EXPECT_EQ(recycleCacheOf(pooledClass, false), nullptr) << forged;
  }
  // The forged lookups leave Plain's own cache intact.
  EXPECT_EQ(takeCachedInstance(named("test/Plain")), plain);
}

// Kept instances live through ordinary collections; a hard one (memory
// short) may take them.
TEST_F(RecycleCacheTest, KeptInstancesSurviveCollectionsButNotAHardOne) {
  ClassRecord* plain = named("test/Plain");
  // The instance is never rooted, so only the cache keeps it alive.
  ASSERT_EQ(recycleInstance(takeRecycledInstance(plain)), 0u);
  collectGarbage();
  RecycleCache* cache = recycleCacheOf(classObjectFor(plain), false);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->instances->size(), 1);
  // With hardCollection set, the collection empties the cache, and the heap must still check as
  // consistent afterwards.
  heap().hardCollection = true;
  collectGarbage();
  EXPECT_EQ(cache->instances->size(), 0);
  EXPECT_TRUE(heapConsistent());
}

}  // namespace
}  // namespace ixo
