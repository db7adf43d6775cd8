// When the screenshot setting asks for one (IXO_SCREENSHOT, see
// win32/gui/backend.h), the picture shows what the program drew: the window
// whose paint event the program took first is written when the program next
// asks that window for an event (its drawing for the paint is done), and the
// run ends with status 0. A program that never asks again has the picture
// written when it closes the window or, at the latest, at exit.
#pragma once

namespace ixo {

class WindowPeer;
struct EventRecord;

// The program took the record from the peer's queue. SystemThread.
void screenshotNoteEvent(WindowPeer* peer, const EventRecord& record);
// The program asks the peer for its next event: the picture is written and
// the process ends when the peer is the one that took the first paint.
// SystemThread.
void screenshotBeforeNextEvent(WindowPeer* peer);
// The peer's window is about to close (null: the process is ending, every
// window is about to go): a picture still owed is written now, and the run
// goes on.
void screenshotBeforeClose(WindowPeer* peer);

}  // namespace ixo
