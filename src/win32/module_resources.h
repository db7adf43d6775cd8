// Module resources of the stand-in. A module's resources are one resource
// directory (see resource_directory.h) linked into it: the data at the
// symbol ixoResourceDirectory, ixoResourceDirectorySize bytes long. The
// build links one into a program or library with ixo_module_resources()
// (CMakeLists.txt); a module without one has no resources. The executable's
// module (null or GetModuleHandleW(null)) is the binary that holds this
// code; a library loaded with LoadLibraryW is asked for its own symbols.
//
// A resource is kept under the entry name "TYPE/NAME" (see
// win32::resourceKey): lookups ignore the case of 'a'-'z' only. Names and
// types are texts; numeric resource ids are not used by the system.
//
// An HRSRC names the entry's slot in the directory's offset table, and the
// HGLOBAL of LoadResource is the address of the data, which stays valid
// while the module is loaded; FreeResource has nothing to free.
#pragma once
#include <cstdint>

#include "win32/types.h"

using HRSRC = void*;
using HGLOBAL = void*;

// The resource of that name and type; null with ERROR_RESOURCE_DATA_NOT_FOUND
// when the module has no resources (or is no module), and with
// ERROR_RESOURCE_NAME_NOT_FOUND when it has none of that name and type or
// the name or type is null.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The address of the resource's data; null with ERROR_RESOURCE_DATA_NOT_FOUND
// when the handle is no resource of the module.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
// The size of the resource's data in bytes; 0 for a handle that is no
// resource of the module.
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Resource memory lives as long as its module: always FALSE.
BOOL FreeResource(HGLOBAL data);

namespace win32 {

// Test seam: serves the directory as the resources of the module (null
// stands for the executable) instead of the one linked into it, until it
// is called again with a null image.
void setModuleResources(HMODULE module, const uint8_t* image, uint32_t size);

}  // namespace win32
