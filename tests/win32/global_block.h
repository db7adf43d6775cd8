// Fixtures of the clipboard tests: a movable block holding given bytes, the
// bytes a block holds, and the header of a 32-bit ARGB DIBV5.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "win32/gdi/gdi_types.h"
#include "win32/global_memory.h"

inline HGLOBAL blockWith(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  return block;
}

inline std::vector<uint8_t> bytesOf(HGLOBAL block) {
  std::vector<uint8_t> bytes(GlobalSize(block));
  std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
  GlobalUnlock(block);
  return bytes;
}

// A DIBV5 header of 32-bit pixels with the ARGB masks (negative height:
// top row first).
inline BITMAPV5HEADER argbDibV5Header(LONG width, LONG height) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = width;
  header.bV5Height = height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0xFF0000;
  header.bV5GreenMask = 0xFF00;
  header.bV5BlueMask = 0xFF;
  header.bV5AlphaMask = 0xFF000000;
  return header;
}
