/*
 * The low word of 1.0 is zero, so a non-zero first word means the high word comes first.
 */
#include "vm/base/word_orders.h"

#include <cstring>

namespace ixo {

void setWordOrderFlags() {
  double one = 1.0;
  uint32_t firstWord;
  std::memcpy(&firstWord, &one, sizeof firstWord);
  wordOrders().doubleWord = firstWord != 0 ? 1 : 0;
  wordOrders().longWord = 0;
}

}  // namespace ixo
