/*
 * Builds a 256-entry name and length table at compile time from the opcode lists, then uses it to
 * name opcodes, measure each instruction within a code array of given length, and disassemble code
 * one line per instruction.
 */
#include "vm/classes/opcodes.h"

#include <array>
#include <string_view>

namespace ixo {

namespace {

struct OpcodeInfo {
  const char* name = nullptr;
  uint8_t length = 0;
};

// Names without the underscore that keeps goto_, new_ and return_ apart from
// C++ keywords.
constexpr std::array<OpcodeInfo, 256> makeTable() {
  std::array<OpcodeInfo, 256> table{};
// Numbers the lists skip stay {nullptr, 0}, which is how undefined opcodes are recognised.
#define IXO_OPCODE_INFO(name, number, length) table[number] = {#name, length};
  IXO_OPCODES(IXO_OPCODE_INFO)
#undef IXO_OPCODE_INFO
#define IXO_QUICK_OPCODE_INFO(name, number, length, base) table[number] = {#name, length};
  IXO_QUICK_OPCODES(IXO_QUICK_OPCODE_INFO)
#undef IXO_QUICK_OPCODE_INFO
  return table;
}

constexpr std::array<OpcodeInfo, 256> kOpcodes = makeTable();

uint32_t readBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The length of a tableswitch or lookupswitch: padding to a multiple of 4
// counted from the code's start, then its operands; 0 when cut off.
uint32_t switchLength(const uint8_t* code, uint32_t length, uint32_t pc) {
  // At pc 1 the operands start at 4; a tableswitch with low 0 and high 2 has 3 entries, so the end
  // is 4 + 12 + 12 = 28 and the length is 27.
  uint32_t operands = (pc + 4) & ~3u;
  uint32_t fixed = code[pc] == kOp_tableswitch ? 12 : 8;
  // Checks that the fixed words fit before it reads low and high or the pair count.
  if (uint64_t{operands} + fixed > length) return 0;
  uint64_t entries = code[pc] == kOp_tableswitch
                         ? uint64_t{readBigEndian32(code + operands + 8) - readBigEndian32(code + operands + 4)} + 1
                         : uint64_t{readBigEndian32(code + operands + 4)} * 2;
  // 64-bit arithmetic keeps a large entry count from wrapping the end back inside length.
  uint64_t end = operands + fixed + 4 * (entries & 0xFFFFFFFFu);
  return end > length ? 0 : static_cast<uint32_t>(end - pc);
}

}  // namespace

const char* opcodeName(uint8_t opcode) { return kOpcodes[opcode].name; }

uint32_t instructionLength(const uint8_t* code, uint32_t length, uint32_t pc) {
  if (pc >= length || kOpcodes[code[pc]].name == nullptr) return 0;
  uint32_t size = kOpcodes[code[pc]].length;
  if (code[pc] == kOp_tableswitch || code[pc] == kOp_lookupswitch) return switchLength(code, length, pc);
  // wide covers an opcode and a two-byte index, plus a two-byte constant for iinc; with no byte
  // after wide it counts 4, and the end check below gives 0.
  if (code[pc] == kOp_wide) size = pc + 1 < length && code[pc + 1] == kOp_iinc ? 6 : 4;
  return pc + size <= length ? size : 0;
}

std::string disassemble(const uint8_t* code, uint32_t length) {
  std::string out;
  for (uint32_t pc = 0; pc < length;) {
    uint32_t size = instructionLength(code, length, pc);
    out += std::to_string(pc) + " ";
    if (size == 0) return out + "?\n";
    std::string_view name = opcodeName(code[pc]);
    if (name.back() == '_') name.remove_suffix(1);
    out += name;
    // Switch operands vary in length and are not printed; other operands print one byte at a time,
    // so sipush 300 prints as "sipush 1 44".
    bool fixed = code[pc] != kOp_tableswitch && code[pc] != kOp_lookupswitch;
    for (uint32_t i = 1; fixed && i < size; ++i) out += " " + std::to_string(code[pc + i]);
    out += "\n";
    pc += size;
  }
  return out;
}

}  // namespace ixo
