// Reading and posting window events from the language side. A language
// thread waits for its window's next event without blocking an OS thread:
// the wait is a blocking call (vm/exec/native_call.h) whose handler, the
// EventWaitHandler, polls the queue on the SystemThread and registers
// itself as the queue's waiter, so that a new event, a held event coming
// due or the queue's closing makes the parked thread run the poll again.
//
// The language event object has nine consecutive fields from the int field
// rawEventType on: eight ints (the record's words) and an object field
// (the payload). A class's layout is checked once, before any field is
// read or written.
#pragma once
#include <cstdint>

#include "gui/windows/event_queue.h"
#include "vm/exec/native_call.h"
#include "vm/heap/native_access.h"

namespace ixo {

class WindowPeer;

// The payload of a language-posted event: keeps the language object alive
// (on the held-object list) while the record waits in a queue. Released
// from any thread; releasing takes only the scheduler lock.
class PinnedObjectRef : public RefObject {
 public:
  explicit PinnedObjectRef(uint32_t handle) { pin.set(handle); }
  ~PinnedObjectRef() override { pin.clear(); }

  GlobalRef pin;
};

class EventWaitHandler : public NativeCallHandler, public EventWaiter {
 public:
  static constexpr uint32_t kPoolId = kEventWaitHandlerId;

  EventWaitHandler();

  // Takes the next event, or finishes without one when the time-out has
  // passed, the queue is closed or no green thread can wait; otherwise
  // stays parked (with a wake-up time for a time-out).
  bool execute(VmThread* caller, bool mayDefer, uint32_t* resultWords) override;
  // 1 and the event copied into the event object, or 0.
  void storeResult(uint32_t* words) override;
  // The thread was interrupted: it runs the poll again, which raises.
  void cancel() override;
  // Unregisters from the queue and lets go of the peer, queue and object.
  void recycle() override;
  // Any thread, under the queue's monitor.
  void eventArrived(EventQueue& queue) override;

  // Fills the handler for one wait.
  void prepareWait(WindowPeer* peer, uint32_t eventObject, int64_t timeoutMillis);

 private:
  // Counted while the wait lasts.
  WindowPeer* peer_ = nullptr;
  EventQueue* queue_ = nullptr;
  GlobalRef eventObject_;
  // Negative: no limit.
  int64_t timeoutMillis_ = 0;
  uint64_t startTick_ = 0;
  bool registered_ = false;
  bool gotEvent_ = false;
  // The language thread was interrupted. VmLock.
  bool interruptRequested_ = false;
  EventRecord record_;
  // The parked thread as the waiter knows it: written before registering,
  // read by eventArrived under the queue's monitor.
  VmThread* waitingThread_ = nullptr;
};

// The body index of the first of the nine event fields in objects of the
// class, or 0 when the class lacks them. VmLock held.
uint32_t eventFieldsOf(ClassRecord* record);

// Window natives (the window object first): the next event into the event
// object (1) or none within the time-out (0); and posting a copy of the
// event object to the window's own queue.
uint32_t nativeGetEvent(uint32_t* args);
uint32_t nativePostEvent(uint32_t* args);

}  // namespace ixo
