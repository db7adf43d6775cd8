// The clipboard's data native: text, images and file lists to and from an
// opened clipboard (its peer id comes from the clipboard-control native).
// Both builds have it; only the windowed host opens a clipboard, so in the
// console build no id names one and every call answers null.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

// Clipboard id, kinds, data object or null. With data (set): 0x1 a String,
// 0x2 an int array {width, height, width x height ARGB pixels}, 0x4 a
// String array (null elements skipped); answers the data object, or null
// when it was not put. Without (get), first match of 0x2, 0x1, 0x4: a new
// int array {width, height, pixels}, the text as a String, or "|" and each
// file's name after a "|"; null when there is none.
uint32_t nativeClipboardData(uint32_t* args);

NativeRows clipboardNatives();

}  // namespace ixo
