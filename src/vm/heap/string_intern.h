// Interned Strings: one java/lang/String per text, so String constants
// (ldc) of every class with the same text are the same object, as the
// language expects of literals.
//
// The table keeps its Strings for the machine's whole life: it is a
// collector root, and the resolved String constants of every class rely on
// it to keep their Strings.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>

#include "platform/string.h"
#include "vm/classes/class_record.h"

namespace ixo {

// The interned String of the text, made on first use; 0 with an exception
// pending when it cannot be made.
uint32_t internString(WideView text);
// The interned String of modified-UTF-8 text.
uint32_t internUtf8String(ByteView text);
// The interned String equal to the String object; the object itself
// becomes the interned one when there is none yet (String.intern). 0 for
// anything but a live String.
uint32_t internStringObject(uint32_t string);
// The interned String of a String constant of the class (both class
// forms); 0 when the constant is not a String.
uint32_t internStringConstant(ClassRecord* record, uint32_t index);
// Installs internStringConstant as class loading's String-constant hook.
void installStringInternHooks();
// markObject on every interned String (a collector root).
void markInternedStrings();
// Forgets every interned String (with the heap, at tear-down).
void releaseInternedStrings();

}  // namespace ixo
