#include "vm/exec/quick_code.h"

#include <cstring>

#include "vm/classes/code_check.h"
#include "vm/classes/opcodes.h"

namespace ixo {

namespace {

static_assert(alignof(FieldCache) == alignof(InterfaceCache), "both kinds of cache follow the code at one alignment");
constexpr uint32_t kCacheAlignment = alignof(InterfaceCache);

uint32_t cacheOffset(uint32_t codeLength) { return (codeLength + kCacheAlignment - 1) & ~(kCacheAlignment - 1); }

bool isFieldInstruction(uint8_t opcode) { return opcode >= kOp_getstatic && opcode <= kOp_putfield; }

// The field and invokeinterface sites of checked code, and its switches
// (most methods have none, and then are not walked again for them).
struct SiteCounts {
  uint32_t fields = 0;
  uint32_t interfaces = 0;
  uint32_t switches = 0;
};

SiteCounts countSites(const uint8_t* code, uint32_t length) {
  SiteCounts sites;
  for (uint32_t pc = 0; pc < length;) {
    uint32_t size = instructionLength(code, length, pc);
    if (size == 0) break;
    if (code[pc] == kOp_invokeinterface) ++sites.interfaces;
    if (isFieldInstruction(code[pc])) ++sites.fields;
    if (code[pc] == kOp_tableswitch || code[pc] == kOp_lookupswitch) ++sites.switches;
    pc += size;
  }
  return sites;
}

// Numbers the sites in order of their offsets: an invokeinterface's number
// goes into its last byte, a field instruction's into its operand bytes,
// whose constant index its cache keeps.
void numberSites(uint8_t* code, uint32_t length, FieldCache* fieldCaches) {
  uint32_t interfaceSite = 0;
  uint16_t fieldSite = 0;
  for (uint32_t pc = 0; pc < length;) {
    uint32_t size = instructionLength(code, length, pc);
    if (size == 0) break;
    if (code[pc] == kOp_invokeinterface) {
      code[pc + 4] = interfaceSite < kNoInterfaceCache ? static_cast<uint8_t>(interfaceSite) : kNoInterfaceCache;
      ++interfaceSite;
    }
    if (isFieldInstruction(code[pc])) {
      fieldCaches[fieldSite] = {nullptr, kNoCachedClass, 0, static_cast<uint16_t>(bigEndian16(code + pc + 1))};
      std::memcpy(code + pc + 1, &fieldSite, sizeof fieldSite);
      ++fieldSite;
    }
    pc += size;
  }
}

void putNativeWord(uint8_t* p, uint32_t word) { std::memcpy(p, &word, sizeof word); }

// Rewrites the switch at pc into the layout of quick_code.h, reading its
// operands from the class's code (the copy's own pairs are reordered).
void decodeSwitch(const uint8_t* original, uint8_t* copy, uint32_t pc) {
  uint32_t operands = (pc + 4) & ~3u;
  putNativeWord(copy + operands, bigEndian32(original + operands));
  if (copy[pc] == kOp_tableswitch) {
    uint32_t targets = bigEndian32(original + operands + 8) - bigEndian32(original + operands + 4) + 1;
    for (uint32_t i = 0; i < targets; ++i) {
      putNativeWord(copy + operands + 12 + 4 * i, bigEndian32(original + operands + 12 + 4 * i));
    }
    return;
  }
  uint32_t count = bigEndian32(original + operands + 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* pair = original + operands + 8 + 8 * i;
    putNativeWord(copy + operands + 8 + 4 * i, bigEndian32(pair));
    putNativeWord(copy + operands + 8 + 4 * (count + i), bigEndian32(pair + 4));
  }
}

// Puts every switch of the copy into the layout of quick_code.h.
void decodeSwitches(const uint8_t* original, uint8_t* copy, uint32_t length) {
  for (uint32_t pc = 0; pc < length;) {
    uint32_t size = instructionLength(copy, length, pc);
    if (size == 0) break;
    if (copy[pc] == kOp_tableswitch || copy[pc] == kOp_lookupswitch) decodeSwitch(original, copy, pc);
    pc += size;
  }
}

// A load of one word whose local is in its opcode (iload_K, fload_K,
// aload_K): K, or -1 for any other instruction.
int32_t oneWordLocal(uint8_t opcode) {
  bool load = (opcode >= kOp_iload_0 && opcode <= kOp_iload_3) || (opcode >= kOp_fload_0 && opcode <= kOp_fload_3) ||
              (opcode >= kOp_aload_0 && opcode <= kOp_aload_3);
  return load ? (opcode - kOp_iload_0) & 3 : -1;
}

// The superinstruction over an instruction whose local is its operand byte
// (iload, dload) and the one after it that consumes the local's value: an
// array load indexed by the int, double arithmetic with the double as its
// right operand; 0 for any other pair.
uint8_t localOperandPair(uint8_t first, uint8_t second) {
  static_assert(kOp_saload - kOp_iaload == 7 && kOp_iload_saload - kOp_iload_iaload == 7,
                "the array loads and their superinstructions are in the same order");
  if (first == kOp_iload && second >= kOp_iaload && second <= kOp_saload) {
    return static_cast<uint8_t>(kOp_iload_iaload + (second - kOp_iaload));
  }
  if (first != kOp_dload) return 0;
  switch (second) {
    case kOp_dadd: return kOp_dload_dadd;
    case kOp_dsub: return kOp_dload_dsub;
    case kOp_dmul: return kOp_dload_dmul;
    default: return 0;
  }
}

bool isOperandLoad(uint8_t opcode) { return opcode == kOp_iload || opcode == kOp_fload || opcode == kOp_aload; }

// The superinstruction over an aload (with its local in its operand byte, or
// aload_0) and an iload (local in its operand byte) and the array load after
// them; 0 for any other instructions.
uint8_t indexedArrayLoad(const uint8_t* code, uint32_t length, uint32_t pc, uint32_t next) {
  if ((code[pc] != kOp_aload && code[pc] != kOp_aload_0) || code[next] != kOp_iload || next + 2 >= length) return 0;
  switch (code[next + 2]) {
    case kOp_iaload: return code[pc] == kOp_aload ? kOp_aload_iload_iaload : kOp_aload0_iload_iaload;
    case kOp_daload: return code[pc] == kOp_aload ? kOp_aload_iload_daload : 0;
    default: return 0;
  }
}

bool isIntConstant(uint8_t opcode) { return (opcode >= kOp_iconst_m1 && opcode <= kOp_iconst_5) || opcode == kOp_bipush; }

// The superinstruction over the pair at pc, whose second instruction
// starts at next (over three instructions for the forms that coversThree
// names); 0 when it is none of those.
uint8_t superinstruction(const uint8_t* code, uint32_t length, uint32_t pc, uint32_t next) {
  if (next >= length) return 0;
  int32_t local = oneWordLocal(code[pc]);
  if (local >= 0 && oneWordLocal(code[next]) >= 0) {
    bool arrayLoad = next + 1 < length && code[next + 1] == kOp_iaload;
    return static_cast<uint8_t>((arrayLoad ? kOp_load0_load_iaload : kOp_load0_load) + local);
  }
  if (uint8_t triple = indexedArrayLoad(code, length, pc, next); triple != 0) return triple;
  if (isOperandLoad(code[pc]) && oneWordLocal(code[next]) >= 0) return kOp_load_load;
  if (isOperandLoad(code[pc]) && isOperandLoad(code[next])) return kOp_load_load_op;
  if (code[pc] == kOp_iload && isIntConstant(code[next])) return kOp_iload_const;
  if (code[pc] == kOp_dup2 && code[next] == kOp_daload) return kOp_dup2_daload;
  if (code[pc] == kOp_aload_0 && code[next] == kOp_getfield) return kOp_aload0_getfield;
  if (code[pc] == kOp_iinc && code[next] == kOp_goto_) return kOp_iinc_goto;
  static_assert(kOp_ifle - kOp_ifeq == 5 && kOp_lcmp_ifle - kOp_lcmp_ifeq == 5,
                "the branches on an int and their superinstructions are in the same order");
  if (code[pc] == kOp_lcmp && code[next] >= kOp_ifeq && code[next] <= kOp_ifle) {
    return static_cast<uint8_t>(kOp_lcmp_ifeq + (code[next] - kOp_ifeq));
  }
  return localOperandPair(code[pc], code[next]);
}

// The superinstructions that run three instructions.
bool coversThree(uint8_t opcode) {
  return (opcode >= kOp_load0_load_iaload && opcode <= kOp_load3_load_iaload) || opcode == kOp_aload_iload_iaload ||
         opcode == kOp_aload_iload_daload || opcode == kOp_aload0_iload_iaload;
}

// Puts a superinstruction over the first instruction of every pair (or
// three); the instructions after the first that it runs are never the first
// of another, so every superinstruction finds the instructions after it as
// the class had them.
void makeSuperinstructions(uint8_t* code, uint32_t length) {
  for (uint32_t pc = 0; pc < length;) {
    uint32_t size = instructionLength(code, length, pc);
    if (size == 0) break;
    uint8_t super = superinstruction(code, length, pc, pc + size);
    if (super != 0) {
      code[pc] = super;
      for (int covered = coversThree(super) ? 2 : 1; covered > 0 && size != 0; --covered) {
        pc += size;
        size = instructionLength(code, length, pc);
      }
      if (size == 0) break;
    }
    pc += size;
  }
}

}  // namespace

void makeQuickCode(MethodRecord* method) {
  if (!method->hasCode() || method->quickCode != nullptr) return;
  uint32_t length = method->codeLength;
  SiteCounts sites = countSites(method->code, length);
  // Checked code has at most 65535 bytes and a field instruction takes 3,
  // so every one of them gets a 16-bit number.
  static_assert(kMaxCodeLength / 3 <= UINT16_MAX);
  assert(length <= kMaxCodeLength);
  uint32_t interfaceCaches = sites.interfaces < kNoInterfaceCache ? sites.interfaces : kNoInterfaceCache;
  uint64_t bytes = uint64_t{cacheOffset(length)} + uint64_t{sites.fields} * sizeof(FieldCache) +
                   uint64_t{interfaceCaches} * sizeof(InterfaceCache);
  if (bytes > UINT32_MAX) return;
  auto* copy = static_cast<uint8_t*>(allocateClassMemory(method->owner->loader, static_cast<uint32_t>(bytes)));
  if (copy == nullptr) return;
  assert(reinterpret_cast<uintptr_t>(copy) % 4 == 0 && "switch operands are aligned words");
  std::memcpy(copy, method->code, length);
  if (sites.switches > 0) decodeSwitches(method->code, copy, length);
  auto* fieldCacheArray = reinterpret_cast<FieldCache*>(copy + cacheOffset(length));
  auto* interfaceCacheArray = reinterpret_cast<InterfaceCache*>(fieldCacheArray + sites.fields);
  for (uint32_t i = 0; i < interfaceCaches; ++i) interfaceCacheArray[i] = InterfaceCache{};
  numberSites(copy, length, fieldCacheArray);
  makeSuperinstructions(copy, length);
  method->quickCode = copy;
  method->fieldCaches = sites.fields > 0 ? fieldCacheArray : nullptr;
  method->fieldCacheCount = static_cast<uint16_t>(sites.fields);
  method->interfaceCaches = interfaceCaches > 0 ? interfaceCacheArray : nullptr;
  method->interfaceCacheCount = static_cast<uint16_t>(interfaceCaches);
  method->code = copy;
}

uint64_t* constantSlotsOf(ClassRecord* record) {
  if (record->constantSlots == nullptr && record->constantPoolCount > 0) {
    uint64_t bytes = uint64_t{record->constantPoolCount} * sizeof(uint64_t);
    record->constantSlots = static_cast<uint64_t*>(allocateClassMemory(record->loader, static_cast<uint32_t>(bytes)));
    if (record->constantSlots != nullptr) std::memset(record->constantSlots, 0, bytes);
  }
  return record->constantSlots;
}

}  // namespace ixo
