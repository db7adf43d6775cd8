#include "vm/exec/native_call.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

#include "platform/string.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/exception_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_root_stack.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_lock.h"

namespace ixo {

namespace {

// How often stopping the workers interrupts the calls still running again.
constexpr int64_t kStopRetryMillis = 50;

// The workers' bookkeeping, guarded by `lock`. A queued call always has a
// busy worker (queued > 0 implies busy > 0): every busy worker parks after
// its call and takes the first queued one, so no queued call is left
// without a worker to take it.
struct Workers {
  EventLock lock;
  // Idle workers, linked through idleLink, newest first.
  NativeCallThread* idle = nullptr;
  int32_t idleCount = 0;
  // Calls waiting for a worker, linked through their pool link, oldest
  // first.
  NativeCallHandler* queueHead = nullptr;
  NativeCallHandler* queueTail = nullptr;
  int32_t queued = 0;
  int32_t busy = 0;
  int32_t started = 0;
  // Worker loops that have not ended; each end signals the lock's event.
  int32_t running = 0;
  // Of those, the workers in a call that the stop does not wait for, from
  // its start until they are back under the VmLock after its work.
  int32_t unwaited = 0;
  // Set while stopNativeCallWorkers runs: no worker starts or goes idle.
  bool stopping = false;
};

Workers& workers() {
  static Workers* instance = new Workers;
  return *instance;
}

// The next two require the workers lock.
void enqueue(Workers& pool, NativeCallHandler* call) {
  call->poolLink = nullptr;
  if (pool.queueTail != nullptr) {
    pool.queueTail->poolLink = call;
  } else {
    pool.queueHead = call;
  }
  pool.queueTail = call;
  ++pool.queued;
}

NativeCallHandler* dequeue(Workers& pool) {
  NativeCallHandler* call = pool.queueHead;
  if (call == nullptr) return nullptr;
  pool.queueHead = static_cast<NativeCallHandler*>(call->poolLink);
  if (pool.queueHead == nullptr) pool.queueTail = nullptr;
  call->poolLink = nullptr;
  --pool.queued;
  return call;
}

// An idle worker, else a newly started one, counted busy and with a
// reference for the caller; null when none is idle and none can start.
NativeCallThread* takeWorker() {
  Workers& pool = workers();
  {
    EventLockGuard guard(pool.lock);
    if (pool.stopping) return nullptr;
    if (NativeCallThread* worker = pool.idle) {
      pool.idle = worker->idleLink;
      worker->idleLink = nullptr;
      --pool.idleCount;
      ++pool.busy;
      worker->addRef();
      return worker;
    }
    // Counted before it starts, so a queued call never sees no busy worker
    // while this one is about to take calls.
    ++pool.busy;
    ++pool.running;
  }
  auto* worker = new NativeCallThread;
  if (worker->start(false)) {
    EventLockGuard guard(pool.lock);
    ++pool.started;
    return worker;
  }
  worker->dropRef();
  EventLockGuard guard(pool.lock);
  --pool.busy;
  --pool.running;
  return nullptr;
}

ByteView viewOf(const std::string& text) { return ByteView(text.data(), static_cast<int32_t>(text.size()), false); }

bool isAscii(ByteView text) {
  for (int32_t i = 0; i < text.length; ++i) {
    if (static_cast<uint8_t>(text.text[i]) >= 0x80) return false;
  }
  return true;
}

// Raises the class with the UTF-8 message (null text: none). A raise widens
// bytes one by one, so a message beyond ASCII gets a String of its decoded
// characters instead.
void raiseWithUtf8Message(ByteView className, ByteView message) {
  raisePending(className, message);
  if (heap().pendingException == 0 || isAscii(message)) return;
  String decoded(message.text, message.length, true);
  WideView wide = decoded.wideView();
  // The pending exception is a collection root while the String is made;
  // a failure leaves the allocator's OutOfMemoryError pending instead.
  uint32_t text = newString(wide.length, nullptr, wide.text);
  if (text == 0) return;
  if (uint32_t* field = throwableField(heap().pendingException, kThrowableMessageField)) *field = text;
}

// The pending exception of whoever let the VmLock go to a completing call,
// set aside while the call raises for its own thread and made pending
// again afterwards. The object is held (a collection root) meanwhile.
class SetAsidePending {
 public:
  SetAsidePending() : pending_(exceptionPending()) {
    if (!pending_) return;
    failure_ = pendingFailure();
    handle_ = heap().pendingException;
    if (handle_ != 0) holdObject(handle_);
    clearPendingException();
  }
  ~SetAsidePending() {
    if (!pending_) return;
    if (handle_ == 0) {
      raisePending(viewOf(failure_.className), viewOf(failure_.message));
      return;
    }
    raiseObject(handle_, viewOf(failure_.message));
    releaseHeldObject(handle_);
  }
  SetAsidePending(const SetAsidePending&) = delete;
  SetAsidePending& operator=(const SetAsidePending&) = delete;

 private:
  bool pending_;
  PendingFailure failure_;
  uint32_t handle_ = 0;
};

// Runs `step` for the parked thread, as if it ran: its word stack, with
// the native it parked in on top, is the one that stack traces walk, so an
// exception made meanwhile carries the thread's frames. What the step raised becomes the thread's pending
// exception (a raise that made no object, before the heap exists, has
// nothing to hand over). Answers the step's answer.
template <typename Step>
bool runForThread(VmThread* thread, Step step) {
  SetAsidePending aside;
  InterpreterState& state = interpreterState();
  WordStack* active = std::exchange(state.active, &thread->registers.stack);
  const uint8_t* pc = std::exchange(state.currentPc, nullptr);
  bool answer;
  {
    ParkedNativeFrame frame(thread);
    answer = step();
  }
  state.active = active;
  state.currentPc = pc;
  if (exceptionPending()) {
    thread->registers.pendingException = heap().pendingException;
    thread->registers.exceptionInHand = 0;
    clearPendingException();
  }
  return answer;
}

}  // namespace

// --- The handler ---

void NativeCallHandler::storeResult(uint32_t*) { raisePending(kVirtualMachineError, kNoReturnValueMessage); }

void NativeCallHandler::cancel() {
  EventLockGuard guard(lock);
  if (worker_ != nullptr) worker_->interrupt();
}

bool NativeCallHandler::execute(VmThread* caller, bool mayDefer, uint32_t*) {
  if (takeException()) return true;
  if (!runsOnWorker) {
    raisePending(kVirtualMachineError, kUnimplementedExecuteMessage);
    return true;
  }
  if (!mayDefer || caller == nullptr) return false;
  if (handToWorker()) return false;
  // No worker will ever take the call: it fails now instead of leaving its
  // thread parked for good.
  raisePending(kVirtualMachineError, kNoWorkerMessage);
  return true;
}

void NativeCallHandler::recycle() { objectPool().put(this); }

uint32_t NativeCallHandler::call(bool synchronous) {
  VmThread* current = threadContexts().running;
  if (current != nullptr && current->canSuspend && !synchronous) {
    parkThread(current);
    return 0;
  }
  runInline();
  return NativeResult::words[0];
}

void NativeCallHandler::parkThread(VmThread* current) {
  current->registers.pendingMethod = const_cast<MethodRecord*>(interpreterState().currentMethod);
  current->registers.pendingCount = -1;
  current->pendingNativeCall = this;
  current->state = ThreadState::kNativeParked;
}

void NativeCallHandler::runInline() {
  prepare(nullptr);
  if (runsOnWorker) {
    work();
    complete();
    return;
  }
  if (!execute(nullptr, true, NativeResult::words)) raisePending(kVirtualMachineError, kExecuteMustCompleteMessage);
  completed();
  recycle();
}

void NativeCallHandler::prepare(VmThread* caller) {
  thread = caller;
  errorClass = nullptr;
  message.reset(0);
  EventLockGuard guard(lock);
  interrupted_ = false;
  worker_ = nullptr;
}

bool NativeCallHandler::handToWorker() {
  thread->state = ThreadState::kNativeRunning;
  if (NativeCallThread* worker = takeWorker()) {
    worker->assign(this, NativeCallThread::kAssigned);
    worker->dropRef();
    return true;
  }
  Workers& pool = workers();
  EventLockGuard guard(pool.lock);
  if (pool.busy == 0 || pool.stopping) return false;
  enqueue(pool, this);
  return true;
}

void NativeCallHandler::complete() {
  VmLockGuard vm;
  VmThread* caller = thread;
  if (caller != nullptr) {
    caller->state = ThreadState::kRunnable;
    makeReady(caller);
    caller->registers.resultWords[0] = caller->registers.resultWords[1] = 0;
    runForThread(caller, [&] {
      if (!takeException()) storeResult(caller->registers.resultWords);
      return true;
    });
  } else if (!takeException()) {
    storeResult(NativeResult::words);
  }
  NativeCallThread* runner;
  {
    EventLockGuard guard(lock);
    runner = std::exchange(worker_, nullptr);
  }
  if (runner != nullptr) runner->park();
  if (caller != nullptr) caller->pendingNativeCall = nullptr;
  completed();
  recycle();
  wakeScheduler();
}

void NativeCallHandler::interrupt() {
  {
    EventLockGuard guard(lock);
    interrupted_ = true;
  }
  cancel();
}

void NativeCallHandler::setError(const char* className, const WCHAR* text, int32_t length) {
  errorClass = className;
  message.reset(0);
  message.appendWideAsUtf8(text, length);
}

void NativeCallHandler::setError(const char* className, ByteView text) {
  errorClass = className;
  message.reset(0);
  message.append(text.text, text.length);
}

void NativeCallHandler::setIOError(IoError* record) {
  String* text = record != nullptr ? record->message : nullptr;
  WideView wide = text != nullptr ? text->wideView() : WideView();
  setError(kIOException.text, wide.text, wide.length);
  dropRefOf(record);
}

void NativeCallHandler::setLastIOError(IoError* record) {
  if (record == nullptr) {
    DWORD code = GetLastError();
    record = new IoError(systemErrorText(code, nullptr, 0));
    record->code = static_cast<int32_t>(code);
  }
  setIOError(record);
}

bool NativeCallHandler::takeException() {
  if (errorClass != nullptr) {
    ByteView text = message.length > 1 ? message.view() : ByteView();
    raiseWithUtf8Message(ByteView(std::exchange(errorClass, nullptr)), text);
    message.reset(0);
    return true;
  }
  if (thread == nullptr) return false;
  bool wasInterrupted;
  {
    EventLockGuard guard(lock);
    if (interruptible && thread->interrupted) {
      thread->interrupted = false;
      interrupted_ = true;
    }
    wasInterrupted = std::exchange(interrupted_, false);
  }
  if (!wasInterrupted) return false;
  raisePending(kInterruptedException, ByteView());
  return true;
}

bool startNativeCall(VmThread* thread, bool mayDefer) {
  NativeCallHandler* handler = thread->pendingNativeCall;
  assert(thread->state == ThreadState::kNativeParked && handler != nullptr && "only a parked call starts");
  thread->ready = false;
  thread->selected = false;
  handler->prepare(thread);
  thread->registers.resultWords[0] = thread->registers.resultWords[1] = 0;
  bool done = runForThread(thread, [&] { return handler->execute(thread, mayDefer, thread->registers.resultWords); });
  if (!done) return false;
  handler->recycle();
  thread->pendingNativeCall = nullptr;
  thread->state = ThreadState::kRunnable;
  makeReady(thread);
  return true;
}

// --- The workers ---

void NativeCallThread::run() {
  while (NativeCallHandler* call = nextCall()) {
    // An interrupt meant for the previous call must not end this one's
    // waits.
    NativeThread::interrupted();
    bool skip;
    {
      EventLockGuard guard(call->lock);
      call->worker_ = this;
      skip = call->interrupted_;
    }
    bool unwaited = !call->waitedForAtExit;
    if (unwaited) {
      EventLockGuard guard(workers().lock);
      ++workers().unwaited;
    }
    if (!skip) call->work();
    if (unwaited && !returnFromUnwaitedCall(call)) break;
    call->complete();
  }
  Workers& pool = workers();
  EventLockGuard guard(pool.lock);
  --pool.running;
  pool.lock.signal();
}

bool NativeCallThread::returnFromUnwaitedCall(NativeCallHandler* call) {
  // The VmLock orders this against the stop's abandoning: either the stop
  // sees this worker back and waits for it, or this worker sees the call
  // abandoned.
  VmLockGuard vm;
  {
    Workers& pool = workers();
    EventLockGuard guard(pool.lock);
    --pool.unwaited;
    pool.lock.signal();
  }
  if (!call->abandoned) return true;
  call->discard();
  return false;
}

NativeCallHandler* NativeCallThread::nextCall() {
  EventLockGuard guard(lock);
  while (job == kIdle) lock.wait(-1);
  return job == kExit ? nullptr : handler;
}

void NativeCallThread::assign(NativeCallHandler* call, Job next) {
  EventLockGuard guard(lock);
  handler = call;
  job = next;
  lock.signal();
}

void NativeCallThread::park() {
  Workers& pool = workers();
  EventLockGuard guard(pool.lock);
  if (NativeCallHandler* next = dequeue(pool)) return assign(next, kAssigned);
  --pool.busy;
  if (pool.stopping || pool.idleCount >= kMaxIdleWorkers) return assign(nullptr, kExit);
  assign(nullptr, kIdle);
  idleLink = pool.idle;
  pool.idle = this;
  ++pool.idleCount;
}

NativeCallWorkerCounts nativeCallWorkerCounts() {
  Workers& pool = workers();
  EventLockGuard guard(pool.lock);
  return NativeCallWorkerCounts{pool.idleCount, pool.queued, pool.busy, pool.started, pool.running};
}

namespace {

// The next four run with the VmLock held, while the workers stop.
void interruptWorkerCalls() {
  for (VmThread* thread = threadContexts().head; thread != nullptr; thread = thread->next) {
    if (thread->state == ThreadState::kNativeRunning && thread->pendingNativeCall != nullptr) {
      thread->pendingNativeCall->interrupt();
    }
  }
}

void failQueuedCalls() {
  Workers& pool = workers();
  for (;;) {
    NativeCallHandler* call;
    {
      EventLockGuard guard(pool.lock);
      call = dequeue(pool);
    }
    if (call == nullptr) return;
    call->setError(kVirtualMachineError.text, kNoWorkerMessage);
    call->complete();
  }
}

void endIdleWorkers() {
  Workers& pool = workers();
  EventLockGuard guard(pool.lock);
  while (NativeCallThread* worker = pool.idle) {
    pool.idle = worker->idleLink;
    worker->idleLink = nullptr;
    --pool.idleCount;
    worker->assign(nullptr, NativeCallThread::kExit);
  }
}

// When every worker still running is in a call that the stop does not
// wait for, marks those calls abandoned and answers true.
bool abandonUnwaitedCalls() {
  {
    Workers& pool = workers();
    EventLockGuard guard(pool.lock);
    if (pool.running > pool.unwaited) return false;
  }
  for (VmThread* thread = threadContexts().head; thread != nullptr; thread = thread->next) {
    NativeCallHandler* call = thread->pendingNativeCall;
    if (thread->state == ThreadState::kNativeRunning && call != nullptr && !call->waitedForAtExit) {
      call->abandoned = true;
    }
  }
  return true;
}

// Waits for the workers to end, but for those in calls it abandons. A
// worker interrupted just before it entered its blocking read missed the
// cancel, so the calls still running are interrupted again at every step
// of the wait. VmLock not held.
bool waitForWorkersToEnd(int64_t timeoutMillis) {
  Workers& pool = workers();
  Deadline deadline(timeoutMillis);
  for (;;) {
    {
      EventLockGuard guard(pool.lock);
      Deadline step(kStopRetryMillis);
      while (pool.running > pool.unwaited) {
        int64_t left = deadline.remaining();
        if (left == 0) return false;
        int64_t stepLeft = step.remaining();
        if (stepLeft == 0) break;
        pool.lock.wait(left < 0 ? stepLeft : std::min(left, stepLeft));
      }
    }
    VmLockGuard vm;
    if (abandonUnwaitedCalls()) return true;
    interruptWorkerCalls();
  }
}

}  // namespace

bool stopNativeCallWorkers(int64_t timeoutMillis) {
  Workers& pool = workers();
  {
    VmLockGuard vm;
    {
      EventLockGuard guard(pool.lock);
      pool.stopping = true;
    }
    failQueuedCalls();
    interruptWorkerCalls();
    endIdleWorkers();
  }
  // Interrupted workers complete their calls under the VmLock.
  int32_t held = vmLock().releaseAll();
  bool ended = waitForWorkersToEnd(timeoutMillis);
  if (held > 0) vmLock().reenter(held);
  EventLockGuard guard(pool.lock);
  pool.stopping = false;
  return ended;
}

}  // namespace ixo
