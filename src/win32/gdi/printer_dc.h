// Printer device contexts and their documents. CreateDCW with the driver
// "winspool" (or none) and the name of a printer of the setting makes a
// context for that printer, its page laid out by the device mode given
// (printers.h). StartDocW opens a hidden file in the printer's folder;
// each StartPage gives the context a white page raster at the printer's
// resolution (32-bit pixels over the printable area; at a half, a quarter,
// ... of it where the whole raster would pass the bitmap limit, drawing
// still counting in device pixels), which drawing calls draw on as on any
// bitmap, and EndPage paints that raster into a PDF page
// of the physical paper size, at the printable area's offset (grey levels
// when the device mode asks for monochrome). EndDoc finishes the PDF and
// gives it its name, <document name>.pdf in the printer's folder (other
// characters than letters, digits, space, "-", "_" and "." become "_";
// " (2)", " (3)", ... added rather than replacing a file). AbortDoc, or
// deleting the context with a document open, removes the file: nothing of
// an aborted document is left. Between pages drawing lands nowhere.
#pragma once
#include "win32/gdi/gdi_types.h"
#include "win32/printers.h"

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  // Not used: documents go to the printer's folder.
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_RASPRINTER = 2;
constexpr int SP_ERROR = -1;

// A positive job number, or SP_ERROR (a document already open, a file that
// cannot be made in the folder).
int StartDocW(HDC dc, const DOCINFOW* document);
// Each answers a positive value, or SP_ERROR outside their document or
// page, or when the raster or the PDF cannot be made or written.
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

namespace win32::gdi {

struct DeviceContext;

// CreateDCW's printer branch: null with ERROR_INVALID_PRINTER_NAME for a
// name that is no printer's.
HDC createPrinterContext(LPCWSTR device, const DEVMODEW* mode);
// GetDeviceCaps of a printer context: LOGPIXELSX/Y the resolution, HORZRES
// and VERTRES the printable area, PHYSICAL* the paper and the printable
// area's offset, TECHNOLOGY DT_RASPRINTER.
int printerDeviceCaps(const DeviceContext& context, int index);
// DeleteDC's printer branch: an open document is aborted.
void closePrinterContext(DeviceContext& context);

}  // namespace win32::gdi
