/*
 * Marks, as collector roots, the interpreter's word stacks and the objects and saved handles of
 * each in-use green thread, through the two heap hooks that installThreadRoots sets.
 */
#include "vm/exec/thread_roots.h"

#include "vm/exec/interpreter.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/threads/vm_thread.h"

namespace ixo {

namespace {

void markWordStack(const WordStack& stack) { markWords(stack.base, stack.depth); }

}  // namespace

void markRunningStack() {
  if (const WordStack* active = interpreterState().active) markWordStack(*active);
}

void markThreadRoots() {
  const WordStack* active = interpreterState().active;
  for (const VmThread* thread = threadContexts().head; thread != nullptr; thread = thread->next) {
    if (!thread->inUse) continue;
    markObject(thread->threadObject);
    markObject(thread->secondObject);
    const ThreadRegisters& registers = thread->registers;
    // The running stack is left to markRunningStack, so no stack is walked twice in one
    // collection.
    if (&registers.stack != active) markWordStack(registers.stack);
    markObject(registers.pendingException);
    markObject(registers.exceptionInHand);
    markObject(registers.resultWords[0]);
  }
  const WordStack& shared = interpreterState().stack;
  // The shared stack counts only when it is not the running one and has been given storage.
  if (&shared != active && shared.base != nullptr) markWordStack(shared);
}

void installThreadRoots() {
  HeapHooks& hooks = heap().hooks;
  hooks.markRunningStack = markRunningStack;
  hooks.markThreads = markThreadRoots;
}

}  // namespace ixo
