// Printers: the PDF printers of the setting IXO_PRINTERS (printer_settings.h,
// read at each call), listed by EnumPrintersW, opened by OpenPrinterW and
// described by their device modes. Each prints on Letter, Legal or A4 paper
// (Letter unless the device mode asks for another) at the resolution of its
// setting, with a quarter inch on every side that it cannot print on. Its
// documents are PDF files (gdi/printer_dc.h). The default printer comes
// from the system library winspool.drv (GetDefaultPrinterW), present
// beside the deliverable while the setting is.
#pragma once
#include <string>
#include <vector>

#include "win32/dialogs.h"
#include "win32/printer_settings.h"
#include "win32/types.h"

using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

// A device mode: the printer's fields, then the display's (unused here).
struct DEVMODEW {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  // Which of the fields below the driver knows (DM_*).
  DWORD dmFields;
  int16_t dmOrientation;
  int16_t dmPaperSize;
  int16_t dmPaperLength;
  int16_t dmPaperWidth;
  int16_t dmScale;
  int16_t dmCopies;
  int16_t dmDefaultSource;
  int16_t dmPrintQuality;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
  int16_t dmCollate;
  WCHAR dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEW) == 220);

constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;

constexpr int16_t DMPAPER_LETTER = 1;
constexpr int16_t DMPAPER_LEGAL = 5;
constexpr int16_t DMPAPER_A4 = 9;
constexpr int16_t DMRES_DRAFT = -1;
constexpr int16_t DMRES_LOW = -2;
constexpr int16_t DMRES_MEDIUM = -3;
constexpr int16_t DMRES_HIGH = -4;
constexpr int16_t DMCOLOR_MONOCHROME = 1;
constexpr int16_t DMCOLOR_COLOR = 2;
constexpr int16_t DMDUP_SIMPLEX = 1;
constexpr int16_t DMDUP_VERTICAL = 2;
constexpr int16_t DMDUP_HORIZONTAL = 3;

// DocumentPropertiesW modes; 0 asks for the size of the device mode.
constexpr DWORD DM_OUT_BUFFER = 2;
constexpr DWORD DM_IN_BUFFER = 8;

struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};

constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;

constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;

// Level 4 only (ERROR_INVALID_LEVEL otherwise). PRINTER_ENUM_LOCAL lists
// the printers of the setting; there are no connections. The records come
// first in the buffer, their names after them. A buffer too small for all
// of them fails with ERROR_INSUFFICIENT_BUFFER and *needed the bytes.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD bufferBytes, LPDWORD needed,
                   LPDWORD returned);
// A handle of a printer of the setting (ERROR_INVALID_PRINTER_NAME for
// another name); the defaults argument is not used.
BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// Mode 0: the size of the device mode. DM_OUT_BUFFER writes the printer's
// device mode into out (announcing paper size, print quality, vertical
// resolution and colour; no duplex); with DM_IN_BUFFER the announced
// fields of in that hold values the printer knows are merged first. IDOK,
// or -1 for a bad printer handle or missing buffer.
LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in, DWORD mode);

// The exported function of winspool.drv.
using LPGETDEFAULTPRINTERW = BOOL (*)(LPWSTR buffer, LPDWORD size);

namespace win32 {

// The printers of the setting, read now.
std::vector<PrinterSetting> configuredPrinters();

// A page as a printer prints it, in device pixels.
struct PageGeometry {
  int dpiX = 0;
  int dpiY = 0;
  int physicalWidth = 0;
  int physicalHeight = 0;
  int offsetX = 0;
  int offsetY = 0;
  int printableWidth = 0;
  int printableHeight = 0;
  bool monochrome = false;
};

// The page of the printer with the device mode's paper size and colour
// (null: Letter, colour).
PageGeometry pageGeometry(const PrinterSetting& printer, const DEVMODEW* mode);

// The device mode the printer's driver makes.
DEVMODEW defaultDeviceMode(const PrinterSetting& printer);

}  // namespace win32
