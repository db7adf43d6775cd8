// The clipboard's natives: the control native opens a clipboard through the
// host as a peer id, closes and empties it and tells the kinds it holds;
// the data native moves text, images and file lists to and from it. Both
// builds have them; only the windowed host opens a clipboard, so in the
// console build no id names one and every data call answers null.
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
// Clipboard, flags: bit 30 opens the clipboard through the host and
// answers its peer id, 0 when it cannot be opened
// (java/lang/UnsupportedOperationException when the host has none).
// Otherwise, for the clipboard's id: bit 29 closes it and lets its id go,
// bit 31 empties it (both answer 1), bit 28 answers the kinds of the low
// byte's mask that it holds; 0 for no known bit or no clipboard.
uint32_t nativeClipboardControl(uint32_t* args);
uint32_t nativeClipboardData(uint32_t* args);

NativeRows clipboardNatives();

}  // namespace ixo
