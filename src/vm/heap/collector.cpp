#include "vm/heap/collector.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "vm/base/core_classes.h"
#include "vm/classes/class_record.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/handle_queue.h"
#include "vm/heap/heap.h"
#include "vm/heap/object_tables.h"
#include "vm/heap/references.h"
#include "vm/heap/string_intern.h"

namespace ixo {

CollectorState& collectorState() {
  static CollectorState state;
  return state;
}

namespace {

// The handle table seen from its top entry: entry k is the entry of handle
// kFirstHandle + k and holds element k of the order column and of the mark
// stack. Loops keep one in a local: their stores into entries and bodies
// would otherwise make the compiler reload the table's address from the
// Heap record at every step.
struct Table {
  HandleEntry* top;
  HandleEntry& operator[](uint32_t index) const { return top[-static_cast<int64_t>(index)]; }
};

Table handleTable() { return Table{heap().tableTop}; }

// How many popped handles wait while their bodies are fetched into the
// cache: enough scans to cover a fetch from memory. A power of 2, so the
// marking queue's modulo is a mask.
constexpr uint32_t kFetchLead = 8;
static_assert(std::has_single_bit(kFetchLead));

// --- Marking ---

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

// One marking run: pushes a handle and drains the mark stack. It keeps the
// heap's layout and the stack depth in locals, since the loop stores into
// entries and bodies, through which the compiler would otherwise have to
// assume the Heap record changed and reload it for every object.
class Marker {
 public:
  Marker()
      : table_(handleTable()),
        base_(heap().base),
        count_(heap().handleCount),
        hard_(heap().hardCollection),
        depth_(collectorState().markDepth) {}
  ~Marker() { collectorState().markDepth = depth_; }
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;

  // Marks a live, unmarked handle and pushes it on the mark stack; answers
  // whether the handle is live. Every handle is pushed at most once per
  // collection, so the stack never holds more entries than the table has.
  bool push(uint32_t handle) {
    uint32_t index = handle - kFirstHandle;
    if (index >= count_) return false;
    HandleEntry& entry = table_[index];
    if (entry.body == kNoBody) return false;
    if ((entry.order & kMarkBit) != 0) return true;
    entry.order |= kMarkBit;
    assert(depth_ < count_);
    table_[depth_++].dead = handle;
    return true;
  }

  // Pops and scans until the mark stack is empty. Bodies lie scattered
  // over the heap, so a popped handle waits in a short queue while its
  // body is fetched into the cache, and is scanned kFetchLead pops later.
  void drain() {
    HandleQueue fetching;
    for (;;) {
      if (depth_ > 0 && !fetching.full()) {
        uint32_t handle = table_[--depth_].dead;
        __builtin_prefetch(bodyOf(handle));
        fetching.put(handle);
      } else if (!fetching.empty()) {
        scan(bodyOf(fetching.take()));
      } else {
        return;
      }
    }
  }

 private:
  class HandleQueue {
   public:
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kFetchLead; }
    void put(uint32_t handle) { handles_[(first_ + count_++) % kFetchLead] = handle; }
    uint32_t take() {
      uint32_t handle = handles_[first_];
      first_ = (first_ + 1) % kFetchLead;
      --count_;
      return handle;
    }

   private:
    uint32_t handles_[kFetchLead];
    uint32_t first_ = 0;
    uint32_t count_ = 0;
  };

  const uint32_t* bodyOf(uint32_t handle) const {
    return reinterpret_cast<const uint32_t*>(base_ + table_[handle - kFirstHandle].body);
  }

  static bool holdsReferences(const uint32_t* body) {
    uint32_t typeCode = reinterpret_cast<const ArrayHeader*>(body)->typeCode;
    return typeCode == kTypeObject || typeCode == kTypeArray;
  }

  void scan(const uint32_t* body) {
    if (isArrayBody(body)) {
      scanArray(body);
    } else {
      scanInstance(body);
    }
  }

  // A reference's referent is weakly tracked, and kept only by a kind-0
  // reference outside a hard collection.
  void scanReferenceSlots(const uint32_t* body) {
    uint32_t referent = body[2];
    uint32_t* referentBody = checkedObjectBody(referent);
    if (referentBody == nullptr) return;
    referentBody[0] |= kBodyWeaklyTracked;
    if (body[3] == 0 && !hard_) push(referent);
  }

  // A Reference's referent is left to scanReferenceSlots; its queue and
  // every other reference field keep their objects like any field.
  void scanInstance(const uint32_t* body) {
    const ClassRecord* record = bodyClass(body);
    if ((record->referenceFlags & kReferenceClass) != 0 && record->instanceSlotCount >= kReferenceSlots) {
      scanReferenceSlots(body);
      scanFields<true>(body, record);
    } else {
      scanFields<false>(body, record);
    }
    // A live instance keeps its class, and so the class's loader, alive.
    if (!record->isPacked() && record->loader != 0) push(record->loader);
  }

  // The map's set bits in slot order (bit 7 of byte 0 is slot 0), a byte
  // of slots at a time, so slots that hold no reference cost nothing. A
  // packed class's map may carry bits past its last slot, which the last
  // byte's mask drops.
  template <bool kSkipReferent>
  void scanFields(const uint32_t* body, const ClassRecord* record) {
    uint32_t slots = record->instanceSlotCount;
    const uint8_t* map = record->referenceMap;
    for (uint32_t first = 0; map != nullptr && first < slots; first += 8) {
      uint32_t bits = map[first / 8];
      if (slots - first < 8) bits &= 0xFF00u >> (slots - first);
      static_assert(kReferenceReferentWord - 1 < 8, "the referent's slot lies in the map's first byte");
      if (kSkipReferent && first == 0) bits &= ~(0x80u >> (kReferenceReferentWord - 1));
      while (bits != 0) {
        // Bits 0-7 hold the byte: 24 leading zeros come before bit 7.
        auto bit = static_cast<uint32_t>(std::countl_zero(bits)) - 24;
        bits &= ~(0x80u >> bit);
        uint32_t word = body[1 + first + bit];
        if (word != 0 && !push(word)) reportInvalidField(record, first + bit);
      }
    }
  }

  void scanArray(const uint32_t* body) {
    if (!holdsReferences(body)) return;
    int32_t length = reinterpret_cast<const ArrayHeader*>(body)->length;
    const uint32_t* elements = body + 4;
    for (int32_t i = 0; i < length; ++i) push(elements[i]);
  }

  Table table_;
  const char* base_;
  uint32_t count_;
  bool hard_;
  uint32_t depth_;
};

// --- Roots ---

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
  if (heap.hooks.markRunningStack != nullptr) heap.hooks.markRunningStack();
  for (int32_t i = 0; i < heap.nativeRoots.top; ++i) markObject(heap.nativeRoots.items[i]);
  ClassTables& tables = classTables();
  markClassTable(tables.system);
  markClassTable(tables.user);
  for (const ClassRecord* record : tables.withdrawn) markClassRoots(record);
}

// --- Sweep ---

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
  Table table = handleTable();
  for (uint32_t index = 0; index < heap.handleCount; ++index) {
    const HandleEntry& entry = table[index];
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
  Table table = handleTable();
  for (uint32_t position = oldLive; position < heap.handleCount; ++position) {
    table[table[position].order & kOrderMask].dead = 1;
  }
}

// Bodies that slide down together: a run of live bodies that lay back to
// back, moved with one memmove when a dead body ends the run.
class BodyMover {
 public:
  explicit BodyMover(char* base) : base_(base) {}
  // The body at `from` goes to `to`; bodies reach it in address order.
  void move(uint32_t from, uint32_t to, uint32_t bytes) {
    if (bytes_ == 0) {
      from_ = from;
      to_ = to;
    }
    assert(from == from_ + bytes_ && to == to_ + bytes_);
    bytes_ += bytes;
  }
  // Moves the run, before a free hook may read any body and at the end.
  void flush() {
    if (from_ != to_) std::memmove(base_ + to_, base_ + from_, bytes_);
    bytes_ = 0;
  }

 private:
  char* base_;
  uint32_t from_ = 0;
  uint32_t to_ = 0;
  uint32_t bytes_ = 0;
};

// Slides the live (marked) bodies down in address order, running the free
// hooks of dead instances, clears the mark bits, sets the dead column and
// rebuilds the order column: the live handles by address, then the free
// ones by index. Answers the new used size. A body's size is the distance
// to the next one (heap.h, invariant 4), so live bodies are moved without
// reading them. Writing an element of the order column keeps the
// mark bit that shares its word, since that bit belongs to a handle that
// may not have been visited yet; the element of the next position is read
// before the write, which never goes past the current position.
uint32_t compact() {
  Heap& heap = ixo::heap();
  Table table = handleTable();
  uint32_t oldLive = heap.handleCount - heap.freeCount;
  markFreeHandlesDead(oldLive);
  uint32_t used = 0;
  uint32_t live = 0;
  BodyMover mover(heap.base);
  Lock* lock = heap.hooks.monitorTableLock;
  if (lock != nullptr) lock->acquire();
  uint32_t index = oldLive > 0 ? table[0].order & kOrderMask : 0;
  for (uint32_t position = 0; position < oldLive; ++position) {
    HandleEntry& entry = table[index];
    uint32_t next = position + 1 < oldLive ? table[position + 1].order & kOrderMask : 0;
    uint32_t end = position + 1 < oldLive ? table[next].body : heap.usedSize;
    bool marked = (entry.order & kMarkBit) != 0;
    entry.order &= kOrderMask;
    entry.dead = marked ? 0 : 1;
    if (marked) {
      uint32_t size = end - entry.body;
      mover.move(entry.body, used, size);
      entry.body = used;
      HandleEntry& slot = table[live++];
      slot.order = (slot.order & kMarkBit) | index;
      used += size;
    } else {
      mover.flush();
      const ClassRecord* record = bodyClass(reinterpret_cast<uint32_t*>(heap.base + entry.body));
      if (record != nullptr && record->freeHook != nullptr) record->freeHook(kFirstHandle + index);
      entry.body = kNoBody;
    }
    index = next;
  }
  mover.flush();
  if (lock != nullptr) lock->release();
  heap.freeCount = heap.handleCount - live;
  // Each handle is written to the next free position, which only a dead
  // one (dead 1) takes; the last free position filled, the list is done.
  for (uint32_t handleIndex = 0; live < heap.handleCount; ++handleIndex) {
    assert(handleIndex < heap.handleCount && table[handleIndex].dead <= 1);
    table[live].order = handleIndex;
    live += table[handleIndex].dead;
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

void markRootsOf(void (*hook)()) {
  if (hook != nullptr) hook();
}

void markWords(const uint32_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) markObject(words[i]);
}

void markObject(uint32_t handle) {
  Marker marker;
  marker.push(handle);
  marker.drain();
}

void gcMarkRoots() {
  const HeapHooks& hooks = heap().hooks;
  markRootsOf(hooks.markThreads);
  markTypeClassObjects();
  markInternedStrings();
  markFinalisationQueue();
  markRegisteredHandleQueues();
  markHandleKeyedTables();
  markPinnedHandleLists(heap().hardCollection);
  markRootsOf(hooks.markPostedObjects);
  markRootsOf(hooks.markHeldObjects);
  markObject(coreClasses().finalizerThread);
}

void gcSweepCompact() {
  Heap& heap = ixo::heap();
  Table table = handleTable();
  beginReferenceSweep();
  bool weakDying = false;
  for (uint32_t index = 0; index < heap.handleCount; ++index) {
    const HandleEntry& entry = table[index];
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
