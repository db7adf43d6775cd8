/*
 * Makes the two process-wide locks on first use and never frees them; a dying SyncObject deletes
 * its monitor.
 */
#include "platform/ref_object.h"

#include "platform/monitor.h"

namespace ixo {

EventLock& refCountLock() {
  static EventLock* lock = new EventLock;
  return *lock;
}

EventLock& monitorRecordLock() {
  static EventLock* lock = new EventLock;
  return *lock;
}

SyncObject::~SyncObject() { delete monitor.load(std::memory_order_acquire); }

}  // namespace ixo
