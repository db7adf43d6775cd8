/*
 * Answers the print dialog from settings. PrintDlgW looks up the printer named by IXO_PRINT_DIALOG
 * among the configured printers, builds a DEVNAMES block and a DEVMODEW block in new movable
 * global memory, and stores both in the caller's structure only after both exist. blockOf copies
 * the bytes into a locked block and unlocks it again before handing it out.
 */
#include "win32/print_dialog.h"

#include <cstring>
#include <string>

#include "win32/errors.h"
#include "win32/global_memory.h"
#include "win32/printer_settings.h"
#include "win32/process_env.h"
#include "win32/unicode.h"

namespace {

// A new movable block holding the bytes; null when none can be made.
HGLOBAL blockOf(const void* bytes, size_t size) {
  // GHND asks for movable, zero-filled memory; the block is unlocked before return so the caller
  // locks it itself.
  HGLOBAL block = GlobalAlloc(GHND, size);
  void* data = block != nullptr ? GlobalLock(block) : nullptr;
  if (data == nullptr) {
    if (block != nullptr) GlobalFree(block);
    return nullptr;
  }
  std::memcpy(data, bytes, size);
  GlobalUnlock(block);
  return block;
}

// DEVNAMES naming the driver "winspool", the device and an empty output.
HGLOBAL deviceNames(const std::u16string& device) {
  const std::u16string driver = u"winspool";
  DEVNAMES names{};
  // Offsets count WCHARs from the block start, and the 8-byte DEVNAMES header puts the driver at
  // 4; for device "Office" the device starts at 4 + 8 + 1 = 13 and the output at 13 + 6 + 1 = 20,
  // the final NUL, an empty text.
  names.wDriverOffset = sizeof(DEVNAMES) / sizeof(WCHAR);
  names.wDeviceOffset = static_cast<WORD>(names.wDriverOffset + driver.size() + 1);
  names.wOutputOffset = static_cast<WORD>(names.wDeviceOffset + device.size() + 1);
  const std::u16string texts = driver + u'\0' + device + u'\0' + u'\0';
  std::string bytes(reinterpret_cast<const char*>(&names), sizeof names);
  bytes.append(reinterpret_cast<const char*>(texts.data()), texts.size() * sizeof(char16_t));
  return blockOf(bytes.data(), bytes.size());
}

}  // namespace

BOOL PrintDlgW(PRINTDLGW* dialog) {
  if (dialog == nullptr || dialog->lStructSize != sizeof(PRINTDLGW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<win32::PrinterSetting> printers = win32::configuredPrinters();
  const win32::PrinterSetting* picked =
      win32::findPrinterSetting(printers, win32::toUtf16(win32::environmentValue("IXO_PRINT_DIALOG")));
  // No matching printer stands for a cancelled dialog: FALSE, the structure untouched and no last
  // error set.
  if (picked == nullptr) return FALSE;
  const DEVMODEW mode = win32::defaultDeviceMode(*picked);
  HGLOBAL names = deviceNames(picked->name);
  HGLOBAL modeBlock = blockOf(&mode, sizeof mode);
  if (names == nullptr || modeBlock == nullptr) {
    if (names != nullptr) GlobalFree(names);
    if (modeBlock != nullptr) GlobalFree(modeBlock);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // The old blocks are freed only after both new ones exist, so a failure leaves the caller's
  // blocks in place.
  if (dialog->hDevNames != nullptr) GlobalFree(dialog->hDevNames);
  if (dialog->hDevMode != nullptr) GlobalFree(dialog->hDevMode);
  dialog->hDevNames = names;
  dialog->hDevMode = modeBlock;
  return TRUE;
}
