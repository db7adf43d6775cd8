#include "vm/code_check.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>
#include <string_view>
#include <vector>

#include "vm/class_file.h"
#include "vm/linker.h"
#include "vm/opcodes.h"
#include "vm/pending_exception.h"

namespace ixo {

namespace {

// ---- The opcode table ----

// What an opcode does besides its fixed stack effect, and so what the
// check reads of its operands.
enum class Form : uint8_t {
  kInvalid,           // not an opcode the machine runs
  kPlain,             // falls through; operands need no check
  kLoad,              // reads a local of its pushed words
  kStore,             // writes a local of its popped words
  kIinc,              // writes one local
  kIf,                // branches or falls through
  kGoto,              // goto, goto_w
  kJsr,               // jsr, jsr_w
  kRet,
  kTableSwitch,
  kLookupSwitch,
  kReturn,
  kThrow,
  kLdc,               // ldc, ldc_w
  kLdc2,              // ldc2_w
  kFieldGet,          // getstatic, getfield: pushes the field's words
  kFieldPut,          // putstatic, putfield: takes the field's words
  kInvoke,            // takes the arguments, pushes the result
  kInvokeInterface,
  kClass,             // new, anewarray, checkcast, instanceof
  kMultiArray,
  kNewArray,
  kWide,
  kPackArguments,     // 0xFE: reads local 0, pushes it, a handle and an array
  kUnboxReturn,       // 0xFF: the prefix of a return; its effect depends on it
};

struct Op {
  Form form = Form::kInvalid;
  // Bytes with operands; 0 for the switches and wide, whose operands give
  // their length.
  uint8_t length = 0;
  // Words taken and left; for field and method instructions only the
  // receiver, the descriptor adds the rest.
  uint8_t pops = 0;
  uint8_t pushes = 0;
  // The local of the _0 ... _3 loads and stores and the one 0xFE reads; -1
  // when an operand names it.
  int8_t local = -1;
  // Loads, stores and returns: the type, 'I' (int and smaller), 'J', 'F',
  // 'D', 'A' (reference) or 'V' (return only).
  char type = 0;
};

constexpr uint8_t kWideOpcode = 0xC4;
constexpr uint8_t kInvokeDynamic = 0xBA;
constexpr uint8_t kPackArguments = 0xFE;
constexpr uint8_t kUnboxReturn = 0xFF;

consteval std::array<Op, 256> makeOps() {
  std::array<Op, 256> ops{};
  auto set = [&](int first, int last, Form form, int length, int pops, int pushes) {
    for (int op = first; op <= last; ++op) {
      ops[op] = Op{form, static_cast<uint8_t>(length), static_cast<uint8_t>(pops), static_cast<uint8_t>(pushes), -1, 0};
    }
  };
  // Each row of the arithmetic groups runs int, long, float, double.
  auto typed4 = [&](int first, Form form, int length, int intPops, int intPushes, int longPops, int longPushes) {
    set(first, first, form, length, intPops, intPushes);
    set(first + 1, first + 1, form, length, longPops, longPushes);
    set(first + 2, first + 2, form, length, intPops, intPushes);
    set(first + 3, first + 3, form, length, longPops, longPushes);
  };
  set(0x00, 0x00, Form::kPlain, 1, 0, 0);        // nop
  set(0x01, 0x08, Form::kPlain, 1, 0, 1);        // aconst_null, iconst_m1 ... iconst_5
  set(0x09, 0x0A, Form::kPlain, 1, 0, 2);        // lconst
  set(0x0B, 0x0D, Form::kPlain, 1, 0, 1);        // fconst
  set(0x0E, 0x0F, Form::kPlain, 1, 0, 2);        // dconst
  set(0x10, 0x10, Form::kPlain, 2, 0, 1);        // bipush
  set(0x11, 0x11, Form::kPlain, 3, 0, 1);        // sipush
  set(0x12, 0x12, Form::kLdc, 2, 0, 1);
  set(0x13, 0x13, Form::kLdc, 3, 0, 1);
  set(0x14, 0x14, Form::kLdc2, 3, 0, 2);
  // Loads and stores of int, long, float, double, reference: the forms with
  // an index operand, then the four _0 ... _3 forms of each type.
  constexpr char kTypes[] = "IJFDA";
  for (int t = 0; t < 5; ++t) {
    int words = kTypes[t] == 'J' || kTypes[t] == 'D' ? 2 : 1;
    set(0x15 + t, 0x15 + t, Form::kLoad, 2, 0, words);
    set(0x36 + t, 0x36 + t, Form::kStore, 2, words, 0);
    ops[0x15 + t].type = ops[0x36 + t].type = kTypes[t];
    for (int n = 0; n < 4; ++n) {
      set(0x1A + 4 * t + n, 0x1A + 4 * t + n, Form::kLoad, 1, 0, words);
      set(0x3B + 4 * t + n, 0x3B + 4 * t + n, Form::kStore, 1, words, 0);
      ops[0x1A + 4 * t + n].local = ops[0x3B + 4 * t + n].local = static_cast<int8_t>(n);
      ops[0x1A + 4 * t + n].type = ops[0x3B + 4 * t + n].type = kTypes[t];
    }
  }
  typed4(0x2E, Form::kPlain, 1, 2, 1, 2, 2);     // iaload laload faload daload
  set(0x32, 0x35, Form::kPlain, 1, 2, 1);        // aaload baload caload saload
  typed4(0x4F, Form::kPlain, 1, 3, 0, 4, 0);     // iastore lastore fastore dastore
  set(0x53, 0x56, Form::kPlain, 1, 3, 0);        // aastore bastore castore sastore
  set(0x57, 0x57, Form::kPlain, 1, 1, 0);        // pop
  set(0x58, 0x58, Form::kPlain, 1, 2, 0);        // pop2
  set(0x59, 0x59, Form::kPlain, 1, 1, 2);        // dup
  set(0x5A, 0x5A, Form::kPlain, 1, 2, 3);        // dup_x1
  set(0x5B, 0x5B, Form::kPlain, 1, 3, 4);        // dup_x2
  set(0x5C, 0x5C, Form::kPlain, 1, 2, 4);        // dup2
  set(0x5D, 0x5D, Form::kPlain, 1, 3, 5);        // dup2_x1
  set(0x5E, 0x5E, Form::kPlain, 1, 4, 6);        // dup2_x2
  set(0x5F, 0x5F, Form::kPlain, 1, 2, 2);        // swap
  for (int group = 0x60; group <= 0x70; group += 4) {
    typed4(group, Form::kPlain, 1, 2, 1, 4, 2);  // add sub mul div rem
  }
  typed4(0x74, Form::kPlain, 1, 1, 1, 2, 2);     // neg
  for (int shift = 0x78; shift <= 0x7C; shift += 2) {
    set(shift, shift, Form::kPlain, 1, 2, 1);    // ishl ishr iushr
    set(shift + 1, shift + 1, Form::kPlain, 1, 3, 2);  // lshl lshr lushr
  }
  for (int logic = 0x7E; logic <= 0x82; logic += 2) {
    set(logic, logic, Form::kPlain, 1, 2, 1);    // iand ior ixor
    set(logic + 1, logic + 1, Form::kPlain, 1, 4, 2);  // land lor lxor
  }
  set(0x84, 0x84, Form::kIinc, 3, 0, 0);
  // Conversions i2l ... i2s: the words of their source and result types.
  constexpr char kConversions[][2] = {{'I', 'J'}, {'I', 'F'}, {'I', 'D'}, {'J', 'I'}, {'J', 'F'},
                                      {'J', 'D'}, {'F', 'I'}, {'F', 'J'}, {'F', 'D'}, {'D', 'I'},
                                      {'D', 'J'}, {'D', 'F'}, {'I', 'I'}, {'I', 'I'}, {'I', 'I'}};
  for (int c = 0; c < 15; ++c) {
    auto words = [](char type) { return type == 'J' || type == 'D' ? 2 : 1; };
    set(0x85 + c, 0x85 + c, Form::kPlain, 1, words(kConversions[c][0]), words(kConversions[c][1]));
  }
  set(0x94, 0x94, Form::kPlain, 1, 4, 1);        // lcmp
  set(0x95, 0x96, Form::kPlain, 1, 2, 1);        // fcmpl fcmpg
  set(0x97, 0x98, Form::kPlain, 1, 4, 1);        // dcmpl dcmpg
  set(0x99, 0x9E, Form::kIf, 3, 1, 0);           // ifeq ... ifle
  set(0x9F, 0xA6, Form::kIf, 3, 2, 0);           // if_icmpeq ... if_acmpne
  set(0xA7, 0xA7, Form::kGoto, 3, 0, 0);
  set(0xA8, 0xA8, Form::kJsr, 3, 0, 1);
  set(0xA9, 0xA9, Form::kRet, 2, 0, 0);
  set(0xAA, 0xAA, Form::kTableSwitch, 0, 1, 0);
  set(0xAB, 0xAB, Form::kLookupSwitch, 0, 1, 0);
  constexpr char kReturns[] = "IJFDAV";
  for (int r = 0; r < 6; ++r) {
    int words = kReturns[r] == 'V' ? 0 : kReturns[r] == 'J' || kReturns[r] == 'D' ? 2 : 1;
    set(0xAC + r, 0xAC + r, Form::kReturn, 1, words, 0);
    ops[0xAC + r].type = kReturns[r];
  }
  set(0xB2, 0xB2, Form::kFieldGet, 3, 0, 0);     // getstatic
  set(0xB3, 0xB3, Form::kFieldPut, 3, 0, 0);     // putstatic
  set(0xB4, 0xB4, Form::kFieldGet, 3, 1, 0);     // getfield
  set(0xB5, 0xB5, Form::kFieldPut, 3, 1, 0);     // putfield
  set(0xB6, 0xB7, Form::kInvoke, 3, 1, 0);       // invokevirtual invokespecial
  set(0xB8, 0xB8, Form::kInvoke, 3, 0, 0);       // invokestatic
  set(0xB9, 0xB9, Form::kInvokeInterface, 5, 1, 0);
  set(0xBB, 0xBB, Form::kClass, 3, 0, 1);        // new
  set(0xBC, 0xBC, Form::kNewArray, 2, 1, 1);
  set(0xBD, 0xBD, Form::kClass, 3, 1, 1);        // anewarray
  set(0xBE, 0xBE, Form::kPlain, 1, 1, 1);        // arraylength
  set(0xBF, 0xBF, Form::kThrow, 1, 1, 0);        // athrow
  set(0xC0, 0xC1, Form::kClass, 3, 1, 1);        // checkcast instanceof
  set(0xC2, 0xC3, Form::kPlain, 1, 1, 0);        // monitorenter monitorexit
  set(kWideOpcode, kWideOpcode, Form::kWide, 0, 0, 0);
  set(0xC5, 0xC5, Form::kMultiArray, 4, 0, 1);   // pops: the dimensions operand
  set(0xC6, 0xC7, Form::kIf, 3, 1, 0);           // ifnull ifnonnull
  set(0xC8, 0xC8, Form::kGoto, 5, 0, 0);
  set(0xC9, 0xC9, Form::kJsr, 5, 0, 1);
  set(kPackArguments, kPackArguments, Form::kPackArguments, 5, 0, 3);
  ops[kPackArguments].local = 0;
  set(kUnboxReturn, kUnboxReturn, Form::kUnboxReturn, 1, 0, 0);
  return ops;
}

constexpr std::array<Op, 256> kOps = makeOps();

// The table defines exactly the opcodes of the interpreter's opcode table
// (which has a length for each but the switches and wide), each with that
// length.
consteval bool tableComplete() {
  for (int op = 0; op < 256; ++op) {
    auto opcode = static_cast<uint8_t>(op);
    bool listed = opcodeLength(opcode) != 0 || opcode == kOp_tableswitch || opcode == kOp_lookupswitch ||
                  opcode == kOp_wide;
    bool defined = kOps[op].form != Form::kInvalid;
    if (defined != listed) return false;
    if (defined && kOps[op].length != opcodeLength(opcode)) return false;
  }
  return true;
}
static_assert(tableComplete());

// ---- Descriptors ----

// The type kind ('I', 'J', 'F', 'D' or 'A') of the field type that begins
// at `at`, with `end` set past it; 0 when none begins there.
char fieldType(ByteView descriptor, int32_t at, int32_t& end) {
  const char* text = descriptor.text;
  int32_t length = descriptor.length;
  int32_t i = at;
  while (i < length && text[i] == '[') ++i;
  if (i >= length) return 0;
  char first = text[i];
  if (first == 'L') {
    int32_t name = i + 1;
    while (i < length && text[i] != ';') ++i;
    if (i >= length || i == name) return 0;
  } else if (std::string_view("BCFIJSZD").find(first) == std::string_view::npos) {
    return 0;
  }
  end = i + 1;
  if (first == 'L' || text[at] == '[') return 'A';
  return first == 'J' || first == 'F' || first == 'D' ? first : 'I';
}

int32_t wordsOf(char type) { return type == 'V' ? 0 : type == 'J' || type == 'D' ? 2 : 1; }

// The kind of a field descriptor, 0 when it is not exactly one field type.
char fieldKind(ByteView descriptor) {
  int32_t end = 0;
  char type = fieldType(descriptor, 0, end);
  return end == descriptor.length ? type : 0;
}

// The return kind of a method descriptor ('V' or a field kind) with its
// argument words in `arguments`; 0 when the descriptor is malformed.
char methodKind(ByteView descriptor, int32_t& arguments) {
  uint16_t mask = 0;
  arguments = countArgumentWords(descriptor, &mask);
  if (arguments < 0) return 0;
  // countArgumentWords stopped at the first ')'; one type or V follows it.
  int32_t close = 0;
  while (descriptor.text[close] != ')') ++close;
  if (close + 2 == descriptor.length && descriptor.text[close + 1] == 'V') return 'V';
  int32_t end = 0;
  char type = fieldType(descriptor, close + 1, end);
  return end == descriptor.length ? type : 0;
}

// ---- Flow states ----

// The stack depth and the return-address locals of each row: a pc, or the
// return of the subroutine entered at a pc. Each tracked local (a local
// that some ret names) holds the subroutine entry + 1 whose return address
// it holds on every path, or 0. A row's locals only ever fall to 0, so
// each row changes at most once per tracked local after it is reached.
class States {
 public:
  enum class Merge { kSame, kChanged, kConflict };

  States() = default;
  States(uint32_t rows, uint32_t width) : width_(width), depths_(rows, kUnreached), locals_(size_t{rows} * width) {}

  bool reached(uint32_t row) const { return depths_[row] != kUnreached; }
  int32_t depth(uint32_t row) const { return depths_[row]; }
  const uint16_t* locals(uint32_t row) const { return locals_.data() + size_t{row} * width_; }

  // Joins a state reaching the row: the depths must agree, a local keeps
  // its subroutine only when both agree.
  Merge merge(uint32_t row, int32_t depth, const uint16_t* locals) {
    uint16_t* mine = locals_.data() + size_t{row} * width_;
    if (!reached(row)) {
      depths_[row] = depth;
      std::copy(locals, locals + width_, mine);
      return Merge::kChanged;
    }
    if (depths_[row] != depth) return Merge::kConflict;
    bool changed = false;
    for (uint32_t i = 0; i < width_; ++i) {
      if (mine[i] != 0 && mine[i] != locals[i]) {
        mine[i] = 0;
        changed = true;
      }
    }
    return changed ? Merge::kChanged : Merge::kSame;
  }

 private:
  static constexpr int32_t kUnreached = -1;
  uint32_t width_ = 0;
  std::vector<int32_t> depths_;
  std::vector<uint16_t> locals_;
};

// ---- The checker ----

// At most this many locals may hold return addresses that a ret uses.
constexpr uint32_t kMaxReturnLocals = 64;
// Work one check may do, counted in steps, exception-table entries scanned
// and tracked locals merged. Code without ret takes about one step per
// instruction; code with it scans the exception table at every step and
// merges the tracked locals at every edge, which hostile code (a long
// method under thousands of handlers) could make slow.
constexpr uint64_t kWorkLimit = uint64_t{1} << 26;

struct Instruction {
  uint32_t pc;
  uint32_t length;
  // After a wide prefix, the widened opcode's.
  const Op* op;
  bool wide;
};

// What reaches an instruction: decides the message for a bad target and
// whether the target is a subroutine entry.
enum class Edge { kNext, kBranch, kJsr, kHandler };

struct Effect {
  int32_t pops;
  int32_t pushes;
};

class CodeChecker {
 public:
  explicit CodeChecker(const MethodRecord& method)
      : method_(method), owner_(method.owner), code_(method.code), length_(method.codeLength) {}

  // True when the code passes; otherwise what() and pc() say why.
  bool run();
  const char* what() const { return what_; }
  uint32_t pc() const { return failurePc_; }

 private:
  struct Slot {
    bool start = false;
    bool queued = false;
    // Reached by jsr; a jsr target may be reached no other way.
    bool subroutineEntry = false;
    // A jsr that is in its subroutine's list of callers.
    bool linked = false;
    // Entry: its first caller; jsr: the next caller of its subroutine.
    int32_t firstCaller = -1;
    int32_t nextCaller = -1;
  };

  bool fail(const char* what, uint32_t pc) {
    what_ = what;
    failurePc_ = pc;
    return false;
  }

  // Reads of operands that decode() found inside the code.
  uint32_t u8(uint32_t at) const {
    assert(at < length_);
    return code_[at];
  }
  uint32_t u16(uint32_t at) const {
    assert(at + 2 <= length_);
    return bigEndian16(code_ + at);
  }
  int32_t s32(uint32_t at) const {
    assert(at + 4 <= length_);
    return static_cast<int32_t>(bigEndian32(code_ + at));
  }

  bool checkMethod();
  bool scan();
  bool decode(uint32_t pc, Instruction& instruction);
  bool measureSwitch(uint32_t pc, Form form, uint32_t& length);
  bool trackReturnLocal(const Instruction& instruction);
  bool checkHandlers();
  bool flow();
  bool step(uint32_t pc);
  bool effect(const Instruction& instruction, Effect& effect);
  bool checkLocal(const Instruction& instruction, uint32_t words);
  bool expectConstant(const Instruction& instruction, uint32_t tags);
  bool memberEffect(const Instruction& instruction, Effect& effect);
  bool unboxEffect(const Instruction& instruction, Effect& effect);
  void recordStores(const Instruction& instruction);
  bool flowToHandlers(uint32_t pc);
  bool flowOn(const Instruction& instruction, int32_t depth);
  bool flowSwitch(const Instruction& instruction, int32_t depth);
  bool callSubroutine(const Instruction& instruction, int32_t depth);
  bool returnFromSubroutine(const Instruction& instruction, int32_t depth);
  bool reach(uint32_t from, int64_t target, Edge edge, int32_t depth, const uint16_t* locals);

  uint32_t localIndex(const Instruction& instruction) const;
  uint32_t constantIndex(const Instruction& instruction) const {
    return instruction.length == 2 ? u8(instruction.pc + 1) : u16(instruction.pc + 1);
  }
  int64_t branchTarget(const Instruction& instruction) const {
    int32_t offset = instruction.length == 5 ? s32(instruction.pc + 1)
                                             : static_cast<int16_t>(u16(instruction.pc + 1));
    return int64_t{instruction.pc} + offset;
  }
  // Where a switch's aligned operands begin: the default offset.
  static uint32_t switchOperands(uint32_t pc) { return (pc + 4) & ~3u; }

  const MethodRecord& method_;
  const ClassRecord* owner_;
  const uint8_t* code_;
  uint32_t length_;
  // The method's return kind.
  char returnKind_ = 0;
  std::vector<Slot> slots_;
  // For each local, its place among the tracked return-address locals, or
  // -1.
  std::vector<int8_t> tracked_;
  uint32_t trackedCount_ = 0;
  // The state before each instruction.
  States before_;
  // At each subroutine entry, the state its rets continue with.
  States returns_;
  std::vector<uint32_t> work_;
  // The state of the instruction being stepped, changed by its stores.
  std::vector<uint16_t> current_;
  uint64_t workDone_ = 0;
  const char* what_ = nullptr;
  uint32_t failurePc_ = 0;
};

bool CodeChecker::run() { return checkMethod() && scan() && checkHandlers() && flow(); }

// The code's size, and whether the method's arguments and return type fit
// it.
bool CodeChecker::checkMethod() {
  if (length_ > kMaxCodeLength) return fail("code too long", 0);
  int32_t arguments = 0;
  returnKind_ = methodKind(owner_->utf8At(method_.descriptorIndex), arguments);
  if (returnKind_ == 0) return fail("bad method descriptor", 0);
  uint32_t receiver = (method_.accessFlags & kAccStatic) != 0 ? 0 : 1;
  if (method_.argumentWords() + receiver > method_.maxLocals) return fail("arguments do not fit max_locals", 0);
  return true;
}

// Marks every instruction start and collects the locals that ret names.
bool CodeChecker::scan() {
  slots_.resize(length_);
  tracked_.assign(method_.maxLocals, -1);
  for (uint32_t pc = 0; pc < length_;) {
    Instruction instruction;
    if (!decode(pc, instruction) || !trackReturnLocal(instruction)) return false;
    slots_[pc].start = true;
    pc += instruction.length;
  }
  return true;
}

// The instruction at pc, with its whole length inside the code.
bool CodeChecker::decode(uint32_t pc, Instruction& instruction) {
  uint8_t opcode = code_[pc];
  const Op* op = &kOps[opcode];
  instruction = Instruction{pc, op->length, op, false};
  if (opcode == kInvokeDynamic) return fail("invokedynamic is not supported", pc);
  if (op->form == Form::kInvalid) return fail("unknown opcode", pc);
  if (op->form == Form::kTableSwitch || op->form == Form::kLookupSwitch) {
    return measureSwitch(pc, op->form, instruction.length);
  }
  if (op->form == Form::kWide) {
    if (pc + 1 >= length_) return fail("truncated instruction", pc);
    instruction.op = op = &kOps[code_[pc + 1]];
    instruction.wide = true;
    bool widens = op->local < 0 && (op->form == Form::kLoad || op->form == Form::kStore || op->form == Form::kRet);
    if (!widens && op->form != Form::kIinc) return fail("bad wide instruction", pc);
    instruction.length = op->form == Form::kIinc ? 6 : 4;
  }
  if (instruction.length > length_ - pc) return fail("truncated instruction", pc);
  return true;
}

// The length of a switch, whose operands (aligned to 4 bytes from the start
// of the code) must lie inside the code; low <= high, keys ascending.
bool CodeChecker::measureSwitch(uint32_t pc, Form form, uint32_t& length) {
  uint32_t operands = switchOperands(pc);
  uint64_t header = form == Form::kTableSwitch ? 12 : 8;
  if (operands + header > length_) return fail("truncated instruction", pc);
  uint64_t entries;
  if (form == Form::kTableSwitch) {
    int64_t low = s32(operands + 4);
    int64_t high = s32(operands + 8);
    if (low > high) return fail("tableswitch low above high", pc);
    entries = 4 * static_cast<uint64_t>(high - low + 1);
  } else {
    int32_t pairs = s32(operands + 4);
    if (pairs < 0) return fail("negative lookupswitch count", pc);
    entries = 8 * static_cast<uint64_t>(pairs);
  }
  if (operands + header + entries > length_) return fail("truncated instruction", pc);
  length = static_cast<uint32_t>(operands + header + entries - pc);
  if (form == Form::kLookupSwitch) {
    for (uint64_t at = operands + header + 8; at < operands + header + entries; at += 8) {
      if (s32(static_cast<uint32_t>(at)) <= s32(static_cast<uint32_t>(at - 8))) {
        return fail("lookupswitch keys not ascending", pc);
      }
    }
  }
  return true;
}

// Gives the local that a ret names a place in the flow states.
bool CodeChecker::trackReturnLocal(const Instruction& instruction) {
  if (instruction.op->form != Form::kRet) return true;
  uint32_t local = localIndex(instruction);
  // A ret of a local out of range fails when it is reached.
  if (local >= tracked_.size() || tracked_[local] >= 0) return true;
  if (trackedCount_ == kMaxReturnLocals) return fail("too many return-address locals", instruction.pc);
  tracked_[local] = static_cast<int8_t>(trackedCount_++);
  return true;
}

bool CodeChecker::checkHandlers() {
  for (uint16_t i = 0; i < method_.exceptionCount; ++i) {
    const ExceptionEntry& entry = method_.exceptionTable[i];
    if (entry.startPc >= entry.endPc || entry.endPc > length_ || !slots_[entry.startPc].start ||
        (entry.endPc < length_ && !slots_[entry.endPc].start)) {
      return fail("bad exception handler range", entry.startPc);
    }
    if (entry.handlerPc >= length_ || !slots_[entry.handlerPc].start) {
      return fail("exception handler outside the code", entry.handlerPc);
    }
    if (entry.catchType != 0 && constantTag(owner_, entry.catchType) != kTagClass) {
      return fail("exception handler catch type not a class", entry.handlerPc);
    }
  }
  return true;
}

// Carries the states from pc 0 and the handlers until nothing changes.
// Without tracked locals every handler starts with the one state there is
// (depth 1, no return addresses) and is entered here; with them a handler
// gets the states of the instructions it covers as they are stepped.
bool CodeChecker::flow() {
  before_ = States(length_, trackedCount_);
  returns_ = States(length_, trackedCount_);
  std::vector<uint16_t> none(trackedCount_, 0);
  if (!reach(0, 0, Edge::kNext, 0, none.data())) return false;
  if (trackedCount_ == 0) {
    for (uint16_t i = 0; i < method_.exceptionCount; ++i) {
      uint16_t handler = method_.exceptionTable[i].handlerPc;
      if (!reach(handler, handler, Edge::kHandler, 1, none.data())) return false;
    }
  }
  while (!work_.empty()) {
    uint32_t pc = work_.back();
    work_.pop_back();
    slots_[pc].queued = false;
    if (!step(pc)) return false;
  }
  return true;
}

bool CodeChecker::step(uint32_t pc) {
  if (++workDone_ > kWorkLimit) return fail("code too complex to check", pc);
  Instruction instruction;
  [[maybe_unused]] bool decoded = decode(pc, instruction);
  assert(decoded);  // scan() decoded every instruction start
  int32_t depth = before_.depth(pc);
  current_.assign(before_.locals(pc), before_.locals(pc) + trackedCount_);
  if (!flowToHandlers(pc)) return false;
  Effect change{};
  if (!effect(instruction, change)) return false;
  if (change.pops > depth) return fail("stack underflow", pc);
  int32_t after = depth - change.pops + change.pushes;
  if (after > method_.maxStack) return fail("stack overflow", pc);
  recordStores(instruction);
  return flowOn(instruction, after);
}

// The words the instruction takes and leaves, after checking what its
// operands name.
bool CodeChecker::effect(const Instruction& instruction, Effect& effect) {
  const Op& op = *instruction.op;
  effect = Effect{op.pops, op.pushes};
  uint32_t pc = instruction.pc;
  switch (op.form) {
    case Form::kLoad:
    case Form::kStore:
      return checkLocal(instruction, std::max(op.pops, op.pushes));
    case Form::kIinc:
    case Form::kRet:
    case Form::kPackArguments:
      return checkLocal(instruction, 1);
    case Form::kUnboxReturn:
      return unboxEffect(instruction, effect);
    case Form::kLdc:
      return expectConstant(instruction, 1u << kTagInteger | 1u << kTagFloat | 1u << kTagString | 1u << kTagClass);
    case Form::kLdc2:
      return expectConstant(instruction, 1u << kTagLong | 1u << kTagDouble);
    case Form::kClass:
      return expectConstant(instruction, 1u << kTagClass);
    case Form::kMultiArray:
      effect.pops = static_cast<int32_t>(u8(pc + 3));
      if (effect.pops == 0) return fail("multianewarray without dimensions", pc);
      return expectConstant(instruction, 1u << kTagClass);
    case Form::kNewArray:
      if (u8(pc + 1) < 4 || u8(pc + 1) > 11) return fail("bad newarray type", pc);
      return true;
    case Form::kReturn:
      if (op.type != returnKind_) return fail("return does not match the return type", pc);
      return true;
    case Form::kFieldGet:
    case Form::kFieldPut:
    case Form::kInvoke:
    case Form::kInvokeInterface:
      return memberEffect(instruction, effect);
    default:
      return true;
  }
}

uint32_t CodeChecker::localIndex(const Instruction& instruction) const {
  if (instruction.op->local >= 0) return static_cast<uint32_t>(instruction.op->local);
  return instruction.wide ? u16(instruction.pc + 2) : u8(instruction.pc + 1);
}

bool CodeChecker::checkLocal(const Instruction& instruction, uint32_t words) {
  if (localIndex(instruction) + words > method_.maxLocals) {
    return fail("local variable index out of range", instruction.pc);
  }
  return true;
}

// `tags` has bit (1 << tag) set for each tag the instruction accepts.
bool CodeChecker::expectConstant(const Instruction& instruction, uint32_t tags) {
  uint8_t tag = constantTag(owner_, constantIndex(instruction));
  if (tag == 0 || (tags & (1u << tag)) == 0) return fail("constant of the wrong kind", instruction.pc);
  return true;
}

// Field and method instructions: the kind of the reference, then the words
// the member's descriptor adds to the receiver.
bool CodeChecker::memberEffect(const Instruction& instruction, Effect& effect) {
  Form form = instruction.op->form;
  bool field = form == Form::kFieldGet || form == Form::kFieldPut;
  uint32_t tags = 1u << kTagMethodref | 1u << kTagInterfaceMethodref;
  if (field) {
    tags = 1u << kTagFieldref;
  } else if (form == Form::kInvokeInterface) {
    tags = 1u << kTagInterfaceMethodref;
  }
  if (!expectConstant(instruction, tags)) return false;
  ByteView name;
  ByteView descriptor;
  uint32_t pc = instruction.pc;
  if (!memberNameAndType(owner_, constantIndex(instruction), name, descriptor)) {
    return fail("constant of the wrong kind", pc);
  }
  if (field) {
    char kind = fieldKind(descriptor);
    if (kind == 0) return fail("bad member descriptor", pc);
    (form == Form::kFieldGet ? effect.pushes : effect.pops) += wordsOf(kind);
    return true;
  }
  int32_t arguments = 0;
  char kind = methodKind(descriptor, arguments);
  if (kind == 0) return fail("bad member descriptor", pc);
  effect.pops += arguments;
  effect.pushes = wordsOf(kind);
  if (form == Form::kInvokeInterface &&
      (u8(pc + 3) != static_cast<uint32_t>(arguments) + 1 || u8(pc + 4) != 0)) {
    return fail("bad invokeinterface count", pc);
  }
  return true;
}

// 0xFF turns the wrapper on top into the value its return takes: one word
// stays one for ireturn and freturn and becomes two for lreturn and
// dreturn; return and areturn take the stack as it is. The return follows
// it and is checked as the next instruction.
bool CodeChecker::unboxEffect(const Instruction& instruction, Effect& effect) {
  uint32_t next = instruction.pc + 1;
  if (next >= length_ || kOps[u8(next)].form != Form::kReturn) {
    return fail("unboxing not followed by a return", instruction.pc);
  }
  char type = kOps[u8(next)].type;
  effect = type == 'V' || type == 'A' ? Effect{0, 0} : Effect{1, wordsOf(type)};
  return true;
}

// A store ends what a tracked local held, except at a subroutine entry,
// whose astore takes the return address its jsr pushed.
void CodeChecker::recordStores(const Instruction& instruction) {
  const Op& op = *instruction.op;
  if (trackedCount_ == 0 || (op.form != Form::kStore && op.form != Form::kIinc)) return;
  uint32_t local = localIndex(instruction);
  uint32_t words = op.form == Form::kStore ? op.pops : 1;
  for (uint32_t i = local; i < local + words; ++i) {
    if (tracked_[i] >= 0) current_[tracked_[i]] = 0;
  }
  bool takesReturnAddress = op.form == Form::kStore && op.type == 'A' && slots_[instruction.pc].subroutineEntry;
  if (takesReturnAddress && tracked_[local] >= 0) {
    current_[tracked_[local]] = static_cast<uint16_t>(instruction.pc + 1);
  }
}

// An exception at pc reaches every handler covering it with the state
// before the instruction.
bool CodeChecker::flowToHandlers(uint32_t pc) {
  if (trackedCount_ == 0) return true;
  workDone_ += method_.exceptionCount;
  for (uint16_t i = 0; i < method_.exceptionCount; ++i) {
    const ExceptionEntry& entry = method_.exceptionTable[i];
    if (entry.startPc <= pc && pc < entry.endPc &&
        !reach(pc, entry.handlerPc, Edge::kHandler, 1, current_.data())) {
      return false;
    }
  }
  return true;
}

bool CodeChecker::flowOn(const Instruction& instruction, int32_t depth) {
  uint32_t pc = instruction.pc;
  uint32_t next = pc + instruction.length;
  switch (instruction.op->form) {
    case Form::kIf:
      return reach(pc, branchTarget(instruction), Edge::kBranch, depth, current_.data()) &&
             reach(pc, next, Edge::kNext, depth, current_.data());
    case Form::kGoto:
      return reach(pc, branchTarget(instruction), Edge::kBranch, depth, current_.data());
    case Form::kJsr:
      return callSubroutine(instruction, depth);
    case Form::kRet:
      return returnFromSubroutine(instruction, depth);
    case Form::kTableSwitch:
    case Form::kLookupSwitch:
      return flowSwitch(instruction, depth);
    case Form::kReturn:
    case Form::kThrow:
      return true;
    default:
      return reach(pc, next, Edge::kNext, depth, current_.data());
  }
}

bool CodeChecker::flowSwitch(const Instruction& instruction, int32_t depth) {
  uint32_t pc = instruction.pc;
  uint32_t operands = switchOperands(pc);
  uint32_t end = pc + instruction.length;
  bool table = instruction.op->form == Form::kTableSwitch;
  // The default, then every offset: tableswitch's follow default, low and
  // high; lookupswitch's follow default, count and each key. Both begin 12
  // bytes in.
  if (!reach(pc, int64_t{pc} + s32(operands), Edge::kBranch, depth, current_.data())) return false;
  for (uint32_t at = operands + 12; at < end; at += table ? 4 : 8) {
    if (!reach(pc, int64_t{pc} + s32(at), Edge::kBranch, depth, current_.data())) return false;
  }
  return true;
}

// jsr enters the subroutine with its return address pushed; once a ret of
// the subroutine has been stepped, execution also goes on after the jsr.
bool CodeChecker::callSubroutine(const Instruction& instruction, int32_t depth) {
  uint32_t pc = instruction.pc;
  int64_t target = branchTarget(instruction);
  if (!reach(pc, target, Edge::kJsr, depth, current_.data())) return false;
  auto entry = static_cast<uint32_t>(target);
  Slot& caller = slots_[pc];
  if (!caller.linked) {
    caller.linked = true;
    caller.nextCaller = slots_[entry].firstCaller;
    slots_[entry].firstCaller = static_cast<int32_t>(pc);
  }
  if (!returns_.reached(entry)) return true;
  return reach(pc, pc + instruction.length, Edge::kNext, returns_.depth(entry), returns_.locals(entry));
}

// ret continues after every jsr that called the subroutine whose return
// address its local holds, with the ret's state.
bool CodeChecker::returnFromSubroutine(const Instruction& instruction, int32_t depth) {
  uint32_t pc = instruction.pc;
  int8_t place = tracked_[localIndex(instruction)];
  uint16_t entryPlusOne = place >= 0 ? current_[place] : 0;
  if (entryPlusOne == 0) return fail("ret of a local without a return address", pc);
  uint32_t entry = entryPlusOne - 1u;
  switch (returns_.merge(entry, depth, current_.data())) {
    case States::Merge::kConflict: return fail("inconsistent stack depth", pc);
    case States::Merge::kSame: return true;
    case States::Merge::kChanged: break;
  }
  for (int32_t caller = slots_[entry].firstCaller; caller >= 0; caller = slots_[caller].nextCaller) {
    auto from = static_cast<uint32_t>(caller);
    uint32_t next = from + kOps[code_[from]].length;
    if (!reach(from, next, Edge::kNext, returns_.depth(entry), returns_.locals(entry))) return false;
  }
  return true;
}

// Joins the state into the target's and queues the target when its state
// changed.
bool CodeChecker::reach(uint32_t from, int64_t target, Edge edge, int32_t depth, const uint16_t* locals) {
  if (target < 0 || target >= length_) {
    return fail(edge == Edge::kNext ? "falls off the end of the code" : "branch target outside the code", from);
  }
  auto pc = static_cast<uint32_t>(target);
  workDone_ += trackedCount_;
  Slot& slot = slots_[pc];
  if (!slot.start) return fail("branch into the middle of an instruction", from);
  if (depth > method_.maxStack) return fail("stack overflow", from);
  bool viaJsr = edge == Edge::kJsr;
  if (!before_.reached(pc)) {
    slot.subroutineEntry = viaJsr;
  } else if (slot.subroutineEntry != viaJsr) {
    return fail("subroutine entry reached without jsr", from);
  }
  switch (before_.merge(pc, depth, locals)) {
    case States::Merge::kConflict: return fail("inconsistent stack depth", pc);
    case States::Merge::kSame: return true;
    case States::Merge::kChanged: break;
  }
  if (!slot.queued) {
    slot.queued = true;
    work_.push_back(pc);
  }
  return true;
}

}  // namespace

bool checkCode(MethodRecord* method) {
  if (!method->hasCode() || method->codeCheck == CodeCheck::kPassed) return true;
  CodeChecker checker(*method);
  if (checker.run()) {
    method->codeCheck = CodeCheck::kPassed;
    return true;
  }
  method->codeCheck = CodeCheck::kFailed;
  const ClassRecord* owner = method->owner;
  ByteView name = owner->utf8At(method->nameIndex);
  ByteView descriptor = owner->utf8At(method->descriptorIndex);
  std::string suffix = ".";
  suffix.append(name.text == nullptr ? "" : name.text, static_cast<size_t>(std::max(name.length, 0)));
  suffix.append(descriptor.text == nullptr ? "" : descriptor.text, static_cast<size_t>(std::max(descriptor.length, 0)));
  suffix += std::string(" - ") + checker.what() + " at " + std::to_string(checker.pc());
  // The suffix is most of the message, so the longer capacity keeps the pc.
  raiseAboutClass(kVerifyError, owner->name(), ByteView(suffix.data(), static_cast<int32_t>(suffix.size()), false),
                  kVirtualTableMessageCapacity);
  return false;
}

}  // namespace ixo
