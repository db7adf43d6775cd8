// File mappings of the stand-in, over mmap. Only read-only mappings of
// whole files or their beginnings exist: PAGE_READONLY objects and
// FILE_MAP_READ views. A mapping keeps its own descriptor of the file, so it
// lives on when the file handle is closed, as on Win32; a view lives until
// UnmapViewOfFile, whatever happens to the handles.
#pragma once
#include "win32/types.h"
#include "win32/virtual_memory.h"

constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;

// An empty file cannot be mapped.
constexpr DWORD ERROR_FILE_INVALID = 1006;
// A view's offset is not a multiple of the allocation granularity (64 KB).
constexpr DWORD ERROR_MAPPED_ALIGNMENT = 1132;

// A mapping of the file (opened with GENERIC_READ, else ERROR_ACCESS_DENIED)
// of the given size, or of the whole file when the size is 0; an empty
// file fails with ERROR_FILE_INVALID. A size beyond the file's, protections
// other than PAGE_READONLY and names (mappings are never shared by name)
// fail with ERROR_INVALID_PARAMETER. Null on failure.
HANDLE CreateFileMappingW(HANDLE file, SECURITY_ATTRIBUTES* security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name);
// Maps bytes of the mapping from the offset (a multiple of 64 KB, else
// ERROR_MAPPED_ALIGNMENT), all the rest when bytes is 0. Access other than
// FILE_MAP_READ, and a range beyond the mapping, fail with
// ERROR_ACCESS_DENIED. Null on failure.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
// Takes the start of a view; any other address fails with
// ERROR_INVALID_ADDRESS.
BOOL UnmapViewOfFile(LPCVOID address);
