// The pending language exception.
//
// Raising an exception makes an instance of the named class (which
// captures its stack trace), gives it the message as a String and leaves
// it pending in heap().pendingException. Alongside it one process-wide
// record keeps the class name and message: before the heap is set up, or
// while a raise is making its object (a raise inside a raise), or when the
// class cannot be instantiated, the record is all there is.
//
// Class loading raises as much as every room above it, so the raise and
// its record live with the classes: a raise looks its class up here, and
// the object side goes through PendingExceptionHooks, which the heap
// installs as it is set up (vm/heap/exception_objects.h). Without them a raise
// is only recorded.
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

struct PendingFailure {
  std::string className;
  std::string message;
};

struct ClassRecord;

struct PendingExceptionHooks {
  // Makes an instance of the found class with the message and leaves it
  // pending, recording it with recordPendingFailure; only the record when
  // no instance comes of the class. When the allocation fails, what it
  // raised stays pending instead.
  void (*raiseInstance)(ClassRecord* found, ByteView className, ByteView message) = nullptr;
  // Drops the pending object (the record is not touched).
  void (*dropObject)() = nullptr;
  // Overwrites the failure's class name and message with those of the
  // pending object, when there is one.
  void (*describeObject)(PendingFailure& failure) = nullptr;
};

PendingExceptionHooks& pendingExceptionHooks();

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
// Clears the record and drops the pending object.
void clearPendingException();

// For the object side: sets the record to the class name and message and
// drops the pending object (the raise that makes one sets it after this).
void recordPendingFailure(ByteView className, ByteView message);

}  // namespace ixo
