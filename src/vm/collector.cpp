#include "vm/collector.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "vm/bootstrap.h"
#include "vm/class_objects.h"
#include "vm/class_record.h"
#include "vm/handle_queue.h"
#include "vm/heap.h"
#include "vm/interpreter.h"
#include "vm/object_monitor.h"
#include "vm/object_tables.h"
#include "vm/references.h"
#include "vm/scheduler.h"
#include "vm/string_intern.h"
#include "vm/vm_thread.h"

namespace ixo {

CollectorState& collectorState() {
  static CollectorState state;
  return state;
}

namespace {

// The entry at position `index` of the table: the entry of handle
// kFirstHandle + index, and the holder of element `index` of the order
// column and of the mark stack.
HandleEntry& entryAt(uint32_t index) { return heap().tableTop[-static_cast<int64_t>(index)]; }

// --- Marking ---

// Marks a live, unmarked handle and pushes it on the mark stack. Every
// handle is pushed at most once per collection, so the stack never holds
// more entries than the table has.
inline void markAndPush(uint32_t handle) {
  if (!isLiveHandle(handle)) return;
  HandleEntry& entry = handleEntry(handle);
  if ((entry.order & kMarkBit) != 0) return;
  entry.order |= kMarkBit;
  CollectorState& state = collectorState();
  assert(state.markDepth < heap().handleCount);
  entryAt(state.markDepth++).dead = handle;
}

std::string text(ByteView view) { return std::string(view.text, static_cast<size_t>(view.length)); }

// The diagnostic of a reference slot that holds something that is not a
// handle: the field's declaring class, name and descriptor. The value is
// then skipped.
void reportInvalidField(const ClassRecord* record, uint32_t slot) {
  while (record->superclass() != nullptr && slot < record->superclass()->instanceSlotCount) {
    record = record->superclass();
  }
  std::string message = "VM error - invalid Object field value!\n" + text(record->name()) + "\n";
  for (uint16_t i = 0; i < record->fieldCount; ++i) {
    const FieldRecord& field = record->fields[i];
    if ((field.accessFlags & kAccStatic) == 0 && field.slot == slot) {
      message += text(record->utf8At(field.nameIndex)) + "\n" + text(record->utf8At(field.descriptorIndex)) + "\n";
      break;
    }
  }
  message += "----------\n";
  std::u16string wide(message.begin(), message.end());
  consoleWrite(WideView(wide.data(), static_cast<int32_t>(wide.size()), false));
}

// A reference's referent is weakly tracked, and kept only by a kind-0
// reference outside a hard collection.
void scanReferenceSlots(const uint32_t* body) {
  uint32_t referent = body[2];
  uint32_t* referentBody = checkedObjectBody(referent);
  if (referentBody == nullptr) return;
  referentBody[0] |= kBodyWeaklyTracked;
  if (body[3] == 0 && !heap().hardCollection) markAndPush(referent);
}

void scanInstance(const uint32_t* body) {
  const ClassRecord* record = bodyClass(body);
  uint32_t slots = record->instanceSlotCount;
  // A Reference's referent is left to scanReferenceSlots; its queue and
  // every other reference field keep their objects like any field.
  uint32_t referentSlot = UINT32_MAX;
  if ((record->referenceFlags & kReferenceClass) != 0 && slots >= kReferenceSlots) {
    scanReferenceSlots(body);
    referentSlot = kReferenceReferentWord - 1;
  }
  const uint8_t* map = record->referenceMap;
  // The map's set bits in slot order (bit 7 of byte 0 is slot 0), a byte
  // of slots at a time, so slots that hold no reference cost nothing.
  for (uint32_t first = 0; map != nullptr && first < slots; first += 8) {
    for (uint8_t bits = map[first / 8]; bits != 0;) {
      auto bit = static_cast<uint32_t>(std::countl_zero(bits));
      bits = static_cast<uint8_t>(bits & ~(0x80u >> bit));
      uint32_t slot = first + bit;
      if (slot >= slots || slot == referentSlot) continue;
      uint32_t word = body[1 + slot];
      if (word == 0) continue;
      if (isLiveHandle(word)) {
        markAndPush(word);
      } else {
        reportInvalidField(record, slot);
      }
    }
  }
  // A live instance keeps its class, and so the class's loader, alive.
  if (!record->isPacked() && record->loader != 0) markAndPush(record->loader);
}

void scanArray(const uint32_t* body) {
  const ArrayHeader* header = reinterpret_cast<const ArrayHeader*>(body);
  if (header->typeCode != kTypeObject && header->typeCode != kTypeArray) return;
  const uint32_t* elements = body + 4;
  for (int32_t i = 0; i < header->length; ++i) markAndPush(elements[i]);
}

// Pops and scans until the mark stack is empty.
void drainMarkStack() {
  CollectorState& state = collectorState();
  while (state.markDepth > 0) {
    uint32_t handle = entryAt(--state.markDepth).dead;
    const uint32_t* body = objectBody(handle);
    if (isArrayBody(body)) {
      scanArray(body);
    } else {
      scanInstance(body);
    }
  }
}

// --- Roots ---

// Every word below the stack's depth that is a live handle (conservative).
void markWordStack(const WordStack& stack) {
  for (uint32_t i = 0; i < stack.depth; ++i) markObject(stack.base[i]);
}

// The statics of a class, conservatively: the first word of each static
// field whose storage is set up; and the class's Class object.
void markClassRoots(const ClassRecord* record) {
  for (uint16_t i = 0; i < record->fieldsSetUp; ++i) {
    const FieldRecord& field = record->fields[i];
    if ((field.accessFlags & kAccStatic) != 0 && field.staticStorage != nullptr) {
      uint32_t word;
      std::memcpy(&word, field.staticStorage, sizeof word);
      markObject(word);
    }
  }
  markObject(record->classObject);
}

void markClassTable(const ClassTable& table) {
  for (const ClassRecord* head : table.heads) {
    for (const ClassRecord* record = head; record != nullptr; record = record->bucketLink) markClassRoots(record);
  }
}

// The roots of collectGarbage itself: the exception slots, the running
// word stack, the native root stack, the statics of every class.
void markFirstRoots() {
  Heap& heap = ixo::heap();
  markObject(heap.pendingException);
  markObject(heap.exceptionInHand);
  if (const WordStack* active = interpreterState().active) markWordStack(*active);
  for (int32_t i = 0; i < heap.nativeRoots.top; ++i) markObject(heap.nativeRoots.items[i]);
  markClassTable(classTables().system);
  markClassTable(classTables().user);
}

}  // namespace

void markThreads() {
  const WordStack* active = interpreterState().active;
  for (const VmThread* thread = threadContexts().head; thread != nullptr; thread = thread->next) {
    if (!thread->inUse) continue;
    markObject(thread->threadObject);
    markObject(thread->secondObject);
    const ThreadRegisters& registers = thread->registers;
    if (&registers.stack != active) markWordStack(registers.stack);
    markObject(registers.pendingException);
    markObject(registers.exceptionInHand);
    markObject(registers.resultWords[0]);
  }
  const WordStack& shared = interpreterState().stack;
  if (&shared != active && shared.base != nullptr) markWordStack(shared);
}

namespace {

// The scheduler's posted and held objects, under its lock.
void markSchedulerObjects() {
  SchedulerState& scheduler = schedulerState();
  scheduler.lock.enter();
  for (const auto& queue : scheduler.queues) {
    for (uint32_t handle : queue) markObject(handle);
  }
  for (uint32_t handle : scheduler.held) markObject(handle);
  scheduler.lock.leave();
}

// --- Sweep ---

uint32_t bodyBytes(const uint32_t* body) {
  if (!isArrayBody(body)) return instanceSize(bodyClass(body));
  const ArrayHeader* header = reinterpret_cast<const ArrayHeader*>(body);
  return static_cast<uint32_t>(arraySize(header->typeCode, header->length));
}

// An unreachable object the first time and on later collections: its
// references are cleared (all but kind 2 the first time), an object with
// finalize is queued for it and survives, and one that kind-2 references
// still track survives until they are cleared. Answers whether the sweep
// must look for weakly tracked objects that die: this one is still
// tracked, or finalisation marked objects (which may track others).
bool settleUnreachable(uint32_t handle) {
  uint32_t* body = objectBody(handle);
  if ((body[0] & kBodyConsidered) == 0) {
    if ((body[0] & kBodyWeaklyTracked) != 0 && !clearReferencesTo(handle, true)) body[0] &= ~kBodyWeaklyTracked;
    body[0] |= kBodyConsidered;
    const ClassRecord* record = bodyClass(body);
    if (record != nullptr && (record->vmFlags & kClassFinalizes) != 0 && queueForFinalisation(handle)) return true;
  }
  if ((body[0] & kBodyWeaklyTracked) == 0) return false;
  if (enqueuePhantomReferencesTo(handle) > 0) handleEntry(handle).order |= kMarkBit;
  return true;
}

// Every surviving reference to a dying object is cleared and enqueued.
void clearReferencesToTheDying() {
  Heap& heap = ixo::heap();
  for (uint32_t index = 0; index < heap.handleCount; ++index) {
    const HandleEntry& entry = entryAt(index);
    if (entry.body == kNoBody || (entry.order & kMarkBit) != 0) continue;
    if ((reinterpret_cast<uint32_t*>(heap.base + entry.body)[0] & kBodyWeaklyTracked) != 0) {
      clearReferencesTo(kFirstHandle + index, false);
    }
  }
}

// The handles that were free before the sweep keep dead 1; marking used
// their dead words as its stack. They are listed from position oldLive of
// the order column, which compaction leaves alone.
void markFreeHandlesDead(uint32_t oldLive) {
  Heap& heap = ixo::heap();
  for (uint32_t position = oldLive; position < heap.handleCount; ++position) {
    entryAt(entryAt(position).order & kOrderMask).dead = 1;
  }
}

// Slides the live (marked) bodies down in address order, running the free
// hooks of dead instances, clears the mark bits, sets the dead column and
// rebuilds the order column: the live handles by address, then the free
// ones by index. Answers the new used size. Writing an element of the
// order column keeps the mark bit that shares its word, since that bit
// belongs to a handle that may not have been visited yet.
uint32_t compact() {
  Heap& heap = ixo::heap();
  uint32_t oldLive = heap.handleCount - heap.freeCount;
  markFreeHandlesDead(oldLive);
  uint32_t used = 0;
  uint32_t live = 0;
  Lock& lock = monitorTableLock();
  lock.acquire();
  for (uint32_t position = 0; position < oldLive; ++position) {
    uint32_t index = entryAt(position).order & kOrderMask;
    HandleEntry& entry = entryAt(index);
    uint32_t* body = reinterpret_cast<uint32_t*>(heap.base + entry.body);
    bool marked = (entry.order & kMarkBit) != 0;
    entry.order &= kOrderMask;
    entry.dead = marked ? 0 : 1;
    if (marked) {
      uint32_t size = bodyBytes(body);
      if (entry.body != used) std::memmove(heap.base + used, body, size);
      entry.body = used;
      HandleEntry& slot = entryAt(live++);
      slot.order = (slot.order & kMarkBit) | index;
      used += size;
      continue;
    }
    const ClassRecord* record = bodyClass(body);
    if (record != nullptr && record->freeHook != nullptr) record->freeHook(kFirstHandle + index);
    entry.body = kNoBody;
  }
  lock.release();
  heap.freeCount = heap.handleCount - live;
  for (uint32_t index = 0; index < heap.handleCount; ++index) {
    if (entryAt(index).dead != 0) entryAt(live++).order = index;
  }
  assert(live == heap.handleCount);
  return used;
}

// Shrinks the committed size to `target` (rounded down to 16, plus 16)
// when that is below it, never below the heap's minimum size.
void shrinkTo(uint64_t target) {
  target = std::max<uint64_t>(target, heap().minimumSize);
  if (target < heap().committedSize) resizeHeap(target);
}

uint64_t outOfMemoryBodyBytes() {
  const ClassRecord* error = heap().outOfMemoryClass;
  return error != nullptr ? instanceSize(error) : 0;
}

uint32_t nativeChainObject(uint32_t* args) {
  uint32_t* body = checkedObjectBody(args[0]);
  // The link lives in the first field: arrays and instances without one
  // have nowhere to keep it.
  if (body == nullptr || isArrayBody(body) || bodyClass(body)->instanceSlotCount == 0) return 0;
  CollectorState& state = collectorState();
  body[1] = state.chainHead;
  state.chainHead = args[0];
  return 0;
}

constexpr NativeMethodEntry kCollectorNatives[] = {
    {0xfbd5608f, nativeChainObject, "(Ljava/lang/Object;)V", kStaticNative},
};

}  // namespace

bool isMarked(uint32_t handle) { return handleInRange(handle) && (handleEntry(handle).order & kMarkBit) != 0; }

void markObject(uint32_t handle) {
  markAndPush(handle);
  drainMarkStack();
}

void gcMarkRoots() {
  markThreads();
  markTypeClassObjects();
  markInternedStrings();
  markFinalisationQueue();
  markRegisteredHandleQueues();
  markHandleKeyedTables();
  markPinnedHandleLists(heap().hardCollection);
  markSchedulerObjects();
  markObject(coreClasses().finalizerThread);
}

void gcSweepCompact() {
  Heap& heap = ixo::heap();
  beginReferenceSweep();
  bool weakDying = false;
  for (uint32_t index = 0; index < heap.handleCount; ++index) {
    const HandleEntry& entry = entryAt(index);
    if (entry.body != kNoBody && (entry.order & kMarkBit) == 0) weakDying |= settleUnreachable(kFirstHandle + index);
  }
  // Finalisation may have kept objects that were unmarked when the sweep
  // began, References and list members among them: only now is it known
  // what dies. Every surviving reference to a dying object is cleared and
  // enqueued, before any body moves; then what dies leaves the register,
  // the pinned lists and the keyed tables.
  if (weakDying) clearReferencesToTheDying();
  endReferenceSweep();
  dropUnmarkedMembers();
  uint32_t oldUsed = heap.usedSize;
  uint32_t used = compact();
  heap.usedSize = used;
  std::memset(heap.base + used, 0, oldUsed - used);
  uint32_t freed = oldUsed - used;
  if (freed >= heap.committedSize / 2) {
    shrinkTo(uint64_t{heap.committedSize} - freed + outOfMemoryBodyBytes() + 16);
  }
}

void collectGarbage() {
  CollectorState& state = collectorState();
  Heap& heap = ixo::heap();
  if (state.running || heap.region == nullptr) {
    heap.hardCollection = false;
    return;
  }
  state.running = true;
  ++state.collections;
  markFirstRoots();
  gcMarkRoots();
  gcSweepCompact();
  heap.hardCollection = false;
  unloadDeadLoaderClasses();
  uint64_t inUse = heap.usedSize + uint64_t{16} * heap.handleCount;
  if (2 * inUse < heap.committedSize) shrinkTo(2 * inUse);
  state.running = false;
  assert(heapConsistent());
}

void installCollector() {
  Heap& heap = ixo::heap();
  heap.hooks.collectGarbage = collectGarbage;
  const char* every = std::getenv("IXO_GC_EVERY_ALLOCATION");
  heap.collectOnEveryAllocation = every != nullptr && std::strcmp(every, "1") == 0;
}

NativeRows collectorNatives() { return kCollectorNatives; }

}  // namespace ixo
