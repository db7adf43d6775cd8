// Cursors and system icons. The system cursors and icons are
// handles of their kinds that name an identifier; a back-end that shows a
// pointer draws the cursor it names. SetCursor records the current cursor of
// the process.
#pragma once
#include "win32/gui/gui_types.h"

// The system cursor or icon of a system identifier (IDC_..., IDI_...),
// whatever the instance; null with ERROR_RESOURCE_NAME_NOT_FOUND for any
// other name (modules carry no cursor or icon resources here). Loading the
// same one twice answers the same handle.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// Answers the previous cursor; a handle that is no cursor leaves it and
// answers null.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The pointer's position in screen coordinates.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
