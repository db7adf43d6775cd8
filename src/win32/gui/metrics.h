// Screen metrics: the back-end's screen (1024 x 768 headless) and the frame
// sizes the window system draws with. SystemParametersInfoW(SPI_GETWORKAREA)
// (desktop.h) answers the back-end's work area.
#pragma once
#include "win32/gui/gui_types.h"

// 0 for an index it does not know.
int GetSystemMetrics(int index);
