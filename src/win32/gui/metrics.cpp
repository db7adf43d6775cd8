/*
 * Answers GetSystemMetrics from the back-end's screen size and work area and from the insets the
 * window system gives its frame styles; other known indices get fixed values, and any other index
 * gets 0.
 */
#include "win32/gui/metrics.h"

#include "win32/gui/backend.h"
#include "win32/gui/window_system.h"

using namespace win32::gui;

int GetSystemMetrics(int index) {
  SIZE screen = backend().screenSize();
  RECT work = backend().workArea();
  RECT sizing = frameInsets(WS_THICKFRAME, 0);
  RECT fixed = frameInsets(WS_DLGFRAME, 0);
  RECT caption = frameInsets(WS_CAPTION, 0);
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return screen.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return screen.cy;
    // The virtual screen is the one screen, placed at 0,0.
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXFULLSCREEN: return width(work);
    // One caption height is taken off the work area: the captioned frame's top inset less its
    // bottom inset.
    case SM_CYFULLSCREEN: return height(work) - (caption.top - caption.bottom);
    case SM_CXMAXIMIZED: return width(work);
    case SM_CYMAXIMIZED: return height(work);
    case SM_CYCAPTION:
    case SM_CYMENU: return caption.top - caption.bottom;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME:
    // Both axes use the left inset of a frame with only that style bit.
    case SM_CYFIXEDFRAME: return fixed.left;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME: return sizing.left;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS: return 1;
    case SM_SWAPBUTTON: return 0;
    default: return 0;
  }
}
