/*
 * Keeps each thread's last-error code, turns errno values into Win32 codes, and supplies the
 * English text of a code to FormatMessageW and FormatMessageA. The code lives in a thread_local,
 * so SetLastError on one thread is never seen by GetLastError on another. errorFromErrno and
 * systemErrorText each scan a constant table from its start and take the first match.
 * formatSystemText builds on systemErrorText: it appends CR LF and a NUL, and writes the result
 * either into the caller's buffer or into a malloc block that LocalFree later releases.
 */
#include "win32/errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win32/text_answers.h"

namespace {

// Every thread starts at 0 and sees only its own value, so an error must be read on the thread
// whose call failed.
thread_local DWORD lastError = 0;

// Set by formatSystemText when a code has no entry in errorTexts.
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// The text is a string literal, so the pointer handed out by systemErrorText stays valid for the
// whole run and must never be freed.
struct ErrorText {
  DWORD code;
  const char* text;
};

// English texts of the codes the platform layer can meet, as the system words
// them. Each ends in CR LF when formatted. None holds an insert ("%1"):
// callers format them without arguments, so one would reach the user as it
// stands.
constexpr ErrorText errorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_BAD_ENVIRONMENT, "The environment is incorrect."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_SEEK, "The drive cannot locate a specific area or track on the disk."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_NETWORK_ACCESS_DENIED, "Network access is denied."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "The file is not a valid application."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_NO_DATA, "The pipe is being closed."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_IO_FAILED,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write "
     "out, or flush, one of the files that contain the system's image of the registry."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_SERVICE_REQUEST_TIMEOUT,
     "The service did not respond to the start or control request in a timely fashion."},
    {ERROR_NO_UNICODE_TRANSLATION,
     "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_NO_ASSOCIATION, "No application is associated with the specified file for this operation."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_CONNECTION_REFUSED, "The remote computer refused the network connection."},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
    {ERROR_NONE_MAPPED, "No mapping between account names and security IDs was done."},
    {ERROR_INVALID_SECURITY_DESCR, "The security descriptor structure is invalid."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_COMMITMENT_LIMIT, "The paging file is too small for this operation to complete."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
    {WSAEINTR, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {WSAEBADF, "The file handle supplied is not valid."},
    {WSAEACCES, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {WSAEFAULT, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {WSAEINVAL, "An invalid argument was supplied."},
    {WSAEMFILE, "Too many open sockets."},
    {WSAEWOULDBLOCK, "A non-blocking socket operation could not be completed immediately."},
    {WSAEINPROGRESS, "A blocking operation is currently executing."},
    {WSAEALREADY, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {WSAENOTSOCK, "An operation was attempted on something that is not a socket."},
    {WSAEDESTADDRREQ, "A required address was omitted from an operation on a socket."},
    {WSAEMSGSIZE,
     "A message sent on a datagram socket was larger than the internal message buffer or some other network limit, "
     "or the buffer used to receive a datagram into was smaller than the datagram itself."},
    {WSAEPROTOTYPE,
     "A protocol was specified in the socket function call that does not support the semantics of the socket type "
     "requested."},
    {WSAENOPROTOOPT,
     "An unknown, invalid, or unsupported option or level was specified in a getsockopt or setsockopt call."},
    {WSAEPROTONOSUPPORT,
     "The requested protocol has not been configured into the system, or no implementation for it exists."},
    {WSAESOCKTNOSUPPORT, "The support for the specified socket type does not exist in this address family."},
    {WSAEOPNOTSUPP, "The attempted operation is not supported for the type of object referenced."},
    {WSAEPFNOSUPPORT,
     "The protocol family has not been configured into the system or no implementation for it exists."},
    {WSAEAFNOSUPPORT, "An address incompatible with the requested protocol was used."},
    {WSAEADDRINUSE, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {WSAEADDRNOTAVAIL, "The requested address is not valid in its context."},
    {WSAENETDOWN, "A socket operation encountered a dead network."},
    {WSAENETUNREACH, "A socket operation was attempted to an unreachable network."},
    {WSAENETRESET,
     "The connection has been broken due to keep-alive activity detecting a failure while the operation was in "
     "progress."},
    {WSAECONNABORTED, "An established connection was aborted by the software in your host machine."},
    {WSAECONNRESET, "An existing connection was forcibly closed by the remote host."},
    {WSAENOBUFS,
     "An operation on a socket could not be performed because the system lacked sufficient buffer space or because a "
     "queue was full."},
    {WSAEISCONN, "A connect request was made on an already connected socket."},
    {WSAENOTCONN,
     "A request to send or receive data was disallowed because the socket is not connected and (when sending on a "
     "datagram socket using a sendto call) no address was supplied."},
    {WSAESHUTDOWN,
     "A request to send or receive data was disallowed because the socket had already been shut down in that "
     "direction with a previous shutdown call."},
    {WSAETIMEDOUT,
     "A connection attempt failed because the connected party did not properly respond after a period of time, or "
     "established connection failed because connected host has failed to respond."},
    {WSAECONNREFUSED, "No connection could be made because the target machine actively refused it."},
    {WSAEHOSTDOWN, "A socket operation failed because the destination host was down."},
    {WSAEHOSTUNREACH, "A socket operation was attempted to an unreachable host."},
    {WSASYSNOTREADY,
     "WSAStartup cannot function at this time because the underlying system it uses to provide network services is "
     "currently unavailable."},
    {WSAVERNOTSUPPORTED, "The Windows Sockets version requested is not supported."},
    {WSANOTINITIALISED, "Either the application has not called WSAStartup, or WSAStartup failed."},
    {WSASYSCALLFAILURE, "A system call that should never fail has failed."},
    {WSAHOST_NOT_FOUND, "No such host is known."},
    {WSATRY_AGAIN,
     "This is usually a temporary error during hostname resolution and means that the local server did not receive a "
     "response from an authoritative server."},
    {WSANO_RECOVERY, "A non-recoverable error occurred during a database lookup."},
    {WSANO_DATA, "The requested name is valid, but no data of the requested type was found."},
};

// One errno value and the Win32 code it becomes. The mapping is many-to-one, so a code cannot be
// turned back into its errno.
struct ErrnoCode {
  int err;
  DWORD code;
};

// Several errno values share a code: EACCES, EPERM and EISDIR all give ERROR_ACCESS_DENIED, and
// ENOSPC, EDQUOT and EFBIG all give ERROR_DISK_FULL. The entry for 0 makes errno 0 answer
// ERROR_SUCCESS instead of the ERROR_GEN_FAILURE fallback.
constexpr ErrnoCode errnoCodes[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ESPIPE, ERROR_SEEK},
    {EIO, ERROR_GEN_FAILURE},
    {EBUSY, ERROR_BUSY},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EISDIR, ERROR_ACCESS_DENIED},
    {ELOOP, ERROR_INVALID_NAME},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ECONNREFUSED, ERROR_CONNECTION_REFUSED},
    {EAGAIN, ERROR_NO_DATA},
    {EFAULT, ERROR_NOACCESS},
    {ENODEV, ERROR_NOT_READY},
    {ENXIO, ERROR_FILE_NOT_FOUND},
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},
    {E2BIG, ERROR_BAD_ENVIRONMENT},
};

// The shared body of both FormatMessage widths. It supports system messages only; the source,
// language and arguments that the callers receive are never used. The answer counts the units
// written, including CR LF but not the NUL.
template <typename Char>
DWORD formatSystemText(DWORD flags, DWORD messageId, Char* buffer, DWORD size) {
  // Any request without FORMAT_MESSAGE_FROM_SYSTEM fails here, before the buffer is touched.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = win32::systemErrorText(messageId);
  if (text == nullptr) {
    // An unlisted code fails before anything is allocated or written.
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // The texts are ASCII, so each byte is one unit in either width.
  DWORD length = static_cast<DWORD>(std::strlen(text)) + 2;
  // The length counts the CR LF. For example, "Invalid flags." has 14 characters, so length is 16,
  // and 17 units are needed once the NUL is added.
  Char* out = buffer;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER, size is the fewest units to allocate and buffer is really
  // the address of a Char pointer that receives the block. For "Invalid flags.", a size of 0
  // allocates 17 units and a size of 64 allocates 64. The block comes from malloc, which is why
  // LocalFree uses free.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    DWORD units = length + 1 > size ? length + 1 : size;
    out = static_cast<Char*>(std::malloc(units * sizeof(Char)));
    // When the allocation fails, the caller's pointer is left unwritten.
    if (out == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<Char**>(buffer) = out;
  } else if (buffer == nullptr || size < length + 1) {
    // There is no partial copy: for "Invalid flags.", a buffer of 16 units fails here, and nothing
    // is written.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Each byte goes through unsigned char so that it widens without sign extension. The loop stops
  // two units early, leaving room for the CR LF.
  for (DWORD i = 0; i + 2 < length; ++i) out[i] = static_cast<Char>(static_cast<unsigned char>(text[i]));
  out[length - 2] = '\r';
  out[length - 1] = '\n';
  // The NUL sits at index length, which is the last of the length + 1 units that both paths
  // guarantee.
  out[length] = 0;
  // Success leaves the last error as it was.
  return length;
}

}  // namespace

// Reads only the calling thread's code.
DWORD GetLastError() { return lastError; }

// Overwrites only the calling thread's code.
void SetLastError(DWORD code) { lastError = code; }

DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*) {
  // When refuseWideCall() answers true, the call returns 0 without looking at its arguments;
  // FormatMessageA has no such check.
  if (win32::refuseWideCall()) return 0;
  return formatSystemText(flags, messageId, buffer, size);
}

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
  return formatSystemText(flags, messageId, buffer, size);
}

// Pass only memory that came from malloc, such as the block of FORMAT_MESSAGE_ALLOCATE_BUFFER. A
// null pointer is a no-op for free. The answer is always null, which Win32 callers read as
// success.
HANDLE LocalFree(HANDLE memory) {
  std::free(memory);
  return nullptr;
}

namespace win32 {

// Scans errnoCodes in order, so ENOSPC gives ERROR_DISK_FULL. An unlisted value such as ECHILD
// falls through to ERROR_GEN_FAILURE, the same code that EIO maps to, so the two cannot be told
// apart afterwards.
DWORD errorFromErrno(int err) {
  for (const ErrnoCode& entry : errnoCodes) {
    if (entry.err == err) return entry.code;
  }
  return ERROR_GEN_FAILURE;
}

// Also answers the code, so a caller can set it and return it in one step.
DWORD setLastErrorFromErrno(int err) {
  DWORD code = errorFromErrno(err);
  SetLastError(code);
  return code;
}

// Reads errno at the moment of the call, so it must come before any other call that may change
// errno.
DWORD setLastErrorFromErrno() { return setLastErrorFromErrno(errno); }

// Answers null for an unlisted code. The text has no CR LF; formatSystemText adds that.
const char* systemErrorText(DWORD code) {
  for (const ErrorText& entry : errorTexts) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

}  // namespace win32
