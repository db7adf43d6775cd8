// Dialogs of the stand-in. With a back-end that shows windows a message box
// is a modal window (win32/gui/message_box.h) and a beep rings the
// display's bell; headless, a box writes its caption and text to standard
// error and answers IDOK, and a beep does nothing. Tests record boxes and
// beeps and script answers through serviceSeams(), whatever the back-end.
#pragma once
#include "win32/types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A null caption is "Error", as on Win32; a null text is empty.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// Any type (0xFFFFFFFF is the simple beep); TRUE.
BOOL MessageBeep(UINT type);
