/*
 * Tests SystemHost: wake-ups through the shared wake timer, the task queue the main loop drains on
 * its thread, exit requests, the process identity recorded by init, and path and message-box
 * helpers. Each HostTest installs a fresh SystemHost as systemHost and restores the saved one
 * afterwards. It also clears mainThreadId and mainThreadHandle, which the loop sets when it
 * starts. startLoop runs mainLoop on a thread of its own and waits for mainThreadId before tests
 * post, and stopLoop has to end that thread before the host is deleted. Checks across threads poll
 * with eventually and read shared fields under their locks.
 */
#include "platform/host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../win32/message_box_recorder.h"
#include "../win32/scratch_directory.h"
#include "platform/native_file.h"
#include "thread_test_support.h"
#include "win32/libraries.h"
#include "win32/seams.h"
#include "win32/unicode.h"
#include "win32/win32.h"

namespace ixo {
namespace {

// A null String prints as "(null)" so a mismatch shows plainly in the failure message.
std::u16string textOf(String* text) { return text == nullptr ? u"(null)" : std::u16string(text->wideChars()); }
// length counts a terminating unit, which is dropped here.
std::u16string textOf(const TextBuffer& buffer) { return std::u16string(buffer.text(), buffer.length - 1); }

// A task that runs a function and remembers the thread it ran on.
class FunctionTask : public Task {
 public:
  explicit FunctionTask(std::function<void()> body = [] {}) : body_(std::move(body)) {}
  void run() override {
    // The id is recorded before the body runs, so tests can compare it with loopId().
    runnerId = GetCurrentThreadId();
    body_();
  }

  // Atomic because the running thread writes it while the test thread reads it.
  std::atomic<DWORD> runnerId{0};

 private:
  std::function<void()> body_;
};

bool isDone(Task& task) {
  MonitorLock lock(task);
  return task.done != 0;
}

bool hasFinished(NativeThread& thread) {
  // finished is read under joinMonitor, entered and left by hand.
  thread.joinMonitor.enter();
  bool finished = thread.finished != 0;
  thread.joinMonitor.exit();
  return finished;
}

// A monitor that a task body blocks on until the test opens it.
struct Gate {
  Monitor monitor;
  void open() { monitor.setFlag(1); }
  void pass() { monitor.waitForFlag(-1); }
  // True once exactly one thread waits in the monitor's wait set, that is, once the task body has
  // reached pass().
  bool hasWaiter() { return queueLength(monitor, &Monitor::waitSet) == 1; }
};

// The directory of the running executable, as the host reads it.
std::u16string executableDirectory() {
  // canonical resolves the /proc/self/exe link to the executable's real path, then its parent is
  // taken.
  return win32::toUtf16(std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current host is saved before the fresh one replaces it, so TearDown can put it back.
    savedHost_ = systemHost;
    host = new SystemHost;
    systemHost = host;
  }
  void TearDown() override {
    // The loop thread uses the host, so it has to end before the host is deleted.
    if (loop_ != nullptr) stopLoop();
    delete host;
    systemHost = savedHost_;
    // The next test starts with no main thread recorded, which runOnMainThread and requestExit act
    // on.
    mainThreadId = 0;
    mainThreadHandle = nullptr;
  }

  // Runs the host's main loop on a thread of its own and waits until the
  // loop has recorded it as the main thread.
  void startLoop() {
    loop_ = new FunctionThread([this] { host->mainLoop(); });
    ASSERT_TRUE(loop_->start(false));
    ASSERT_TRUE(eventually([] { return mainThreadId.load() != 0; }));
  }
  // Asks the loop to end from this (another) thread and joins it.
  void stopLoop() {
    // A test may already have asked for exit; stopLoop then only joins.
    if (!host->stop) host->requestExit(0);
    join(*loop_);
    loop_->dropRef();
    loop_ = nullptr;
  }
  // The loop thread's id (the main thread once the loop runs).
  DWORD loopId() const { return mainThreadId.load(); }

  SystemHost* host = nullptr;
  NativeThread* loop_ = nullptr;

 private:
  SystemHost* savedHost_ = nullptr;
};

int64_t pendingDelay() {
  WakeTimer* timer = wakeTimer();
  // -2 marks a missing timer, apart from the -1 the tests read as nothing pending.
  if (timer == nullptr) return -2;
  EventLockGuard guard(timer->lock);
  return timer->delay;
}

bool wakeRequested(SystemHost& host) {
  EventLockGuard guard(host.hostLock);
  return host.wakeRequested != 0;
}

}  // namespace

TEST_F(HostTest, ScheduleWakeOfZeroWakesAtOnce) {
  // A zero delay sets the wake flag directly instead of arming the timer.
  host->scheduleWake(0);
  EXPECT_TRUE(wakeRequested(*host));
}

TEST_F(HostTest, NegativeDelayArmsATenSecondWakeUp) {
  host->scheduleWake(-1);
  ASSERT_NE(wakeTimer(), nullptr);
  // A negative delay arms the timer for 10000 ms.
  EXPECT_EQ(pendingDelay(), 10000);
  EXPECT_EQ(wakeTimer()->host, host);
  EXPECT_FALSE(wakeRequested(*host));
}

TEST_F(HostTest, TheEarliestPendingWakeUpIsKept) {
  host->scheduleWake(3000);
  host->scheduleWake(9000);
  EXPECT_EQ(pendingDelay(), 3000) << "the earlier wake-up stays";
  host->scheduleWake(300);
  EXPECT_EQ(pendingDelay(), 300) << "an earlier request re-arms";
  // After about 300 ms the timer fires and sets the host's wake flag.
  ASSERT_TRUE(eventually([this] { return wakeRequested(*host); }));
  EXPECT_EQ(pendingDelay(), -1) << "nothing is pending after the wake-up";
}

TEST_F(HostTest, ADestroyedHostIsNoLongerWoken) {
  auto* other = new SystemHost;
  other->scheduleWake(50);
  EXPECT_EQ(wakeTimer()->host, other);
  delete other;
  // Deleting a host detaches it from the timer and drops its pending wake-up.
  EXPECT_EQ(wakeTimer()->host, nullptr);
  EXPECT_EQ(pendingDelay(), -1);
}

TEST_F(HostTest, PostedTasksRunOnTheMainThreadInPostingOrder) {
  std::vector<int> order;  // written only on the main thread
  auto* first = new FunctionTask([&] { order.push_back(1); });
  auto* second = new FunctionTask([&] { order.push_back(2); });
  EXPECT_EQ(host->postTask(first), first) << "before the loop runs";
  EXPECT_EQ(host->postTask(second), second);
  startLoop();
  auto* third = new FunctionTask([&] { order.push_back(3); });
  EXPECT_EQ(host->postTask(third), third);
  // The loop runs tasks in posting order, so once third is done, first and second have run.
  ASSERT_TRUE(third->waitUntilDone());
  EXPECT_TRUE(isDone(*first)) << "the tasks posted before the loop ran on its first wake-up";
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  for (FunctionTask* task : {first, second, third}) {
    EXPECT_EQ(task->runnerId.load(), loopId());
    EXPECT_TRUE(eventually([task] {
      // The count is polled under refCountLock because the queue may drop its reference after the
      // task is marked done.
      EventLockGuard guard(refCountLock());
      return task->count() == 1;
    })) << "the queue's reference was dropped";
    task->dropRef();
  }
  // Posting null returns null.
  EXPECT_EQ(host->postTask(nullptr), nullptr);
}

TEST_F(HostTest, RequestExitFromAnotherThreadEndsTheLoop) {
  startLoop();
  EXPECT_EQ(host->requestExit(7), 7);
  join(*loop_);
  EXPECT_TRUE(host->stop);
  EXPECT_EQ(host->exitCode, 7);
}

TEST_F(HostTest, RequestExitOnTheMainThreadReturnsAtOnce) {
  struct Case {
    const char* name;
    bool callerIsMain;
  };
  for (Case c : {Case{"no main thread recorded yet", false}, Case{"the caller is the main thread", true}}) {
    SCOPED_TRACE(c.name);
    SystemHost local;
    // With no main thread, or with the caller as the main thread, requestExit does not wait for a
    // loop to end.
    mainThreadId = c.callerIsMain ? GetCurrentThreadId() : 0;
    EXPECT_EQ(local.requestExit(3), 3);
    EXPECT_TRUE(local.stop);
    EXPECT_EQ(local.exitCode, 3);
  }
}

// Once stop is set, tasks still queued or posted later are completed at
// the loop's end without running, their posters are woken, and later
// posts fail; requestExit from another thread returns.
TEST_F(HostTest, AStoppedHostCompletesLateTasksWithoutRunningThem) {
  startLoop();
  Gate gate;
  auto* blocker = new FunctionTask([&] { gate.pass(); });
  host->postTask(blocker);
  // blocker now runs on the loop and is parked in the gate, so the loop cannot go on until the
  // gate opens.
  ASSERT_TRUE(eventually([&] { return gate.hasWaiter(); }));

  auto* exiter = new FunctionThread([this] { host->requestExit(5); });
  ASSERT_TRUE(exiter->start(false));
  // requestExit sets stop and then stays blocked until the loop ends.
  ASSERT_TRUE(eventually([this] { return host->stop.load(); }));
  std::atomic<bool> lateRan{false};
  auto* late = new FunctionTask([&] { lateRan = true; });
  EXPECT_EQ(host->postTask(late), late) << "the loop is still running the blocker";
  auto* lateToo = new FunctionTask([&] { lateRan = true; });
  std::atomic<int> lateTooResult{-1};
  auto* lateTooPoster = new FunctionThread([&] { lateTooResult = lateToo->runOnMainThread() ? 1 : 0; });
  ASSERT_TRUE(lateTooPoster->start(false));
  // lateToo's poster waiting on the task's monitor shows that it posted the task rather than
  // running it on its own thread.
  ASSERT_TRUE(eventually([&] {
    Monitor* monitor = lateToo->madeMonitor();
    return monitor != nullptr && queueLength(*monitor, &Monitor::waitSet) == 1;
  })) << "runOnMainThread did not post and wait";

  // The loop can now finish blocker, see stop, complete late and lateToo without running them, and
  // end.
  gate.open();
  ASSERT_TRUE(eventually([&] { return isDone(*late); })) << "the late task was never completed";
  ASSERT_TRUE(eventually([&] { return hasFinished(*exiter); })) << "requestExit is still blocked";
  join(*lateTooPoster);
  EXPECT_EQ(lateTooResult.load(), 0) << "a task completed without running is reported as not run";
  join(*loop_);
  EXPECT_FALSE(lateRan.load());
  EXPECT_EQ(late->count(), 1) << "the queue's reference was dropped";
  EXPECT_EQ(host->exitCode, 5);

  auto* afterEnd = new FunctionTask;
  // Once the loop has ended, postTask returns null and keeps no reference.
  EXPECT_EQ(host->postTask(afterEnd), nullptr);
  EXPECT_EQ(afterEnd->count(), 1);
  auto* secondExiter = new FunctionThread([this] { host->requestExit(6); });
  ASSERT_TRUE(secondExiter->start(false));
  ASSERT_TRUE(eventually([&] { return hasFinished(*secondExiter); })) << "requestExit after the end blocked";
  join(*secondExiter);
  EXPECT_FALSE(afterEnd->runOnMainThread()) << "the host takes no more tasks";

  join(*exiter);
  // Each object now holds only the test's reference.
  for (RefObject* object :
       std::initializer_list<RefObject*>{blocker, late, lateToo, lateTooPoster, afterEnd, exiter, secondExiter}) {
    object->dropRef();
  }
}

TEST_F(HostTest, RunOnMainThread) {
  auto* direct = new FunctionTask;
  // With no main thread recorded, the task runs on the calling thread.
  EXPECT_TRUE(direct->runOnMainThread()) << "no main thread yet: run here";
  EXPECT_EQ(direct->runnerId.load(), GetCurrentThreadId());

  startLoop();
  auto* posted = new FunctionTask;
  auto* nested = new FunctionTask;
  std::atomic<bool> nestedResult{false};
  // outer runs on the main thread, so its call runs nested there directly instead of posting it
  // and waiting on itself.
  auto* outer = new FunctionTask([&] { nestedResult = nested->runOnMainThread(); });
  EXPECT_TRUE(posted->runOnMainThread());
  EXPECT_EQ(posted->runnerId.load(), loopId());
  EXPECT_TRUE(outer->runOnMainThread());
  EXPECT_TRUE(nestedResult.load());
  EXPECT_EQ(nested->runnerId.load(), loopId()) << "run directly on the main thread itself";
  for (Task* task : {direct, posted, nested, outer}) task->dropRef();
}

TEST_F(HostTest, DestroyingTheHostCompletesQueuedTasks) {
  std::atomic<bool> ran{false};
  auto* task = new FunctionTask([&] { ran = true; });
  host->postTask(task);
  // Deleting the host completes the queued task without running it and drops the queue's
  // reference.
  delete host;
  host = nullptr;
  EXPECT_TRUE(isDone(*task));
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(task->count(), 1);
  task->dropRef();
}

TEST_F(HostTest, StartRunsTheEntryWithTheHostAndThenTheLoop) {
  static std::atomic<void*> entryArgument{nullptr};
  entryArgument = nullptr;
  auto entry = [](void* argument) -> int32_t {
    entryArgument = argument;
    return 0;
  };
  // True asks for no loop; the entry may run after start returns, hence the polling.
  EXPECT_EQ(host->start(entry, nullptr, true), 1);
  ASSERT_TRUE(eventually([] { return entryArgument.load() != nullptr; }));
  EXPECT_EQ(entryArgument.load(), host);
  EXPECT_EQ(mainThreadId.load(), 0u) << "no loop with the no-loop flag";

  host->requestExit(0);
  // stop is already set, so the loop run on this thread ends at once, after recording this thread
  // as main.
  EXPECT_EQ(host->start(nullptr, nullptr, false), 1) << "the loop ends at once on a stopped host";
  EXPECT_EQ(mainThreadId.load(), GetCurrentThreadId());
}

TEST_F(HostTest, InitRecordsTheProcessIdentity) {
  WCHAR current[1024];
  DWORD length = GetCurrentDirectoryW(1024, current);
  ASSERT_GT(length, 0u);
  std::u16string line = u"-x Main a";
  // Only the first 5 units, "-x Ma", are taken.
  ASSERT_TRUE(host->initDefault(WideView(line.data(), 5, false)));
  EXPECT_EQ(textOf(host->commandLine), u"-x Ma") << "the given length counts";
  EXPECT_EQ(host->mainModule, GetModuleHandleW(nullptr));
  EXPECT_EQ(host->resourceModule, nullptr);
  EXPECT_EQ(textOf(host->workingDirectory), std::u16string(current, length));
  EXPECT_EQ(textOf(host->programDirectory), executableDirectory());

  int instanceTag, previousTag;
  HMODULE executable = GetModuleHandleW(nullptr);
  // The resource module is the executable itself, so the working directory becomes the
  // executable's directory.
  ASSERT_TRUE(host->init(&instanceTag, &previousTag, WideView(u"b"), 1, executable, nullptr, 1));
  EXPECT_EQ(host->instance, &instanceTag);
  EXPECT_EQ(host->previousInstance, &previousTag);
  EXPECT_EQ(host->startupFlag, 1);
  EXPECT_EQ(textOf(host->commandLine), u"b");
  EXPECT_EQ(textOf(host->workingDirectory), executableDirectory()) << "with a resource module: its directory";
}

TEST_F(HostTest, DirectoriesThroughTheNarrowCalls) {
  WCHAR current[1024];
  DWORD length = GetCurrentDirectoryW(1024, current);
  // The seam makes the wide calls report not implemented, so the host falls back to the narrow
  // calls.
  win32::testSeams().wideNotImplemented = true;
  host->initDefault(WideView(u""));
  win32::testSeams().wideNotImplemented = false;
  EXPECT_EQ(textOf(host->workingDirectory), std::u16string(current, length));
  EXPECT_EQ(textOf(host->programDirectory), executableDirectory());
}

TEST_F(HostTest, ALongWorkingDirectoryIsReadWhole) {
  char pattern[] = "/tmp/ixo-host-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path root = pattern;
  std::filesystem::path deep = root;
  // Eight 40-character components add over 320 characters below the temporary root.
  for (int i = 0; i < 8; ++i) deep /= std::string(40, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(deep);
  host->initDefault(WideView(u""));
  // The working directory is restored before any check can fail and end the test early.
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(root);
  ASSERT_GT(deep.string().size(), 300u);
  EXPECT_EQ(textOf(host->workingDirectory), win32::toUtf16(deep.string()));
}

TEST_F(HostTest, ApplicationPathIsTheMainModulesWithoutAResourceModule) {
  TextBuffer path;
  EXPECT_FALSE(host->applicationPath(path, false)) << "no module recorded yet";
  host->initDefault(WideView(u""));
  ASSERT_TRUE(host->applicationPath(path, false));
  EXPECT_EQ(textOf(path), win32::toUtf16(std::filesystem::canonical("/proc/self/exe").string()));
  TextBuffer directory;
  ASSERT_TRUE(host->applicationPath(directory, true));
  EXPECT_EQ(textOf(directory), executableDirectory());
}

TEST_F(HostTest, ProgramFilesAreSoughtBesideTheMainModuleThenTheResourceModule) {
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch.path("resources"));
  // The same library is copied under two names, so one name exists only beside the resource
  // module.
  std::filesystem::copy_file(std::string(IXO_BUILD_DIR) + "/library_probe.dll", scratch.path("resources/probe.dll"));
  std::filesystem::copy_file(std::string(IXO_BUILD_DIR) + "/library_probe.dll",
                             scratch.path("resources/library_probe.dll"));
  HMODULE resources = LoadLibraryW(scratch.wide("resources/probe.dll").c_str());
  ASSERT_NE(resources, nullptr);
  auto found = [this](const char16_t* name) {
    NativeFile* file = host->findProgramFile(WideView(name));
    if (file == nullptr) return std::u16string(u"(none)");
    std::u16string path(file->path().text, file->path().length);
    file->dropRef();
    return path;
  };
  EXPECT_EQ(found(u"probe.dll"), u"(none)") << "no module recorded yet";
  host->init(nullptr, nullptr, WideView(u""), 0, resources, nullptr, 0);
  // A file of that name beside the main module (the executable) and beside
  // the resource module: the main module's wins; the resource module serves
  // only what the other lacks.
  std::u16string besideExecutable = executableDirectory() + u"/library_probe.dll";
  std::filesystem::copy_file(std::string(IXO_BUILD_DIR) + "/library_probe.dll", win32::toUtf8(besideExecutable),
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(found(u"library_probe.dll"), besideExecutable);
  // The copy beside the executable is removed so later runs do not find it.
  std::filesystem::remove(win32::toUtf8(besideExecutable));
  EXPECT_EQ(found(u"probe.dll"), scratch.wide("resources/probe.dll"));
  EXPECT_EQ(found(u"missing.zip"), u"(none)");
  // Without a resource module, a file found only beside it is no longer found.
  host->resourceModule = nullptr;
  EXPECT_EQ(found(u"probe.dll"), u"(none)");
  FreeLibrary(resources);
}

TEST(HostPaths, DirectoryOfAPath) {
  struct Case {
    std::u16string path;
    std::u16string directory;
  };
  const Case cases[] = {
      {u"/usr/lib/ixo/ixo", u"/usr/lib/ixo"},
      {u"C:\\Program Files\\ixo.exe", u"C:\\Program Files"},
      {u"a\\b/c", u"a"},  // the last backslash wins over a later slash
      {u"/ixo", u"/"},    // the separator is the first character
      {u"ixo", u"/"},     // no separator at all
      {u"", u"/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win32::toUtf8(c.path));
    TextBuffer out;
    out.appendWide(u">", 1);
    // The directory is appended after the ">" already in the buffer.
    appendDirectoryOf(WideView(c.path.data(), static_cast<int32_t>(c.path.size()), true), out);
    EXPECT_EQ(textOf(out), u">" + c.directory) << "appended";
  }
}

TEST(HostPaths, ModulePathOfAModuleWithoutAFileFails) {
  TextBuffer out;
  EXPECT_FALSE(getModulePathOrDirectory(nullptr, out, false));
  // The buffer stays empty when the module has no path.
  EXPECT_EQ(textOf(out), u"");
}

TEST_F(HostTest, ConsoleHostHasNoWindowServices) {
  bool unsupported = false;
  EXPECT_EQ(host->openClipboard(unsupported), nullptr);
  EXPECT_TRUE(unsupported);
  EXPECT_FALSE(host->anyWindowEventDue());
  bool existed = false;
  EXPECT_FALSE(host->runResident(true, &existed));
  EXPECT_FALSE(existed);
  EXPECT_FALSE(host->runResident(false, nullptr));
  EXPECT_FALSE(host->quitResident(true));
  EXPECT_FALSE(host->closeSplash());
  // Only checked to return without failing.
  host->closeAllWindows();
}

TEST(HostMessageBox, ShowsAnOwnerlessForegroundBox) {
  // The recorder answers IDNO to the first box.
  MessageBoxRecorder recorder({IDNO});
  int button = 0;
  EXPECT_TRUE(showMessageBox(WideView(u"Text"), WideView(u"Caption"), MB_YESNO, &button));
  EXPECT_EQ(button, IDNO);
  EXPECT_TRUE(showMessageBox(WideView(u"Again"), WideView(u"Caption"), MB_OK, nullptr));
  std::vector<win32::RecordedMessageBox> boxes = recorder.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Text");
  EXPECT_EQ(boxes[0].caption, u"Caption");
  // MB_SETFOREGROUND is added to the type the caller gave.
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_SETFOREGROUND);
}

}  // namespace ixo
