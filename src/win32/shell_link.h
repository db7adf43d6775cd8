// Shell-link (.lnk) files of the stand-in in the documented binary layout
// of the format: a 0x4C-byte header that starts with its own size and the
// link class id 00021401-0000-0000-C000-000000000046, the link flags, the
// target's attributes, times and size, the show command and the hot key;
// then, for a link with a target, a link-info block naming the target by a
// local base path (a fixed volume without label, the path both in the
// narrow form and in UTF-16); then the string data, each a 16-bit count of
// UTF-16 units without a NUL, in the format's order: description, relative
// path, working directory, arguments; then the terminal block of extra data.
// All numbers are little-endian.
//
// Paths are Linux paths and are stored as such ('/' separators); the
// narrow copy of the base path is UTF-8, the stand-in's narrow text. The
// relative path leads from the link's directory to the target ("./name",
// "../dir/name").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

namespace win32 {

constexpr uint32_t kShellLinkHeaderSize = 0x4C;
// The link class id in its byte order on disk.
constexpr uint8_t kShellLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Link flags of the header that the stand-in writes or reads.
constexpr uint32_t kLinkHasLinkInfo = 0x00000002;
constexpr uint32_t kLinkHasName = 0x00000004;
constexpr uint32_t kLinkHasRelativePath = 0x00000008;
constexpr uint32_t kLinkHasWorkingDir = 0x00000010;
constexpr uint32_t kLinkHasArguments = 0x00000020;
constexpr uint32_t kLinkHasIconLocation = 0x00000040;
constexpr uint32_t kLinkIsUnicode = 0x00000080;
constexpr uint32_t kLinkHasTargetIdList = 0x00000001;

// The most units a counted string of the format can hold.
constexpr size_t kShellLinkMaxUnits = 0xFFFF;

// What a link says. The writer takes target, workingDirectory, arguments,
// description and hotkey (empty text: not written) and works out the rest;
// the reader fills every field.
struct ShellLinkData {
  // The full path of the target; empty for a link without one.
  std::u16string target;
  std::u16string workingDirectory;
  std::u16string arguments;
  std::u16string description;
  std::u16string relativePath;
  // Low byte the virtual key, high byte the HOTKEYF_ modifiers; 0 for none.
  WORD hotkey = 0;
  uint32_t linkFlags = 0;
  uint32_t fileAttributes = 0;
  uint32_t fileSize = 0;
  uint32_t showCommand = 0;
};

// The bytes of the link file that will lie at linkPath (a full Linux path:
// the relative path is worked out from its directory). The target's
// attributes, times and size come from the file system when it exists.
// False when a text is longer than a counted string can hold.
bool encodeShellLink(const ShellLinkData& link, const std::string& linkPath, std::vector<uint8_t>& bytes);

// Writes the link file: the bytes go to a new file beside it, which then
// replaces linkPath in one rename, so a reader never sees half a link.
// 0, or the Win32 error code of the failure.
DWORD writeShellLink(const ShellLinkData& link, const std::string& linkPath);

// Reads the bytes of a link file; every size and offset is checked against
// the data. False for anything that is not a well-formed link written with
// UTF-16 strings.
bool readShellLink(const std::vector<uint8_t>& bytes, ShellLinkData& link);

}  // namespace win32
