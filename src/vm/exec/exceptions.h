// Stack traces of the interpreter's frames, the printing of an uncaught
// exception, and the check that lets only system classes call privileged
// natives.
//
// A trace has one line per frame of the interpreter's word stack,
// innermost first: class name, '.', method name, then in parentheses the
// class's SourceFile text and a position (":<native method>" for a native,
// ":<line>" for a class-file method whose LineNumberTable gives a line
// other than 0, nothing otherwise), and a line end. Lines stored in a
// Throwable begin with " \tat "; every '/' of the text becomes '.'.
//
// A Throwable gets its trace when it is made (the heap's
// captureStackTrace hook), so the trace starts with the frame that
// executes the creation: constructors, java/lang/Object's included, never
// show.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>
#include <string>

#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/classes/native_binding.h"

namespace ixo {

inline constexpr ByteView kIllegalSecurityCallMessage = classlib::name("Illegal Security method call.");
// Reflected calls run through this system class; it never vouches for a
// caller.
inline constexpr ByteView kReflectedMethod = classlib::name("ixo/reflect/Method");

// A printed trace keeps this many lines when more than a short rest
// follows them, then "\t(more)...".
constexpr int kPrintedTraceLines = 19;
// The rest after the last kept line end that is still printed whole.
constexpr size_t kPrintedTraceSlack = 12;

// The trace of the running frames, passing over the `skip` innermost;
// with `prefixed`, each line begins with " \tat ".
std::string stackTraceText(uint32_t skip, bool prefixed);
// The class whose code called the running native: the frame below the
// native's own, which must be the innermost frame of the active stack.
// Null when the native was not called from a frame (a direct call) or the
// caller runs on an array (a built-in Object method).
const ClassRecord* nativeCallerClass();
// With a Throwable (that has a trace field), stores the prefixed trace as a
// String in it and answers the String; with 0, writes the trace and a line
// end to the console and answers 0.
uint32_t captureStackTrace(uint32_t throwable, uint32_t skip);

// What printing an uncaught exception writes: the class's internal name,
// ": " and the message (characters cut to 8 bits), a line end, then the
// stored trace without its leading blank, cut after kPrintedTraceLines
// lines, and a line end. Empty for ixo/sys/EventDirectionException and its
// subclasses.
std::string uncaughtExceptionText(uint32_t throwable);
// Writes the pending exception's text to the console and clears it.
void printPendingException();

// Whether the caller of the running native may use a privileged native:
// the first frame below the native's own that has a class decides, and
// only a system class other than ixo/reflect/Method is allowed. Otherwise
// java/lang/SecurityException "Illegal Security method call." is pending
// and the answer is false.
bool checkPrivilegedCaller();

// The classes of the running frames below the innermost (the running
// native's own), innermost first, as a Class[]: null for a frame without a
// class (a built-in method on an array). 0 with an allocation failure
// pending.
uint32_t classContext();

// The natives of exceptions: Throwable.fillInStackTrace and
// SecurityManager.getClassContext (the class context for a caller that
// passes checkPrivilegedCaller, else 0 with its SecurityException).
NativeRows exceptionNatives();

// Installs the trace capture and the traced-creation printing into the
// heap.
void installExceptionHooks();

}  // namespace ixo
