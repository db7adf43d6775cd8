// Bitmaps: device bitmaps (32-bit, the display's format), monochrome
// bitmaps, and DIB sections whose pixel memory the program reads and
// writes directly. Sizes are computed in 64 bits: a zero, negative or
// oversized width or height, or pixels above the cap below, fail with
// ERROR_INVALID_PARAMETER (ERROR_NOT_ENOUGH_MEMORY when memory runs out);
// nothing is allocated.
#pragma once
#include "win32/gdi/gdi_types.h"

// The largest width or height of a bitmap, and the most bytes its pixels
// may take.
constexpr LONG maxBitmapExtent = 32767;
constexpr uint64_t maxBitmapBytes = uint64_t{1} << 28;

// planes must be 1; bits 1 (monochrome) or 32 (a device bitmap). Rows of
// bits, when given, are (width * bits + 15) / 16 * 2 bytes apart, top row
// first; without them the pixels are 0.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// A bitmap of the format of dc's surface: a device bitmap for the display
// and window contexts; for a memory context, that of its selected bitmap
// (monochrome while none was selected). Pixels start 0.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A DIB section from a BITMAPINFOHEADER (biSize 40) or BITMAPV5HEADER
// (biSize 124) with a colour table after the header (DIB_RGB_COLORS only):
// 1, 4 and 8 bits with biClrUsed entries (0: all 2^bits), 24 bits BI_RGB,
// 32 bits BI_RGB or BI_BITFIELDS with masks 0xFF0000, 0xFF00, 0xFF. A
// negative height stores rows top to bottom. *bits receives the pixel
// memory (zeroed, owned by the bitmap; rows 4-byte aligned). dc is not
// used. Section handles and offsets are not supported (must be null / 0).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// The colour table of the DIB section selected into dc: entries [start,
// start + count) clipped to the table; answers how many were copied.
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
