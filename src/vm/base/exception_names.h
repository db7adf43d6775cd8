// The classes of the exceptions and errors that the machine raises: the
// interpreter, class loading, linking and the natives all name them from
// here, so each name is written once.
#pragma once
#include "vm/base/class_library.h"

namespace ixo {

// java/lang errors.
inline constexpr ByteView kAbstractMethodError = classlib::name("java/lang/AbstractMethodError");
// In java/lang, a subclass of IncompatibleClassChangeError, which is itself a LinkageError.
inline constexpr ByteView kClassCircularityError = classlib::name("java/lang/ClassCircularityError");
// In java/lang, the superclass of AbstractMethodError, InstantiationError, NoSuchFieldError and
// NoSuchMethodError.
inline constexpr ByteView kIncompatibleClassChangeError = classlib::name("java/lang/IncompatibleClassChangeError");
inline constexpr ByteView kInstantiationError = classlib::name("java/lang/InstantiationError");
// In java/lang, the superclass of ClassCircularityError, IncompatibleClassChangeError,
// NoClassDefFoundError, UnsatisfiedLinkError and VerifyError.
inline constexpr ByteView kLinkageError = classlib::name("java/lang/LinkageError");
inline constexpr ByteView kNoClassDefFoundError = classlib::name("java/lang/NoClassDefFoundError");
inline constexpr ByteView kNoSuchFieldError = classlib::name("java/lang/NoSuchFieldError");
inline constexpr ByteView kNoSuchMethodError = classlib::name("java/lang/NoSuchMethodError");
// Reuses the class library's constant instead of spelling the name a second time.
inline constexpr ByteView kOutOfMemoryError = classlib::kOutOfMemoryError;
inline constexpr ByteView kStackOverflowError = classlib::name("java/lang/StackOverflowError");
inline constexpr ByteView kUnsatisfiedLinkError = classlib::name("java/lang/UnsatisfiedLinkError");
inline constexpr ByteView kVerifyError = classlib::name("java/lang/VerifyError");
// In java/lang, the superclass of OutOfMemoryError and StackOverflowError.
inline constexpr ByteView kVirtualMachineError = classlib::name("java/lang/VirtualMachineError");

// java/lang exceptions.
inline constexpr ByteView kArithmeticException = classlib::name("java/lang/ArithmeticException");
inline constexpr ByteView kArrayIndexOutOfBoundsException = classlib::name("java/lang/ArrayIndexOutOfBoundsException");
inline constexpr ByteView kArrayStoreException = classlib::name("java/lang/ArrayStoreException");
inline constexpr ByteView kClassCastException = classlib::name("java/lang/ClassCastException");
inline constexpr ByteView kClassNotFoundException = classlib::name("java/lang/ClassNotFoundException");
inline constexpr ByteView kIllegalAccessException = classlib::name("java/lang/IllegalAccessException");
// In java/lang, the superclass of IllegalThreadStateException and NumberFormatException.
inline constexpr ByteView kIllegalArgumentException = classlib::name("java/lang/IllegalArgumentException");
inline constexpr ByteView kIllegalMonitorStateException = classlib::name("java/lang/IllegalMonitorStateException");
inline constexpr ByteView kIllegalStateException = classlib::name("java/lang/IllegalStateException");
inline constexpr ByteView kIllegalThreadStateException = classlib::name("java/lang/IllegalThreadStateException");
// In java/lang, the superclass of ArrayIndexOutOfBoundsException and
// StringIndexOutOfBoundsException.
inline constexpr ByteView kIndexOutOfBoundsException = classlib::name("java/lang/IndexOutOfBoundsException");
// A checked exception in java/lang, like ClassNotFoundException and IllegalAccessException; the
// rest of this group are RuntimeException or its subclasses.
inline constexpr ByteView kInterruptedException = classlib::name("java/lang/InterruptedException");
inline constexpr ByteView kNegativeArraySizeException = classlib::name("java/lang/NegativeArraySizeException");
// Raised with an empty message by classObjectName when its argument is not a live Class instance.
inline constexpr ByteView kNullPointerException = classlib::name("java/lang/NullPointerException");
inline constexpr ByteView kNumberFormatException = classlib::name("java/lang/NumberFormatException");
inline constexpr ByteView kRuntimeException = classlib::name("java/lang/RuntimeException");
inline constexpr ByteView kSecurityException = classlib::name("java/lang/SecurityException");
inline constexpr ByteView kStringIndexOutOfBoundsException =
    classlib::name("java/lang/StringIndexOutOfBoundsException");
inline constexpr ByteView kUnsupportedOperationException = classlib::name("java/lang/UnsupportedOperationException");

// Input, output and the network.
inline constexpr ByteView kIOException = classlib::name("java/io/IOException");
// A subclass of java/io/IOException.
inline constexpr ByteView kUnknownHostException = classlib::name("java/net/UnknownHostException");

// The class library's own.
// Uncaught exceptions of this class and its subclasses end without a word.
inline constexpr ByteView kEventDirectionException = classlib::kEventDirectionException;
inline constexpr ByteView kInvalidThreadException = classlib::name("ixo/sys/InvalidThreadException");
inline constexpr ByteView kRapiException = classlib::name("ixo/net/rapi/RapiException");

}  // namespace ixo
