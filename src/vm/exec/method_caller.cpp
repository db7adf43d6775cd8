#include "vm/exec/method_caller.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/monitor.h"
#include "platform/thread.h"
#include "vm/base/class_library.h"
#include "vm/base/memory_state.h"
#include "vm/base/word_orders.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/exec/recycle_cache.h"
#include "vm/exec/reflected_call.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/exception_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/object_tables.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_lock.h"

namespace ixo {

namespace {

constexpr ByteView kMethodNotFoundPrefix = classlib::name("Method not found: ");
constexpr ByteView kWrapperArrayDescriptor = classlib::name("Lixo/sys/Wrapper;");
constexpr const WCHAR* kMachineStoppedText = u"The virtual machine has stopped.";

// Fields of ixo/nativeaccess/VmMethodCall, by position.
constexpr uint32_t kCallCompletion = 1;
constexpr uint32_t kCallResult = 2;
constexpr uint32_t kCallException = 3;
constexpr uint32_t kCallClass = 6;
constexpr uint32_t kCallReceiver = 9;
constexpr uint32_t kCallArguments = 10;
constexpr uint32_t kCallTarget = 11;

// Fields of ixo/sys/Wrapper, by position: the type letter, the object, a
// 64-bit integer (two words) and a double (two words).
constexpr uint32_t kWrapperType = 1;
constexpr uint32_t kWrapperObject = 2;
constexpr uint32_t kWrapperLong = 3;
constexpr uint32_t kWrapperDouble = 5;
constexpr uint32_t kWrapperFields = 6;

// A call under way, named by the id in its VmMethodCall's field 1. It
// lives on the waiting thread's stack; the table of calls under way points
// to it while the thread waits.
struct Completion {
  uint32_t id = 0;
  // Its flag is set when the call has ended, or was abandoned.
  Monitor done;
  // Set (under the VmLock) when the machine stopped while the call was
  // under way: the language side will never finish it, and the heap may be
  // gone by the time the waiter holds the VmLock again.
  bool stopped = false;
};

// What callIntoVm keeps between calls.
struct MethodCallState {
  // ixo/nativeaccess/VmMethodCall and its execute(Z)V, ixo/sys/Wrapper and
  // ixo/reflect/Method, looked up once.
  bool looked = false;
  ClassRecord* callClass = nullptr;
  MethodRecord* execute = nullptr;
  ClassRecord* wrapperClass = nullptr;
  ClassRecord* methodClass = nullptr;
  // The call cache: (the class's Class object, the method's MetaRef) to
  // the target, a Method object of the method record. The table keeps the
  // targets alive and forgets the entries of a class whose Class object
  // dies.
  HandleKeyedTable* targets = nullptr;
  // Calls under way; ids are positive and not reused while in use.
  std::vector<Completion*> completions;
  uint32_t lastId = 0;
  // Set when the machine stops: every later call fails at once.
  bool stopped = false;
};

// Never destroyed: a thread of a native library woken by the machine's stop
// may reach it while the process's exit handlers run.
MethodCallState& methodCallState() {
  static MethodCallState* state = new MethodCallState;
  return *state;
}

// The body of an ixo/sys/Wrapper; null for anything else.
uint32_t* wrapperBody(uint32_t handle) {
  ClassRecord* wrapperClass = methodCallState().wrapperClass;
  if (wrapperClass == nullptr || wrapperClass->instanceSlotCount < kWrapperFields) return nullptr;
  return ObjectRef(handle).classOf() == wrapperClass ? objectBody(handle) : nullptr;
}

// Whether the handle is an array of exactly n ixo/sys/Wrapper elements: a
// reflected call takes exactly its method's arguments.
bool isWrapperArray(uint32_t handle, int32_t n) {
  if (!isLiveHandle(handle)) return false;
  ObjectType type = objectTypeOf(handle);
  return type.arrayTypeCode == kTypeObject && type.elementClass == methodCallState().wrapperClass &&
         ArrayRange(handle).length() == n;
}

// ---- Completion ids ----

// Gives the completion a fresh id and enters it in the table.
void addCompletion(Completion& completion) {
  MethodCallState& state = methodCallState();
  uint32_t id = state.lastId;
  bool used = true;
  while (used) {
    id = (id + 1) & 0x7FFFFFFF;
    used = id == 0;
    for (const Completion* other : state.completions) used = used || other->id == id;
  }
  state.lastId = id;
  completion.id = id;
  state.completions.push_back(&completion);
}

// Takes the completion out of the table; nothing when the table was
// emptied meanwhile (the machine's memory was released).
void removeCompletion(const Completion& completion) {
  std::vector<Completion*>& completions = methodCallState().completions;
  auto at = std::find(completions.begin(), completions.end(), &completion);
  if (at != completions.end()) completions.erase(at);
}

Completion* findCompletion(uint32_t id) {
  for (Completion* completion : methodCallState().completions) {
    if (completion->id == id) return completion;
  }
  return nullptr;
}

// ---- Descriptors ----

// The parameter letters of a method descriptor ('[' stands for any array)
// and its return letter ('[' counted as 'L'); false when it does not read
// as a method descriptor.
bool parseDescriptor(ByteView descriptor, std::string& parameters, char& returnLetter) {
  parameters.clear();
  const char* text = descriptor.text;
  int32_t length = descriptor.length;
  if (length < 3 || text[0] != '(') return false;
  int32_t at = 1;
  while (at < length && text[at] != ')') {
    char letter = text[at];
    while (at < length && text[at] == '[') ++at;
    if (at >= length) return false;
    if (text[at] == 'L') {
      while (at < length && text[at] != ';') ++at;
      if (at >= length) return false;
    }
    parameters.push_back(letter);
    ++at;
  }
  if (at + 1 >= length) return false;
  returnLetter = text[at + 1] == '[' ? 'L' : text[at + 1];
  return true;
}

// ---- Wrappers ----

// Sets the wrapper to the parameter's value from its argument words (one,
// or two for 'J' and 'D'); a float is widened to double with type 'F'.
void setWrapper(uint32_t wrapper, char letter, const uint32_t* words) {
  uint32_t* body = wrapperBody(wrapper);
  if (body == nullptr) return;
  std::memset(body + kWrapperType, 0, sizeof(uint32_t) * kWrapperFields);
  switch (letter) {
    case 'L':
    case '[':
      body[kWrapperType] = 'L';
      body[kWrapperObject] = words[0];
      return;
    case 'J':
      body[kWrapperType] = 'J';
      splitWords(joinWords(words, wordOrders().longWord), wordOrders().longWord, body + kWrapperLong);
      return;
    case 'D':
      body[kWrapperType] = 'D';
      splitWords(joinWords(words, wordOrders().doubleWord), wordOrders().doubleWord, body + kWrapperDouble);
      return;
    case 'F':
      body[kWrapperType] = 'F';
      splitWords(std::bit_cast<uint64_t>(double{std::bit_cast<float>(words[0])}), wordOrders().doubleWord,
                 body + kWrapperDouble);
      return;
    default:
      body[kWrapperType] = static_cast<uint8_t>(letter);
      splitWords(static_cast<uint64_t>(int64_t{static_cast<int32_t>(words[0])}), wordOrders().longWord, body + kWrapperLong);
  }
}

bool isOneOf(uint32_t letter, const char* letters) { return letter != 0 && std::strchr(letters, static_cast<int>(letter)); }

// The result words from the result wrapper by the method's return letter.
void takeResult(uint32_t wrapper, char returnLetter, uint32_t* result) {
  result[0] = result[1] = 0;
  const uint32_t* body = wrapperBody(wrapper);
  if (body == nullptr) return;
  uint32_t type = body[kWrapperType];
  int64_t integer = static_cast<int64_t>(joinWords(body + kWrapperLong, wordOrders().longWord));
  double real = isOneOf(type, "FD") ? std::bit_cast<double>(joinWords(body + kWrapperDouble, wordOrders().doubleWord)) : 0.0;
  switch (returnLetter) {
    case 'J':
      splitWords(isOneOf(type, "JISBC") ? static_cast<uint64_t>(integer) : 0, wordOrders().longWord, result);
      return;
    case 'D':
      splitWords(std::bit_cast<uint64_t>(real), wordOrders().doubleWord, result);
      return;
    case 'F':
      result[0] = std::bit_cast<uint32_t>(static_cast<float>(real));
      return;
    case 'L':
      result[0] = type == 'L' ? body[kWrapperObject] : 0;
      return;
    case 'Z':
      // The boolean's value: false stays 0.
      result[0] = type == 'Z' && integer != 0 ? 1 : 0;
      return;
    default:
      result[0] = isOneOf(type, "ISBC") ? static_cast<uint32_t>(integer) : 0;
  }
}

// ---- The language side's call object ----

// Finds VmMethodCall, its execute(Z)V, ixo/sys/Wrapper and
// ixo/reflect/Method once; false when one is missing (nothing stays
// pending).
bool findCallClasses() {
  MethodCallState& state = methodCallState();
  if (!state.looked) {
    state.looked = true;
    bool pending = exceptionPending();
    state.callClass = findClass(classlib::kVmMethodCall, 0);
    state.wrapperClass = findClass(classlib::kWrapper, 0);
    state.methodClass = findClass(classlib::kReflectMethod, 0);
    if (state.callClass != nullptr) {
      state.execute = const_cast<MethodRecord*>(
          findMethod(state.callClass, classlib::kExecute, classlib::kExecuteDescriptor, nullptr));
    }
    if (!pending) clearPendingException();
  }
  return state.callClass != nullptr && state.callClass->instanceSlotCount >= kCallTarget &&
         state.execute != nullptr && state.wrapperClass != nullptr && state.methodClass != nullptr &&
         state.methodClass->instanceSlotCount >= kMethodObjectFields;
}

HandleKeyedTable& callTargets() {
  MethodCallState& state = methodCallState();
  if (state.targets == nullptr) state.targets = new HandleKeyedTable;
  return *state.targets;
}

// The target of calls of the method: a Method object of its record that a
// reflected call runs as it is (no dispatch on the receiver, whatever its
// access, an instance initialiser included), made once and remembered in
// the call cache. 0 when it cannot be made (an exception is pending).
uint32_t callTarget(uint32_t classObject, MethodRecord* method, char returnLetter) {
  uint32_t target = 0;
  if (callTargets().find(classObject, toMetaRef(method), target)) return target;
  target = newInstance(methodCallState().methodClass);
  if (target == 0) return 0;
  uint32_t* body = objectBody(target);
  body[kMethodObjectRecord] = toMetaRef(method);
  body[kMethodObjectReturnType] = static_cast<uint8_t>(returnLetter);
  body[kMethodObjectAccess] = method->accessFlags | kAccessExactCall;
  callTargets().put(classObject, toMetaRef(method), target);
  return target;
}

// Fills the call object's fields for the caller's call (steps that may
// allocate re-read the body). False with an exception pending when an
// object cannot be made.
bool fillCall(uint32_t call, MethodCaller& caller, uint32_t classObject, const std::string& parameters,
              char returnLetter) {
  MethodCallState& state = methodCallState();
  objectBody(call)[kCallClass] = classObject;
  uint32_t target = callTarget(classObject, caller.method, returnLetter);
  if (target == 0) return false;
  objectBody(call)[kCallTarget] = target;
  const std::vector<uint32_t>& words = caller.words();
  size_t at = 0;
  objectBody(call)[kCallReceiver] = caller.isStatic || words.empty() ? 0 : words[at++];
  int32_t count = static_cast<int32_t>(parameters.size());
  uint32_t array = objectBody(call)[kCallArguments];
  bool fresh = !isWrapperArray(array, count);
  if (fresh) {
    array = newObjectArray(state.wrapperClass, count);
    if (array == 0) return false;
    objectBody(call)[kCallArguments] = array;
  }
  for (int32_t i = 0; i < count; ++i) {
    uint32_t wrapper = arrayElements<uint32_t>(objectBody(array))[i];
    if (fresh || wrapperBody(wrapper) == nullptr) {
      wrapper = newInstance(state.wrapperClass);
      if (wrapper == 0) return false;
      arrayElements<uint32_t>(objectBody(array))[i] = wrapper;
    }
    char letter = parameters[static_cast<size_t>(i)];
    uint32_t pair[2] = {at < words.size() ? words[at] : 0, at + 1 < words.size() ? words[at + 1] : 0};
    setWrapper(wrapper, letter, pair);
    at += letter == 'J' || letter == 'D' ? 2 : 1;
  }
  return true;
}

// The object argument words stay on the held-object list while the call
// is set up, which allocates.
class HeldArguments {
 public:
  HeldArguments(const MethodCaller& caller, const std::string& parameters) {
    const std::vector<uint32_t>& words = caller.words();
    size_t at = 0;
    if (!caller.isStatic && !words.empty()) hold(words[at++]);
    for (char letter : parameters) {
      if (at >= words.size()) break;
      if (letter == 'L' || letter == '[') hold(words[at]);
      at += letter == 'J' || letter == 'D' ? 2 : 1;
    }
  }
  ~HeldArguments() {
    for (uint32_t handle : held_) releaseHeldObject(handle);
  }
  // Forgets the holds unreleased: the machine that had them stopped.
  void abandon() { held_.clear(); }
  HeldArguments(const HeldArguments&) = delete;
  HeldArguments& operator=(const HeldArguments&) = delete;

 private:
  void hold(uint32_t handle) {
    if (!isLiveHandle(handle)) return;
    holdObject(handle);
    held_.push_back(handle);
  }
  std::vector<uint32_t> held_;
};

// Waits, with the VmLock released completely, until the completion's flag
// is set; answers whether an interrupt of this OS thread came meanwhile.
bool awaitCompletion(Monitor& done) {
  bool interrupted = false;
  wakeScheduler();
  VmLock& lock = vmLock();
  do {
    int32_t count = lock.releaseAll();
    if (done.waitForFlag(-1) < 0) interrupted = true;
    lock.reenter(count);
  } while (done.waitForFlag(0) != 1);
  return interrupted;
}

// Hands the call to the language side and waits for it (VmLock held, the
// call object taken from the recycle cache and held). False when the
// machine stopped meanwhile: then the heap may be gone already, and
// nothing of it may be touched, not even to release a hold.
bool callThroughLanguage(MethodCaller& caller, uint32_t call, const std::string& parameters, char returnLetter) {
  MethodCallState& state = methodCallState();
  uint32_t classObject = classObjectFor(caller.owner);
  bool filled = classObject != 0 && fillCall(call, caller, classObject, parameters, returnLetter);
  Completion completion;
  addCompletion(completion);
  uint32_t args[2] = {call, 0};
  if (filled) {
    objectBody(call)[kCallCompletion] = completion.id;
    interpret(state.callClass, state.execute, args, 2, nullptr, nullptr);
  }
  if (exceptionPending()) {
    caller.takePendingException();
    removeCompletion(completion);
    return true;
  }
  bool interrupted = awaitCompletion(completion.done);
  removeCompletion(completion);
  if (interrupted) {
    if (NativeThread* self = NativeThread::current()) self->interrupt();
  }
  if (completion.stopped) {
    // The call object and the heap are the stopped machine's: touch neither.
    caller.recordStopped();
    return false;
  }
  uint32_t* body = objectBody(call);
  body[kCallCompletion] = 0;
  caller.setException(body[kCallException]);
  caller.result[0] = caller.result[1] = 0;
  if (caller.lastException() == 0) takeResult(body[kCallResult], returnLetter, caller.result);
  recycleInstance(call);
  clearPendingException();
  return true;
}

}  // namespace

// ---- MethodCaller ----

MethodCaller::~MethodCaller() { setException(0); }

bool MethodCaller::find(ByteView name, ByteView descriptor, uint32_t object) {
  ClassRecord* record = ObjectRef(object).classOf();
  if (record == nullptr) return methodNotFound(name, descriptor);
  return findInClass(name, descriptor, record, false);
}

bool MethodCaller::findInClass(ByteView name, ByteView descriptor, ClassRecord* record, bool requirePublic) {
  const MethodRecord* found = nullptr;
  ClassRecord* declaring = record;
  if (record != nullptr) {
    if (searchInterfaces) {
      found = findMethod(record, name, descriptor, &declaring);
    } else {
      int32_t index = findMethodIndex(record, name, descriptor, MethodSearch::kAll);
      found = index < 0 ? nullptr : methodAt(record, index, &declaring);
    }
  }
  if (found != nullptr && requirePublic &&
      ((found->accessFlags & kAccPublic) == 0 || (declaring->accessFlags & kAccPublic) == 0)) {
    found = nullptr;
  }
  if (found == nullptr) return methodNotFound(name, descriptor);
  method = const_cast<MethodRecord*>(found);
  owner = declaring;
  isStatic = (found->accessFlags & kAccStatic) != 0;
  return true;
}

bool MethodCaller::methodNotFound(ByteView name, ByteView descriptor) {
  std::string message(kMethodNotFoundPrefix.text, static_cast<size_t>(kMethodNotFoundPrefix.length));
  message.append(name.text, static_cast<size_t>(name.length));
  message.append(descriptor.text, static_cast<size_t>(descriptor.length));
  recordFailure(kNoSuchMethodError, ByteView(message.data(), static_cast<int32_t>(message.size()), true));
  return false;
}

bool MethodCaller::prepare(ByteView name, ByteView descriptor, uint32_t object) {
  setException(0);
  if (method == nullptr && !find(name, descriptor, object)) return false;
  receiver = object;
  resetArguments();
  return true;
}

void MethodCaller::resetArguments() {
  words_.clear();
  if (receiver != 0) words_.push_back(receiver);
}

void MethodCaller::pushLong(int64_t value) {
  uint32_t pair[2];
  splitWords(static_cast<uint64_t>(value), wordOrders().longWord, pair);
  words_.insert(words_.end(), pair, pair + 2);
}

void MethodCaller::pushDouble(double value) {
  uint32_t pair[2];
  splitWords(std::bit_cast<uint64_t>(value), wordOrders().doubleWord, pair);
  words_.insert(words_.end(), pair, pair + 2);
}

void MethodCaller::invoke() {
  setException(0);
  result[0] = result[1] = 0;
  if (method == nullptr) return;
  // The words are copied onto the word stack when the call starts, so a
  // nested use of this caller cannot disturb it.
  interpret(owner, method, words_.data(), static_cast<uint32_t>(words_.size()), &result[0]);
  if (method->returnWords() == 2) result[1] = NativeResult::words[1];
  if (exceptionPending()) recordPending();
  wakeScheduler();
}

void MethodCaller::setException(uint32_t exception) {
  if (lastException_ != 0) releaseHeldObject(lastException_);
  lastException_ = exception;
  failed_ = exception != 0;
  exceptionText_.setRecord(nullptr);
  if (exception == 0) return;
  holdObject(exception);
  const uint32_t* message = throwableField(exception, kThrowableMessageField);
  WideView text = message == nullptr ? WideView() : javaStringView(*message);
  if (text.text != nullptr) exceptionText_.setText(text.text, text.length);
}

void MethodCaller::recordPending() {
  setException(heap().pendingException);
  if (lastException_ == 0) {
    // Only the record of a raise exists: its message is the text.
    failed_ = true;
    const std::string& message = pendingFailure().message;
    if (!message.empty()) exceptionText_.setString(new String(message.data(), static_cast<int32_t>(message.size()), true));
  }
}

void MethodCaller::takePendingException() {
  recordPending();
  clearPendingException();
}

void MethodCaller::recordStopped() {
  setException(0);
  failed_ = true;
  exceptionText_.setText(kMachineStoppedText, -1);
}

IoError* MethodCaller::takeExceptionText() { return exceptionText_.take(u""); }

void MethodCaller::recordFailure(ByteView className, ByteView message) {
  raisePending(className, message);
  takePendingException();
}

// ---- callIntoVm ----

namespace {

// callIntoVm's work, with the VmLock entered once more by the caller.
void callWithLock(MethodCaller& caller, bool heldBefore) {
  if (caller.method == nullptr) {
    if (!caller.failed()) caller.recordFailure(kNoSuchMethodError, ByteView());
    return;
  }
  // On the OS thread whose interpreter is under way, waiting for the green
  // threads would wait for itself.
  bool interpreterThread = heldBefore && interpreterState().active != nullptr;
  std::string parameters;
  char returnLetter = 'V';
  parseDescriptor(caller.owner->utf8At(caller.method->descriptorIndex), parameters, returnLetter);
  HeldArguments held(caller, parameters);
  uint32_t call = 0;
  if (!interpreterThread && findCallClasses()) {
    bool pending = exceptionPending();
    call = takeRecycledInstance(methodCallState().callClass);
    if (!pending) clearPendingException();
  }
  if (call == 0) {
    caller.invoke();
    // Only the interpreter's own thread has a native to hand the exception
    // to; elsewhere it must not surface in whatever runs next.
    if (!interpreterThread) clearPendingException();
    return;
  }
  holdObject(call);
  if (callThroughLanguage(caller, call, parameters, returnLetter)) {
    releaseHeldObject(call);
  } else {
    held.abandon();
  }
}

}  // namespace

bool outsideCallsStopped() { return methodCallState().stopped || !vmMemoryReady(); }

bool callIntoVm(MethodCaller& caller) {
  VmLock& lock = vmLock();
  bool heldBefore = lock.ownedByCaller();
  lock.enter();
  // A stopped machine, or one whose memory is gone, runs nothing more.
  if (outsideCallsStopped()) {
    caller.recordStopped();
  } else {
    callWithLock(caller, heldBefore);
  }
  bool ok = !caller.failed();
  lock.leave();
  return ok;
}

void stopMethodCalls() {
  VmLockGuard hold;
  MethodCallState& state = methodCallState();
  state.stopped = true;
  for (Completion* completion : state.completions) {
    completion->stopped = true;
    completion->done.setFlag(1);
  }
}

void releaseMethodCallState() {
  MethodCallState& state = methodCallState();
  dropRefOf(state.targets);
  state = MethodCallState{};
}

// ---- Natives ----

namespace {

// (id): wakes the caller whose call has the id; any other number is
// ignored.
uint32_t nativeVmMethodCallDone(uint32_t* args) {
  if (Completion* completion = findCompletion(args[0])) completion->done.setFlag(1);
  return 0;
}

constexpr NativeMethodEntry kMethodCallerNatives[] = {
    {0xd1ddcd94, nativeVmMethodCallDone, "(I)V", kStaticNative},
};

}  // namespace

NativeRows methodCallerNatives() { return kMethodCallerNatives; }

}  // namespace ixo
