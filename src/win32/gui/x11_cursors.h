// The machine's cursors as X cursors. A system cursor (IDC_...) is the X
// font cursor of the nearest shape; an icon made from bitmaps is an ARGB
// cursor of its pixels (through XRender) with its hot spot; no cursor
// (SetCursor(NULL)) is an invisible one. X cursors are made at their first
// use and kept: font cursors and the invisible one for the connection's
// life, icon cursors while their icon lives. Only the thread that owns the
// connection calls it.
#pragma once
#include <map>

#include "win32/gui/gui_types.h"

struct _XDisplay;

namespace win32::gui {

struct IconRecord;

// Xlib's Cursor, named here so that this header brings in no Xlib macros.
using XCursorId = unsigned long;

class X11Cursors {
 public:
  explicit X11Cursors(_XDisplay* display) : display_(display) {}
  // The X cursor that shows the machine's cursor; 0 (the X server's
  // default) for a handle that names no live cursor or icon.
  XCursorId cursorFor(HCURSOR cursor);

 private:
  XCursorId fontCursor(unsigned shape);
  XCursorId iconCursor(const IconRecord& icon);
  XCursorId invisibleCursor();
  // Frees the cursors of icons that were destroyed.
  void dropStaleIconCursors();

  _XDisplay* const display_;
  std::map<unsigned, XCursorId> fontCursors_;  // by font shape
  std::map<HCURSOR, XCursorId> iconCursors_;
  XCursorId invisible_ = 0;
};

// Takes the class cursor of the window under the screen point, when its
// class has one, as the current cursor (the default answer to
// WM_SETCURSOR in a client area).
void takeClassCursorAt(POINT screen);

}  // namespace win32::gui
