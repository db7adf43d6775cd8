// Bodies that fail cleanly until the drawing functions are written.
#include "win32/errors.h"
#include "win32/gdi/gdi.h"

// Every GDI entry point here fails in the same way. It records ERROR_CALL_NOT_IMPLEMENTED as the
// last error and answers the function's failure value, never reading its unnamed arguments. Each
// body is one comma expression, so the error is set before the value after the comma is returned.
// The failure value follows the return type: null for handles, 0 for BOOL, int, UINT and DWORD
// results, and CLR_INVALID for COLORREF results. A caller that checks the result and then reads
// the last error sees a plain failure, whatever handle or pointer it passed.
HPEN CreatePen(int, int, COLORREF) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
HPEN ExtCreatePen(DWORD, DWORD, const LOGBRUSH*, DWORD, const DWORD*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
HBRUSH CreateSolidBrush(COLORREF) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
HBRUSH CreateBrushIndirect(const LOGBRUSH*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
// No region is made here, so GetRgnBox and SelectClipRgn only receive handles made elsewhere, and
// GetRgnBox leaves its RECT unwritten.
HRGN CreateRectRgn(int, int, int, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
HRGN CreateRectRgnIndirect(const RECT*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
int GetRgnBox(HRGN, RECT*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
HGDIOBJ SelectObject(HDC, HGDIOBJ) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
BOOL DeleteObject(HGDIOBJ) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int GetObjectW(HGDIOBJ, int, LPVOID) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
DWORD GetObjectType(HGDIOBJ) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
HGDIOBJ GetCurrentObject(HDC, UINT) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
// A caller that does not check the last error reads this 0 as RGB(0, 0, 0).
DWORD GetSysColor(int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
HDC CreateCompatibleDC(HDC) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
HDC CreateDCW(LPCWSTR, LPCWSTR, LPCWSTR, const void*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
BOOL DeleteDC(HDC) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
// Mode setters answer 0 where a previous mode would go, and the matching getters also answer 0, so
// no mode change is ever seen.
int SetROP2(HDC, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int GetROP2(HDC) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int SetBkMode(HDC, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int GetBkMode(HDC) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
// Colour calls answer CLR_INVALID rather than 0, because 0 is a real colour (black) and could not
// signal failure.
COLORREF SetBkColor(HDC, COLORREF) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), CLR_INVALID; }
COLORREF GetBkColor(HDC) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), CLR_INVALID; }
COLORREF SetTextColor(HDC, COLORREF) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), CLR_INVALID; }
COLORREF GetTextColor(HDC) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), CLR_INVALID; }
int SetPolyFillMode(HDC, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int SetStretchBltMode(HDC, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int SetGraphicsMode(HDC, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int GetGraphicsMode(HDC) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL SetWorldTransform(HDC, const XFORM*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL GetWorldTransform(HDC, XFORM*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
// Out parameters such as the previous origin, the transform or the miter limit are not written, so
// they must not be read after a FALSE.
BOOL SetViewportOrgEx(HDC, int, int, POINT*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL GetViewportOrgEx(HDC, POINT*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL SetMiterLimit(HDC, FLOAT, FLOAT*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL GetMiterLimit(HDC, FLOAT*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int SelectClipRgn(HDC, HRGN) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int GetClipBox(HDC, RECT*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL GdiFlush() { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
HBITMAP CreateBitmap(int, int, UINT, UINT, const void*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
HBITMAP CreateCompatibleBitmap(HDC, int, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
HBITMAP CreateDIBSection(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
UINT SetDIBColorTable(HDC, UINT, UINT, const RGBQUAD*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
UINT GetDIBColorTable(HDC, UINT, UINT, RGBQUAD*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
// Blits fail without reading either context, so no destination pixel changes.
BOOL BitBlt(HDC, int, int, int, int, HDC, int, int, DWORD) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL StretchBlt(HDC, int, int, int, int, HDC, int, int, int, int, DWORD) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL PatBlt(HDC, int, int, int, int, DWORD) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
// MoveToEx does not write the previous point, and SetPixel and GetPixel answer CLR_INVALID, the
// same value they give for a point off the surface.
BOOL MoveToEx(HDC, int, int, POINT*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL LineTo(HDC, int, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL Polyline(HDC, const POINT*, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL Polygon(HDC, const POINT*, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL Rectangle(HDC, int, int, int, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL Ellipse(HDC, int, int, int, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL RoundRect(HDC, int, int, int, int, int, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL Arc(HDC, int, int, int, int, int, int, int, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int FillRect(HDC, const RECT*, HBRUSH) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
COLORREF SetPixel(HDC, int, int, COLORREF) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), CLR_INVALID; }
COLORREF GetPixel(HDC, int, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), CLR_INVALID; }
BOOL DrawEdge(HDC, RECT*, UINT, UINT) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
HFONT CreateFontIndirectW(const LOGFONTW*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
HFONT CreateFontIndirectA(const LOGFONTA*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), nullptr; }
// Font queries fail before filling their TEXTMETRICW, SIZE or name buffer, and neither
// EnumFontFamilies call ever invokes its procedure.
BOOL GetTextMetricsW(HDC, TEXTMETRICW*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL GetTextExtentPoint32W(HDC, LPCWSTR, int, SIZE*) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int GetTextFaceW(HDC, int, LPWSTR) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int EnumFontFamiliesW(HDC, LPCWSTR, FONTENUMPROCW, LPARAM) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
int EnumFontFamiliesA(HDC, LPCSTR, FONTENUMPROCA, LPARAM) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
BOOL TextOutW(HDC, int, int, LPCWSTR, int) { return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), 0; }
