/*
 * Tests EventQueue's holding rules: paint, resize and mouse-move events wait for an interval read
 * from holdingIntervals and merge with a later event of their kind, while the other kinds in these
 * tests queue at once. Intervals sets those intervals for one test, and drain empties everything
 * deliverable while dropping each payload reference. CountedPayload's static count lets tests see
 * payloads released on replacement, on close and on the queue's destruction. RecordingWaiter
 * counts eventArrived calls, and each test builds its own queue.
 */
#include "gui/windows/event_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "natives/vm_natives.h"

namespace ixo {
namespace {

// Sets the holding intervals for one test and puts the defaults back.
class Intervals {
 public:
  Intervals(int32_t move, int32_t resize, int32_t paint) {
    set(move, resize, paint);
  }
  // Writes 2, 10, 20 rather than the values found at construction, so a test that also changes
  // holdingIntervals directly still leaves these behind.
  ~Intervals() { set(2, 10, 20); }

 private:
  static void set(int32_t move, int32_t resize, int32_t paint) {
    holdingIntervals().mouseMove = move;
    holdingIntervals().resize = resize;
    holdingIntervals().paint = paint;
  }
};

// A payload that counts the live instances.
struct CountedPayload : RefObject {
  // Shared by every test in the process, so each test that makes payloads must end with it back at
  // 0 for the next test's checks to hold.
  static inline int live = 0;
  CountedPayload() { ++live; }
  ~CountedPayload() override { --live; }
};

struct RecordingWaiter : EventWaiter {
  void eventArrived(EventQueue&) override { ++calls; }
  int calls = 0;
};

EventRecord event(int32_t type, int32_t value, int32_t x = 0, int32_t y = 0, int32_t width = 0, int32_t height = 0) {
  EventRecord record;
  record.type = type;
  record.value = value;
  record.x = x;
  record.y = y;
  record.width = width;
  record.height = height;
  return record;
}

// Every record the queue delivers now, in order.
std::vector<EventRecord> drain(EventQueue& queue) {
  std::vector<EventRecord> out;
  EventRecord record;
  while (queue.takeNext(record)) {
    out.push_back(record);
    // The caller of takeNext releases the record's payload, so the live count drops as records are
    // drained.
    dropRefOf(record.payload);
  }
  return out;
}

TEST(EventQueue, HeldEventsMergeWithinTheirKind) {
  // An interval of 0 holds each event but makes it due at once, so merging
  // shows without waiting.
  Intervals intervals(0, 0, 0);
  EventQueue queue;
  ASSERT_TRUE(queue.put(false, event(kPaintEvent, 0, 0, 0, 10, 10), false));
  ASSERT_TRUE(queue.put(false, event(kPaintEvent, 0, 20, 5, 10, 10), false));
  for (int32_t x = 1; x <= 5; ++x) ASSERT_TRUE(queue.put(false, event(kMouseEvent, kMouseMove, x, 7), false));
  ASSERT_TRUE(queue.put(false, event(kResizeEvent, 0, 0, 0, 100, 50), false));
  ASSERT_TRUE(queue.put(false, event(kResizeEvent, 0, 0, 0, 200, 80), false));

  std::vector<EventRecord> got = drain(queue);
  // Seven puts give one paint, one resize and one move, delivered in that order although the moves
  // were put before the resizes.
  ASSERT_EQ(got.size(), 3u);
  // Paints unite their rectangles; resizes and moves keep the last.
  EXPECT_EQ(got[0].type, kPaintEvent);
  // The union of (0,0,10,10) and (20,5,10,10) spans x 0 to 30 and y 0 to 15, so 30 by 15.
  EXPECT_EQ(got[0].x, 0);
  EXPECT_EQ(got[0].y, 0);
  EXPECT_EQ(got[0].width, 30);
  EXPECT_EQ(got[0].height, 15);
  EXPECT_EQ(got[1].type, kResizeEvent);
  EXPECT_EQ(got[1].width, 200);
  EXPECT_EQ(got[2].value, kMouseMove);
  EXPECT_EQ(got[2].x, 5);
}

TEST(EventQueue, HeldEventWaitsForItsQuietPeriod) {
  Intervals intervals(2, 10, 100000);
  EventQueue queue;
  RecordingWaiter waiter;
  queue.addWaiter(&waiter);
  ASSERT_TRUE(queue.put(false, event(kPaintEvent, 0, 0, 0, 5, 5), false));
  EventRecord record;
  // With a paint interval of 100000 the paint is still held, so nothing is deliverable or pending
  // yet.
  EXPECT_FALSE(queue.takeNext(record));
  EXPECT_FALSE(queue.hasPendingEvent());
  // Given -1, it answers the held paint's time left, somewhere in (0, 100000].
  int64_t left = queue.earliestDeadline(-1);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 100000);
  // A smaller minimum given in stays.
  EXPECT_EQ(queue.earliestDeadline(7), 7);
  // A put that only holds an event tells no waiter.
  EXPECT_EQ(waiter.calls, 0);
  queue.removeWaiter(&waiter);
}

TEST(EventQueue, NegativeIntervalQueuesEveryEvent) {
  Intervals intervals(-1, -1, -1);
  EventQueue queue;
  ASSERT_TRUE(queue.put(false, event(kPaintEvent, 0, 0, 0, 10, 10), false));
  ASSERT_TRUE(queue.put(false, event(kPaintEvent, 0, 20, 5, 10, 10), false));
  EXPECT_TRUE(queue.hasPendingEvent());
  std::vector<EventRecord> got = drain(queue);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].x, 20);
  // Nothing is held, so the -1 passed in comes back.
  EXPECT_EQ(queue.earliestDeadline(-1), -1);
}

TEST(EventQueue, MouseOrderIsKept) {
  Intervals intervals(100000, 10, 20);
  EventQueue queue;
  // A press lets the held move go ahead of it.
  ASSERT_TRUE(queue.put(false, event(kMouseEvent, kMouseMove, 1, 1), false));
  // The held move at (1,1) is delivered before the press, as the three takes below check.
  ASSERT_TRUE(queue.put(false, event(kMouseEvent, kMousePress, 1, 1), false));
  // A move after the press is held while the press is queued, however due.
  holdingIntervals().mouseMove = 0;
  ASSERT_TRUE(queue.put(false, event(kMouseEvent, kMouseMove, 2, 2), false));
  EventRecord record;
  ASSERT_TRUE(queue.takeNext(record));
  EXPECT_EQ(record.value, kMouseMove);
  EXPECT_EQ(record.x, 1);
  ASSERT_TRUE(queue.takeNext(record));
  EXPECT_EQ(record.value, kMousePress);
  ASSERT_TRUE(queue.takeNext(record));
  EXPECT_EQ(record.value, kMouseMove);
  EXPECT_EQ(record.x, 2);
  EXPECT_FALSE(queue.takeNext(record));
}

TEST(EventQueue, FrontPostedEventOvertakesQueuedOnes) {
  EventQueue queue;
  ASSERT_TRUE(queue.put(false, event(kWindowEvent, kWindowActivated), false));
  ASSERT_TRUE(queue.put(false, event(kKeyEvent, 100), false));
  // The last argument true puts the object event ahead of the two already queued.
  ASSERT_TRUE(queue.put(false, event(kObjectEvent, 7), true));
  std::vector<EventRecord> got = drain(queue);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, kObjectEvent);
  EXPECT_EQ(got[1].type, kWindowEvent);
  EXPECT_EQ(got[2].type, kKeyEvent);
}

TEST(EventQueue, NoHoldQueuesAPaintAtOnce) {
  Intervals intervals(2, 10, 100000);
  EventQueue queue;
  // The first argument true skips the 100000 paint hold, so the paint is deliverable at once.
  ASSERT_TRUE(queue.put(true, event(kPaintEvent, 0, 1, 2, 3, 4), false));
  EventRecord record;
  ASSERT_TRUE(queue.takeNext(record));
  EXPECT_EQ(record.width, 3);
}

TEST(EventQueue, PayloadsAreReleasedWhenReplacedOrDropped) {
  Intervals intervals(0, 0, 100000);
  {
    EventQueue queue;
    EventRecord held = event(kPaintEvent, 0, 0, 0, 1, 1);
    held.payload = new CountedPayload;
    ASSERT_TRUE(queue.put(false, held, false));
    // The second paint replaces the first record, whose payload goes.
    ASSERT_TRUE(queue.put(false, event(kPaintEvent, 0, 0, 0, 2, 2), false));
    // The replacing paint carries no payload, so nothing is live.
    EXPECT_EQ(CountedPayload::live, 0);
    EventRecord queued = event(kObjectEvent, 1);
    queued.payload = new CountedPayload;
    ASSERT_TRUE(queue.put(false, queued, false));
    EventRecord again = event(kPaintEvent, 0, 0, 0, 3, 3);
    again.payload = new CountedPayload;
    ASSERT_TRUE(queue.put(false, again, false));
    // Two are live: the queued object event's and that of `again`, which replaced the held
    // payload-less paint.
    EXPECT_EQ(CountedPayload::live, 2);
  }
  // Destroying the queue releases both the queued and the held record's.
  EXPECT_EQ(CountedPayload::live, 0);
}

// Every registered reader hears of an event; one leaving takes only itself
// off, registering twice counts once.
TEST(EventQueue, EveryWaiterIsToldUntilItLeaves) {
  Intervals intervals(-1, -1, -1);
  EventQueue queue;
  RecordingWaiter first;
  RecordingWaiter second;
  queue.addWaiter(&first);
  queue.addWaiter(&second);
  // The second registration of the same waiter adds no second call.
  queue.addWaiter(&second);
  ASSERT_TRUE(queue.put(false, event(kWindowEvent, kWindowActivated), false));
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  queue.removeWaiter(&second);
  ASSERT_TRUE(queue.put(false, event(kWindowEvent, kWindowActivated), false));
  EXPECT_EQ(first.calls, 2);
  EXPECT_EQ(second.calls, 1);
  queue.removeWaiter(&first);
}

TEST(EventQueue, ClosingTellsTheWaiterAndRefusesLaterEvents) {
  Intervals intervals(0, 0, 100000);
  EventQueue queue;
  RecordingWaiter waiter;
  queue.addWaiter(&waiter);
  EventRecord queued = event(kObjectEvent, 1);
  queued.payload = new CountedPayload;
  // The object event is queued and the paint below stays held for 100000, so close meets both
  // kinds.
  ASSERT_TRUE(queue.put(false, queued, false));
  ASSERT_TRUE(queue.put(false, event(kPaintEvent, 0, 0, 0, 1, 1), false));
  int before = waiter.calls;
  queue.closeEvents();
  // Closing tells the waiter once.
  EXPECT_EQ(waiter.calls, before + 1);
  // The queued object event's payload is released by closing.
  EXPECT_EQ(CountedPayload::live, 0);
  EXPECT_TRUE(queue.isClosed());
  EXPECT_FALSE(queue.put(false, event(kWindowEvent, kWindowActivated), false));
  EXPECT_FALSE(queue.put(false, event(kPaintEvent, 0), false));
  EXPECT_FALSE(queue.hasPendingEvent());
  EventRecord record;
  EXPECT_FALSE(queue.takeNext(record));
  queue.removeWaiter(&waiter);
}

}  // namespace
}  // namespace ixo
