// Global memory blocks: the movable memory that the clipboard and dropped
// file lists are handed over in. A block is a handle of the process-wide
// handle table (so a freed or forged one fails with ERROR_INVALID_HANDLE),
// its bytes are zeroed when made, and they never move: the pointer from
// GlobalLock stays valid until GlobalFree, whatever the lock count.
#pragma once
#include "win32/types.h"

using HGLOBAL = HANDLE;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// The largest block: 256 MB, as much as the largest bitmap's pixels plus a
// header.
constexpr SIZE_T maxGlobalBlockBytes = (SIZE_T{1} << 28) + 4096;

// A block of bytes (zeroed whatever the flags say). Null with
// ERROR_INVALID_PARAMETER for unknown flags, ERROR_NOT_ENOUGH_MEMORY for a
// size above the cap or when memory runs out.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's first byte (never null for a valid block, even of 0 bytes);
// counts the lock.
LPVOID GlobalLock(HGLOBAL block);
// Drops one lock; FALSE once none is left (with ERROR_SUCCESS when the
// block is valid, ERROR_NOT_LOCKED when it was not locked).
BOOL GlobalUnlock(HGLOBAL block);
// The block's size in bytes; 0 with ERROR_INVALID_HANDLE for no block.
SIZE_T GlobalSize(HGLOBAL block);
// Frees the block; null on success, the handle with ERROR_INVALID_HANDLE
// when it names no block.
HGLOBAL GlobalFree(HGLOBAL block);

constexpr DWORD ERROR_NOT_LOCKED = 158;

namespace win32 {

// A new block (GMEM_MOVEABLE) holding a copy of the bytes; null as
// GlobalAlloc fails.
HGLOBAL globalBlockOf(const void* bytes, SIZE_T size);

}  // namespace win32
