// Reference-counted objects. Every count of the process changes under one
// lock, refCountLock; the thread whose decrement takes a count from 1 to 0
// destroys the object, after leaving the lock.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/lock.h"

namespace ixo {

class Monitor;

// The innermost lock of the system: nothing else is taken while it is held.
// Built on first use and never destroyed, so objects released by at-exit code
// still find it.
EventLock& refCountLock();
// Guards the creation of SyncObject monitors, so that one object gets one.
EventLock& monitorRecordLock();

class RefObject {
 public:
  RefObject() = default;
  RefObject(const RefObject&) = delete;
  RefObject& operator=(const RefObject&) = delete;

  // Called once the count has dropped to zero: destroys and frees the object.
  virtual void release() { delete this; }
  virtual ~RefObject() = default;

  void addRef() {
    EventLock& lock = refCountLock();
    lock.enter();
    ++refCount;
    lock.leave();
  }
  void dropRef() {
    EventLock& lock = refCountLock();
    lock.enter();
    int32_t old = refCount;
    refCount = old - 1;
    lock.leave();
    if (old == 1) release();
  }
  int32_t count() const { return refCount; }

  // The ObjectPool's list node: the pooled object's type id and the next
  // object while it lies in the pool.
  uint32_t poolTypeKey = 0;
  RefObject* poolLink = nullptr;

 protected:
  // The collector of reference cycles (tracked_ref.cpp) sets the count of an
  // unreachable object to 0 under refCountLock before destroying it.
  friend class CycleCollector;

  int32_t refCount = 1;
};

// The null-safe forms that callers use on pointers that may be null.
inline void addRefOf(RefObject* object) {
  if (object != nullptr) object->addRef();
}
inline void dropRefOf(RefObject* object) {
  if (object != nullptr) object->dropRef();
}

// A RefObject that others can lock and wait on. Its Monitor is made the
// first time anybody locks the object and belongs to it alone.
class SyncObject : public RefObject {
 public:
  ~SyncObject() override;

  // The monitor, or null while nobody has locked the object. Safe without
  // monitorRecordLock: the acquiring load pairs with the releasing store
  // that publishes a fully built monitor.
  Monitor* madeMonitor() const { return monitor.load(std::memory_order_acquire); }

  // Set once, under monitorRecordLock with release ordering; never changed
  // again until the object is destroyed.
  std::atomic<Monitor*> monitor{nullptr};
};

}  // namespace ixo
