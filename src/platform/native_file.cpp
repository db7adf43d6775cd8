/*
 * Carries out NativeFile's file operations on Win32: paths kept with forward slashes, status and
 * attribute queries, attribute and access changes, time stamps, drive and disk information,
 * streams, and directory listings. Each query that takes a child first builds its target path with
 * target, which either joins the child to the file's path or uses that path alone. Listings run
 * FindFirstFileW and FindNextFileW, filter each found entry by the flags, and collect FileInfo
 * entries in a FileList. They then merge-sort an index array and reorder the list to match.
 * Attribute bits map to Win32 attributes through one table, so reading and changing them agree.
 */
#include "platform/native_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/file_stream.h"
#include "platform/sorter.h"
#include "platform/system_services.h"
#include "win32/errors.h"
#include "win32/file_information.h"
#include "win32/file_system.h"
#include "win32/files.h"
#include "win32/find_files.h"
#include "win32/security.h"
#include "win32/text_compare.h"
#include "win32/volumes.h"

namespace ixo {

namespace {

// The Win32 attributes of the attribute bits 0x1000 << i; the table ends at
// the first 0 (the bits after it are never supported).
constexpr DWORD attributeTable[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_ARCHIVE,
                                    FILE_ATTRIBUTE_READONLY, 0};
// Bit i of the table is firstAttributeBit << i: hidden is 0x1000, system 0x2000, archive 0x4000
// and read-only 0x8000.
constexpr int32_t firstAttributeBit = 0x1000;
// What a change keeps of the current attributes: read-only, hidden,
// archive, temporary and offline, not system.
constexpr DWORD keptAttributes = 0x1123;

// A failed query gives 0, with no exists bit. Otherwise the status is exists plus exactly one of
// directory or file, with read-only and hidden added.
int32_t statusOf(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  int32_t status = NativeFile::kExists;
  status |= (attributes & FILE_ATTRIBUTE_DIRECTORY) ? NativeFile::kDirectory : NativeFile::kFile;
  if (attributes & FILE_ATTRIBUTE_READONLY) status |= NativeFile::kReadOnly;
  if (attributes & FILE_ATTRIBUTE_HIDDEN) status |= NativeFile::kHidden;
  return status;
}

// The asked bits whose Win32 attribute is among the attributes.
int32_t attributeBits(int32_t asked, DWORD attributes) {
  int32_t bits = 0;
  // The loop stops at the 0 sentinel. Example: asked 0x9000 on a hidden, read-only file gives
  // 0x9000; on a file that is only hidden it gives 0x1000.
  for (int i = 0; attributeTable[i] != 0; ++i) {
    int32_t bit = firstAttributeBit << i;
    if ((asked & bit) && (attributes & attributeTable[i])) bits |= bit;
  }
  return bits;
}

// The Win32 attributes of the table bits among bits.
DWORD win32Attributes(int32_t bits) {
  DWORD attributes = 0;
  for (int i = 0; attributeTable[i] != 0; ++i) {
    if (bits & (firstAttributeBit << i)) attributes |= attributeTable[i];
  }
  return attributes;
}

// Diagnostics of the access grant go to standard output.
void report(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

TRUSTEE_TYPE trusteeTypeOf(SID_NAME_USE use) {
  switch (use) {
    case SidTypeUser: return TRUSTEE_IS_USER;
    case SidTypeGroup: return TRUSTEE_IS_GROUP;
    case SidTypeAlias: return TRUSTEE_IS_ALIAS;
    default: return TRUSTEE_IS_UNKNOWN;
  }
}

// True when the DACL has an entry for the same trustee, with the same
// access mode and permissions.
bool alreadyGranted(PACL dacl, const EXPLICIT_ACCESS_W& access) {
  ULONG count = 0;
  EXPLICIT_ACCESS_W* entries = nullptr;
  // When the entries cannot be read, the grant counts as missing, so grantInDacl goes on to add
  // it.
  if (GetExplicitEntriesFromAclW(dacl, &count, &entries) != ERROR_SUCCESS) return false;
  bool found = false;
  for (ULONG i = 0; i < count && !found; ++i) {
    const EXPLICIT_ACCESS_W& entry = entries[i];
    found = entry.Trustee.TrusteeForm == access.Trustee.TrusteeForm &&
            EqualSid(entry.Trustee.ptstrName, access.Trustee.ptstrName) &&
            entry.grfAccessMode == access.grfAccessMode && entry.grfAccessPermissions == access.grfAccessPermissions;
  }
  // The array that GetExplicitEntriesFromAclW returned is freed once the search ends, whether or
  // not it matched.
  LocalFree(entries);
  return found;
}

int32_t grantInDacl(const WCHAR* path, PACL dacl) {
  SID_NAME_USE use = SidTypeUnknown;
  ByteBuffer sid;
  TextBuffer domain;
  const BYTE* users = accountSidForName(WideView(u"Users"), use, sid, domain);
  // Without a SID for the group, nothing is granted and the answer is 0.
  if (users == nullptr) return 0;
  // Full access, granted and inherited by subdirectories and files; the trustee is given by SID,
  // with its type taken from the account lookup.
  EXPLICIT_ACCESS_W access{GENERIC_ALL, GRANT_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT,
                           TRUSTEE_W{nullptr, NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_SID, trusteeTypeOf(use),
                                     reinterpret_cast<LPWSTR>(const_cast<BYTE*>(users))}};
  // An identical entry already present counts as success, so the DACL is not rewritten.
  if (alreadyGranted(dacl, access)) return NativeFile::kUsersAccess;
  PACL updated = nullptr;
  // SetEntriesInAclW only builds a merged copy of the ACL; the file changes only when
  // SetNamedSecurityInfoW writes that copy.
  if (SetEntriesInAclW(1, &access, dacl, &updated) != ERROR_SUCCESS) {
    report("SetEntriesInAcl Error.\n");
    return 0;
  }
  DWORD result = SetNamedSecurityInfoW(const_cast<LPWSTR>(path), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, updated, nullptr);
  // The merged ACL is freed whether the write worked or not.
  LocalFree(updated);
  if (result != ERROR_SUCCESS) {
    report("SetNamedSecuirtyInfo Error.\n");
    return 0;
  }
  return NativeFile::kUsersAccess;
}

// Grants the "Users" group full access to the file, inherited by what a
// directory holds: kUsersAccess when it has it now, else 0.
int32_t grantUsersAccess(WideView path) {
  WideText name(path);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(name.chars(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return 0;
  }
  // A null DACL counts as no grant. The descriptor is freed in either case, and since owner and
  // dacl point into it, they are freed with it.
  int32_t granted = dacl != nullptr ? grantInDacl(name.chars(), dacl) : 0;
  LocalFree(descriptor);
  return granted;
}

// After the path: a "/" unless it ends in a separator, then the name; an
// empty name adds neither.
void appendJoined(TextBuffer& out, WideView name) {
  // Stripping first leaves at most one separator: "C:/dir/" with "x" gives "C:/dir/x", and "C:/"
  // with "x" gives "C:/x".
  NativeFile::stripTrailingSeparator(out);
  if (name.length <= 0) return;
  // length counts the terminating null, so length - 2 is the last character. A path with no
  // characters gives 0 here and gets a "/" before the name.
  WCHAR last = out.length >= 2 ? out.text()[out.length - 2] : 0;
  if (last != u'/' && last != u'\\') out.appendWide(u"/", 1);
  out.appendWide(name.text, name.length);
}

// Lowers one UTF-16 unit by the system's rules, for the case-blind compare in matchWildcard.
WCHAR lowered(WCHAR unit) {
  CharLowerBuffW(&unit, 1);
  return unit;
}

bool isDotEntry(WideView name) {
  return (name.length == 1 && name.text[0] == u'.') || (name.length == 2 && name.text[0] == u'.' && name.text[1] == u'.');
}

// Whether the listing keeps a found entry.
bool keptInListing(WideView name, int32_t status, WideView pattern, int32_t flags) {
  if (isDotEntry(name)) return false;
  if ((flags & NativeFile::kNoHidden) && (status & NativeFile::kHidden)) return false;
  // With kMatchFilesOnly every directory is kept, even under kNoDirectories, because the pattern
  // applies to files only; without it, kNoDirectories drops directories.
  if (status & NativeFile::kDirectory) {
    if (flags & NativeFile::kMatchFilesOnly) return true;
    if (flags & NativeFile::kNoDirectories) return false;
  } else if (flags & NativeFile::kNoFiles) {
    return false;
  }
  // Without kMatchFilesOnly the search pattern has already done the matching, so every remaining
  // entry is kept.
  return !(flags & NativeFile::kMatchFilesOnly) || matchWildcard(name, pattern);
}

// A new entry for a found file; null when memory runs out.
FileInfo* entryOf(WIN32_FIND_DATAW& data) {
  auto* entry = new (std::nothrow) FileInfo;
  if (entry == nullptr) return nullptr;
  entry->appendWide(data.cFileName, -1);
  // The two 32-bit halves form the size: high 1 and low 0 give 4294967296.
  entry->size = static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  convertFileTime(entry->modified, data.ftLastWriteTime, DateDirection::toRecord);
  entry->status = statusOf(data.dwFileAttributes);
  return entry;
}

// Fields compare from year down to millisecond, and the first difference decides: month 5 comes
// before month 6 whatever the days are.
int32_t compareTimes(const DateTime& a, const DateTime& b) {
  const int32_t first[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond};
  const int32_t second[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond};
  for (size_t i = 0; i < sizeof first / sizeof first[0]; ++i) {
    if (first[i] != second[i]) return first[i] < second[i] ? -1 : 1;
  }
  return 0;
}

// Names in the default locale's order, without regard to case.
int32_t compareNames(const FileInfo& a, const FileInfo& b) {
  // length - 1 leaves out the terminator; NORM_IGNORECASE makes "a.txt" and "A.TXT" equal, giving
  // 0.
  int order = CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.text(), a.length - 1, b.text(), b.length - 1);
  return order == CSTR_LESS_THAN ? -1 : order == CSTR_GREATER_THAN ? 1 : 0;
}

// The order of a listing: directories apart from files, files by size or
// time when asked, and the rest by name.
class FileInfoComparator : public SortComparator {
 public:
  FileInfoComparator(const FileList& entries, int32_t flags) : entries_(entries), flags_(flags) {}

  int32_t compare(int32_t i, int32_t j, SortContext&) override {
    const FileInfo& a = entries_[i];
    const FileInfo& b = entries_[j];
    bool aDirectory = a.status & NativeFile::kDirectory;
    bool bDirectory = b.status & NativeFile::kDirectory;
    // Unless kUngrouped is set, a directory and a file are ordered by kind alone: directories
    // first, or last with kDirectoriesLast.
    if (!(flags_ & NativeFile::kUngrouped) && aDirectory != bDirectory) {
      return aDirectory != ((flags_ & NativeFile::kDirectoriesLast) != 0) ? -1 : 1;
    }
    // Size, then time, are tried only when the first entry is not a directory; directories go
    // straight to their names, which also break all remaining ties.
    if (!aDirectory) {
      if ((flags_ & NativeFile::kBySize) && a.size != b.size) return a.size < b.size ? -1 : 1;
      int32_t order = (flags_ & NativeFile::kByTime) ? compareTimes(a.modified, b.modified) : 0;
      if (order != 0) return order;
    }
    return compareNames(a, b);
  }

 private:
  const FileList& entries_;
  int32_t flags_;
};

// Sorts an array of indices rather than the entries themselves: mergeSort orders the indices with
// the comparator, then reorder moves the entry pointers to match. Fewer than two entries need no
// sort.
bool sortListing(FileList& entries, int32_t flags) {
  int32_t count = entries.count();
  if (count < 2) return true;
  auto* order = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
  if (order == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) order[i] = i;
  FileInfoComparator comparator(entries, flags);
  Sorter sorter;
  // The list is reordered only after a successful sort; if either step fails, the answer is false.
  bool sorted = sorter.mergeSort(&comparator, order, count, (flags & NativeFile::kDescending) != 0) &&
                entries.reorder(order);
  std::free(order);
  return sorted;
}

// GetDiskFreeSpaceExW, or the narrow form when the wide one is missing,
// with the error mode that keeps empty drives from showing a dialog.
bool diskSpace(WideView directory, ULARGE_INTEGER& total, ULARGE_INTEGER& free) {
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  WideText wide(directory);
  bool known = GetDiskFreeSpaceExW(wide.chars(), nullptr, &total, &free);
  // Only ERROR_CALL_NOT_IMPLEMENTED falls back to the narrow call; any other failure gives false.
  if (!known && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
    Utf8Text narrow(directory.text, directory.length);
    known = GetDiskFreeSpaceExA(narrow.bytes(), nullptr, &total, &free);
  }
  SetErrorMode(oldMode);
  return known;
}

void appendPair(TextBuffer& out, const WCHAR* key, const TextBuffer& value) {
  out.appendWide(key, -1);
  out.appendWide(value.text(), value.length - 1);
}

void appendPair(TextBuffer& out, const WCHAR* key, uint64_t value) {
  out.appendWide(key, -1);
  out.appendNumber(static_cast<int64_t>(value));
}

}  // namespace

// ---- FileList ----

bool FileList::add(FileInfo* entry) {
  // add owns the entry either way: an entry that cannot be stored is deleted, and a null entry
  // (memory ran out in entryOf) also gives false.
  if (entry != nullptr && entries_.add(entry)) return true;
  delete entry;
  return false;
}

bool FileList::reorder(const int32_t* order) {
  // The pointers are copied first, because order[i] may name a slot that has already been
  // overwritten: order {2,0,1} puts old[2] first.
  size_t bytes = sizeof(void*) * static_cast<size_t>(count());
  auto* old = static_cast<void**>(std::malloc(bytes));
  if (old == nullptr) return false;
  std::memcpy(old, entries_.items(), bytes);
  for (int32_t i = 0; i < count(); ++i) entries_.items()[i] = old[order[i]];
  std::free(old);
  return true;
}

void FileList::clear() {
  // Deletes each entry, then sets the count to 0.
  for (int32_t i = 0; i < count(); ++i) delete &(*this)[i];
  entries_.length = 0;
}

// ---- Paths ----

void NativeFile::setPath(const NativeFile* parent, WideView name) {
  // Built aside, so the parent may be this file.
  TextBuffer next;
  appendChildPath(next, name, parent != nullptr ? parent->path() : WideView());
  path_.reset(next.length);
  path_.appendWide(next.text(), next.length - 1);
}

void NativeFile::joinPath(WideView name, TextBuffer& out) const {
  out.appendWide(path_.text(), path_.length - 1);
  appendJoined(out, name);
}

void NativeFile::stripTrailingSeparator(TextBuffer& text) {
  int32_t units = text.length - 1;
  // A path of one character, such as "/", is left as it is.
  if (units < 2) return;
  WCHAR* last = text.text() + units - 1;
  if (*last == u'\\') *last = u'/';
  // A backslash at the end becomes "/" even when it stays. A separator right after a drive colon
  // stays, so "C:\" becomes "C:/"; "a\" becomes "a".
  if (*last == u'/' && last[-1] != u':') {
    *last = 0;
    text.length = units;
  }
}

void NativeFile::appendChildPath(TextBuffer& out, WideView name, WideView directory) {
  // With no directory, the name is the whole path and only loses a trailing separator.
  if (directory.text == nullptr) {
    out.appendWide(name.text, name.length);
    stripTrailingSeparator(out);
    return;
  }
  out.appendWide(directory.text, directory.length);
  appendJoined(out, name);
}

void NativeFile::target(WideView child, TextBuffer& out) const {
  // A null child text means the file itself; any other child is joined under the path.
  if (child.text == nullptr) {
    out.appendWide(path_.text(), path_.length - 1);
  } else {
    joinPath(child, out);
  }
}

void NativeFile::fullPath(TextBuffer& out) const {
  getFullPath(path(), out);
  // The system's full path comes with backslashes, which are turned into the forward slashes that
  // paths here use.
  out.replaceChar(u'\\', u'/');
}

void toBackslashes(TextBuffer& text) { text.replaceChar(u'/', u'\\'); }

bool matchWildcard(WideView name, WideView pattern) {
  // An empty pattern or a lone "*" matches every name.
  if (pattern.length <= 0 || (pattern.length == 1 && pattern.text[0] == u'*')) return true;
  int32_t patternDot = pattern.lastIndexOf(u'.');
  int32_t nameDot = name.lastIndexOf(u'.');
  bool dotSeen = false;
  int32_t at = 0;  // position in the name
  for (int32_t i = 0; i < pattern.length; ++i) {
    WCHAR unit = pattern.text[i];
    if (unit == u'*') {
      // The star takes the rest unless the pattern goes on after its last
      // dot: then it takes the name up to its last dot. (A dot passed
      // before has set dotSeen, so i never goes back.)
      if (dotSeen || patternDot < 0 || patternDot == pattern.length - 1 || pattern.text[patternDot + 1] == u'*') {
        return true;
      }
      // The name needs a dot at or after the current position: "*.txt" fails "readme".
      if (nameDot < at) return false;
      dotSeen = true;
      at = nameDot + 1;
      // Jumps to the pattern's last dot; the loop's ++i then matches what follows it against the
      // text after the name's last dot. With "*.txt" and "a.b.txt", at becomes 4 and "txt" matches
      // "txt".
      i = patternDot;
      continue;
    }
    // The name ran out before the pattern did: "ab?" fails "ab".
    if (at >= name.length) return false;
    if (unit != u'?') {
      // Letters compare after lowering, so "A" matches "a"; a "?" matches any one character.
      if (lowered(unit) != lowered(name.text[at])) return false;
      if (unit == u'.') dotSeen = true;
    }
    ++at;
  }
  // The whole name must be used up: "a?" fails "abc".
  return at == name.length;
}

// ---- Queries ----

int32_t NativeFile::status(WideView child) {
  TextBuffer path;
  target(child, path);
  // A missing target gives 0 through statusOf.
  return statusOf(queryFileAttributes(path.view()));
}

int64_t NativeFile::length(WideView child) {
  TextBuffer path;
  target(child, path);
  return findFileSize(path.view());
}

bool NativeFile::isExecutable() {
  // Only three-character extensions count. ASCII letters are raised to upper case, so "exe", "Exe"
  // and "COM" all match.
  WideView extension = path().extension();
  if (extension.length != 3) return false;
  WCHAR upper[3];
  for (int i = 0; i < 3; ++i) {
    WCHAR unit = extension.text[i];
    upper[i] = unit >= u'a' && unit <= u'z' ? static_cast<WCHAR>(unit - (u'a' - u'A')) : unit;
  }
  return std::memcmp(upper, u"EXE", sizeof upper) == 0 || std::memcmp(upper, u"COM", sizeof upper) == 0;
}

bool NativeFile::modifiedTime(DateTime& record, bool get) {
  TextBuffer full;
  fullPath(full);
  if (get) {
    // The file's own times: a name with "*" or "?" is no pattern here.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(full.text(), GetFileExInfoStandard, &data)) return false;
    return convertFileTime(record, data.ftLastWriteTime, DateDirection::toRecord);
  }
  // Win32 opens a directory handle only with FILE_FLAG_BACKUP_SEMANTICS.
  DWORD flags = (status() & kDirectory) ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL;
  HANDLE file = openFileHandle(full.view(), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, flags);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME time;
  // Only the last-write time is set; the null arguments leave the creation and access times as
  // they are. A record that cannot be converted gives false, and the file is left unchanged.
  bool set = convertFileTime(record, time, DateDirection::fromRecord) && SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  return set;
}

int32_t NativeFile::driveType() {
  WideText root(path());
  // Clearing the error lets a DRIVE_UNKNOWN answer be told apart from a missing wide function.
  SetLastError(ERROR_SUCCESS);
  UINT type = GetDriveTypeW(root.chars());
  if (type == DRIVE_UNKNOWN && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
    Utf8Text narrow(path().text, path().length);
    type = GetDriveTypeA(narrow.bytes());
  }
  // Any other type, such as unknown or no root directory, gives 0.
  switch (type) {
    case DRIVE_REMOVABLE: return kRemovable;
    case DRIVE_CDROM: return kCdRom;
    case DRIVE_REMOTE: return kRemote;
    case DRIVE_RAMDISK: return kRamDisk;
    case DRIVE_FIXED: return kFixed;
    default: return 0;
  }
}

bool NativeFile::diskInfo(TextBuffer& out) {
  TextBuffer fileSystem;
  TextBuffer volume;
  bool named = getVolumeInfo(path(), fileSystem, volume);
  // Each part appears only when its query worked, and the "|" between the parts only when both
  // did, as in "name=X|filesystem=NTFS|total-bytes=1000|free-bytes=400".
  if (named) {
    appendPair(out, u"name=", volume);
    appendPair(out, u"|filesystem=", fileSystem);
  }
  ULARGE_INTEGER total{};
  ULARGE_INTEGER free{};
  bool sized = diskSpace(path(), total, free);
  if (sized) {
    if (named) out.appendWide(u"|", 1);
    appendPair(out, u"total-bytes=", total.QuadPart);
    appendPair(out, u"|free-bytes=", free.QuadPart);
  }
  return named || sized;
}

bool NativeFile::listRoots(TextBuffer& out) { return getLogicalDrives(out); }

bool NativeFile::listDriveRoots(TextBuffer& out) { return getLogicalDrives(out); }

// ---- Changes ----

bool NativeFile::createNew() {
  // CREATE_NEW fails when the file already exists, so true means this call created it.
  HANDLE file = openFileHandle(path(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

NativeFile* NativeFile::child(const NativeFile* parent, WideView name) {
  // Null when memory runs out.
  return new (std::nothrow) NativeFile(parent, name);
}

bool NativeFile::remove(WideView child) {
  TextBuffer path;
  target(child, path);
  DWORD attributes = queryFileAttributes(path.view());
  // A missing target reads as not a directory, so it goes to DeleteFileW.
  bool removed = (statusOf(attributes) & kDirectory) ? RemoveDirectoryW(path.text()) : DeleteFileW(path.text());
  // A target that is gone afterwards counts as removed, so removing a missing file answers true.
  return removed || queryFileAttributes(path.view()) == INVALID_FILE_ATTRIBUTES;
}

bool NativeFile::makeDirectory() {
  // An existing directory counts as success, while an existing file blocks the call.
  int32_t current = status();
  if (current & kDirectory) return true;
  if (current & kExists) return false;
  TextBuffer full;
  fullPath(full);
  return CreateDirectoryW(full.text(), nullptr);
}

bool NativeFile::renameTo(const NativeFile& other) {
  TextBuffer from;
  TextBuffer to;
  fullPath(from);
  other.fullPath(to);
  // Even when MoveFileW reports failure, the rename counts as done if the source is gone and the
  // target exists.
  if (MoveFileW(from.text(), to.text())) return true;
  return queryFileAttributes(path()) == INVALID_FILE_ATTRIBUTES &&
         queryFileAttributes(other.path()) != INVALID_FILE_ATTRIBUTES;
}

int32_t NativeFile::setAttributes(int32_t operation, int32_t setBits, int32_t clearBits, WideView child) {
  TextBuffer path;
  target(child, path);
  // Testing against every Win32 bit gives the asked bits that the table covers: asked 0xF000 gives
  // 0xF000, asked 0x10000 gives 0.
  if (operation == kSupportedAttributes) return attributeBits(setBits, ~DWORD{0});
  // A change that asks for the users-access bit only makes the grant and answers its result.
  if (operation == kChangeAttributes && (setBits & kUsersAccess)) return grantUsersAccess(path.view());
  if (operation != kReadAttributes && operation != kChangeAttributes) return 0;
  // A missing file has no attributes (its invalid answer has every bit set).
  DWORD current = queryFileAttributes(path.view());
  if (current == INVALID_FILE_ATTRIBUTES) return 0;
  if (operation == kChangeAttributes) {
    // Example: a hidden, read-only file with set 0x4000 (archive) and clear 0x8000 (read-only)
    // gives (0x3 | 0x20) & ~0x1, which is 0x22: hidden and archive.
    DWORD changed = ((current & keptAttributes) | win32Attributes(setBits)) & ~win32Attributes(clearBits);
    // A file left with no attributes is given FILE_ATTRIBUTE_NORMAL, while a directory keeps 0.
    if (changed == 0 && !(current & FILE_ATTRIBUTE_DIRECTORY)) changed = FILE_ATTRIBUTE_NORMAL;
    SetFileAttributesW(path.text(), changed);
    // The answer covers every bit the caller touched, read back from the file, so a cleared bit
    // shows 0 and a bit that did not take shows its real state.
    setBits |= clearBits;
    current = queryFileAttributes(path.view());
    if (current == INVALID_FILE_ATTRIBUTES) return 0;
  }
  return attributeBits(setBits, current);
}

// ---- Streams ----

FileStream* NativeFile::openStream(const char* modeText, IoError*& error) {
  TextBuffer full;
  // Streams open on the full path, not on the stored one.
  getFullPath(path(), full);
  return openFileStream(full.view(), modeText, error);
}

FileStream* NativeFile::openForRead(IoError*& error) { return openStream("r", error); }

FileStream* NativeFile::openForWrite(bool append, IoError*& error) {
  // A directory, even an empty one, is never removed to make room for a
  // file.
  if (!append && ((status() & kDirectory) || !remove())) {
    error = new IoError(u"Could not remove file.", -1);
    return nullptr;
  }
  // For a non-append open, the old file was removed above.
  FileStream* stream = openStream("rw", error);
  if (stream == nullptr || !append) return stream;
  // Writing at the start of the file would overwrite it.
  if (!stream->seek(stream->length())) {
    // When the seek fails, the stream is closed and its reference dropped, so the caller is left
    // with only the error.
    error = stream->error.take(u"Could not set position");
    stream->closeOnce();
    stream->dropRef();
    return nullptr;
  }
  return stream;
}

// ---- Listing ----

bool NativeFile::list(WideView pattern, int32_t flags, FileList& out) {
  // The list is emptied first; a failed listing leaves only what was found before the failure.
  out.clear();
  // An empty pattern lists everything.
  if (pattern.length <= 0) pattern = WideView(u"*.*");
  TextBuffer search;
  joinPath((flags & kMatchFilesOnly) ? WideView(u"*.*") : pattern, search);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(search.text(), &data);
  bool complete = true;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while, continue goes to the loop test, so FindNextFileW still advances past a
      // skipped entry.
      if (!keptInListing(WideView(data.cFileName), statusOf(data.dwFileAttributes), pattern, flags)) continue;
      // A failed add stops the search and makes the whole call false; kFirstOnly stops after the
      // first kept entry.
      complete = out.add(entryOf(data));
      if (!complete || (flags & kFirstOnly)) break;
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  if (!complete) return false;
  // With kFirstOnly or kUnsorted the found order stays. A directory that cannot be searched gives
  // an empty list and true.
  return (flags & (kFirstOnly | kUnsorted)) || sortListing(out, flags);
}

}  // namespace ixo
