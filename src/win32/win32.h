// The Win32 stand-in: everything the platform layer calls of the Win32
// interface, declared here with Win32's names and numbers.
#pragma once
#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/handle_table.h"
#include "win32/process_env.h"
#include "win32/sync.h"
#include "win32/threads.h"
#include "win32/types.h"
#include "win32/unicode.h"
