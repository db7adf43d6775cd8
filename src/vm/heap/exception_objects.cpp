#include "vm/heap/exception_objects.h"

#include <cassert>

#include "vm/classes/class_record.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

// The object's message String as UTF-8; empty for null.
std::string messageText(uint32_t string) {
  std::string text;
  if (String* message = javaStringToString(string)) {
    text = message->utf8Bytes();
    dropRefOf(message);
  }
  return text;
}

// True while a raise is making its object: a raise inside it (its message
// String or its trace failing) is only recorded.
bool& raiseMakingObject() {
  static bool making = false;
  return making;
}

// Makes an instance of the found class pending with the message; only the
// record when the heap is not set up, a raise is already making its object,
// or no instance comes of the class. When an allocation fails, what it
// raised (the allocator's OutOfMemoryError) stays pending instead.
void raiseInstance(ClassRecord* found, ByteView className, ByteView message) {
  Heap& heap = ixo::heap();
  bool& makingObject = raiseMakingObject();
  if (heap.base == nullptr || makingObject || !carriesThrowableFields(found)) {
    return recordPendingFailure(className, message);
  }
  clearPendingException();
  makingObject = true;
  // Without a String class (early in the bootstrap) the message lives only
  // in the record: what making the String raised is dropped. An empty
  // message is none: the object's message stays null.
  uint32_t text = message.text == nullptr || message.length == 0 ? 0 : newStringFromBytes(message.text, message.length);
  if (text == 0) clearPendingException();
  bool rooted = text != 0 && pushNativeRoot(text);
  uint32_t throwable = newInstance(found);
  if (rooted) popNativeRoot();
  makingObject = false;
  if (throwable == 0) {
    if (!exceptionPending()) recordPendingFailure(className, message);
    return;
  }
  if (uint32_t* field = throwableField(throwable, kThrowableMessageField)) *field = text;
  recordPendingFailure(className, message);
  heap.pendingException = throwable;
}

void dropObject() { heap().pendingException = 0; }

void describeObject(PendingFailure& failure) {
  uint32_t* body = checkedObjectBody(heap().pendingException);
  if (body == nullptr || isArrayBody(body)) return;
  ByteView name = bodyClass(body)->name();
  failure.className.assign(name.text, name.length);
  // A null message field leaves the record's message, which a raise whose
  // String could not be made keeps.
  uint32_t* message = throwableField(heap().pendingException, kThrowableMessageField);
  if (message != nullptr && *message != 0) failure.message = messageText(*message);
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

void raiseObject(uint32_t throwable, ByteView message) {
  uint32_t* body = checkedObjectBody(throwable);
  const ClassRecord* thrown = body == nullptr ? nullptr : bodyClass(body);
  assert(thrown != nullptr && "only instances are thrown");
  recordPendingFailure(thrown->name(), message);
  heap().pendingException = throwable;
}

void installPendingExceptionHooks() {
  pendingExceptionHooks() = PendingExceptionHooks{raiseInstance, dropObject, describeObject};
}

}  // namespace ixo
