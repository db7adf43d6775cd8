// Thin wrappers over the system calls that several services share.
//
// Wide, then narrow: each wrapper calls the wide (W) form of the system call
// with UTF-16 text. Only when that fails with ERROR_CALL_NOT_IMPLEMENTED
// does it call the narrow (A) form, with the text as modified UTF-8, and
// decode the narrow answers as UTF-8. The wrappers marked "wide only" have
// no narrow form; appendLocaleItem tries the narrow form after any failure.
// On failure the last error is the one the failing system call set.
//
// Text passed as a WideView goes to the system in place when it is
// terminated, else through a temporary NUL-terminated copy; a view with a
// null pointer passes a null pointer.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/string.h"
#include "win32/accounts.h"
#include "win32/desktop.h"
#include "win32/locale_info.h"
#include "win32/processes.h"
#include "win32/types.h"

namespace ixo {

// CreateFileW, with the handle made non-inheritable at once, so that it
// never reaches a child process. INVALID_HANDLE_VALUE on failure. Wide only.
HANDLE openFileHandle(WideView path, DWORD access, DWORD shareMode, DWORD disposition, DWORD attributes);
// GetFileAttributesW; INVALID_FILE_ATTRIBUTES on failure. Wide only.
DWORD queryFileAttributes(WideView path);
// The size of the file the path names, from the file's own status, so '*'
// and '?' in the path are ordinary characters; -1 when there is no such
// file. Wide only.
int64_t findFileSize(WideView path);
// Appends the full form of the path; false (nothing appended) on failure.
bool getFullPath(WideView path, TextBuffer& out);
// Appends the volume's name and its file system's name. The process error
// mode is first set to SEM_FAILCRITICALERRORS, so that a drive without a
// medium shows no system dialog (the mode is not restored).
bool getVolumeInfo(WideView root, TextBuffer& fileSystemName, TextBuffer& volumeName);
// Appends the roots of the logical drives, joined by "|".
bool getLogicalDrives(TextBuffer& out);

// Appends the window's text: true with nothing appended when the window
// reports no text, false when it copies nothing. Wide only.
bool appendWindowText(HWND window, TextBuffer& out);
// SetWindowTextW. Wide only.
bool assignWindowText(WideView text, HWND window);
// FindWindowW; either view may have a null pointer (any class, any title).
// Null when there is none. Wide only.
HWND findTopLevelWindow(WideView className, WideView title);
// MessageBoxW without an owner window; answers the button. Wide only.
int ownerlessMessageBox(WideView text, WideView caption, UINT type);

// Appends a locale item; for items 2 and 3 the letters A-Z become lower
// case. The narrow form is tried after any failure of the wide one; false
// when both fail.
bool appendLocaleItem(LCID locale, LCTYPE item, TextBuffer& out);
// Looks a local account up: its SID goes into sid (whose old contents are
// cleared first; its length becomes the SID's size), its domain name is
// appended to domain and its type goes to use. Answers the SID's bytes, or
// null on failure. Wide only.
const BYTE* accountSidForName(WideView name, SID_NAME_USE& use, ByteBuffer& sid, TextBuffer& domain);

// The drop point goes to x and y and the dropped files' names are appended,
// joined by "|". Always true; nothing is appended when the files cannot be
// counted.
bool getDroppedFiles(HDROP drop, int32_t& x, int32_t& y, TextBuffer& out);
// Appends the name of the file at the index and answers its length; index
// 0xFFFFFFFF only answers the number of files. 0 on failure.
uint32_t appendDroppedFile(HDROP drop, uint32_t index, TextBuffer& out);

// Appends one word of a command line, quoted when it needs it so that the
// command-line splitter gives it back unchanged, whatever it holds but NUL.
void appendCommandWord(WideView word, TextBuffer& line);

// Starts a program without a window, handles inherited. The command line is
// the program path as one word (appendCommandWord), then, when the
// arguments are not null, a space and the arguments. The environment, when
// given, is a list of Strings "name=value" that make up the child's whole
// environment (null entries are skipped); without one the child inherits
// the parent's. A null directory keeps the parent's. The start-up record
// names the standard handles; on success the process and thread handles go
// into process.
bool spawnProcess(WideView program, WideView arguments, const RefVector* environment, WideView directory,
                  STARTUPINFOW& startup, PROCESS_INFORMATION& process);

// A desktop measure for the class library: 1 the top edge of the work area,
// 2 and 3 the value 26, 4 the value 0, any other code the default.
int32_t getSystemParameter(int32_t code, int32_t defaultValue);

}  // namespace ixo
