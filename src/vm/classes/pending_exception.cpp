#include "vm/classes/pending_exception.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vm/classes/class_record.h"
#include "vm/classes/linker.h"

namespace ixo {

namespace {

// The record of the pending exception. While a pending object is set, the
// record names that object's class and message.
struct PendingSlot {
  bool pending = false;
  PendingFailure failure;
};

PendingSlot& slot() {
  static PendingSlot* instance = new PendingSlot;
  return *instance;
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

void raiseInstance(ClassRecord* found, ByteView className, ByteView message) {
  if (pendingExceptionHooks().raiseInstance != nullptr) {
    return pendingExceptionHooks().raiseInstance(found, className, message);
  }
  recordPendingFailure(className, message);
}

void dropObject() {
  if (pendingExceptionHooks().dropObject != nullptr) pendingExceptionHooks().dropObject();
}

}  // namespace

PendingExceptionHooks& pendingExceptionHooks() {
  static constinit PendingExceptionHooks hooks{};
  return hooks;
}

void recordPendingFailure(ByteView className, ByteView message) {
  PendingSlot& pending = slot();
  pending.failure.className.assign(className.text, className.length);
  pending.failure.message.assign(message.text == nullptr ? "" : message.text, message.length);
  pending.pending = true;
  dropObject();
}

void raisePending(ByteView className, ByteView message) {
  // Defining the exception class can fail with that same class (a damaged
  // java/lang/LinkageError): that failure is recorded as it is, instead of
  // looking the class up again without end.
  if (isBeingLookedUp(className)) {
    recordPendingFailure(className, message);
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
    recordPendingFailure(className, message);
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

bool exceptionPending() { return slot().pending; }

const PendingFailure& pendingFailure() {
  PendingFailure& failure = slot().failure;
  if (pendingExceptionHooks().describeObject != nullptr) pendingExceptionHooks().describeObject(failure);
  return failure;
}

void clearPendingException() {
  PendingSlot& pending = slot();
  pending.pending = false;
  pending.failure = PendingFailure{};
  dropObject();
}

}  // namespace ixo
