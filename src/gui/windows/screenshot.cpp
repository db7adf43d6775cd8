#include "gui/windows/screenshot.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "gui/windows/event_queue.h"
#include "gui/windows/native_window.h"
#include "win32/gui/backend.h"

namespace ixo {

namespace {

// The window owed a picture, counted until it is written. Set and taken
// on the SystemThread, taken at exit on the GUI thread: under the lock.
struct ScreenshotState {
  std::mutex lock;
  WindowPeer* owed = nullptr;
  bool noted = false;  // a paint was taken: later ones change nothing
};

ScreenshotState& screenshotState() {
  static ScreenshotState state;
  return state;
}

// Takes the owed peer when it is `peer` (or any, for null).
WindowPeer* takeOwed(WindowPeer* peer) {
  ScreenshotState& state = screenshotState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.owed == nullptr || (peer != nullptr && state.owed != peer)) return nullptr;
  WindowPeer* owed = state.owed;
  state.owed = nullptr;
  return owed;
}

bool writeOf(WindowPeer* peer) {
  bool written = win32::gui::writeScreenshot(peer->window->getHwnd());
  peer->dropRef();
  return written;
}

}  // namespace

void screenshotNoteEvent(WindowPeer* peer, const EventRecord& record) {
  if (record.type != kPaintEvent || win32::gui::screenshotFile() == nullptr) return;
  ScreenshotState& state = screenshotState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.noted) return;
  state.noted = true;
  peer->addRef();
  state.owed = peer;
}

void screenshotBeforeNextEvent(WindowPeer* peer) {
  WindowPeer* owed = takeOwed(peer);
  if (owed == nullptr) return;
  bool written = writeOf(owed);
  // Nothing else runs down: other threads may still be drawing.
  std::fflush(nullptr);
  _exit(written ? 0 : 1);
}

void screenshotBeforeClose(WindowPeer* peer) {
  if (WindowPeer* owed = takeOwed(peer)) writeOf(owed);
}

}  // namespace ixo
