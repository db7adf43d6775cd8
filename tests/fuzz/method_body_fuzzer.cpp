// libFuzzer target of code that runs: one input is a method body, which
// is spliced into a class whose constant pool names library methods and
// fields (String, StringBuilder, Integer, Long, Object, arrays,
// System.arraycopy) and fields and methods of the class itself, and the
// class is defined with a fresh user loader. When the code check accepts
// the method, it runs on the machine's interpreter over the built class
// library (fuzz_machine.h) with a step budget (InterpreterState::stepsLeft,
// so loops end); whatever it throws is cleared. Every input must end
// without touching memory the machine does not own: the sanitizers tell.
//
// One input: byte 0 picks the method's descriptor (and bit 7 an instance
// method), byte 1 its max stack (low 3 bits, + 1) and extra locals (next 3
// bits, beyond the argument words), byte 2 the number of handlers (0 to
// 3), 7 bytes per handler (start, end, handler pc as 16-bit numbers folded
// into the code, then a catch type chosen from the pool's classes or 0),
// then the code. Operands that name constants are folded onto entries of
// the kind their instruction takes, so most inputs reach the interpreter.
//
// The classes of the dropped loaders are unloaded by a collection every
// kCollectEvery inputs. Replays in builds without the step budget run the
// code without it: committed seeds must end by themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../vm/class_file_writer.h"
#include "fuzz_machine.h"
#include "vm/classes/class_file.h"
#include "vm/classes/code_check.h"
#include "vm/classes/linker.h"
#include "vm/classes/opcodes.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"

namespace {

using ixo::ByteView;
using ixo::classtest::ClassWriter;
using ixo::classtest::u16;

constexpr const char* kProgram = "method_body_fuzzer";
constexpr const char* kClassName = "Fuzz";
constexpr int64_t kStepBudget = 20000;
constexpr uint32_t kCollectEvery = 256;
constexpr size_t kMaxCode = 4096;

// The descriptors the fuzzed method may have.
constexpr const char* kDescriptors[] = {
    "()V", "(I)I", "(Ljava/lang/Object;)Ljava/lang/Object;", "(JLjava/lang/String;)J", "([I)I", "(D[Ljava/lang/Object;)D",
};

// Members of the pool: owner, name, descriptor.
struct Member {
  const char* owner;
  const char* name;
  const char* descriptor;
};

constexpr Member kMethods[] = {
    {"java/lang/Object", "<init>", "()V"},
    {"java/lang/Object", "hashCode", "()I"},
    {"java/lang/Object", "equals", "(Ljava/lang/Object;)Z"},
    {"java/lang/Object", "toString", "()Ljava/lang/String;"},
    {"java/lang/Object", "getClass", "()Ljava/lang/Class;"},
    {"java/lang/String", "<init>", "([C)V"},
    {"java/lang/String", "length", "()I"},
    {"java/lang/String", "charAt", "(I)C"},
    {"java/lang/String", "substring", "(II)Ljava/lang/String;"},
    {"java/lang/String", "concat", "(Ljava/lang/String;)Ljava/lang/String;"},
    {"java/lang/String", "indexOf", "(I)I"},
    {"java/lang/String", "compareTo", "(Ljava/lang/String;)I"},
    {"java/lang/String", "toCharArray", "()[C"},
    {"java/lang/String", "valueOf", "(I)Ljava/lang/String;"},
    {"java/lang/String", "valueOf", "(Ljava/lang/Object;)Ljava/lang/String;"},
    {"java/lang/StringBuilder", "<init>", "()V"},
    {"java/lang/StringBuilder", "<init>", "(Ljava/lang/String;)V"},
    {"java/lang/StringBuilder", "append", "(Ljava/lang/String;)Ljava/lang/StringBuilder;"},
    {"java/lang/StringBuilder", "append", "(I)Ljava/lang/StringBuilder;"},
    {"java/lang/StringBuilder", "append", "(C)Ljava/lang/StringBuilder;"},
    {"java/lang/StringBuilder", "append", "(Ljava/lang/Object;)Ljava/lang/StringBuilder;"},
    {"java/lang/StringBuilder", "insert", "(ILjava/lang/String;)Ljava/lang/StringBuilder;"},
    {"java/lang/StringBuilder", "reverse", "()Ljava/lang/StringBuilder;"},
    {"java/lang/StringBuilder", "setLength", "(I)V"},
    {"java/lang/StringBuilder", "toString", "()Ljava/lang/String;"},
    {"java/lang/Integer", "<init>", "(I)V"},
    {"java/lang/Integer", "valueOf", "(I)Ljava/lang/Integer;"},
    {"java/lang/Integer", "intValue", "()I"},
    {"java/lang/Integer", "parseInt", "(Ljava/lang/String;)I"},
    {"java/lang/Integer", "toString", "(I)Ljava/lang/String;"},
    {"java/lang/Long", "valueOf", "(J)Ljava/lang/Long;"},
    {"java/lang/Long", "longValue", "()J"},
    {"java/lang/System", "arraycopy", "(Ljava/lang/Object;ILjava/lang/Object;II)V"},
    {"java/lang/System", "identityHashCode", "(Ljava/lang/Object;)I"},
    {"java/lang/Throwable", "<init>", "()V"},
    {"java/lang/Throwable", "getMessage", "()Ljava/lang/String;"},
    {"java/lang/RuntimeException", "<init>", "(Ljava/lang/String;)V"},
    {"Fuzz", "<init>", "()V"},
    {"Fuzz", "echo", "(Ljava/lang/Object;I)Ljava/lang/Object;"},
    {"Fuzz", "twice", "(J)J"},
    {"Fuzz", "missing", "()V"},
    {"Absent", "<init>", "()V"},
};
constexpr Member kInterfaceMethods[] = {
    {"java/lang/CharSequence", "length", "()I"},
    {"java/lang/CharSequence", "charAt", "(I)C"},
    {"java/lang/Comparable", "compareTo", "(Ljava/lang/Object;)I"},
};
constexpr Member kFields[] = {
    {"Fuzz", "staticInt", "I"},         {"Fuzz", "staticLong", "J"},          {"Fuzz", "staticDouble", "D"},
    {"Fuzz", "staticFloat", "F"},       {"Fuzz", "staticString", "Ljava/lang/String;"},
    {"Fuzz", "staticObject", "Ljava/lang/Object;"}, {"Fuzz", "staticInts", "[I"},
    {"Fuzz", "staticObjects", "[Ljava/lang/Object;"}, {"Fuzz", "count", "I"},
    {"Fuzz", "wide", "J"},              {"Fuzz", "next", "LFuzz;"},           {"Fuzz", "text", "Ljava/lang/String;"},
    {"Fuzz", "absent", "I"},            {"java/lang/Integer", "MAX_VALUE", "I"},
};
constexpr const char* kClasses[] = {
    "Fuzz", "java/lang/Object", "java/lang/String", "java/lang/StringBuilder", "java/lang/Integer",
    "java/lang/Long", "java/lang/Throwable", "java/lang/Exception", "java/lang/RuntimeException",
    "java/lang/ArithmeticException", "java/lang/NullPointerException", "java/lang/ClassCastException",
    "java/lang/ArrayIndexOutOfBoundsException", "java/lang/Comparable", "java/lang/CharSequence",
    "java/lang/Number", "[I", "[J", "[Ljava/lang/Object;", "[[I", "[Ljava/lang/String;", "Absent",
};

// The class around the method body: its bytes up to the methods, built
// once, and the pool's entries by kind.
class Template {
 public:
  static const Template& get() {
    static const Template instance;
    return instance;
  }

  // The class file with the body as method "run".
  std::string classWith(const uint8_t* data, size_t size) const;

 private:
  Template();
  void fold(std::string& code) const;
  uint16_t pick(const std::vector<uint16_t>& entries, uint32_t raw) const {
    return entries[raw % entries.size()];
  }

  std::vector<uint16_t> methods_;
  std::vector<uint16_t> interfaceMethods_;
  std::vector<uint8_t> interfaceCounts_;
  std::vector<uint16_t> fields_;
  std::vector<uint16_t> classes_;
  std::vector<uint16_t> constants_;  // ldc: Integer, Float, String, Class
  std::vector<uint16_t> constants2_;  // ldc2_w: Long, Double
  // The entries below 256, for ldc.
  std::vector<uint16_t> narrowConstants_;
  mutable ClassWriter writer_{kClassName};
};

int32_t argumentWords(const char* descriptor) {
  uint16_t mask = 0;
  return ixo::countArgumentWords(ByteView(descriptor), &mask);
}

uint16_t member(ClassWriter& w, char tag, const Member& m) {
  uint16_t type = w.raw("\x0C" + u16(w.utf8(m.name)) + u16(w.utf8(m.descriptor)));
  return w.raw(std::string(1, tag) + u16(w.classRef(m.owner)) + u16(type));
}

Template::Template() {
  ClassWriter& w = writer_;
  for (const char* name : kClasses) classes_.push_back(w.classRef(name));
  for (uint32_t bits : {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 65536u}) constants_.push_back(w.integer(bits));
  constants_.push_back(w.raw("\x04" + ixo::classtest::u32(0x7FC00000)));  // a float NaN
  constants_.push_back(w.string("fuzz"));
  constants_.push_back(w.string(""));
  constants_.push_back(classes_[1]);
  constants_.push_back(classes_[16]);
  for (uint64_t bits : {uint64_t{0}, uint64_t{1} << 63, ~uint64_t{0}}) constants2_.push_back(w.longBits(bits));
  constants2_.push_back(w.raw("\x06" + ixo::classtest::u32(0x7FF00000) + ixo::classtest::u32(0), 2));  // +inf
  for (uint16_t index : constants_) {
    if (index < 256) narrowConstants_.push_back(index);
  }
  for (const Member& m : kMethods) methods_.push_back(member(w, '\x0A', m));
  for (const Member& m : kInterfaceMethods) {
    interfaceMethods_.push_back(member(w, '\x0B', m));
    interfaceCounts_.push_back(static_cast<uint8_t>(argumentWords(m.descriptor) + 1));
  }
  for (const Member& m : kFields) fields_.push_back(member(w, '\x09', m));
  // The class's own fields and methods, which the pool names.
  for (size_t i = 0; i < 12; ++i) {
    const Member& f = kFields[i];
    bool isStatic = std::string(f.name).rfind("static", 0) == 0;
    w.addField(isStatic ? 0x0009 : 0x0001, f.name, f.descriptor);
  }
  auto code = [&w](const std::string& bytes, uint16_t stack, uint16_t locals) {
    return std::vector<std::string>{w.attribute("Code", w.codeBody(bytes, {}, {}, stack, locals))};
  };
  using namespace ixo;
  std::string init = {static_cast<char>(kOp_aload_0), static_cast<char>(kOp_invokespecial)};
  w.addMethod(0x0001, "<init>", "()V", code(init + u16(methods_[0]) + static_cast<char>(kOp_return_), 1, 1));
  w.addMethod(0x0009, "echo", "(Ljava/lang/Object;I)Ljava/lang/Object;",
              code({static_cast<char>(kOp_aload_0), static_cast<char>(kOp_areturn)}, 1, 2));
  w.addMethod(0x0009, "twice", "(J)J",
              code({static_cast<char>(kOp_lload_0), static_cast<char>(kOp_lload_0), static_cast<char>(kOp_ladd),
                    static_cast<char>(kOp_lreturn)},
                   4, 2));
}

// Points every constant operand at an entry of the kind its instruction
// takes (invokeinterface also gets its count right). Stops at the first
// instruction that cannot be decoded; the check refuses the code there.
void Template::fold(std::string& code) const {
  using namespace ixo;
  auto* bytes = reinterpret_cast<uint8_t*>(code.data());
  auto length = static_cast<uint32_t>(code.size());
  for (uint32_t pc = 0; pc < length;) {
    uint32_t size = instructionLength(bytes, length, pc);
    if (size == 0) return;
    uint8_t op = bytes[pc];
    auto set16 = [&](uint16_t index) {
      bytes[pc + 1] = static_cast<uint8_t>(index >> 8);
      bytes[pc + 2] = static_cast<uint8_t>(index);
    };
    uint32_t raw = size >= 3 ? (uint32_t{bytes[pc + 1]} << 8 | bytes[pc + 2]) : bytes[pc + 1];
    switch (op) {
      case kOp_ldc: bytes[pc + 1] = static_cast<uint8_t>(pick(narrowConstants_, raw)); break;
      case kOp_ldc_w: set16(pick(constants_, raw)); break;
      case kOp_ldc2_w: set16(pick(constants2_, raw)); break;
      case kOp_getstatic:
      case kOp_putstatic:
      case kOp_getfield:
      case kOp_putfield: set16(pick(fields_, raw)); break;
      case kOp_invokevirtual:
      case kOp_invokespecial:
      case kOp_invokestatic: set16(pick(methods_, raw)); break;
      case kOp_invokeinterface:
        set16(pick(interfaceMethods_, raw));
        bytes[pc + 3] = interfaceCounts_[raw % interfaceCounts_.size()];
        bytes[pc + 4] = 0;
        break;
      case kOp_new_:
      case kOp_anewarray:
      case kOp_checkcast:
      case kOp_instanceof:
      case kOp_multianewarray: set16(pick(classes_, raw)); break;
      default: break;
    }
    pc += size;
  }
}

std::string Template::classWith(const uint8_t* data, size_t size) const {
  ClassWriter w = writer_;
  uint8_t shape = data[0];
  uint8_t frame = data[1];
  const char* descriptor = kDescriptors[(shape & 0x7F) % std::size(kDescriptors)];
  bool instance = (shape & 0x80) != 0;
  auto maxStack = static_cast<uint16_t>(1 + (frame & 7));
  auto maxLocals = static_cast<uint16_t>(argumentWords(descriptor) + (instance ? 1 : 0) + ((frame >> 3) & 7));
  size_t handlerCount = data[2] % 4;
  size_t at = 3 + 7 * handlerCount;
  if (at >= size) return "";
  std::string code(reinterpret_cast<const char*>(data) + at, std::min(size - at, kMaxCode));
  fold(code);
  auto pcIn = [&](size_t offset, size_t limit) {
    return static_cast<uint16_t>((data[offset] << 8 | data[offset + 1]) % limit);
  };
  std::vector<std::vector<uint16_t>> handlers;
  for (size_t i = 0; i < handlerCount; ++i) {
    size_t entry = 3 + 7 * i;
    uint8_t type = data[entry + 6];
    uint16_t catchType = type % 4 == 0 ? 0 : classes_[type % classes_.size()];
    handlers.push_back({pcIn(entry, code.size() + 1), pcIn(entry + 2, code.size() + 1), pcIn(entry + 4, code.size()),
                        catchType});
  }
  w.addMethod(instance ? 0x0001 : 0x0009, "run", descriptor,
              {w.attribute("Code", w.codeBody(code, handlers, {}, maxStack, maxLocals))});
  return w.bytes();
}

// A fresh user loader for each input: a plain subclass of
// java/lang/ClassLoader, defined once for the system loader.
uint32_t newLoader() {
  static ixo::ClassRecord* loaderClass = nullptr;
  static ixo::MethodRecord* constructor = nullptr;
  if (loaderClass == nullptr) {
    ClassWriter w("FuzzLoader", "java/lang/ClassLoader");
    uint16_t super = w.raw("\x0A" + u16(w.classRef("java/lang/ClassLoader")) +
                           u16(w.raw("\x0C" + u16(w.utf8("<init>")) + u16(w.utf8("()V")))));
    std::string init = {static_cast<char>(ixo::kOp_aload_0), static_cast<char>(ixo::kOp_invokespecial)};
    w.addMethod(0x0001, "<init>", "()V",
                {w.attribute("Code", w.codeBody(init + u16(super) + static_cast<char>(ixo::kOp_return_), {}, {}, 1, 1))});
    std::string bytes = w.bytes();
    ixo::ClassDefinition definition;
    definition.name = ByteView("FuzzLoader");
    definition.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
    definition.length = static_cast<int32_t>(bytes.size());
    definition.copy = true;
    loaderClass = ixo::defineClass(definition);
    if (loaderClass == nullptr) ixo::fuzz::fail(kProgram, "the loader class cannot be defined");
    constructor = const_cast<ixo::MethodRecord*>(
        ixo::findMethod(loaderClass, ByteView("<init>"), ByteView("()V"), nullptr));
  }
  uint32_t loader = ixo::newInstance(loaderClass);
  if (loader == 0 || !ixo::pushNativeRoot(loader)) ixo::fuzz::fail(kProgram, "no memory for a loader");
  ixo::invokeMethod(loaderClass, constructor, &loader, 1);
  if (ixo::exceptionPending()) ixo::fuzz::fail(kProgram, "the loader's constructor raised " + ixo::pendingFailure().className);
  return loader;
}

// The argument words for the method: small numbers, a String, arrays, and
// for an instance method a new object of the class first. Each reference
// becomes a native root as it is made.
std::vector<uint32_t> argumentsFor(ixo::ClassRecord* record, ByteView descriptor, bool instance) {
  std::vector<uint32_t> words;
  auto reference = [&words](uint32_t handle) {
    if (handle == 0 || !ixo::pushNativeRoot(handle)) ixo::fuzz::fail(kProgram, "no memory for the arguments");
    words.push_back(handle);
  };
  if (instance) reference(ixo::newInstance(record));
  for (int32_t i = 1; i < descriptor.length && descriptor.text[i] != ')'; ++i) {
    switch (descriptor.text[i]) {
      case 'I': words.push_back(3); break;
      case 'J': words.insert(words.end(), {7, 0}); break;
      case 'D': words.insert(words.end(), {0, 0x3FF00000}); break;
      case 'L':
        reference(ixo::newStringFromBytes("arg", 3));
        while (descriptor.text[i] != ';') ++i;
        break;
      case '[':
        ++i;
        reference(descriptor.text[i] == 'I' ? ixo::newArray(ixo::kTypeInt, 3)
                                            : ixo::newObjectArray(ixo::heap().stringClass, 2));
        if (descriptor.text[i] == 'L') {
          while (descriptor.text[i] != ';') ++i;
        }
        break;
      default: break;
    }
  }
  return words;
}

// Runs the method with the step budget, where the build has one; true
// when the budget ran out and the invocation was abandoned.
bool runWithBudget(ixo::ClassRecord* record, ixo::MethodRecord* method, const std::vector<uint32_t>& args) {
  uint32_t result = 0;
#if IXO_STEP_BUDGET
  ixo::InterpreterState& state = ixo::interpreterState();
  state.stepsLeft = kStepBudget;
  ixo::interpret(record, method, args.data(), static_cast<uint32_t>(args.size()), &result);
  bool abandoned = state.stepsLeft < 0;
  state.stepsLeft = INT64_MAX;
  return abandoned;
#else
  ixo::interpret(record, method, args.data(), static_cast<uint32_t>(args.size()), &result);
  return false;
#endif
}

// Runs "run" when the code check accepts it. The native roots are as they
// were afterwards: an abandoned invocation may leave those of the natives
// it cut short, a finished one must not leave any.
void run(ixo::ClassRecord* record) {
  ixo::MethodRecord* method = nullptr;
  for (const char* descriptor : kDescriptors) {
    method = const_cast<ixo::MethodRecord*>(ixo::findMethod(record, ByteView("run"), ByteView(descriptor), nullptr));
    if (method != nullptr) break;
  }
  if (method == nullptr) ixo::fuzz::fail(kProgram, "the defined class lacks run");
  if (!ixo::checkCode(method)) return;
  int32_t roots = ixo::heap().nativeRoots.top;
  ByteView descriptor = record->utf8At(method->descriptorIndex);
  std::vector<uint32_t> args = argumentsFor(record, descriptor, (method->accessFlags & 0x0008) == 0);
  int32_t argumentRoots = ixo::heap().nativeRoots.top;
  bool abandoned = runWithBudget(record, method, args);
  ixo::clearPendingException();
  int32_t left = ixo::heap().nativeRoots.top - argumentRoots;
  if (left != 0 && !abandoned) ixo::fuzz::fail(kProgram, std::to_string(left) + " native roots left over");
  ixo::heap().nativeRoots.top = roots;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  ixo::fuzz::startMachine(kProgram);
  const std::string bytes = Template::get().classWith(data, size);
  if (bytes.empty()) return 0;
  uint32_t loader = newLoader();
  ixo::ClassDefinition definition;
  definition.name = ByteView(kClassName);
  definition.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  definition.length = static_cast<int32_t>(bytes.size());
  definition.copy = true;
  definition.loader = loader;
  ixo::ClassRecord* record = ixo::defineClass(definition);
  if (record == nullptr) ixo::fuzz::fail(kProgram, "the class cannot be defined: " + ixo::pendingFailure().message);
  run(record);
  ixo::clearPendingException();
  ixo::popNativeRoot();
  static uint32_t inputs = 0;
  if (++inputs % kCollectEvery == 0) ixo::collectGarbage();
  return 0;
}
