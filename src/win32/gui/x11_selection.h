// The CLIPBOARD selection of the X11 back-end: the stand-in's clipboard
// (win32/clipboard.h) shared with the other clients of the X server, as the
// store's ClipboardShare.
//
// Outgoing: each time the program closes a changed clipboard, its contents
// become the offer and the X thread takes CLIPBOARD for a hidden window of
// its own. It answers TARGETS, MULTIPLE (each listed pair answered, a
// refused one given the property None), text with LF line ends as
// UTF8_STRING, TEXT (answered as UTF8_STRING), text/plain;charset=utf-8
// and STRING (Latin-1, '?' for what Latin-1 lacks), image/png and
// image/bmp from the packed DIB and text/uri-list from the file list; any
// other target is refused with the property None. Only requests the
// server made count: one sent by a client (XSendEvent), or naming a root
// window or a window that does not exist as the requestor, is ignored.
// Data larger than the server's core request limit goes in increments
// (INCR), each sent when the requestor deleted the last; a requestor that
// stops reading is forgotten after ten seconds, and at most sixteen such
// sends are kept. SelectionClear (another client took CLIPBOARD) ends the
// offer, and from then on the store no longer speaks for the clipboard.
// When the process ends while it still holds CLIPBOARD, a clipboard
// manager (the owner of CLIPBOARD_MANAGER) is asked to keep a copy
// (SAVE_TARGETS); the X thread answers its conversions meanwhile, and the
// wait for its answer is at most ten seconds.
//
// Incoming: while another client holds CLIPBOARD, the store asks what it
// offers and fetches one format at a time. The calling thread does this on
// a short-lived connection of its own, not through the X thread: its waits
// then hold up nobody else, need no reply slot shared with the X thread,
// and a client that never answers costs the caller the bounded wait alone.
// Every step (an answer, an increment) waits at most a second, and one
// fetch, or one look at what is offered, at most a minute in all: a
// transfer whose increments keep coming is cut only there. Text and file
// lists bring in win32::maxClipboardTextBytes at most, a picture as much as
// the largest form of the clipboard's largest picture takes. An incremental
// transfer is taken increment by increment whatever size it announces, and
// one refused on the way is still followed to its end, so that its owner
// finishes and goes on serving. Text is what the owner sent or nothing:
// only a refused form (answered without a property, or not at all) lets
// the next be asked for, and a transfer that began and broke (late, of
// another shape, over the cap) gives no text. UTF8_STRING is asked for also
// when the owner does not list it, and a UTF-8 answer that is not UTF-8
// throughout gives way to STRING (some owners hand their Latin-1 bytes for
// it). What arrives is outside input: the TARGETS reply must be atoms of
// format 32, data must be of format 8 and of the type asked for; a listed
// UTF-8 form without a STRING beside it is decoded with bad sequences
// replaced by U+FFFD,
// a picture is taken as PNG when offered and readable, else as BMP, and
// images and file lists pass x11_clipboard_data.h's checks. A picture is
// offered as CF_DIBV5 with its alpha (CF_DIB is made from it) and is
// refused from its header when it has more pixels than
// win32::maxClipboardPicturePixels.
#pragma once
#include <chrono>
#include <memory>

#include "win32/clipboard.h"

// Xlib's own names for its connection and events, so its macros stay out.
struct _XDisplay;
union _XEvent;

namespace win32::gui {

class X11Selection : public win32::ClipboardShare {
 public:
  // The X thread: takes CLIPBOARD for the latest published contents.
  virtual void runPending() = 0;
  // The X thread: answers a request for the selection, its loss, or a
  // requestor's deletion that asks for the next increment; false for any
  // other event.
  virtual bool handle(_XEvent& event) = 0;
};

// Made before the X thread starts, on the connection it will own; wake is
// the eventfd that wakes that thread's loop.
std::unique_ptr<X11Selection> makeX11Selection(_XDisplay* display, int wake);

// Sets how long a step of an incoming conversion and one fetch in all may
// take (a second and a minute unless set), so that tests see a slow owner
// cut in moments.
void setSelectionWaits(std::chrono::milliseconds step, std::chrono::milliseconds ceiling);

}  // namespace win32::gui
