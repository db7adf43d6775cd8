/*
 * Tests the thread message queue: the order in which GetMessage takes posted, input, paint and
 * timer messages, PeekMessage filtering and removal, WM_QUIT, failure results, the characters
 * TranslateMessage posts, timer procedures and the posting quota. The SendMessage tests use
 * OwnerThread, which creates a window on a second thread and pumps that thread's messages until
 * WM_QUIT, so that sends from the test's thread cross threads. MessageLog's hook answers chosen
 * messages and records the thread on which each one ran, and the tests read that record
 * afterwards.
 */
#include "win32/gui/message_queue.h"

#include <atomic>
#include <future>
#include <thread>

#include "gui_test_support.h"

namespace {

using GuiMessages = GuiTest;

TEST_F(GuiMessages, GetMessageTakesPostedThenInputThenPaintThenTimers) {
  HWND window = popup(0, 0, 50, 40, WS_VISIBLE);
  ASSERT_NE(window, nullptr);
  drain();
  // The timer, id 7, is due after 10 ms, and the 30 ms sleep lets it fall due before anything else
  // is queued, yet it must still be taken last.
  ASSERT_TRUE(SetTimer(window, 7, 10, nullptr));
  Sleep(30);
  InvalidateRect(window, nullptr, FALSE);
  win32::gui::injectInput(window, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  win32::gui::injectInput(window, WM_MOUSEMOVE, 0, MAKELPARAM(2, 3));  // replaces the move before it
  win32::gui::injectInput(window, WM_KEYDOWN, 'A', 1);
  win32::gui::injectInput(window, WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));  // not coalesced across the key
  PostMessageW(window, WM_USER + 1, 0, 0);
  // A post to no window is a thread message: it is taken in posting order along with the window's
  // post, and its hwnd is null.
  PostMessageW(nullptr, WM_USER + 2, 0, 0);

  std::vector<MSG> taken;
  MSG message;
  // Exactly seven messages are expected: two posts, three inputs after coalescing, one paint and
  // one timer; each is dispatched as a normal loop would.
  for (int i = 0; i < 7; i++) {
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    taken.push_back(message);
    DispatchMessageW(&message);
  }
  KillTimer(window, 7);
  EXPECT_EQ(numbers(taken), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_MOUSEMOVE, WM_KEYDOWN, WM_MOUSEMOVE,
                                               WM_PAINT, WM_TIMER}));
  // The coalesced move keeps the later point, 2,3.
  EXPECT_EQ(taken[2].lParam, MAKELPARAM(2, 3));
  EXPECT_EQ(taken[1].hwnd, nullptr);
  EXPECT_EQ(taken[6].wParam, 7u);
  // The timer was killed and nothing else may be left.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(GuiMessages, PeekMessageHonoursRangesWindowsAndRemoval) {
  HWND first = popup(0, 0, 10, 10);
  HWND second = popup(0, 0, 10, 10);
  PostMessageW(first, WM_USER + 1, 1, 0);
  PostMessageW(first, WM_USER + 5, 5, 0);
  PostMessageW(second, WM_USER + 3, 3, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 4, 4, 0);
  MSG message;

  // The range matches +5 on first and +3 on second; +5 was posted earlier, so it comes first even
  // though +3 is lower.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_USER + 3, WM_USER + 5, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_USER + 5u);  // the first in the range, in posting order
  // PM_NOREMOVE left the message in place, so the removing peek returns the same one.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_USER + 3, WM_USER + 5, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 5u);
  ASSERT_TRUE(PeekMessageW(&message, second, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 3u);
  // Filtering with HWND_MESSAGE_FILTER_THREAD takes only the message posted with
  // PostThreadMessageW.
  ASSERT_TRUE(PeekMessageW(&message, HWND_MESSAGE_FILTER_THREAD, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 4u);
  // Only WM_USER + 1 is left, and it lies outside the range, so the peek returns false at once
  // instead of waiting.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_USER + 2, WM_USER + 9, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 1u);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(GuiMessages, QuitPassesEveryRangeAndEndsGetMessage) {
  PostQuitMessage(3);
  MSG message;
  // WM_QUIT lies outside WM_USER..WM_USER + 10 yet still matches, and GetMessage returns 0 for it
  // with the exit code in wParam.
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_USER, WM_USER + 10, PM_NOREMOVE));
  EXPECT_EQ(GetMessageW(&message, nullptr, WM_USER, WM_USER + 10), 0);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
  // GetMessage removed the quit.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(GuiMessages, AFilterThatNamesNoWindowFails) {
  HWND window = popup(0, 0, 10, 10);
  DestroyWindow(window);
  MSG message;
  // A destroyed window as the filter makes GetMessage fail with -1 instead of waiting; a null MSG
  // pointer also gives -1.
  EXPECT_EQ(GetMessageW(&message, window, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
}

TEST_F(GuiMessages, PostThreadMessageNeedsAThreadWithAQueue) {
  std::promise<DWORD> started;
  std::promise<void> finish;
  // This thread makes no window or message call, so a post to its id must fail.
  std::thread queueless([&] {
    started.set_value(GetCurrentThreadId());
    // The thread is kept alive until the post has been tried, so the id belongs to a live thread.
    finish.get_future().wait();
  });
  DWORD id = started.get_future().get();
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  finish.set_value();
  queueless.join();
}

TEST_F(GuiMessages, TranslateMessagePostsTheCharacterOfAKey) {
  HWND window = popup(0, 0, 10, 10);
  struct Case {
    std::vector<int> held;
    int key;
    char16_t character;  // 0: none
  } cases[] = {
      {{}, 'A', u'a'},         {{VK_SHIFT}, 'A', u'A'},  {{VK_CONTROL}, 'H', 8},   {{VK_SHIFT}, '1', u'!'},
      {{}, VK_NUMPAD5, 0},     {{}, VK_RETURN, u'\r'},   {{}, VK_F1, 0},           {{}, 0xBF, u'/'},
      {{}, VK_ADD, 0},         {{VK_CONTROL, VK_MENU}, 'Q', u'@'},                 {{VK_CONTROL, VK_MENU}, 'A', 0},
      {{VK_CONTROL, VK_MENU}, 'E', 0x20AC},
  };
  for (const Case& c : cases) {
    // Modifiers are held by injecting their key downs and draining them, because the key state
    // follows the messages the thread takes.
    for (int key : c.held) win32::gui::injectInput(window, WM_KEYDOWN, key, 1);
    drain();
    // The key down is built by hand and translated without being queued, so any WM_CHAR in the
    // drain can only have come from TranslateMessage.
    MSG down{window, WM_KEYDOWN, static_cast<WPARAM>(c.key), 1, 0, {}};
    // TRUE is expected exactly when a character is posted: number-pad and function keys give none,
    // and Ctrl with 'H' gives the control code 8.
    EXPECT_EQ(TranslateMessage(&down), c.character != 0 ? TRUE : FALSE) << c.key;
    std::vector<MSG> taken = drain();
    if (c.character != 0) {
      ASSERT_EQ(taken.size(), 1u) << c.key;
      EXPECT_EQ(taken[0].message, WM_CHAR);
      EXPECT_EQ(taken[0].wParam, c.character) << c.key;
    }
    // The held keys are released and drained so the next case starts with no modifiers down.
    for (int key : c.held) win32::gui::injectInput(window, WM_KEYUP, key, 1);
    drain();
  }
}

TEST_F(GuiMessages, DispatchCallsATimerProcedureOnlyForATimerOfTheThread) {
  // Static, so the lambda can capture nothing and still convert to a plain TIMERPROC; it is reset
  // because a static keeps its value across runs.
  static std::atomic<int> calls{0};
  calls = 0;
  TIMERPROC procedure = [](HWND, UINT, UINT_PTR, DWORD) { calls++; };
  HWND window = popup(0, 0, 10, 10);
  UINT_PTR id = SetTimer(window, 9, 10, procedure);
  ASSERT_EQ(id, 9u);
  Sleep(20);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  // The timer message carries the procedure in its lParam.
  EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(procedure));
  DispatchMessageW(&message);
  EXPECT_EQ(calls, 1);
  // Same procedure, but id 10, which this thread never set, so dispatching it must not call the
  // procedure.
  MSG forged{window, WM_TIMER, 10, reinterpret_cast<LPARAM>(procedure), 0, {}};
  DispatchMessageW(&forged);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(KillTimer(window, 9));
  // The second kill fails because the timer is already gone.
  EXPECT_FALSE(KillTimer(window, 9));
}

TEST_F(GuiMessages, PostingStopsAtTheQueuesQuota) {
  HWND window = popup(0, 0, 10, 10);
  int posted = 0;
  while (PostMessageW(window, WM_USER, 0, 0) && posted < 20000) posted++;
  EXPECT_EQ(posted, 10000);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  drain();
  // Draining the queue frees room for new posts.
  EXPECT_TRUE(PostMessageW(window, WM_USER, 0, 0));
}

// A window owned by a thread of its own that pumps messages until WM_QUIT.
class OwnerThread {
 public:
  OwnerThread() {
    std::promise<HWND> made;
    // The thread sets made before get returns, so its reference to this local is used only while
    // the local exists.
    thread_ = std::thread([this, &made] {
      // Written before set_value, so the constructing thread sees it once get returns.
      threadId_ = GetCurrentThreadId();
      made.set_value(CreateWindowExW(0, testClass, u"owned", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr));
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    });
    // The constructor blocks until the window exists, so window() is valid as soon as construction
    // ends.
    window_ = made.get_future().get();
  }
  ~OwnerThread() {
    // WM_QUIT ends the thread's loop so that the join can return.
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND window() const { return window_; }
  DWORD threadId() const { return threadId_; }

 private:
  std::thread thread_;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
};

using GuiSendMessage = GuiTest;

TEST_F(GuiSendMessage, ASendToAnotherThreadsWindowRunsOnItsOwner) {
  // The hook answers WM_USER + 7 with twice its wParam and returns nullopt for every other
  // message.
  MessageLog::instance().setHook([](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER + 7) return static_cast<LRESULT>(wParam * 2);
    return std::nullopt;
  });
  OwnerThread owner;
  // 21 * 2 = 42, and the log must show that the hook ran on the owner's thread.
  EXPECT_EQ(SendMessageW(owner.window(), WM_USER + 7, 21, 0), 42);
  std::vector<SeenMessage> seen = MessageLog::instance().seen();
  auto sent = std::find_if(seen.begin(), seen.end(), [](const SeenMessage& m) { return m.message == WM_USER + 7; });
  ASSERT_NE(sent, seen.end());
  EXPECT_EQ(sent->thread, owner.threadId());
  EXPECT_NE(sent->thread, GetCurrentThreadId());
}

TEST_F(GuiSendMessage, AWaitingSenderRunsWhatIsSentToIt) {
  HWND mine = popup(0, 0, 10, 10);
  MessageLog::instance().setHook([mine](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // While the test thread waits on its send of +8, the owner sends +9 to a window of the test
    // thread; the waiting sender must run it inside a send and answer 100, so the result is 100 +
    // 1 = 101.
    if (message == WM_USER + 8) return SendMessageW(mine, WM_USER + 9, 0, 0) + 1;
    if (message == WM_USER + 9) return static_cast<LRESULT>(InSendMessage() ? 100 : 1);
    return std::nullopt;
  });
  OwnerThread owner;
  EXPECT_EQ(SendMessageW(owner.window(), WM_USER + 8, 0, 0), 101);
  std::vector<SeenMessage> seen = MessageLog::instance().seen();
  auto back = std::find_if(seen.begin(), seen.end(), [](const SeenMessage& m) { return m.message == WM_USER + 9; });
  ASSERT_NE(back, seen.end());
  EXPECT_EQ(back->thread, GetCurrentThreadId());
}

TEST_F(GuiSendMessage, ASendToAThreadThatEndsAnswersZero) {
  std::promise<HWND> made;
  std::thread quitter([&] {
    // The window belongs to a thread that then ends without ever reading its messages.
    made.set_value(
        CreateWindowExW(0, testClass, u"gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    Sleep(50);  // ends without reading its messages
  });
  HWND window = made.get_future().get();
  MessageLog::instance().setHook([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    return message == WM_USER ? std::optional<LRESULT>(5) : std::nullopt;
  });
  // The send answers 0, not the hook's 5, because the window's thread never runs it; after that
  // thread ends, its window is gone and posts to it fail.
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
  quitter.join();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
}

TEST_F(GuiSendMessage, ManyThreadsPostAndSendToOneOwner) {
  static std::atomic<int> received{0};
  received = 0;
  MessageLog::instance().setHook([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_USER + 1 && message != WM_USER + 2) return std::nullopt;
    received++;
    return 0;
  });
  {
    OwnerThread owner;
    std::vector<std::thread> senders;
    // Four threads each post and send 50 times: 4 × 50 × 2 = 400 messages for the hook to count.
    for (int t = 0; t < 4; t++) {
      senders.emplace_back([&owner] {
        for (int i = 0; i < 50; i++) {
          PostMessageW(owner.window(), WM_USER + 1, 0, 0);
          SendMessageW(owner.window(), WM_USER + 2, 0, 0);
          RECT rect;
          GetWindowRect(owner.window(), &rect);
        }
      });
    }
    for (std::thread& sender : senders) sender.join();
    // The sends had finished by the joins, but posts may still be queued, so this waits up to
    // about ten seconds for the count before the owner's destructor posts WM_QUIT.
    for (int waited = 0; received < 400 && waited < 10000; waited++) Sleep(1);
  }
  EXPECT_EQ(received, 400);
}

}  // namespace
