#include "gui/windows/window_task.h"

#include <gtest/gtest.h>

#include <atomic>

#include "../../platform/thread_test_support.h"
#include "platform/host.h"
#include "window_test_support.h"

namespace ixo {
namespace {

// A monitor that a body blocks on until the test opens it.
struct Gate {
  Monitor monitor;
  std::atomic<bool> reached{false};
  void open() { monitor.setFlag(1); }
  void pass() {
    reached = true;
    monitor.waitForFlag(-1);
  }
};

// A host whose main loop runs on a thread of its own: the GUI thread.
class WindowTaskTest : public HostLoopTest<SystemHost> {
 protected:
  void SetUp() override {
    HostLoopTest::SetUp();
    window = new FakeWindow;
    peer = new WindowPeer(window);
  }
  void TearDown() override {
    HostLoopTest::TearDown();
    peer->dropRef();
  }

  // Keeps the GUI thread busy in a task until the gate opens.
  void blockGuiThread(Gate& gate) {
    auto* task = new FunctionTask([&gate] { gate.pass(); });
    host->postTask(task);
    task->dropRef();
    ASSERT_TRUE(eventually([&gate] { return gate.reached.load(); }));
  }

  // Runs the body on a NativeThread of its own (one that can be
  // interrupted) and answers it started.
  NativeThread* startCaller(std::function<void()> body) {
    auto* caller = new FunctionThread(std::move(body));
    EXPECT_TRUE(caller->start(false));
    return caller;
  }

  FakeWindow* window = nullptr;
  WindowPeer* peer = nullptr;
};

TEST_F(WindowTaskTest, OperationsFromOtherThreadsRunOnTheGuiThread) {
  ASSERT_NE(GetCurrentThreadId(), guiThread);
  WindowSettings settings;
  settings.bounds = WindowRect{-1, -1, 200, 100};
  {
    WindowCall call(peer);
    call.show(true);
    EXPECT_TRUE(call.applySettings(settings));
  }
  EXPECT_EQ(window->showThread, guiThread);
  EXPECT_EQ(window->createThread, guiThread);
  EXPECT_TRUE(window->shown);

  // On the GUI thread itself the call is direct: a task that calls a
  // window operation does not wait for itself.
  auto* task = new FunctionTask([this] {
    WindowCall call(peer);
    call.show(false);
  });
  EXPECT_TRUE(task->runOnMainThread());
  task->dropRef();
  EXPECT_FALSE(window->shown);
  EXPECT_EQ(window->shows, 2);
}

TEST_F(WindowTaskTest, BeforeAGuiThreadIsRecordedCallsRunOnTheCaller) {
  DWORD recorded = mainThreadId.exchange(0);
  {
    WindowCall call(peer);
    call.show(true);
  }
  mainThreadId = recorded;
  EXPECT_EQ(window->showThread, GetCurrentThreadId());
}

TEST_F(WindowTaskTest, InterruptedCallerWithdrawsATaskThatHasNotStarted) {
  Gate gate;
  blockGuiThread(gate);
  std::atomic<bool> returned{false};
  std::atomic<bool> stillInterrupted{false};
  NativeThread* caller = startCaller([&] {
    WindowCall call(peer);
    call.show(true);
    returned = true;
    stillInterrupted = NativeThread::interrupted();
  });
  // The caller waits for the task, which the busy GUI thread cannot start.
  Sleep(20);
  caller->interrupt();
  ASSERT_TRUE(eventually([&] { return returned.load(); }));
  join(*caller);
  caller->dropRef();
  EXPECT_TRUE(stillInterrupted);
  gate.open();
  // A later call runs; the withdrawn one never does.
  {
    WindowCall call(peer);
    call.show(false);
  }
  EXPECT_EQ(window->shows, 1);
  EXPECT_FALSE(window->shown);
}

TEST_F(WindowTaskTest, InterruptedCallerWaitsForARunningTask) {
  Gate gate;
  std::atomic<bool> showFinished{false};
  window->onShow = [&] {
    gate.pass();
    showFinished = true;
  };
  std::atomic<bool> finishedWhenReturned{false};
  std::atomic<bool> stillInterrupted{false};
  NativeThread* caller = startCaller([&] {
    WindowCall call(peer);
    call.show(true);
    finishedWhenReturned = showFinished.load();
    stillInterrupted = NativeThread::interrupted();
  });
  ASSERT_TRUE(eventually([&] { return gate.reached.load(); }));
  caller->interrupt();
  // A caller that returned now would leave the GUI thread with its
  // arguments.
  Sleep(20);
  gate.open();
  join(*caller);
  caller->dropRef();
  EXPECT_TRUE(finishedWhenReturned);
  EXPECT_TRUE(stillInterrupted);
}

TEST_F(WindowTaskTest, TaskStillQueuedWhenTheLoopStopsIsCancelled) {
  Gate gate;
  blockGuiThread(gate);
  std::atomic<bool> returned{false};
  NativeThread* caller = startCaller([&] {
    WindowCall call(peer);
    call.show(true);
    returned = true;
  });
  Sleep(20);
  {
    EventLockGuard guard(host->hostLock);
    host->stop = true;
  }
  gate.open();
  ASSERT_TRUE(eventually([&] { return returned.load(); }));
  join(*caller);
  caller->dropRef();
  EXPECT_EQ(window->shows, 0);
  // Later calls find no loop and return at once.
  WindowCall call(peer);
  call.show(true);
  EXPECT_EQ(window->shows, 0);
}

}  // namespace
}  // namespace ixo
