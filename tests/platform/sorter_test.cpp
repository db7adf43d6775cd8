#include "platform/sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace ixo {
namespace {

// Elements are ids; their sort keys come from a table, so equal keys have
// distinguishable elements and stability shows. Results are the int32
// extremes, which a comparator may give and a descending sort must order.
class KeyComparator : public IndexComparator {
 public:
  explicit KeyComparator(std::vector<int32_t> keys) : keys(std::move(keys)) {}

  int32_t compareElements(int32_t a, int32_t b, SortContext&) override {
    ++comparisons;
    if (keys[a] == keys[b]) return 0;
    return keys[a] < keys[b] ? INT32_MIN : INT32_MAX;
  }

  std::vector<int32_t> keys;
  int comparisons = 0;
};

// What a stable sort of the ids by key gives, in either direction.
std::vector<int32_t> stableOrder(std::vector<int32_t> ids, const std::vector<int32_t>& keys, bool descending) {
  std::stable_sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) {
    return descending ? keys[a] > keys[b] : keys[a] < keys[b];
  });
  return ids;
}

TEST(Sorter, EqualKeysKeepTheirInputOrderInBothDirections) {
  // Ids 0..3 with keys 3, 1, 2, 1.
  KeyComparator byKey({3, 1, 2, 1});
  Sorter sorter;
  std::vector<int32_t> data{0, 1, 2, 3};
  ASSERT_TRUE(sorter.sort(&byKey, data.data(), 4, false));
  EXPECT_EQ(data, (std::vector<int32_t>{1, 3, 2, 0}));

  data = {0, 1, 2, 3};
  ASSERT_TRUE(sorter.sort(&byKey, data.data(), 4, true));
  EXPECT_EQ(data, (std::vector<int32_t>{0, 2, 1, 3}));
}

// Every count up to a few runs' widths, with few distinct keys so that
// ties are common, against the standard library's stable sort.
TEST(Sorter, MatchesAStableSortForManyCounts) {
  std::mt19937 random(1234);
  for (bool reuseScratch : {false, true}) {
    Sorter sorter(reuseScratch);
    for (int32_t count : {0, 1, 2, 3, 5, 7, 8, 9, 16, 17, 31, 33, 64, 100, 1000, 3}) {
      std::vector<int32_t> keys(static_cast<size_t>(count));
      for (int32_t& key : keys) key = static_cast<int32_t>(random() % 5);
      KeyComparator byKey(keys);
      for (bool descending : {false, true}) {
        SCOPED_TRACE(testing::Message() << "count " << count << " descending " << descending << " scratch "
                                        << reuseScratch);
        std::vector<int32_t> data(static_cast<size_t>(count));
        std::iota(data.begin(), data.end(), 0);
        std::vector<int32_t> expected = stableOrder(data, keys, descending);
        ASSERT_TRUE(sorter.sort(&byKey, data.data(), count, descending));
        EXPECT_EQ(data, expected);
      }
    }
  }
}

TEST(Sorter, KeepIndexAndLeaveDataFlags) {
  KeyComparator byKey({30, 10, 20});
  Sorter sorter;
  sorter.keepIndex = true;
  sorter.leaveData = true;
  std::vector<int32_t> data{0, 1, 2};
  ASSERT_TRUE(sorter.sort(&byKey, data.data(), 3, false));
  EXPECT_EQ(data, (std::vector<int32_t>{0, 1, 2}));
  ASSERT_NE(sorter.keptIndices(), nullptr);
  EXPECT_EQ(std::vector<int32_t>(sorter.keptIndices(), sorter.keptIndices() + 3), (std::vector<int32_t>{1, 2, 0}));

  // The next sort replaces the kept indices; without keepIndex none stay.
  sorter.leaveData = false;
  ASSERT_TRUE(sorter.sort(&byKey, data.data(), 3, true));
  EXPECT_EQ(data, (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(std::vector<int32_t>(sorter.keptIndices(), sorter.keptIndices() + 3), (std::vector<int32_t>{0, 2, 1}));
  sorter.keepIndex = false;
  ASSERT_TRUE(sorter.sort(&byKey, data.data(), 3, false));
  EXPECT_EQ(sorter.keptIndices(), nullptr);
  EXPECT_EQ(data, (std::vector<int32_t>{1, 2, 0}));
}

// A counted error object that reports its destruction.
class Failure : public RefObject {
 public:
  explicit Failure(int* destroyed) : destroyed_(destroyed) {}
  ~Failure() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// Fails on one chosen comparison by storing an error in the context.
class FailingComparator : public KeyComparator {
 public:
  FailingComparator(std::vector<int32_t> keys, int failAt, int* destroyed)
      : KeyComparator(std::move(keys)), failAt(failAt), destroyed(destroyed) {}

  int32_t compareElements(int32_t a, int32_t b, SortContext& context) override {
    int32_t order = KeyComparator::compareElements(a, b, context);
    if (comparisons == failAt) context.error = new Failure(destroyed);
    return order;
  }

  int failAt;
  int* destroyed;
};

TEST(Sorter, ComparatorErrorAbortsAndLeavesTheDataUnchanged) {
  std::vector<int32_t> keys{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  // Fail in the first, a middle and the last comparison of a full sort.
  KeyComparator counter(keys);
  std::vector<int32_t> probe(10);
  std::iota(probe.begin(), probe.end(), 0);
  Sorter sorter(true);
  ASSERT_TRUE(sorter.sort(&counter, probe.data(), 10, false));
  for (int failAt : {1, counter.comparisons / 2, counter.comparisons}) {
    SCOPED_TRACE(failAt);
    int destroyed = 0;
    FailingComparator failing(keys, failAt, &destroyed);
    sorter.keepIndex = true;
    std::vector<int32_t> data(10);
    std::iota(data.begin(), data.end(), 0);
    EXPECT_FALSE(sorter.sort(&failing, data.data(), 10, false));
    EXPECT_EQ(failing.comparisons, failAt);  // stopped at once
    EXPECT_EQ(destroyed, 1);                 // the sorter released the error
    EXPECT_EQ(data, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(sorter.keptIndices(), nullptr);
  }
  // The sorter is fine afterwards.
  std::vector<int32_t> data{0, 1, 2};
  ASSERT_TRUE(sorter.sort(&counter, data.data(), 3, false));
  EXPECT_EQ(data, (std::vector<int32_t>{2, 1, 0}));
}

TEST(Sorter, BadArgumentsFailAndEmptyCountsSucceed) {
  KeyComparator byKey({1, 0});
  Sorter sorter;
  std::vector<int32_t> data{0, 1};
  EXPECT_FALSE(sorter.sort(nullptr, data.data(), 2, false));
  EXPECT_FALSE(sorter.sort(&byKey, nullptr, 2, false));
  EXPECT_FALSE(sorter.mergeSort(nullptr, data.data(), 2, false));
  EXPECT_TRUE(sorter.sort(&byKey, data.data(), 0, false));
  EXPECT_TRUE(sorter.sort(&byKey, data.data(), -3, false));
  EXPECT_TRUE(sorter.sort(&byKey, nullptr, 0, false));
  EXPECT_TRUE(sorter.mergeSort(&byKey, nullptr, -1, false));
  EXPECT_EQ(data, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(byKey.comparisons, 0);
}

TEST(IndexComparator, IndicesOutsideTheDataOrderWithoutReadingIt) {
  KeyComparator byKey({5, 7});
  SortContext context;
  const int32_t data[] = {1, 0, 1};
  byKey.setData(data, 2);
  EXPECT_EQ(byKey.compare(-1, 0, context), -1);
  EXPECT_EQ(byKey.compare(2, 0, context), -1);
  EXPECT_EQ(byKey.compare(0, -1, context), 1);
  EXPECT_EQ(byKey.compare(0, 2, context), 1);
  EXPECT_EQ(byKey.compare(-1, 5, context), -1);  // i is checked first
  EXPECT_EQ(byKey.comparisons, 0);
  EXPECT_EQ(byKey.compare(0, 1, context), INT32_MAX);  // elements 1 and 0: keys 7 and 5

  // A count of 0 means no upper bound; without data nothing can be read.
  byKey.setData(data, 0);
  EXPECT_EQ(byKey.compare(2, 0, context), 0);  // indices 2 and 0 both hold element 1
  byKey.setData(nullptr, 0);
  EXPECT_EQ(byKey.compare(0, 0, context), -1);
  EXPECT_EQ(byKey.comparisons, 2);
}

// A comparator of indices into data of its own, used through mergeSort
// directly, as listings of records do.
class NameComparator : public SortComparator {
 public:
  explicit NameComparator(const std::vector<std::string>& names) : names(names) {}
  int32_t compare(int32_t i, int32_t j, SortContext&) override { return names[i].compare(names[j]); }
  const std::vector<std::string>& names;
};

TEST(Sorter, MergeSortOrdersAnIndexArrayInPlace) {
  std::vector<std::string> names{"pear", "apple", "fig", "apple", "kiwi"};
  NameComparator byName(names);
  Sorter sorter(true);
  std::vector<int32_t> indices{0, 1, 2, 3, 4};
  ASSERT_TRUE(sorter.mergeSort(&byName, indices.data(), 5, false));
  EXPECT_EQ(indices, (std::vector<int32_t>{1, 3, 2, 4, 0}));
  ASSERT_TRUE(sorter.mergeSort(&byName, indices.data(), 5, true));
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 4, 2, 1, 3}));
}

}  // namespace
}  // namespace ixo
