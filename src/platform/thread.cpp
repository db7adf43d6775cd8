#include "platform/thread.h"

#include <cstdlib>

#include "platform/task.h"
#include "win32/cancel_io.h"
#include "win32/seams.h"

namespace ixo {

ThreadAttributes defaultThreadAttributes;

namespace {

ThreadRecord* threadTable[threadTableBuckets];
ThreadRecord* freeThreadRecords = nullptr;

// The id is taken as a signed 32-bit number; its magnitude picks the bucket.
ThreadRecord*& bucketOf(DWORD id) {
  int64_t value = static_cast<int32_t>(id);
  return threadTable[std::llabs(value) % threadTableBuckets];
}

// The two next functions require threadTableLock.
ThreadRecord* takeThreadRecord() {
  ThreadRecord* record = freeThreadRecords;
  if (record == nullptr) return new ThreadRecord;
  freeThreadRecords = record->next;
  record->next = nullptr;
  return record;
}

void returnThreadRecord(ThreadRecord* record) {
  record->handle = nullptr;
  record->id = 0;
  record->thread = nullptr;
  record->next = freeThreadRecords;
  freeThreadRecords = record;
}

struct StartBlock {
  ThreadRoutine routine;
  void* argument;
};

DWORD threadStartStub(LPVOID parameter) {
  auto* block = static_cast<StartBlock*>(parameter);
  StartBlock copy = *block;
  delete block;
  copy.routine(copy.argument);
  return 0;
}

int32_t firstThreadMain(void* argument) {
  ThreadLibrary& library = *static_cast<ThreadLibrary*>(argument);
  int32_t result = library.entry(library.entryArgument);
  EventLockGuard guard(library.lock);
  library.entryResult = result;
  library.entryDone = true;
  library.lock.signal();
  return result;
}

}  // namespace

EventLock& threadTableLock() {
  static EventLock* lock = new EventLock;
  return *lock;
}

ThreadRecord* findThreadRecord(DWORD id) {
  ThreadRecord*& head = bucketOf(id);
  for (ThreadRecord** slot = &head; *slot != nullptr; slot = &(*slot)->next) {
    ThreadRecord* record = *slot;
    if (record->id != id) continue;
    // Move to front: a thread looks itself up on every monitor use.
    if (slot != &head) {
      *slot = record->next;
      record->next = head;
      head = record;
    }
    return record;
  }
  return nullptr;
}

void linkThreadRecord(ThreadRecord* record) {
  ThreadRecord*& head = bucketOf(record->id);
  record->next = head;
  head = record;
}

void unlinkThreadRecord(ThreadRecord* record) {
  for (ThreadRecord** slot = &bucketOf(record->id); *slot != nullptr; slot = &(*slot)->next) {
    if (*slot == record) {
      *slot = record->next;
      record->next = nullptr;
      return;
    }
  }
}

ThreadRecord* threadBucketHead(DWORD id) { return bucketOf(id); }

bool createNativeThread(ThreadRecord* record, ThreadRoutine routine, void* argument, ThreadAttributes* attributes) {
  auto* block = new StartBlock{routine, argument};
  SIZE_T stackBytes = 0;
  if (attributes != nullptr) {
    attributes->lastError = 0;
    stackBytes = static_cast<SIZE_T>(static_cast<int64_t>(attributes->stackSize) << 10);
  }
  DWORD id = 0;
  HANDLE handle = CreateThread(nullptr, stackBytes, threadStartStub, block, 0, &id);
  if (handle == nullptr) {
    if (attributes != nullptr) attributes->lastError = GetLastError();
    delete block;
    return false;
  }
  int32_t priority = (attributes != nullptr ? *attributes : defaultThreadAttributes).priority;
  if (priority != 0) SetThreadPriority(handle, priority);
  if (record != nullptr) {
    record->handle = handle;
    record->id = id;
  } else {
    CloseHandle(handle);
  }
  return true;
}

NativeThread::NativeThread(Task* task) : attachedTask(task), attributes(defaultThreadAttributes) {
  if (task != nullptr) addTaskRef(task);
}

NativeThread::~NativeThread() {
  if (attachedTask != nullptr) dropTaskRef(attachedTask);
}

void NativeThread::run() {
  if (attachedTask != nullptr) runTaskWrapper(attachedTask);
}

// References are dropped after leaving threadTableLock, so that a
// destructor never runs under it.
bool NativeThread::start(bool releaseCaller) {
  EventLock& table = threadTableLock();
  table.enter();
  if (started) {
    bool ranFirst = exitState.load() == ranToEnd;
    table.leave();
    if (ranFirst && releaseCaller) dropRef();
    return ranFirst;
  }
  started = 1;
  addRef();  // held by the running thread
  ThreadRecord* record = takeThreadRecord();
  record->thread = this;
  threadRecord = record;
  // The new thread registers itself under the table lock, which is held
  // until the record carries its handle and id.
  if (createNativeThread(record, threadMain, this, &attributes)) {
    table.leave();
    if (releaseCaller) dropRef();
    return true;
  }
  lastError = attributes.lastError;
  threadRecord = nullptr;
  // Later starts see the failure at once; joiners are told after the table
  // lock is left, because a joiner entering the join monitor may be waiting
  // for the table lock while it holds the monitor's critical section.
  exitState.store(couldNotStart);
  returnThreadRecord(record);
  table.leave();
  finish(couldNotStart);
  dropRef();
  return false;
}

int32_t NativeThread::threadMain(void* argument) {
  auto* self = static_cast<NativeThread*>(argument);
  EventLock& table = threadTableLock();
  table.enter();
  linkThreadRecord(self->threadRecord);
  table.leave();

  self->run();
  self->finish(ranToEnd);

  table.enter();
  ThreadRecord* record = self->threadRecord;
  self->threadRecord = nullptr;
  unlinkThreadRecord(record);
  // The handle would otherwise be lost when the record is reused.
  CloseHandle(record->handle);
  returnThreadRecord(record);
  table.leave();
  self->dropRef();
  return 0;
}

void NativeThread::finish(int32_t state) {
  joinMonitor.enter();
  exitState.store(state);
  finished = 1;
  joinMonitor.notifyAll();
  joinMonitor.exit();
}

void NativeThread::interrupt() {
  EventLockGuard table(threadTableLock());
  if (threadRecord == nullptr) return;
  EventLock& wake = threadRecord->eventLock;
  EventLockGuard guard(wake);
  interruptFlag = 1;
  wake.signal();
  // A read that waits for a pipe or a terminal is a wait too.
  CancelSynchronousIo(threadRecord->handle);
}

bool NativeThread::interrupted() {
  EventLockGuard table(threadTableLock());
  ThreadRecord* record = findThreadRecord(GetCurrentThreadId());
  if (record == nullptr) return false;
  bool was = record->thread->interruptFlag != 0;
  record->thread->interruptFlag = 0;
  return was;
}

NativeThread* NativeThread::current() {
  EventLockGuard table(threadTableLock());
  ThreadRecord* record = findThreadRecord(GetCurrentThreadId());
  return record != nullptr ? record->thread : nullptr;
}

void addTaskRef(Task* task) { task->addRef(); }
void dropTaskRef(Task* task) { task->dropRef(); }
void runTaskWrapper(Task* task) { task->runWrapper(); }

TickClock& tickClock() {
  static TickClock* clock = new TickClock;
  return *clock;
}

uint64_t tickMillis() {
  TickClock& clock = tickClock();
  EventLockGuard guard(clock.lock);
  bool narrow = win32::testSeams().narrowTickCount.load();
  uint64_t now = narrow ? GetTickCount() : GetTickCount64();
  if (!clock.started) {
    // Starts at 1, not 0, and the base is one less, so that base + counter
    // is still the wall clock.
    clock.started = true;
    clock.counter = 1;
    clock.base = currentTimeMillis() - 1;
  } else if (narrow == clock.narrow) {  // a test switching counters restarts the deltas
    if (now >= clock.lastTick) {
      clock.counter += now - clock.lastTick;
    } else {
      // The 32-bit counter wrapped: continue from the wall clock, but never
      // backwards, whatever the wall clock did meanwhile.
      int64_t wall = currentTimeMillis() - clock.base;
      if (wall > static_cast<int64_t>(clock.counter)) clock.counter = static_cast<uint64_t>(wall);
    }
  }
  clock.narrow = narrow;
  clock.lastTick = now;
  return clock.counter;
}

int64_t currentTimeMillis() {
  static const int64_t epochMillis = [] {
    SYSTEMTIME epoch{1970, 1, 4, 1, 0, 0, 0, 0};
    FILETIME fileTime;
    SystemTimeToFileTime(&epoch, &fileTime);
    return win32::fileTimeToInt(fileTime) / 10000;
  }();
  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME fileTime;
  SystemTimeToFileTime(&now, &fileTime);
  return win32::fileTimeToInt(fileTime) / 10000 - epochMillis;
}

ThreadLibrary& threadLibrary() {
  static ThreadLibrary* library = new ThreadLibrary;
  return *library;
}

int64_t elapsedMillis() {
  FILETIME fileTime;
  GetSystemTimeAsFileTime(&fileTime);
  int64_t now = win32::fileTimeToInt(fileTime) / 10000;
  ThreadLibrary& library = threadLibrary();
  if (!library.elapsedBaseSet.load(std::memory_order_acquire)) {
    EventLockGuard guard(library.lock);
    if (!library.elapsedBaseSet.load(std::memory_order_relaxed)) {
      library.elapsedBase = now;
      library.elapsedBaseSet.store(true, std::memory_order_release);
      return 0;
    }
  }
  int64_t elapsed = now - library.elapsedBase;
  return elapsed < 0 ? elapsed - 1 : elapsed;
}

void sleepFiveSeconds() { Sleep(5000); }

int initThreadLibrary(ThreadRoutine entry, void* argument, ThreadAttributes* attributes) {
  // The library's locks are built on first use; only the entry thread is
  // left to start.
  if (entry == nullptr) return 1;
  ThreadLibrary& library = threadLibrary();
  {
    EventLockGuard guard(library.lock);
    library.entry = entry;
    library.entryArgument = argument;
    library.entryResult = 0;
    library.entryDone = false;
  }
  return createNativeThread(nullptr, firstThreadMain, &library, attributes) ? 1 : 0;
}

}  // namespace ixo
