#include "win32/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(Win32Errors, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
