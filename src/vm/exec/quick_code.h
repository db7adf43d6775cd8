// Quickened code. When a method's code passes its check, the interpreter
// runs a writable copy of it instead, and rewrites an instruction of the
// copy into its quick form (vm/classes/opcodes.h, IXO_QUICK_OPCODES) the first time
// it succeeds, so later runs skip the resolution and the decoding:
//
// - field instructions read the field from the class's resolved entry (a
//   static one only once its class is initialised);
// - ldc, ldc_w and ldc2_w push the value the class's constant slot keeps;
// - invokes take the resolved method, a virtual call indexes the
//   receiver's dispatch array, an interface call goes through its site's
//   cache (receiver class and method), and java/lang/Object's initialiser
//   becomes a test for a receiver;
// - the first instruction of the commonest pairs becomes a superinstruction
//   that runs both, made when the copy is made (vm/classes/opcodes.h): two loads
//   (with the iaload after them), aload_0 and getfield, iinc and goto, an
//   iload and the array load it indexes, a dload and the double addition,
//   subtraction or multiplication it is the right operand of, lcmp and the
//   branch on its result. The
//   instructions after it stay as they are, so a branch into the middle of
//   a superinstruction runs them alone, and none of them is ever the first
//   of another pair.
//
// A quick form keeps its instruction's length and operands, and whatever
// its fast path cannot settle (an entry forgotten for a class being
// unloaded, a null or unfitting receiver, a cache miss) runs the base
// instruction's handler, which raises exactly as before. A reference that
// fails to resolve is never quickened, so it fails again each time.
//
// Only the opcode byte is ever written into the copy (the slot or cache it
// leads to first), within one instruction's handler under the VmLock, so no
// thread meets a half-made quick instruction. The copy keeps every offset,
// so exception tables, line numbers and frame links read it as the
// original.
#pragma once
#include <cassert>
#include <cstdint>

#include "vm/classes/class_record.h"

namespace ixo {

// The number kept in the last byte of an invokeinterface instruction of the
// copy when the site has no cache (there are more than 255 in the method).
constexpr uint8_t kNoInterfaceCache = 0xFF;

// Makes the method's writable copy of its code with its superinstructions
// and its interface caches (numbering every invokeinterface site in its
// last byte) and points method->code at it. Called once, when the code passed its check; without
// memory for the copy the method runs its code as it is, never quickened.
void makeQuickCode(MethodRecord* method);

// Rewrites the instruction at pc, which lies in the method's copy, into
// the quick form.
inline void quicken(MethodRecord* method, const uint8_t* pc, uint8_t quickOpcode) {
  [[maybe_unused]] uint32_t offset = static_cast<uint32_t>(pc - method->quickCode);
  assert(method->quickCode != nullptr && offset < method->codeLength);
  *const_cast<uint8_t*>(pc) = quickOpcode;
}

// The class's constant slots, made on first use; null when there is no
// memory for them (the instruction then stays as it is).
uint64_t* constantSlotsOf(ClassRecord* record);

}  // namespace ixo
