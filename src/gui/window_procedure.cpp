/*
 * For each message, mainWindowProc looks up the window's peer, passes it to handle and then drops
 * the reference the lookup took. handle turns messages into payload-free records in the peer's
 * event queue. Paint and close messages are consumed there, while size messages and other commands
 * go on to default processing.
 */
#include "gui/window_procedure.h"

#include "gui/event_queue.h"
#include "gui/gui_host.h"
#include "gui/native_window.h"
#include "gui/win32_window.h"
#include "win32/gui/gui.h"

namespace ixo {

namespace {

// The command that asks a window to close.
constexpr WORD kCloseCommand = 1;

// WM_SIZE packs width in the low and height in the high 16 bits of lParam: 0x01E00280 gives 640 by
// 480.
uint16_t lowWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
uint16_t highWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }

// Queues a record without a payload; a closed queue drops it.
void postEvent(WindowPeer& peer, EventRecord record) { peer.events->put(false, record, false); }

void postResize(WindowPeer& peer, int32_t width, int32_t height, int32_t kind) {
  EventRecord record;
  record.type = kResizeEvent;
  record.width = width;
  record.height = height;
  // modifiers carries WM_SIZE's wParam kind; the first activation's synthetic report passes 0.
  record.modifiers = kind;
  postEvent(peer, record);
}

void postWindowEvent(WindowPeer& peer, int32_t value, int32_t extra) {
  EventRecord record;
  record.type = kWindowEvent;
  record.value = value;
  record.modifiers = extra;
  postEvent(peer, record);
}

void paint(HWND window, WindowPeer& peer) {
  PAINTSTRUCT paintStruct{};
  // No event is posted unless BeginPaint succeeds. The paint rectangle becomes x, y, width and
  // height, so left 10 and right 50 give width 40. EndPaint validates the area, so WM_PAINT does
  // not repeat.
  if (BeginPaint(window, &paintStruct) == nullptr) return;
  EventRecord record;
  record.type = kPaintEvent;
  record.x = paintStruct.rcPaint.left;
  record.y = paintStruct.rcPaint.top;
  record.width = paintStruct.rcPaint.right - paintStruct.rcPaint.left;
  record.height = paintStruct.rcPaint.bottom - paintStruct.rcPaint.top;
  postEvent(peer, record);
  EndPaint(window, &paintStruct);
}

// The first activation reports the window's size, since the sizes sent
// while it was made came before it had a peer in the table.
void activate(HWND window, WindowPeer& peer, WPARAM wParam) {
  auto* platform = static_cast<Win32Window*>(peer.window);
  if (!peer.activated) {
    // Set before posting, so later activations skip the size report.
    peer.activated = 1;
    WindowRect client;
    if (platform->clientArea(client)) postResize(peer, client.width, client.height, 0);
  }
  platform->applyPendingTopmost();
  // The low word of wParam is the activation state; anything other than WA_INACTIVE counts as
  // activated.
  postWindowEvent(peer, lowWord(wParam) != WA_INACTIVE ? kWindowActivated : kWindowDeactivated, 0);
  DefWindowProcW(window, WM_ACTIVATE, wParam, 0);
}

LRESULT handle(HWND window, WindowPeer& peer, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint(window, peer);
      return 0;
    case WM_SIZE:
      postResize(peer, lowWord(static_cast<uintptr_t>(lParam)), highWord(static_cast<uintptr_t>(lParam)),
                 static_cast<int32_t>(wParam));
      break;
    case WM_ACTIVATE:
      activate(window, peer, wParam);
      break;
    case WM_CLOSE:
      // The language side decides whether the window closes.
      postWindowEvent(peer, kWindowCloseRequest, 0);
      return 0;
    case WM_COMMAND:
      // Only command 1 is a close request, marked with extra 1 to tell it apart from the system
      // close.
      if (lowWord(wParam) != kCloseCommand) break;
      postWindowEvent(peer, kWindowCloseRequest, 1);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the table lookup, so it works even for a window without a peer.
  if (message == kWakeMessage) {
    if (GuiSystemHost* host = windowHost.load()) host->handleWake();
    return 0;
  }
  WindowPeer* peer = windowTable().find(window);
  if (peer == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = handle(window, *peer, message, wParam, lParam);
  // The lookup's reference keeps the peer alive while handle runs.
  peer->dropRef();
  return result;
}

}  // namespace ixo
