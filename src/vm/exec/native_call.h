// Blocking native calls. A native that may block (files, sockets,
// processes, serial ports, sound, printing, event waits, image decoding,
// library natives) must not stall the one OS thread that runs all green
// threads. It fills a pooled NativeCallHandler with its arguments and calls
// it. When the calling green thread can be suspended, the thread is parked
// (state kNativeParked) and the scheduler starts the call with
// startNativeCall: a NativeCallThread worker runs the blocking part on its
// own OS thread and then, under the VmLock, delivers the result words or an
// exception into the parked thread and makes it ready. Without a
// suspendable green thread (start-up, direct calls, callbacks) the handler
// runs inline on the calling thread and the result is returned at once.
//
// Locks, and what each guards:
// - the VmLock: the VmThread of the call (state, ready, registers, pending
//   native call), the handler's thread, error class and message while the
//   call is not on a worker, and everything the subclasses keep for
//   language objects. A worker holds no machine lock while it runs `work`;
//   it touches language objects only in `complete`, under the VmLock, so
//   `work` keeps its results in the handler.
// - the handler's `lock`: its interrupted flag and its worker link, which
//   the interrupting VmLock holder and the worker both touch.
// - a worker's `lock`: its job state and assigned handler; its event wakes
//   the worker when a job is assigned.
// - the workers lock (in native_call.cpp): the idle list, the worker queue
//   and the counts of busy, idle, started and running workers; its event
//   tells stopNativeCallWorkers that a worker ended.
// - the object pool's lock: the free handlers (platform/task.h).
// Order: the VmLock first; inside it the scheduler lock (waking), a
// handler's lock, or the workers lock and inside that a worker's lock;
// innermost the pool lock, the thread-table lock and the refcount lock.
// The handoff of a call to a worker goes through the worker's lock, which
// orders the native's filling of the handler before `work` reads it.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/lock.h"
#include "platform/ref_object.h"
#include "platform/task.h"
#include "platform/thread.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/threads/vm_thread.h"

namespace ixo {

inline constexpr ByteView kNoReturnValueMessage = classlib::name("NativeCallThread::No return value set.");
inline constexpr ByteView kUnimplementedExecuteMessage = classlib::name("Unimplemented NativeCallHandler::execute()");
inline constexpr ByteView kExecuteMustCompleteMessage =
    classlib::name("NativeCallHandler::execute() must return true in this thread.");
// A parked call that no worker can take: none could be started and none is
// busy to take it from the queue later, or the workers are being stopped.
inline constexpr ByteView kNoWorkerMessage = classlib::name("NativeCallThread::No worker thread could be started.");

// The pool id of every handler class; each is pooled under its own id.
enum NativeCallId : uint32_t {
  kStreamIoHandlerId = 0x10000001,
  kFileOpenHandlerId = 0x10000002,
  kProcessExecHandlerId = 0x10000003,
  kProcessWaitHandlerId = 0x10000004,
  kHostLookupHandlerId = 0x10000005,
  kSocketConnectHandlerId = 0x10000006,
  kServerSocketHandlerId = 0x10000007,
  kSocketOptionHandlerId = 0x10000008,
  kDatagramHandlerId = 0x10000009,
  kImageDecodeHandlerId = 0x1000000a,
  kSoundOpenHandlerId = 0x1000000b,
  kSoundDataHandlerId = 0x1000000c,
  kFileOperationHandlerId = 0x1000000d,
  kFileListHandlerId = 0x1000000e,
  kFileQueryHandlerId = 0x1000000f,
  kFileAttributesHandlerId = 0x10000010,
  kFileTimeHandlerId = 0x10000011,
  kPrintJobHandlerId = 0x10000012,
  kSerialHandlerId = 0x10000013,
  kSignalWaitHandlerId = 0x10000014,
  kPrinterDialogHandlerId = 0x10000015,
  kRapiHandlerId = 0x10000016,
  kRapiAuxHandlerId = 0x10000017,
  kClipboardHandlerId = 0x10000018,
  kNativeCallTestHandlerId = 0x12344321,
  kEventWaitHandlerId = 0x5e15a4e0,
  kDllNativeCallId = 0x0e91ca11,
};

// At most this many workers wait idle for the next call; one more ends.
constexpr int32_t kMaxIdleWorkers = 5;

class NativeCallThread;

// One blocking call. A native takes a handler of its class from the object
// pool (takeNativeCallHandler), fills in its arguments and calls `call`
// with the VmLock held. A handler serves one call at a time and goes back
// to the pool when the call has completed. Subclasses append their
// arguments and results and override `work` and `storeResult`; a handler
// that completes on the calling thread (or polls) clears runsOnWorker and
// overrides `execute`.
class NativeCallHandler : public RefObject {
 public:
  explicit NativeCallHandler(uint32_t poolId) { poolTypeKey = poolId; }

  // Writes the call's result into two words: the parked thread's result
  // words, or NativeResult::words when the call ran inline. A failure is
  // raised (vm/classes/pending_exception.h). The base raises
  // java/lang/VirtualMachineError "NativeCallThread::No return value set.".
  virtual void storeResult(uint32_t* words);
  // Ends the blocking wait of the worker that runs the call: the base
  // interrupts the worker's OS thread. Called with the VmLock held.
  virtual void cancel();
  // Starts the call for the thread (null inline) and answers true when it
  // has completed: the result is in resultWords or an exception is raised.
  // False when the call is still pending. The base delivers an error or
  // interrupt recorded already; otherwise it hands the call to a worker
  // when mayDefer is set and answers false. A handler that does not run on
  // a worker and does not override this gets
  // java/lang/VirtualMachineError "Unimplemented NativeCallHandler::execute()".
  virtual bool execute(VmThread* thread, bool mayDefer, uint32_t* resultWords);
  // The blocking part, on the worker (inline: on the calling thread). No
  // machine lock is held; failures are recorded with setError and its kin.
  virtual void work() {}
  // After the result was stored, with the VmLock held.
  virtual void completed() {}
  // Frees the handler of a call that the stopped machine abandoned on its
  // worker, touching nothing of the machine (its memory may be gone).
  virtual void discard() { dropRef(); }
  // Gives the handler back to the object pool. Subclasses drop what they
  // hold for the call first.
  virtual void recycle();

  // The entry of every blocking native, with the VmLock held after the
  // handler was filled. Parks the running green thread when it can
  // suspend and `synchronous` is clear, and answers 0: the native returns
  // that 0 and the interpreter yields; the result words arrive later.
  // Otherwise runs the call inline and answers NativeResult::words[0]
  // (the second word in NativeResult::words[1], a failure pending).
  uint32_t call(bool synchronous = false);
  // Delivers the result under the VmLock, on the worker or inline: into
  // the parked thread (made runnable and ready) or into NativeResult; then
  // parks the worker, calls `completed`, recycles the handler and wakes the
  // scheduler.
  void complete();
  // Marks the call interrupted and cancels it: its language thread was
  // interrupted, or the workers are being stopped. A call interrupted
  // before its worker starts `work` skips it; completion raises
  // java/lang/InterruptedException. VmLock held.
  void interrupt();

  // Records the exception to raise at completion: the class (an internal
  // name, a literal) and the UTF-16 message (a negative length means
  // NUL-terminated; null text: no message).
  void setError(const char* className, const WCHAR* message, int32_t length);
  // The same with a UTF-8 message.
  void setError(const char* className, ByteView message);
  // Records java/io/IOException with the record's text (no message when it
  // has none) and releases the record (which may be null).
  void setIOError(IoError* record);
  // The same for the calling OS thread's last error when no record is
  // given.
  void setLastIOError(IoError* record);
  // Raises the exception the call produced and answers true, or answers
  // false: a recorded error class (taken out of the handler); else, with a
  // thread, an interrupt: an interruptible handler first takes over the
  // thread's interrupted flag; an interrupted handler gives
  // java/lang/InterruptedException and its flag is cleared. VmLock held.
  bool takeException();

  // The parked thread, null while the call runs inline. VmLock.
  VmThread* thread = nullptr;
  // An interrupt of the language thread cancels the call. Set by the
  // native before `call`.
  bool interruptible = false;
  // The base `execute` hands the call to a worker; cleared by handlers with
  // an `execute` of their own.
  bool runsOnWorker = true;
  // Whether the machine's stop waits for the call while a worker runs it.
  // Cleared for calls that no cancel can end (a library's native): the
  // stop abandons their workers instead, and the call is discarded when it
  // returns.
  bool waitedForAtExit = true;
  // The stopping machine gave up such a call on its worker. VmLock.
  bool abandoned = false;
  // Guards `worker` and `interrupted`.
  EventLock lock;
  // The class to raise at completion (a literal), null for none, and its
  // UTF-8 message (only the NUL: none). Written by the native or `work`,
  // read at completion.
  const char* errorClass = nullptr;
  ByteTextBuffer message;

 private:
  friend class NativeCallThread;
  friend bool startNativeCall(VmThread* thread, bool mayDefer);

  // Parks the green thread on this call.
  void parkThread(VmThread* current);
  // Runs the call on the calling thread and leaves its result in
  // NativeResult::words.
  void runInline();
  // Clears what a previous use left before the call starts for `caller`.
  void prepare(VmThread* caller);
  // Passes the call to an idle or new worker, or queues it for a busy
  // one; false when no worker can take it.
  bool handToWorker();

  // The worker running the call, null otherwise. Guarded by `lock`.
  NativeCallThread* worker_ = nullptr;
  // The call was cancelled by an interrupt. Guarded by `lock`.
  bool interrupted_ = false;
};

// The handler of the class from the object pool, or a new one.
template <typename Handler>
Handler* takeNativeCallHandler() {
  if (RefObject* pooled = objectPool().take(Handler::kPoolId)) return static_cast<Handler*>(pooled);
  return new Handler;
}

// For a thread that parked a call (state kNativeParked; ready and selected
// are cleared): prepares the handler and executes it. When it completes at
// once, the handler is recycled, the thread's pending native call cleared
// (its pending call with count -1 stays, for the interpreter to take the
// result words), its state made kRunnable with a raised exception as its
// pending exception, and the thread made ready; answers true. Otherwise the
// call stays pending (on a worker: state kNativeRunning) and the answer is
// false. VmLock held.
bool startNativeCall(VmThread* thread, bool mayDefer);

// A worker: an OS thread (registered in the thread table) that runs the
// blocking part of one call after another.
class NativeCallThread : public NativeThread {
 public:
  enum Job : int32_t { kIdle = 0, kAssigned = 1, kExit = -1 };

  void run() override;
  // After a completed call, with the VmLock held: takes the next queued
  // call, or goes on the idle list, or ends when kMaxIdleWorkers wait idle
  // already (or the workers are being stopped).
  void park();
  // Gives the worker a job: a call, or kExit.
  void assign(NativeCallHandler* handler, Job next);

  // Guarded by `lock`; its event wakes the worker.
  EventLock lock;
  Job job = kIdle;
  NativeCallHandler* handler = nullptr;
  // Link of the idle list; guarded by the workers lock.
  NativeCallThread* idleLink = nullptr;

 private:
  // Waits for a job; the assigned call, or null for kExit.
  NativeCallHandler* nextCall();
  // Back from the work of a call that the stop does not wait for: answers
  // whether it still completes; an abandoned one is discarded instead.
  bool returnFromUnwaitedCall(NativeCallHandler* call);
};

// The workers' bookkeeping, for diagnostics and tests.
struct NativeCallWorkerCounts {
  // Workers waiting for a call, and calls waiting for a worker.
  int32_t idle = 0;
  int32_t queued = 0;
  // Workers running a call.
  int32_t busy = 0;
  // Worker threads started in all, and those whose loop has not ended.
  int32_t started = 0;
  int32_t running = 0;
};
NativeCallWorkerCounts nativeCallWorkerCounts();

// Ends the workers so the process can exit: interrupts the calls they run
// (each completes with its exception), completes queued calls with
// java/lang/VirtualMachineError, tells idle workers to end and waits at
// most timeoutMillis for every worker loop to end, except the workers of
// calls it does not wait for (waitedForAtExit cleared), which are
// abandoned; true when all others ended. A caller holding the VmLock lets
// it go meanwhile. Calls made afterwards start workers again.
bool stopNativeCallWorkers(int64_t timeoutMillis = 5000);

}  // namespace ixo
