#include "vm/pending_exception.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "vm/class_record.h"
#include "vm/heap.h"
#include "vm/native_access.h"

namespace ixo {

namespace {

// The record of the pending exception. While heap().pendingException is
// set, the record names that object's class and message.
struct PendingSlot {
  bool pending = false;
  PendingFailure failure;
  // True while a raise is making its object: a raise inside it (its
  // message String or its trace failing) is only recorded.
  bool makingObject = false;
};

PendingSlot& slot() {
  static PendingSlot* instance = new PendingSlot;
  return *instance;
}

void record(ByteView className, ByteView message) {
  PendingSlot& pending = slot();
  pending.failure.className.assign(className.text, className.length);
  pending.failure.message.assign(message.text == nullptr ? "" : message.text, message.length);
  pending.pending = true;
  // A raise replaces the pending object too; the callers that make one set
  // it after this.
  heap().pendingException = 0;
}

// The exception classes that raises in progress are looking up, innermost
// first.
struct Lookup {
  ByteView className;
  const Lookup* outer;
};

const Lookup*& lookups() {
  static const Lookup* innermost = nullptr;
  return innermost;
}

bool isBeingLookedUp(ByteView className) {
  for (const Lookup* lookup = lookups(); lookup != nullptr; lookup = lookup->outer) {
    if (sameText(lookup->className, className)) return true;
  }
  return false;
}

// The object's message String as UTF-8; empty for null.
std::string messageText(uint32_t string) {
  std::string text;
  if (String* message = javaStringToString(string)) {
    text = message->utf8Bytes();
    dropRefOf(message);
  }
  return text;
}

// Makes an instance of the found class pending with the message; only the
// record when the heap is not set up, a raise is already making its object,
// or no instance comes of the class. When an allocation fails, what it
// raised (the allocator's OutOfMemoryError) stays pending instead.
void raiseInstance(ClassRecord* found, ByteView className, ByteView message) {
  PendingSlot& pending = slot();
  Heap& heap = ixo::heap();
  if (heap.base == nullptr || pending.makingObject || !carriesThrowableFields(found)) {
    return record(className, message);
  }
  clearPendingException();
  pending.makingObject = true;
  // Without a String class (early in the bootstrap) the message lives only
  // in the record: what making the String raised is dropped. An empty
  // message is none: the object's message stays null.
  uint32_t text = message.text == nullptr || message.length == 0 ? 0 : newStringFromBytes(message.text, message.length);
  if (text == 0) clearPendingException();
  bool rooted = text != 0 && pushNativeRoot(text);
  uint32_t throwable = newInstance(found);
  if (rooted) popNativeRoot();
  pending.makingObject = false;
  if (throwable == 0) {
    if (!exceptionPending()) record(className, message);
    return;
  }
  if (uint32_t* field = throwableField(throwable, kThrowableMessageField)) *field = text;
  record(className, message);
  heap.pendingException = throwable;
}

}  // namespace

bool carriesThrowableFields(const ClassRecord* record) {
  if (record == nullptr || (record->vmFlags & kClassThrowable) == 0) return false;
  // The flag passes from java/lang/Throwable to every subclass: the
  // outermost class with it is java/lang/Throwable.
  const ClassRecord* root = record;
  for (uint16_t i = 0; i < record->depth; ++i) {
    if ((record->superclasses[i]->vmFlags & kClassThrowable) != 0) {
      root = record->superclasses[i];
      break;
    }
  }
  return root->instanceSlotCount >= kThrowableTraceField;
}

uint32_t* throwableField(uint32_t throwable, uint32_t field) {
  assert(field == kThrowableMessageField || field == kThrowableTraceField);
  uint32_t* body = checkedObjectBody(throwable);
  return body != nullptr && carriesThrowableFields(bodyClass(body)) ? body + field : nullptr;
}

void raisePending(ByteView className, ByteView message) {
  // Defining the exception class can fail with that same class (a damaged
  // java/lang/LinkageError): that failure is recorded as it is, instead of
  // looking the class up again without end.
  if (isBeingLookedUp(className)) {
    record(className, message);
    return;
  }
  Lookup lookup{className, lookups()};
  lookups() = &lookup;
  // A raise deep in a chain of superclass definitions (the chain's own
  // refusal among them) defines the exception class on a chain of its own.
  ClassTables& tables = classTables();
  uint32_t chain = std::exchange(tables.definitionChain, 0);
  ClassRecord* found = findClass(className, 0);
  tables.definitionChain = chain;
  lookups() = lookup.outer;
  if (found != nullptr) {
    raiseInstance(found, className, message);
    return;
  }
  if (exceptionPending()) return;
  if (sameText(className, kNoClassDefFoundError)) {
    record(className, message);
    return;
  }
  raisePending(kNoClassDefFoundError, className);
}

void raiseAboutClass(ByteView exception, ByteView name, ByteView suffix, size_t capacity) {
  char message[kVirtualTableMessageCapacity + 1];
  capacity = std::min(capacity, kVirtualTableMessageCapacity);
  size_t suffixLength = std::min(static_cast<size_t>(std::max(suffix.length, 0)), capacity);
  size_t nameLength = std::min(static_cast<size_t>(std::max(name.length, 0)), capacity - suffixLength);
  if (nameLength > 0) std::memcpy(message, name.text, nameLength);
  if (suffixLength > 0) std::memcpy(message + nameLength, suffix.text, suffixLength);
  raisePending(exception, ByteView(message, static_cast<int32_t>(nameLength + suffixLength), false));
}

void raiseObject(uint32_t throwable, ByteView message) {
  uint32_t* body = checkedObjectBody(throwable);
  const ClassRecord* thrown = body == nullptr ? nullptr : bodyClass(body);
  assert(thrown != nullptr && "only instances are thrown");
  record(thrown->name(), message);
  heap().pendingException = throwable;
}

bool exceptionPending() { return slot().pending; }

const PendingFailure& pendingFailure() {
  PendingFailure& failure = slot().failure;
  uint32_t* body = checkedObjectBody(heap().pendingException);
  if (body == nullptr || isArrayBody(body)) return failure;
  ByteView name = bodyClass(body)->name();
  failure.className.assign(name.text, name.length);
  // A null message field leaves the record's message, which a raise whose
  // String could not be made keeps.
  uint32_t* message = throwableField(heap().pendingException, kThrowableMessageField);
  if (message != nullptr && *message != 0) failure.message = messageText(*message);
  return failure;
}

void clearPendingException() {
  PendingSlot& pending = slot();
  pending.pending = false;
  pending.failure = PendingFailure{};
  heap().pendingException = 0;
}

}  // namespace ixo
