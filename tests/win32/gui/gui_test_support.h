// A window class for the window system's tests whose procedure records every
// message it gets (with the thread that ran it) and then lets a test's hook
// answer it, else default processing. The fixture registers the class and
// puts the window system back in its first state after each case.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "win32/errors.h"
#include "win32/gui/gui.h"
#include "win32/gui/gui_seams.h"
#include "win32/threads.h"

struct SeenMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

class MessageLog {
 public:
  using Hook = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  static MessageLog& instance() {
    static MessageLog log;
    return log;
  }
  void record(const SeenMessage& message) {
    std::lock_guard<std::mutex> guard(lock_);
    seen_.push_back(message);
  }
  // The messages seen so far, oldest first, keeping only those in `kept`
  // when it is not empty.
  std::vector<UINT> messages(const std::vector<UINT>& kept = {}) {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<UINT> out;
    for (const SeenMessage& message : seen_) {
      if (kept.empty() || std::find(kept.begin(), kept.end(), message.message) != kept.end()) {
        out.push_back(message.message);
      }
    }
    return out;
  }
  std::vector<SeenMessage> seen() {
    std::lock_guard<std::mutex> guard(lock_);
    return seen_;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(lock_);
    seen_.clear();
  }
  void setHook(Hook hook) {
    std::lock_guard<std::mutex> guard(lock_);
    hook_ = std::move(hook);
  }
  Hook hook() {
    std::lock_guard<std::mutex> guard(lock_);
    return hook_;
  }

 private:
  std::mutex lock_;
  std::vector<SeenMessage> seen_;
  Hook hook_;
};

inline LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog::instance().record({window, message, wParam, lParam, GetCurrentThreadId()});
  if (MessageLog::Hook hook = MessageLog::instance().hook()) {
    if (std::optional<LRESULT> answer = hook(window, message, wParam, lParam)) return *answer;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

inline constexpr LPCWSTR testClass = u"GuiTestWindow";

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::gui::resetWindowSystem();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = recordingProcedure;
    windowClass.lpszClassName = testClass;
    windowClass.cbWndExtra = 16;
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    MessageLog::instance().clear();
    MessageLog::instance().setHook(nullptr);
  }
  void TearDown() override {
    MessageLog::instance().setHook(nullptr);
    win32::gui::resetWindowSystem();
    MessageLog::instance().clear();
  }

  // A top-level pop-up without a frame, so client and window rectangles
  // agree.
  static HWND popup(int x, int y, int width, int height, DWORD style = 0) {
    return CreateWindowExW(0, testClass, u"popup", WS_POPUP | style, x, y, width, height, nullptr, nullptr,
                           nullptr, nullptr);
  }
  // Takes every message waiting for the thread, dispatching each.
  static std::vector<MSG> drain(HWND filter = nullptr, UINT first = 0, UINT last = 0) {
    std::vector<MSG> taken;
    MSG message;
    while (PeekMessageW(&message, filter, first, last, PM_REMOVE)) {
      taken.push_back(message);
      DispatchMessageW(&message);
    }
    return taken;
  }
  static std::vector<UINT> numbers(const std::vector<MSG>& messages) {
    std::vector<UINT> out;
    for (const MSG& message : messages) out.push_back(message.message);
    return out;
  }
};
