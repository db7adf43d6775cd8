// Threads of the stand-in over POSIX threads. A thread handle is a waitable
// object that becomes signalled when the thread ends. Stacks are at least
// 256 KB whatever is asked: a Win32 stack size is only the committed part of
// a larger reservation, while here it would be the whole stack.
#pragma once
#include <cstddef>

#include "win32/types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;

HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
DWORD GetCurrentThreadId();
HANDLE GetCurrentThread();
DWORD GetCurrentProcessId();
HANDLE GetCurrentProcess();
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetThreadId(HANDLE thread);
void Sleep(DWORD milliseconds);

namespace win32 {
constexpr size_t minimumThreadStack = 256 * 1024;
}
