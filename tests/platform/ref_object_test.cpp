/*
 * Checks the reference counting and the lazily made monitor of objects derived from SyncObject.
 * Counted reports each destruction to a counter its test owns, and records the destroying thread
 * in a static that all instances share. StartLine parks a known number of threads and then frees
 * them together, so that drops or first locks race. The tests check that an object starts at count
 * 1 and is destroyed exactly once, on the thread whose drop ended it. They also check that a
 * monitor costs one handle, appears only on first lock, is shared by racing lockers and is freed
 * with its object.
 */
#include "platform/ref_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/monitor.h"

namespace ixo {
namespace {

// Counts its destructions and remembers the thread that ran the last one.
class Counted : public SyncObject {
 public:
  // Holds a reference, so the counter must outlive the object; each test declares it before the
  // new.
  explicit Counted(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
  ~Counted() override {
    // destroyerId is shared by every instance and every round, so it is read only right after a
    // destruction in the same round.
    destroyerId = GetCurrentThreadId();
    ++destroyed_;
  }
  static inline std::atomic<DWORD> destroyerId{0};

 private:
  std::atomic<int>& destroyed_;
};

// Releases a set of threads at once, to make them race.
class StartLine {
 public:
  void wait() {
    // Counts the thread as arrived before spinning, which is what release waits on.
    ++waiting_;
    while (!go_.load()) std::this_thread::yield();
  }
  // Blocks until `threads` callers are inside wait; if fewer ever arrive, it spins forever.
  void release(int threads) {
    while (waiting_.load() < threads) std::this_thread::yield();
    go_ = true;
  }

 private:
  std::atomic<int> waiting_{0};
  std::atomic<bool> go_{false};
};

}  // namespace

TEST(RefObject, LastDropDestroysExactlyOnce) {
  std::atomic<int> destroyed{0};
  auto* object = new Counted(destroyed);
  // A fresh object holds one reference: addRef takes it to 2, the first drop to 1 (still alive),
  // the second to 0 (destroyed).
  EXPECT_EQ(object->count(), 1);
  object->addRef();
  object->dropRef();
  EXPECT_EQ(destroyed.load(), 0);
  object->dropRef();
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(RefObject, RacingDropsDestroyOnceOnTheThreadThatSawOne) {
  // The count starts at 1 and addRef makes it 2, so each of the two racing drops removes one and
  // exactly one of them reaches zero; 200 rounds give the race chances to interleave.
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> destroyed{0};
    auto* object = new Counted(destroyed);
    object->addRef();
    StartLine line;
    DWORD ids[2] = {0, 0};
    std::vector<std::thread> threads;
    for (DWORD& id : ids) {
      threads.emplace_back([&] {
        // Each thread writes only its own slot before waiting, and the main thread reads ids only
        // after join.
        id = GetCurrentThreadId();
        line.wait();
        object->dropRef();
      });
    }
    line.release(2);
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(destroyed.load(), 1) << "round " << round;
    DWORD destroyer = Counted::destroyerId.load();
    // The destroyer must be one of the dropping threads, never the main thread.
    ASSERT_TRUE(destroyer == ids[0] || destroyer == ids[1]);
  }
}

TEST(RefObject, NullObjectsAreSkipped) {
  // No assertions: the test passes if neither call touches the null pointer.
  addRefOf(nullptr);
  dropRefOf(nullptr);
}

TEST(SyncObject, MonitorIsMadeOnFirstLockAndFreedWithTheObject) {
  std::atomic<int> destroyed{0};
  // The first lock of the process also builds the counting and monitor
  // locks and fills the pool of waiter records, which all have events; do
  // that before counting handles.
  auto* warmUp = new Counted(destroyed);
  { MonitorLock lock(*warmUp); }
  // Dropping the warm-up object frees its monitor's event before the baseline is taken.
  warmUp->dropRef();
  size_t handlesBefore = win32::openHandleCount();
  auto* unlocked = new Counted(destroyed);
  unlocked->dropRef();
  EXPECT_EQ(win32::openHandleCount(), handlesBefore) << "never locked: no monitor made";

  auto* locked = new Counted(destroyed);
  EXPECT_EQ(locked->madeMonitor(), nullptr);
  { MonitorLock lock(*locked); }
  { MonitorLock lock(*locked); }
  // The second lock reuses the monitor made by the first, so only one event is added.
  ASSERT_NE(locked->madeMonitor(), nullptr);
  EXPECT_EQ(win32::openHandleCount(), handlesBefore + 1) << "one monitor, one event";
  locked->dropRef();
  EXPECT_EQ(win32::openHandleCount(), handlesBefore) << "its monitor went with it";
}

TEST(SyncObject, ThreadsLockingAFreshObjectAtOnceShareOneMonitor) {
  constexpr int threadCount = 8;
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> destroyed{0};
    auto* object = new Counted(destroyed);
    StartLine line;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    // One slot per thread, so the writes don't race.
    std::vector<Monitor*> seen(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
      threads.emplace_back([&, i] {
        line.wait();
        MonitorLock lock(*object);
        seen[i] = &lock.monitor();
        // inside counts threads in the locked region; entering with any other count than 1 means
        // two held the lock together, and the yield widens that window.
        if (++inside != 1) overlapped = true;
        std::this_thread::yield();
        --inside;
      });
    }
    line.release(threadCount);
    for (auto& thread : threads) thread.join();
    // Every thread must have been given the one monitor the object kept.
    for (Monitor* monitor : seen) ASSERT_EQ(monitor, object->madeMonitor()) << "round " << round;
    ASSERT_FALSE(overlapped.load()) << "round " << round;
    object->dropRef();
  }
}

}  // namespace ixo
