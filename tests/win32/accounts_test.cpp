/*
 * Checks CheckTokenMembership against the process's effective user and group ids, using SIDs built
 * byte by byte, and checks how it fails for a non-null token, a wrong revision and a null SID.
 */
#include "win32/accounts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "win32/errors.h"

namespace {

// A SID of the authority with the sub-authorities.
struct TestSid {
  // Byte 0 is the revision and byte 1 the sub-authority count. Bytes 2 to 7 hold the identifier
  // authority with its low byte last, then come 4-byte sub-authorities in host order; 16 bytes
  // leave room for two.
  TestSid(BYTE authority, std::initializer_list<DWORD> subAuthorities) {
    bytes[0] = 1;
    bytes[1] = static_cast<BYTE>(subAuthorities.size());
    bytes[7] = authority;
    int i = 0;
    for (DWORD value : subAuthorities) std::memcpy(bytes + 8 + 4 * i++, &value, 4);
  }
  BYTE bytes[16] = {};
};

BOOL memberOf(TestSid sid) {
  // Starts at 2, neither TRUE nor FALSE, so the comparisons show that the call wrote the answer.
  BOOL member = 2;
  EXPECT_TRUE(CheckTokenMembership(nullptr, sid.bytes, &member));
  return member;
}

TEST(Win32Accounts, TokenMembershipFollowsTheEffectiveIds) {
  EXPECT_EQ(memberOf(TestSid(5, {32, 544})), geteuid() == 0 ? TRUE : FALSE);
  EXPECT_TRUE(memberOf(TestSid(1, {0})));
  // Sub-authority 1 followed by the effective uid matches, and the uid plus one does not; 2
  // followed by the effective gid matches.
  EXPECT_TRUE(memberOf(TestSid(22, {1, static_cast<DWORD>(geteuid())})));
  EXPECT_FALSE(memberOf(TestSid(22, {1, static_cast<DWORD>(geteuid()) + 1})));
  EXPECT_TRUE(memberOf(TestSid(22, {2, static_cast<DWORD>(getegid())})));
  EXPECT_FALSE(memberOf(TestSid(5, {32, 545})));
  EXPECT_FALSE(memberOf(TestSid(5, {18})));

  TestSid administrators(5, {32, 544});
  BOOL member = FALSE;
  EXPECT_FALSE(CheckTokenMembership(reinterpret_cast<HANDLE>(1), administrators.bytes, &member));
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
  administrators.bytes[0] = 2;
  EXPECT_FALSE(CheckTokenMembership(nullptr, administrators.bytes, &member));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(CheckTokenMembership(nullptr, nullptr, &member));
}

}  // namespace
