// Account names of the stand-in. Local users and groups are the system's
// own (getpwnam_r, then getgrnam_r; a name that matches neither is tried
// again in lower case, since Win32 account names ignore case and Linux ones
// are usually lower case). Linux has no SIDs, so each account gets one made
// from its id under the authority 22: S-1-22-1-<uid> for a user (type
// SidTypeUser, domain "Unix User") and S-1-22-2-<gid> for a group (type
// SidTypeGroup, domain "Unix Group"); every such SID is 16 bytes. Only the
// local system is known: a non-empty system name fails with
// ERROR_BAD_NETPATH.
#pragma once
#include "win32/types.h"

using PSID = void*;

enum SID_NAME_USE {
  SidTypeUser = 1,
  SidTypeGroup,
  SidTypeDomain,
  SidTypeAlias,
  SidTypeWellKnownGroup,
  SidTypeDeletedAccount,
  SidTypeInvalid,
  SidTypeUnknown,
  SidTypeComputer,
  SidTypeLabel,
};

// When the SID buffer (sidSize bytes) or the domain buffer (domainSize
// units) is too small, fails with ERROR_INSUFFICIENT_BUFFER and stores the
// sizes needed (the domain's with its NUL). On success stores the SID, the
// domain name and its NUL, the domain's length without the NUL and the
// account's type. An unknown name fails with ERROR_NONE_MAPPED.
BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, DWORD* sidSize, LPWSTR domainName,
                        DWORD* domainSize, SID_NAME_USE* use);

// Whether the calling thread's user belongs to the group or alias of the
// SID: the built-in Administrators alias (S-1-5-32-544) holds the
// superuser (effective uid 0), Everyone (S-1-1-0) everyone, S-1-22-1-<uid>
// the user of that effective uid and S-1-22-2-<gid> the members of the
// group (effective or supplementary). The token must be null (the stand-in
// has no token objects: ERROR_NO_TOKEN otherwise); a malformed SID fails
// with ERROR_INVALID_PARAMETER.
BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL* isMember);
