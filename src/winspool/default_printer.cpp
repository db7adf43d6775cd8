// The printer library of the system (winspool.drv): GetDefaultPrinterW
// answers the first printer of the setting IXO_PRINTERS, read at each
// call (win32/printer_settings.h).
#include <cstdlib>
#include <type_traits>

#include "win32/printers.h"
#include "win32/printer_settings.h"

// The buffer's size and the answer count characters with the terminating
// NUL. A buffer too small (or none) fails with *size the characters
// needed; no printer fails and leaves *size alone. (The library has its own
// copy of what it uses of the stand-in, so it sets no last error: callers
// tell the cases apart by the size.)
extern "C" __attribute__((visibility("default"))) BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size) {
  if (size == nullptr) return FALSE;
  // The machine calls the library from one thread at a time, and nothing
  // writes the environment then.
  const char* setting = std::getenv("IXO_PRINTERS");
  std::vector<win32::PrinterSetting> printers = win32::parsePrinterSettings(setting != nullptr ? setting : "");
  if (printers.empty()) return FALSE;
  const std::u16string& name = printers.front().name;
  auto needed = static_cast<DWORD>(name.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return FALSE;
  }
  name.copy(buffer, name.size());
  buffer[name.size()] = 0;
  *size = needed;
  return TRUE;
}

static_assert(std::is_same_v<decltype(&GetDefaultPrinterW), LPGETDEFAULTPRINTERW>);
