// Cancelling a thread's synchronous I/O. A read that can block for ever
// (from a pipe or a terminal) waits for its descriptor together with the
// reading thread's own cancel descriptor, so that another thread can end
// it with CancelSynchronousIo: the read then fails with
// ERROR_OPERATION_ABORTED. Reads of disk files never wait and are not
// cancelled.
#pragma once
#include "win32/types.h"

// Cancels the read the thread is blocked in (waiting for its data) now.
// FALSE with ERROR_NOT_FOUND when the thread is not in such a read, with
// ERROR_INVALID_HANDLE for a handle that is not a thread's.
BOOL CancelSynchronousIo(HANDLE thread);

namespace win32 {

// Waits until the descriptor has data (or its end, or an error) to read.
// False, with ERROR_OPERATION_ABORTED, when CancelSynchronousIo cancelled
// the wait.
bool waitToRead(int fd);

}  // namespace win32
