// File security of the stand-in. A file's discretionary ACL is its POSIX
// access ACL (the extended attribute "system.posix_acl_access", or the mode
// bits when the file has none): one access-allowed entry per POSIX entry,
// with the owner as S-1-22-1-<uid>, the owning group as S-1-22-2-<gid>,
// named users and groups likewise (the SIDs of accounts.h) and the others as
// Everyone (S-1-1-0). Read, write and execute are GENERIC_READ,
// GENERIC_WRITE and GENERIC_EXECUTE, all three together GENERIC_ALL; a
// mask entry limits the entries it covers and is made again on writing.
// Files on a file system without POSIX ACLs have no DACL, like files on a
// file system without security on Win32.
//
// What POSIX cannot keep is refused: deny entries, SIDs other than those of
// local accounts and Everyone, and a null DACL. Inheritance flags are kept
// in an ACL in memory but not on the file, whose access ACL has none.
// ACLs, security descriptors and entry lists handed out are freed with
// LocalFree.
#pragma once
#include "win32/accounts.h"
#include "win32/types.h"

using SECURITY_INFORMATION = DWORD;
constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;

enum SE_OBJECT_TYPE {
  SE_UNKNOWN_OBJECT_TYPE = 0,
  SE_FILE_OBJECT,
};

enum ACCESS_MODE {
  NOT_USED_ACCESS = 0,
  GRANT_ACCESS,
  SET_ACCESS,
  DENY_ACCESS,
  REVOKE_ACCESS,
};

enum MULTIPLE_TRUSTEE_OPERATION {
  NO_MULTIPLE_TRUSTEE = 0,
  TRUSTEE_IS_IMPERSONATE,
};

enum TRUSTEE_FORM {
  TRUSTEE_IS_SID = 0,
  TRUSTEE_IS_NAME,
};

enum TRUSTEE_TYPE {
  TRUSTEE_IS_UNKNOWN = 0,
  TRUSTEE_IS_USER,
  TRUSTEE_IS_GROUP,
  TRUSTEE_IS_DOMAIN,
  TRUSTEE_IS_ALIAS,
  TRUSTEE_IS_WELL_KNOWN_GROUP,
};

constexpr DWORD NO_INHERITANCE = 0x0;
constexpr DWORD SUB_CONTAINERS_AND_OBJECTS_INHERIT = 0x3;

struct TRUSTEE_W {
  TRUSTEE_W* pMultipleTrustee;
  MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;
  TRUSTEE_TYPE TrusteeType;
  LPWSTR ptstrName;  // the SID with TRUSTEE_IS_SID
};

struct EXPLICIT_ACCESS_W {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;
  DWORD grfInheritance;
  TRUSTEE_W Trustee;
};

// The stand-in's own layout; callers only pass pointers along.
struct ACL;
using PACL = ACL*;
using PSECURITY_DESCRIPTOR = void*;

// The owner, the group and the DACL of a file (SE_FILE_OBJECT only), as
// asked by the information bits; each points into the descriptor, one block
// for LocalFree. Answers ERROR_SUCCESS or an error code.
DWORD GetNamedSecurityInfoW(LPCWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
// Writes the DACL of a file (DACL_SECURITY_INFORMATION only). A file
// system without POSIX ACLs answers ERROR_NOT_SUPPORTED.
DWORD SetNamedSecurityInfoW(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID owner,
                            PSID group, PACL dacl, PACL sacl);
// The entries of an ACL (none for a null ACL), each GRANT_ACCESS with its
// trustee as a SID; one block for LocalFree (null when there are none).
DWORD GetExplicitEntriesFromAclW(PACL acl, ULONG* count, EXPLICIT_ACCESS_W** entries);
// A new ACL: the old one's entries (none for null) with the given ones
// merged in. Only GRANT_ACCESS, which adds the permissions to the trustee's
// entry or makes one, and trustees given as SIDs.
DWORD SetEntriesInAclW(ULONG count, EXPLICIT_ACCESS_W* entries, PACL oldAcl, PACL* newAcl);
BOOL EqualSid(PSID a, PSID b);
