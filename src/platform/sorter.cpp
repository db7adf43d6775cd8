/*
 * Sorts int arrays stably by merge-sorting an array of indices 0..count-1 through a comparator,
 * and only then rearranging the caller's data. Sorter::sort builds that index array, hands the
 * data to the comparator through setData, and calls mergeSort. mergeSort runs bottom-up passes
 * that double the run width and alternate between the index array and a work array. The
 * comparator_ and context_ members carry one sort's state into mergePass. A comparator stops the
 * sort by storing an error in the shared context, which mergePass checks after every comparison.
 */
#include "platform/sorter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ixo {

namespace {

// Takes int64_t so that the run-length differences from mergePass pass in without narrowing.
size_t bytesOf(int64_t count) { return static_cast<size_t>(count) * sizeof(int32_t); }

}  // namespace

// ---- IndexComparator ----

bool IndexComparator::outside(int32_t index) const {
  // Without data there is no element to read at any index.
  return index < 0 || (count_ > 0 && index >= count_) || data_ == nullptr;
}

int32_t IndexComparator::compare(int32_t i, int32_t j, SortContext& context) {
  // An outside i answers -1 even when j is outside too.
  if (outside(i)) return -1;
  if (outside(j)) return 1;
  return compareElements(data_[i], data_[j], context);
}

// ---- Sorter ----

Sorter::~Sorter() { freeKept(); }

void Sorter::freeKept() {
  std::free(kept_);
  kept_ = nullptr;
}

bool Sorter::sort(SortComparator* comparator, int32_t* data, int32_t count, bool descending) {
  // The indices kept from the previous sort are released here, even when this sort then fails.
  freeKept();
  if (comparator == nullptr || (data == nullptr && count > 0)) return false;
  count = std::max(count, 0);
  int32_t* indices = nullptr;
  if (count > 0) {
    indices = static_cast<int32_t*>(std::malloc(bytesOf(count)));
    if (indices == nullptr) return false;
    for (int32_t i = 0; i < count; ++i) indices[i] = i;
  }
  comparator->setData(data, count);
  // rearrange runs only after a successful mergeSort, so a failed comparison leaves the data
  // untouched.
  bool sorted = mergeSort(comparator, indices, count, descending) && (leaveData || rearrange(data, indices, count));
  if (sorted && keepIndex) {
    kept_ = indices;
  } else {
    std::free(indices);
  }
  return sorted;
}

bool Sorter::rearrange(int32_t* data, const int32_t* indices, int32_t count) {
  if (count == 0) return true;
  auto* old = static_cast<int32_t*>(std::malloc(bytesOf(count)));
  if (old == nullptr) return false;
  std::memcpy(old, data, bytesOf(count));
  // Reading from the copy keeps already-moved values from being read again: data {30,10,20} sorts
  // to indices {1,2,0} and becomes {10,20,30}.
  for (int32_t i = 0; i < count; ++i) data[i] = old[indices[i]];
  std::free(old);
  return true;
}

int32_t* Sorter::workArray(int32_t count) {
  if (!reuseScratch_) return static_cast<int32_t*>(std::malloc(bytesOf(count)));
  // A Vector element is pointer-sized, so count elements hold count indices.
  return static_cast<int32_t*>(scratch_.reserve(static_cast<uint32_t>(count)));
}

bool Sorter::mergeSort(SortComparator* comparator, int32_t* indices, int32_t count, bool descending) {
  if (comparator == nullptr) return false;
  if (count < 2) return true;
  int32_t* work = workArray(count);
  if (work == nullptr) return false;
  comparator_ = comparator;
  context_ = SortContext{nullptr, descending};
  count_ = count;
  // Each pass merges from one array into the other; the roles then swap.
  int32_t* from = indices;
  int32_t* to = work;
  bool sorted = true;
  // width is 64-bit so that doubling it near INT32_MAX cannot overflow.
  for (int64_t width = 1; width < count && sorted; width *= 2) {
    sorted = mergePass(from, to, width);
    std::swap(from, to);
  }
  // After the last swap, from holds the final pass's output. Count 2 takes one pass, which ends in
  // work and is copied back; count 3 takes two passes and ends in indices.
  if (sorted && from != indices) std::memcpy(indices, from, bytesOf(count));
  if (!reuseScratch_) std::free(work);
  // Releases the error reference a comparator stored, so the next sort starts with none.
  dropRefOf(context_.error);
  context_.error = nullptr;
  comparator_ = nullptr;
  return sorted;
}

bool Sorter::mergePass(const int32_t* from, int32_t* to, int64_t width) {
  for (int64_t low = 0; low < count_; low += 2 * width) {
    // The last group may be short: with count 5 and width 2, low 4 gives middle and high both 5,
    // so element 4 is only copied.
    int64_t middle = std::min(low + width, int64_t{count_});
    int64_t high = std::min(low + 2 * width, int64_t{count_});
    int64_t left = low;
    int64_t right = middle;
    int64_t out = low;
    while (left < middle && right < high) {
      int32_t order = comparator_->compare(from[left], from[right], context_);
      if (context_.error != nullptr) return false;
      // The right element goes first only when it is strictly before the
      // left one, so equal elements keep their order in both directions.
      bool rightFirst = context_.descending ? order < 0 : order > 0;
      to[out++] = rightFirst ? from[right++] : from[left++];
    }
    std::memcpy(to + out, from + left, bytesOf(middle - left));
    out += middle - left;
    std::memcpy(to + out, from + right, bytesOf(high - right));
  }
  return true;
}

}  // namespace ixo
