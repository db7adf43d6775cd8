/*
 * Maps Windows file security onto Linux: owner and group become SIDs built from the uid and gid,
 * and the DACL is read from and written to the file's POSIX access ACL in the
 * system.posix_acl_access extended attribute. GetNamedSecurityInfoW turns that attribute, or the
 * mode bits when there is none, into one zeroed block holding owner, group and ACL.
 * SetNamedSecurityInfoW turns a DACL back into the attribute. An ACL is a count header followed by
 * fixed-size entries. GetExplicitEntriesFromAclW and SetEntriesInAclW convert it to and from
 * EXPLICIT_ACCESS_W arrays, and EqualSid compares the SIDs.
 */
#include "win32/security.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/paths.h"

namespace {

// The largest SID the stand-in makes: two sub-authorities.
constexpr size_t sidBytes = 16;

// An access-allowed entry of an ACL.
struct AclEntry {
  // Built from a POSIX ACL this holds only generic rights; SetEntriesInAclW ORs in whatever a
  // grant asks.
  DWORD permissions;
  DWORD inheritance;
  BYTE sid[sidBytes];
};

}  // namespace

// The stand-in's ACL: a count of entries that follow it in the same block.
struct ACL {
  // Entries sit right after this header; every block holding an ACL is sized for them and
  // allocated zeroed, so count starts at 0.
  DWORD count;
};

namespace {

AclEntry* entriesOf(ACL* acl) { return reinterpret_cast<AclEntry*>(reinterpret_cast<BYTE*>(acl) + sizeof(ACL)); }

// The start of the block GetNamedSecurityInfoW hands out; the DACL follows.
struct Descriptor {
  BYTE owner[sidBytes];
  BYTE group[sidBytes];
};

ACL* daclOf(Descriptor* descriptor) {
  return reinterpret_cast<ACL*>(reinterpret_cast<BYTE*>(descriptor) + sizeof(Descriptor));
}

// The POSIX access ACL as the kernel keeps it in the attribute: a version
// word, then entries sorted by tag and id.
constexpr const char* aclAttribute = "system.posix_acl_access";
// Only version 2 attributes are read; any other answers EINVAL.
constexpr uint32_t posixAclVersion = 2;
constexpr uint16_t tagUserObj = 0x01;
constexpr uint16_t tagUser = 0x02;
constexpr uint16_t tagGroupObj = 0x04;
constexpr uint16_t tagGroup = 0x08;
constexpr uint16_t tagMask = 0x10;
constexpr uint16_t tagOther = 0x20;
// The id of the base entries (owner, owning group, mask, other), which name no account.
constexpr uint32_t noId = 0xFFFFFFFFu;

struct PosixEntry {
  uint16_t tag;
  uint16_t permissions;  // read 4, write 2, execute 1
  uint32_t id;
};
// Entries are memcpy'd to and from the attribute bytes, so the struct must keep the 8-byte entry
// layout.
static_assert(sizeof(PosixEntry) == 8);

enum class Trustee { user, group, everyone, unknown };

// The SIDs of accounts.h: revision 1, two sub-authorities, authority 22,
// then 1 (user) or 2 (group) and the id.
void accountSid(Trustee kind, DWORD id, BYTE* sid) {
  // Sub-authority 1 for users, 2 for groups; with two sub-authorities the SID is 8 + 2 * 4 = 16
  // bytes.
  DWORD subAuthority = kind == Trustee::user ? 1 : 2;
  std::memset(sid, 0, sidBytes);
  sid[0] = 1;
  sid[1] = 2;
  // Bytes 2-7 are the big-endian identifier authority, here 22; the sub-authorities follow in the
  // host's byte order.
  sid[7] = 22;
  std::memcpy(sid + 8, &subAuthority, 4);
  std::memcpy(sid + 12, &id, 4);
}

// Everyone: S-1-1-0.
void everyoneSid(BYTE* sid) {
  std::memset(sid, 0, sidBytes);
  sid[0] = 1;
  sid[1] = 1;
  sid[7] = 1;
}

// A SID's length when it is well formed, else 0.
size_t sidLength(const void* sid) {
  const auto* bytes = static_cast<const BYTE*>(sid);
  // Revision must be 1 and the sub-authority count at most 15; a count of 2 gives 8 + 4 * 2 = 16.
  if (bytes == nullptr || bytes[0] != 1 || bytes[1] > 15) return 0;
  return 8 + 4u * bytes[1];
}

Trustee trusteeOf(const BYTE* sid, DWORD& id) {
  BYTE known[sidBytes];
  everyoneSid(known);
  size_t length = sidLength(sid);
  // A 12-byte SID is either exactly Everyone or unknown.
  if (length == 12) return std::memcmp(sid, known, 12) == 0 ? Trustee::everyone : Trustee::unknown;
  // Serves only as the reference header (revision 1, two sub-authorities, authority 22); the id
  // written into it plays no part.
  accountSid(Trustee::user, 0, known);
  if (length != sidBytes || std::memcmp(sid, known, 8) != 0) return Trustee::unknown;
  DWORD subAuthority;
  std::memcpy(&subAuthority, sid + 8, 4);
  std::memcpy(&id, sid + 12, 4);
  if (subAuthority == 1) return Trustee::user;
  return subAuthority == 2 ? Trustee::group : Trustee::unknown;
}

DWORD genericRights(uint16_t permissions) {
  // rwx maps to GENERIC_ALL alone, which posixPermissions turns back into 7.
  if ((permissions & 7) == 7) return GENERIC_ALL;
  return ((permissions & 4) ? GENERIC_READ : 0) | ((permissions & 2) ? GENERIC_WRITE : 0) |
         ((permissions & 1) ? GENERIC_EXECUTE : 0);
}

uint16_t posixPermissions(DWORD rights) {
  // Only the four generic bits are looked at; specific rights alone give 0.
  if (rights & GENERIC_ALL) return 7;
  return ((rights & GENERIC_READ) ? 4 : 0) | ((rights & GENERIC_WRITE) ? 2 : 0) | ((rights & GENERIC_EXECUTE) ? 1 : 0);
}

// The file's access ACL, made from the mode bits when it has none. False
// with errno set (EOPNOTSUPP: the file system keeps no ACLs).
bool readPosixAcl(const std::string& path, const struct stat& info, std::vector<PosixEntry>& entries) {
  // A size query first; ENODATA means the file has no stored ACL, so its mode bits stand in.
  ssize_t size = getxattr(path.c_str(), aclAttribute, nullptr, 0);
  if (size < 0 && errno == ENODATA) {
    uint16_t mode = static_cast<uint16_t>(info.st_mode);
    // Mode 0750, for example, gives owner 7, group 5, other 0.
    entries = {{tagUserObj, static_cast<uint16_t>((mode >> 6) & 7), noId},
               {tagGroupObj, static_cast<uint16_t>((mode >> 3) & 7), noId},
               {tagOther, static_cast<uint16_t>(mode & 7), noId}};
    return true;
  }
  if (size < 0) return false;
  std::vector<char> raw(static_cast<size_t>(size));
  // The attribute can change between the two calls; a failure here, such as ERANGE when it grew,
  // returns false with errno set.
  size = getxattr(path.c_str(), aclAttribute, raw.data(), raw.size());
  if (size < 0) return false;
  uint32_t version = 0;
  if (size >= 4) std::memcpy(&version, raw.data(), 4);
  // Anything but a version word followed by whole 8-byte entries is refused with EINVAL.
  if (size < 4 || (size - 4) % sizeof(PosixEntry) != 0 || version != posixAclVersion) {
    errno = EINVAL;
    return false;
  }
  entries.resize(static_cast<size_t>(size - 4) / sizeof(PosixEntry));
  std::memcpy(entries.data(), raw.data() + 4, entries.size() * sizeof(PosixEntry));
  return true;
}

// One DACL entry per POSIX entry but the mask, which limits the entries
// it covers.
void fillDacl(const std::vector<PosixEntry>& posix, const struct stat& info, ACL& dacl) {
  // Without a mask entry the group class is not limited.
  uint16_t mask = 7;
  for (const PosixEntry& entry : posix) {
    if (entry.tag == tagMask) mask = entry.permissions;
  }
  AclEntry* out = entriesOf(&dacl);
  for (const PosixEntry& entry : posix) {
    // The caller must give room for posix.size() entries and a count of 0. A mask entry's slot is
    // written but not counted, so the next entry overwrites it.
    AclEntry& next = out[dacl.count];
    // The mask limits named users, the owning group and named groups: a named user with 7 under a
    // mask of 5 gets 5, GENERIC_READ | GENERIC_EXECUTE.
    uint16_t permissions = entry.permissions & (entry.tag == tagUserObj || entry.tag == tagOther ? 7 : mask);
    next = AclEntry{genericRights(permissions), NO_INHERITANCE, {}};
    switch (entry.tag) {
      case tagUserObj: accountSid(Trustee::user, info.st_uid, next.sid); break;
      case tagUser: accountSid(Trustee::user, entry.id, next.sid); break;
      case tagGroupObj: accountSid(Trustee::group, info.st_gid, next.sid); break;
      case tagGroup: accountSid(Trustee::group, entry.id, next.sid); break;
      case tagOther: everyoneSid(next.sid); break;
      // The mask and any unknown tag add no entry.
      default: continue;
    }
    ++dacl.count;
  }
}

// The attribute's bytes for a DACL: the owner, the owning group and
// Everyone become the base entries (no access when the DACL does not name
// them), other accounts named entries under a mask that lets them through.
DWORD posixAclOf(ACL* dacl, const struct stat& info, std::vector<char>& attribute) {
  uint16_t userObj = 0, groupObj = 0, other = 0;
  // std::map keeps named entries sorted by id, the order the attribute needs within each tag.
  std::map<uint32_t, uint16_t> users, groups;
  for (DWORD i = 0; i < dacl->count; ++i) {
    const AclEntry& entry = entriesOf(dacl)[i];
    uint16_t permissions = posixPermissions(entry.permissions);
    DWORD id = 0;
    switch (trusteeOf(entry.sid, id)) {
      // An entry for the file's owner or owning group folds into the base entry; repeated entries
      // for one account OR together.
      case Trustee::user: (id == info.st_uid ? userObj : users[id]) |= permissions; break;
      case Trustee::group: (id == info.st_gid ? groupObj : groups[id]) |= permissions; break;
      case Trustee::everyone: other |= permissions; break;
      case Trustee::unknown: return ERROR_INVALID_PARAMETER;
    }
  }
  // Pushed in ascending tag order: owner, named users, owning group, named groups, mask, other. A
  // base entry the DACL does not name stays 0, no access.
  std::vector<PosixEntry> posix{{tagUserObj, userObj, noId}};
  uint16_t groupClass = groupObj;
  // The mask is the union of the group class, so it narrows none of them.
  for (auto [id, permissions] : users) posix.push_back({tagUser, permissions, id}), groupClass |= permissions;
  posix.push_back({tagGroupObj, groupObj, noId});
  for (auto [id, permissions] : groups) posix.push_back({tagGroup, permissions, id}), groupClass |= permissions;
  // An ACL of base entries only carries no mask.
  if (!users.empty() || !groups.empty()) posix.push_back({tagMask, groupClass, noId});
  posix.push_back({tagOther, other, noId});
  attribute.resize(4 + posix.size() * sizeof(PosixEntry));
  std::memcpy(attribute.data(), &posixAclVersion, 4);
  std::memcpy(attribute.data() + 4, posix.data(), posix.size() * sizeof(PosixEntry));
  return ERROR_SUCCESS;
}

TRUSTEE_TYPE trusteeType(const BYTE* sid) {
  DWORD id;
  switch (trusteeOf(sid, id)) {
    case Trustee::user: return TRUSTEE_IS_USER;
    case Trustee::group: return TRUSTEE_IS_GROUP;
    case Trustee::everyone: return TRUSTEE_IS_WELL_KNOWN_GROUP;
    case Trustee::unknown: break;
  }
  return TRUSTEE_IS_UNKNOWN;
}

// A granted entry the stand-in can keep: a SID of an account or Everyone.
bool keepable(const EXPLICIT_ACCESS_W& entry) {
  DWORD id;
  const auto* sid = reinterpret_cast<const BYTE*>(entry.Trustee.ptstrName);
  return entry.grfAccessMode == GRANT_ACCESS && entry.Trustee.TrusteeForm == TRUSTEE_IS_SID &&
         trusteeOf(sid, id) != Trustee::unknown;
}

}  // namespace

DWORD GetNamedSecurityInfoW(LPCWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  // Only file objects are handled. descriptor is required, since every other pointer handed out
  // points into the block it receives.
  if (name == nullptr || type != SE_FILE_OBJECT || descriptor == nullptr) return ERROR_INVALID_PARAMETER;
  std::string path = win32::linuxPath(name);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return win32::setLastErrorForPath(errno, path);
  std::vector<PosixEntry> posix;
  bool hasDacl = (information & DACL_SECURITY_INFORMATION) != 0;
  // A file system without ACLs is not an error: the DACL is reported as absent.
  if (hasDacl && !readPosixAcl(path, info, posix)) {
    if (errno != EOPNOTSUPP) return win32::errorFromErrno(errno);
    hasDacl = false;
  }
  // Descriptor, ACL header, then one entry slot per POSIX entry. When no DACL was asked for, posix
  // is empty and the ACL has 0 entries.
  void* memory = std::calloc(1, sizeof(Descriptor) + sizeof(ACL) + posix.size() * sizeof(AclEntry));
  if (memory == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  auto* block = static_cast<Descriptor*>(memory);
  accountSid(Trustee::user, info.st_uid, block->owner);
  accountSid(Trustee::group, info.st_gid, block->group);
  fillDacl(posix, info, *daclOf(block));
  if (owner != nullptr) *owner = (information & OWNER_SECURITY_INFORMATION) ? block->owner : nullptr;
  if (group != nullptr) *group = (information & GROUP_SECURITY_INFORMATION) ? block->group : nullptr;
  if (dacl != nullptr) *dacl = hasDacl ? daclOf(block) : nullptr;
  if (sacl != nullptr) *sacl = nullptr;
  *descriptor = block;
  return ERROR_SUCCESS;
}

DWORD SetNamedSecurityInfoW(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID, PSID,
                            PACL dacl, PACL) {
  // Only the DACL can be set, on its own; the owner, group and SACL arguments are ignored.
  if (name == nullptr || type != SE_FILE_OBJECT || information != DACL_SECURITY_INFORMATION || dacl == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  std::string path = win32::linuxPath(name);
  struct stat info;
  // The file's uid and gid decide which DACL entries become the base entries.
  if (stat(path.c_str(), &info) != 0) return win32::setLastErrorForPath(errno, path);
  std::vector<char> attribute;
  DWORD result = posixAclOf(dacl, info, attribute);
  if (result != ERROR_SUCCESS) return result;
  if (setxattr(path.c_str(), aclAttribute, attribute.data(), attribute.size(), 0) != 0) {
    return win32::errorFromErrno(errno);
  }
  return ERROR_SUCCESS;
}

DWORD GetExplicitEntriesFromAclW(PACL acl, ULONG* count, EXPLICIT_ACCESS_W** entries) {
  if (count == nullptr || entries == nullptr) return ERROR_INVALID_PARAMETER;
  *count = 0;
  *entries = nullptr;
  // A null or empty ACL gives a count of 0 and a null list, and still succeeds.
  if (acl == nullptr || acl->count == 0) return ERROR_SUCCESS;
  // The entries, then the SIDs their trustees point to.
  size_t n = acl->count;
  // calloc(n, entry + 16) gives n entries followed by n 16-byte SID copies in one block, so each
  // trustee's name points inside it.
  auto* list = static_cast<EXPLICIT_ACCESS_W*>(std::calloc(n, sizeof(EXPLICIT_ACCESS_W) + sidBytes));
  if (list == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  auto* sids = reinterpret_cast<BYTE*>(list + n);
  for (size_t i = 0; i < n; ++i) {
    const AclEntry& entry = entriesOf(acl)[i];
    BYTE* sid = sids + i * sidBytes;
    std::memcpy(sid, entry.sid, sidBytes);
    // These ACLs hold only allowing entries, so the mode is always GRANT_ACCESS.
    list[i] = EXPLICIT_ACCESS_W{entry.permissions, GRANT_ACCESS, entry.inheritance,
                                TRUSTEE_W{nullptr, NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_SID, trusteeType(sid),
                                          reinterpret_cast<LPWSTR>(sid)}};
  }
  *count = static_cast<ULONG>(n);
  *entries = list;
  return ERROR_SUCCESS;
}

DWORD SetEntriesInAclW(ULONG count, EXPLICIT_ACCESS_W* entries, PACL oldAcl, PACL* newAcl) {
  if (newAcl == nullptr || (count > 0 && entries == nullptr)) return ERROR_INVALID_PARAMETER;
  // Every grant is checked before anything is allocated, so one unkeepable grant leaves newAcl
  // untouched.
  for (ULONG i = 0; i < count; ++i) {
    if (!keepable(entries[i])) return ERROR_INVALID_PARAMETER;
  }
  DWORD oldCount = oldAcl != nullptr ? oldAcl->count : 0;
  // Sized for the worst case, where every grant becomes a new entry; the old ACL is copied, not
  // changed.
  auto* acl = static_cast<ACL*>(std::calloc(1, sizeof(ACL) + (size_t{oldCount} + count) * sizeof(AclEntry)));
  if (acl == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  AclEntry* out = entriesOf(acl);
  if (oldCount > 0) std::memcpy(out, entriesOf(oldAcl), oldCount * sizeof(AclEntry));
  acl->count = oldCount;
  for (ULONG i = 0; i < count; ++i) {
    const EXPLICIT_ACCESS_W& grant = entries[i];
    auto* sid = reinterpret_cast<BYTE*>(grant.Trustee.ptstrName);
    DWORD k = 0;
    while (k < acl->count && !(EqualSid(out[k].sid, sid) && out[k].inheritance == grant.grfInheritance)) ++k;
    if (k == acl->count) {
      out[k] = AclEntry{0, grant.grfInheritance, {}};
      // Only the SID's own length is copied; the rest of the 16 bytes stays zero.
      std::memcpy(out[k].sid, sid, sidLength(sid));
      ++acl->count;
    }
    out[k].permissions |= grant.grfAccessPermissions;
  }
  *newAcl = acl;
  return ERROR_SUCCESS;
}

BOOL EqualSid(PSID a, PSID b) {
  size_t length = sidLength(a);
  // Sets the last error and answers FALSE when either SID is ill formed.
  if (length == 0 || sidLength(b) == 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return length == sidLength(b) && std::memcmp(a, b, length) == 0 ? TRUE : FALSE;
}
