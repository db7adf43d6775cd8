/*
 * Checks the bit-mask native's resampling. A small language probe is compiled against the class
 * library once per suite and called in the VM with only bitMaskNatives registered. The probe fills
 * a source with 1, 2, 3, ... and a destination with -1, then runs the operation. resampled copies
 * the returned int[] out of the heap so it can be compared.
 */
#include "gui/images/bit_mask_natives.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../natives/bundled_library_fixture.h"
#include "vm/threads/vm_lock.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;

// Calls the resampling operation of the bit-mask native itself, without the
// library's wrapper (which copies equal sizes on its own): the source holds
// 1, 2, 3, ... and the destination starts as -1 everywhere.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"ResampleProbe.java",
     "package ixo.fx;\n"
     "public class ResampleProbe {\n"
     "  public static int[] resample(int sw, int sh, int w, int h) {\n"
     "    int[] source = new int[sw * sh];\n"
     "    for (int i = 0; i < source.length; i++) source[i] = i + 1;\n"
     "    int[] out = new int[w * h];\n"
     "    for (int i = 0; i < out.length; i++) out[i] = -1;\n"
     "    BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.Operands operands =\n"
     "        new BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.Operands();\n"
     "    operands.first = source;\n"
     "    operands.second = out;\n"
     "    operands.third = new Rect(0, 0, sw, sh);\n"
     "    operands.fourth = new Size(w, h);\n"
     "    new BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq(0, 0)"
     ".bitMaskOp_llllllllm(10, operands);\n"
     "    return out;\n"
     "  }\n"
     "}\n"},
};

class BitMaskNativesTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    // The natives must be in natives_ before setUpLibrary binds the library.
    natives_.assign(bitMaskNatives().begin(), bitMaskNatives().end());
    setUpLibrary(*java);
    // Each test runs holding the VM lock. TearDown leaves the lock before the base teardown, the
    // reverse of this order.
    vmLock().enter();
  }

  void TearDown() override {
    vmLock().leave();
    BundledLibraryTest::TearDown();
  }

  static std::vector<int32_t> resampled(int32_t sw, int32_t sh, int32_t w, int32_t h) {
    // The sizes travel as the raw 32-bit patterns of the ints.
    uint32_t array = callRooted("ixo/fx/ResampleProbe", "resample", "(IIII)[I",
                                {static_cast<uint32_t>(sw), static_cast<uint32_t>(sh), static_cast<uint32_t>(w),
                                 static_cast<uint32_t>(h)});
    // A null result gives an empty vector, so the comparison fails visibly instead of reading
    // through a null array.
    if (array == 0) return {};
    ArrayRange range(array);
    return std::vector<int32_t>(range.data<int32_t>(), range.data<int32_t>() + range.length());
  }

  static inline std::unique_ptr<CompiledJava> java;
};

// The native writes the nearest-neighbour result for every size, equal
// sizes included; empty sizes leave the destination alone.
TEST_F(BitMaskNativesTest, ResamplingWritesEverySize) {
  // The expected values agree with mapping each destination coordinate d to source coordinate d x
  // source size / destination size, rounded down. For 2x2 to 3x3, 0,1,2 map to 0,0,1, giving rows
  // 1 1 2, 1 1 2, 3 3 4. For 3x3 to 1x2, rows 0,1 map to source rows 0,1, giving 1 and 4.
  struct Case {
    int32_t sw, sh, w, h;
    std::vector<int32_t> expected;
  } cases[] = {
      {3, 2, 3, 2, {1, 2, 3, 4, 5, 6}},
      {1, 1, 1, 1, {1}},
      {2, 2, 3, 3, {1, 1, 2, 1, 1, 2, 3, 3, 4}},
      {3, 3, 1, 2, {1, 4}},
      {0, 2, 2, 1, {-1, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resampled(c.sw, c.sh, c.w, c.h), c.expected) << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h;
    // No size, not even the empty source, may leave a language exception pending.
    EXPECT_EQ(raised(), "");
  }
}

}  // namespace
}  // namespace ixo
