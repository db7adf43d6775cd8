// The event queue of a native window: the window procedure and the
// language side put event records into it, and one language thread at a
// time takes them (through the event-wait native). Mouse moves, resizes and
// paints are held back in three slots and merged: a held event is delivered
// only after a quiet period in which no further event of its kind came, and
// paints unite their dirty rectangles.
//
// Every field of the queue, the three holding slots included, is guarded by
// the queue's monitor. The waiters are called under it, so a waiter takes
// only locks that come after a queue's monitor (the scheduler lock).
// Several language threads may read one window's events: each registers
// itself as a waiter, every arriving event tells them all, and the first to
// poll takes it.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/ref_object.h"
#include "platform/task.h"

namespace ixo {

// Event types (the record's first word).
enum EventType : int32_t {
  kPaintEvent = 1,
  kResizeEvent = 2,
  kKeyEvent = 3,
  kMouseEvent = 4,
  kWindowEvent = 5,
  kTextEvent = 8,
  kObjectEvent = 9,
  kTrayEvent = 10,
};

// Values of mouse events.
constexpr int32_t kMousePress = 200;
constexpr int32_t kMouseMove = 201;
constexpr int32_t kMouseRelease = 202;
constexpr int32_t kMouseLeave = 205;
constexpr int32_t kWheelUp = 206;
constexpr int32_t kWheelDown = 207;
// The value of the text event that ends a text-input box.
constexpr int32_t kTextInputEnded = 150;
// The value of the tray event of a click on a tray icon.
constexpr int32_t kTrayClick = 1;
// Values of window events.
constexpr int32_t kWindowCloseRequest = 50;
constexpr int32_t kWindowActivated = 51;
constexpr int32_t kWindowDeactivated = 52;
constexpr int32_t kWindowPrivateEvent = 54;
constexpr int32_t kWindowFilesDropped = 56;

// One event. Fields a kind does not use are 0. The record owns one
// reference to its payload: a platform String (window and text events)
// or the pin of a language object (language-posted events).
struct EventRecord {
  int32_t type = 0;
  int32_t value = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t keyCode = 0;
  int32_t modifiers = 0;
  RefObject* payload = nullptr;

  bool isMouseMove() const { return type == kMouseEvent && value == kMouseMove; }
  bool isMouseOther() const { return type == kMouseEvent && value != kMouseMove; }
};

// One held event. Guarded by the monitor of the queue it belongs to.
struct PendingEventSlot {
  enum State : int32_t { kEmpty = 0, kWaiting = 1, kDue = 2 };

  // Holds the record (taking over its payload reference), replacing what
  // was held: a paint slot unites the two rectangles. The deadline
  // restarts at now + delay. Answers delay.
  int64_t hold(const EventRecord& incoming, int64_t delay, int64_t now, bool unite);
  // -1 when empty or due (a waiting slot whose deadline has passed becomes
  // due), else the ms until the deadline.
  int64_t remaining(int64_t now);
  // Whether the slot holds an event that may be delivered now (it becomes
  // due when its deadline has passed).
  bool isDue(int64_t now) { return remaining(now) < 0 && state == kDue; }
  // Hands out the held record (with its payload) and empties the slot.
  EventRecord takeRecord();
  // Drops the held record and empties the slot.
  void clear();

  EventRecord record;
  int32_t state = kEmpty;
  int64_t deadline = 0;
};

class EventQueue;

// Whoever waits for the queue's next event; told under the queue's monitor.
class EventWaiter {
 public:
  virtual void eventArrived(EventQueue& queue) = 0;

 protected:
  ~EventWaiter() = default;
};

class EventQueue : public BlockingQueue {
 public:
  EventQueue();
  ~EventQueue() override;

  void disposeElement(void* element) override;

  // Puts the record in, taking over its payload reference on success. A
  // non-move mouse record first lets a held move go ahead of it (when no
  // other such record is queued). Unless noHold, moves, resizes and paints
  // are held and merged (see above) and the host is asked to wake once
  // their quiet period ends; everything else goes to the end of the queue,
  // or with front to its head. False when the queue is closed: the caller
  // keeps the payload reference.
  bool put(bool noHold, const EventRecord& record, bool front);
  // The next event to deliver: a due paint, else a due resize, else a due
  // move when no other mouse record is queued, else the oldest queued
  // record. False when there is none.
  bool takeNext(EventRecord& out);
  // Folds the time until the earliest held deadline into minimum (-1:
  // none) and answers it; held events whose time has come become due and
  // the waiter is told.
  int64_t earliestDeadline(int64_t minimum);
  // Whether a record is queued or a held one is due.
  bool hasPendingEvent();
  // Registers a waiter (once), and takes one off again; another reader's
  // registration stays.
  void addWaiter(EventWaiter* waiter);
  void removeWaiter(EventWaiter* waiter);
  // Closes the queue: queued and held records are dropped, later puts fail
  // and the waiters are told, so that parked readers finish.
  void closeEvents();
  bool isClosed();

 private:
  // Under the monitor.
  void notifyWaiters();
  PendingEventSlot* slotFor(const EventRecord& record, int64_t& delay);

  PendingEventSlot mouseMoveSlot_;
  PendingEventSlot resizeSlot_;
  PendingEventSlot paintSlot_;
  // Non-move mouse records in the queue: while there are any, a held move
  // is not delivered (it would overtake them).
  int32_t queuedMouseRecords_ = 0;
  std::vector<EventWaiter*> waiters_;
};

}  // namespace ixo
