// Selection: the method that a call of a resolved method runs on a given
// receiver. invokevirtual, invokeinterface and Method.invoke all select
// here, so a call runs the same method whichever way it is made.
//
// - A private method, a static method and a constructor run themselves.
// - A class's virtual method runs the receiver's dispatch entry at its
//   index (overriding follows the access rules of buildMethodTable).
// - An interface's method runs the first method that the receiver's class
//   or a superclass declares with its name and descriptor and that is not
//   private; when none does, the most specific default method among the
//   superinterfaces of the receiver's class.
// - An array receiver runs java/lang/Object's built-in method of that name
//   and descriptor.
//
// The selected method may be static (a subclass recompiled to make the
// method static: the caller raises java/lang/IncompatibleClassChangeError)
// or abstract (the caller raises java/lang/AbstractMethodError).
#pragma once
#include "vm/classes/class_record.h"
#include "vm/classes/linker.h"

namespace ixo {

// The cases selectMethod does not answer inline: static methods, array
// receivers, interface methods and a dispatch index beyond the receiver's
// table (a receiver not of the method's class).
const MethodRecord* selectMethodSlowly(ClassRecord* receiver, const MethodRecord* resolved);

// The method that a call of `resolved` runs on an instance of `receiver`
// (null for an array), which the caller found to be of the method's class.
// Null when there is none; null with java/lang/IncompatibleClassChangeError
// pending when two or more default methods are most specific and no class
// declares the method, or with a failure to load an interface pending.
inline const MethodRecord* selectMethod(ClassRecord* receiver, const MethodRecord* resolved) {
  if (receiver != nullptr && (resolved->owner->accessFlags & kAccInterface) == 0 &&
      (resolved->accessFlags & kAccStatic) == 0) {
    if (resolved->virtualIndex == MethodRecord::kNotVirtual) return resolved;
    if (resolved->virtualIndex < receiver->dispatchCount()) return dispatchMethod(receiver, resolved);
  }
  return selectMethodSlowly(receiver, resolved);
}

}  // namespace ixo
