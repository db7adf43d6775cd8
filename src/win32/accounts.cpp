/*
 * Maps local user and group names to made-up 16-byte SIDs, and tells whether the calling process
 * belongs to such a SID's group. LookupAccountNameW resolves a name through findAccount and
 * encodes the result with writeSid. CheckTokenMembership reads the same layout back with
 * subAuthority and compares it with the effective uid, the effective gid and the supplementary
 * groups. No state is kept between calls other than the last error.
 */
#include "win32/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/unicode.h"

namespace {

// The layout of a SID with two sub-authorities: revision, count, the 48-bit
// identifier authority (big-endian) and the sub-authorities (little-endian
// 32-bit words, as Win32 stores them on this processor).
constexpr DWORD sidBytes = 16;
constexpr BYTE unixAuthority = 22;

struct Account {
  DWORD kind;  // 1: user, 2: group (the first sub-authority)
  DWORD id;
  SID_NAME_USE use;
  const char16_t* domain;
};

// Looks a name up among users, then groups; false when it is neither.
bool findAccount(const std::string& name, Account& account) {
  // One 16384-byte buffer serves both lookups. If an entry's strings do not fit, the call returns
  // nonzero and the name counts as not found.
  std::vector<char> scratch(16384);
  struct passwd user;
  struct passwd* foundUser = nullptr;
  if (getpwnam_r(name.c_str(), &user, scratch.data(), scratch.size(), &foundUser) == 0 && foundUser != nullptr) {
    account = {1, static_cast<DWORD>(user.pw_uid), SidTypeUser, u"Unix User"};
    return true;
  }
  struct group group;
  struct group* foundGroup = nullptr;
  if (getgrnam_r(name.c_str(), &group, scratch.data(), scratch.size(), &foundGroup) == 0 && foundGroup != nullptr) {
    account = {2, static_cast<DWORD>(group.gr_gid), SidTypeGroup, u"Unix Group"};
    return true;
  }
  return false;
}

// For example, uid 1000 gives the bytes 1,2,0,0,0,0,0,22, then 1,0,0,0, then 232,3,0,0 on a
// little-endian host, which is S-1-22-1-1000.
void writeSid(const Account& account, BYTE* sid) {
  std::memset(sid, 0, sidBytes);
  sid[0] = 1;
  sid[1] = 2;
  sid[7] = unixAuthority;
  std::memcpy(sid + 8, &account.kind, 4);
  std::memcpy(sid + 12, &account.id, 4);
}

}  // namespace

BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, DWORD* sidSize, LPWSTR domainName,
                        DWORD* domainSize, SID_NAME_USE* use) {
  if (accountName == nullptr || sidSize == nullptr || domainSize == nullptr || use == nullptr) {
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  if (systemName != nullptr && systemName[0] != 0) return SetLastError(ERROR_BAD_NETPATH), FALSE;
  std::string name = win32::toUtf8(accountName);
  std::string lower = name;
  // Only ASCII letters are lowered, so the UTF-8 bytes of any other character pass through
  // unchanged.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  Account account;
  if (name.empty() || (!findAccount(name, account) && !findAccount(lower, account))) {
    return SetLastError(ERROR_NONE_MAPPED), FALSE;
  }
  std::u16string_view domain = account.domain;
  DWORD domainNeeded = static_cast<DWORD>(domain.size()) + 1;
  // Buffer sizes are checked only after the name resolves, so an unknown name reports
  // ERROR_NONE_MAPPED and not the sizes. For "Unix User", domainNeeded is 10.
  if (sid == nullptr || *sidSize < sidBytes || domainName == nullptr || *domainSize < domainNeeded) {
    *sidSize = sidBytes;
    *domainSize = domainNeeded;
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  }
  writeSid(account, static_cast<BYTE*>(sid));
  *sidSize = sidBytes;
  std::copy(domain.begin(), domain.end(), domainName);
  domainName[domain.size()] = 0;
  *domainSize = static_cast<DWORD>(domain.size());
  *use = account.use;
  return TRUE;
}

namespace {

// The SID's sub-authority i, little-endian.
DWORD subAuthority(const BYTE* sid, int i) {
  DWORD value;
  std::memcpy(&value, sid + 8 + 4 * i, 4);
  return value;
}

bool inGroup(gid_t group) {
  if (getegid() == group) return true;
  // A getgroups failure gives an empty list. The second call's count bounds the search, and a
  // count of zero or less means there is no match.
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  int count = getgroups(static_cast<int>(groups.size()), groups.data());
  return count > 0 && std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

}  // namespace

BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL* isMember) {
  if (token != nullptr) return SetLastError(ERROR_NO_TOKEN), FALSE;
  const auto* bytes = static_cast<const BYTE*>(sid);
  if (bytes == nullptr || isMember == nullptr || bytes[0] != 1 || bytes[1] > 15) {
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  constexpr BYTE authorityPrefix[5] = {};
  // Only authorities whose upper five bytes are zero are matched, so bytes[7] alone names the
  // authority.
  bool known = std::memcmp(bytes + 2, authorityPrefix, 5) == 0;
  BYTE authority = bytes[7];
  int count = bytes[1];
  bool member = false;
  if (known && authority == 1 && count == 1) {
    member = subAuthority(bytes, 0) == 0;
  } else if (known && authority == 5 && count == 2) {
    member = subAuthority(bytes, 0) == 32 && subAuthority(bytes, 1) == 544 && geteuid() == 0;
  } else if (known && authority == unixAuthority && count == 2) {
    DWORD id = subAuthority(bytes, 1);
    // Sub-authority 0 holds the kind that writeSid stored. A value of 1 compares the effective
    // uid, 2 searches the groups, and any other value means not a member.
    member = subAuthority(bytes, 0) == 1 ? geteuid() == id : subAuthority(bytes, 0) == 2 && inGroup(id);
  }
  *isMember = member ? TRUE : FALSE;
  // A well-formed SID with any other authority or count still succeeds, with isMember set to
  // FALSE.
  return TRUE;
}
