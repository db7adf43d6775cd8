#include "natives/process_natives.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/child_process.h"
#include "platform/file_stream.h"
#include "vm/base/exception_names.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {

namespace {

constexpr ByteView kStillRunning = classlib::name("Process still running.");
constexpr ByteView kNoPeerId = classlib::name("No room for another process.");

// The body of a live array of the type code, else null.
uint32_t* arrayOfType(uint32_t handle, uint32_t typeCode) {
  uint32_t* body = checkedObjectBody(handle);
  return body != nullptr && isArrayBody(body) && arrayHeader(body)->typeCode == typeCode ? body : nullptr;
}

// Each element of a String[] as a new platform String, a null element (or
// one that is no String) as null; false when the vector cannot grow.
bool copyStringArray(uint32_t array, RefVector& out) {
  uint32_t* body = arrayOfType(array, kTypeObject);
  int32_t n = body == nullptr ? 0 : arrayHeader(body)->length;
  for (int32_t i = 0; i < n; ++i) {
    // Making a platform String does not allocate in the language heap, so
    // the body stays where it is.
    String* element = javaStringToString(arrayElements<uint32_t>(body)[i]);
    if (!out.add(element)) {
      dropRefOf(element);
      return false;
    }
  }
  return true;
}

// Starts a child. The streams and the process stay the handler's until the
// result takes them; whatever no result took is closed and released when
// the call completes.
class ProcessExecHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kProcessExecHandlerId;
  ProcessExecHandler() : NativeCallHandler(kPoolId) {}

  void work() override;
  void storeResult(uint32_t* words) override;
  void completed() override { releaseResults(); }
  void recycle() override {
    command.reset();
    environment.reset();
    directory.reset(0);
    NativeCallHandler::recycle();
  }

  std::unique_ptr<RefVector> command;
  // Null when no environment was given: the child inherits the parent's.
  std::unique_ptr<RefVector> environment;
  ProcessPlatformRecord platformRecord{};
  JavaStringText directory;
  // In the order of ProcessExecSlot; the process last.
  RefObject* results[kExecSlots] = {};

 private:
  // Wraps the pipe end of the child's stream in a FileStream; a missing
  // end or a failed wrap leaves the slot null and records why in the
  // process, and a failed wrap closes the end, so the child never blocks
  // on a pipe nobody reads.
  void wrapPipe(ChildProcess& child, int32_t pipe, const char* mode, int32_t slot);
  void releaseResults();
};

void ProcessExecHandler::work() {
  ExecRequest request;
  request.arguments = command.get();
  request.environment = environment.get();
  request.platformRecord = &platformRecord;
  String* where = directory.length > 1 ? new String(directory.text(), directory.length - 1) : nullptr;
  request.directory = where;
  IoError* error = nullptr;
  ChildProcess* child = execProcess(request, error);
  dropRefOf(where);
  if (child == nullptr) {
    if (error != nullptr && error->message != nullptr) return setIOError(error);
    dropRefOf(error);
    ByteTextBuffer text;
    text.append("Cannot exec: ", 13);
    String* program = command->length > 0 ? static_cast<String*>(command->items()[0]) : nullptr;
    if (program != nullptr) text.appendWideAsUtf8(program->wideView().text, program->wideView().length);
    return setError(kIOException.text, text.view());
  }
  results[kExecProcess] = child;
  wrapPipe(*child, 1, "r", kExecOutputStream);
  wrapPipe(*child, 0, "w", kExecInputStream);
  wrapPipe(*child, 2, "r", kExecErrorStream);
}

void ProcessExecHandler::wrapPipe(ChildProcess& child, int32_t pipe, const char* mode, int32_t slot) {
  HANDLE end = child.pipeHandle(pipe);
  FileStream* stream = nullptr;
  if (end != nullptr && end != INVALID_HANDLE_VALUE) {
    IoError* error = nullptr;
    stream = wrapFileHandle(end, mode, error);
    dropRefOf(error);
    if (stream == nullptr) CloseHandle(end);
  }
  if (stream == nullptr) {
    EventLockGuard guard(child.ended.eventLock);
    child.error.setText(u"No stream connection available.", -1);
  }
  results[slot] = stream;
}

void ProcessExecHandler::storeResult(uint32_t* words) {
  words[0] = words[1] = 0;
  uint32_t array = newArray(kTypeInt, kExecSlots);
  // Without the array the results stay here, and completed releases them.
  if (array == 0) return;
  uint32_t ids[kExecSlots] = {};
  for (int32_t slot = 0; slot < kExecSlots; ++slot) {
    if (results[slot] == nullptr) continue;
    ids[slot] = peerTable().add(results[slot], slot == kExecProcess ? PeerKind::kProcess : PeerKind::kStream);
    if (ids[slot] == 0) {
      // The table is full: what was entered goes again, and completed
      // releases the rest.
      for (int32_t entered = 0; entered < slot; ++entered) {
        if (ids[entered] != 0) peerTable().release(ids[entered], entered == kExecProcess ? PeerKind::kProcess : PeerKind::kStream);
      }
      return raisePending(kIOException, kNoPeerId);
    }
    results[slot] = nullptr;
  }
  std::memcpy(arrayElements<uint32_t>(objectBody(array)), ids, sizeof ids);
  words[0] = array;
}

void ProcessExecHandler::releaseResults() {
  for (RefObject*& result : results) {
    if (result == nullptr) continue;
    if (auto* stream = dynamic_cast<Stream*>(result)) stream->closeOnce();
    result->dropRef();
    result = nullptr;
  }
}

class ProcessWaitHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kProcessWaitHandlerId;
  ProcessWaitHandler() : NativeCallHandler(kPoolId) { interruptible = true; }

  // An interrupt (of the language thread, or of a stopping machine) wakes
  // the wait through the worker's interrupt; the child runs on.
  void work() override {
    bool interrupted = false;
    process->waitFor(-1, code, interrupted);
  }

  void storeResult(uint32_t* words) override {
    words[0] = static_cast<uint32_t>(code);
    words[1] = 0;
  }

  void recycle() override {
    dropRefOf(process);
    process = nullptr;
    code = 0;
    NativeCallHandler::recycle();
  }

  ChildProcess* process = nullptr;
  int32_t code = 0;
};

constexpr std::array<NativeMethodEntry, 5> kRows = {{
    {0xcb9d2259, nativeProcessExec, "([Ljava/lang/String;[Ljava/lang/String;Ljava/lang/Object;Ljava/lang/String;)[I",
     kInstanceNative},
    {0xcb9df30b, nativeProcessWaitFor, "(I)I", kInstanceNative},
    {0xcb9d144c, nativeProcessExitValue, "()I", kInstanceNative},
    {0xcb9dec4a, nativeProcessDestroy, "()V", kInstanceNative},
    {0x061f82a7, nativeAlwaysUnsatisfiedLink, "()V", kStaticNative},
}};

}  // namespace

NativeRows processNatives() { return kRows; }

void readProcessPlatformRecord(uint32_t object, ProcessPlatformRecord& record) {
  std::fill(std::begin(record.values), std::end(record.values), 0);
  // Field 1 is read as a word; only a live int array there is taken.
  uint32_t* body = arrayOfType(ObjectRef(object).peerId(), kTypeInt);
  if (body == nullptr) return;
  auto n = static_cast<size_t>(std::min<int32_t>(arrayHeader(body)->length, std::size(record.values)));
  std::memcpy(record.values, arrayElements<int32_t>(body), n * sizeof(int32_t));
}

uint32_t nativeProcessExec(uint32_t* args) {
  auto* handler = takeNativeCallHandler<ProcessExecHandler>();
  handler->command = std::make_unique<RefVector>();
  bool copied = copyStringArray(args[1], *handler->command);
  if (args[2] != 0) {
    handler->environment = std::make_unique<RefVector>();
    copied = copied && copyStringArray(args[2], *handler->environment);
  }
  if (!copied) {
    handler->recycle();
    return raisePending(kOutOfMemoryError, ByteView()), 0;
  }
  readProcessPlatformRecord(args[3], handler->platformRecord);
  handler->directory.set(args[4]);
  return handler->call();
}

uint32_t nativeProcessWaitFor(uint32_t* args) {
  auto* process = static_cast<ChildProcess*>(peerTable().acquire(args[1], PeerKind::kProcess));
  if (process == nullptr) return 0;
  auto* handler = takeNativeCallHandler<ProcessWaitHandler>();
  handler->process = process;
  return handler->call();
}

uint32_t nativeProcessExitValue(uint32_t* args) {
  auto* process = ObjectRef(args[0]).peerAs<ChildProcess>(PeerKind::kProcess);
  if (process == nullptr) return 0;
  int32_t code = 0;
  if (!process->exitStatus(code)) return raisePending(kIllegalThreadStateException, kStillRunning), 0;
  return static_cast<uint32_t>(code);
}

uint32_t nativeProcessDestroy(uint32_t* args) {
  if (auto* process = ObjectRef(args[0]).peerAs<ChildProcess>(PeerKind::kProcess)) process->kill();
  return 0;
}

uint32_t nativeAlwaysUnsatisfiedLink(uint32_t*) {
  raisePending(kUnsatisfiedLinkError, ByteView());
  return 0;
}

}  // namespace ixo
