// Stable sorting of int arrays (handles or indices) through a comparator
// object. The Sorter merge-sorts an array of indices into the caller's data
// and then, unless told otherwise, rearranges the data itself, so a
// comparator that fails part-way leaves the caller's array as it was.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/ref_object.h"

namespace ixo {

// What every comparison of one sort shares.
struct SortContext {
  // Null at the start; a comparator that fails stores its pending error
  // here (one counted reference), which stops the sort. The sorter
  // releases it.
  RefObject* error = nullptr;
  bool descending = false;
};

class SortComparator {
 public:
  virtual ~SortComparator() = default;

  // Compares the elements at indices i and j: negative, zero or positive.
  virtual int32_t compare(int32_t i, int32_t j, SortContext& context) = 0;

  // The array being sorted; Sorter::sort hands it over before comparing.
  void setData(const int32_t* elements, int32_t count) {
    data_ = elements;
    count_ = count;
  }

 protected:
  const int32_t* data_ = nullptr;
  int32_t count_ = 0;
};

// A comparator of the data elements themselves. Indices outside the data
// (below 0, or at least the count when the count is positive) order first
// for i (-1) and last for j (+1) without reaching compareElements.
class IndexComparator : public SortComparator {
 public:
  int32_t compare(int32_t i, int32_t j, SortContext& context) final;

 protected:
  virtual int32_t compareElements(int32_t a, int32_t b, SortContext& context) = 0;

 private:
  bool outside(int32_t index) const;
};

class Sorter {
 public:
  // A sorter made with `reuseScratch` keeps its work array between sorts.
  explicit Sorter(bool reuseScratch = false) : reuseScratch_(reuseScratch) {}
  ~Sorter();
  Sorter(const Sorter&) = delete;
  Sorter& operator=(const Sorter&) = delete;

  // Sorts count elements of `data` stably (equal elements keep their order
  // in both directions). False when the comparator is null, the data is
  // null while count is positive, memory runs out or the comparator stored
  // an error; the data is then unchanged. With leaveData the data is never
  // rearranged; with keepIndex the sorted index array stays available
  // through keptIndices() until the next sort.
  bool sort(SortComparator* comparator, int32_t* data, int32_t count, bool descending);
  // Sorts the index array in place through comparator->compare, bottom-up
  // and stable. Counts of 0 or less succeed at once. False when the
  // comparator is null, memory runs out or the comparator stored an error
  // (released here); the index array is then in no useful order.
  bool mergeSort(SortComparator* comparator, int32_t* indices, int32_t count, bool descending);

  // The sorted indices of the last sort when keepIndex was set, else null.
  const int32_t* keptIndices() const { return kept_; }

  bool keepIndex = false;
  bool leaveData = false;

 private:
  // Room for count indices: the scratch Vector when reused, else a fresh
  // array that the caller frees. Null when memory runs out.
  int32_t* workArray(int32_t count);
  // Merges the runs of `width` elements of `from` pairwise into `to`;
  // false when the comparator stored an error.
  bool mergePass(const int32_t* from, int32_t* to, int64_t width);
  bool rearrange(int32_t* data, const int32_t* indices, int32_t count);
  void freeKept();

  bool reuseScratch_;
  Vector scratch_;
  SortComparator* comparator_ = nullptr;
  SortContext context_;
  int32_t count_ = 0;
  int32_t* kept_ = nullptr;
};

}  // namespace ixo
