// Calls of library natives: a method bound to a function of a native
// library (flag kMethodLibraryNative) is called through a DllNativeCall, a
// pooled NativeCallHandler that carries the call environment, the
// receiver or class, one argument slot per declared parameter and the
// result words.
//
// A synchronous native (kMethodSynchronousNative), or one called without a
// suspendable green thread, runs inline on the calling thread with the
// VmLock held; every other runs on a worker without it while its green
// thread is parked. The function is called through the type of its
// method's return kind (include/ixo/native_interface.h) and its value is
// turned into result words by the return letter: 'B' and 'S' sign-extended
// from 8 and 16 bits, 'C' zero-extended from 16, 'J' and 'D' as two words
// in their word orders, 'F' as its bits, 'V' nothing, every other letter
// the 32-bit value. An exception the native set is thrown in the calling
// thread instead, with that thread's stack trace. A reference result must
// be null or a live object of the declared return type: one function
// serves every overload of its name, and a program may declare any return
// type, so anything else raises java/lang/ClassCastException (message: the
// declared type) rather than reach the program. The holds the native left
// are released once the result is delivered. A native that returns
// holding the VmLock more often than at its call has the extra holds
// released and fails with java/lang/Error naming it. A native running on a
// worker when the machine stops is not waited for: its worker is
// abandoned, and the call discarded when the function returns.
#pragma once
#include <cstdint>

#include "ixo/native_interface.h"
#include "vm/classes/class_record.h"
#include "vm/exec/native_call.h"
#include "vm/exec/native_interface.h"

namespace ixo {

// Parameters a method can have: its argument words fit in 4 bits.
constexpr int32_t kMaxLibraryParameters = 16;

class DllNativeCall : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kDllNativeCallId;

  DllNativeCall();

  // Fills the call for the method from its argument words (receiver first
  // for an instance method). VmLock held.
  void fill(MethodRecord* method, const uint32_t* words);

  void work() override;
  void storeResult(uint32_t* words) override;
  void recycle() override;
  void discard() override;

  // Whether the result words hold a value of the declared return type.
  // VmLock held.
  bool answersDeclaredType() const;

  CallEnvironment environment;
  // The method called; null until filled.
  const MethodRecord* method = nullptr;
  IxoSlot slots[kMaxLibraryParameters] = {};
  IxoTarget target = 0;
  NativeFunction function = nullptr;
  bool synchronous = false;
  char returnLetter = 'V';
  // The declared return type's descriptor.
  ByteView returnType;
  uint32_t result[2] = {};

 private:
  // Calls the function through the type of its return kind and turns its
  // value into the result words.
  void callFunction();
};

// The interpreter's call of a library native with the words of its frame:
// the first result word (the second in NativeResult::words[1]), or 0 when
// the calling thread was parked on the call.
uint32_t callDllNative(MethodRecord* method, const uint32_t* words);

}  // namespace ixo
