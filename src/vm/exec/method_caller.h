// Calls into the machine: native code calling a language method.
//
// A MethodCaller packs one such call: the method (resolved once, then
// reused), the argument words (receiver first), the result words and what
// the last call threw. On the OS thread that runs the interpreter the call
// is made directly (invoke). From any other OS thread callIntoVm hands the
// call to the language side through an ixo/nativeaccess/VmMethodCall
// object, whose execute(false) runs it on a green thread, and waits with
// the VmLock released until the language side reports completion through
// nativeVmMethodCallDone.
//
// VmMethodCall fields used, by position: 1 the completion id, 2 the result
// ixo/sys/Wrapper, 3 the exception of the call (or null), 6 the Class
// object of the class to call in, 9 the receiver (null for a static
// method), 10 the ixo/sys/Wrapper array of arguments (reused while it has
// exactly the method's parameter count), 11 the target: an
// ixo/reflect/Method object of the method record itself, made once per
// (class, method), whose reflected call runs the record as it is (no
// lookup by name, no dispatch on the receiver, whatever its access), so a
// call from another OS thread reaches what a direct call reaches: private
// and package methods and instance initialisers. Fields 7 and 8 (a name
// and descriptor) stay null.
//
// Completion ids: field 1 carries a number from the table of calls under
// way, never an address, since the language side can write any int there.
// nativeVmMethodCallDone wakes the caller whose call has that id; an id of
// no call under way (stale, forged, 0) is ignored.
//
// Stopping: once the machine stops, the language side never finishes a
// call, and the machine's memory is released soon after. stopMethodCalls
// (at shutdown, under the VmLock) marks every call under way stopped and
// wakes its waiter, which then fails the call without touching the heap or
// the call object: it may run again only after the heap is gone. Every
// callIntoVm after that mark, or while the machine has no memory, fails at
// once the same way.
//
// Handles: the argument words and the receiver are not collector roots
// while the caller holds them; a caller on another OS thread keeps them
// alive itself (held objects) until callIntoVm has packed them. The last
// exception stays on the held-object list while it is recorded. An object
// result is only safe while the caller holds the VmLock without a break,
// so a caller that uses one enters the VmLock around callIntoVm.
//
// Every member runs under the VmLock; callIntoVm takes it itself.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/error_text.h"
#include "platform/string.h"
#include "vm/classes/class_record.h"
#include "vm/classes/native_binding.h"

namespace ixo {

class MethodCaller {
 public:
  MethodCaller() = default;
  ~MethodCaller();
  MethodCaller(const MethodCaller&) = delete;
  MethodCaller& operator=(const MethodCaller&) = delete;

  // Resolves the method on the object's class; a null handle or an array
  // gives methodNotFound.
  bool find(ByteView name, ByteView descriptor, uint32_t object);
  // Resolves the method in the class and its superclasses and, when
  // searchInterfaces is set, its interfaces; `owner` becomes the declaring
  // class. With requirePublic a method or class without the public flag
  // counts as not found. Not found: methodNotFound.
  bool findInClass(ByteView name, ByteView descriptor, ClassRecord* record, bool requirePublic);
  // Records java/lang/NoSuchMethodError "Method not found: " + name +
  // descriptor as the last exception, not pending (a pending exception is
  // cleared); answers false.
  bool methodNotFound(ByteView name, ByteView descriptor);
  // Clears the last exception; resolves on the receiver's class when no
  // method is resolved yet; on success records the receiver and resets the
  // arguments.
  bool prepare(ByteView name, ByteView descriptor, uint32_t receiver);
  // Clears the argument words; the receiver, when there is one, becomes
  // the first.
  void resetArguments();
  void pushWord(uint32_t word) { words_.push_back(word); }
  // A long or double as two words in the machine's word order for it.
  void pushLong(int64_t value);
  void pushDouble(double value);
  const std::vector<uint32_t>& words() const { return words_; }

  // Runs the call on this OS thread: the result words, and the exception,
  // which stays pending and is also the last exception. Wakes the
  // scheduler afterwards, since the method may have readied green threads.
  void invoke();
  // Records the exception (0: none) as the last exception, keeping its
  // message as the exception text.
  void setException(uint32_t exception);
  // Records a new exception of the class as the last exception without
  // leaving it pending; its message (null text: none) is the exception
  // text.
  void recordFailure(ByteView className, ByteView message);
  // Moves the pending exception into the last exception; nothing stays
  // pending.
  void takePendingException();
  // Records the failure of a call into a stopped machine: no exception
  // object (making one would allocate), only the text "The virtual machine
  // has stopped.". Touches no heap.
  void recordStopped();
  // Hands the exception text's record to the caller and empties it; a
  // record without a message when there is none.
  IoError* takeExceptionText();

  // Whether the last call failed: an exception is recorded (an object, or
  // only the record of a raise that made none).
  bool failed() const { return failed_; }
  uint32_t lastException() const { return lastException_; }
  // The message of the last exception; null when there is none or it had
  // no message.
  String* exceptionText() const { return exceptionText_.record == nullptr ? nullptr : exceptionText_.record->message; }

  // The result: first word, then the second word of a two-word result.
  uint32_t result[2] = {};
  MethodRecord* method = nullptr;
  // The class to call in: after a search, the declaring class.
  ClassRecord* owner = nullptr;
  uint32_t receiver = 0;
  bool searchInterfaces = true;
  bool isStatic = false;

 private:
  // The pending exception becomes the last exception; it stays pending.
  void recordPending();

  std::vector<uint32_t> words_;
  ErrorText exceptionText_;
  // Held (a collector root) while recorded.
  uint32_t lastException_ = 0;
  bool failed_ = false;
};

// Calls the caller's method from any OS thread and answers true when the
// call raised nothing. On the interpreter's own OS thread (the caller held
// the VmLock already while an invocation is under way), or when no
// VmMethodCall can be had, the call is made directly (MethodCaller::invoke).
// Otherwise the VmLock is released completely while the language side runs
// the call, and taken again with the caller's recursion count.
bool callIntoVm(MethodCaller& caller);

// Whether calls from outside the machine's threads are refused: the
// machine has stopped (stopMethodCalls) or has no memory. VmLock held.
bool outsideCallsStopped();

// Marks the calls into the machine stopped (the machine's shutdown, after
// its green threads have ended): every call waiting for the language side
// fails at once, and so does every later one until the machine's memory is
// released and set up again. Takes the VmLock.
void stopMethodCalls();

// Forgets the call cache, the completion table and the classes callIntoVm
// found (with the heap, at the machine's tear-down).
void releaseMethodCallState();

// nativeVmMethodCallDone.
NativeRows methodCallerNatives();

}  // namespace ixo
