#include "natives/number_natives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tools/native_table.h"
#include "vm/program_entry.h"

namespace ixo {
namespace {

constexpr uint64_t kCanonicalDouble = 0x7FF80000'00000000;
constexpr uint32_t kCanonicalFloat = 0x7FC00000;

// The key of each ixo/sys/Wrapper native in tools/natives.tsv, by its name.
const std::map<std::string, uint32_t>& tableKeys() {
  static const std::map<std::string, uint32_t> keys = [] {
    std::ifstream in(IXO_SOURCE_DIR "/tools/natives.tsv", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    tools::NativeTable table;
    std::string error;
    EXPECT_TRUE(tools::parseNativeTable(text.str(), table, error)) << error;
    std::map<std::string, uint32_t> byName;
    for (const tools::NativeRow& row : table.rows)
      if (row.className == "ixo/sys/Wrapper") byName[row.description] = row.key;
    return byName;
  }();
  return keys;
}

// Calls the group's native under the table key of the name.
uint32_t call(const std::string& name, uint32_t* args) {
  auto key = tableKeys().find(name);
  if (key != tableKeys().end()) {
    for (const NativeMethodEntry& entry : numberNatives())
      if (entry.key == key->second) return entry.function(args);
  }
  ADD_FAILURE() << name << " is not in the group";
  return 0;
}

uint64_t doubleToLongBits(uint64_t bits, bool raw) {
  uint32_t args[3] = {0, 0, raw ? 1u : 0u};
  splitWords(bits, doubleWordOrder, args);
  EXPECT_EQ(call("nativeDoubleToLongBits", args), NativeResult::words[0]);
  return joinWords(NativeResult::words, longWordOrder);
}
uint64_t longBitsToDouble(uint64_t bits) {
  uint32_t args[2];
  splitWords(bits, longWordOrder, args);
  EXPECT_EQ(call("nativeLongBitsToDouble", args), NativeResult::words[0]);
  return joinWords(NativeResult::words, doubleWordOrder);
}

TEST(NumberNativesTest, RowsAreTheTableRowsOfTheBitPatternNatives) {
  std::set<uint32_t> wanted;
  for (const char* name :
       {"nativeDoubleToLongBits", "nativeLongBitsToDouble", "nativeFloatToIntBits", "nativeIntBitsToFloat"}) {
    auto key = tableKeys().find(name);
    ASSERT_NE(key, tableKeys().end()) << name;
    wanted.insert(key->second);
  }
  std::set<uint32_t> rows;
  for (const NativeMethodEntry& entry : numberNatives()) {
    EXPECT_TRUE(rows.insert(entry.key).second) << std::hex << entry.key;
    EXPECT_NE(entry.function, nullptr);
  }
  EXPECT_EQ(rows, wanted);
}

// Every pattern keeps its bits both ways, except NaNs: taking the bits
// gives the canonical NaN unless raw, making a double always does. Both
// word orders of doubles and longs.
TEST(NumberNativesTest, DoubleBitsKeepThePatternAndMakeEveryNaNCanonicalUnlessRaw) {
  const struct {
    uint64_t bits;
    bool nan;
  } cases[] = {
      {0x3FF00000'00000000, false},  // 1.0
      {0x80000000'00000000, false},  // -0.0
      {0x00000000'00000001, false},  // the smallest subnormal
      {0x7FEFFFFF'FFFFFFFF, false},  // the largest finite
      {0x7FF00000'00000000, false},  // +infinity
      {0xFFF00000'00000000, false},  // -infinity
      {0x7FF80000'00000000, true},   // the canonical NaN itself
      {0x7FF00000'00000001, true},   // signalling, smallest payload
      {0x7FF80000'00000001, true},   // quiet with a payload
      {0xFFF80000'00000000, true},   // negative quiet NaN
      {0xFFFFFFFF'FFFFFFFF, true},
  };
  const uint32_t savedDouble = doubleWordOrder;
  const uint32_t savedLong = longWordOrder;
  for (uint32_t order : {0u, 1u}) {
    doubleWordOrder = order;
    longWordOrder = 1 - order;
    for (const auto& c : cases) {
      uint64_t canonical = c.nan ? kCanonicalDouble : c.bits;
      EXPECT_EQ(doubleToLongBits(c.bits, false), canonical) << std::hex << c.bits << " order " << order;
      EXPECT_EQ(doubleToLongBits(c.bits, true), c.bits) << std::hex << c.bits << " order " << order;
      EXPECT_EQ(longBitsToDouble(c.bits), canonical) << std::hex << c.bits << " order " << order;
    }
  }
  doubleWordOrder = savedDouble;
  longWordOrder = savedLong;
}

TEST(NumberNativesTest, FloatBitsKeepThePatternAndMakeEveryNaNCanonicalUnlessRaw) {
  const struct {
    uint32_t bits;
    bool nan;
  } cases[] = {
      {0x3F800000, false},  // 1.0f
      {0x80000000, false},  // -0.0f
      {0x00000001, false},  // the smallest subnormal
      {0x7F7FFFFF, false},  // the largest finite
      {0x7F800000, false},  // +infinity
      {0xFF800000, false},  // -infinity
      {0x7FC00000, true},   // the canonical NaN itself
      {0x7F800001, true},   // signalling, smallest payload
      {0x7FC00001, true},
      {0xFFC00000, true},  // negative quiet NaN
      {0xFFFFFFFF, true},
  };
  for (const auto& c : cases) {
    uint32_t canonical = c.nan ? kCanonicalFloat : c.bits;
    uint32_t args[2] = {c.bits, 0};
    EXPECT_EQ(call("nativeFloatToIntBits", args), canonical) << std::hex << c.bits;
    args[1] = 1;
    EXPECT_EQ(call("nativeFloatToIntBits", args), c.bits) << std::hex << c.bits;
    EXPECT_EQ(call("nativeIntBitsToFloat", args), canonical) << std::hex << c.bits;
  }
}

}  // namespace
}  // namespace ixo
