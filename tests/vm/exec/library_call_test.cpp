/*
 * Checks how a native call handler turns each return kind's raw answer into two result words: each
 * case sets the function, return letter and first argument slot, runs work, then storeResult. Word
 * kinds are narrowed, long and double follow the platform word orders, float keeps its bits in the
 * first word and void writes zeros. One handler serves every case and is recycled at the end.
 */
#include "vm/exec/library_call.h"

#include <gtest/gtest.h>

#include <bit>

#include "vm/base/word_orders.h"
#include "vm/classes/native_binding.h"
#include "vm/start/program_entry.h"

namespace ixo {
namespace {

// Natives of each result kind, each answering the value its kind makes
// hardest to carry: bits beyond 8 or 16, a value only a floating-point
// register holds.
int32_t wordAnswer(IxoEnv*, IxoTarget, const IxoSlot* args) { return static_cast<int32_t>(args[0].words[0]); }
int64_t longAnswer(IxoEnv*, IxoTarget, const IxoSlot*) { return -0x123456789LL; }
float floatAnswer(IxoEnv*, IxoTarget, const IxoSlot*) { return -1.5f; }
double doubleAnswer(IxoEnv*, IxoTarget, const IxoSlot*) { return 0.1; }
int voidCalls = 0;
void voidAnswer(IxoEnv*, IxoTarget, const IxoSlot*) { ++voidCalls; }

// Rebuilds the 64-bit value in the given word order, so the checks hold whichever half comes
// first.
uint64_t joined(const uint32_t* words, uint32_t order) { return joinWords(words, order); }

TEST(LibraryCallTest, TheResultOfEachReturnKindBecomesItsWords) {
  // Expected first words follow each letter's narrowing: B keeps 0x80 of 0x180 and sign-extends it
  // to 0xffffff80; S turns 0x17fff into 0x7fff; C turns 0x1fffe into 0xfffe, unsigned.
  const struct {
    char letter;
    NativeFunction function;
    uint32_t argument;
    uint32_t first;
  } words[] = {
      {'I', functionAs<NativeFunction>(wordAnswer), 0xfffffffe, 0xfffffffe},
      {'Z', functionAs<NativeFunction>(wordAnswer), 1, 1},
      {'C', functionAs<NativeFunction>(wordAnswer), 0xffffffff, 65535},
      {'C', functionAs<NativeFunction>(wordAnswer), 0x1fffe, 0xfffe},
      {'S', functionAs<NativeFunction>(wordAnswer), 0xffff, 0xffffffff},
      {'S', functionAs<NativeFunction>(wordAnswer), 0x17fff, 0x7fff},
      {'B', functionAs<NativeFunction>(wordAnswer), 0x180, 0xffffff80},
      {'L', functionAs<NativeFunction>(wordAnswer), 0, 0},
  };
  auto* call = takeNativeCallHandler<DllNativeCall>();
  for (const auto& test : words) {
    call->function = test.function;
    call->returnLetter = test.letter;
    call->slots[0].words[0] = test.argument;
    call->work();
    // Both words start at 7, so a kind that leaves either word unwritten fails; the second word
    // must come back 0.
    uint32_t result[2] = {7, 7};
    call->storeResult(result);
    EXPECT_EQ(result[0], test.first) << test.letter << " " << test.argument;
    EXPECT_EQ(result[1], 0u) << test.letter;
  }

  uint32_t result[2];
  call->function = functionAs<NativeFunction>(longAnswer);
  call->returnLetter = 'J';
  call->work();
  call->storeResult(result);
  EXPECT_EQ(static_cast<int64_t>(joined(result, wordOrders().longWord)), -0x123456789LL);
  call->function = functionAs<NativeFunction>(floatAnswer);
  call->returnLetter = 'F';
  call->work();
  call->storeResult(result);
  EXPECT_EQ(result[0], std::bit_cast<uint32_t>(-1.5f));
  call->function = functionAs<NativeFunction>(doubleAnswer);
  call->returnLetter = 'D';
  call->work();
  call->storeResult(result);
  EXPECT_EQ(std::bit_cast<double>(joined(result, wordOrders().doubleWord)), 0.1);
  // The double case left nonzero words behind, so the zeros checked below come from the void store
  // itself.
  call->function = functionAs<NativeFunction>(voidAnswer);
  call->returnLetter = 'V';
  call->work();
  call->storeResult(result);
  EXPECT_EQ(voidCalls, 1);
  EXPECT_EQ(result[0], 0u);
  EXPECT_EQ(result[1], 0u);
  call->recycle();
}

}  // namespace
}  // namespace ixo
