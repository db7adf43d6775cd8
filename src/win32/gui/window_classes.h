// Window classes: registered per process by name; names compare without
// regard to the case of ASCII letters and keep the case they were given. A
// class registered by RegisterClassW has no small icon.
#pragma once
#include "win32/gui/gui_types.h"

// The class's atom (never 0), or 0 with ERROR_CLASS_ALREADY_EXISTS when a
// class of that name exists, ERROR_INVALID_PARAMETER for a missing name or
// procedure, negative extra sizes or a wrong cbSize.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// FALSE with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while
// windows of the class exist.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* windowClass);

// The class of a window: GCLP_HCURSOR, GCLP_HICON, GCLP_HICONSM,
// GCLP_HBRBACKGROUND, GCLP_WNDPROC, GCL_STYLE, GCL_CBWNDEXTRA, GCL_CBCLSEXTRA,
// GCLP_HMODULE, or a byte offset into the class's extra bytes. Set answers
// the previous value; 0 with ERROR_INVALID_INDEX for an index it does not
// know (from the 32-bit calls also for GCLP_WNDPROC, GCLP_HMODULE and
// GCLP_MENUNAME, whose pointers do not fit them), ERROR_INVALID_WINDOW_HANDLE
// for no such window.
ULONG_PTR GetClassLongPtrW(HWND window, int index);
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);
DWORD GetClassLongW(HWND window, int index);
DWORD SetClassLongW(HWND window, int index, LONG value);
// Copies the class name as GetWindowTextW copies a text.
int GetClassNameW(HWND window, LPWSTR buffer, int size);
