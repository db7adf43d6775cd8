#include "platform/tracked_ref.h"

#include <cassert>
#include <cstdint>

#include "platform/thread.h"
#include "win32/handle_table.h"
#include "win32/threads.h"

namespace ixo {

// The tracked references to one target found in a round. Records come from
// a pool guarded by refCountLock and are never freed.
struct CycleGroup {
  // In the group's bucket, or in the pool.
  CycleGroup* next;
  // Null once the round has decided to keep the target.
  RefObject* target;
  int32_t trackedCount;
  bool marked;
  // The references to the target, chained through TrackedRef::next.
  TrackedRef* first;
};

// The one place outside RefObject that writes a count: a target found
// unreachable has its count set to 0 before it is destroyed.
class CycleCollector {
 public:
  static void clearCount(RefObject& object) { object.refCount = 0; }
};

namespace {

constexpr uintptr_t kBuckets = 17;

// Groups by target address modulo 17; each round has a table of its own.
using GroupTable = CycleGroup* [kBuckets];

// Guarded by refCountLock.
TrackedRef* trackedList = nullptr;
CycleGroup* groupPool = nullptr;
bool daemonStarted = false;

CycleGroup* groupOf(GroupTable& table, RefObject* target) {
  CycleGroup*& bucket = table[reinterpret_cast<uintptr_t>(target) % kBuckets];
  for (CycleGroup* group = bucket; group != nullptr; group = group->next) {
    if (group->target == target) return group;
  }
  CycleGroup* group = groupPool;
  if (group != nullptr) {
    groupPool = group->next;
  } else {
    group = new CycleGroup;
  }
  *group = CycleGroup{bucket, target, 0, false, nullptr};
  bucket = group;
  return group;
}

// Takes the whole list and sorts it: references without a target into the
// list answered, the others into the groups of their targets.
TrackedRef* groupReferences(GroupTable& table) {
  TrackedRef* kept = nullptr;
  TrackedRef* reference = trackedList;
  trackedList = nullptr;
  while (reference != nullptr) {
    TrackedRef* following = reference->next;
    if (reference->target == nullptr) {
      reference->next = kept;
      kept = reference;
    } else {
      CycleGroup* group = groupOf(table, reference->target);
      reference->group = group;
      reference->next = group->first;
      group->first = reference;
      ++group->trackedCount;
    }
    reference = following;
  }
  return kept;
}

// Marks a reachable group and, through the partners of its references, the
// groups of the objects that hold its target.
void markGroup(CycleGroup* group) {
  group->marked = true;
  for (TrackedRef* reference = group->first; reference != nullptr; reference = reference->next) {
    TrackedRef* partner = reference->partner;
    if (partner != nullptr && partner->group != nullptr && !partner->group->marked) markGroup(partner->group);
  }
}

template <typename Visit>
void forEachGroup(GroupTable& table, Visit visit) {
  for (CycleGroup* bucket : table) {
    for (CycleGroup* group = bucket; group != nullptr; group = group->next) visit(group);
  }
}

// A target counted more often than it is tracked is held from outside.
void markRoots(GroupTable& table) {
  forEachGroup(table, [](CycleGroup* group) {
    if (!group->marked && group->target->count() > group->trackedCount) markGroup(group);
  });
}

// Unmarked targets get count 0 and lose their tracked references; marked
// groups forget their targets. Every reference goes back into the list.
void sweep(GroupTable& table, TrackedRef* kept) {
  TrackedRef* list = kept;
  forEachGroup(table, [&list](CycleGroup* group) {
    bool unreachable = !group->marked;
    assert(group->target->count() >= group->trackedCount);
    if (unreachable) {
      CycleCollector::clearCount(*group->target);
    } else {
      group->target = nullptr;
    }
    TrackedRef* reference = group->first;
    while (reference != nullptr) {
      TrackedRef* following = reference->next;
      if (unreachable) reference->target = nullptr;
      reference->group = nullptr;
      reference->next = list;
      list = reference;
      reference = following;
    }
    group->first = nullptr;
  });
  trackedList = list;
}

// Destroys the unreachable targets, then gives the records back.
void releaseUnreachable(GroupTable& table) {
  forEachGroup(table, [](CycleGroup* group) {
    if (group->target != nullptr) group->target->release();
  });
  EventLockGuard guard(refCountLock());
  for (CycleGroup*& bucket : table) {
    while (bucket != nullptr) {
      CycleGroup* group = bucket;
      bucket = group->next;
      group->next = groupPool;
      groupPool = group;
    }
  }
}

DWORD runDaemon(LPVOID) { cycleCollectorLoop(); }

// The daemon is not a NativeThread: it is never registered and never ends.
void startDaemon() {
  HANDLE thread = CreateThread(nullptr, 0, runDaemon, nullptr, 0, nullptr);
  if (thread == nullptr) return;
  if (defaultThreadAttributes.priority != 0) SetThreadPriority(thread, defaultThreadAttributes.priority);
  CloseHandle(thread);
}

void unlink(TrackedRef* reference) {
  for (TrackedRef** link = &trackedList; *link != nullptr; link = &(*link)->next) {
    if (*link == reference) {
      *link = reference->next;
      return;
    }
  }
}

}  // namespace

TrackedRef::TrackedRef() {
  EventLock& lock = refCountLock();
  lock.enter();
  next = trackedList;
  trackedList = this;
  bool start = !daemonStarted;
  daemonStarted = true;
  lock.leave();
  if (start) startDaemon();
}

TrackedRef::~TrackedRef() {
  EventLock& lock = refCountLock();
  lock.enter();
  RefObject* dropped = nullptr;
  if (partner == nullptr) {
    dropped = target;
    target = nullptr;
  }
  lock.leave();
  dropRefOf(dropped);
  lock.enter();
  if (partner != nullptr) partner->partner = nullptr;
  unlink(this);
  lock.leave();
}

RefObject* TrackedRef::get() {
  EventLockGuard guard(refCountLock());
  addRefOf(target);
  return target;
}

void TrackedRef::hold(RefObject* object) {
  EventLock& lock = refCountLock();
  lock.enter();
  addRefOf(object);
  RefObject* old = target;
  target = object;
  lock.leave();
  dropRefOf(old);
}

void TrackedRef::pair(TrackedRef& first, RefObject* firstHolder, TrackedRef& second, RefObject* secondHolder) {
  EventLockGuard guard(refCountLock());
  assert(first.target == nullptr && second.target == nullptr);
  secondHolder->addRef();
  firstHolder->addRef();
  first.target = secondHolder;
  second.target = firstHolder;
  first.partner = &second;
  second.partner = &first;
}

void collectCyclesOnce() {
  GroupTable table = {};
  EventLock& lock = refCountLock();
  lock.enter();
  TrackedRef* kept = groupReferences(table);
  markRoots(table);
  sweep(table, kept);
  lock.leave();
  releaseUnreachable(table);
}

void cycleCollectorLoop() {
  EventLock& lock = refCountLock();
  for (;;) {
    collectCyclesOnce();
    lock.enter();
    lock.wait(1000);
    lock.leave();
  }
}

}  // namespace ixo
