/*
 * Tests the Win32 security calls as they map onto POSIX file modes and ACLs, using a file that the
 * fixture creates with mode 0640 in a scratch directory. Reading the DACL gives owner, group and
 * Everyone entries taken from the mode bits. Granting a group adds a named entry to the file's
 * system.posix_acl_access attribute. Deny entries, unknown SIDs and a null DACL are refused, and a
 * file system without ACLs gives no DACL. The tests free what the calls allocate with LocalFree.
 */
#include "win32/security.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <fstream>
#include <string>

#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

// S-1-22-2-<gid>, the SID accounts.h gives a group.
struct GroupSid {
  // The gid fills the last four bytes in host byte order; the fixed bytes give the prefix named
  // above.
  explicit GroupSid(DWORD gid) {
    bytes[0] = 1;
    bytes[1] = 2;
    bytes[7] = 22;
    bytes[8] = 2;
    std::memcpy(bytes + 12, &gid, 4);
  }
  BYTE bytes[16] = {};
};

class Win32Security : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(scratch.path("f")) << "data";
    // chmod runs after the file is written, so the mode is exactly 0640 and not narrowed by the
    // umask; the first test reads this mode back.
    chmod(scratch.path("f").c_str(), 0640);
  }
  // The DACL's entries, freed by LocalFree in the caller.
  EXPLICIT_ACCESS_W* entries(const std::u16string& path, ULONG& count, PSID* owner = nullptr) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // EXPECT is used here rather than ASSERT, because gtest's ASSERT macros can only return from
    // void functions.
    EXPECT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, owner, nullptr, &dacl,
                                    nullptr, &descriptor),
              ERROR_SUCCESS);
    EXPLICIT_ACCESS_W* list = nullptr;
    EXPECT_EQ(GetExplicitEntriesFromAclW(dacl, &count, &list), ERROR_SUCCESS);
    // The descriptor is freed before returning, so callers use only the list and count.
    LocalFree(descriptor);
    return list;
  }
  // Builds a full, inheritable grant for the group whose SID bytes are passed in; the entry only
  // points at those bytes, so they must outlive it.
  static EXPLICIT_ACCESS_W grantAll(BYTE* sid) {
    return EXPLICIT_ACCESS_W{GENERIC_ALL, GRANT_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT,
                             TRUSTEE_W{nullptr, NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_SID, TRUSTEE_IS_GROUP,
                                       reinterpret_cast<LPWSTR>(sid)}};
  }

  ScratchDirectory scratch;
};

TEST_F(Win32Security, TheModeBitsReadAsOwnerGroupAndEveryone) {
  ULONG count = 0;
  EXPLICIT_ACCESS_W* list = entries(scratch.wide("f"), count);
  // Mode 0640 reads back as read and write for the owner, read for the group and nothing for
  // Everyone, in that order.
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(list[0].grfAccessPermissions, GENERIC_READ | GENERIC_WRITE);
  EXPECT_EQ(list[0].Trustee.TrusteeType, TRUSTEE_IS_USER);
  EXPECT_EQ(list[1].grfAccessPermissions, GENERIC_READ);
  EXPECT_EQ(list[1].Trustee.TrusteeType, TRUSTEE_IS_GROUP);
  // Everyone keeps an entry even with no rights, which is why there are three entries.
  EXPECT_EQ(list[2].grfAccessPermissions, 0u);
  EXPECT_EQ(list[2].Trustee.TrusteeType, TRUSTEE_IS_WELL_KNOWN_GROUP);
  for (ULONG i = 0; i < count; ++i) {
    EXPECT_EQ(list[i].grfAccessMode, GRANT_ACCESS);
    EXPECT_EQ(list[i].Trustee.TrusteeForm, TRUSTEE_IS_SID);
  }
  LocalFree(list);
}

TEST_F(Win32Security, AGrantBecomesANamedEntryOfThePosixAcl) {
  std::u16string path = scratch.wide("f");
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
            ERROR_SUCCESS);
  GroupSid users(4242);
  EXPLICIT_ACCESS_W grant = grantAll(users.bytes);
  PACL merged = nullptr;
  // Merges the grant into the current DACL and then stores the merged list; both the merged ACL
  // and the descriptor are the caller's to free.
  ASSERT_EQ(SetEntriesInAclW(1, &grant, dacl, &merged), ERROR_SUCCESS);
  ASSERT_EQ(SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, merged,
                                  nullptr),
            ERROR_SUCCESS);
  LocalFree(merged);
  LocalFree(descriptor);

  // Owner, the owning group, the named group and Everyone; the mask shows
  // as the group bits of the mode, and the owner keeps what he had.
  EXPECT_GT(getxattr(scratch.path("f").c_str(), "system.posix_acl_access", nullptr, 0), 0);
  struct stat info;
  ASSERT_EQ(stat(scratch.path("f").c_str(), &info), 0);
  // Giving the named group everything widens the mask to rwx, so 0640 becomes 0670 while the owner
  // stays rw and others stay 0.
  EXPECT_EQ(info.st_mode & 0777, 0670u);
  ULONG count = 0;
  EXPLICIT_ACCESS_W* list = entries(path, count);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(list[0].grfAccessPermissions, GENERIC_READ | GENERIC_WRITE);
  // The owning group still reads only, even though the mask is now wider.
  EXPECT_EQ(list[1].grfAccessPermissions, GENERIC_READ);
  // The third entry is the named group, matched by SID.
  EXPECT_TRUE(EqualSid(list[2].Trustee.ptstrName, users.bytes));
  EXPECT_EQ(list[2].grfAccessPermissions, GENERIC_ALL);
  LocalFree(list);
}

TEST_F(Win32Security, WhatPosixCannotKeepIsRefused) {
  GroupSid users(100);
  EXPLICIT_ACCESS_W deny = grantAll(users.bytes);
  deny.grfAccessMode = DENY_ACCESS;
  PACL acl = nullptr;
  // A deny entry has no POSIX ACL form, so building the list fails.
  EXPECT_EQ(SetEntriesInAclW(1, &deny, nullptr, &acl), ERROR_INVALID_PARAMETER);
  BYTE world[12] = {1, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0};  // S-1-5-0 is nobody here
  EXPLICIT_ACCESS_W stranger = grantAll(world);
  // An unknown SID is refused in the same way.
  EXPECT_EQ(SetEntriesInAclW(1, &stranger, nullptr, &acl), ERROR_INVALID_PARAMETER);
  std::u16string path = scratch.wide("f");
  // A null DACL is refused too.
  EXPECT_EQ(SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                  nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(Win32Security, AFileSystemWithoutAclsGivesNoDacl) {
  // Preset to a non-null value, so the check below shows that the call clears it.
  PACL dacl = reinterpret_cast<PACL>(1);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // /proc/version lives on procfs, which keeps no ACLs.
  ASSERT_EQ(GetNamedSecurityInfoW(u"/proc/version", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &dacl, nullptr, &descriptor),
            ERROR_SUCCESS);
  EXPECT_EQ(dacl, nullptr);
  LocalFree(descriptor);
  // A missing file reports ERROR_FILE_NOT_FOUND rather than an empty result.
  EXPECT_EQ(GetNamedSecurityInfoW(scratch.wide("missing").c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &dacl, nullptr, &descriptor),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
