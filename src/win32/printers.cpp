/*
 * Answers the printer calls from the printers of the IXO_PRINTERS setting, which
 * configuredPrinters parses again on each call. OpenPrinterW copies the matching setting into a
 * PrinterObject in the handle table, and ClosePrinter and DocumentPropertiesW look it up there by
 * type. A device mode starts from defaultDeviceMode and takes from an input mode only the paper,
 * colour and quality values known here. pageGeometry turns a mode and a setting into pixel sizes.
 */
#include "win32/printers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "win32/errors.h"
#include "win32/handle_table.h"
#include "win32/process_env.h"
#include "win32/service_seams.h"

namespace win32 {

namespace {

// An opened printer: its setting as it was at the open.
class PrinterObject : public KernelObject {
 public:
  explicit PrinterObject(PrinterSetting setting) : setting(std::move(setting)) {}
  const PrinterSetting setting;
};

// Paper sizes in thousandths of an inch.
struct Paper {
  int16_t code;
  int width;
  int height;
};
// Letter comes first because pageGeometry falls back to papers[0]. Only these three codes pass
// findPaper, so mergeDeviceMode refuses any other paper size.
constexpr Paper papers[] = {{DMPAPER_LETTER, 8500, 11000}, {DMPAPER_LEGAL, 8500, 14000}, {DMPAPER_A4, 8268, 11693}};

const Paper* findPaper(int16_t code) {
  for (const Paper& paper : papers) {
    if (paper.code == code) return &paper;
  }
  return nullptr;
}

// Rounds to the nearest pixel in 64-bit arithmetic: A4's 8268 thousandths at 300 dpi give (2480400
// + 500) / 1000 = 2480.
int toPixels(int thousandths, int dpi) {
  return static_cast<int>((int64_t{thousandths} * dpi + 500) / 1000);
}

// The fields of the input mode that the printer takes over.
void mergeDeviceMode(DEVMODEW& mode, const DEVMODEW& in) {
  if ((in.dmFields & DM_PAPERSIZE) != 0 && findPaper(in.dmPaperSize) != nullptr) mode.dmPaperSize = in.dmPaperSize;
  if ((in.dmFields & DM_COLOR) != 0 && (in.dmColor == DMCOLOR_MONOCHROME || in.dmColor == DMCOLOR_COLOR)) {
    mode.dmColor = in.dmColor;
  }
  // A quality setting is kept for the program to read back; the page is
  // rastered at the printer's resolution whatever it says.
  if ((in.dmFields & DM_PRINTQUALITY) != 0 && in.dmPrintQuality >= DMRES_HIGH && in.dmPrintQuality <= DMRES_DRAFT) {
    // The range from DMRES_HIGH (-4) to DMRES_DRAFT (-1) admits only the four named levels. A
    // positive value such as 600 is not taken, and the default, the printer's horizontal
    // resolution, stays.
    mode.dmPrintQuality = in.dmPrintQuality;
  }
}

}  // namespace

std::vector<PrinterSetting> configuredPrinters() { return parsePrinterSettings(environmentValue("IXO_PRINTERS")); }

PageGeometry pageGeometry(const PrinterSetting& printer, const DEVMODEW* mode) {
  const Paper* paper = mode != nullptr ? findPaper(mode->dmPaperSize) : nullptr;
  if (paper == nullptr) paper = &papers[0];
  PageGeometry page;
  page.dpiX = printer.dpiX;
  page.dpiY = printer.dpiY;
  page.physicalWidth = toPixels(paper->width, printer.dpiX);
  page.physicalHeight = toPixels(paper->height, printer.dpiY);
  // A quarter inch in pixels on each side: at 300 dpi the offset is 75, so Letter's 2550 by 3300
  // pixels leave 2400 by 3150 printable.
  page.offsetX = printer.dpiX / 4;
  page.offsetY = printer.dpiY / 4;
  page.printableWidth = page.physicalWidth - 2 * page.offsetX;
  page.printableHeight = page.physicalHeight - 2 * page.offsetY;
  // Only an explicit monochrome value turns colour off, whether or not the mode announces
  // DM_COLOR.
  page.monochrome = mode != nullptr && mode->dmColor == DMCOLOR_MONOCHROME;
  return page;
}

DEVMODEW defaultDeviceMode(const PrinterSetting& printer) {
  DEVMODEW mode{};
  // At most 31 units are copied, so the last of the 32 zeroed units stays as the terminator.
  std::copy_n(printer.name.begin(), std::min<size_t>(printer.name.size(), 31), mode.dmDeviceName);
  mode.dmSpecVersion = 0x0401;
  mode.dmSize = sizeof(DEVMODEW);
  mode.dmFields = DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR;
  mode.dmPaperSize = DMPAPER_LETTER;
  mode.dmCopies = 1;
  mode.dmPrintQuality = static_cast<int16_t>(printer.dpiX);
  mode.dmYResolution = static_cast<int16_t>(printer.dpiY);
  mode.dmColor = DMCOLOR_COLOR;
  return mode;
}

}  // namespace win32

using namespace win32;

BOOL EnumPrintersW(DWORD flags, LPWSTR, DWORD level, LPBYTE buffer, DWORD bufferBytes, LPDWORD needed,
                   LPDWORD returned) {
  if (needed == nullptr || returned == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (level != 4) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  *returned = 0;
  std::vector<PrinterSetting> printers;
  // Without PRINTER_ENUM_LOCAL the list stays empty, and the call succeeds with *needed and
  // *returned both 0.
  if ((flags & PRINTER_ENUM_LOCAL) != 0) printers = configuredPrinters();
  size_t bytes = printers.size() * sizeof(PRINTER_INFO_4W);
  for (const PrinterSetting& printer : printers) bytes += (printer.name.size() + 1) * sizeof(WCHAR);
  *needed = static_cast<DWORD>(bytes);
  // The total is checked before anything is written, so a short buffer is left untouched and the
  // caller can retry with *needed. A null buffer passes only when nothing is needed.
  if (bytes > bufferBytes || (bytes > 0 && buffer == nullptr)) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  auto* records = reinterpret_cast<PRINTER_INFO_4W*>(buffer);
  // Names are packed after the last record, and each record points into the caller's buffer, so
  // the records are valid only as long as that buffer is.
  auto* names = reinterpret_cast<WCHAR*>(buffer + printers.size() * sizeof(PRINTER_INFO_4W));
  for (const PrinterSetting& printer : printers) {
    std::copy(printer.name.begin(), printer.name.end(), names);
    names[printer.name.size()] = 0;
    *records++ = PRINTER_INFO_4W{names, nullptr, PRINTER_ATTRIBUTE_LOCAL};
    names += printer.name.size() + 1;
  }
  *returned = static_cast<DWORD>(printers.size());
  return TRUE;
}

BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, void*) {
  if (printer == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *printer = nullptr;
  std::vector<PrinterSetting> printers = configuredPrinters();
  const PrinterSetting* found =
      name != nullptr ? findPrinterSetting(printers, std::u16string_view(name)) : nullptr;
  if (found == nullptr) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
  *printer = registerHandle(std::make_shared<PrinterObject>(*found));
  return *printer != nullptr;
}

BOOL ClosePrinter(HANDLE printer) {
  if (lookupHandleAs<PrinterObject>(printer) == nullptr) return FALSE;
  return unregisterHandle(printer);
}

LONG DocumentPropertiesW(HWND, HANDLE printer, LPWSTR, DEVMODEW* out, DEVMODEW* in, DWORD mode) {
  auto opened = lookupHandleAs<PrinterObject>(printer);
  if (opened == nullptr || serviceSeams().printerDriverFails) return -1;
  if (mode == 0) return sizeof(DEVMODEW);
  if ((mode & DM_OUT_BUFFER) == 0) return IDOK;
  if (out == nullptr || ((mode & DM_IN_BUFFER) != 0 && in == nullptr)) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  // The result is built in a local mode before out is written, so out and in may be the same mode.
  DEVMODEW result = defaultDeviceMode(opened->setting);
  if ((mode & DM_IN_BUFFER) != 0) mergeDeviceMode(result, *in);
  *out = result;
  return IDOK;
}
