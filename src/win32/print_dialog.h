// The print dialog. Nobody sits at this machine to answer it: the setting
// IXO_PRINT_DIALOG names the printer the user picks (a printer of
// IXO_PRINTERS); unset, empty or naming no printer, the user cancels.
#pragma once
#include "win32/printers.h"
#include "win32/types.h"

using HGLOBAL = HANDLE;

// The 64-bit layout: lStructSize must be sizeof(PRINTDLGW).
struct PRINTDLGW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  void* lpfnPrintHook;
  void* lpfnSetupHook;
  LPCWSTR lpPrintTemplateName;
  LPCWSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};

// Offsets in characters from the start of the block to NUL-terminated
// texts that follow it.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};

// Shows the dialog on the calling thread. Confirmed: hDevNames and hDevMode
// receive new movable global blocks (replacing and freeing those passed
// in), DEVNAMES naming the driver "winspool" and the picked printer with no
// output, and that printer's default device mode; answers TRUE. Cancelled:
// FALSE, the structure untouched. A wrong lStructSize answers FALSE with
// ERROR_INVALID_PARAMETER.
BOOL PrintDlgW(PRINTDLGW* dialog);
