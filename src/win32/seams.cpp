/*
 * Hands out one process-wide TestSeams, made on first use and never destroyed.
 */
#include "win32/seams.h"

namespace win32 {

TestSeams& testSeams() {
  static TestSeams* seams = new TestSeams;
  return *seams;
}

}  // namespace win32
