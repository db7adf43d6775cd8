// The one-time check of a method's bytecode before its first run: a
// type-checking verifier that infers the types of the locals and the
// operand stack (class files carry no stack maps it could trust, and
// packed classes none at all).
//
// One pass decodes the code and finds the leaders (pc 0, branch, switch
// and jsr targets, handlers, every jsr and the instruction after it); then
// a worklist carries a state from pc 0 through blocks of instructions to a
// fixpoint. A state is the operand depth, a type for every local and stack
// word, the innermost subroutine and whether a constructor's receiver is
// still uninitialised; only leaders keep one. Types: int (with short, char,
// byte, boolean), float, long and double (two words, the second marked as
// such), null, reference of a class (a name), uninitialised(the `new` that
// made it), uninitialisedThis, returnAddress(its subroutine) and unusable.
// Field and method instructions take their types from the descriptors the
// constant pool names, array loads from the array's type; a handler starts
// with its catch type alone on the stack and the locals of every
// instruction it covers.
//
// Joins and cost. Where paths meet, the depths must agree and the stack
// words must join; locals that disagree become unusable. Two references
// join to the nearest common superclass when both classes are in the class
// tables (walking their superclass chains, at most 64 deep), to
// java/lang/Object for an array and any other type, and otherwise to "some
// class", whose questions are left to run time. A state only ever rises
// in that lattice (null, a class, its superclasses, Object, some class,
// unusable), so each leader is stepped again at most once per word that
// rises; javac's code settles after one or two rounds, so the work is
// linear in the code size times the frame width in practice. Hard limits
// on work and on kept state memory refuse code built to defeat that: every
// loop of the check is charged to a work budget in units of a bounded
// number of machine operations (an instruction stepped, a state word
// copied, joined or walked, as on each `new` and <init>, a byte of a name
// hashed or compared, a probe of the name index, an exception-table entry
// or code byte scanned). A method whose check would pass its budget, or
// that of its class (all checks of the class's methods together), is
// refused as "code too complex to check", and so is every method of its
// class not yet passed, from then on without a check.
//
// The check never loads a class, never runs an initialiser and never calls
// a loader: it only looks classes up in the class tables. Whether a class
// is assignable to another is answered "no" only when the tables prove it
// (both loaded, or an array and a class); a class that is not loaded, an
// interface or a join of unloaded classes passes, and the machine's run-time
// checks (the receiver of a virtual or interface call and the object of a
// field access must be of the member's class; checkcast and aastore test
// their values) catch what the check let through.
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
// - Types: every instruction finds the kinds it takes, in the locals it
//   reads and on the stack: an int is never taken as a reference or a
//   float, a reference never as a number, the two words of a long or double
//   are only ever moved, loaded and stored together (dup and swap forms
//   never split them) and never read as anything else. A method's arguments
//   and a field's value have the descriptor's kinds; a return hands back
//   the method's kind. A reference where a class is declared is null or of
//   a class not proven unassignable; array loads and stores find null or an
//   array of their element kind (or a reference left to run time).
// - Objects: a `new` object and a constructor's receiver are used only by
//   an <init> of their class (the receiver: of its class or its direct
//   superclass; putfield of the class's own field may also take it), after
//   which every copy is of that class; they are never stored in fields or
//   arrays, passed or returned. A constructor returns only after its
//   receiver's <init> was called. Methods whose names begin with '<' are
//   called only as <init> by invokespecial.
// - Constants: ldc and ldc_w name an Integer, Float, String or Class;
//   ldc2_w a Long or Double; field instructions a Fieldref; invokevirtual,
//   invokespecial and invokestatic a Methodref or InterfaceMethodref;
//   invokeinterface an InterfaceMethodref, with a count byte of the
//   argument words + 1 and a zero fourth byte; new, anewarray, checkcast,
//   instanceof and multianewarray a Class (new not of an array,
//   multianewarray of an array of at least its dimensions). The
//   descriptors of those members are well formed (a method's has a return
//   type). multianewarray has at least one dimension; newarray's type code
//   is 4 ... 11.
// - tableswitch has low <= high, lookupswitch strictly ascending keys; both
//   align their operands from the start of the code.
// - 0xFE reads local 0, an initialised reference or null, and pushes it, a
//   reference (the handle) and an Object array; the locals after local 0
//   still hold values of the method's own argument kinds there, so packing
//   by a descriptor with the method's parameters reads what it expects.
//   0xFF is followed by a return; before ireturn and freturn it takes a
//   reference and leaves an int or float, before lreturn and dreturn it
//   takes one and leaves a long or double (so one more word fits
//   maxStack), before return and areturn it takes and leaves nothing.
// - jsr pushes a returnAddress, which is only ever stored by the first
//   instruction of its subroutine (an astore), popped or moved; it is never
//   loaded, passed, stored in a field or returned. A ret names a local that
//   on every path holds the return address of the innermost subroutine
//   entered, and execution goes on after each jsr to that subroutine, at
//   the depth the ret has. So ret may jump to the word - 1 unchecked.
//
// Runs under the VmLock.
#pragma once
#include "vm/base/exception_names.h"
#include "vm/classes/class_record.h"

namespace ixo {

// The longest code the check accepts; exception tables hold 16-bit pcs.
constexpr uint32_t kMaxCodeLength = 65535;

// The work units the check of one method may take, and the checks of all
// the methods of one class together (ClassRecord::codeCheckWork), each
// unit one to a few nanoseconds. The bundled class library's classes take
// at most 60,000; a 54 KB method javac made, 244 locals wide and mostly
// under one handler, about 8 million.
constexpr uint64_t kMethodCheckWorkLimit = uint64_t{1} << 26;
constexpr uint64_t kClassCheckWorkLimit = uint64_t{1} << 28;

// True when the method has no code or its code passed, now or before (the
// outcome is kept in method->codeCheck, so passing code is checked once).
// The check reads the class tables as they are now; a method's first run
// decides once.
// False with java/lang/VerifyError pending, its message "<class
// name>.<method name><descriptor> - <what failed> at <pc>"; a method that
// failed is checked again, which fails the same way, its work charged to
// its class again; once its class's work is used up, "code too complex to
// check at 0" without a check.
bool checkCode(MethodRecord* method);

}  // namespace ixo
