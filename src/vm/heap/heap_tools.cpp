#include "vm/heap/heap_tools.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "vm/base/core_classes.h"
#include "vm/classes/class_record.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/collector.h"
#include "vm/heap/handle_queue.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/object_tables.h"
#include "vm/heap/references.h"
#include "vm/heap/string_intern.h"

namespace ixo {

namespace {

// ---- Census ----

struct Count : RefObject {
  int32_t value = 0;
};

constexpr int32_t kAppendCount = 100;
constexpr int32_t kAppendDifference = 200;
constexpr int32_t kAppendReversedDifference = 201;

// What the append codes of the counts table need.
struct AppendContext {
  TextBuffer* out;
  ObjectCensus* other;
  int32_t flags;
};

int32_t countValue(HashEntry* entry) { return static_cast<Count*>(static_cast<RefObject*>(entry->value))->value; }

void appendItem(TextBuffer& out, WideView name, int32_t number) {
  out.appendWide(name.text, name.length);
  out.appendWide(u" = ", 3);
  out.nextNumberFormat = "%i";
  out.appendNumber(number);
  out.appendWide(u", ", 2);
}

// The type name of a live object as census key text.
void appendTypeName(uint32_t handle, TextBuffer& out) {
  std::string name = objectTypeText(handle);
  out.appendUtf8(name.data(), static_cast<int32_t>(name.size()));
}

// ---- Marks ----

HandleEntry& entryAt(uint32_t index) { return heap().tableTop[-static_cast<int64_t>(index)]; }

// Clears every mark bit and puts back the dead-flag column (0 live, 1
// free), which marking overwrites as its stack.
void resetMarks() {
  Heap& heap = ixo::heap();
  for (uint32_t index = 0; index < heap.handleCount; ++index) {
    HandleEntry& entry = entryAt(index);
    entry.order &= kOrderMask;
    entry.dead = entry.body == kNoBody ? 1 : 0;
  }
  collectorState().markDepth = 0;
}

void setMark(uint32_t handle) {
  if (isLiveHandle(handle)) handleEntry(handle).order |= kMarkBit;
}

void appendBytes(TextBuffer& out, ByteView text) { out.appendUtf8(text.text, text.length); }

// The diagnostic of a reference slot that holds no handle: the declaring
// class, the field's name and descriptor.
void reportInvalidField(const ClassRecord* record, uint32_t slot, TextBuffer& report) {
  while (record->superclass() != nullptr && slot < record->superclass()->instanceSlotCount) {
    record = record->superclass();
  }
  report.appendWide(u"VM error - invalid Object field value!\n", -1);
  appendBytes(report, record->name());
  report.appendWide(u"\n", 1);
  for (uint16_t i = 0; i < record->fieldCount; ++i) {
    const FieldRecord& field = record->fields[i];
    if ((field.accessFlags & kAccStatic) == 0 && field.slot == slot) {
      appendBytes(report, record->utf8At(field.nameIndex));
      report.appendWide(u"\n", 1);
      appendBytes(report, record->utf8At(field.descriptorIndex));
      report.appendWide(u"\n", 1);
      break;
    }
  }
  report.appendWide(u"----------\n", -1);
}

// Calls visit(word) for each reference the live object holds as the
// collector follows them: an instance's reference slots (a Reference's
// referent only where the collector keeps it), the loader of its class, an
// array's elements. A reference slot that holds no handle is reported
// (when a report is given) and skipped. Stops at, and answers, the first
// visit that answers true.
template <typename Visit>
bool anyReference(uint32_t handle, Visit visit, TextBuffer* report) {
  const uint32_t* body = objectBody(handle);
  if (isArrayBody(body)) {
    const ArrayHeader* header = arrayHeader(const_cast<uint32_t*>(body));
    if (header->typeCode != kTypeObject && header->typeCode != kTypeArray) return false;
    const uint32_t* elements = body + 4;
    for (int32_t i = 0; i < header->length; ++i) {
      if (elements[i] != 0 && visit(elements[i])) return true;
    }
    return false;
  }
  const ClassRecord* record = bodyClass(body);
  uint32_t slots = record->instanceSlotCount;
  uint32_t skipped = UINT32_MAX;
  if ((record->referenceFlags & kReferenceClass) != 0 && slots >= kReferenceSlots) {
    bool kept = body[kReferenceKindWord] == kReferenceKindSoft && !heap().hardCollection;
    if (!kept) skipped = kReferenceReferentWord - 1;
  }
  const uint8_t* map = record->referenceMap;
  for (uint32_t slot = 0; map != nullptr && slot < slots; ++slot) {
    if (slot == skipped || (map[slot / 8] & (0x80 >> (slot % 8))) == 0) continue;
    uint32_t word = body[1 + slot];
    if (word == 0) continue;
    if (!isLiveHandle(word)) {
      if (report != nullptr) reportInvalidField(record, slot, *report);
      continue;
    }
    if (visit(word)) return true;
  }
  return !record->isPacked() && record->loader != 0 && visit(record->loader);
}

bool holds(uint32_t handle, uint32_t target, TextBuffer* report) {
  return anyReference(handle, [target](uint32_t word) { return word == target; }, report);
}

// Calls visit(record) for every class of both tables, system first.
template <typename Visit>
void forEachClass(Visit visit) {
  for (const ClassTable* table : {&classTables().system, &classTables().user}) {
    for (ClassRecord* head : table->heads) {
      for (ClassRecord* record = head; record != nullptr; record = record->bucketLink) visit(record);
    }
  }
}

// ---- Root groups ----

void markRunningThreads() {
  markRootsOf(heap().hooks.markRunningStack);
  markRootsOf(heap().hooks.markThreads);
}

void markClassObjects() {
  forEachClass([](ClassRecord* record) { markObject(record->classObject); });
}

void markPinnedLists() { markPinnedHandleLists(heap().hardCollection); }

void markNotified() { markRootsOf(heap().hooks.markPostedObjects); }
void markHeld() { markRootsOf(heap().hooks.markHeldObjects); }
void markFinalizerThread() { markObject(coreClasses().finalizerThread); }

// The roots after the native root stack and the statics, in the
// collector's order, with the line that names each when the object itself
// is one of them.
struct RootGroup {
  const char16_t* line;
  void (*mark)();
};

constexpr RootGroup kRootGroups[] = {
    {u"Is in a Thread", markRunningThreads},
    {u"Is an Object Class", markClassObjects},
    {u"Is an Array Class", markTypeClassObjects},
    {u"Is an Interned String", markInternedStrings},
    {u"Is in an objectHashtable", markHandleKeyedTables},
    {u"Is waiting Finalization", markFinalisationQueue},
    {u"Is a Reference Queue", markRegisteredHandleQueues},
    {u"Is a Weak Set", markPinnedLists},
    {u"Has been notified.", markNotified},
    {u"Has been held.", markHeld},
    {u"Is finalizer thread.", markFinalizerThread},
};

// ---- The search ----

// One search of nativeFindReferences: rounds that each look for what holds
// the current object, which is then explained in turn. Objects already
// explained are excluded: they are never entered again, so every round
// takes a new object and the search ends.
class ReferenceSearch {
 public:
  ReferenceSearch(TextBuffer& text, TextBuffer& report) : text_(text), report_(report) {}

  void run(uint32_t target) {
    bool rooted = false;
    for (uint32_t current = target; current != 0 && !rooted;) {
      excluded_.push_back(current);
      beginRound(true);
      uint32_t referrer = 0;
      rooted = searchNativeRoots(current, referrer) || searchStatics(current, referrer) ||
               searchRootGroups(current, referrer);
      if (referrer != 0) appendReferrerLine(referrer);
      current = referrer;
    }
    if (!rooted) text_.appendWide(u"Not found!\n", -1);
    resetMarks();
  }

 private:
  // Clears the marks and marks the excluded objects (the current one too
  // unless told otherwise), so no walk enters them.
  void beginRound(bool markCurrent) {
    resetMarks();
    for (uint32_t handle : excluded_) setMark(handle);
    if (!markCurrent && isLiveHandle(excluded_.back())) handleEntry(excluded_.back()).order &= ~kMarkBit;
  }

  bool isExcluded(uint32_t handle) const {
    return std::find(excluded_.begin(), excluded_.end(), handle) != excluded_.end();
  }

  // The object in one of whose references the target lies, among those
  // reachable from the root without entering marked objects; the target
  // when it is the root; 0 when there is none. Marks what it walks.
  uint32_t findReference(uint32_t root, uint32_t target) {
    if (root == target) return target;
    if (!isLiveHandle(root) || isMarked(root)) return 0;
    setMark(root);
    stack_.assign(1, root);
    while (!stack_.empty()) {
      uint32_t handle = stack_.back();
      stack_.pop_back();
      bool found = anyReference(
          handle,
          [&](uint32_t word) {
            if (word == target) return true;
            if (!isMarked(word)) {
              setMark(word);
              stack_.push_back(word);
            }
            return false;
          },
          &report_);
      if (found) return handle;
    }
    return 0;
  }

  bool searchNativeRoots(uint32_t target, uint32_t& referrer) {
    const NativeRootStack& roots = heap().nativeRoots;
    for (int32_t i = 0; i < roots.top; ++i) {
      uint32_t found = findReference(roots.items[i], target);
      if (found == target) {
        text_.appendWide(u"Is on native stack", -1);
        return true;
      }
      if (found != 0) {
        referrer = found;
        return false;
      }
    }
    return false;
  }

  // The statics as the collector sees them: the first word of each.
  bool searchStatics(uint32_t target, uint32_t& referrer) {
    if (referrer != 0) return false;
    bool rooted = false;
    forEachClass([&](ClassRecord* record) {
      for (uint16_t i = 0; i < record->fieldsSetUp && !rooted && referrer == 0; ++i) {
        const FieldRecord& field = record->fields[i];
        if ((field.accessFlags & kAccStatic) == 0 || field.staticStorage == nullptr) continue;
        uint32_t word;
        std::memcpy(&word, field.staticStorage, sizeof word);
        if (word == target) {
          text_.appendWide(u"Is in static variable ", -1);
          appendStaticField(record, field);
          rooted = true;
        } else {
          referrer = findReference(word, target);
        }
      }
    });
    return rooted;
  }

  void appendStaticField(const ClassRecord* record, const FieldRecord& field) {
    appendBytes(report_, record->name());
    report_.appendWide(u".", 1);
    appendBytes(report_, record->utf8At(field.nameIndex));
    report_.appendWide(u":", 1);
    appendBytes(report_, record->utf8At(field.descriptorIndex));
  }

  // The remaining roots, group by group: a group that reaches the target
  // without passing through it answers the object that holds it; one that
  // reaches it only directly holds it itself.
  bool searchRootGroups(uint32_t target, uint32_t& referrer) {
    if (referrer != 0) return false;
    for (const RootGroup& group : kRootGroups) {
      beginRound(false);
      group.mark();
      if (!isMarked(target)) continue;
      beginRound(true);
      group.mark();
      referrer = markedHolderOf(target);
      if (referrer != 0) return false;
      text_.appendWide(group.line, -1);
      return true;
    }
    return false;
  }

  uint32_t markedHolderOf(uint32_t target) {
    Heap& heap = ixo::heap();
    for (uint32_t index = 0; index < heap.handleCount; ++index) {
      uint32_t handle = kFirstHandle + index;
      const HandleEntry& entry = entryAt(index);
      if (entry.body == kNoBody || (entry.order & kMarkBit) == 0 || isExcluded(handle)) continue;
      if (holds(handle, target, nullptr)) return handle;
    }
    return 0;
  }

  void appendReferrerLine(uint32_t handle) {
    text_.nextNumberFormat = "%i";
    text_.appendNumber(static_cast<int32_t>(handle));
    const uint32_t* body = objectBody(handle);
    if (isArrayBody(body)) {
      text_.appendWide(u" (array)\n", -1);
      return;
    }
    const ClassRecord* record = bodyClass(body);
    text_.appendWide(u" (", 2);
    appendBytes(text_, record->name());
    text_.appendWide(u")", 1);
    if (const ClassRecord* super = record->superclass()) {
      text_.appendWide(u"<=(", 3);
      appendBytes(text_, super->name());
      text_.appendWide(u")", 1);
    }
    text_.appendWide(u"\n", 1);
  }

  TextBuffer& text_;
  TextBuffer& report_;
  std::vector<uint32_t> excluded_;
  std::vector<uint32_t> stack_;
};

// ---- Natives ----

// (complemented handle, flag): the flag is not used.
uint32_t nativeFindReferences(uint32_t* args) {
  TextBuffer& text = scratchText();
  TextBuffer& report = extraScratchText();
  text.reset(0);
  report.reset(0);
  findReferences(~args[0], text, report);
  text.appendWide(report.text(), report.view().length);
  text.appendWide(u"\n", 1);
  WideView result = text.view();
  return newString(result.length, nullptr, result.text);
}

// (holder, code): 0 makes the holder's census, 1 takes a snapshot into it,
// 2 answers the types whose counts grew since then; null otherwise.
uint32_t nativeObjectCensus(uint32_t* args) {
  ObjectRef holder(args[0]);
  if (args[1] == 0) {
    // The holder's field 1 names the census by its peer id; an earlier
    // census of the holder goes (attachPeer releases it).
    auto* census = new ObjectCensus();
    if (!holder.attachPeer(census, PeerKind::kObjectCensus)) census->dropRef();
    return 0;
  }
  auto* census = holder.peerAs<ObjectCensus>(PeerKind::kObjectCensus);
  if (census == nullptr) return 0;
  if (args[1] == 1) {
    census->take();
    return 0;
  }
  if (args[1] != 2) return 0;
  ObjectCensus fresh;
  fresh.take();
  TextBuffer& text = scratchText();
  text.reset(0);
  fresh.appendDifferences(*census, false, ObjectCensus::kReportGrowth, text);
  WideView result = text.view();
  return newString(result.length, nullptr, result.text);
}

constexpr NativeMethodEntry kHeapToolNatives[] = {
    {0xf40a9c33, nativeFindReferences, "(IZ)Ljava/lang/String;", kStaticNative},
    {0xf4d4d841, nativeObjectCensus, "(Ljava/lang/Object;I)Ljava/lang/String;", kStaticNative},
};

}  // namespace

// ---- ObjectCensus ----

void ObjectCensus::Counts::visitEntry(HashEntry* entry, int32_t code, void* context) {
  if (code != kAppendCount && code != kAppendDifference && code != kAppendReversedDifference) {
    StringTable::visitEntry(entry, code, context);
    return;
  }
  auto* append = static_cast<AppendContext*>(context);
  WideView name = static_cast<String*>(entry->key)->wideView();
  int32_t count = countValue(entry);
  if (code == kAppendCount) {
    appendItem(*append->out, name, count);
    return;
  }
  int32_t difference = count - append->other->countOf(name);
  if (code == kAppendReversedDifference) difference = -difference;
  bool wanted = difference > 0 ? (append->flags & kReportGrowth) != 0 : (append->flags & kReportShrinking) != 0;
  if (difference != 0 && wanted) appendItem(*append->out, name, difference);
}

int32_t ObjectCensus::take() {
  counts_.clear();
  Heap& heap = ixo::heap();
  uint32_t live = heap.handleCount - heap.freeCount;
  TextBuffer name;
  for (uint32_t position = 0; position < live; ++position) {
    uint32_t handle = kFirstHandle + (entryAt(position).order & kOrderMask);
    name.reset(0);
    appendTypeName(handle, name);
    HashEntry* entry = counts_.findKey(name.view());
    if (entry != nullptr) {
      ++static_cast<Count*>(static_cast<RefObject*>(entry->value))->value;
      continue;
    }
    auto* count = new Count();
    count->value = 1;
    counts_.put(name.view(), count);
  }
  return static_cast<int32_t>(live);
}

int32_t ObjectCensus::countOf(WideView typeName) {
  HashEntry* entry = counts_.findKey(typeName);
  return entry != nullptr ? countValue(entry) : 0;
}

void ObjectCensus::appendCounts(TextBuffer& out) {
  AppendContext context{&out, nullptr, 0};
  counts_.visitAll(kAppendCount, &context);
}

void ObjectCensus::appendDifferences(ObjectCensus& other, bool reversed, int32_t flags, TextBuffer& out) {
  AppendContext context{&out, &other, flags};
  counts_.visitAll(reversed ? kAppendReversedDifference : kAppendDifference, &context);
}

// ---- Reference finder ----

void findReferences(uint32_t target, TextBuffer& text, TextBuffer& report) {
  Heap& heap = ixo::heap();
  if (target != 0 && target == heap.pendingException) {
    text.appendWide(u"Is thrown exception", -1);
  } else if (target != 0 && target == heap.exceptionInHand) {
    text.appendWide(u"Is handling exception", -1);
  } else {
    ReferenceSearch(text, report).run(target);
  }
  if (heap.hooks.collectGarbage != nullptr) heap.hooks.collectGarbage();
}

NativeRows heapToolNatives() { return kHeapToolNatives; }

}  // namespace ixo
