// The splash screen: a bitmap shown while the machine starts, named in the
// program module's "CONFIG" text resource (module resources or data
// appended to the executable) and kept in a resource of type
// "SplashScreen". Several sizes may be offered; the largest that fits the
// screen is taken. The window (class "IXO_SPLASH") lives on a thread of
// its own until the host closes it at the first application window.
//
// "CONFIG" is one 8-bit text (a NUL ends it early): entries split at '|',
// each key and value split at the first '='. "SplashScreenTitle" gives the
// title (the first one counts); each "SplashScreen" entry is
// "<width>x<height>;<resource name>" (any number of 'x' and ';', numbers
// read while digits last and held at INT32_MAX).
//
// Everything in the resources comes from outside the machine: the BMP is
// checked whole before use (see bitmapFromBmpResource).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "win32/gdi/gdi.h"
#include "win32/sync.h"
#include "win32/types.h"

namespace ixo {

// The entries of a "CONFIG" text, in order, as (key, value).
using SplashConfig = std::vector<std::pair<std::string, std::string>>;

struct SplashChoice {
  int32_t width = 0;
  int32_t height = 0;
  std::string resource;
};

SplashConfig parseSplashConfig(const uint8_t* bytes, int32_t length);
// A "SplashScreen" value split into its width, height and resource name.
SplashChoice parseSplashEntry(const std::string& value);
// The "SplashScreenTitle" value, else "My Splash Screen".
std::string splashTitle(const SplashConfig& config);
// The first "SplashScreen" entry, replaced by each later one that fits the
// screen and is larger in at least one dimension; false when there is none.
bool chooseSplashEntry(const SplashConfig& config, int32_t screenWidth, int32_t screenHeight, SplashChoice& out);
// A DIB section of a BMP file held in memory, or null when the layout does
// not hold: "BM", a 40-byte header, width and height 1 to 65535 (bottom-up
// only), 1, 4, 8 or 24 bits, no compression, and a pixel offset between
// the header's end and the data's end. The colour table is what fits
// between the header and the pixels; rows beyond the data stay zero.
HBITMAP bitmapFromBmpResource(const uint8_t* bytes, int32_t length, int32_t* width, int32_t* height);

// Shows the module's splash screen (null: the executable's) and waits at
// most 3000 ms for its first paint. Answers its window, or null when there
// is no splash screen or it has not appeared yet.
HWND splashScreenStart(HMODULE module, HINSTANCE instance);
// Whether this process's splash screen window stands.
bool splashScreenShown();
// Closes the splash screen, also one whose window is still to come (its
// thread then makes none). Answers whether there was a window to close.
bool closeSplashScreen();
// Tests: the lock the splash thread makes its window under; holding it
// keeps the window from being made.
CRITICAL_SECTION& splashLock();

}  // namespace ixo
