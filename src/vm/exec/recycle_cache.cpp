#include "vm/exec/recycle_cache.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vm/base/class_library.h"
#include "vm/classes/linker.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

// The Class object's field that names its cache.
constexpr uint32_t kCacheField = 5;

// Every cache made, by index; a Class object's field 5 holds index + 1.
// Entries are never reused before the machine's tear-down, so a number
// names one cache for the whole run.
std::vector<RecycleCache*>& recycleCaches() {
  static std::vector<RecycleCache*> caches;
  return caches;
}

// The word of field 5 of a Class object of a loaded class; null for
// anything else.
uint32_t* cacheField(uint32_t classObject) {
  if (classOfClassObject(classObject) == nullptr) return nullptr;
  uint32_t* body = objectBody(classObject);
  return bodyClass(body)->instanceSlotCount >= kCacheField ? body + kCacheField : nullptr;
}

// A caller of the class's instance method cached()V, its own or
// inherited; null without one (the cache then works without the call, and
// nothing is raised for it).
std::unique_ptr<MethodCaller> cachedCaller(ClassRecord* record) {
  ClassRecord* declaring = nullptr;
  const MethodRecord* method = findMethod(record, classlib::kCached, classlib::kNoArgumentsVoid, &declaring);
  if (method == nullptr || (method->accessFlags & kAccStatic) != 0) return nullptr;
  auto caller = std::make_unique<MethodCaller>();
  caller->method = const_cast<MethodRecord*>(method);
  caller->owner = declaring;
  return caller;
}

}  // namespace

RecycleCache::RecycleCache(ClassRecord* owner) : owner(owner), instances(new PinnedHandles(true)) {}

RecycleCache::~RecycleCache() { instances->dropRef(); }

RecycleCache* recycleCacheOf(uint32_t classObject, bool create) {
  uint32_t* field = cacheField(classObject);
  if (field == nullptr) return nullptr;
  ClassRecord* record = classOfClassObject(classObject);
  std::vector<RecycleCache*>& caches = recycleCaches();
  uint32_t number = *field;
  if (number != 0 && number <= caches.size() && caches[number - 1]->owner == record) return caches[number - 1];
  if (!create) return nullptr;
  auto* cache = new RecycleCache(record);
  cache->cached = cachedCaller(record);
  caches.push_back(cache);
  *field = static_cast<uint32_t>(caches.size());
  return cache;
}

uint32_t recycleInstance(uint32_t object) {
  ClassRecord* record = ObjectRef(object).classOf();
  // Making the Class object allocates.
  if (record == nullptr || !pushNativeRoot(object)) return object;
  uint32_t classObject = classObjectFor(record);
  popNativeRoot();
  RecycleCache* cache = recycleCacheOf(classObject, true);
  if (cache == nullptr || cache->instances->size() >= RecycleCache::kMaxRecycled) return object;
  if (!cache->instances->add(object)) return object;
  assert(cache->instances->size() <= RecycleCache::kMaxRecycled);
  if (MethodCaller* cached = cache->cached.get()) {
    cached->receiver = object;
    cached->resetArguments();
    cached->invoke();
  }
  return 0;
}

uint32_t takeCachedInstance(ClassRecord* record) {
  uint32_t classObject = record == nullptr ? 0 : classObjectFor(record);
  RecycleCache* cache = recycleCacheOf(classObject, false);
  return cache == nullptr ? 0 : cache->instances->takeFirst();
}

uint32_t takeRecycledInstance(ClassRecord* record) {
  if (record == nullptr) return 0;
  if (uint32_t cached = takeCachedInstance(record)) return cached;
  if (exceptionPending() || !initialiseClass(record)) return 0;
  uint32_t object = newInstance(record);
  if (object == 0) return 0;
  const MethodRecord* constructor = findMethod(record, classlib::kConstructor, classlib::kNoArgumentsVoid, nullptr);
  if (constructor != nullptr) {
    if (!pushNativeRoot(object)) return 0;
    invokeMethod(record, const_cast<MethodRecord*>(constructor), &object, 1);
    popNativeRoot();
    if (exceptionPending()) return 0;
  }
  return object;
}

void releaseRecycleCaches() {
  for (RecycleCache* cache : recycleCaches()) delete cache;
  recycleCaches().clear();
}

// ---- Handle sort ----

namespace {

// Merges the runs from[left .. middle - 1] and from[middle .. end - 1] into
// to[left .. end - 1]. A right element goes first only when it belongs
// strictly before the left one, so equal elements keep their order in
// either direction. False when the comparator reported an error.
bool mergeRuns(const HandleSort& sort, const uint32_t* from, uint32_t* to, int64_t left, int64_t middle, int64_t end,
               int32_t& error) {
  int64_t i = left;
  int64_t j = middle;
  int64_t out = left;
  while (i < middle && j < end) {
    int32_t order = 0;
    if (sort.compare != nullptr) {
      order = sort.compare(sort, from[i], from[j], error);
      if (error != 0) return false;
    } else {
      int32_t a = static_cast<int32_t>(from[i]);
      int32_t b = static_cast<int32_t>(from[j]);
      order = a < b ? -1 : (a > b ? 1 : 0);
    }
    bool rightFirst = sort.descending ? order < 0 : order > 0;
    to[out++] = rightFirst ? from[j++] : from[i++];
  }
  std::memcpy(to + out, from + i, sizeof(uint32_t) * static_cast<size_t>(middle - i));
  out += middle - i;
  std::memcpy(to + out, from + j, sizeof(uint32_t) * static_cast<size_t>(end - j));
  return true;
}

}  // namespace

int32_t sortHandles(const HandleSort& sort) {
  int64_t count = sort.count;
  if (count < 2) return 0;
  auto* work = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(count)));
  if (work == nullptr) return -1;
  uint32_t* from = sort.data;
  uint32_t* to = work;
  int32_t error = 0;
  // In 64 bits, so that no run bound wraps for counts near 2^31.
  for (int64_t width = 1; width < count && error == 0; width *= 2) {
    for (int64_t left = 0; left < count; left += 2 * width) {
      int64_t middle = std::min(left + width, count);
      int64_t end = std::min(middle + width, count);
      if (!mergeRuns(sort, from, to, left, middle, end, error)) break;
    }
    std::swap(from, to);
  }
  if (error == 0 && from != sort.data) std::memcpy(sort.data, from, sizeof(uint32_t) * static_cast<size_t>(count));
  std::free(work);
  return error;
}

}  // namespace ixo
