/*
 * Turns a cursor handle into an X cursor on the display X11Cursors was made with. cursorFor copies
 * what the handle names under the window system's lock, then picks one of three kinds. A null
 * handle gets the invisible cursor. A system cursor gets a font cursor, cached by shape. An icon
 * gets an ARGB cursor built through XRender from its pixels, cached by handle. Each time a new
 * icon cursor is made, cursors whose icon is gone are freed first. takeClassCursorAt sets the
 * class cursor of the window under a screen point.
 */
#include "win32/gui/x11_cursors.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "win32/gui/cursors.h"
#include "win32/gui/window_system.h"
#include "win32/gui/windows.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>

namespace win32::gui {

namespace {

struct Shape {
  uintptr_t systemCursor;
  unsigned fontShape;
};

// The font shape nearest to each system cursor; the arrow for the rest.
constexpr Shape shapes[] = {
    {IDC_ARROW, XC_left_ptr},         {IDC_IBEAM, XC_xterm},
    {IDC_WAIT, XC_watch},             {IDC_CROSS, XC_crosshair},
    {IDC_UPARROW, XC_sb_up_arrow},    {IDC_SIZENWSE, XC_bottom_right_corner},
    {IDC_SIZENESW, XC_bottom_left_corner}, {IDC_SIZEWE, XC_sb_h_double_arrow},
    {IDC_SIZENS, XC_sb_v_double_arrow}, {IDC_SIZEALL, XC_fleur},
    {IDC_NO, XC_circle},              {IDC_HAND, XC_hand2},
    {IDC_APPSTARTING, XC_watch},
};

// A linear search of the table. IDC_APPSTARTING shares XC_watch with IDC_WAIT, and an id missing
// from the table falls back to XC_left_ptr.
unsigned fontShapeOf(uintptr_t systemCursor) {
  for (const Shape& shape : shapes) {
    if (shape.systemCursor == systemCursor) return shape.fontShape;
  }
  return XC_left_ptr;
}

// What a cursor handle names, copied under the window system's lock.
struct Named {
  bool live = false;
  bool system = false;
  uintptr_t systemId = 0;
  std::shared_ptr<IconRecord> icon;
};

// Tries the handle as a cursor and then as an icon; live is set when either finds an object. The
// icon is held by shared_ptr, so the copy stays usable after the lock is released.
Named lookUp(HCURSOR handle) {
  Guard held(guiState().lock);
  Named out;
  for (HandleKind kind : {HandleKind::cursor, HandleKind::icon}) {
    std::shared_ptr<GuiObject> object = sharedObject(handle, kind);
    if (object == nullptr) continue;
    out.live = true;
    if (auto* system = dynamic_cast<SystemObject*>(object.get())) {
      out.system = true;
      out.systemId = system->id;
    } else {
      out.icon = std::dynamic_pointer_cast<IconRecord>(object);
    }
  }
  return out;
}

// X cursors hold premultiplied alpha; icons keep it straight.
unsigned long premultiplied(uint32_t argb) {
  // The + 127 rounds to nearest. For 0x80FF4020, alpha 128 gives red (255*128+127)/255 = 128,
  // green (64*128+127)/255 = 32 and blue (32*128+127)/255 = 16, so the result is 0x80802010.
  uint32_t alpha = argb >> 24;
  auto scale = [alpha](uint32_t channel) { return (channel * alpha + 127) / 255; };
  return static_cast<unsigned long>(alpha << 24 | scale((argb >> 16) & 0xFF) << 16 | scale((argb >> 8) & 0xFF) << 8 |
                                    scale(argb & 0xFF));
}

}  // namespace

XCursorId X11Cursors::cursorFor(HCURSOR cursor) {
  if (cursor == nullptr) return invisibleCursor();
  Named named = lookUp(cursor);
  if (!named.live) return 0;
  if (named.system) return fontCursor(fontShapeOf(named.systemId));
  // An icon with no width or height has nothing to draw, so it shows the arrow instead of an empty
  // image.
  if (named.icon == nullptr || named.icon->width <= 0 || named.icon->height <= 0) return fontCursor(XC_left_ptr);
  auto found = iconCursors_.find(cursor);
  if (found != iconCursors_.end()) return found->second;
  // Stale entries are cleared only here, just before a new icon cursor is added, so the cache
  // grows no further than the icons still alive.
  dropStaleIconCursors();
  return iconCursors_[cursor] = iconCursor(*named.icon);
}

XCursorId X11Cursors::iconCursor(const IconRecord& icon) {
  ::Window root = DefaultRootWindow(display_);
  XRenderPictFormat* format = XRenderFindStandardFormat(display_, PictStandardARGB32);
  if (format == nullptr) return fontCursor(XC_left_ptr);
  auto width = static_cast<unsigned>(icon.width);
  auto height = static_cast<unsigned>(icon.height);
  // Passing null data lets Xlib work out bytes_per_line for 32 bits a pixel; the buffer is then
  // allocated from that stride times the height.
  XImage* image = XCreateImage(display_, nullptr, 32, ZPixmap, 0, nullptr, width, height, 32, 0);
  if (image == nullptr) return fontCursor(XC_left_ptr);
  // XDestroyImage frees the data with free().
  image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), height));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return fontCursor(XC_left_ptr);
  }
  for (int y = 0; y < icon.height; y++) {
    for (int x = 0; x < icon.width; x++) {
      // Pixels are read row-major, at y * width + x, so icon.pixels must hold width * height
      // values.
      XPutPixel(image, x, y, premultiplied(icon.pixels[static_cast<size_t>(y) * width + x]));
    }
  }
  Pixmap pixmap = XCreatePixmap(display_, root, width, height, 32);
  GC gc = XCreateGC(display_, pixmap, 0, nullptr);
  XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, width, height);
  // The ARGB32 format matches the depth-32 pixmap, so the alpha channel reaches the cursor.
  Picture picture = XRenderCreatePicture(display_, pixmap, format, 0, nullptr);
  // The hot spot comes from the program: it is kept within the image, where
  // the server requires it.
  auto hotX = static_cast<unsigned>(std::clamp<LONG>(icon.hotSpot.x, 0, icon.width - 1));
  auto hotY = static_cast<unsigned>(std::clamp<LONG>(icon.hotSpot.y, 0, icon.height - 1));
  XCursorId made = XRenderCreateCursor(display_, picture, hotX, hotY);
  // Once the cursor exists, the picture, GC, pixmap and image are released; only the cursor id is
  // kept.
  XRenderFreePicture(display_, picture);
  XFreeGC(display_, gc);
  XFreePixmap(display_, pixmap);
  XDestroyImage(image);
  return made;
}

// Each shape is created once per connection and then reused from fontCursors_.
XCursorId X11Cursors::fontCursor(unsigned shape) {
  auto found = fontCursors_.find(shape);
  if (found != fontCursors_.end()) return found->second;
  return fontCursors_[shape] = XCreateFontCursor(display_, shape);
}

XCursorId X11Cursors::invisibleCursor() {
  if (invisible_ != 0) return invisible_;
  // A one-pixel cursor whose mask shows nothing.
  char nothing = 0;
  // The single bit is 0, and used as the mask it shows no pixel.
  Pixmap blank = XCreateBitmapFromData(display_, DefaultRootWindow(display_), &nothing, 1, 1);
  XColor black{};
  // Cached in invisible_, where 0 means it has not been made yet.
  invisible_ = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
  XFreePixmap(display_, blank);
  return invisible_;
}

// Collects stale handles while holding the lock, and frees their X cursors after releasing it.
void X11Cursors::dropStaleIconCursors() {
  std::vector<HCURSOR> stale;
  {
    Guard held(guiState().lock);
    for (const auto& [handle, id] : iconCursors_) {
      if (findObject(handle, HandleKind::icon) == nullptr) stale.push_back(handle);
    }
  }
  for (HCURSOR handle : stale) {
    XFreeCursor(display_, iconCursors_[handle]);
    iconCursors_.erase(handle);
  }
}

void takeClassCursorAt(POINT screen) {
  HWND under = WindowFromPoint(screen);
  HCURSOR classCursor = nullptr;
  {
    Guard held(guiState().lock);
    Window* window = under == nullptr ? nullptr : findWindow(under);
    if (window != nullptr) classCursor = window->windowClass->cursor;
  }
  // SetCursor is called only when the class cursor differs from the current one, so an unchanged
  // cursor is not set again.
  if (classCursor != nullptr && classCursor != GetCursor()) SetCursor(classCursor);
}

}  // namespace win32::gui
