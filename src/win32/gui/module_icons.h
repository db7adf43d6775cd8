// Icons of a module's file. The icons of the executable are its resources
// of type "ICON" named "1", "2", ... (icon index 0 is "1"): its module
// resources, and, once the platform layer installed its reader, the
// resources appended to its file. Each holds an icon file; numbers
// little-endian:
//
//   0        2   0
//   2        2   1 (an icon)
//   4        2   N, the image count (at least 1)
//   6   16 * N   entries: width, height, colour count, reserved (bytes),
//                planes, bit count (16 bits), the image's size and its
//                offset from the file's start (32 bits)
//
// An image is a BITMAPINFOHEADER (40 bytes; biHeight twice the height, one
// plane, 32 bits, BI_RGB; width and height 1 to 256), the colour rows
// (blue, green, red, alpha) and then the mask rows (1 bit a pixel, set is
// transparent, rows 4-byte aligned), both bottom row first. Resources come
// from outside the program: an image whose header or rows do not fit its
// entry, or its entry the file, is skipped.
#pragma once
#include "win32/gui/gui_types.h"

// With large and small null and index -1: the number of icons of the file.
// Otherwise makes count icons from icon index on: into large the image 32
// pixels wide (else the icon's first usable one), into small the one 16
// pixels wide (likewise); either array may be null. Answers how many icons
// were made. Files other than the executable's have no icons here.
UINT ExtractIconExW(LPCWSTR file, int index, HICON* large, HICON* small, UINT count);

namespace win32 {

// Finds the executable's resource of type "ICON" and that name: its bytes,
// which stay valid for the life of the process, or false.
using IconResourceReader = bool (*)(LPCWSTR name, const uint8_t** data, uint32_t* size);
// Replaces the reader; null restores the default, which reads the
// executable's module resources only.
void setIconResourceReader(IconResourceReader reader);

}  // namespace win32
