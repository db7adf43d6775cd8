/*
 * Implements the holding slots and the queue around them. put decides for each record whether it
 * is queued at once or held in the move, resize or paint slot, with a quiet period taken from
 * holdingIntervals. earliestDeadline turns held records due and tells the waiters, so parked
 * readers poll again and takeNext hands them out. The queuedMouseRecords_ counter keeps a held
 * move from overtaking clicks that are already queued. Each record owns its payload reference, and
 * every path that drops a record calls dropRefOf on it.
 */
#include "gui/windows/event_queue.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "natives/vm_natives.h"
#include "platform/host.h"
#include "platform/monitor.h"

namespace ixo {

namespace {

int64_t now() { return static_cast<int64_t>(tickMillis()); }

// The smallest rectangle holding both.
void unite(EventRecord& into, const EventRecord& other) {
  // For example, (0,0,10,10) and (5,5,10,10) give left 0, top 0, right 15 and bottom 15, so a
  // rectangle 15 by 15.
  int32_t left = std::min(into.x, other.x);
  int32_t top = std::min(into.y, other.y);
  int32_t right = std::max(into.x + into.width, other.x + other.width);
  int32_t bottom = std::max(into.y + into.height, other.y + other.height);
  into.x = left;
  into.y = top;
  into.width = right - left;
  into.height = bottom - top;
}

}  // namespace

int64_t PendingEventSlot::hold(const EventRecord& incoming, int64_t delay, int64_t time, bool uniteAreas) {
  EventRecord merged = incoming;
  // An empty slot holds a default record of zeros, and uniting with it would stretch the rectangle
  // to the origin, so only a held record is united.
  if (uniteAreas && state != kEmpty) unite(merged, record);
  // The replaced record's payload goes back; the incoming record's payload is kept.
  dropRefOf(record.payload);
  record = merged;
  // A slot that is already due stays due, so the merged record can be taken at once; only an empty
  // slot starts waiting.
  if (state == kEmpty) state = kWaiting;
  deadline = time + delay;
  return delay;
}

int64_t PendingEventSlot::remaining(int64_t time) {
  if (state == kEmpty) return -1;
  // For example, a deadline of 1000 answers 10 at time 990; at 1000 or later the slot becomes due.
  if (state == kWaiting && time < deadline) return deadline - time;
  state = kDue;
  return -1;
}

EventRecord PendingEventSlot::takeRecord() {
  // The slot is left with a default record whose payload is null, so a later clear or hold
  // releases nothing twice.
  EventRecord out = std::exchange(record, EventRecord{});
  state = kEmpty;
  return out;
}

void PendingEventSlot::clear() { dropRefOf(takeRecord().payload); }

EventQueue::EventQueue() : BlockingQueue(sizeof(EventRecord)) { growthStep = 100; }

EventQueue::~EventQueue() {
  clear();
  mouseMoveSlot_.clear();
  resizeSlot_.clear();
  paintSlot_.clear();
}

void EventQueue::disposeElement(void* element) {
  EventRecord record;
  // The element is raw storage of sizeof EventRecord bytes, so it is copied out before its payload
  // is released.
  std::memcpy(&record, element, sizeof record);
  dropRefOf(record.payload);
}

PendingEventSlot* EventQueue::slotFor(const EventRecord& record, int64_t& delay) {
  HoldingIntervals& intervals = holdingIntervals();
  if (record.isMouseMove()) {
    // A negative interval means that events of this kind are not held, and put then queues them
    // directly.
    delay = intervals.mouseMove.load(std::memory_order_relaxed);
    return &mouseMoveSlot_;
  }
  if (record.type == kPaintEvent) {
    delay = intervals.paint.load(std::memory_order_relaxed);
    return &paintSlot_;
  }
  if (record.type == kResizeEvent) {
    delay = intervals.resize.load(std::memory_order_relaxed);
    return &resizeSlot_;
  }
  return nullptr;
}

bool EventQueue::put(bool noHold, const EventRecord& record, bool front) {
  int64_t wakeDelay = -1;
  {
    MonitorLock lock(*this);
    if (closed) return false;
    if (record.isMouseOther()) {
      // A held move is older than this record: it goes first, unless
      // other mouse records are queued that it must not overtake.
      if (queuedMouseRecords_ == 0 && mouseMoveSlot_.state != PendingEventSlot::kEmpty) {
        EventRecord move = mouseMoveSlot_.takeRecord();
        if (add(&move, false)) {
          notifyWaiters();
        } else {
          // The slot no longer owns the move, so its payload is released here when the move cannot
          // be queued.
          dropRefOf(move.payload);
        }
      }
      // Counted before the add, so that the failure path below can undo it.
      ++queuedMouseRecords_;
    }
    int64_t delay = -1;
    PendingEventSlot* slot = noHold ? nullptr : slotFor(record, delay);
    if (slot != nullptr && delay >= 0) {
      // Only the paint slot unites rectangles; moves and resizes replace the held record.
      wakeDelay = slot->hold(record, delay, now(), slot == &paintSlot_);
    } else {
      if (!add(&record, front)) {
        if (record.isMouseOther()) --queuedMouseRecords_;
        return false;
      }
      notifyWaiters();
    }
  }
  // Outside the monitor: waking the host posts to the GUI thread.
  if (wakeDelay >= 0 && systemHost != nullptr) systemHost->scheduleWake(wakeDelay);
  return true;
}

bool EventQueue::takeNext(EventRecord& out) {
  MonitorLock lock(*this);
  if (closed) return false;
  int64_t time = now();
  // A due paint goes before a due resize, and neither waits behind queued records.
  for (PendingEventSlot* slot : {&paintSlot_, &resizeSlot_}) {
    if (slot->isDue(time)) {
      out = slot->takeRecord();
      return true;
    }
  }
  // A due move waits while any non-move mouse record is still queued.
  if (mouseMoveSlot_.isDue(time) && queuedMouseRecords_ == 0) {
    out = mouseMoveSlot_.takeRecord();
    return true;
  }
  bool interrupted;
  if (!take(&out, interrupted, 0)) return false;
  // Keeps the counter equal to the number of non-move mouse records still queued.
  if (out.isMouseOther()) --queuedMouseRecords_;
  return true;
}

int64_t EventQueue::earliestDeadline(int64_t minimum) {
  MonitorLock lock(*this);
  int64_t time = now();
  bool due = false;
  // For example, a minimum of -1 with slots 30 and 10 ms from their deadlines answers 10, while a
  // minimum of 5 stays 5.
  for (PendingEventSlot* slot : {&mouseMoveSlot_, &paintSlot_, &resizeSlot_}) {
    int64_t left = slot->remaining(time);
    if (left >= 0) {
      if (minimum < 0 || left < minimum) minimum = left;
    } else if (slot->state == PendingEventSlot::kDue) {
      due = true;
    }
  }
  // Parked readers run their poll again, and takeNext then finds the due record.
  if (due) notifyWaiters();
  return minimum;
}

bool EventQueue::hasPendingEvent() {
  MonitorLock lock(*this);
  if (count > 0) return true;
  int64_t time = now();
  for (PendingEventSlot* slot : {&mouseMoveSlot_, &paintSlot_, &resizeSlot_}) {
    if (slot->isDue(time)) return true;
  }
  return false;
}

void EventQueue::addWaiter(EventWaiter* waiter) {
  MonitorLock lock(*this);
  // A waiter is listed only once, however often it registers.
  if (std::find(waiters_.begin(), waiters_.end(), waiter) == waiters_.end()) waiters_.push_back(waiter);
}

void EventQueue::removeWaiter(EventWaiter* waiter) {
  MonitorLock lock(*this);
  waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

void EventQueue::closeEvents() {
  MonitorLock lock(*this);
  close();
  // The held records and the mouse counter are dropped as well, so nothing held outlives the
  // close; the waiters are told last and find the queue closed.
  mouseMoveSlot_.clear();
  resizeSlot_.clear();
  paintSlot_.clear();
  queuedMouseRecords_ = 0;
  notifyWaiters();
}

bool EventQueue::isClosed() {
  MonitorLock lock(*this);
  return closed != 0;
}

void EventQueue::notifyWaiters() {
  // Runs with the monitor held, so each waiter's eventArrived runs under it.
  for (EventWaiter* waiter : waiters_) waiter->eventArrived(*this);
}

}  // namespace ixo
