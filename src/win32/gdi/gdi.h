// The stand-in's drawing functions, in one include.
#pragma once
#include "win32/gdi/bitmaps.h"
#include "win32/gdi/blit.h"
#include "win32/gdi/device_context.h"
#include "win32/gdi/gdi_types.h"
#include "win32/gdi/objects.h"
#include "win32/gdi/shapes.h"
#include "win32/gdi/text.h"
