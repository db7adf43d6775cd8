/*
 * Builds and parses the bytes of shell-link (.lnk) files. On the write side, encodeShellLink sends
 * a ByteWriter through the header, the optional link-info block and the counted strings, using the
 * target's stat data and its path relative to the link's directory; writeShellLink then stores the
 * bytes by writing a temporary file and renaming it. On the read side, readShellLink walks the
 * same sections in the same order with a ByteReader, and each section helper moves one shared
 * offset forward.
 */
#include "win32/shell_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/unicode.h"

namespace {

constexpr uint32_t kShowNormal = 1;  // SW_SHOWNORMAL
constexpr uint32_t kDriveFixed = 3;  // DRIVE_FIXED
// Bit in the link-info flags saying that the block holds a volume id and a local base path; both
// the writer and the reader check only this bit.
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
// A link-info header with the offsets of the UTF-16 paths.
constexpr uint32_t kLinkInfoHeaderSize = 0x24;
// Size, drive type, serial number, label offset, then the empty label.
constexpr uint32_t kVolumeIdSize = 0x11;
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeNormal = 0x80;

// Appends little-endian values to a vector it borrows, so the vector must outlive the writer;
// putU32 patches bytes already written, for sizes known only at the end.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void u16(uint32_t value) {
    for (int i = 0; i < 2; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void u32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void u64(uint64_t value) {
    u32(static_cast<uint32_t>(value));
    u32(static_cast<uint32_t>(value >> 32));
  }
  void raw(const void* data, size_t n) {
    auto* from = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), from, from + n);
  }
  // UTF-16 little-endian units, without a count or a NUL.
  void units(const std::u16string& text) {
    for (char16_t unit : text) u16(unit);
  }
  // Precondition: at + 4 <= size(); the bytes must already have been appended.
  void putU32(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t>& bytes_;
};

// A bounds-checked view of the file; every read past the end fails.
class ByteReader {
 public:
  explicit ByteReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  // Written as n <= size - at rather than at + n <= size, so a huge offset or count from the file
  // cannot overflow and pass.
  bool has(size_t at, size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  // No bounds check here: every caller first proves the range with has().
  uint32_t u16(size_t at) const { return bytes_[at] | bytes_[at + 1] << 8; }
  uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
  // The units of a NUL-terminated UTF-16 text that starts at `at` and ends
  // before `end`; false when no NUL comes first.
  bool terminatedUnits(size_t at, size_t end, std::u16string& text) const {
    // end must not lie past the data; readLinkInfo passes its block end, which has() has already
    // checked.
    for (text.clear(); at + 2 <= end; at += 2) {
      char16_t unit = static_cast<char16_t>(u16(at));
      if (unit == 0) return true;
      text += unit;
    }
    return false;
  }
  bool terminatedBytes(size_t at, size_t end, std::string& text) const {
    for (text.clear(); at < end; ++at) {
      if (bytes_[at] == 0) return true;
      text += static_cast<char>(bytes_[at]);
    }
    return false;
  }
  const uint8_t* at(size_t offset) const { return bytes_.data() + offset; }

 private:
  const std::vector<uint8_t>& bytes_;
};

// Splits on '/' and drops empty names, so "/a//b/" gives {"a", "b"}; a leading, doubled or
// trailing slash adds nothing.
std::vector<std::string> pathNames(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The path from the directory to the target, both full and lexical.
std::string relativePath(const std::string& fromDirectory, const std::string& target) {
  // Example: directory /home/u/links, target /home/u/docs/x.txt; the common prefix is 2 names, so
  // the result is "../docs/x.txt".
  std::vector<std::string> from = pathNames(fromDirectory);
  std::vector<std::string> to = pathNames(target);
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  // "." when the whole directory is a prefix of the target; otherwise one ".." for each directory
  // name past the common prefix (this one, plus the loop's).
  std::string path = common == from.size() ? "." : "..";
  for (size_t i = common + 1; i < from.size(); ++i) path += "/..";
  for (size_t i = common; i < to.size(); ++i) path += "/" + to[i];
  return path;
}

// "/x" and a name with no slash both give "/"; "/a/b" gives "/a".
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Counts 100 ns units from win32::fileTimeUnixEpoch; for example tv_sec 1 and tv_nsec 500 give the
// epoch plus 10000005.
uint64_t fileTimeOf(const timespec& time) {
  return static_cast<uint64_t>(win32::fileTimeUnixEpoch + time.tv_sec * 10000000LL + time.tv_nsec / 100);
}

// Writes the 0x4C-byte header: size, class id, flags, attributes at 24, three times at 28, file
// size at 52, icon index, show command at 60, hot key at 64, then reserved zeros. readShellLink
// reads these offsets.
void writeHeader(ByteWriter& out, uint32_t flags, const std::string& target, WORD hotkey) {
  struct stat status {};
  // An empty target is never passed to stat; a missing target leaves the attributes, times and
  // size at zero.
  bool found = !target.empty() && stat(target.c_str(), &status) == 0;
  out.u32(win32::kShellLinkHeaderSize);
  out.raw(win32::kShellLinkClassId, sizeof win32::kShellLinkClassId);
  out.u32(flags);
  out.u32(!found ? 0 : S_ISDIR(status.st_mode) ? kFileAttributeDirectory : kFileAttributeNormal);
  // Linux keeps no creation time everywhere: the modification time stands in.
  out.u64(found ? fileTimeOf(status.st_mtim) : 0);
  out.u64(found ? fileTimeOf(status.st_atim) : 0);
  out.u64(found ? fileTimeOf(status.st_mtim) : 0);
  // Only the low 32 bits of the size fit the field.
  out.u32(found ? static_cast<uint32_t>(status.st_size) : 0);
  out.u32(0);  // icon index
  out.u32(kShowNormal);
  out.u16(hotkey);
  // The rest of the header is zero.
  out.u16(0);
  out.u32(0);
  out.u32(0);
}

// The link-info block: a fixed volume without label and the target as the
// local base path (narrow and UTF-16), with an empty common path suffix.
void writeLinkInfo(ByteWriter& out, const std::u16string& target) {
  std::string narrow = win32::toUtf8(target);
  // Every offset written below counts from the start of this block, not from the start of the
  // file.
  size_t start = out.size();
  uint32_t volumeAt = kLinkInfoHeaderSize;
  uint32_t baseAt = volumeAt + kVolumeIdSize;
  // Example: a narrow target "/tmp/a" (6 bytes) puts the base path at 53, the narrow suffix at 60,
  // the wide base path at 61 and the wide suffix at 75, for a 77-byte block.
  uint32_t suffixAt = baseAt + static_cast<uint32_t>(narrow.size()) + 1;
  uint32_t wideBaseAt = suffixAt + 1;
  uint32_t wideSuffixAt = wideBaseAt + 2 * static_cast<uint32_t>(target.size() + 1);
  // Placeholder size, patched by putU32 at the end once the block length is known.
  out.u32(0);  // the size, filled in below
  out.u32(kLinkInfoHeaderSize);
  out.u32(kVolumeIdAndLocalBasePath);
  out.u32(volumeAt);
  out.u32(baseAt);
  out.u32(0);  // no network location
  out.u32(suffixAt);
  out.u32(wideBaseAt);
  out.u32(wideSuffixAt);
  out.u32(kVolumeIdSize);
  out.u32(kDriveFixed);
  out.u32(0);     // serial number
  out.u32(0x10);  // the label follows the four fields
  // The empty volume label, the last of the 0x11 volume-id bytes.
  out.raw("", 1);
  out.raw(narrow.c_str(), narrow.size() + 1);
  // The empty narrow common path suffix; the wide base path starts right after it.
  out.raw("", 1);
  out.units(target);
  // The NUL that ends the wide base path, then the empty wide suffix.
  out.u16(0);
  out.u16(0);
  out.putU32(start, static_cast<uint32_t>(out.size() - start));
}

void writeCountedString(ByteWriter& out, const std::u16string& text) {
  out.u16(static_cast<uint32_t>(text.size()));
  out.units(text);
}

// Parses a link-info block at `at` and sets next to its end. Only a local base path is taken as
// the target: the UTF-16 one when the header is at least 0x24 bytes, otherwise the narrow one,
// converted from UTF-8.
bool readLinkInfo(const ByteReader& in, size_t at, size_t& next, win32::ShellLinkData& link) {
  // 0x1C bytes cover the fields up to and including the narrow base path offset.
  if (!in.has(at, 0x1C)) return false;
  uint32_t size = in.u32(at);
  uint32_t headerSize = in.u32(at + 4);
  if (size < 0x1C || !in.has(at, size) || headerSize > size) return false;
  // next is set before the flag check, so a block without a base path is still skipped correctly
  // and leaves the target empty.
  next = at + size;
  if ((in.u32(at + 8) & kVolumeIdAndLocalBasePath) == 0) return true;
  // Only headers of at least 0x24 bytes carry the UTF-16 base path offset at 0x1C.
  uint32_t base = headerSize >= kLinkInfoHeaderSize ? in.u32(at + 0x1C) : in.u32(at + 0x10);
  if (base == 0 || base >= size) return false;
  // The NUL must come before the block end, so the path cannot run into the following section.
  if (headerSize >= kLinkInfoHeaderSize) return in.terminatedUnits(at + base, next, link.target);
  std::string narrow;
  if (!in.terminatedBytes(at + base, next, narrow)) return false;
  link.target = win32::toUtf16(narrow);
  return true;
}

// Reads a 16-bit unit count and that many UTF-16 units, and moves `at` past them only on success.
bool readCountedString(const ByteReader& in, size_t& at, std::u16string& text) {
  if (!in.has(at, 2)) return false;
  size_t count = in.u16(at);
  if (!in.has(at + 2, 2 * count)) return false;
  text.clear();
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(in.u16(at + 2 + 2 * i));
  at += 2 + 2 * count;
  return true;
}

}  // namespace

namespace win32 {

// Fails only when one of the five texts is longer than a counted string allows; otherwise it
// replaces bytes with the whole file.
bool encodeShellLink(const ShellLinkData& link, const std::string& linkPath, std::vector<uint8_t>& bytes) {
  std::string target = toUtf8(link.target);
  // The relative path is computed only for a link with a target, from the directory of linkPath.
  std::u16string relative = link.target.empty() ? u"" : toUtf16(relativePath(directoryOf(linkPath), target));
  const std::u16string* texts[] = {&link.target, &relative, &link.workingDirectory, &link.arguments,
                                    &link.description};
  for (const std::u16string* text : texts) {
    // The target itself goes into the link-info block, but it is checked here like the counted
    // strings.
    if (text->size() > kShellLinkMaxUnits) return false;
  }
  uint32_t flags = kLinkIsUnicode;
  // A target brings both the link-info block and the relative path; the IsUnicode flag is always
  // set, which makes every counted string UTF-16.
  if (!link.target.empty()) flags |= kLinkHasLinkInfo | kLinkHasRelativePath;
  if (!link.description.empty()) flags |= kLinkHasName;
  if (!link.workingDirectory.empty()) flags |= kLinkHasWorkingDir;
  if (!link.arguments.empty()) flags |= kLinkHasArguments;
  bytes.clear();
  ByteWriter out(bytes);
  writeHeader(out, flags, target, link.hotkey);
  if (flags & kLinkHasLinkInfo) writeLinkInfo(out, link.target);
  // The strings must appear in this order, the same order the flags are checked when the file is
  // read.
  if (flags & kLinkHasName) writeCountedString(out, link.description);
  if (flags & kLinkHasRelativePath) writeCountedString(out, relative);
  if (flags & kLinkHasWorkingDir) writeCountedString(out, link.workingDirectory);
  if (flags & kLinkHasArguments) writeCountedString(out, link.arguments);
  // Four zero bytes are the terminal block; no extra data blocks come before it.
  out.u32(0);  // the terminal block ends the extra data
  return true;
}

// Returns 0 on success, ERROR_INVALID_PARAMETER for text that is too long, otherwise the error
// mapped from errno.
DWORD writeShellLink(const ShellLinkData& link, const std::string& linkPath) {
  std::vector<uint8_t> bytes;
  if (!encodeShellLink(link, linkPath, bytes)) return ERROR_INVALID_PARAMETER;
  static std::atomic<uint32_t> serial{0};
  // The process id and a per-process counter make the temporary name unique between processes and
  // between threads of this process.
  std::string temporary = linkPath + "." + std::to_string(getpid()) + "." + std::to_string(++serial) + ".tmp";
  // O_EXCL refuses an existing file, so no other file is written through.
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return setLastErrorForPath(errno, temporary);
  int err = 0;
  // Partial writes continue from `done`, an EINTR retries the write, and a write of zero bytes
  // counts as EIO.
  for (size_t done = 0; done < bytes.size() && err == 0;) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) done += static_cast<size_t>(wrote);
    else if (wrote == 0 || errno != EINTR) err = wrote == 0 ? EIO : errno;
  }
  // An error from close counts only when no earlier error was recorded, so the first failure is
  // the one reported.
  if (close(fd) != 0 && err == 0) err = errno;
  // rename replaces linkPath in one step.
  if (err == 0 && rename(temporary.c_str(), linkPath.c_str()) != 0) err = errno;
  if (err == 0) return 0;
  // Any failure after the open removes the temporary file.
  unlink(temporary.c_str());
  return errorFromErrno(err);
}

// Parses the header, then the sections the flags name, in file order, each check bounded by the
// data; anything that follows the strings is ignored.
bool readShellLink(const std::vector<uint8_t>& bytes, ShellLinkData& link) {
  ByteReader in(bytes);
  // Cleared first, so fields from an earlier read never remain.
  link = ShellLinkData{};
  if (!in.has(0, kShellLinkHeaderSize) || in.u32(0) != kShellLinkHeaderSize ||
      std::memcmp(in.at(4), kShellLinkClassId, sizeof kShellLinkClassId) != 0) {
    return false;
  }
  // The header fields are stored before the Unicode check, so a false answer can still leave them
  // filled.
  link.linkFlags = in.u32(20);
  link.fileAttributes = in.u32(24);
  link.fileSize = in.u32(52);
  link.showCommand = in.u32(60);
  link.hotkey = static_cast<WORD>(in.u16(64));
  if ((link.linkFlags & kLinkIsUnicode) == 0) return false;
  size_t at = kShellLinkHeaderSize;
  if (link.linkFlags & kLinkHasTargetIdList) {
    if (!in.has(at, 2)) return false;
    // Skips the id list by its 16-bit size; if that jumps past the end, every later has() fails.
    at += 2 + in.u16(at);
  }
  if ((link.linkFlags & kLinkHasLinkInfo) && !readLinkInfo(in, at, at, link)) return false;
  // The icon location must be read to check its bounds, but it is dropped afterwards.
  std::u16string icon;
  const std::pair<uint32_t, std::u16string*> strings[] = {
      {kLinkHasName, &link.description},       {kLinkHasRelativePath, &link.relativePath},
      {kLinkHasWorkingDir, &link.workingDirectory}, {kLinkHasArguments, &link.arguments},
      {kLinkHasIconLocation, &icon}};
  for (const auto& [flag, text] : strings) {
    if ((link.linkFlags & flag) && !readCountedString(in, at, *text)) return false;
  }
  return true;
}

}  // namespace win32
