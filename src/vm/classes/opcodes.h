// The instruction set the interpreter runs, as one table: every opcode's
// name, number and length in bytes (0 for the three whose length depends on
// their operands: tableswitch, lookupswitch and wide). The interpreter's
// dispatch table and the disassembler are both made from it, so an opcode
// the table lists without a handler in the interpreter fails to compile.
//
// The standard set 0x00 ... 0xC9 without invokedynamic (0xBA), plus the
// machine's own two: 0xFE packs a method's arguments into an Object array,
// 0xFF prefixes a return and unboxes its value. Every other number is
// undefined and abandons the invocation that meets it.
#pragma once
#include <cstdint>
#include <string>

#define IXO_OPCODES(X)                                                                                     \
  X(nop, 0x00, 1) X(aconst_null, 0x01, 1) X(iconst_m1, 0x02, 1) X(iconst_0, 0x03, 1) X(iconst_1, 0x04, 1) \
  X(iconst_2, 0x05, 1) X(iconst_3, 0x06, 1) X(iconst_4, 0x07, 1) X(iconst_5, 0x08, 1)                    \
  X(lconst_0, 0x09, 1) X(lconst_1, 0x0A, 1) X(fconst_0, 0x0B, 1) X(fconst_1, 0x0C, 1)                   \
  X(fconst_2, 0x0D, 1) X(dconst_0, 0x0E, 1) X(dconst_1, 0x0F, 1) X(bipush, 0x10, 2) X(sipush, 0x11, 3)  \
  X(ldc, 0x12, 2) X(ldc_w, 0x13, 3) X(ldc2_w, 0x14, 3)                                                  \
  X(iload, 0x15, 2) X(lload, 0x16, 2) X(fload, 0x17, 2) X(dload, 0x18, 2) X(aload, 0x19, 2)             \
  X(iload_0, 0x1A, 1) X(iload_1, 0x1B, 1) X(iload_2, 0x1C, 1) X(iload_3, 0x1D, 1)                       \
  X(lload_0, 0x1E, 1) X(lload_1, 0x1F, 1) X(lload_2, 0x20, 1) X(lload_3, 0x21, 1)                       \
  X(fload_0, 0x22, 1) X(fload_1, 0x23, 1) X(fload_2, 0x24, 1) X(fload_3, 0x25, 1)                       \
  X(dload_0, 0x26, 1) X(dload_1, 0x27, 1) X(dload_2, 0x28, 1) X(dload_3, 0x29, 1)                       \
  X(aload_0, 0x2A, 1) X(aload_1, 0x2B, 1) X(aload_2, 0x2C, 1) X(aload_3, 0x2D, 1)                       \
  X(iaload, 0x2E, 1) X(laload, 0x2F, 1) X(faload, 0x30, 1) X(daload, 0x31, 1) X(aaload, 0x32, 1)        \
  X(baload, 0x33, 1) X(caload, 0x34, 1) X(saload, 0x35, 1)                                              \
  X(istore, 0x36, 2) X(lstore, 0x37, 2) X(fstore, 0x38, 2) X(dstore, 0x39, 2) X(astore, 0x3A, 2)        \
  X(istore_0, 0x3B, 1) X(istore_1, 0x3C, 1) X(istore_2, 0x3D, 1) X(istore_3, 0x3E, 1)                  \
  X(lstore_0, 0x3F, 1) X(lstore_1, 0x40, 1) X(lstore_2, 0x41, 1) X(lstore_3, 0x42, 1)                  \
  X(fstore_0, 0x43, 1) X(fstore_1, 0x44, 1) X(fstore_2, 0x45, 1) X(fstore_3, 0x46, 1)                  \
  X(dstore_0, 0x47, 1) X(dstore_1, 0x48, 1) X(dstore_2, 0x49, 1) X(dstore_3, 0x4A, 1)                  \
  X(astore_0, 0x4B, 1) X(astore_1, 0x4C, 1) X(astore_2, 0x4D, 1) X(astore_3, 0x4E, 1)                  \
  X(iastore, 0x4F, 1) X(lastore, 0x50, 1) X(fastore, 0x51, 1) X(dastore, 0x52, 1) X(aastore, 0x53, 1)  \
  X(bastore, 0x54, 1) X(castore, 0x55, 1) X(sastore, 0x56, 1)                                           \
  X(pop, 0x57, 1) X(pop2, 0x58, 1) X(dup, 0x59, 1) X(dup_x1, 0x5A, 1) X(dup_x2, 0x5B, 1)                \
  X(dup2, 0x5C, 1) X(dup2_x1, 0x5D, 1) X(dup2_x2, 0x5E, 1) X(swap, 0x5F, 1)                             \
  X(iadd, 0x60, 1) X(ladd, 0x61, 1) X(fadd, 0x62, 1) X(dadd, 0x63, 1)                                   \
  X(isub, 0x64, 1) X(lsub, 0x65, 1) X(fsub, 0x66, 1) X(dsub, 0x67, 1)                                   \
  X(imul, 0x68, 1) X(lmul, 0x69, 1) X(fmul, 0x6A, 1) X(dmul, 0x6B, 1)                                   \
  X(idiv, 0x6C, 1) X(ldiv, 0x6D, 1) X(fdiv, 0x6E, 1) X(ddiv, 0x6F, 1)                                   \
  X(irem, 0x70, 1) X(lrem, 0x71, 1) X(frem, 0x72, 1) X(drem, 0x73, 1)                                   \
  X(ineg, 0x74, 1) X(lneg, 0x75, 1) X(fneg, 0x76, 1) X(dneg, 0x77, 1)                                   \
  X(ishl, 0x78, 1) X(lshl, 0x79, 1) X(ishr, 0x7A, 1) X(lshr, 0x7B, 1) X(iushr, 0x7C, 1)                 \
  X(lushr, 0x7D, 1) X(iand, 0x7E, 1) X(land, 0x7F, 1) X(ior, 0x80, 1) X(lor, 0x81, 1)                   \
  X(ixor, 0x82, 1) X(lxor, 0x83, 1) X(iinc, 0x84, 3)                                                    \
  X(i2l, 0x85, 1) X(i2f, 0x86, 1) X(i2d, 0x87, 1) X(l2i, 0x88, 1) X(l2f, 0x89, 1) X(l2d, 0x8A, 1)       \
  X(f2i, 0x8B, 1) X(f2l, 0x8C, 1) X(f2d, 0x8D, 1) X(d2i, 0x8E, 1) X(d2l, 0x8F, 1) X(d2f, 0x90, 1)       \
  X(i2b, 0x91, 1) X(i2c, 0x92, 1) X(i2s, 0x93, 1)                                                       \
  X(lcmp, 0x94, 1) X(fcmpl, 0x95, 1) X(fcmpg, 0x96, 1) X(dcmpl, 0x97, 1) X(dcmpg, 0x98, 1)              \
  X(ifeq, 0x99, 3) X(ifne, 0x9A, 3) X(iflt, 0x9B, 3) X(ifge, 0x9C, 3) X(ifgt, 0x9D, 3) X(ifle, 0x9E, 3) \
  X(if_icmpeq, 0x9F, 3) X(if_icmpne, 0xA0, 3) X(if_icmplt, 0xA1, 3) X(if_icmpge, 0xA2, 3)               \
  X(if_icmpgt, 0xA3, 3) X(if_icmple, 0xA4, 3) X(if_acmpeq, 0xA5, 3) X(if_acmpne, 0xA6, 3)               \
  X(goto_, 0xA7, 3) X(jsr, 0xA8, 3) X(ret, 0xA9, 2) X(tableswitch, 0xAA, 0) X(lookupswitch, 0xAB, 0)    \
  X(ireturn, 0xAC, 1) X(lreturn, 0xAD, 1) X(freturn, 0xAE, 1) X(dreturn, 0xAF, 1) X(areturn, 0xB0, 1)   \
  X(return_, 0xB1, 1)                                                                                   \
  X(getstatic, 0xB2, 3) X(putstatic, 0xB3, 3) X(getfield, 0xB4, 3) X(putfield, 0xB5, 3)                 \
  X(invokevirtual, 0xB6, 3) X(invokespecial, 0xB7, 3) X(invokestatic, 0xB8, 3)                          \
  X(invokeinterface, 0xB9, 5) X(new_, 0xBB, 3) X(newarray, 0xBC, 2) X(anewarray, 0xBD, 3)               \
  X(arraylength, 0xBE, 1) X(athrow, 0xBF, 1) X(checkcast, 0xC0, 3) X(instanceof, 0xC1, 3)               \
  X(monitorenter, 0xC2, 1) X(monitorexit, 0xC3, 1) X(wide, 0xC4, 0) X(multianewarray, 0xC5, 4)          \
  X(ifnull, 0xC6, 3) X(ifnonnull, 0xC7, 3) X(goto_w, 0xC8, 5) X(jsr_w, 0xC9, 5)                         \
  X(packarguments, 0xFE, 5) X(unboxreturn, 0xFF, 1)

// The quick forms the interpreter rewrites instructions into, in its own
// writable copy of a method's code (vm/exec/quick_code.h), never found in a class:
// the code check refuses them like any undefined number. Each keeps the
// length and operands of the instruction it stands for (its base), so
// offsets, branches and exception ranges stay as they were, and a quick form
// whose fast path does not apply runs its base's handler instead.
//   get/put field and static: the field through the site's cache, whose
//     number the copy keeps in the operand bytes of every field instruction
//     (the 2 forms move a long or double);
//   ldc forms: the constant from the class's constant slots;
//   invokes: the resolved method (virtual ones through the receiver's
//     dispatch array, interface ones through the site's cache, whose number
//     is the instruction's last byte); initobject: java/lang/Object's
//     initialiser, which only needs a receiver; invokemath: a native of
//     java/lang/Math from doubles to a double, called in place on the
//     operand stack, and sqrt: Math.sqrt computed inline.
// And the superinstructions that makeQuickCode puts over the first
// instruction of the commonest pairs, which runs both (the second stays in
// place, so a branch to it runs it alone):
//   loadK_load: a one-word load of local K (iload_K, fload_K, aload_K) and
//     another one-byte one-word load; loadK_load_iaload also the iaload
//     after them; load_load: the same with a first load whose local is in
//     its operand byte (iload, fload, aload); load_load_op: two such loads;
//   aload_iload_iaload, aload_iload_daload: an aload and an iload with their
//     locals in their operand bytes and the array load after them;
//     aload0_iload_iaload: the same with aload_0 first;
//   iload_const: an iload with its local in its operand byte and an int
//     constant after it (iconst_m1 ... iconst_5, bipush);
//   dup2_daload: dup2 and a daload after it, reading an element while the
//     array and index stay for the store that follows;
//   aload0_getfield: aload_0 and a getfield once that is quickened;
//   iinc_goto: iinc and the goto after it;
//   iload_Xaload: an iload with its local in the next byte and the array
//     load after it, the array being on the stack already;
//   dload_dadd, dload_dsub, dload_dmul: a dload with its local in the next
//     byte and the arithmetic after it;
//   lcmp_ifeq ... lcmp_ifle: lcmp and the branch on its result after it.
#define IXO_QUICK_OPCODES(X)                                                                              \
  X(getfield_quick, 0xCB, 3, getfield) X(getfield2_quick, 0xCC, 3, getfield)                              \
  X(putfield_quick, 0xCD, 3, putfield) X(putfield2_quick, 0xCE, 3, putfield)                              \
  X(getstatic_quick, 0xCF, 3, getstatic) X(getstatic2_quick, 0xD0, 3, getstatic)                          \
  X(putstatic_quick, 0xD1, 3, putstatic) X(putstatic2_quick, 0xD2, 3, putstatic)                          \
  X(ldc_quick, 0xD3, 2, ldc) X(ldc_w_quick, 0xD4, 3, ldc_w) X(ldc2_w_quick, 0xD5, 3, ldc2_w)              \
  X(invokevirtual_quick, 0xD6, 3, invokevirtual) X(invokespecial_quick, 0xD7, 3, invokespecial)           \
  X(invokestatic_quick, 0xD8, 3, invokestatic) X(invokeinterface_quick, 0xD9, 5, invokeinterface)         \
  X(initobject_quick, 0xDA, 3, invokespecial)                                                              \
  X(load0_load, 0xDB, 1, iload_0) X(load1_load, 0xDC, 1, iload_1)                                         \
  X(load2_load, 0xDD, 1, iload_2) X(load3_load, 0xDE, 1, iload_3)                                         \
  X(load0_load_iaload, 0xDF, 1, iload_0) X(load1_load_iaload, 0xE0, 1, iload_1)                           \
  X(load2_load_iaload, 0xE1, 1, iload_2) X(load3_load_iaload, 0xE2, 1, iload_3)                           \
  X(aload0_getfield, 0xE3, 1, aload_0) X(iinc_goto, 0xE4, 3, iinc)                                       \
  X(invokemath_quick, 0xE5, 3, invokestatic) X(sqrt_quick, 0xE6, 3, invokestatic)                        \
  X(iload_iaload, 0xE7, 2, iload) X(iload_laload, 0xE8, 2, iload)                                         \
  X(iload_faload, 0xE9, 2, iload) X(iload_daload, 0xEA, 2, iload)                                         \
  X(iload_aaload, 0xEB, 2, iload) X(iload_baload, 0xEC, 2, iload)                                         \
  X(iload_caload, 0xED, 2, iload) X(iload_saload, 0xEE, 2, iload)                                         \
  X(dload_dadd, 0xEF, 2, dload) X(dload_dsub, 0xF0, 2, dload) X(dload_dmul, 0xF1, 2, dload)            \
  X(lcmp_ifeq, 0xF2, 1, lcmp) X(lcmp_ifne, 0xF3, 1, lcmp) X(lcmp_iflt, 0xF4, 1, lcmp)                     \
  X(lcmp_ifge, 0xF5, 1, lcmp) X(lcmp_ifgt, 0xF6, 1, lcmp) X(lcmp_ifle, 0xF7, 1, lcmp)                     \
  X(load_load, 0xF8, 2, iload) X(load_load_op, 0xF9, 2, iload)                                          \
  X(aload_iload_iaload, 0xFA, 2, aload) X(aload_iload_daload, 0xFB, 2, aload)                             \
  X(dup2_daload, 0xFC, 1, dup2) X(aload0_iload_iaload, 0xFD, 1, aload_0) X(iload_const, 0xCA, 2, iload)

namespace ixo {

enum Opcode : uint8_t {
#define IXO_OPCODE_ENUM(name, number, length) kOp_##name = number,
  IXO_OPCODES(IXO_OPCODE_ENUM)
#undef IXO_OPCODE_ENUM
#define IXO_QUICK_OPCODE_ENUM(name, number, length, base) kOp_##name = number,
  IXO_QUICK_OPCODES(IXO_QUICK_OPCODE_ENUM)
#undef IXO_QUICK_OPCODE_ENUM
};

// The instruction a quick form stands for; any other opcode itself.
constexpr uint8_t baseOpcode(uint8_t opcode) {
  switch (opcode) {
#define IXO_QUICK_OPCODE_BASE(name, number, length, base) \
  case number:                                           \
    return kOp_##base;
    IXO_QUICK_OPCODES(IXO_QUICK_OPCODE_BASE)
#undef IXO_QUICK_OPCODE_BASE
    default: return opcode;
  }
}

// The table's length of an opcode (0 for the switches, wide and undefined
// numbers), for the other tables of the instruction set to agree with.
constexpr uint8_t opcodeLength(uint8_t opcode) {
  switch (opcode) {
#define IXO_OPCODE_LENGTH(name, number, length) \
  case number:                                  \
    return length;
    IXO_OPCODES(IXO_OPCODE_LENGTH)
#undef IXO_OPCODE_LENGTH
    default: return 0;
  }
}

// The table's name of an opcode (goto_, new_ and return_ carry an underscore
// that keeps them apart from C++ keywords), quick forms included; null for
// an undefined opcode.
const char* opcodeName(uint8_t opcode);
// The length of the instruction at pc of code that starts at `code`, its
// operands included; 0 for an undefined opcode or an instruction that does
// not lie wholly inside `length` bytes.
uint32_t instructionLength(const uint8_t* code, uint32_t length, uint32_t pc);
// One line per instruction, "<pc> <name>" (without the keyword underscore), then for instructions with
// operands their bytes as unsigned numbers; stops with "<pc> ?" at an
// undefined or cut-off instruction.
std::string disassemble(const uint8_t* code, uint32_t length);

}  // namespace ixo
