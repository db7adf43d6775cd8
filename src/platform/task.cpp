#include "platform/task.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace ixo {

// References are dropped only after the task's monitor has been left: the
// last one destroys the task, and its monitor with it.

Task::Task() : attributes(defaultThreadAttributes) {}

Task::~Task() { dropRefOf(boundThread); }

void Task::runWrapper() {
  NativeThread* previous;
  {
    MonitorLock lock(*this);
    started = 1;
    NativeThread* current = NativeThread::current();
    addRefOf(current);
    previous = boundThread;
    boundThread = current;
    if (current != nullptr && interruptPending) {
      current->interrupt();
      interruptPending = 0;
    }
  }
  dropRefOf(previous);
  run();
  afterRun();
  markDone();
}

bool Task::start(bool releaseCaller) {
  NativeThread* failedThread = nullptr;
  bool result;
  {
    MonitorLock lock(*this);
    if (started) {
      result = startFailed == 0;
    } else {
      started = 1;
      auto* thread = new NativeThread(this);
      thread->attributes = attributes;
      result = thread->start(false);
      // The new thread cannot finish before this monitor is left (its run
      // wrapper enters it first), so the thread is still there to read.
      attributes = thread->attributes;
      if (result) {
        thread->dropRef();
      } else {
        // Nobody will ever run the task: record that, so a later start
        // answers false, and let its waiters go.
        startFailed = 1;
        done = 1;
        interruptPending = 0;
        lock.monitor().notifyAll();
        failedThread = thread;
      }
    }
  }
  dropRefOf(failedThread);
  if (result && releaseCaller) dropRef();
  return result;
}

void Task::interrupt() {
  MonitorLock lock(*this);
  interrupted = 1;
  if (!started || done) return;
  if (boundThread != nullptr) {
    boundThread->interrupt();
  } else {
    interruptPending = 1;
  }
}

void Task::markDone() {
  NativeThread* thread;
  {
    MonitorLock lock(*this);
    done = 1;
    interruptPending = 0;
    thread = boundThread;
    boundThread = nullptr;
    lock.monitor().notifyAll();
  }
  dropRefOf(thread);
}

bool Task::waitUntilDone() {
  MonitorLock lock(*this);
  while (!done) {
    if (!lock.monitor().wait(-1)) return false;
  }
  return true;
}

RefObject* ObjectPool::take(uint32_t typeKey) {
  EventLockGuard guard(lock);
  for (RefObject** slot = &head; *slot != nullptr; slot = &(*slot)->poolLink) {
    RefObject* object = *slot;
    if (typeKey != 0 && object->poolTypeKey != typeKey) continue;
    *slot = object->poolLink;
    object->poolLink = nullptr;
    --count;
    return object;
  }
  return nullptr;
}

ObjectPool& objectPool() {
  static ObjectPool* pool = new ObjectPool;
  return *pool;
}

BlockingQueue::BlockingQueue(uint32_t elementSize) : elementSize_(elementSize) {}

BlockingQueue::~BlockingQueue() {
  clear();
  std::free(storage);
}

// Grows by the smaller of the growth step and capacity + 1 (0 -> 1 -> 3 ->
// 7 ...) and moves the queued elements, in order, to the start.
bool BlockingQueue::grow() {
  uint64_t step = capacity + 1ULL;
  if (growthStep > 0 && static_cast<uint64_t>(growthStep) < step) step = static_cast<uint64_t>(growthStep);
  uint64_t newCapacity = capacity + step;
  if (newCapacity > INT32_MAX) return false;
  auto* bigger = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(newCapacity) * elementSize_));
  if (bigger == nullptr) return false;
  if (count > 0) {
    // The ring wraps when the oldest element lies at or after the write index.
    int32_t firstRun = readIndex < writeIndex ? count : static_cast<int32_t>(capacity) - readIndex;
    std::memcpy(bigger, slot(readIndex), static_cast<size_t>(firstRun) * elementSize_);
    std::memcpy(bigger + static_cast<size_t>(firstRun) * elementSize_, storage,
                static_cast<size_t>(count - firstRun) * elementSize_);
  }
  std::free(storage);
  storage = bigger;
  readIndex = 0;
  writeIndex = count;
  capacity = static_cast<uint32_t>(newCapacity);
  return true;
}

bool BlockingQueue::put(const void* element, bool& interrupted, bool front) {
  interrupted = false;
  MonitorLock lock(*this);
  if (closed) return false;
  if (static_cast<uint32_t>(count) + 1 > capacity && !grow()) return false;
  int32_t size = static_cast<int32_t>(capacity);
  if (front && count > 0) {
    // The slot before the oldest element makes the new one the next taken.
    readIndex = (readIndex + size - 1) % size;
    std::memcpy(slot(readIndex), element, elementSize_);
  } else {
    std::memcpy(slot(writeIndex), element, elementSize_);
    writeIndex = (writeIndex + 1) % size;
  }
  ++count;
  lock.monitor().notifyAll();
  return true;
}

bool BlockingQueue::take(void* element, bool& interrupted, int64_t timeoutMillis) {
  interrupted = false;
  Deadline deadline(timeoutMillis);
  MonitorLock lock(*this);
  if (closed) return false;
  for (;;) {
    if (count > 0) {
      std::memcpy(element, slot(readIndex), elementSize_);
      readIndex = (readIndex + 1) % static_cast<int32_t>(capacity);
      --count;
      lock.monitor().notifyAll();
      return true;
    }
    int64_t remaining = deadline.remaining();
    if (remaining == 0) return false;
    if (!lock.monitor().wait(remaining)) {
      interrupted = true;
      return false;
    }
    if (closed) return false;
  }
}

bool BlockingQueue::add(const void* element, bool front) {
  bool interrupted;
  bool result;
  do {
    result = put(element, interrupted, front);
  } while (!result && interrupted);
  return result;
}

// Each element is taken out before it is disposed of, so a disposal that
// uses the queue again (the monitor is re-entrant) finds it consistent.
void BlockingQueue::clear() {
  MonitorLock lock(*this);
  std::vector<uint8_t> element(elementSize_);
  while (count > 0) {
    std::memcpy(element.data(), slot(readIndex), elementSize_);
    readIndex = (readIndex + 1) % static_cast<int32_t>(capacity);
    --count;
    disposeElement(element.data());
  }
  readIndex = 0;
  writeIndex = 0;
}

void BlockingQueue::close() {
  MonitorLock lock(*this);
  clear();
  closed = 1;
  lock.monitor().notifyAll();
}

void TaskQueue::disposeElement(void* element) {
  Task* task;
  std::memcpy(&task, element, sizeof task);
  if (task == nullptr) return;
  task->markDone();
  task->dropRef();
}

void ListNode::unlink(ListNode** head) {
  for (ListNode** slot = head; *slot != nullptr; slot = &(*slot)->link) {
    if (*slot == this) {
      *slot = link;
      link = nullptr;
      return;
    }
  }
}

int64_t Deadline::remaining() const {
  if (timeoutMillis < 0) return -1;
  if (timeoutMillis == 0) return 0;
  uint64_t elapsed = tickMillis() - startTick;
  if (elapsed >= static_cast<uint64_t>(timeoutMillis)) return 0;
  return timeoutMillis - static_cast<int64_t>(elapsed);
}

}  // namespace ixo
