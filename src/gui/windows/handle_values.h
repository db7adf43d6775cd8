// Handles of the window system that the language side holds as int
// values (cursors now; icons as well). A value that comes back from a
// program is turned into a handle only when the machine handed it out as
// a handle of that kind: a program cannot make the machine use a forged
// value, or a cursor where an icon belongs.
#pragma once
#include <cstdint>

#include "win32/gui/gui_types.h"

namespace ixo {

enum class HandleValueKind : uint8_t { kCursor = 1, kIcon = 2 };

// The value of a handle the machine hands to a program, recorded with its
// kind; 0 for a null handle or one that does not fit 32 bits.
uint32_t handleValue(HandleValueKind kind, HANDLE handle);
// The handle recorded under the value with the kind, or null.
HANDLE handleOfValue(HandleValueKind kind, uint32_t value);

inline HCURSOR cursorOfValue(uint32_t value) { return static_cast<HCURSOR>(handleOfValue(HandleValueKind::kCursor, value)); }

}  // namespace ixo
