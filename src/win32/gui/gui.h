// The window system of the stand-in, in one include.
#pragma once
#include "win32/gui/activation.h"
#include "win32/gui/backend.h"
#include "win32/gui/backing_store.h"
#include "win32/gui/cursors.h"
#include "win32/gui/edit_control.h"
#include "win32/gui/gui_types.h"
#include "win32/gui/icons.h"
#include "win32/gui/input.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/metrics.h"
#include "win32/gui/module_icons.h"
#include "win32/gui/paint.h"
#include "win32/gui/tray.h"
#include "win32/gui/window_classes.h"
#include "win32/gui/windows.h"
// Drawing into windows and bitmaps.
#include "win32/gdi/gdi.h"
