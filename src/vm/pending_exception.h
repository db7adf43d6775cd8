// The pending language exception.
//
// Raising an exception makes an instance of the named class (which
// captures its stack trace), gives it the message as a String and leaves
// it pending in heap().pendingException. Alongside it one process-wide
// record keeps the class name and message: before the heap is set up, or
// while a raise is making its object (a raise inside a raise), or when the
// class cannot be instantiated, the record is all there is.
//
// Runs under the VmLock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/string.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"

namespace ixo {

struct ClassRecord;

struct PendingFailure {
  std::string className;
  std::string message;
};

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

// Raises the exception class (an internal name) with the message, for the
// system loader. The class is looked up first: when it cannot be found, its
// java/lang/NoClassDefFoundError (message: the class name) is what stays
// pending, unless the lookup left a failure of its own. When
// java/lang/NoClassDefFoundError itself cannot be found, the failure is
// kept as it is instead of being raised again for that class, which would
// never end. A new raise replaces a pending one. A message with null text
// leaves the message field null. When the allocation fails, the allocator's
// java/lang/OutOfMemoryError is what stays pending.
void raisePending(ByteView className, ByteView message);
// Makes the existing object (a Throwable, thrown by the program or taken
// out of the pending slot before) the pending exception. The message is
// the record's: what pendingFailure answers when the object's message
// field is null or missing (a taken exception put back keeps its own).
void raiseObject(uint32_t throwable, ByteView message = ByteView());
// Messages that begin with the name of the class being defined are cut to
// 255 bytes; the virtual-table message to 1023.
inline constexpr size_t kClassMessageCapacity = 255;
inline constexpr size_t kVirtualTableMessageCapacity = 1023;
// Raises the exception with the class name immediately followed by the
// suffix, cut to `capacity` bytes (at most kVirtualTableMessageCapacity): a
// long name gives way so the suffix stays whole.
void raiseAboutClass(ByteView exception, ByteView name, ByteView suffix, size_t capacity = kClassMessageCapacity);
// True while a raise is pending. Every raise sets the record (and its
// object, when one is made); the heap's quiet OutOfMemoryError sets only
// heap().pendingException.
bool exceptionPending();
// The pending failure; empty texts when none is pending. With a pending
// object, its class name and, when its class has the field, its message
// as UTF-8.
const PendingFailure& pendingFailure();
// Clears the record and heap().pendingException.
void clearPendingException();

}  // namespace ixo
