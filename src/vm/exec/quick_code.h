// Quickened code. When a method's code passes its check, the interpreter
// runs a writable copy of it instead, and rewrites an instruction of the
// copy into its quick form (vm/classes/opcodes.h, IXO_QUICK_OPCODES) the first time
// it succeeds, so later runs skip the resolution and the decoding:
//
// - field instructions go through their site's cache: an instance field is
//   read or written at the cached slot when the receiver's class word is the
//   cached one, a static field at its cached storage (kept only once its
//   class is initialised);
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
// When the copy is made its switches are rewritten too, into aligned words
// in native order (below), so a switch is a bounds test and an indexed jump
// or a binary search.
//
// A quick form keeps its instruction's length and operands (as the copy
// numbered them), and whatever its fast path cannot settle (an entry
// forgotten for a class being unloaded, a null or unfitting receiver, a
// cache miss, a cache emptied because its class is being unloaded) runs the
// base instruction's handler, which raises exactly as before and refills
// the cache. A reference that fails to resolve is never quickened, so it
// fails again each time.
//
// The sites are numbered when the copy is made: an invokeinterface in its
// last byte, a field instruction in its two operand bytes (in the
// machine's byte order), its constant index moving into its cache. Once
// the copy is made, only the opcode byte is ever written into it (the slot
// or cache it leads to first), within one instruction's handler under the
// VmLock, so no thread meets a half-made quick instruction or a
// half-written cache. A cache keeps only class words, slot numbers and
// static storage, which no collection moves; unloading empties the caches
// that name a dying class. The copy keeps every offset and instruction
// length, so exception tables, line numbers and frame links read it as the
// original.
#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>

#include "vm/classes/class_record.h"

namespace ixo {

// Switches in the copy. Their operands start at the first multiple of 4
// after the opcode counted from the code's start, and the copy is aligned to
// 4, so they are aligned words. makeQuickCode rewrites the defaults, the
// targets and lookupswitch's keys into native order; low, high and the pair
// count stay big-endian, since instruction lengths are read from them:
//   tableswitch:  default, low, high, target[high - low + 1]
//   lookupswitch: default, count, key[count] (ascending), target[count]
// Every default, key and target is one that the code check read in the
// class's code, only moved and byte-swapped, so a switch jumps only to a
// checked target. A target is an offset from the switch's own opcode.
inline const uint8_t* quickSwitchOperands(const uint8_t* pc) {
  return reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(pc) + 4) & ~uintptr_t{3});
}

inline int32_t nativeWord(const uint8_t* p) {
  int32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The offset a tableswitch of the copy jumps by for the key: a bounds test
// and an index.
inline int32_t quickTableJump(const uint8_t* pc, int32_t key) {
  const uint8_t* operands = quickSwitchOperands(pc);
  uint32_t low = bigEndian32(operands + 4);
  uint32_t span = bigEndian32(operands + 8) - low;  // high - low, never negative
  uint32_t index = static_cast<uint32_t>(key) - low;
  return nativeWord(index <= span ? operands + 12 + 4 * size_t{index} : operands);
}

// The offset a lookupswitch of the copy jumps by for the key: a binary
// search of its keys.
inline int32_t quickLookupJump(const uint8_t* pc, int32_t key) {
  const uint8_t* operands = quickSwitchOperands(pc);
  const uint8_t* keys = operands + 8;
  uint32_t count = bigEndian32(operands + 4);
  uint32_t first = 0;  // the first key not below the key
  for (uint32_t left = count; left > 0;) {
    uint32_t half = left / 2;
    if (nativeWord(keys + 4 * size_t{first + half}) < key) {
      first += half + 1;
      left -= half + 1;
    } else {
      left = half;
    }
  }
  bool hit = first < count && nativeWord(keys + 4 * size_t{first}) == key;
  return nativeWord(hit ? keys + 4 * (size_t{count} + first) : operands);
}

// The number kept in the last byte of an invokeinterface instruction of the
// copy when the site has no cache (there are more than 255 in the method).
constexpr uint8_t kNoInterfaceCache = 0xFF;

// Makes the method's writable copy of its code with its superinstructions,
// its switches in native order and its site caches (numbering every site)
// and points method->code at it. Called once, when the code passed its
// check; without memory for the copy and its caches the method runs its
// code as it is, never quickened.
void makeQuickCode(MethodRecord* method);

// The number of the field instruction at pc in a method's copy.
inline uint32_t fieldSite(const uint8_t* pc) {
  uint16_t site;
  std::memcpy(&site, pc + 1, sizeof site);
  return site;
}

// The constant index of the field instruction at pc in the method's code:
// its site's cache keeps it when the code is the copy.
inline uint32_t fieldConstantIndex(const MethodRecord* method, const uint8_t* pc) {
  if (method->fieldCaches == nullptr) return bigEndian16(pc + 1);
  assert(fieldSite(pc) < method->fieldCacheCount);
  return method->fieldCaches[fieldSite(pc)].constantIndex;
}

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
