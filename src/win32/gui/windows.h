// Windows of the window system. A window belongs to the thread that created
// it: its procedure runs only on that thread (SendMessageW from another
// thread waits for the owner, see message_queue.h). Functions that change a
// window send it the messages Win32 sends:
//
//   CreateWindowExW: WM_NCCREATE (FALSE fails the creation), WM_CREATE (-1
//     fails it: the window is destroyed), WM_SIZE, WM_MOVE; with WS_VISIBLE
//     then as ShowWindow(SW_SHOW); WS_MAXIMIZE and WS_MINIMIZE take effect
//     as the matching ShowWindow commands.
//   ShowWindow: WM_SHOWWINDOW when visibility changes; WM_SIZE and WM_MOVE
//     when minimizing, maximizing or restoring changes the rectangle; the
//     commands that activate make the window the foreground window.
//   MoveWindow, SetWindowPos: WM_MOVE and WM_SIZE as the rectangle changes.
//   DestroyWindow: WM_DESTROY then WM_NCDESTROY (children first); the
//     window's handle is stale once DestroyWindow returns.
//
// Positions of top-level windows are screen coordinates; those of child
// windows are the parent's client coordinates. Every window has a backing
// store of its whole rectangle (backing_store.h). Window frames are drawn by
// nobody: a caption is 19 pixels tall and frame widths are 1 (WS_BORDER
// alone), 3 (WS_DLGFRAME, WS_CAPTION) and 4 (WS_THICKFRAME), and
// AdjustWindowRectEx uses the same numbers.
//
// A stale, forged or foreign handle fails with ERROR_INVALID_WINDOW_HANDLE.
#pragma once
#include "win32/gui/gui_types.h"

// Null with ERROR_CANNOT_FIND_WND_CLASS for an unknown class,
// ERROR_INVALID_WINDOW_HANDLE for a bad parent, ERROR_INVALID_PARAMETER for
// WS_CHILD without a parent, or with the last error unchanged when the
// procedure refused WM_NCCREATE or WM_CREATE. CW_USEDEFAULT in x places a
// top-level window at a default position; in width, gives it a default size.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
// Only the owner thread may destroy a window (ERROR_ACCESS_DENIED otherwise).
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
HWND GetParent(HWND window);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// Answers whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// HWND_TOPMOST and HWND_NOTOPMOST set and clear WS_EX_TOPMOST; topmost
// windows stay above the others.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);

// The window's rectangle in screen coordinates.
BOOL GetWindowRect(HWND window, RECT* rect);
// {0, 0, client width, client height}.
BOOL GetClientRect(HWND window, RECT* rect);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// The topmost visible top-level window whose rectangle holds the point, or
// the deepest visible child of it that holds the point; null over none, and
// at the pointer's place while a display back-end says it is over another
// program's window (input.h deliverCrossing).
HWND WindowFromPoint(POINT point);

// GWLP_WNDPROC, GWLP_HINSTANCE, GWLP_HWNDPARENT, GWLP_ID, GWL_STYLE,
// GWL_EXSTYLE, GWLP_USERDATA, or a byte offset into the window's extra bytes
// (cbWndExtra of its class). Set answers the previous value; 0 with
// ERROR_INVALID_INDEX for an offset outside the extra bytes, and from the
// 32-bit calls for GWLP_WNDPROC and GWLP_HINSTANCE (a pointer does not fit
// them, as on 64-bit Win32). Setting
// GWL_STYLE stores the bits only (as on Win32, visibility changes go
// through ShowWindow).
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);

// Default processing: WM_NCCREATE sets the window text from the creation
// name; WM_CLOSE destroys the window; WM_PAINT validates the update area;
// WM_ACTIVATE gives the focus to an activated window that is not minimized;
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH keep the window text;
// WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE, SC_MINIMIZE, SC_MAXIMIZE and
// SC_RESTORE show the window so; WM_ERASEBKGND answers 0; everything else
// answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sets or clears WS_EX_ACCEPTFILES.
void DragAcceptFiles(HWND window, BOOL accept);

// FindWindowW, GetWindowTextW, GetWindowTextLengthW and SetWindowTextW are
// declared in desktop.h and serve the windows made here (SetWindowTextW
// sends WM_SETTEXT; the readers read the text without a message).
