// The pending language exception, as far as class loading needs it.
//
// Raising an exception makes an instance of the named class with the
// message and leaves it pending for the interpreter. Exception objects
// arrive with the object heap and the exceptions work; until then a raise
// is recorded as its class name and message in one process-wide slot, and
// that work replaces the body of raisePending (the interface stays).
//
// Runs under the VmLock.
#pragma once
#include <cstddef>
#include <string>

#include "platform/string.h"
#include "vm/class_library.h"

namespace ixo {

struct PendingFailure {
  std::string className;
  std::string message;
};

// Exceptions that both the interpreter and the natives raise.
inline constexpr ByteView kNullPointerException = classlib::name("java/lang/NullPointerException");
inline constexpr ByteView kArrayIndexOutOfBoundsException = classlib::name("java/lang/ArrayIndexOutOfBoundsException");

// Raises the exception class (an internal name) with the message, for the
// system loader. The class is looked up first: when it cannot be found, its
// java/lang/NoClassDefFoundError (message: the class name) is what stays
// pending, unless the lookup left a failure of its own. When
// java/lang/NoClassDefFoundError itself cannot be found, the failure is
// kept as it is instead of being raised again for that class, which would
// never end. A new raise replaces a pending one.
void raisePending(ByteView className, ByteView message);
// Messages that begin with the name of the class being defined are cut to
// 255 bytes; the virtual-table message to 1023.
inline constexpr size_t kClassMessageCapacity = 255;
inline constexpr size_t kVirtualTableMessageCapacity = 1023;
// Raises the exception with the class name immediately followed by the
// suffix, cut to `capacity` bytes (at most kVirtualTableMessageCapacity): a
// long name gives way so the suffix stays whole.
void raiseAboutClass(ByteView exception, ByteView name, ByteView suffix, size_t capacity = kClassMessageCapacity);
bool exceptionPending();
// The pending failure; empty texts when none is pending.
const PendingFailure& pendingFailure();
void clearPendingException();

}  // namespace ixo
