/*
 * Exercises the pinned handle lists and handle-keyed tables that the collector walks through the
 * object table registry. The tests cover membership and ordering, growth, registration for exactly
 * as long as an object exists, and keying on a handle together with a flag word. They also check
 * how a collection prunes dead members and dead keys while keeping strong members and table values
 * alive. Each test runs on a freshly initialised machine memory and builds its objects as
 * one-element int arrays. The fixture saves the process-wide class tables, hooks, growable flag
 * and heap limit, and puts them back afterwards.
 */
#include "vm/heap/object_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vm/classes/class_arena.h"
#include "vm/classes/class_record.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/start/launcher.h"
#include "vm/start/vm_memory.h"

namespace ixo {
namespace {

// Each test gets the machine's memory of its own (the process's class
// tables, class hooks and heap limit are put back afterwards) and makes its
// objects as small int arrays, which need no classes.
class ObjectTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any memory left over from earlier is released before the settings that initVmMemory changes
    // are saved.
    releaseVmMemory();
    savedTables_ = classTables();
    savedHooks_ = classHooks();
    savedGrowable_ = classArea().growable;
    savedMaxHeap_ = startSettings().maxHeapBytes;
    ASSERT_TRUE(initVmMemory(4000, 500000, 64000));
  }

  void TearDown() override {
    // A test can leave rooted objects on the native root stack and set the hard-collection flag.
    // Both are cleared here so they do not carry over into the next test.
    heap().nativeRoots.top = 0;
    heap().hardCollection = false;
    clearPendingException();
    releaseVmMemory();
    classTables() = savedTables_;
    classHooks() = savedHooks_;
    classArea().growable = savedGrowable_;
    startSettings().maxHeapBytes = savedMaxHeap_;
  }

  static uint32_t newObject() {
    uint32_t handle = newArray(kTypeInt, 1);
    EXPECT_NE(handle, 0u);
    return handle;
  }
  // A new object that the native root stack keeps alive.
  static uint32_t rootedObject() {
    uint32_t handle = newObject();
    // Being on the native root stack keeps the object alive through collectGarbage. The collection
    // tests rely on this for their surviving case.
    EXPECT_TRUE(pushNativeRoot(handle));
    return handle;
  }
  // Word 0 of the object body carries the kBodyWeaklyTracked bit. Adding the object to a list, or
  // using it as a table key, sets that bit.
  static bool weaklyTracked(uint32_t handle) { return (objectBody(handle)[0] & kBodyWeaklyTracked) != 0; }

  static std::vector<uint32_t> members(const PinnedHandles& list) {
    std::vector<uint32_t> handles;
    // at() runs over 0 to size()-1, so this copies the members in list order.
    for (int32_t i = 0; i < list.size(); ++i) handles.push_back(list.at(i));
    return handles;
  }

 private:
  ClassTables savedTables_;
  ClassHooks savedHooks_{};
  bool savedGrowable_ = false;
  uint32_t savedMaxHeap_ = 0;
};

// ---- PinnedHandles ----

TEST_F(ObjectTablesTest, PinnedHandlesAddEachLiveHandleOnceAndTrackItWeakly) {
  PinnedHandles list(false);
  uint32_t object = newObject();
  EXPECT_FALSE(weaklyTracked(object));
  EXPECT_TRUE(list.add(object));
  EXPECT_TRUE(weaklyTracked(object));
  EXPECT_TRUE(list.add(object)) << "a member is not added again, and that is no failure";
  EXPECT_EQ(list.size(), 1);
  EXPECT_FALSE(weaklyTracked(newObject())) << "the flag is set on the member only";

  // Three handles that are not live must all be rejected: 0, the one just below kFirstHandle, and
  // one far past any allocated handle. The list stays at one member.
  for (uint32_t notLive : {0u, kFirstHandle - 1, kFirstHandle + 1000}) {
    EXPECT_FALSE(list.add(notLive)) << notLive;
  }
  EXPECT_EQ(list.size(), 1);
  EXPECT_FALSE(list.strong());
  EXPECT_TRUE(PinnedHandles(true).strong());
  EXPECT_TRUE(list.consistent());
}

TEST_F(ObjectTablesTest, PinnedHandlesRemoveAndTakeFirstKeepTheOrderOfTheRest) {
  PinnedHandles list(true);
  uint32_t a = newObject();
  uint32_t b = newObject();
  uint32_t c = newObject();
  uint32_t outsider = newObject();
  for (uint32_t handle : {a, b, c}) ASSERT_TRUE(list.add(handle));
  EXPECT_EQ(list.indexOf(c), 2);
  EXPECT_EQ(list.indexOf(outsider), -1);

  EXPECT_TRUE(list.remove(b));
  EXPECT_FALSE(list.remove(b));
  EXPECT_FALSE(list.remove(outsider));
  EXPECT_EQ(members(list), (std::vector<uint32_t>{a, c}));
  // An index outside 0 to size()-1 reads as handle 0 rather than failing.
  for (int32_t outside : {-1, 2}) EXPECT_EQ(list.at(outside), 0u) << outside;

  // takeFirst hands out members from the front, then returns 0 once the list is empty.
  EXPECT_EQ(list.takeFirst(), a);
  EXPECT_EQ(list.takeFirst(), c);
  EXPECT_EQ(list.takeFirst(), 0u);
  EXPECT_EQ(list.size(), 0);
  EXPECT_TRUE(list.add(b)) << "an emptied list takes members again";
  EXPECT_EQ(members(list), std::vector<uint32_t>{b});
}

TEST_F(ObjectTablesTest, PinnedHandlesGrowPastTheirFirstBlocks) {
  PinnedHandles list(false);
  std::vector<uint32_t> added;
  // 2 * kGrowth + 17 members push the storage through two growth steps. Order and indexOf are
  // therefore checked across the block boundaries.
  for (int i = 0; i < 2 * PinnedHandles::kGrowth + 17; ++i) {
    added.push_back(newObject());
    ASSERT_TRUE(list.add(added.back())) << i;
  }
  EXPECT_EQ(members(list), added);
  EXPECT_EQ(list.indexOf(added.back()), static_cast<int32_t>(added.size()) - 1);
  // Removing the member at index kGrowth closes the gap. The expected vector is shifted the same
  // way.
  EXPECT_TRUE(list.remove(added[PinnedHandles::kGrowth]));
  added.erase(added.begin() + PinnedHandles::kGrowth);
  EXPECT_EQ(members(list), added);
  EXPECT_TRUE(list.consistent());
}

// The collector walks the registry: a list or table must leave it when it
// is destroyed, whatever order they go in.
TEST_F(ObjectTablesTest, ListsAndTablesStayRegisteredExactlyWhileTheyExist) {
  ObjectTableRegistry& registry = objectTableRegistry();
  // Counts how often the pointer appears, so a double registration would show as 2.
  auto registered = [](const auto& list, const auto* member) {
    return std::count(list.begin(), list.end(), member);
  };
  size_t pinnedBefore = registry.pinnedLists.size();
  size_t tablesBefore = registry.keyedTables.size();
  auto* first = new PinnedHandles(false);
  auto* second = new PinnedHandles(true);
  auto* table = new HandleKeyedTable;
  EXPECT_EQ(registered(registry.pinnedLists, first), 1);
  EXPECT_EQ(registered(registry.pinnedLists, second), 1);
  EXPECT_EQ(registered(registry.keyedTables, table), 1);

  // Dropping the only reference destroys the list, and destruction must unregister it. The second
  // list must stay registered.
  first->dropRef();
  EXPECT_EQ(registered(registry.pinnedLists, first), 0);
  EXPECT_EQ(registered(registry.pinnedLists, second), 1);
  second->dropRef();
  table->dropRef();
  EXPECT_EQ(registry.pinnedLists.size(), pinnedBefore);
  EXPECT_EQ(registry.keyedTables.size(), tablesBefore);
}

// ---- HandleKeyedTable ----

TEST_F(ObjectTablesTest, HandleKeyedTablesKeyOnHandleAndFlagsTogether) {
  HandleKeyedTable table;
  uint32_t a = newObject();
  uint32_t b = newObject();
  uint32_t values[] = {newObject(), newObject(), newObject(), newObject()};
  ASSERT_TRUE(table.put(a, 0, values[0]));
  ASSERT_TRUE(table.put(a, 1, values[1]));
  ASSERT_TRUE(table.put(b, 0, values[2]));
  EXPECT_TRUE(weaklyTracked(a) && weaklyTracked(b));
  EXPECT_FALSE(weaklyTracked(values[0])) << "values are not tracked weakly";

  struct Case {
    uint32_t handle, flags;
    bool found;
    uint32_t value;
  };
  // Each case gives a handle, a flag word, whether that pair is stored, and its value. A value
  // used as a key and a flag word that was never put must both miss.
  const Case cases[] = {{a, 0, true, values[0]}, {a, 1, true, values[1]}, {b, 0, true, values[2]},
                        {b, 1, false, 0},        {a, 2, false, 0},        {values[0], 0, false, 0}};
  for (const Case& c : cases) {
    // 7 is a sentinel that a miss must leave untouched.
    uint32_t value = 7;
    EXPECT_EQ(table.find(c.handle, c.flags, value), c.found) << c.handle << "/" << c.flags;
    EXPECT_EQ(value, c.found ? c.value : 7u) << "a miss leaves the value alone";
  }

  EXPECT_TRUE(table.put(a, 1, values[3]));
  EXPECT_EQ(table.count(), 3) << "a second put replaces the value";
  uint32_t value = 0;
  EXPECT_TRUE(table.find(a, 1, value));
  EXPECT_EQ(value, values[3]);

  EXPECT_TRUE(table.erase(a, 0));
  EXPECT_FALSE(table.erase(a, 0));
  EXPECT_FALSE(table.erase(b, 5));
  EXPECT_FALSE(table.find(a, 0, value));
  EXPECT_TRUE(table.find(a, 1, value)) << "only the erased key went";
  EXPECT_EQ(table.count(), 2);

  // Handle 0 and a handle past any allocated one are not live, so neither can become a key.
  EXPECT_FALSE(table.put(0, 0, values[0]));
  EXPECT_FALSE(table.put(kFirstHandle + 1000, 0, values[0]));
  EXPECT_EQ(table.count(), 2);
  EXPECT_TRUE(table.consistent());
}

TEST_F(ObjectTablesTest, RemoveKeyTakesEveryEntryOfTheHandleFromEveryBucket) {
  HandleKeyedTable table;
  uint32_t a = newObject();
  uint32_t b = newObject();
  // Enough flag values to put entries of `a` in every bucket.
  const uint32_t kFlags = 3 * ObjectHashtable::kBuckets;
  for (uint32_t flags = 0; flags < kFlags; ++flags) ASSERT_TRUE(table.put(a, flags, b));
  ASSERT_TRUE(table.put(b, 0, a));

  ObjectHashtable& entries = table.entries();
  int32_t referring = 0;
  for (HashTableIterator it = entries.iterate(); it.hasMore();) {
    HashEntry* entry = it.next();
    // keyReferences answers a when the entry's key belongs to handle a, and 0 otherwise. Counting
    // the answers checks that a has exactly kFlags entries before the removal.
    uint32_t answer = entries.keyReferences(entry->key, a);
    EXPECT_TRUE(answer == a || answer == 0) << answer;
    referring += answer == a;
  }
  EXPECT_EQ(referring, static_cast<int32_t>(kFlags));

  // removeKey takes every entry of a, whatever its flags. A second call finds none and answers
  // false.
  EXPECT_TRUE(entries.removeKey(a));
  EXPECT_FALSE(entries.removeKey(a));
  // Only b's single entry remains.
  EXPECT_EQ(table.count(), 1);
  uint32_t value = 0;
  EXPECT_TRUE(table.find(b, 0, value));
  EXPECT_EQ(value, a);
  EXPECT_TRUE(table.consistent());
}

// ---- After a collection ----

TEST_F(ObjectTablesTest, ACollectionEmptiesWeakListsOfTheDeadAndStrongListsKeepTheirMembers) {
  PinnedHandles weak(false);
  PinnedHandles strong(true);
  uint32_t kept = rootedObject();
  uint32_t lost = newObject();
  uint32_t pinned = newObject();
  // lost is held only by the weak list. kept is also held by the native root stack.
  for (uint32_t handle : {lost, kept}) ASSERT_TRUE(weak.add(handle));
  ASSERT_TRUE(strong.add(pinned));

  collectGarbage();
  // The weak list drops lost, which dies, and keeps kept. The strong list keeps pinned alive
  // because it marks its members.
  EXPECT_EQ(members(weak), std::vector<uint32_t>{kept});
  EXPECT_FALSE(isLiveHandle(lost)) << "nothing else held it";
  EXPECT_EQ(members(strong), std::vector<uint32_t>{pinned});
  ASSERT_TRUE(isLiveHandle(pinned)) << "the strong list kept it";
  // Survivors stay flagged as weakly tracked after the collection.
  EXPECT_TRUE(weaklyTracked(pinned) && weaklyTracked(kept));
  EXPECT_TRUE(weak.consistent() && strong.consistent());
}

TEST_F(ObjectTablesTest, AHardCollectionTreatsStrongListsAsWeak) {
  PinnedHandles strong(true);
  uint32_t kept = rootedObject();
  uint32_t pinned = newObject();
  for (uint32_t handle : {pinned, kept}) ASSERT_TRUE(strong.add(handle));
  // With hardCollection set, the strong list no longer marks pinned. Only the rooted kept
  // survives.
  heap().hardCollection = true;
  collectGarbage();
  EXPECT_EQ(members(strong), std::vector<uint32_t>{kept});
  EXPECT_FALSE(isLiveHandle(pinned));
}

TEST_F(ObjectTablesTest, ACollectionDropsDeadKeysAndKeepsTheValuesOfLiveOnes) {
  HandleKeyedTable table;
  uint32_t kept = rootedObject();
  uint32_t lost = newObject();
  // Reachable through the table only.
  uint32_t value = newObject();
  // value is reachable only as the table value of a live key. The (kept, 1) pair maps to handle 0,
  // which shows that a zero value is accepted.
  ASSERT_TRUE(table.put(kept, 0, value));
  ASSERT_TRUE(table.put(kept, 1, 0));
  ASSERT_TRUE(table.put(lost, 0, 0));

  collectGarbage();
  EXPECT_FALSE(isLiveHandle(lost)) << "the table does not keep its keys";
  // The (lost, 0) entry goes with its dead key, and both entries of kept remain.
  EXPECT_EQ(table.count(), 2);
  uint32_t found = 0;
  EXPECT_FALSE(table.find(lost, 0, found));
  ASSERT_TRUE(table.find(kept, 0, found));
  EXPECT_EQ(found, value);
  EXPECT_TRUE(isLiveHandle(value)) << "values are marked through the table";
  EXPECT_TRUE(weaklyTracked(kept));
  EXPECT_TRUE(table.consistent());
}

}  // namespace
}  // namespace ixo
