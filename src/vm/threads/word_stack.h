// The word stack a green thread's frames live on (the interpreter's shared
// stack for direct calls is one too): its words, and the limits it grows
// within.
#pragma once
#include <cstdint>

namespace ixo {

// The word stack's size limit and its steps of growth, in bytes, and the
// words a stack starts with.
constexpr uint32_t kWordStackLimitBytes = 100000;
constexpr uint32_t kWordStackGrowthBytes = 1000;
constexpr uint32_t kWordStackInitialWords = 1000;

// An array of 32-bit words: capacity words, depth the index of the first
// free one. Zero-filled when made and when grown.
struct WordStack {
  uint32_t* base = nullptr;
  uint32_t capacity = 0;
  uint32_t depth = 0;
};

}  // namespace ixo
