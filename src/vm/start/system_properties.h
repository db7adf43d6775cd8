// System properties: the table that start-up fills (the launcher's
// "windows.version" for the handheld options, the hybrid check's
// properties) and the natives that answer the class library from it: one
// property of the table, the class path, one fixed list of facts about
// the running machine as a single text, and environment variables.
//
// The table is made by the first setSystemProperty and lives until the
// process ends; entries are added or replaced, never removed. Everything
// here runs under the VmLock, which is what guards the table and the
// shared text buffers the natives use.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/string.h"
#include "vm/classes/native_binding.h"
#include "win32/types.h"

namespace ixo {

// Stores a new String of the `count` units of value under the key (an
// existing key gets the new value). Makes the table first when there is
// none; a null key text then does nothing more.
void setSystemProperty(WideView key, const WCHAR* value, int32_t count);
// The table's value of the key, borrowed; null when there is no table or
// no such key.
String* systemProperty(WideView key);
// Empties the table (the machine's tear-down): a machine started again
// has only the properties its own start sets.
void releaseSystemProperties();
// The fixed list: "|key=value" for the class path (built first when it is
// not yet), the command text, the program module's path when it can be had,
// the first container argument when there was one, then the Win32 facts
// file.separator "\", path.separator ";", line.separator CR LF, vm.type
// "ixo" and windows.version "win32". Values are not escaped.
void appendFixedPropertyList(TextBuffer& out);

NativeRows systemPropertyNatives();

}  // namespace ixo
