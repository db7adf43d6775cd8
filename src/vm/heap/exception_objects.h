// The object side of the pending exception (vm/base/pending_exception.h):
// finding the exception class, making its instance with the message and
// keeping it pending in heap().pendingException, and the fields every
// Throwable carries.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>

#include "platform/string.h"
#include "vm/classes/pending_exception.h"

namespace ixo {

struct ClassRecord;

// Fields of a java/lang/Throwable, by position: the message and the
// stack-trace text, both String handles or 0.
constexpr uint32_t kThrowableMessageField = 1;
constexpr uint32_t kThrowableTraceField = 2;
// Whether instances of the class are Throwables that carry both fields:
// its java/lang/Throwable declares them. A raise of any other class (a
// stand-in core without the fields, which could not keep the message)
// stays a record.
bool carriesThrowableFields(const ClassRecord* record);
// The word of the field of a Throwable instance; null when the handle is
// not a live instance of a class that carries the fields. Valid until the
// next allocation.
uint32_t* throwableField(uint32_t throwable, uint32_t field);
// Makes the existing object (a Throwable, thrown by the program or taken
// out of the pending slot before) the pending exception. The message is
// the record's: what pendingFailure answers when the object's message
// field is null or missing (a taken exception put back keeps its own).
void raiseObject(uint32_t throwable, ByteView message = ByteView());
// Makes every raise from here on look its class up and make its object
// (initHeap does it as the heap is set up; before it, raises are only
// recorded). Calling it again changes nothing.
void installPendingExceptionHooks();

}  // namespace ixo
