// The order of the two 32-bit words of a double and of a 64-bit integer in
// memory, as the native interface reports it to libraries that read them
// from an argument list. Set once by the entry before anything else runs.
#pragma once
#include <cstdint>

namespace ixo {

struct WordOrders {
  // Non-zero when a double's first 32-bit word in memory is its high word;
  // 0 on this processor.
  uint32_t doubleWord = 0;
  uint32_t longWord = 0;
};

inline WordOrders& wordOrders() {
  static constinit WordOrders instance{};
  return instance;
}

// Fills wordOrders() from this processor.
void setWordOrderFlags();

}  // namespace ixo
