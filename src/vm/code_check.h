// The one-time check of a method's bytecode before its first run.
//
// The interpreter runs bytecode without range checks of its own, so every
// method's code passes this check before it first runs. The check is a
// small data flow over the code: one pass finds the instruction starts
// (and refuses what cannot be decoded), then a worklist carries the
// operand-stack depth from pc 0 and from the exception handlers to every
// reachable instruction. Nothing is resolved or loaded: field and method
// instructions take their stack effect from the descriptor the constant
// pool names.
//
// What the interpreter may rely on in code that passed (every statement is
// about instructions reachable from pc 0 or from an exception handler):
//
// - The code is 1 to 65535 bytes; every instruction lies wholly inside it,
//   operands included. Its opcode is 0x00 ... 0xC9 but not invokedynamic
//   (0xBA), or one of the machine's own two, 0xFE (5 bytes) and 0xFF (1
//   byte); a wide prefix widens only a load, a store, ret or iinc.
// - Execution never leaves the code: every branch, switch and jsr target
//   and every handler pc is an instruction start, and no instruction falls
//   through past the last one.
// - Every exception-table entry (reachable or not) has startPc < endPc, both
//   instruction starts or endPc == the code length, a handler pc on an
//   instruction start and a catch type of 0 or a Class constant.
// - Every local-variable index an instruction names (the index + 1 for a
//   long or double) is below maxLocals; the argument words, plus one for
//   the receiver of an instance method, fit maxLocals.
// - Every instruction has one operand-stack depth in 32-bit words (long and
//   double take two), the same on every path that reaches it, between 0
//   and maxStack; it finds at least the words it takes and leaves at most
//   maxStack. A handler starts at depth 1, with the exception.
// - Constants: ldc and ldc_w name an Integer, Float, String or Class;
//   ldc2_w a Long or Double; field instructions a Fieldref; invokevirtual,
//   invokespecial and invokestatic a Methodref or InterfaceMethodref;
//   invokeinterface an InterfaceMethodref, with a count byte of the
//   argument words + 1 and a zero fourth byte; new, anewarray, checkcast,
//   instanceof and multianewarray a Class. The descriptors of those members
//   are well formed (a method's has a return type). multianewarray has at
//   least one dimension; newarray's type code is 4 ... 11.
// - tableswitch has low <= high, lookupswitch strictly ascending keys; both
//   align their operands from the start of the code.
// - A return instruction matches the method's return type, so it hands the
//   caller the words the caller's descriptor promised.
// - 0xFE reads local 0, so maxLocals is at least 1, and pushes three words;
//   the locals that its descriptor (known only at run time) makes it read
//   are not checked here. 0xFF is followed by a return; before ireturn and
//   freturn it takes one word and leaves one, before lreturn and dreturn it
//   takes one and leaves two (so one more word fits maxStack), before
//   return and areturn it takes and leaves nothing.
// - jsr pushes one word, the return address (the offset after the jsr plus
//   one). A jsr target is reached only by jsr. A ret names a local that on
//   every path holds the return address stored there by the first
//   instruction (an astore) of a subroutine; execution goes on after a jsr
//   to that subroutine, at the depth the ret has. So ret may jump to the
//   word - 1 unchecked.
//
// Types of values are not checked: an int may reach an instruction that
// takes a reference, and a reference word is then a handle that the heap
// must refuse like any stale one.
//
// Runs under the VmLock.
#pragma once
#include "vm/class_record.h"

namespace ixo {

inline constexpr ByteView kVerifyError = classlib::name("java/lang/VerifyError");

// The longest code the check accepts; exception tables hold 16-bit pcs.
constexpr uint32_t kMaxCodeLength = 65535;

// True when the method has no code or its code passed, now or before (the
// outcome is kept in method->codeCheck, so passing code is checked once).
// False with java/lang/VerifyError pending, its message "<class
// name>.<method name><descriptor> - <what failed> at <pc>"; a method that
// failed is checked again, which fails the same way.
bool checkCode(MethodRecord* method);

}  // namespace ixo
