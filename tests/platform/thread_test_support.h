// Helpers shared by the lock, monitor and thread tests.
#pragma once
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "platform/monitor.h"
#include "platform/thread.h"
#include "win32/seams.h"

namespace ixo {

// Polls a condition for up to ten seconds; true once it holds.
template <typename Condition>
bool eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// A NativeThread that runs a function.
class FunctionThread : public NativeThread {
 public:
  explicit FunctionThread(std::function<void()> body) : body_(std::move(body)) {}
  void run() override { body_(); }

 private:
  std::function<void()> body_;
};

// Waits until the thread has finished and let go of its running reference,
// so that nothing of it outlives the test; the caller keeps its own.
inline void join(NativeThread& thread) {
  thread.joinMonitor.enter();
  while (!thread.finished) thread.joinMonitor.wait(-1);
  thread.joinMonitor.exit();
  eventually([&thread] {
    EventLockGuard guard(refCountLock());
    return thread.count() == 1;
  });
}

// The number of records in one of a monitor's queues.
inline int queueLength(Monitor& monitor, WaiterRecord* Monitor::*queue) {
  EventLockGuard guard(monitor.eventLock);
  int length = 0;
  for (WaiterRecord* record = monitor.*queue; record != nullptr; record = record->next) ++length;
  return length;
}

// Makes finite waits of the calling thread run out at once while recording
// every time-out it waits with.
class InstantTimeouts {
 public:
  InstantTimeouts() {
    win32::testSeams().recordedWaits.clear();
    win32::testSeams().instantTimeoutThread = GetCurrentThreadId();
  }
  ~InstantTimeouts() { win32::testSeams().instantTimeoutThread = 0; }
  const std::vector<uint32_t>& recorded() const { return win32::testSeams().recordedWaits; }
};

}  // namespace ixo
