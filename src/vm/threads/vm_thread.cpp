/*
 * Keeps the pool of green-thread contexts: a table by index, a newest-first list, a max-heap of
 * freed indices, the ready list and the deadline queue. allocThreadContext reuses the highest
 * freed index before growing the table. startVmThread then resets the reused context and links it
 * to the Thread object's field 1, which stores index + 1 so that 0 means none. ThreadQueue links
 * threads both ways and makes each thread name its queue, so a thread leaves any queue in constant
 * time. The system context is placed in the table but not in the list.
 */
#include "vm/threads/vm_thread.h"

#include <cassert>
#include <cstdlib>
#include <new>

#include "vm/classes/linker.h"
#include "vm/heap/heap.h"
#include "vm/threads/scheduler.h"

namespace ixo {

ThreadContexts& threadContexts() {
  static ThreadContexts contexts;
  return contexts;
}

namespace {

// The Thread object's field 1 (its context's index + 1), or null when the
// handle is not a live java/lang/Thread with that slot.
uint32_t* threadContextSlot(uint32_t threadHandle) {
  uint32_t* body = checkedObjectBody(threadHandle);
  if (body == nullptr || isArrayBody(body)) return nullptr;
  ClassRecord* record = bodyClass(body);
  ClassRecord* threadClass = findLoadedClass(classlib::kThread);
  if (threadClass == nullptr || record->instanceSlotCount < 1 || !isAssignableFrom(record, threadClass)) {
    return nullptr;
  }
  return body + 1;
}

}  // namespace

void ThreadQueue::append(VmThread* thread) {
  assert(thread->queue == nullptr);
  thread->queue = this;
  thread->queueLink = nullptr;
  thread->queuePrev = last;
  (last != nullptr ? last->queueLink : first) = thread;
  last = thread;
}

VmThread* ThreadQueue::takeFirst() {
  VmThread* thread = first;
  if (thread != nullptr) remove(thread);
  return thread;
}

bool ThreadQueue::remove(VmThread* thread) {
  if (thread->queue != this) return false;
  (thread->queuePrev != nullptr ? thread->queuePrev->queueLink : first) = thread->queueLink;
  (thread->queueLink != nullptr ? thread->queueLink->queuePrev : last) = thread->queuePrev;
  thread->queue = nullptr;
  thread->queueLink = nullptr;
  thread->queuePrev = nullptr;
  return true;
}

VmThread* allocThreadContext() {
  ThreadContexts& contexts = threadContexts();
  // A popped index is taken only if its context is still free; stale entries are discarded.
  while (!contexts.freeIndices.empty()) {
    VmThread* thread = contexts.table[contexts.freeIndices.top()];
    contexts.freeIndices.pop();
    if (!thread->inUse) return thread;
  }
  // calloc gives zeroed words; when either allocation fails, both are freed and null is returned.
  auto* words = static_cast<uint32_t*>(std::calloc(kWordStackInitialWords, 4));
  auto* thread = words != nullptr ? new (std::nothrow) VmThread : nullptr;
  if (thread == nullptr) {
    std::free(words);
    return nullptr;
  }
  thread->registers.stack = WordStack{words, kWordStackInitialWords, 0};
  // The index is the table size, so indices grow with age, and pushing at the head keeps the list
  // newest first.
  thread->index = static_cast<uint32_t>(contexts.table.size());
  contexts.table.push_back(thread);
  thread->next = contexts.head;
  contexts.head = thread;
  return thread;
}

void freeThreadContext(VmThread* thread) {
  assert(thread->queue == nullptr && "an ended thread waits in no queue");
  thread->threadObject = 0;
  thread->secondObject = 0;
  thread->ready = false;
  // Goes through setDeadline so the deadline queue drops the thread and deadlineSlot returns to 0.
  setDeadline(thread, kNoDeadline);
  thread->inUse = false;
  threadContexts().freeIndices.push(thread->index);
}

void makeReady(VmThread* thread) {
  thread->ready = true;
  if (thread->readyListed) return;
  thread->readyListed = true;
  threadContexts().ready.push_back(thread);
}

void setDeadline(VmThread* thread, int64_t deadline) { threadContexts().deadlines.set(thread, deadline); }

bool startVmThread(uint32_t threadHandle) {
  uint32_t* slot = threadContextSlot(threadHandle);
  VmThread* thread = slot != nullptr ? allocThreadContext() : nullptr;
  if (thread == nullptr) return false;
  assert(thread->deadlineSlot == 0 && "a free context has no deadline");
  WordStack stack = thread->registers.stack;
  std::fill(stack.base, stack.base + stack.capacity, 0u);
  // readyListed must survive because the context may still sit in the ready list; clearing it
  // would let makeReady list it a second time.
  stack.depth = 0;
  // What the pool and the ready list keep of the context survives the
  // reset.
  uint32_t index = thread->index;
  VmThread* next = thread->next;
  bool readyListed = thread->readyListed;
  *thread = VmThread{};
  thread->next = next;
  thread->index = index;
  thread->readyListed = readyListed;
  thread->registers.stack = stack;
  thread->kind = ThreadKind::kThread;
  thread->inUse = true;
  makeReady(thread);
  // The slot was already checked at the start, so this call stores the index.
  attachThreadContext(threadHandle, thread);
  wakeScheduler();
  return true;
}

bool attachThreadContext(uint32_t threadHandle, VmThread* thread) {
  uint32_t* slot = threadContextSlot(threadHandle);
  if (slot == nullptr) return false;
  *slot = thread->index + 1;
  thread->threadObject = threadHandle;
  return true;
}

VmThread* threadOfObject(uint32_t threadHandle) {
  uint32_t* slot = threadContextSlot(threadHandle);
  if (slot == nullptr || *slot == 0) return nullptr;
  const std::vector<VmThread*>& table = threadContexts().table;
  // A stored value beyond the table, such as 3 with two contexts, gives null.
  return *slot <= table.size() ? table[*slot - 1] : nullptr;
}

VmThread* systemThreadContext() {
  ThreadContexts& contexts = threadContexts();
  if (contexts.system == nullptr) {
    // In the table (a Thread object names it by index) but not in the list,
    // so the scheduler never runs it.
    contexts.system = new (std::nothrow) VmThread;
    if (contexts.system != nullptr) {
      // With canSuspend false, a monitor owned by another answers kCannotWait instead of queuing
      // this context.
      contexts.system->canSuspend = false;
      contexts.system->inUse = true;
      contexts.system->index = static_cast<uint32_t>(contexts.table.size());
      contexts.table.push_back(contexts.system);
    }
  }
  return contexts.system;
}

VmThread* currentVmThread() {
  ThreadContexts& contexts = threadContexts();
  return contexts.running != nullptr ? contexts.running : systemThreadContext();
}

void releaseThreadContexts() {
  ThreadContexts& contexts = threadContexts();
  for (VmThread* thread : contexts.table) {
    std::free(thread->registers.stack.base);
    delete thread;
  }
  // Also drops the system and running pointers and every queue, so the pool starts empty.
  contexts = ThreadContexts{};
}

}  // namespace ixo
