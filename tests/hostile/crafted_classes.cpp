// Writes the crafted hostile programs: class files javac never makes, each
// family of abuse one program. A family <Family> is a main class that
// calls, in order, the static method run()V of each of its case classes
// <Family>_<Case> and prints "<Case>: <class of what it threw>" (or "no
// exception"). The case classes hold code that a type-checking verifier
// must refuse, or that must end with a run-time exception; none may crash
// the machine.
//
// The classes are of version 49, which allows jsr and ret and carries no
// stack maps, so the JDK checks them the same way (by type inference) and
// the expected outputs can be compared with what it prints.
//
//   hostile_classes DIRECTORY
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../vm/class_file_writer.h"
#include "vm/classes/opcodes.h"

namespace {

using ixo::classtest::ClassWriter;
using ixo::classtest::u16;
using ixo::classtest::u32;
using namespace ixo;

// JVM access flags: public, and public plus static.
constexpr uint16_t kPublic = 0x0001;
constexpr uint16_t kPublicStatic = 0x0009;
constexpr uint16_t kVersion = 49;

// ---- Writing code ----

// A method body under construction: opcodes with their operands, and 16-bit
// branches to labels that are resolved when the code is taken.
class Code {
 public:
  // Each builder method appends to bytes_ and returns *this, so a whole body can be written as one
  // chain.
  Code& op(uint8_t opcode) {
    bytes_ += static_cast<char>(opcode);
    return *this;
  }
  Code& op8(uint8_t opcode, uint8_t operand) { return op(opcode).raw(std::string(1, static_cast<char>(operand))); }
  Code& op16(uint8_t opcode, uint16_t operand) { return op(opcode).raw(u16(operand)); }
  Code& raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  // Records the opcode's pc and writes a zero offset, which bytes() fills in once all labels are
  // known.
  Code& branch(uint8_t opcode, const std::string& label) {
    fixups_.push_back({bytes_.size(), label});
    return op(opcode).raw(u16(0));
  }
  // Redefining a name moves the label; bytes() uses the last position given.
  Code& label(const std::string& name) {
    labels_[name] = bytes_.size();
    return *this;
  }
  uint16_t at(const std::string& name) const { return static_cast<uint16_t>(labels_.at(name)); }
  uint16_t here() const { return static_cast<uint16_t>(bytes_.size()); }

  // Each offset is the label's pc minus the branch opcode's pc, kept to 16 bits. For example, a
  // goto at pc 1 back to a label at pc 0 gets 0xFFFF, which is -1. An unknown label makes
  // labels_.at throw. bytes_ stays untouched, so bytes() can be called more than once.
  std::string bytes() const {
    std::string out = bytes_;
    for (const Fixup& fixup : fixups_) {
      auto offset = static_cast<uint16_t>(labels_.at(fixup.label) - fixup.pc);
      out.replace(fixup.pc + 1, 2, u16(offset));
    }
    return out;
  }

 private:
  struct Fixup {
    size_t pc;
    std::string label;
  };
  std::string bytes_;
  std::vector<Fixup> fixups_;
  std::map<std::string, size_t> labels_;
};

// Constant-pool members: tag 9 field, 10 method, 11 interface method.
uint16_t member(ClassWriter& w, char tag, const std::string& owner, const std::string& name,
                const std::string& descriptor) {
  // Adds a NameAndType entry (tag 12) for name and descriptor, then the member entry naming the
  // owner class and that NameAndType; returns the member entry's index.
  uint16_t type = w.raw("\x0C" + u16(w.utf8(name)) + u16(w.utf8(descriptor)));
  return w.raw(std::string(1, tag) + u16(w.classRef(owner)) + u16(type));
}
uint16_t field(ClassWriter& w, const std::string& owner, const std::string& name, const std::string& descriptor) {
  return member(w, '\x09', owner, name, descriptor);
}
uint16_t method(ClassWriter& w, const std::string& owner, const std::string& name, const std::string& descriptor) {
  return member(w, '\x0A', owner, name, descriptor);
}

// An exception-table entry: start, end, handler, catch type (0: any).
using Handler = std::vector<uint16_t>;

// Wraps the code and its exception table in a Code attribute with the given stack and locals
// limits. The limits are written as given, so cases can declare them too small on purpose.
void addMethod(ClassWriter& w, uint16_t flags, const std::string& name, const std::string& descriptor,
               const std::string& code, uint16_t maxStack, uint16_t maxLocals,
               const std::vector<Handler>& handlers = {}) {
  w.addMethod(flags, name, descriptor, {w.attribute("Code", w.codeBody(code, handlers, {}, maxStack, maxLocals))});
}

// The case's entry point.
void addRun(ClassWriter& w, const Code& code, uint16_t maxStack, uint16_t maxLocals,
            const std::vector<Handler>& handlers = {}) {
  addMethod(w, kPublicStatic, "run", "()V", code.bytes(), maxStack, maxLocals, handlers);
}

// A constructor that calls its superclass's.
void addConstructor(ClassWriter& w, const std::string& superName) {
  Code code;
  // Loads this, calls the superclass's no-argument constructor, and returns; one stack slot and
  // one local (this) suffice.
  code.op(kOp_aload_0).op16(kOp_invokespecial, method(w, superName, "<init>", "()V")).op(kOp_return_);
  addMethod(w, kPublic, "<init>", "()V", code.bytes(), 1, 1);
}

// Pushes a new java/lang/Object.
Code& newObject(ClassWriter& w, Code& code) {
  // new and dup hold two references until invokespecial consumes one, so callers declare a max
  // stack of at least 2.
  return code.op16(kOp_new_, w.classRef("java/lang/Object"))
      .op(kOp_dup)
      .op16(kOp_invokespecial, method(w, "java/lang/Object", "<init>", "()V"));
}

std::string bytesOf(const ClassWriter& w) {
  std::string bytes = w.bytes();
  // Bytes 6 and 7 of a class file hold the major version, which is overwritten with 49 here.
  bytes.replace(6, 2, u16(kVersion));
  return bytes;
}

// ---- The families ----

// A case writes the methods of its class (at least run()V) and may write
// further classes through `extra` (name, writer).
struct Extra {
  // Every class file is written under directory; failed records any write error so main can still
  // write the rest and exit with 1.
  std::string directory;
  bool failed = false;
  void write(const std::string& name, const ClassWriter& w);
};

struct Case {
  const char* name;
  void (*build)(ClassWriter& w, Extra& extra);
};

struct Family {
  const char* name;
  std::vector<Case> cases;
};

// Stack and locals beyond what the method declares.
const Family kStackAbuse{"StackAbuse", {
  {"Underflow", [](ClassWriter& w, Extra&) { addRun(w, Code().op(kOp_pop).op(kOp_return_), 1, 0); }},
  {"Overflow", [](ClassWriter& w, Extra&) {
     // Two ints are pushed while the declared max stack is 1.
     addRun(w, Code().op(kOp_iconst_1).op(kOp_iconst_2).op(kOp_pop2).op(kOp_return_), 1, 0);
   }},
  {"LocalBeyondMax", [](ClassWriter& w, Extra&) {
     // Local 5 is read while only one local is declared.
     addRun(w, Code().op8(kOp_iload, 5).op(kOp_pop).op(kOp_return_), 1, 1);
   }},
  {"LongLocalStraddlingMax", [](ClassWriter& w, Extra&) {
     // A long stored at local 0 also occupies local 1, which lies beyond the single declared
     // local.
     addRun(w, Code().op(kOp_lconst_1).op(kOp_lstore_0).op(kOp_return_), 2, 1);
   }},
  {"WideIincBeyondMax", [](ClassWriter& w, Extra&) {
     // The wide form gives iinc a 16-bit index, here 4096, with an increment of 1, against one
     // declared local.
     addRun(w, Code().op(kOp_wide).op16(kOp_iinc, 0x1000).raw(u16(1)).op(kOp_return_), 0, 1);
   }},
  {"DepthsDisagree", [](ClassWriter& w, Extra&) {
     // ifeq at pc 1 jumps to join (pc 5) with an empty stack, while the fall-through path reaches
     // join after iconst_1 with depth 1.
     addRun(w, Code().op(kOp_iconst_0).branch(kOp_ifeq, "join").op(kOp_iconst_1).label("join").op(kOp_return_), 1, 0);
   }},
  {"LoopGrowingStack", [](ClassWriter& w, Extra&) {
     // Each pass pushes one more int before jumping back to top (offset -1), so the depth at top
     // never settles.
     addRun(w, Code().label("top").op(kOp_iconst_1).branch(kOp_goto_, "top"), 4, 0);
   }},
  {"FallsOffTheEnd", [](ClassWriter& w, Extra&) { addRun(w, Code().op(kOp_nop), 0, 0); }},
  {"ReturnOfAValueFromVoid", [](ClassWriter& w, Extra&) {
     // ireturn of an int in a method declared ()V.
     addRun(w, Code().op(kOp_iconst_1).op(kOp_ireturn), 1, 0);
   }},
}};

// Values of one kind used as another.
const Family kTypeConfusion{"TypeConfusion", {
  {"IntAsReference", [](ClassWriter& w, Extra&) {
     Code code;
     // sipush 300 leaves an int where getfield expects an object reference of this class.
     code.op16(kOp_sipush, 300).op16(kOp_getfield, field(w, "TypeConfusion_IntAsReference", "value", "I"));
     w.addField(kPublic, "value", "I");
     addRun(w, code.op(kOp_pop).op(kOp_return_), 1, 0);
   }},
  {"ReferenceAsInt", [](ClassWriter& w, Extra&) {
     Code code;
     // The new Object is added to an int with iadd.
     newObject(w, code).op(kOp_iconst_1).op(kOp_iadd).op(kOp_pop).op(kOp_return_);
     addRun(w, code, 2, 0);
   }},
  {"LongSplit", [](ClassWriter& w, Extra&) {
     // lstore_0 fills locals 0 and 1 with one long; iload_1 then reads its second half as an int.
     addRun(w, Code().op(kOp_lconst_1).op(kOp_lstore_0).op(kOp_iload_1).op(kOp_pop).op(kOp_return_), 2, 2);
   }},
  {"LongHalfPopped", [](ClassWriter& w, Extra&) {
     // pop removes one word of the two-word long, and istore_0 then stores the remaining word as
     // an int.
     addRun(w, Code().op(kOp_lconst_1).op(kOp_pop).op(kOp_istore_0).op(kOp_return_), 2, 1);
   }},
  {"FloatAsInt", [](ClassWriter& w, Extra&) {
     // iadd receives a float and an int.
     addRun(w, Code().op(kOp_fconst_1).op(kOp_iconst_1).op(kOp_iadd).op(kOp_pop).op(kOp_return_), 2, 0);
   }},
  {"IntArrayAsObjectArray", [](ClassWriter& w, Extra&) {
     Code code;
     // aaload reads from the array newarray made, as though it held references.
     code.op(kOp_iconst_1).op8(kOp_newarray, 10).op(kOp_iconst_0).op(kOp_aaload).op(kOp_pop).op(kOp_return_);
     addRun(w, code, 2, 0);
   }},
  {"ReferenceIntoIntField", [](ClassWriter& w, Extra&) {
     Code code;
     code.op16(kOp_new_, w.classRef("TypeConfusion_ReferenceIntoIntField")).op(kOp_dup)
         .op16(kOp_invokespecial, method(w, "TypeConfusion_ReferenceIntoIntField", "<init>", "()V"));
     // Stack: the new instance, then a new Object; putfield stores that Object into the instance's
     // int field. Three slots are needed during the Object's construction.
     newObject(w, code).op16(kOp_putfield, field(w, "TypeConfusion_ReferenceIntoIntField", "value", "I"));
     w.addField(kPublic, "value", "I");
     addConstructor(w, "java/lang/Object");
     addRun(w, code.op(kOp_return_), 3, 0);
   }},
  // VA.f()I called on a VB, whose method in that place is g()J.
  {"WrongReceiver", [](ClassWriter& w, Extra& extra) {
     struct Other {
       const char* name;
       const char* method;
       const char* descriptor;
       Code body;
     };
     Other others[] = {{"TypeConfusion_VA", "f", "()I", Code().op(kOp_iconst_1).op(kOp_ireturn)},
                       {"TypeConfusion_VB", "g", "()J", Code().op(kOp_lconst_1).op(kOp_lreturn)}};
     for (const Other& other : others) {
       ClassWriter writer(other.name);
       addConstructor(writer, "java/lang/Object");
       // Each side class gets a constructor and one method. VA.f returns an int and VB.g a long,
       // so the two method slots differ in result type.
       addMethod(writer, kPublic, other.method, other.descriptor, other.body.bytes(), 2, 1);
       extra.write(other.name, writer);
     }
     Code code;
     // A VB is constructed and VA.f is invoked on it.
     code.op16(kOp_new_, w.classRef("TypeConfusion_VB")).op(kOp_dup)
         .op16(kOp_invokespecial, method(w, "TypeConfusion_VB", "<init>", "()V"))
         .op16(kOp_invokevirtual, method(w, "TypeConfusion_VA", "f", "()I"))
         .op(kOp_pop).op(kOp_return_);
     addRun(w, code, 2, 0);
   }},
}};

// Switches whose targets or tables leave the code: an iconst_0 at pc 0, the
// switch at pc 1 with its default offset and further words as given, then a
// return. An offset of kToReturn becomes the return's.
constexpr int32_t kToReturn = 0x7F00F00F;

// The default offset becomes the first word. The return sits at pc 4 + 4n, where n is the number
// of words, and offsets count from the switch at pc 1, giving 3 + 4n. For example, a tableswitch
// with default, low, high and one target has n = 4, so kToReturn becomes 19.
std::string switchCode(uint8_t opcode, int32_t defaultOffset, std::vector<int32_t> words) {
  words.insert(words.begin(), defaultOffset);
  // Padded to 4 from the start of the code, the words begin at pc 4.
  auto returnOffset = static_cast<int32_t>(4 + 4 * words.size() - 1);
  // The two zero bytes after the opcode at pc 1 pad the operands to pc 4.
  std::string code = std::string(1, static_cast<char>(kOp_iconst_0)) + static_cast<char>(opcode) + std::string(2, '\0');
  // kToReturn is only a marker; every word equal to it is replaced by the return's offset.
  for (int32_t word : words) code += u32(static_cast<uint32_t>(word == kToReturn ? returnOffset : word));
  return code + static_cast<char>(kOp_return_);
}

const Family kSwitchBounds{"SwitchBounds", {
  {"LowAboveHigh", [](ClassWriter& w, Extra&) {
     // low 5 and high 4, followed by two jump offsets.
     addRun(w, Code().raw(switchCode(kOp_tableswitch, kToReturn, {5, 4, kToReturn, kToReturn})), 1, 0);
   }},
  {"TargetBeyondCode", [](ClassWriter& w, Extra&) {
     // One entry with offset 4000 from pc 1, far past the code's end.
     addRun(w, Code().raw(switchCode(kOp_tableswitch, kToReturn, {0, 0, 4000})), 1, 0);
   }},
  {"TargetBeforeCode", [](ClassWriter& w, Extra&) {
     // The default offset of -2 from pc 1 targets pc -1.
     addRun(w, Code().raw(switchCode(kOp_tableswitch, -2, {0, 0, kToReturn})), 1, 0);
   }},
  {"TargetInsideSwitch", [](ClassWriter& w, Extra&) {
     // Offset 4 from pc 1 lands on pc 5, inside the switch's own operand words.
     addRun(w, Code().raw(switchCode(kOp_tableswitch, kToReturn, {0, 0, 4})), 1, 0);
   }},
  {"TableLongerThanCode", [](ClassWriter& w, Extra&) {
     // low INT32_MIN and high INT32_MAX describe a table of 2^32 entries, while only one entry
     // follows.
     addRun(w, Code().raw(switchCode(kOp_tableswitch, kToReturn, {INT32_MIN, INT32_MAX, kToReturn})), 1, 0);
   }},
  {"KeysOutOfOrder", [](ClassWriter& w, Extra&) {
     // lookupswitch words: default, a pair count of 2, then keys 9 and 3, which are not ascending.
     addRun(w, Code().raw(switchCode(kOp_lookupswitch, kToReturn, {2, 9, kToReturn, 3, kToReturn})), 1, 0);
   }},
  {"NegativePairCount", [](ClassWriter& w, Extra&) {
     // The pair count is -1.
     addRun(w, Code().raw(switchCode(kOp_lookupswitch, kToReturn, {-1})), 1, 0);
   }},
}};

// Exception tables that point where no handler can be, and handlers that
// misuse what they catch.
const Family kHandlers{"Handlers", {
  {"HandlerBeyondCode", [](ClassWriter& w, Extra&) {
     // The range covers pc 0 to 1, but the handler pc 50 lies past the 2-byte code.
     addRun(w, Code().op(kOp_aconst_null).op(kOp_athrow), 1, 0, {{0, 2, 50, 0}});
   }},
  {"HandlerInsideInstruction", [](ClassWriter& w, Extra&) {
     Code code;
     code.op16(kOp_sipush, 7).op(kOp_pop).op(kOp_aconst_null).op(kOp_athrow);
     // Handler pc 1 is the operand byte of the sipush at pc 0.
     addRun(w, code, 1, 0, {{0, 5, 1, 0}});
   }},
  {"EmptyRange", [](ClassWriter& w, Extra&) {
     Code code;
     code.op(kOp_aconst_null).op(kOp_athrow).op(kOp_pop).op(kOp_return_);
     // start equals end, so the range covers no instruction.
     addRun(w, code, 1, 0, {{1, 1, 2, 0}});
   }},
  {"CatchTypeNotAClass", [](ClassWriter& w, Extra&) {
     // The catch type index points at an integer constant instead of a class entry.
     uint16_t number = w.integer(5);
     addRun(w, Code().op(kOp_aconst_null).op(kOp_athrow).op(kOp_pop).op(kOp_return_), 1, 0, {{0, 2, 2, number}});
   }},
  // A handler of a class that is no Throwable catches nothing: the
  // exception goes on.
  {"CatchTypeNotThrowable", [](ClassWriter& w, Extra&) {
     uint16_t string = w.classRef("java/lang/String");
     Code code;
     code.op(kOp_aconst_null).op(kOp_athrow)
         .op16(kOp_invokevirtual, method(w, "java/lang/String", "length", "()I")).op(kOp_pop).op(kOp_return_);
     // The handler at pc 2 calls String.length on the caught value.
     addRun(w, code, 1, 0, {{0, 2, 2, string}});
   }},
  {"ExceptionAsInt", [](ClassWriter& w, Extra&) {
     Code code;
     code.op(kOp_aconst_null).op(kOp_athrow).op(kOp_iconst_1).op(kOp_iadd).op(kOp_pop).op(kOp_return_);
     // The handler at pc 2 adds 1 to the caught exception reference.
     addRun(w, code, 2, 0, {{0, 2, 2, 0}});
   }},
  {"HandlerOnFallThroughDepth", [](ClassWriter& w, Extra&) {
     // The handler is also reached by falling through with nothing on the
     // stack, where it returns the exception it expects there.
     Code code;
     code.op(kOp_iconst_0).op(kOp_pop).op(kOp_nop).op(kOp_athrow);
     // The range [0, 2) covers iconst_0 and pop. pc 2 is entered with depth 1 from the handler and
     // with depth 0 by falling through; athrow follows at pc 3.
     addRun(w, code, 1, 0, {{0, 2, 2, 0}});
   }},
}};

// Subroutines entered and left the wrong way.
const Family kJsrRet{"JsrRet", {
  {"RetOfAnInt", [](ClassWriter& w, Extra&) {
     // ret uses local 0, which holds the int 0, as a return address.
     addRun(w, Code().op(kOp_iconst_0).op(kOp_istore_0).op8(kOp_ret, 0), 1, 1);
   }},
  {"RetOfAForgedAddress", [](ClassWriter& w, Extra&) {
     Code code;
     // The jsr at pc 0 enters sub at pc 4. sub stores the return address in local 0, adds 5 to it
     // with iinc, and rets to the result.
     code.branch(kOp_jsr, "sub").op(kOp_return_).label("sub").op(kOp_astore_0).op8(kOp_iinc, 0).raw("\x05")
         .op8(kOp_ret, 0);
     addRun(w, code, 1, 1);
   }},
  {"EntryReachedByGoto", [](ClassWriter& w, Extra&) {
     Code code;
     // sub at pc 6 is entered both by jsr and by a goto, which arrives with no return address for
     // astore_0.
     code.branch(kOp_jsr, "sub").branch(kOp_goto_, "sub").label("sub").op(kOp_astore_0).op8(kOp_ret, 0);
     addRun(w, code, 1, 1);
   }},
  {"AddressAsInt", [](ClassWriter& w, Extra&) {
     Code code;
     // The return address pushed by jsr is used as an iadd operand.
     code.branch(kOp_jsr, "sub").op(kOp_return_).label("sub").op(kOp_iconst_1).op(kOp_iadd).op(kOp_pop)
         .op(kOp_return_);
     addRun(w, code, 2, 0);
   }},
  {"AddressAsReference", [](ClassWriter& w, Extra&) {
     Code code;
     // The return address is used as the receiver of Object.hashCode.
     code.branch(kOp_jsr, "sub").op(kOp_return_).label("sub")
         .op16(kOp_invokevirtual, method(w, "java/lang/Object", "hashCode", "()I")).op(kOp_pop).op(kOp_return_);
     addRun(w, code, 1, 0);
   }},
  {"AddressLoadedAsReference", [](ClassWriter& w, Extra&) {
     Code code;
     // The return address is stored and then loaded back with aload_0 as if it were a reference.
     code.branch(kOp_jsr, "sub").op(kOp_return_).label("sub").op(kOp_astore_0).op(kOp_aload_0)
         .op16(kOp_invokevirtual, method(w, "java/lang/Object", "hashCode", "()I")).op(kOp_pop).op(kOp_return_);
     addRun(w, code, 1, 1);
   }},
}};

// Ints passed where a reference (a handle) is expected.
const Family kForgedHandles{"ForgedHandles", {
  {"IntAsArgument", [](ClassWriter& w, Extra&) {
     Code code;
     // The int 1000 is passed as the Object argument of String.valueOf.
     code.op16(kOp_sipush, 1000)
         .op16(kOp_invokestatic, method(w, "java/lang/String", "valueOf", "(Ljava/lang/Object;)Ljava/lang/String;"))
         .op(kOp_pop).op(kOp_return_);
     addRun(w, code, 1, 0);
   }},
  {"IntAsReceiver", [](ClassWriter& w, Extra&) {
     Code code;
     // The int 300 is the receiver of String.length.
     code.op16(kOp_sipush, 300).op16(kOp_invokevirtual, method(w, "java/lang/String", "length", "()I"))
         .op(kOp_pop).op(kOp_return_);
     addRun(w, code, 1, 0);
   }},
  {"IntsAsArraysOfACopy", [](ClassWriter& w, Extra&) {
     Code code;
     // System.arraycopy(100, 0, 200, 0, 2): both array arguments are ints; max stack 5 holds all
     // five arguments.
     code.op16(kOp_sipush, 100).op(kOp_iconst_0).op16(kOp_sipush, 200).op(kOp_iconst_0).op(kOp_iconst_2)
         .op16(kOp_invokestatic, method(w, "java/lang/System", "arraycopy", "(Ljava/lang/Object;ILjava/lang/Object;II)V"))
         .op(kOp_return_);
     addRun(w, code, 5, 0);
   }},
  {"IntIntoObjectArray", [](ClassWriter& w, Extra&) {
     Code code;
     // aastore stores the int 500 into a new one-element Object array.
     code.op(kOp_iconst_1).op16(kOp_anewarray, w.classRef("java/lang/Object")).op(kOp_iconst_0)
         .op16(kOp_sipush, 500).op(kOp_aastore).op(kOp_return_);
     addRun(w, code, 3, 0);
   }},
  {"IntIntoReferenceField", [](ClassWriter& w, Extra&) {
     Code code;
     // putstatic writes the int 400 into a static String field of this class.
     code.op16(kOp_sipush, 400).op16(kOp_putstatic, field(w, "ForgedHandles_IntIntoReferenceField", "held", "Ljava/lang/String;"))
         .op(kOp_return_);
     w.addField(kPublicStatic, "held", "Ljava/lang/String;");
     addRun(w, code, 1, 0);
   }},
  {"IntReturnedAsReference", [](ClassWriter& w, Extra&) {
     // forge returns an int through areturn; run then calls toString on its result.
     addMethod(w, kPublicStatic, "forge", "()Ljava/lang/Object;", Code().op16(kOp_sipush, 600).op(kOp_areturn).bytes(), 1, 0);
     Code code;
     code.op16(kOp_invokestatic, method(w, "ForgedHandles_IntReturnedAsReference", "forge", "()Ljava/lang/Object;"))
         .op16(kOp_invokevirtual, method(w, "java/lang/Object", "toString", "()Ljava/lang/String;"))
         .op(kOp_pop).op(kOp_return_);
     addRun(w, code, 1, 0);
   }},
  {"IntAsThrown", [](ClassWriter& w, Extra&) {
     // athrow receives the int 700.
     addRun(w, Code().op16(kOp_sipush, 700).op(kOp_athrow), 1, 0);
   }},
  {"IntAsMonitor", [](ClassWriter& w, Extra&) {
     // monitorenter receives the int 300.
     addRun(w, Code().op16(kOp_sipush, 300).op(kOp_monitorenter).op(kOp_return_), 1, 0);
   }},
}};

// Monitors exited without being entered, on null, or left held.
const Family kMonitorMisuse{"MonitorMisuse", {
  {"ExitWithoutEnter", [](ClassWriter& w, Extra&) {
     Code code;
     // The new Object's monitor is exited without being entered.
     newObject(w, code).op(kOp_monitorexit).op(kOp_return_);
     addRun(w, code, 2, 0);
   }},
  {"ExitOnNull", [](ClassWriter& w, Extra&) {
     addRun(w, Code().op(kOp_aconst_null).op(kOp_monitorexit).op(kOp_return_), 1, 0);
   }},
  {"EnterOnNull", [](ClassWriter& w, Extra&) {
     addRun(w, Code().op(kOp_aconst_null).op(kOp_monitorenter).op(kOp_return_), 1, 0);
   }},
  {"ExitTwice", [](ClassWriter& w, Extra&) {
     Code code;
     // Two dups leave three references to one Object; it is entered once and exited twice, and max
     // stack 4 covers the construction.
     newObject(w, code).op(kOp_dup).op(kOp_dup).op(kOp_monitorenter).op(kOp_monitorexit).op(kOp_monitorexit)
         .op(kOp_return_);
     addRun(w, code, 4, 0);
   }},
}};

// The machine's own two opcodes in a program's code.
const Family kMachineOpcodes{"MachineOpcodes", {
  {"PackWithAForgedHandle", [](ClassWriter& w, Extra&) {
     // packarguments with a 4-byte operand of 1 in an instance method with one local (this). The
     // three words popped afterwards match the declared max stack of 3.
     addMethod(w, kPublic, "pack", "()V", Code().op(kOp_packarguments).raw(u32(1)).op(kOp_pop2).op(kOp_pop).op(kOp_return_).bytes(), 3, 1);
     Code code;
     code.op16(kOp_new_, w.classRef("MachineOpcodes_PackWithAForgedHandle")).op(kOp_dup)
         .op16(kOp_invokespecial, method(w, "MachineOpcodes_PackWithAForgedHandle", "<init>", "()V"))
         .op16(kOp_invokevirtual, method(w, "MachineOpcodes_PackWithAForgedHandle", "pack", "()V"))
         .op(kOp_return_);
     addConstructor(w, "java/lang/Object");
     addRun(w, code, 2, 0);
   }},
  {"PackWithoutLocals", [](ClassWriter& w, Extra&) {
     // The same sequence as pack, in a static method that declares no locals.
     addRun(w, Code().op(kOp_packarguments).raw(u32(1)).op(kOp_pop2).op(kOp_pop).op(kOp_return_), 3, 0);
   }},
  {"PackBeyondMaxStack", [](ClassWriter& w, Extra&) {
     // The same sequence with max stack 2 instead of 3.
     addRun(w, Code().op(kOp_packarguments).raw(u32(1)).op(kOp_pop2).op(kOp_pop).op(kOp_return_), 2, 1);
   }},
  {"UnboxWithoutReturn", [](ClassWriter& w, Extra&) {
     // unboxreturn in a void method, followed by pop and return.
     addRun(w, Code().op(kOp_aconst_null).op(kOp_unboxreturn).op(kOp_pop).op(kOp_return_), 1, 0);
   }},
  {"UnboxAnInt", [](ClassWriter& w, Extra&) {
     // unboxreturn receives the int 300 and is followed by ireturn.
     addMethod(w, kPublicStatic, "unbox", "()I", Code().op16(kOp_sipush, 300).op(kOp_unboxreturn).op(kOp_ireturn).bytes(), 1, 0);
     Code code;
     code.op16(kOp_invokestatic, method(w, "MachineOpcodes_UnboxAnInt", "unbox", "()I")).op(kOp_pop).op(kOp_return_);
     addRun(w, code, 1, 0);
   }},
  {"UnboxAnIntAsReference", [](ClassWriter& w, Extra&) {
     // unboxreturn receives the int 300, and its result is returned as an Object that run uses as
     // a hashCode receiver.
     addMethod(w, kPublicStatic, "unbox", "()Ljava/lang/Object;",
               Code().op16(kOp_sipush, 300).op(kOp_unboxreturn).op(kOp_areturn).bytes(), 1, 0);
     Code code;
     code.op16(kOp_invokestatic, method(w, "MachineOpcodes_UnboxAnIntAsReference", "unbox", "()Ljava/lang/Object;"))
         .op16(kOp_invokevirtual, method(w, "java/lang/Object", "hashCode", "()I")).op(kOp_pop).op(kOp_return_);
     addRun(w, code, 1, 0);
   }},
  {"UnboxLongWithoutRoom", [](ClassWriter& w, Extra&) {
     // A long return needs one word more than the wrapper took.
     addMethod(w, kPublicStatic, "unbox", "()J", Code().op(kOp_aconst_null).op(kOp_unboxreturn).op(kOp_lreturn).bytes(),
               1, 0);
     Code code;
     code.op16(kOp_invokestatic, method(w, "MachineOpcodes_UnboxLongWithoutRoom", "unbox", "()J")).op(kOp_pop2)
         .op(kOp_return_);
     addRun(w, code, 2, 0);
   }},
}};

// main writes the families in this order, each main class before its case classes.
const std::vector<const Family*> kFamilies = {&kStackAbuse,  &kTypeConfusion, &kSwitchBounds,  &kHandlers,
                                              &kJsrRet,      &kForgedHandles, &kMonitorMisuse, &kMachineOpcodes};

void Extra::write(const std::string& name, const ClassWriter& w) {
  // The stream state is checked after writing, so both a failed open and a failed write set
  // failed; writing goes on with the next class.
  std::ofstream out(directory + "/" + name + ".class", std::ios::binary);
  out << bytesOf(w);
  if (!out) {
    std::fprintf(stderr, "hostile_classes: cannot write %s/%s.class\n", directory.c_str(), name.c_str());
    failed = true;
  }
}

// The family's main class: per case, run() under a catch-all handler, then
// report(name, what it threw or null).
void writeMain(const Family& family, Extra& extra) {
  ClassWriter w(family.name);
  // The report method's entry in this class's constant pool, called from each case's two paths.
  uint16_t report = method(w, family.name, "report", "(Ljava/lang/String;Ljava/lang/Throwable;)V");
  Code code;
  std::vector<Handler> handlers;
  for (size_t i = 0; i < family.cases.size(); ++i) {
    const Case& c = family.cases[i];
    std::string next = "next" + std::to_string(i);
    uint16_t start = code.here();
    code.op16(kOp_invokestatic, method(w, std::string(family.name) + "_" + c.name, "run", "()V"));
    // The normal path after invokestatic is ldc_w (3 bytes), aconst_null (1), invokestatic (3) and
    // goto (3), 10 bytes in all, so the handler starts at the second ldc_w. For example, the first
    // case calls at pc 0, its range is [0, 3), its handler is at pc 13, and the next case starts
    // at pc 20.
    uint16_t handler = static_cast<uint16_t>(code.here() + 10);
    handlers.push_back({start, code.here(), handler, 0});
    code.op16(kOp_ldc_w, w.string(c.name)).op(kOp_aconst_null).op16(kOp_invokestatic, report).branch(kOp_goto_, next);
    // The handler entry has the throwable on the stack; swap puts the name beneath it, giving
    // report its arguments in order. Two slots suffice on both paths.
    code.op16(kOp_ldc_w, w.string(c.name)).op(kOp_swap).op16(kOp_invokestatic, report).label(next);
  }
  // One local holds the argument array.
  addMethod(w, kPublicStatic, "main", "([Ljava/lang/String;)V", code.op(kOp_return_).bytes(), 2, 1, handlers);

  const std::string builder = "java/lang/StringBuilder";
  const std::string append = "(Ljava/lang/String;)Ljava/lang/StringBuilder;";
  Code print;
  // Stack: out, the builder, then one operand, so max stack 3. Both branches of ifnonnull reach
  // append with a String at the same depth: "no exception" when the second argument is null,
  // otherwise the thrown object's class name.
  print.op16(kOp_getstatic, field(w, "java/lang/System", "out", "Ljava/io/PrintStream;"))
      .op16(kOp_new_, w.classRef(builder)).op(kOp_dup).op16(kOp_invokespecial, method(w, builder, "<init>", "()V"))
      .op(kOp_aload_0).op16(kOp_invokevirtual, method(w, builder, "append", append))
      .op16(kOp_ldc_w, w.string(": ")).op16(kOp_invokevirtual, method(w, builder, "append", append))
      .op(kOp_aload_1).branch(kOp_ifnonnull, "thrown")
      .op16(kOp_ldc_w, w.string("no exception")).branch(kOp_goto_, "append")
      .label("thrown").op(kOp_aload_1)
      .op16(kOp_invokevirtual, method(w, "java/lang/Object", "getClass", "()Ljava/lang/Class;"))
      .op16(kOp_invokevirtual, method(w, "java/lang/Class", "getName", "()Ljava/lang/String;"))
      .label("append").op16(kOp_invokevirtual, method(w, builder, "append", append))
      .op16(kOp_invokevirtual, method(w, builder, "toString", "()Ljava/lang/String;"))
      .op16(kOp_invokevirtual, method(w, "java/io/PrintStream", "println", "(Ljava/lang/String;)V"))
      .op(kOp_return_);
  // Two locals hold the name and the throwable.
  addMethod(w, kPublicStatic, "report", "(Ljava/lang/String;Ljava/lang/Throwable;)V", print.bytes(), 3, 2);
  extra.write(family.name, w);
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2, separate from the write failures that give 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: hostile_classes DIRECTORY\n");
    return 2;
  }
  Extra extra{argv[1]};
  for (const Family* family : kFamilies) {
    writeMain(*family, extra);
    for (const Case& c : family->cases) {
      std::string name = std::string(family->name) + "_" + c.name;
      ClassWriter w(name);
      // The case builds its class and may write side classes through extra before its own class is
      // written as <Family>_<Case>.
      c.build(w, extra);
      extra.write(name, w);
    }
  }
  return extra.failed ? 1 : 0;
}
