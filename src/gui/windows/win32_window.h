// The platform window of a peer over the stand-in's window system. Its
// operations run on the GUI thread (gui/windows/window_task.h), except the bounds
// and client-area reads, which the window system answers on any thread.
//
// The handle is written only on the GUI thread, by create and destroy,
// which other threads reach through window tasks and wait for.
#pragma once
#include <cstdint>

#include "gui/windows/native_window.h"

namespace ixo {

class Win32Window : public NativeWindow {
 public:
  explicit Win32Window(WindowPeer* owner) : NativeWindow(owner) {}
  // A window still standing (its peer was let go without a close) leaves
  // the window table and is destroyed on the GUI thread.
  ~Win32Window() override;

  WindowRect getScreenRect(int32_t screen) override;
  // The screen's resolution as the window's device context gives it.
  bool getDpi(double& x, double& y) override;
  void show(bool visible) override;
  void destroy() override;
  bool setBounds(const WindowRect& rect, bool client) override;
  void getText(TextBuffer& out) override;
  void setText(WideView text) override;
  HWND getHwnd() override { return hwnd; }
  int32_t setShowState(int32_t state) override;
  void setTopmost(uint32_t flagsToSet, uint32_t flagsToClear) override;
  uint8_t create(WindowRect rect, const WindowRect& screen, uint32_t flags, WindowSettings& settings) override;
  bool windowBounds(WindowRect& out) override;
  bool clientArea(WindowRect& out) override;
  void setCursor(HCURSOR cursor) override;
  int32_t keyState(int32_t code) override;
  int32_t startDrag(int32_t type) override;
  void acceptFiles(bool accept) override;
  bool transfer(NativeImage* image, const WindowRect& source, const WindowRect& destination, int32_t type) override;
  TextInputHandle* textInput(TextInputRequest& request) override;
  bool setClassIcon(IconPair* icons) override;
  bool setTrayIcon(TrayAction action, uint32_t id, IconPair* icons, WideView tip, uint32_t flags) override;

  // Applies the topmost words held while there was no window, and forgets
  // them (at creation and at the first activation).
  void applyPendingTopmost();

  HWND hwnd = nullptr;
  // Topmost changes asked for before the window existed.
  uint32_t pendingTopmostSet = 0;
  uint32_t pendingTopmostClear = 0;
  // The style the window was created with.
  uint32_t style = 0;
  // Created without WS_VISIBLE.
  bool hidden = false;
};

}  // namespace ixo
