/*
 * Wraps the Win32 calls for paths, volumes, drives, window text, locale items, accounts, dropped
 * files and process start. Most wrappers pass the wide call to a helper template that takes the
 * character type and the call, and when that fails as not implemented they pass the narrow call to
 * the same helper, so one body serves both widths. ScratchText picks the scratch buffer for the
 * width, roomFor reserves space in it, and appendAnswer turns the answer into UTF-16 in the
 * output. Calls whose answer size is unknown are made twice: once to get the size, once to fill
 * the buffer. If the answer grew between the two calls, the helper fails with
 * ERROR_INSUFFICIENT_BUFFER.
 */
#include "platform/system_services.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "win32/dialogs.h"
#include "win32/errors.h"
#include "win32/file_information.h"
#include "win32/file_system.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/process_env.h"
#include "win32/unicode.h"
#include "win32/volumes.h"

namespace ixo {

namespace {

// Fixed stack buffers for the volume name and file system name, so no size query is made for them.
constexpr DWORD volumeNameUnits = 261;
// A first guess for the drive list; a longer answer leads to a second call with the reported size.
constexpr DWORD firstDriveStringsUnits = 40;
// Passed as the index, this makes appendDroppedWith return only the file count and copy nothing.
constexpr uint32_t allDroppedFiles = 0xFFFFFFFFu;

// Storage for one answer of a system call in the call's width.
template <typename Char>
using ScratchText = std::conditional_t<std::is_same_v<Char, WCHAR>, TextBuffer, ByteTextBuffer>;

// Room for n elements in a scratch buffer; null, with ERROR_NOT_ENOUGH_MEMORY,
// when memory runs out or n is beyond what a buffer can hold.
template <typename Element>
Element* roomFor(Buffer& scratch, uint64_t n) {
  // The bound keeps the narrowing to uint32_t exact; a larger n fails like an allocation failure.
  void* room = n <= INT32_MAX ? scratch.reserve(static_cast<uint32_t>(n)) : nullptr;
  if (room == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<Element*>(room);
}

// Appends n units of an answer (negative: NUL-terminated): wide answers as
// they are, narrow ones decoded as UTF-8.
void appendAnswer(TextBuffer& out, const WCHAR* text, int64_t n) { out.appendWide(text, static_cast<int32_t>(n)); }
void appendAnswer(TextBuffer& out, const char* text, int64_t n) { out.appendUtf8(text, static_cast<int32_t>(n)); }

// After a wide call failed: true when the narrow form should be tried.
bool wideCallMissing() { return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED; }

// The first call, with size 0, answers the size including the NUL. The second call answers the
// length without it: for "a" in C:\d, needed is 7 and written is 6. A written value of needed or
// more is a new size request, not a copied path.
template <typename Char, typename Call>
bool appendFullPathWith(const Char* path, TextBuffer& out, Call getFullPathName) {
  DWORD needed = getFullPathName(path, 0, nullptr);
  if (needed == 0) return false;
  ScratchText<Char> scratch;
  Char* buffer = roomFor<Char>(scratch, needed);
  if (buffer == nullptr) return false;
  DWORD written = getFullPathName(path, needed, buffer);
  if (written == 0) return false;
  // The current directory changed between the calls and the path grew.
  if (written >= needed) return SetLastError(ERROR_INSUFFICIENT_BUFFER), false;
  appendAnswer(out, buffer, written);
  return true;
}

// Only the name and file system buffers are asked for; the serial number, component length and
// flags pointers are null.
template <typename Char, typename Call>
bool appendVolumeWith(const Char* root, TextBuffer& fileSystemName, TextBuffer& volumeName,
                      Call getVolumeInformation) {
  Char volume[volumeNameUnits];
  Char fileSystem[volumeNameUnits];
  if (!getVolumeInformation(root, volume, volumeNameUnits, nullptr, nullptr, nullptr, fileSystem,
                            volumeNameUnits)) {
    return false;
  }
  appendAnswer(volumeName, volume, -1);
  appendAnswer(fileSystemName, fileSystem, -1);
  return true;
}

// Appends the NUL-separated roots among the first length units, joined by
// "|".
template <typename Char>
void appendRoots(const Char* roots, DWORD length, TextBuffer& out) {
  bool first = true;
  for (DWORD start = 0; start < length;) {
    DWORD end = start;
    while (end < length && roots[end] != 0) ++end;
    if (end == start) break;
    if (!first) out.appendWide(u"|", 1);
    appendAnswer(out, roots + start, end - start);
    first = false;
    start = end + 1;
  }
}

template <typename Char, typename Call>
bool appendDrivesWith(TextBuffer& out, Call getLogicalDriveStrings) {
  ScratchText<Char> scratch;
  DWORD size = firstDriveStringsUnits;
  Char* buffer = roomFor<Char>(scratch, size);
  if (buffer == nullptr) return false;
  // This is either the copied length, which excludes the final NUL, or the size required, which
  // includes it. A value above size therefore means the buffer was too small.
  DWORD length = getLogicalDriveStrings(size, buffer);
  if (length > size) {
    size = length;
    buffer = roomFor<Char>(scratch, size);
    if (buffer == nullptr) return false;
    length = getLogicalDriveStrings(size, buffer);
  }
  if (length == 0) return false;
  // A drive was added between the calls.
  if (length >= size) return SetLastError(ERROR_INSUFFICIENT_BUFFER), false;
  appendRoots(buffer, length, out);
  return true;
}

template <typename Char, typename Call>
bool appendLocaleWith(LCID locale, LCTYPE item, TextBuffer& out, Call getLocaleInfo) {
  int needed = getLocaleInfo(locale, item, nullptr, 0);
  if (needed <= 0) return false;
  ScratchText<Char> scratch;
  Char* buffer = roomFor<Char>(scratch, static_cast<uint64_t>(needed));
  if (buffer == nullptr) return false;
  int written = getLocaleInfo(locale, item, buffer, needed);
  if (written <= 0) return false;
  // out.length counts its own terminating NUL, as line.length - 1 in spawnNarrow assumes. So start
  // indexes the first unit this call appends.
  int32_t start = out.length - 1;
  // The count includes the NUL.
  appendAnswer(out, buffer, std::min(written, needed) - 1);
  // These are items 2 and 3: only ASCII A-Z is lowered, so "ENU" becomes "enu". The loop walks
  // from start to the buffer's NUL and leaves earlier text alone.
  if (item == LOCALE_SLANGUAGE || item == LOCALE_SABBREVLANGNAME) {
    for (WCHAR* unit = out.text() + start; *unit != 0; ++unit) {
      if (*unit >= u'A' && *unit <= u'Z') *unit = static_cast<WCHAR>(*unit + (u'a' - u'A'));
    }
  }
  return true;
}

template <typename Char, typename Call>
uint32_t appendDroppedWith(HDROP drop, uint32_t index, TextBuffer& out, Call dragQueryFile) {
  // The size query answers the name length without the NUL; the buffer gets one more unit for it.
  UINT length = dragQueryFile(drop, index, nullptr, 0);
  if (index == allDroppedFiles || length == 0) return length;
  ScratchText<Char> scratch;
  Char* buffer = roomFor<Char>(scratch, uint64_t{length} + 1);
  if (buffer == nullptr) return 0;
  UINT copied = dragQueryFile(drop, index, buffer, length + 1);
  if (copied == 0) return 0;
  // The min keeps the append within the length measured by the first call.
  appendAnswer(out, buffer, std::min(copied, length));
  return length;
}

// "name=value" entries of the environment, each followed by a NUL; the
// block's own NUL ends the list.
void appendEntry(TextBuffer& block, String* entry) {
  static constexpr WCHAR nul = 0;
  block.appendString(entry);
  block.appendWide(&nul, 1);
}
void appendEntry(ByteTextBuffer& block, String* entry) {
  block.append(entry->utf8Bytes(), entry->byteCount());
  // This appends one zero byte, the empty literal's terminator.
  block.append("", 1);
}

template <typename Block>
void buildEnvironment(const RefVector& entries, Block& block) {
  // Entries keep their list order; null slots are skipped.
  for (int32_t i = 0; i < entries.length; ++i) {
    auto* entry = static_cast<String*>(entries.items()[i]);
    if (entry != nullptr) appendEntry(block, entry);
  }
}

// The program as one command-line word, then a blank and the arguments
// when there are any.
void buildCommandLine(WideView program, WideView arguments, TextBuffer& line) {
  appendCommandWord(program, line);
  // The arguments are appended as given, without quoting, so the caller owns their splitting.
  if (arguments.text == nullptr) return;
  line.appendWide(u" ", 1);
  line.appendWide(arguments.text, arguments.length);
}

// The narrow start: UTF-8 texts and environment, a narrow start-up record
// that carries the caller's flags and standard handles (copied back on
// success).
bool spawnNarrow(WideView program, const TextBuffer& line, const RefVector* environment, WideView directory,
                 STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
  Utf8Text programText(program.text, program.length);
  Utf8Text directoryText(directory.text, directory.length);
  ByteTextBuffer narrowLine;
  // The length minus 1 leaves out the line's terminating NUL.
  narrowLine.appendWideAsUtf8(line.text(), line.length - 1);
  ByteTextBuffer block;
  if (environment != nullptr) buildEnvironment(*environment, block);
  // Only the size, flags and three standard handles carry over; the other wide start-up fields are
  // not passed.
  STARTUPINFOA narrow{};
  narrow.cb = sizeof narrow;
  narrow.dwFlags = startup.dwFlags;
  narrow.hStdInput = startup.hStdInput;
  narrow.hStdOutput = startup.hStdOutput;
  narrow.hStdError = startup.hStdError;
  // No CREATE_UNICODE_ENVIRONMENT here, because the block holds UTF-8 bytes.
  if (!CreateProcessA(programText.bytes(), narrowLine.text(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      environment != nullptr ? block.text() : nullptr, directoryText.bytes(), &narrow, &process)) {
    return false;
  }
  startup.hStdInput = narrow.hStdInput;
  startup.hStdOutput = narrow.hStdOutput;
  startup.hStdError = narrow.hStdError;
  return true;
}

}  // namespace

// ---- Files and volumes ----

HANDLE openFileHandle(WideView path, DWORD access, DWORD shareMode, DWORD disposition, DWORD attributes) {
  WideText name(path);
  HANDLE file = CreateFileW(name.chars(), access, shareMode, nullptr, disposition, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  // Keep what CreateFileW said (ERROR_ALREADY_EXISTS after OPEN_ALWAYS).
  DWORD said = GetLastError();
  // Clearing the inherit flag can change the last error, so the value saved above is put back
  // afterwards.
  SetHandleInformation(file, HANDLE_FLAG_INHERIT, 0);
  SetLastError(said);
  return file;
}

DWORD queryFileAttributes(WideView path) {
  WideText name(path);
  return GetFileAttributesW(name.chars());
}

int64_t findFileSize(WideView path) {
  WideText name(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(name.chars(), GetFileExInfoStandard, &data)) return -1;
  // The two 32-bit halves are joined: high 1 and low 0 give 4294967296.
  return static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool getFullPath(WideView path, TextBuffer& out) {
  WideText wide(path);
  // The lambda drops GetFullPathNameW's file-part argument so that both widths match the helper's
  // three-argument call.
  auto wideCall = [](const WCHAR* name, DWORD size, WCHAR* buffer) {
    return GetFullPathNameW(name, size, buffer, nullptr);
  };
  if (appendFullPathWith(wide.chars(), out, wideCall)) return true;
  if (!wideCallMissing()) return false;
  Utf8Text narrow(path.text, path.length);
  auto narrowCall = [](const char* name, DWORD size, char* buffer) {
    return GetFullPathNameA(name, size, buffer, nullptr);
  };
  return appendFullPathWith(narrow.bytes(), out, narrowCall);
}

bool getVolumeInfo(WideView root, TextBuffer& fileSystemName, TextBuffer& volumeName) {
  SetErrorMode(SEM_FAILCRITICALERRORS);
  WideText wide(root);
  if (appendVolumeWith(wide.chars(), fileSystemName, volumeName, GetVolumeInformationW)) return true;
  if (!wideCallMissing()) return false;
  Utf8Text narrow(root.text, root.length);
  return appendVolumeWith(narrow.bytes(), fileSystemName, volumeName, GetVolumeInformationA);
}

bool getLogicalDrives(TextBuffer& out) {
  // The narrow form is tried only when the wide call is missing, not after other failures.
  if (appendDrivesWith<WCHAR>(out, GetLogicalDriveStringsW)) return true;
  return wideCallMissing() && appendDrivesWith<char>(out, GetLogicalDriveStringsA);
}

// ---- Windows and dialogs ----

bool appendWindowText(HWND window, TextBuffer& out) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return true;
  TextBuffer scratch;
  // length + 1 is computed in 64 bits, so a length of INT32_MAX cannot overflow.
  WCHAR* buffer = roomFor<WCHAR>(scratch, uint64_t{static_cast<uint32_t>(length)} + 1);
  if (buffer == nullptr) return false;
  // The reported length may be more than the window holds: only what was
  // copied is the text.
  int copied = GetWindowTextW(window, buffer, length < INT32_MAX ? length + 1 : INT32_MAX);
  if (copied <= 0) return false;
  out.appendWide(buffer, std::min(copied, length));
  return true;
}

bool assignWindowText(WideView text, HWND window) {
  WideText wide(text);
  return SetWindowTextW(window, wide.chars());
}

HWND findTopLevelWindow(WideView className, WideView title) {
  WideText wideClass(className);
  WideText wideTitle(title);
  return FindWindowW(wideClass.chars(), wideTitle.chars());
}

int ownerlessMessageBox(WideView text, WideView caption, UINT type) {
  WideText wideText(text);
  WideText wideCaption(caption);
  return MessageBoxW(nullptr, wideText.chars(), wideCaption.chars(), type);
}

// ---- Locale and accounts ----

bool appendLocaleItem(LCID locale, LCTYPE item, TextBuffer& out) {
  // Unlike the other wrappers, any wide failure leads to the narrow call, which appends only if it
  // succeeds.
  return appendLocaleWith<WCHAR>(locale, item, out, GetLocaleInfoW) ||
         appendLocaleWith<char>(locale, item, out, GetLocaleInfoA);
}

const BYTE* accountSidForName(WideView name, SID_NAME_USE& use, ByteBuffer& sid, TextBuffer& domain) {
  WideText account(name);
  DWORD sidSize = 0;
  DWORD domainSize = 0;
  // With null buffers this call only reports the sizes needed into sidSize and domainSize; its
  // failure is expected.
  LookupAccountNameW(nullptr, account.chars(), nullptr, &sidSize, nullptr, &domainSize, &use);
  if (sidSize == 0 || domainSize == 0) return nullptr;
  // Old SID bytes are zeroed and the length reset before the buffer is reused.
  if (sid.data != nullptr) std::memset(sid.data, 0, static_cast<size_t>(sid.length));
  sid.length = 0;
  BYTE* sidBytes = roomFor<BYTE>(sid, sidSize);
  TextBuffer scratch;
  WCHAR* domainText = roomFor<WCHAR>(scratch, domainSize);
  if (sidBytes == nullptr || domainText == nullptr) return nullptr;
  // On success domainSize becomes the domain length without its NUL, which is the count appended
  // below.
  if (!LookupAccountNameW(nullptr, account.chars(), sidBytes, &sidSize, domainText, &domainSize, &use)) return nullptr;
  sid.length = static_cast<int32_t>(sidSize);
  domain.appendWide(domainText, static_cast<int32_t>(domainSize));
  return sidBytes;
}

// ---- Dropped files ----

bool getDroppedFiles(HDROP drop, int32_t& x, int32_t& y, TextBuffer& out) {
  POINT point;
  // x and y are written only when the point can be read; otherwise they keep the caller's values.
  if (DragQueryPoint(drop, &point)) {
    x = point.x;
    y = point.y;
  }
  // A count of 0 skips the loop, so nothing is appended. A name that fails to copy still gets its
  // separator.
  uint32_t count = appendDroppedFile(drop, allDroppedFiles, out);
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) out.appendWide(u"|", 1);
    appendDroppedFile(drop, i, out);
  }
  return true;
}

uint32_t appendDroppedFile(HDROP drop, uint32_t index, TextBuffer& out) {
  uint32_t length = appendDroppedWith<WCHAR>(drop, index, out, DragQueryFileW);
  // A nonzero length, or an error other than a missing call, is final.
  if (length != 0 || !wideCallMissing()) return length;
  return appendDroppedWith<char>(drop, index, out, DragQueryFileA);
}

// ---- Processes and the desktop ----

// Quoting looks only at ASCII units, so the UTF-8 form serves; the
// stand-in hands the child UTF-8 in any case.
void appendCommandWord(WideView word, TextBuffer& line) {
  // The word goes from UTF-16 to UTF-8 for quoting, then back to UTF-16 for the line.
  std::string quoted = win32::quoteArgument(win32::toUtf8(std::u16string_view(word.text, word.length)));
  std::u16string wide = win32::toUtf16(quoted);
  line.appendWide(wide.data(), static_cast<int32_t>(wide.size()));
}

bool spawnProcess(WideView program, WideView arguments, const RefVector* environment, WideView directory,
                  STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
  TextBuffer line;
  buildCommandLine(program, arguments, line);
  TextBuffer block;
  // The block is built in UTF-16, which CREATE_UNICODE_ENVIRONMENT declares to the system below.
  if (environment != nullptr) buildEnvironment(*environment, block);
  WideText wideProgram(program);
  WideText wideDirectory(directory);
  // line.text() is passed as a writable buffer because CreateProcessW may modify the command line
  // it is given.
  if (CreateProcessW(wideProgram.chars(), line.text(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment != nullptr ? block.text() : nullptr,
                     wideDirectory.chars(), &startup, &process)) {
    return true;
  }
  // The narrow attempt reuses the line already built and rebuilds the environment in UTF-8.
  return wideCallMissing() && spawnNarrow(program, line, environment, directory, startup, process);
}

int32_t getSystemParameter(int32_t code, int32_t defaultValue) {
  switch (code) {
    case 1: {
      RECT area{};
      // area starts zeroed, so if this call fails, code 1 answers 0.
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
      return area.top;
    }
    case 2:
    case 3:
      return 26;
    case 4:
      return 0;
    default:
      return defaultValue;
  }
}

}  // namespace ixo
