#include "vm/classes/code_check.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vm/classes/class_file.h"
#include "vm/classes/linker.h"
#include "vm/classes/opcodes.h"
#include "vm/classes/pending_exception.h"

namespace ixo {

namespace {

// ---- The opcode table ----

// What an opcode does, and so what the check reads of its operands and
// which types it takes and leaves.
enum class Form : uint8_t {
  kInvalid,           // not an opcode the machine runs
  kPlain,             // falls through; takes and leaves the types of its signature
  kIf,                // branches or falls through; takes the types of its signature
  kLoad,              // pushes a local of its type
  kStore,             // pops a value of its type into a local
  kIinc,
  kArrayLoad,         // its type: the element letter
  kArrayStore,
  kStack,             // pop ... swap: moves words without looking at them
  kGoto,              // goto, goto_w
  kJsr,               // jsr, jsr_w
  kRet,
  kTableSwitch,
  kLookupSwitch,
  kReturn,
  kThrow,
  kLdc,               // ldc, ldc_w
  kLdc2,
  kGetStatic,
  kPutStatic,
  kGetField,
  kPutField,
  kInvokeVirtual,
  kInvokeSpecial,
  kInvokeStatic,
  kInvokeInterface,
  kNew,
  kNewArray,
  kANewArray,
  kArrayLength,
  kCheckcast,
  kInstanceof,
  kMultiArray,
  kWide,
  kPackArguments,     // 0xFE: reads local 0, pushes it, a handle and an Object array
  kUnboxReturn,       // 0xFF: the prefix of a return; its effect depends on it
};

struct Op {
  Form form = Form::kInvalid;
  // Bytes with operands; 0 for the switches and wide, whose operands give
  // their length.
  uint8_t length = 0;
  // The local of the _0 ... _3 loads and stores and the one 0xFE reads; -1
  // when an operand names it.
  int8_t local = -1;
  // Loads, stores and returns: 'I' (int and smaller), 'J', 'F', 'D', 'A'
  // (reference) or 'V' (return only). Array loads and stores: the element
  // letter ('A' for references).
  char type = 0;
  // kPlain and kIf: "<taken>:<left>", deepest first, each letter a value:
  // I, J, F, D; A an initialised reference or null; R any reference, an
  // uninitialised object too; N (left only) null.
  const char* signature = nullptr;
};

constexpr uint8_t kWideOpcode = 0xC4;
constexpr uint8_t kInvokeDynamic = 0xBA;
constexpr uint8_t kPackArguments = 0xFE;
constexpr uint8_t kUnboxReturn = 0xFF;

consteval std::array<Op, 256> makeOps() {
  std::array<Op, 256> ops{};
  auto set = [&](int first, int last, Form form, int length, const char* signature = nullptr) {
    for (int op = first; op <= last; ++op) ops[op] = Op{form, static_cast<uint8_t>(length), -1, 0, signature};
  };
  // Each row of the arithmetic groups runs int, long, float, double.
  auto typed4 = [&](int first, const char* i, const char* j, const char* f, const char* d) {
    set(first, first, Form::kPlain, 1, i);
    set(first + 1, first + 1, Form::kPlain, 1, j);
    set(first + 2, first + 2, Form::kPlain, 1, f);
    set(first + 3, first + 3, Form::kPlain, 1, d);
  };
  set(0x00, 0x00, Form::kPlain, 1, ":");         // nop
  set(0x01, 0x01, Form::kPlain, 1, ":N");        // aconst_null
  set(0x02, 0x08, Form::kPlain, 1, ":I");        // iconst_m1 ... iconst_5
  set(0x09, 0x0A, Form::kPlain, 1, ":J");        // lconst
  set(0x0B, 0x0D, Form::kPlain, 1, ":F");        // fconst
  set(0x0E, 0x0F, Form::kPlain, 1, ":D");        // dconst
  set(0x10, 0x10, Form::kPlain, 2, ":I");        // bipush
  set(0x11, 0x11, Form::kPlain, 3, ":I");        // sipush
  set(0x12, 0x12, Form::kLdc, 2);
  set(0x13, 0x13, Form::kLdc, 3);
  set(0x14, 0x14, Form::kLdc2, 3);
  // Loads and stores of int, long, float, double, reference: the forms with
  // an index operand, then the four _0 ... _3 forms of each type.
  constexpr char kTypes[] = "IJFDA";
  for (int t = 0; t < 5; ++t) {
    set(0x15 + t, 0x15 + t, Form::kLoad, 2);
    set(0x36 + t, 0x36 + t, Form::kStore, 2);
    ops[0x15 + t].type = ops[0x36 + t].type = kTypes[t];
    for (int n = 0; n < 4; ++n) {
      set(0x1A + 4 * t + n, 0x1A + 4 * t + n, Form::kLoad, 1);
      set(0x3B + 4 * t + n, 0x3B + 4 * t + n, Form::kStore, 1);
      ops[0x1A + 4 * t + n].local = ops[0x3B + 4 * t + n].local = static_cast<int8_t>(n);
      ops[0x1A + 4 * t + n].type = ops[0x3B + 4 * t + n].type = kTypes[t];
    }
  }
  constexpr char kElements[] = "IJFDABCS";
  for (int e = 0; e < 8; ++e) {
    set(0x2E + e, 0x2E + e, Form::kArrayLoad, 1);
    set(0x4F + e, 0x4F + e, Form::kArrayStore, 1);
    ops[0x2E + e].type = ops[0x4F + e].type = kElements[e];
  }
  set(0x57, 0x5F, Form::kStack, 1);              // pop ... swap
  typed4(0x60, "II:I", "JJ:J", "FF:F", "DD:D");  // add
  typed4(0x64, "II:I", "JJ:J", "FF:F", "DD:D");  // sub
  typed4(0x68, "II:I", "JJ:J", "FF:F", "DD:D");  // mul
  typed4(0x6C, "II:I", "JJ:J", "FF:F", "DD:D");  // div
  typed4(0x70, "II:I", "JJ:J", "FF:F", "DD:D");  // rem
  typed4(0x74, "I:I", "J:J", "F:F", "D:D");      // neg
  typed4(0x78, "II:I", "JI:J", "II:I", "JI:J");  // ishl lshl ishr lshr
  typed4(0x7C, "II:I", "JI:J", "II:I", "JJ:J");  // iushr lushr iand land
  typed4(0x80, "II:I", "JJ:J", "II:I", "JJ:J");  // ior lor ixor lxor
  set(0x84, 0x84, Form::kIinc, 3);
  typed4(0x85, "I:J", "I:F", "I:D", "J:I");      // i2l i2f i2d l2i
  typed4(0x89, "J:F", "J:D", "F:I", "F:J");      // l2f l2d f2i f2l
  typed4(0x8D, "F:D", "D:I", "D:J", "D:F");      // f2d d2i d2l d2f
  set(0x91, 0x93, Form::kPlain, 1, "I:I");       // i2b i2c i2s
  set(0x94, 0x94, Form::kPlain, 1, "JJ:I");      // lcmp
  set(0x95, 0x96, Form::kPlain, 1, "FF:I");      // fcmpl fcmpg
  set(0x97, 0x98, Form::kPlain, 1, "DD:I");      // dcmpl dcmpg
  set(0x99, 0x9E, Form::kIf, 3, "I:");           // ifeq ... ifle
  set(0x9F, 0xA4, Form::kIf, 3, "II:");          // if_icmpeq ... if_icmple
  set(0xA5, 0xA6, Form::kIf, 3, "RR:");          // if_acmpeq if_acmpne
  set(0xA7, 0xA7, Form::kGoto, 3);
  set(0xA8, 0xA8, Form::kJsr, 3);
  set(0xA9, 0xA9, Form::kRet, 2);
  set(0xAA, 0xAA, Form::kTableSwitch, 0);
  set(0xAB, 0xAB, Form::kLookupSwitch, 0);
  constexpr char kReturns[] = "IJFDAV";
  for (int r = 0; r < 6; ++r) {
    set(0xAC + r, 0xAC + r, Form::kReturn, 1);
    ops[0xAC + r].type = kReturns[r];
  }
  set(0xB2, 0xB2, Form::kGetStatic, 3);
  set(0xB3, 0xB3, Form::kPutStatic, 3);
  set(0xB4, 0xB4, Form::kGetField, 3);
  set(0xB5, 0xB5, Form::kPutField, 3);
  set(0xB6, 0xB6, Form::kInvokeVirtual, 3);
  set(0xB7, 0xB7, Form::kInvokeSpecial, 3);
  set(0xB8, 0xB8, Form::kInvokeStatic, 3);
  set(0xB9, 0xB9, Form::kInvokeInterface, 5);
  set(0xBB, 0xBB, Form::kNew, 3);
  set(0xBC, 0xBC, Form::kNewArray, 2);
  set(0xBD, 0xBD, Form::kANewArray, 3);
  set(0xBE, 0xBE, Form::kArrayLength, 1);
  set(0xBF, 0xBF, Form::kThrow, 1);
  set(0xC0, 0xC0, Form::kCheckcast, 3);
  set(0xC1, 0xC1, Form::kInstanceof, 3);
  set(0xC2, 0xC3, Form::kPlain, 1, "A:");        // monitorenter monitorexit
  set(kWideOpcode, kWideOpcode, Form::kWide, 0);
  set(0xC5, 0xC5, Form::kMultiArray, 4);
  set(0xC6, 0xC7, Form::kIf, 3, "R:");           // ifnull ifnonnull
  set(0xC8, 0xC8, Form::kGoto, 5);
  set(0xC9, 0xC9, Form::kJsr, 5);
  set(kPackArguments, kPackArguments, Form::kPackArguments, 5);
  ops[kPackArguments].local = 0;
  set(kUnboxReturn, kUnboxReturn, Form::kUnboxReturn, 1);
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

// pop, pop2, dup, dup_x1, dup_x2, dup2, dup2_x1, dup2_x2, swap: the words
// taken (deepest first) and left, as indices of the taken words. The
// taken words fall into one or two groups that move as a whole; a long or
// double may not straddle a group's lowest word, so neither the deepest
// word nor `upper` (the lowest word of the upper group, 0 for one group)
// may be the second word of a long or double.
struct StackShuffle {
  uint8_t take;
  uint8_t upper;
  const char* left;
};
constexpr StackShuffle kShuffles[] = {{1, 0, ""},     {2, 0, ""},      {1, 0, "00"},
                                      {2, 1, "101"},  {3, 2, "2012"},  {2, 0, "0101"},
                                      {3, 1, "12012"}, {4, 2, "230123"}, {2, 1, "10"}};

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

std::string_view textOf(ByteView view) {
  return view.text == nullptr ? std::string_view() : std::string_view(view.text, static_cast<size_t>(view.length));
}

// ---- Verification types ----

// The type of one word of a local or of the operand stack: its kind in the
// low four bits, in bit 4 (locals only, and only in code with jsr) the mark
// of a local written since the innermost subroutine was entered, and a
// payload above: a reference's class (an index of the checker's names), an
// uninitialised object's `new` offset, a return address's subroutine
// entry. A long or double is its kind followed by kHigh.
using Type = uint32_t;
enum Kind : uint32_t {
  kTop,            // unusable: never written, or written differently on two paths
  kInt,            // int, short, char, byte, boolean
  kFloat,
  kLong,
  kDouble,
  kHigh,           // the second word of a long or double
  kNull,
  kReference,
  kUninitialized,  // made by the `new` at the payload, its <init> not yet called
  kUninitializedThis,
  kReturnAddress,
};
constexpr Type kKindMask = 0x0F;
constexpr Type kWritten = 0x10;
constexpr uint32_t kPayloadShift = 5;

constexpr Type makeType(Kind kind, uint32_t payload = 0) { return kind | payload << kPayloadShift; }
constexpr Kind kindOf(Type type) { return static_cast<Kind>(type & kKindMask); }
constexpr uint32_t payloadOf(Type type) { return type >> kPayloadShift; }
constexpr Type unmarked(Type type) { return type & ~kWritten; }
constexpr bool isTwoWords(Kind kind) { return kind == kLong || kind == kDouble; }

// Names 0 and 1: a reference whose class the check leaves to run time (a
// join of classes that are not loaded), and java/lang/Object.
constexpr uint32_t kSomeClass = 0;
constexpr uint32_t kObjectClass = 1;

// ---- Flow states ----

// A state: the words before an instruction. Its header holds the operand
// depth, the innermost subroutine (entry + 1; 0 outside any, kMixed where
// paths from several meet) and flags; the locals and the operand stack
// follow.
constexpr uint32_t kDepth = 0;
constexpr uint32_t kInnermost = 1;
constexpr uint32_t kFlags = 2;
constexpr uint32_t kHeaderWords = 3;
constexpr uint32_t kMixed = 0xFFFFFFFF;
// A constructor whose receiver has not had its <init> called yet.
constexpr uint32_t kThisUninitialized = 1;

// ---- The checker ----

constexpr const char* kTooComplex = "code too complex to check";

// The most state words the stored states of one method may take (64 MB).
constexpr uint64_t kStateWordLimit = uint64_t{1} << 24;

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

enum class Merge { kSame, kChanged, kFailed };

// What the check knows of one code offset.
struct Slot {
  bool start = false;
  // Begins a block: its state is kept. pc 0, branch, switch and jsr
  // targets, handlers, jsr instructions and the instructions after them.
  bool leader = false;
  bool queued = false;
  // Reached by jsr; a jsr target may be reached no other way.
  bool subroutineEntry = false;
  // A jsr that is in its subroutine's list of callers.
  bool linked = false;
  // Entry: its first caller; jsr: the next caller of its subroutine.
  int32_t firstCaller = -1;
  int32_t nextCaller = -1;
  // Where the kept state before the instruction lies in states_, and at
  // a subroutine entry the state its rets go on with; -1 for none.
  int32_t state = -1;
  int32_t returnState = -1;
};

// Work one check may still do. A unit is a bounded number of machine
// operations: one instruction stepped, one state word copied, joined or
// walked, one byte of a name hashed or compared, one probe of the name
// index, one exception-table entry or code byte scanned.
class WorkBudget {
 public:
  explicit WorkBudget(uint64_t limit) : limit_(limit) {}
  // False once the work done has passed the limit: the check then fails,
  // and what was computed after that point is never used.
  bool spend(uint64_t units) {
    done_ += units;
    return done_ <= limit_;
  }
  bool exhausted() const { return done_ > limit_; }
  uint64_t done() const { return done_; }

 private:
  uint64_t limit_;
  uint64_t done_ = 0;
};

// Reference class names of one check, numbered in the order they first
// appear. A name is kept as a view: of text that outlives the check (class
// bytes, class records, literals) or of a name the check built, which the
// table keeps. An open-addressing index (id + 1 per bucket, 0 for none, a
// power-of-two count of buckets at most half full) finds them; each name's
// hash is kept, so texts are compared only when their hashes agree and
// growing the index reads no text.
class NameTable {
 public:
  void clear() {
    names_.clear();
    hashes_.clear();
    built_.clear();
    std::fill(index_.begin(), index_.end(), 0);
  }
  uint32_t size() const { return static_cast<uint32_t>(names_.size()); }
  std::string_view operator[](uint32_t id) const { return names_[id]; }

  // The id of the name, which must outlive the check; `added` tells
  // whether it is new. Hashing, probing and comparing are charged to the
  // budget; once it is spent the answer is 0, a name every caller treats
  // as unknown (and the check fails).
  uint32_t find(std::string_view name, bool& added, WorkBudget& budget) {
    added = false;
    if (2 * (names_.size() + 1) > index_.size() && !grow(budget)) return 0;
    size_t hash = std::hash<std::string_view>{}(name);
    if (!budget.spend(name.size() + 1)) return 0;
    size_t mask = index_.size() - 1;
    size_t bucket = hash & mask;
    for (; index_[bucket] != 0; bucket = (bucket + 1) & mask) {
      uint32_t id = index_[bucket] - 1;
      if (!budget.spend(1)) return 0;
      if (hashes_[id] != hash || names_[id].size() != name.size()) continue;
      if (!budget.spend(name.size())) return 0;
      if (names_[id] == name) return id;
    }
    names_.push_back(name);
    hashes_.push_back(hash);
    index_[bucket] = size();
    added = true;
    return size() - 1;
  }

  // The id of a name the check made; the table keeps its text when new.
  uint32_t findBuilt(std::string name, bool& added, WorkBudget& budget) {
    uint32_t id = find(name, added, budget);
    if (added) names_[id] = built_.emplace_back(std::move(name));
    return id;
  }

 private:
  bool grow(WorkBudget& budget) {
    index_.assign(std::max<size_t>(16, 2 * index_.size()), 0);
    size_t mask = index_.size() - 1;
    for (uint32_t id = 0; id < size(); ++id) {
      size_t bucket = hashes_[id] & mask;
      while (index_[bucket] != 0) bucket = (bucket + 1) & mask;
      index_[bucket] = id + 1;
    }
    return budget.spend(index_.size());
  }

  std::vector<std::string_view> names_;
  std::vector<size_t> hashes_;
  // Built names; a deque, so that views of its texts stay valid.
  std::deque<std::string> built_;
  std::vector<uint32_t> index_;
};

// The buffers of a check. Each thread keeps one between checks, so that
// checking a class's methods allocates only when a method needs more room
// than one before it; what a very large method made it take is given back.
struct CheckSpace {
  std::vector<Slot> slots;
  // The kept states, one stride each.
  std::vector<Type> states;
  std::vector<uint32_t> work;
  // The state of the instruction being stepped.
  std::vector<Type> current;
  // The state a handler or a return from a subroutine gets, and the
  // state at pc 0.
  std::vector<Type> scratch;
  // The catch type of each exception-table entry.
  std::vector<Type> catchTypes;
  NameTable names;
  // The class record each name names when it is loaded (looked up once).
  std::vector<const ClassRecord*> records;
  std::vector<bool> lookedUp;
  // Set while a check uses the space: checks do not nest.
  bool inUse = false;

  void clear() {
    slots.clear();
    states.clear();
    work.clear();
    catchTypes.clear();
    names.clear();
    records.clear();
    lookedUp.clear();
  }

  // Gives back the slots and states of a method that needed more than a
  // few hundred kilobytes of them; the other buffers stay small (a frame's
  // width, a method's handlers and names).
  void trim() {
    constexpr size_t kKeptSlots = size_t{1} << 13;
    constexpr size_t kKeptStateWords = size_t{1} << 16;
    if (slots.capacity() > kKeptSlots) std::vector<Slot>().swap(slots);
    if (states.capacity() > kKeptStateWords) std::vector<Type>().swap(states);
  }
};

CheckSpace& checkSpace() {
  thread_local CheckSpace space;
  return space;
}

class CodeChecker {
 public:
  // The space must be clear; the check may do `workLimit` units of work.
  CodeChecker(const MethodRecord& method, CheckSpace& space, uint64_t workLimit)
      : method_(method),
        owner_(method.owner),
        code_(method.code),
        length_(method.codeLength),
        maxLocals_(method.maxLocals),
        stride_(kHeaderWords + method.maxLocals + method.maxStack),
        slots_(space.slots),
        states_(space.states),
        work_(space.work),
        current_(space.current),
        scratch_(space.scratch),
        catchTypes_(space.catchTypes),
        names_(space.names),
        records_(space.records),
        lookedUp_(space.lookedUp),
        budget_(workLimit) {}

  // True when the code passes; otherwise what() and pc() say why.
  bool run();
  const char* what() const { return what_; }
  uint32_t pc() const { return failurePc_; }
  uint64_t workDone() const { return budget_.done(); }
  bool tooComplex() const { return budget_.exhausted(); }

 private:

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

  // Structure: the code decodes, its targets and handlers lie on
  // instruction starts.
  bool checkMethod();
  bool scan();
  bool decode(uint32_t pc, Instruction& instruction);
  bool measureSwitch(uint32_t pc, Form form, uint32_t& length);
  void markLeaders();
  void markTarget(int64_t target);
  bool checkHandlers();

  // Names of reference types.
  // The id of a name whose text outlives the check, and of one the check
  // made.
  uint32_t nameId(std::string_view name);
  uint32_t builtNameId(std::string name);
  void addedName(bool added);
  Type referenceTo(std::string_view name) { return makeType(kReference, nameId(name)); }
  const ClassRecord* loadedClass(uint32_t id);
  bool sameName(std::string_view a, std::string_view b);
  bool namesClass(const ClassRecord* record, std::string_view name);
  bool assignable(uint32_t from, uint32_t to);
  uint32_t join(uint32_t a, uint32_t b);
  uint32_t joinClasses(std::string_view first, std::string_view second);
  Type joinWords(Type a, Type b);

  // The flow.
  bool flow();
  void initialState(std::vector<Type>& state);
  bool runBlock(uint32_t pc);
  bool step(const Instruction& instruction, bool& goesOn);
  bool reach(uint32_t from, int64_t target, Edge edge, const Type* state);
  Merge mergeInto(int32_t at, const Type* state, uint32_t pc);
  int32_t newState(const Type* state);
  bool flowToHandlers(uint32_t pc);
  bool flowSwitch(const Instruction& instruction);
  bool callSubroutine(const Instruction& instruction);
  bool returnFromSubroutine(const Instruction& instruction);
  bool continueAfterCall(uint32_t caller, uint32_t entry);

  // The current state's words.
  uint32_t& depth() { return current_[kDepth]; }
  Type* locals() { return current_.data() + kHeaderWords; }
  Type* stack() { return current_.data() + kHeaderWords + maxLocals_; }
  bool push(Type type, uint32_t pc);
  bool pushValue(Type type, uint32_t pc);
  bool popValue(char letter, uint32_t pc, Type* popped = nullptr);
  bool popReference(uint32_t pc, Type& popped);
  bool popAssignable(Type expected, uint32_t pc);
  bool takeSignature(const char* signature, uint32_t pc);
  void writeLocal(uint32_t local, Type type);
  void replaceEverywhere(Type from, Type to);

  // Instructions.
  bool checkLocal(const Instruction& instruction, uint32_t words);
  bool expectConstant(const Instruction& instruction, uint32_t tags);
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
  Type fieldValueType(ByteView descriptor, int32_t at, int32_t& end);
  bool load(const Instruction& instruction);
  bool store(const Instruction& instruction);
  bool arrayLoad(const Instruction& instruction);
  bool arrayStore(const Instruction& instruction);
  bool popArray(char element, uint32_t pc, Type& array);
  bool shuffle(const Instruction& instruction);
  bool ldc(const Instruction& instruction);
  bool field(const Instruction& instruction);
  bool invoke(const Instruction& instruction);
  bool popArguments(ByteView descriptor, uint32_t pc);
  bool popReceiver(const Instruction& instruction, ByteView name, ByteView className);
  bool initialize(const Instruction& instruction, ByteView className);
  bool classInstruction(const Instruction& instruction);
  bool newArray(const Instruction& instruction);
  bool multiArray(const Instruction& instruction);
  bool returnValue(const Instruction& instruction);
  bool packArguments(const Instruction& instruction);
  bool unboxReturn(const Instruction& instruction);

  const MethodRecord& method_;
  const ClassRecord* owner_;
  const uint8_t* code_;
  uint32_t length_;
  uint32_t maxLocals_;
  uint32_t stride_;
  ByteView descriptor_;
  // The method's return kind and, for 'A', its class.
  char returnKind_ = 0;
  Type returnType_ = 0;
  bool hasJsr_ = false;
  // The buffers, in the thread's check space.
  std::vector<Slot>& slots_;
  std::vector<Type>& states_;
  std::vector<uint32_t>& work_;
  std::vector<Type>& current_;
  std::vector<Type>& scratch_;
  std::vector<Type>& catchTypes_;
  NameTable& names_;
  std::vector<const ClassRecord*>& records_;
  std::vector<bool>& lookedUp_;
  WorkBudget budget_;
  // The instruction being stepped.
  uint32_t pc_ = 0;
  const char* what_ = nullptr;
  uint32_t failurePc_ = 0;
};

bool CodeChecker::run() {
  nameId("");  // kSomeClass
  nameId(textOf(classlib::kObject));
  // Both names must be in the table before anything reads it.
  if (budget_.exhausted()) return fail(kTooComplex, 0);
  bool passed = checkMethod() && scan() && checkHandlers() && flow();
  // Past the budget, answers were cut short: whatever the outcome, the
  // code is refused for its cost.
  if (budget_.exhausted()) return fail(kTooComplex, passed ? pc_ : failurePc_);
  return passed;
}

// ---- Structure ----

// The code's size, and whether the method's arguments and return type fit
// it.
bool CodeChecker::checkMethod() {
  if (length_ > kMaxCodeLength) return fail("code too long", 0);
  descriptor_ = owner_->utf8At(method_.descriptorIndex);
  int32_t arguments = 0;
  returnKind_ = methodKind(descriptor_, arguments);
  if (returnKind_ == 0) return fail("bad method descriptor", 0);
  uint32_t receiver = (method_.accessFlags & kAccStatic) != 0 ? 0 : 1;
  if (static_cast<uint32_t>(arguments) + receiver > maxLocals_) return fail("arguments do not fit max_locals", 0);
  if (returnKind_ == 'A') {
    int32_t end = 0;
    int32_t close = static_cast<int32_t>(textOf(descriptor_).find(')'));
    returnType_ = fieldValueType(descriptor_, close + 1, end);
  }
  return true;
}

// Marks every instruction start and the leaders.
bool CodeChecker::scan() {
  // This pass and markLeaders() read each code byte at most once more.
  budget_.spend(2 * uint64_t{length_});
  slots_.resize(length_);
  for (uint32_t pc = 0; pc < length_;) {
    Instruction instruction;
    if (!decode(pc, instruction)) return false;
    slots_[pc].start = true;
    hasJsr_ = hasJsr_ || instruction.op->form == Form::kJsr;
    pc += instruction.length;
  }
  markLeaders();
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

// A target that is no instruction start is refused when it is reached.
void CodeChecker::markTarget(int64_t target) {
  if (target >= 0 && target < length_) slots_[static_cast<uint32_t>(target)].leader = true;
}

void CodeChecker::markLeaders() {
  markTarget(0);
  for (uint32_t pc = 0; pc < length_; ++pc) {
    if (!slots_[pc].start) continue;
    Instruction instruction;
    decode(pc, instruction);
    switch (instruction.op->form) {
      case Form::kIf:
      case Form::kGoto:
        markTarget(branchTarget(instruction));
        break;
      case Form::kJsr:
        markTarget(pc);
        markTarget(branchTarget(instruction));
        markTarget(pc + instruction.length);
        break;
      case Form::kTableSwitch:
      case Form::kLookupSwitch: {
        bool table = instruction.op->form == Form::kTableSwitch;
        uint32_t operands = switchOperands(pc);
        markTarget(int64_t{pc} + s32(operands));
        for (uint32_t at = operands + 12; at < pc + instruction.length; at += table ? 4 : 8) {
          markTarget(int64_t{pc} + s32(at));
        }
        break;
      }
      default:
        break;
    }
  }
  for (uint16_t i = 0; i < method_.exceptionCount; ++i) markTarget(method_.exceptionTable[i].handlerPc);
}

bool CodeChecker::checkHandlers() {
  budget_.spend(method_.exceptionCount);
  catchTypes_.resize(method_.exceptionCount);
  for (uint16_t i = 0; i < method_.exceptionCount; ++i) {
    const ExceptionEntry& entry = method_.exceptionTable[i];
    if (entry.startPc >= entry.endPc || entry.endPc > length_ || !slots_[entry.startPc].start ||
        (entry.endPc < length_ && !slots_[entry.endPc].start)) {
      return fail("bad exception handler range", entry.startPc);
    }
    if (entry.handlerPc >= length_ || !slots_[entry.handlerPc].start) {
      return fail("exception handler outside the code", entry.handlerPc);
    }
    ByteView name = entry.catchType == 0 ? classlib::name("java/lang/Throwable") : classRefName(owner_, entry.catchType);
    if (entry.catchType != 0 && (constantTag(owner_, entry.catchType) != kTagClass || name.length <= 0)) {
      return fail("exception handler catch type not a class", entry.handlerPc);
    }
    catchTypes_[i] = referenceTo(textOf(name));
  }
  return true;
}

// ---- Reference types ----

uint32_t CodeChecker::nameId(std::string_view name) {
  bool added = false;
  uint32_t id = names_.find(name, added, budget_);
  addedName(added);
  return id;
}

uint32_t CodeChecker::builtNameId(std::string name) {
  bool added = false;
  uint32_t id = names_.findBuilt(std::move(name), added, budget_);
  addedName(added);
  return id;
}

void CodeChecker::addedName(bool added) {
  if (!added) return;
  records_.push_back(nullptr);
  lookedUp_.push_back(false);
}

// The class of that name when it is in the class tables; nothing is loaded.
const ClassRecord* CodeChecker::loadedClass(uint32_t id) {
  if (!lookedUp_[id]) {
    lookedUp_[id] = true;
    std::string_view name = names_[id];
    if (!name.empty() && name[0] != '[') {
      budget_.spend(name.size());
      records_[id] = findLoadedClass(ByteView(name.data(), static_cast<int32_t>(name.size()), false));
    }
  }
  return records_[id];
}

// The element of an array name: a class name or an array name, or for an
// array of a primitive type its letter (see primitiveElements()).
std::string_view elementOf(std::string_view array) {
  std::string_view element = array.substr(1);
  if (!element.empty() && element[0] == 'L' && element.back() == ';') return element.substr(1, element.size() - 2);
  return element;
}

bool primitiveElements(std::string_view array) { return array.size() < 2 || (array[1] != 'L' && array[1] != '['); }

// Whether two names are the same text; comparing is charged per byte.
bool CodeChecker::sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  budget_.spend(a.size());
  return a == b;
}

bool CodeChecker::namesClass(const ClassRecord* record, std::string_view name) {
  return sameName(textOf(record->name()), name);
}

// Whether a value of class `from` may stand where class `to` is declared.
// Only what the tables prove false is false: a class that is not loaded,
// an interface or the join of unloaded classes pass, and the machine's
// run-time checks of receivers, casts and array stores judge them. Arrays
// of references are peeled one dimension at a time in a loop: a name may
// have thousands.
bool CodeChecker::assignable(uint32_t from, uint32_t to) {
  std::string_view source = names_[from];
  std::string_view target = names_[to];
  for (;;) {
    // The empty name is kSomeClass's, also the element of "[L;".
    if (source.empty() || target.empty() || sameName(source, target) || target == textOf(classlib::kObject)) {
      return true;
    }
    if (target[0] != '[') break;
    if (source[0] != '[' || primitiveElements(source) || primitiveElements(target)) return false;
    source = elementOf(source);
    target = elementOf(target);
    if (!budget_.spend(1)) return true;
  }
  const ClassRecord* targetClass = loadedClass(nameId(target));
  bool targetIsClass = targetClass != nullptr && (targetClass->accessFlags & kAccInterface) == 0;
  if (source[0] == '[') return !targetIsClass;
  const ClassRecord* sourceClass = loadedClass(nameId(source));
  if (sourceClass == nullptr || !targetIsClass) return true;
  for (uint32_t i = 0; i < sourceClass->depth; ++i) {
    if (namesClass(sourceClass->superclasses[i], target)) return true;
  }
  return false;
}

// The join of two reference classes: the nearest common superclass of two
// loaded classes, java/lang/Object for an array and anything else,
// kSomeClass when a class is not loaded. Two arrays of references join
// their elements, dimension by dimension in a loop, into an array of as
// many dimensions.
uint32_t CodeChecker::join(uint32_t a, uint32_t b) {
  std::string_view first = names_[a];
  std::string_view second = names_[b];
  uint32_t dimensions = 0;
  std::string_view element;
  for (;;) {
    if (first.empty() || second.empty()) return kSomeClass;
    if (sameName(first, second)) {
      if (dimensions == 0) return a;
      element = first;
      break;
    }
    bool firstArray = first[0] == '[';
    bool secondArray = second[0] == '[';
    if (!firstArray || !secondArray || primitiveElements(first) || primitiveElements(second)) {
      uint32_t joined = firstArray || secondArray ? kObjectClass : joinClasses(first, second);
      if (dimensions == 0 || joined == kSomeClass) return joined;
      element = names_[joined];
      break;
    }
    first = elementOf(first);
    second = elementOf(second);
    ++dimensions;
    if (!budget_.spend(1)) return kSomeClass;
  }
  budget_.spend(dimensions + element.size());
  std::string name(dimensions, '[');
  if (element[0] == '[') {
    name += element;
  } else {
    name.append("L").append(element).append(";");
  }
  return builtNameId(std::move(name));
}

// The nearest common superclass of two classes that are not arrays.
uint32_t CodeChecker::joinClasses(std::string_view first, std::string_view second) {
  if (first == textOf(classlib::kObject) || second == textOf(classlib::kObject)) return kObjectClass;
  const ClassRecord* x = loadedClass(nameId(first));
  const ClassRecord* y = loadedClass(nameId(second));
  if (x == nullptr || y == nullptr) return kSomeClass;
  // Both chains hold at most kMaxDepth classes, root first.
  for (const ClassRecord* candidate = x; candidate != nullptr; candidate = candidate->superclass()) {
    if (!budget_.spend(1 + uint64_t{y->depth})) return kSomeClass;
    std::string_view name = textOf(candidate->name());
    if (namesClass(y, name)) return nameId(name);
    for (uint32_t i = 0; i < y->depth; ++i) {
      if (namesClass(y->superclasses[i], name)) return nameId(name);
    }
  }
  return kObjectClass;
}

// The join of two words of a local: equal words stay, two references join
// their classes, anything else becomes unusable. The written mark of
// either survives.
Type CodeChecker::joinWords(Type a, Type b) {
  Type written = (a | b) & kWritten;
  a = unmarked(a);
  b = unmarked(b);
  if (a == b) return a | written;
  if (kindOf(a) == kNull && kindOf(b) == kReference) return b | written;
  if (kindOf(b) == kNull && kindOf(a) == kReference) return a | written;
  if (kindOf(a) == kReference && kindOf(b) == kReference) {
    return makeType(kReference, join(payloadOf(a), payloadOf(b))) | written;
  }
  return kTop | written;
}

// ---- The flow ----

// The state at pc 0: the receiver and the arguments.
void CodeChecker::initialState(std::vector<Type>& state) {
  state.assign(stride_, kTop);
  Type* local = state.data() + kHeaderWords;
  if ((method_.accessFlags & kAccStatic) == 0) {
    bool constructor = textOf(owner_->utf8At(method_.nameIndex)) == "<init>" && owner_->superclass() != nullptr;
    *local++ = constructor ? makeType(kUninitializedThis) : referenceTo(textOf(owner_->name()));
    if (constructor) state[kFlags] |= kThisUninitialized;
  }
  for (int32_t at = 1; descriptor_.text[at] != ')';) {
    int32_t end = at;
    Type type = fieldValueType(descriptor_, at, end);
    *local++ = type;
    if (isTwoWords(kindOf(type))) *local++ = kHigh;
    at = end;
  }
}

// Carries the states from pc 0 until nothing changes. Each block (from a
// leader to the next leader or a jump) is stepped with the state kept at
// its leader; only leaders keep states.
bool CodeChecker::flow() {
  initialState(scratch_);
  if (!reach(0, 0, Edge::kNext, scratch_.data())) return false;
  while (!work_.empty()) {
    uint32_t pc = work_.back();
    work_.pop_back();
    slots_[pc].queued = false;
    if (!runBlock(pc)) return false;
  }
  return true;
}

bool CodeChecker::runBlock(uint32_t pc) {
  const Type* kept = states_.data() + slots_[pc].state;
  current_.assign(kept, kept + stride_);
  budget_.spend(stride_);
  for (;;) {
    pc_ = pc;
    if (!budget_.spend(1)) return fail(kTooComplex, pc);
    Instruction instruction;
    [[maybe_unused]] bool decoded = decode(pc, instruction);
    assert(decoded);  // scan() decoded every instruction start
    if (!flowToHandlers(pc)) return false;
    bool goesOn = false;
    if (!step(instruction, goesOn)) return false;
    if (!goesOn) return true;
    uint32_t next = pc + instruction.length;
    if (next >= length_ || slots_[next].leader) return reach(pc, next, Edge::kNext, current_.data());
    pc = next;
  }
}

// Joins the state into the target's and queues the target when its state
// changed.
bool CodeChecker::reach(uint32_t from, int64_t target, Edge edge, const Type* state) {
  if (target < 0 || target >= length_) {
    return fail(edge == Edge::kNext ? "falls off the end of the code" : "branch target outside the code", from);
  }
  auto pc = static_cast<uint32_t>(target);
  Slot& slot = slots_[pc];
  if (!slot.start) return fail("branch into the middle of an instruction", from);
  assert(slot.leader);
  bool viaJsr = edge == Edge::kJsr;
  if (slot.state < 0) {
    slot.subroutineEntry = viaJsr;
  } else if (slot.subroutineEntry != viaJsr) {
    return fail("subroutine entry reached without jsr", from);
  }
  if (slot.state < 0) {
    slot.state = newState(state);
    if (slot.state < 0) return fail(kTooComplex, from);
  } else {
    switch (mergeInto(slot.state, state, pc)) {
      case Merge::kFailed: return false;
      case Merge::kSame: return true;
      case Merge::kChanged: break;
    }
  }
  if (!slot.queued) {
    slot.queued = true;
    work_.push_back(pc);
  }
  return true;
}

int32_t CodeChecker::newState(const Type* state) {
  if (states_.size() + stride_ > kStateWordLimit || !budget_.spend(stride_)) return -1;
  auto at = static_cast<int32_t>(states_.size());
  states_.insert(states_.end(), state, state + stride_);
  return at;
}

// Joins a state into the one kept at `at`: the depths must agree and so
// must the kinds on the stack; locals that disagree become unusable.
Merge CodeChecker::mergeInto(int32_t at, const Type* state, uint32_t pc) {
  Type* mine = states_.data() + at;
  if (!budget_.spend(stride_)) {
    fail(kTooComplex, pc);
    return Merge::kFailed;
  }
  if (mine[kDepth] != state[kDepth]) {
    fail("inconsistent stack depth", pc);
    return Merge::kFailed;
  }
  bool changed = false;
  auto update = [&](Type& word, Type joined) {
    if (word != joined) {
      word = joined;
      changed = true;
    }
  };
  update(mine[kInnermost], mine[kInnermost] == state[kInnermost] ? state[kInnermost] : kMixed);
  update(mine[kFlags], mine[kFlags] | state[kFlags]);
  // A join of two classes walks their superclass chains: past the budget
  // the merge stops at once.
  for (uint32_t i = kHeaderWords; i < kHeaderWords + maxLocals_; ++i) {
    update(mine[i], joinWords(mine[i], state[i]));
    if (budget_.exhausted()) break;
  }
  uint32_t stackStart = kHeaderWords + maxLocals_;
  for (uint32_t i = stackStart; i < stackStart + state[kDepth] && !budget_.exhausted(); ++i) {
    Type joined = joinWords(mine[i], state[i]);
    if (kindOf(joined) == kTop && kindOf(mine[i]) != kTop) {
      fail("inconsistent stack types", pc);
      return Merge::kFailed;
    }
    update(mine[i], joined);
  }
  return changed ? Merge::kChanged : Merge::kSame;
}

// An exception at pc reaches every handler covering it with the locals
// before the instruction and the exception alone on the stack.
bool CodeChecker::flowToHandlers(uint32_t pc) {
  budget_.spend(method_.exceptionCount);
  for (uint16_t i = 0; i < method_.exceptionCount; ++i) {
    const ExceptionEntry& entry = method_.exceptionTable[i];
    if (pc < entry.startPc || pc >= entry.endPc) continue;
    scratch_ = current_;
    scratch_[kDepth] = 1;
    if (method_.maxStack == 0) return fail("stack overflow", pc);
    scratch_[kHeaderWords + maxLocals_] = catchTypes_[i];
    if (!reach(pc, entry.handlerPc, Edge::kHandler, scratch_.data())) return false;
  }
  return true;
}

bool CodeChecker::flowSwitch(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  uint32_t operands = switchOperands(pc);
  uint32_t end = pc + instruction.length;
  bool table = instruction.op->form == Form::kTableSwitch;
  // The default, then every offset: tableswitch's follow default, low and
  // high; lookupswitch's follow default, count and each key. Both begin 12
  // bytes in.
  if (!reach(pc, int64_t{pc} + s32(operands), Edge::kBranch, current_.data())) return false;
  for (uint32_t at = operands + 12; at < end; at += table ? 4 : 8) {
    if (!reach(pc, int64_t{pc} + s32(at), Edge::kBranch, current_.data())) return false;
  }
  return true;
}

// ---- Subroutines ----
//
// jsr pushes the return address of its subroutine and enters it with every
// local unmarked; a store marks the local it writes. A ret of the
// innermost subroutine joins its state into the entry's return state,
// which goes on after every jsr that calls the subroutine: the marked
// locals (written since the entry) as the ret has them, the others as they
// were before that jsr. Since every entry of a subroutine stores its return
// address in the same local, a ret returns to the jsr that entered last,
// and the locals no path marked still hold what they held there.

bool CodeChecker::callSubroutine(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  int64_t target = branchTarget(instruction);
  if (target < 0 || target >= length_) return fail("branch target outside the code", pc);
  auto entry = static_cast<uint32_t>(target);
  scratch_ = current_;
  budget_.spend(stride_);
  for (uint32_t i = 0; i < maxLocals_; ++i) scratch_[kHeaderWords + i] = unmarked(scratch_[kHeaderWords + i]);
  scratch_[kInnermost] = entry + 1;
  if (scratch_[kDepth] >= method_.maxStack) return fail("stack overflow", pc);
  scratch_[kHeaderWords + maxLocals_ + scratch_[kDepth]++] = makeType(kReturnAddress, entry);
  if (!reach(pc, target, Edge::kJsr, scratch_.data())) return false;
  Slot& caller = slots_[pc];
  if (!caller.linked) {
    caller.linked = true;
    caller.nextCaller = slots_[entry].firstCaller;
    slots_[entry].firstCaller = static_cast<int32_t>(pc);
  }
  return slots_[entry].returnState < 0 || continueAfterCall(pc, entry);
}

// After the jsr at `caller`: the entry's return state with the locals it
// did not mark taken from the state before the jsr.
bool CodeChecker::continueAfterCall(uint32_t caller, uint32_t entry) {
  const Type* returned = states_.data() + slots_[entry].returnState;
  const Type* before = states_.data() + slots_[caller].state;
  scratch_.assign(returned, returned + stride_);
  budget_.spend(stride_);
  scratch_[kInnermost] = before[kInnermost];
  for (uint32_t i = kHeaderWords; i < kHeaderWords + maxLocals_; ++i) {
    if ((returned[i] & kWritten) == 0) scratch_[i] = before[i];
  }
  uint32_t next = caller + kOps[code_[caller]].length;
  return reach(caller, next, Edge::kNext, scratch_.data());
}

bool CodeChecker::returnFromSubroutine(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  Type address = unmarked(locals()[localIndex(instruction)]);
  if (kindOf(address) != kReturnAddress) return fail("ret of a local without a return address", pc);
  uint32_t entry = payloadOf(address);
  if (current_[kInnermost] != entry + 1) return fail("ret of a subroutine that is not the innermost", pc);
  Slot& slot = slots_[entry];
  if (slot.returnState < 0) {
    slot.returnState = newState(current_.data());
    if (slot.returnState < 0) return fail(kTooComplex, pc);
  } else {
    switch (mergeInto(slot.returnState, current_.data(), pc)) {
      case Merge::kFailed: return false;
      case Merge::kSame: return true;
      case Merge::kChanged: break;
    }
  }
  for (int32_t caller = slot.firstCaller; caller >= 0; caller = slots_[caller].nextCaller) {
    if (!continueAfterCall(static_cast<uint32_t>(caller), entry)) return false;
  }
  return true;
}

// ---- The operand stack and the locals ----

bool CodeChecker::push(Type type, uint32_t pc) {
  if (depth() >= method_.maxStack) return fail("stack overflow", pc);
  stack()[depth()++] = type;
  return true;
}

// A value: one word, or a long or double with its second word.
bool CodeChecker::pushValue(Type type, uint32_t pc) {
  return push(type, pc) && (!isTwoWords(kindOf(type)) || push(kHigh, pc));
}

const char* expectedMessage(char letter) {
  switch (letter) {
    case 'I': return "int expected";
    case 'J': return "long expected";
    case 'F': return "float expected";
    case 'D': return "double expected";
    default: return "reference expected";
  }
}

// Pops a value of the signature letter (see Op::signature).
bool CodeChecker::popValue(char letter, uint32_t pc, Type* popped) {
  bool twoWords = letter == 'J' || letter == 'D';
  if (depth() < (twoWords ? 2u : 1u)) return fail("stack underflow", pc);
  Type top = stack()[depth() - 1];
  Kind kind = kindOf(top);
  if (twoWords) {
    if (kind != kHigh || kindOf(stack()[depth() - 2]) != (letter == 'J' ? kLong : kDouble)) {
      return fail(expectedMessage(letter), pc);
    }
    depth() -= 2;
    return true;
  }
  bool fits = false;
  switch (letter) {
    case 'I': fits = kind == kInt; break;
    case 'F': fits = kind == kFloat; break;
    case 'A': fits = kind == kNull || kind == kReference; break;
    case 'R': fits = kind == kNull || kind == kReference || kind == kUninitialized || kind == kUninitializedThis; break;
    default: break;
  }
  if (!fits) {
    bool uninitialized = kind == kUninitialized || kind == kUninitializedThis;
    return fail(uninitialized ? "uninitialized object used" : expectedMessage(letter), pc);
  }
  --depth();
  if (popped != nullptr) *popped = top;
  return true;
}

bool CodeChecker::popReference(uint32_t pc, Type& popped) { return popValue('A', pc, &popped); }

// Pops a value that may stand where `expected` (a value type) is declared.
bool CodeChecker::popAssignable(Type expected, uint32_t pc) {
  switch (kindOf(expected)) {
    case kInt: return popValue('I', pc);
    case kFloat: return popValue('F', pc);
    case kLong: return popValue('J', pc);
    case kDouble: return popValue('D', pc);
    default: break;
  }
  Type value = 0;
  if (!popReference(pc, value)) return false;
  if (kindOf(value) == kReference && !assignable(payloadOf(value), payloadOf(expected))) {
    return fail("reference of the wrong class", pc);
  }
  return true;
}

bool CodeChecker::takeSignature(const char* signature, uint32_t pc) {
  const char* colon = signature;
  while (*colon != ':') ++colon;
  for (const char* letter = colon; letter != signature;) {
    if (!popValue(*--letter, pc)) return false;
  }
  for (const char* letter = colon + 1; *letter != 0; ++letter) {
    Type type = *letter == 'I' ? makeType(kInt)
                : *letter == 'J' ? makeType(kLong)
                : *letter == 'F' ? makeType(kFloat)
                : *letter == 'D' ? makeType(kDouble)
                                 : makeType(kNull);
    if (!pushValue(type, pc)) return false;
  }
  return true;
}

// Writes one word of a local. A long or double whose other word this
// overwrites becomes unusable; in code with subroutines the local is
// marked written.
void CodeChecker::writeLocal(uint32_t local, Type type) {
  Type* words = locals();
  Type mark = hasJsr_ ? kWritten : 0;
  Kind old = kindOf(words[local]);
  if (old == kHigh && local > 0 && isTwoWords(kindOf(words[local - 1]))) words[local - 1] = kTop | mark;
  if (isTwoWords(old) && local + 1 < maxLocals_) words[local + 1] = kTop | mark;
  words[local] = type | mark;
}

// Gives every word of that type (an uninitialised object) another type.
void CodeChecker::replaceEverywhere(Type from, Type to) {
  budget_.spend(uint64_t{maxLocals_} + depth());
  for (uint32_t i = 0; i < maxLocals_; ++i) {
    if (unmarked(locals()[i]) == from) locals()[i] = to | (hasJsr_ ? kWritten : 0);
  }
  for (uint32_t i = 0; i < depth(); ++i) {
    if (stack()[i] == from) stack()[i] = to;
  }
}

// ---- Instructions ----

// Steps one instruction from the current state; goesOn tells whether
// execution may fall through to the next one.
bool CodeChecker::step(const Instruction& instruction, bool& goesOn) {
  const Op& op = *instruction.op;
  uint32_t pc = instruction.pc;
  goesOn = true;
  switch (op.form) {
    case Form::kPlain: return takeSignature(op.signature, pc);
    case Form::kIf:
      return takeSignature(op.signature, pc) &&
             reach(pc, branchTarget(instruction), Edge::kBranch, current_.data());
    case Form::kLoad: return load(instruction);
    case Form::kStore: return store(instruction);
    case Form::kIinc:
      if (!checkLocal(instruction, 1)) return false;
      if (kindOf(locals()[localIndex(instruction)]) != kInt) return fail("local of the wrong type", pc);
      writeLocal(localIndex(instruction), makeType(kInt));
      return true;
    case Form::kArrayLoad: return arrayLoad(instruction);
    case Form::kArrayStore: return arrayStore(instruction);
    case Form::kStack: return shuffle(instruction);
    case Form::kGoto:
      goesOn = false;
      return reach(pc, branchTarget(instruction), Edge::kBranch, current_.data());
    case Form::kJsr: goesOn = false; return callSubroutine(instruction);
    case Form::kRet:
      goesOn = false;
      return checkLocal(instruction, 1) && returnFromSubroutine(instruction);
    case Form::kTableSwitch:
    case Form::kLookupSwitch:
      goesOn = false;
      return popValue('I', pc) && flowSwitch(instruction);
    case Form::kReturn: goesOn = false; return returnValue(instruction);
    case Form::kThrow: {
      goesOn = false;
      Type thrown = 0;
      return popReference(pc, thrown);
    }
    case Form::kLdc:
    case Form::kLdc2: return ldc(instruction);
    case Form::kGetStatic:
    case Form::kPutStatic:
    case Form::kGetField:
    case Form::kPutField: return field(instruction);
    case Form::kInvokeVirtual:
    case Form::kInvokeSpecial:
    case Form::kInvokeStatic:
    case Form::kInvokeInterface: return invoke(instruction);
    case Form::kNew:
    case Form::kANewArray:
    case Form::kCheckcast:
    case Form::kInstanceof: return classInstruction(instruction);
    case Form::kNewArray: return newArray(instruction);
    case Form::kMultiArray: return multiArray(instruction);
    case Form::kArrayLength: {
      Type array = 0;
      return popArray(0, pc, array) && push(makeType(kInt), pc);
    }
    case Form::kPackArguments: return packArguments(instruction);
    case Form::kUnboxReturn: return unboxReturn(instruction);
    case Form::kWide:
    case Form::kInvalid: break;
  }
  assert(false);  // decode() refuses these
  return fail("unknown opcode", pc);
}

uint32_t CodeChecker::localIndex(const Instruction& instruction) const {
  if (instruction.op->local >= 0) return static_cast<uint32_t>(instruction.op->local);
  return instruction.wide ? u16(instruction.pc + 2) : u8(instruction.pc + 1);
}

bool CodeChecker::checkLocal(const Instruction& instruction, uint32_t words) {
  if (localIndex(instruction) + words > maxLocals_) return fail("local variable index out of range", instruction.pc);
  return true;
}

// `tags` has bit (1 << tag) set for each tag the instruction accepts.
bool CodeChecker::expectConstant(const Instruction& instruction, uint32_t tags) {
  uint8_t tag = constantTag(owner_, constantIndex(instruction));
  if (tag == 0 || (tags & (1u << tag)) == 0) return fail("constant of the wrong kind", instruction.pc);
  return true;
}

// The value type of the field type at `at` of a descriptor that
// fieldType() read before.
Type CodeChecker::fieldValueType(ByteView descriptor, int32_t at, int32_t& end) {
  char kind = fieldType(descriptor, at, end);
  switch (kind) {
    case 'I': return makeType(kInt);
    case 'J': return makeType(kLong);
    case 'F': return makeType(kFloat);
    case 'D': return makeType(kDouble);
    default: break;
  }
  std::string_view text = textOf(descriptor).substr(static_cast<size_t>(at), static_cast<size_t>(end - at));
  return referenceTo(text[0] == 'L' ? text.substr(1, text.size() - 2) : text);
}

bool CodeChecker::load(const Instruction& instruction) {
  char type = instruction.op->type;
  uint32_t words = type == 'J' || type == 'D' ? 2 : 1;
  if (!checkLocal(instruction, words)) return false;
  const Type* local = locals() + localIndex(instruction);
  Type value = unmarked(local[0]);
  Kind kind = kindOf(value);
  bool fits = false;
  switch (type) {
    case 'I': fits = kind == kInt; break;
    case 'F': fits = kind == kFloat; break;
    case 'J': fits = kind == kLong && kindOf(local[1]) == kHigh; break;
    case 'D': fits = kind == kDouble && kindOf(local[1]) == kHigh; break;
    default:
      fits = kind == kNull || kind == kReference || kind == kUninitialized || kind == kUninitializedThis;
      break;
  }
  if (!fits) return fail("local of the wrong type", instruction.pc);
  return pushValue(value, instruction.pc);
}

bool CodeChecker::store(const Instruction& instruction) {
  char type = instruction.op->type;
  uint32_t pc = instruction.pc;
  uint32_t words = type == 'J' || type == 'D' ? 2 : 1;
  if (!checkLocal(instruction, words)) return false;
  Type value = makeType(type == 'I' ? kInt : type == 'F' ? kFloat : type == 'J' ? kLong : kDouble);
  if (type == 'A') {
    // A return address may only be stored by the first instruction of its
    // subroutine, so that a ret always finds the latest one.
    if (depth() == 0) return fail("stack underflow", pc);
    value = stack()[depth() - 1];
    Kind kind = kindOf(value);
    bool entryStore = kind == kReturnAddress && slots_[pc].subroutineEntry && payloadOf(value) == pc;
    if (kind == kReturnAddress && !entryStore) return fail("return address stored outside its subroutine entry", pc);
    if (kind != kReturnAddress && !popValue('R', pc)) return false;
    if (kind == kReturnAddress) --depth();
  } else if (!popValue(type, pc)) {
    return false;
  }
  uint32_t local = localIndex(instruction);
  writeLocal(local, value);
  if (words == 2) writeLocal(local + 1, kHigh);
  return true;
}

// Pops an array reference whose elements fit the letter (0: any array):
// null, a join the check left to run time, or an array of that element.
bool CodeChecker::popArray(char element, uint32_t pc, Type& array) {
  if (!popReference(pc, array)) return false;
  if (kindOf(array) == kNull || payloadOf(array) == kSomeClass) return true;
  std::string_view name = names_[payloadOf(array)];
  // A class constant may be a bare "[", which names no element.
  if (name.size() < 2 || name[0] != '[') return fail("array expected", pc);
  char letter = name[1] == 'L' || name[1] == '[' ? 'A' : name[1];
  bool fits = element == 0 || letter == element || (element == 'B' && letter == 'Z');
  return fits ? true : fail("array of the wrong type", pc);
}

bool CodeChecker::arrayLoad(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  char element = instruction.op->type;
  Type array = 0;
  if (!popValue('I', pc) || !popArray(element, pc, array)) return false;
  if (element != 'A') return takeSignature(element == 'J' ? ":J" : element == 'F' ? ":F" : element == 'D' ? ":D" : ":I", pc);
  // aaload gives the element class of the array, null of null.
  if (kindOf(array) == kNull || payloadOf(array) == kSomeClass) return push(array, pc);
  return push(referenceTo(elementOf(names_[payloadOf(array)])), pc);
}

bool CodeChecker::arrayStore(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  char element = instruction.op->type;
  char value = element == 'J' || element == 'F' || element == 'D' || element == 'A' ? element : 'I';
  Type array = 0;
  // aastore checks the value's class against the array at run time.
  return popValue(value, pc) && popValue('I', pc) && popArray(element, pc, array);
}

bool CodeChecker::shuffle(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  const StackShuffle& shuffle = kShuffles[code_[pc] - 0x57];
  if (depth() < shuffle.take) return fail("stack underflow", pc);
  Type taken[4];
  std::copy(stack() + depth() - shuffle.take, stack() + depth(), taken);
  if (kindOf(taken[0]) == kHigh || (shuffle.upper != 0 && kindOf(taken[shuffle.upper]) == kHigh)) {
    return fail("long or double split", pc);
  }
  depth() -= shuffle.take;
  for (const char* index = shuffle.left; *index != 0; ++index) {
    if (!push(taken[*index - '0'], pc)) return false;
  }
  return true;
}

bool CodeChecker::ldc(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  bool wide = instruction.op->form == Form::kLdc2;
  uint8_t tag = constantTag(owner_, constantIndex(instruction));
  if (wide && tag == kTagLong) return pushValue(makeType(kLong), pc);
  if (wide && tag == kTagDouble) return pushValue(makeType(kDouble), pc);
  if (!wide && tag == kTagInteger) return push(makeType(kInt), pc);
  if (!wide && tag == kTagFloat) return push(makeType(kFloat), pc);
  if (!wide && tag == kTagString) return push(referenceTo(textOf(classlib::kString)), pc);
  if (!wide && tag == kTagClass) return push(referenceTo("java/lang/Class"), pc);
  return fail("constant of the wrong kind", pc);
}

// Field instructions: the value of the field's type; getfield and putfield
// an object of the field's class, which putfield in a constructor may
// also find uninitialised when the field is its own class's.
bool CodeChecker::field(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  if (!expectConstant(instruction, 1u << kTagFieldref)) return false;
  ByteView name;
  ByteView descriptor;
  ByteView className = memberClassName(owner_, constantIndex(instruction));
  if (!memberNameAndType(owner_, constantIndex(instruction), name, descriptor) || className.length <= 0) {
    return fail("constant of the wrong kind", pc);
  }
  int32_t end = 0;
  budget_.spend(static_cast<uint64_t>(descriptor.length));
  if (fieldType(descriptor, 0, end) == 0 || end != descriptor.length) return fail("bad member descriptor", pc);
  Type value = fieldValueType(descriptor, 0, end);
  Form form = instruction.op->form;
  if (form == Form::kPutStatic || form == Form::kPutField) {
    if (!popAssignable(value, pc)) return false;
  }
  if (form == Form::kGetField || form == Form::kPutField) {
    bool ownField = sameName(textOf(className), textOf(owner_->name()));
    if (form == Form::kPutField && ownField && depth() > 0 && stack()[depth() - 1] == makeType(kUninitializedThis)) {
      --depth();
    } else if (!popAssignable(referenceTo(textOf(className)), pc)) {
      return false;
    }
  }
  return form == Form::kPutStatic || form == Form::kPutField || pushValue(value, pc);
}

bool CodeChecker::popArguments(ByteView descriptor, uint32_t pc) {
  // The argument types, last first.
  Type types[256];
  uint32_t count = 0;
  for (int32_t at = 1; descriptor.text[at] != ')' && count < 256;) {
    int32_t end = at;
    types[count++] = fieldValueType(descriptor, at, end);
    at = end;
  }
  while (count > 0) {
    if (!popAssignable(types[--count], pc)) return false;
  }
  return true;
}

// Method instructions: the arguments, the receiver, then the result.
// Names beginning with '<' are only ever called as <init> by invokespecial.
bool CodeChecker::invoke(const Instruction& instruction) {
  Form form = instruction.op->form;
  uint32_t pc = instruction.pc;
  uint32_t tags = form == Form::kInvokeInterface ? 1u << kTagInterfaceMethodref
                                                 : 1u << kTagMethodref | 1u << kTagInterfaceMethodref;
  if (!expectConstant(instruction, tags)) return false;
  ByteView name;
  ByteView descriptor;
  ByteView className = memberClassName(owner_, constantIndex(instruction));
  if (!memberNameAndType(owner_, constantIndex(instruction), name, descriptor) || className.length <= 0) {
    return fail("constant of the wrong kind", pc);
  }
  int32_t arguments = 0;
  // Reading the descriptor's kinds, and below its return type.
  budget_.spend(2 * static_cast<uint64_t>(descriptor.length));
  char kind = methodKind(descriptor, arguments);
  if (kind == 0) return fail("bad member descriptor", pc);
  if (form == Form::kInvokeInterface && (u8(pc + 3) != static_cast<uint32_t>(arguments) + 1 || u8(pc + 4) != 0)) {
    return fail("bad invokeinterface count", pc);
  }
  bool initializer = textOf(name) == "<init>";
  if (name.length > 0 && name.text[0] == '<' && !(initializer && form == Form::kInvokeSpecial && kind == 'V')) {
    return fail("bad method name", pc);
  }
  if (!popArguments(descriptor, pc)) return false;
  if (form != Form::kInvokeStatic && !popReceiver(instruction, name, className)) return false;
  if (kind == 'V') return true;
  int32_t end = 0;
  int32_t close = static_cast<int32_t>(textOf(descriptor).find(')'));
  return pushValue(fieldValueType(descriptor, close + 1, end), pc);
}

bool CodeChecker::popReceiver(const Instruction& instruction, ByteView name, ByteView className) {
  uint32_t pc = instruction.pc;
  Form form = instruction.op->form;
  if (form == Form::kInvokeSpecial && textOf(name) == "<init>") return initialize(instruction, className);
  // An interface type accepts any reference, as the interface call checks
  // its receiver at run time; invokespecial's must be of the calling class.
  if (form == Form::kInvokeInterface) {
    Type receiver = 0;
    return popReference(pc, receiver);
  }
  std::string_view receiverClass = form == Form::kInvokeSpecial ? textOf(owner_->name()) : textOf(className);
  return popAssignable(referenceTo(receiverClass), pc);
}

// invokespecial <init>: of the class an uninitialised object's `new` made,
// or in a constructor of its own class or the direct superclass on the
// uninitialised receiver; every copy of the object becomes initialised.
bool CodeChecker::initialize(const Instruction& instruction, ByteView className) {
  uint32_t pc = instruction.pc;
  if (depth() == 0) return fail("stack underflow", pc);
  Type object = stack()[depth() - 1];
  std::string_view named = textOf(className);
  Type initialized = 0;
  if (kindOf(object) == kUninitialized) {
    uint32_t made = payloadOf(object);
    if (!sameName(textOf(classRefName(owner_, u16(made + 1))), named)) return fail("<init> of another class", pc);
    initialized = referenceTo(named);
  } else if (kindOf(object) == kUninitializedThis) {
    std::string_view own = textOf(owner_->name());
    const ClassRecord* superclass = owner_->superclass();
    if (!sameName(named, own) && (superclass == nullptr || !namesClass(superclass, named))) {
      return fail("<init> of another class", pc);
    }
    initialized = referenceTo(own);
    current_[kFlags] &= ~kThisUninitialized;
  } else {
    return fail("<init> of an initialized object", pc);
  }
  --depth();
  replaceEverywhere(object, initialized);
  return true;
}

// new, anewarray, checkcast, instanceof.
bool CodeChecker::classInstruction(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  if (!expectConstant(instruction, 1u << kTagClass)) return false;
  std::string_view name = textOf(classRefName(owner_, constantIndex(instruction)));
  if (name.empty()) return fail("constant of the wrong kind", pc);
  Type object = 0;
  switch (instruction.op->form) {
    case Form::kNew: {
      if (name[0] == '[') return fail("new of an array type", pc);
      // An object an earlier run of this `new` made and left uninitialised
      // cannot be told from the new one: it becomes unusable.
      Type made = makeType(kUninitialized, pc);
      replaceEverywhere(made, kTop);
      return push(made, pc);
    }
    case Form::kANewArray:
      return popValue('I', pc) &&
             push(makeType(kReference, builtNameId(name[0] == '[' ? "[" + std::string(name)
                                                                : "[L" + std::string(name) + ";")),
                  pc);
    case Form::kCheckcast: return popReference(pc, object) && push(referenceTo(name), pc);
    default: return popReference(pc, object) && push(makeType(kInt), pc);
  }
}

bool CodeChecker::newArray(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  // The element letters of type codes 4 ... 11.
  constexpr std::string_view kLetters = "ZCFDBSIJ";
  uint32_t code = u8(pc + 1);
  if (code < 4 || code > 11) return fail("bad newarray type", pc);
  return popValue('I', pc) && push(makeType(kReference, builtNameId(std::string("[") + kLetters[code - 4])), pc);
}

bool CodeChecker::multiArray(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  uint32_t dimensions = u8(pc + 3);
  if (dimensions == 0) return fail("multianewarray without dimensions", pc);
  if (!expectConstant(instruction, 1u << kTagClass)) return false;
  std::string_view name = textOf(classRefName(owner_, constantIndex(instruction)));
  budget_.spend(dimensions);
  if (name.size() <= dimensions || name.find_first_not_of('[') < dimensions) {
    return fail("multianewarray of too few dimensions", pc);
  }
  for (uint32_t i = 0; i < dimensions; ++i) {
    if (!popValue('I', pc)) return false;
  }
  return push(referenceTo(name), pc);
}

// A return of the method's kind, a reference of its class; a constructor
// returns only once its receiver is initialised.
bool CodeChecker::returnValue(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  char type = instruction.op->type;
  if (type != returnKind_) return fail("return does not match the return type", pc);
  if ((current_[kFlags] & kThisUninitialized) != 0) return fail("constructor returns before its receiver's <init>", pc);
  switch (type) {
    case 'V': return true;
    case 'A': return popAssignable(returnType_, pc);
    default: return popValue(type, pc);
  }
}

// 0xFE pushes local 0 (an initialised reference), the handle and an Object
// array that it fills from the locals after local 0 by a descriptor known
// only at run time, which holds the method's own argument types; so those
// locals must still hold values of the method's argument kinds.
bool CodeChecker::packArguments(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  if (!checkLocal(instruction, 1)) return false;
  Type receiver = unmarked(locals()[0]);
  if (kindOf(receiver) != kNull && kindOf(receiver) != kReference) return fail("local of the wrong type", pc);
  uint32_t local = 1;
  for (int32_t at = 1; descriptor_.text[at] != ')';) {
    int32_t end = at;
    Kind kind = kindOf(fieldValueType(descriptor_, at, end));
    at = end;
    if (local >= maxLocals_) return fail("local of the wrong type", pc);
    Kind held = kindOf(locals()[local]);
    bool fits = kind == kReference ? held == kNull || held == kReference : held == kind;
    if (!fits || (isTwoWords(kind) && (local + 1 >= maxLocals_ || kindOf(locals()[local + 1]) != kHigh))) {
      return fail("local of the wrong type", pc);
    }
    local += isTwoWords(kind) ? 2 : 1;
  }
  return push(receiver, pc) && push(makeType(kReference, kObjectClass), pc) &&
         push(referenceTo("[Ljava/lang/Object;"), pc);
}

// 0xFF turns the wrapper on top into the value its return takes: an int or
// float for ireturn and freturn, a long or double for lreturn and dreturn;
// return and areturn take the stack as it is. The return follows it and is
// checked as the next instruction.
bool CodeChecker::unboxReturn(const Instruction& instruction) {
  uint32_t pc = instruction.pc;
  uint32_t next = pc + 1;
  if (next >= length_ || kOps[u8(next)].form != Form::kReturn) return fail("unboxing not followed by a return", pc);
  char type = kOps[u8(next)].type;
  if (type == 'V' || type == 'A') return true;
  Type box = 0;
  if (!popReference(pc, box)) return false;
  std::string signature = std::string(":") + type;
  return takeSignature(signature.c_str(), pc);
}

}  // namespace

namespace {

// Raises the VerifyError of a method that failed: "<class
// name>.<method name><descriptor> - <what failed> at <pc>".
void raiseVerifyError(const MethodRecord& method, const char* what, uint32_t pc) {
  const ClassRecord* owner = method.owner;
  ByteView name = owner->utf8At(method.nameIndex);
  ByteView descriptor = owner->utf8At(method.descriptorIndex);
  std::string suffix = ".";
  suffix.append(name.text == nullptr ? "" : name.text, static_cast<size_t>(std::max(name.length, 0)));
  suffix.append(descriptor.text == nullptr ? "" : descriptor.text, static_cast<size_t>(std::max(descriptor.length, 0)));
  suffix += std::string(" - ") + what + " at " + std::to_string(pc);
  // The suffix is most of the message, so the longer capacity keeps the pc.
  raiseAboutClass(kVerifyError, owner->name(), ByteView(suffix.data(), static_cast<int32_t>(suffix.size()), false),
                  kVirtualTableMessageCapacity);
}

}  // namespace

bool checkCode(MethodRecord* method) {
  if (!method->hasCode() || method->codeCheck == CodeCheck::kPassed) return true;
  ClassRecord* owner = method->owner;
  if (owner->codeCheckRefused || owner->codeCheckWork >= kClassCheckWorkLimit) {
    method->codeCheck = CodeCheck::kFailed;
    raiseVerifyError(*method, kTooComplex, 0);
    return false;
  }
  CheckSpace& space = checkSpace();
  assert(!space.inUse);
  space.inUse = true;
  CodeChecker checker(*method, space, std::min(kMethodCheckWorkLimit, kClassCheckWorkLimit - owner->codeCheckWork));
  bool passed = checker.run();
  space.clear();
  space.trim();
  space.inUse = false;
  // A method refused for its cost refuses the rest of its class with it.
  owner->codeCheckWork += checker.workDone();
  owner->codeCheckRefused = checker.tooComplex();
  if (passed) {
    method->codeCheck = CodeCheck::kPassed;
    return true;
  }
  method->codeCheck = CodeCheck::kFailed;
  raiseVerifyError(*method, checker.what(), checker.pc());
  return false;
}

}  // namespace ixo
