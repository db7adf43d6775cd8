// Mobile-device link natives: the class library's classes for a handheld
// device connected to the desktop (a remote server on the device, queries,
// file listings). This machine has no such link, so the natives take their
// arguments and run as blocking native calls, and every request that would
// need the device fails with ixo/net/rapi/RapiException "No RAPI support
// available."; the auxiliary requests that need no device answer their
// constants. Starting the device's server is never attempted: its command
// would be a URL built from a program name, and handing that to a shell or
// a URL handler would let the name choose what runs.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows rapiNatives();

// (program name, command prefix or null) -> java/io/IOException "Could not
// run Vuzuza Vovozi Zurevu", always.
uint32_t nativeRunMobileServer(uint32_t* args);
// Every device request: RapiException once the call completes. The listing
// request (names vector, result vector) answers 0 without an exception for
// an empty vector, and 0 at once for a null one.
uint32_t nativeRapiRequest(uint32_t* args);
uint32_t nativeRapiListFileSpecs(uint32_t* args);
// (operation code, 64-bit value, String) -> long: 16 answers 1, every other
// code 0.
uint32_t nativeRapiAuxRequest(uint32_t* args);
// (String) -> java/io/IOException "No RAPI support available.".
uint32_t nativeRapiAuxRequestWithData(uint32_t* args);

}  // namespace ixo
