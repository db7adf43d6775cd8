// Why a library could not be loaded, in the loader's own words. Win32's
// codes say only that a library is missing or no library; the stand-in
// keeps the dynamic loader's text of the calling thread's last failed
// LoadLibraryW of an existing file (an undefined symbol, a wrong ELF
// class, a library it needs that is missing...), so the failure can be
// told to the user.
#pragma once
#include <string>

namespace win32 {
// The text of the calling thread's last LoadLibraryW that reached the
// loader and failed; "" when its last load succeeded or failed before the
// loader (a missing file).
std::string lastLibraryLoadFailure();
// LoadLibraryW's record: the loader's text, or null at the start of a load.
void recordLibraryLoadFailure(const char* reason);
}  // namespace win32
