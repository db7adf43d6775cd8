// Two small services that native code uses on language objects.
//
// The recycle cache keeps up to kMaxRecycled discarded instances per class,
// so that code making many short-lived objects of one class (calls into
// the machine, the class library's caches) takes a ready instance instead
// of allocating and constructing a new one. A class's cache is made on
// first use. Field 5 of its java/lang/Class object names it: the cache's
// index + 1 in the process's table of caches, 0 for none; a lookup checks
// that the cache it finds belongs to that class, so a stale or forged
// number names no cache. The instances wait, oldest first, in a strong
// PinnedHandles list: the collector keeps them, except in a hard
// collection, which may take them back when memory is short. A class with
// a method cached()V (its own or inherited) has it called on every
// instance as it is kept.
//
// The handle sort is the stable bottom-up merge sort of 32-bit words
// (handles or ints) behind the native-library interface's sort and the
// array sort natives.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>
#include <memory>

#include "vm/classes/class_record.h"
#include "vm/exec/method_caller.h"
#include "vm/heap/object_tables.h"

namespace ixo {

class RecycleCache {
 public:
  static constexpr int32_t kMaxRecycled = 20;

  explicit RecycleCache(ClassRecord* owner);
  ~RecycleCache();
  RecycleCache(const RecycleCache&) = delete;
  RecycleCache& operator=(const RecycleCache&) = delete;

  ClassRecord* const owner;
  // Strong; at most kMaxRecycled members, oldest first.
  PinnedHandles* const instances;
  // Bound to the class's cached()V; null when it has none.
  std::unique_ptr<MethodCaller> cached;
};

// The cache of the class whose Class object is given; made when `create`
// is set and there is none. Null for no Class object, a type's Class
// object, a Class object without field 5, or no cache (without create).
RecycleCache* recycleCacheOf(uint32_t classObject, bool create);
// Keeps the instance for later: 0 when it was kept, else the object itself
// (null, an array, no Class object to be had, or kMaxRecycled kept
// already). A cached()V that raises leaves its exception pending.
uint32_t recycleInstance(uint32_t object);
// The oldest kept instance of the class, taken out of its cache; 0 when
// there is none.
uint32_t takeCachedInstance(ClassRecord* record);
// takeCachedInstance, else a new instance on which the class's own
// "<init>" "()V" runs when it declares one. 0 when the Class object or the
// instance cannot be made (an exception may be pending).
uint32_t takeRecycledInstance(ClassRecord* record);
// Frees every cache (with the heap, at the machine's tear-down).
void releaseRecycleCaches();

// What a sort works on. The comparator answers negative, zero or positive
// for a left and a right element; a nonzero error it stores stops the
// sort.
struct HandleSort;
using HandleComparator = int32_t (*)(const HandleSort& sort, uint32_t left, uint32_t right, int32_t& error);
struct HandleSort {
  uint32_t* data = nullptr;
  int32_t count = 0;
  bool descending = false;
  // Null: the words compare as signed ints.
  HandleComparator compare = nullptr;
  // For the comparator's own use.
  void* context = nullptr;
};

// Sorts the words: ascending keeps equal elements in their order, and so
// does descending. Answers 0, the comparator's error (the array's order is
// then unspecified), or -1 when the work block cannot be had.
int32_t sortHandles(const HandleSort& sort);

}  // namespace ixo
