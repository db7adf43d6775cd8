#include "vm/exec/native_interface.h"

#include <algorithm>
#include <cstring>

#include "vm/base/exception_names.h"
#include "vm/base/memory_state.h"
#include "vm/base/word_orders.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/method_caller.h"
#include "vm/exec/recycle_cache.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/exception_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_lock.h"

namespace ixo {

namespace {

// Free hold nodes, and the holds taken through the load-time table;
// guarded by the scheduler lock.
struct HoldNodes {
  HoldNode* free = nullptr;
  int32_t freeCount = 0;
  HoldNode* tableHolds = nullptr;
};

HoldNodes& holdNodes() {
  static HoldNodes* nodes = new HoldNodes;
  return *nodes;
}

ClassRecord* recordOf(IxoClass cls) { return reinterpret_cast<ClassRecord*>(cls); }
IxoClass classOf(ClassRecord* record) { return reinterpret_cast<IxoClass>(record); }
ByteView textOf(const char* text) {
  return text == nullptr ? ByteView() : ByteView(text, static_cast<int32_t>(std::strlen(text)), true);
}

// Holds the VmLock while the machine runs: before its memory is set up,
// and once it has stopped, the lock is left again at once and the
// interface touches nothing else. Only the VmLock (which outlives the
// process's exit handlers) and the stop state are read, so a thread of a
// library may call in while the process ends.
class MachineGate {
 public:
  MachineGate() {
    vmLock().enter();
    open_ = !outsideCallsStopped();
    if (!open_) vmLock().leave();
  }
  ~MachineGate() {
    if (open_) vmLock().leave();
  }
  MachineGate(const MachineGate&) = delete;
  MachineGate& operator=(const MachineGate&) = delete;
  bool open() const { return open_; }

 private:
  bool open_;
};

// Runs `work` under the VmLock while the machine runs, else answers
// `none`. A raise that `work` leaves is cleared: the library learns of the
// failure by the 0 it gets, and nothing surfaces in whatever the machine
// runs next.
template <typename Result, typename Work>
Result withMachine(Result none, Work work) {
  MachineGate gate;
  if (!gate.open()) return none;
  bool wasPending = exceptionPending();
  Result answer = work();
  if (!wasPending && exceptionPending()) clearPendingException();
  return answer;
}

bool isThrowable(uint32_t handle) {
  uint32_t* body = checkedObjectBody(handle);
  return body != nullptr && !isArrayBody(body) && (bodyClass(body)->vmFlags & kClassThrowable) != 0;
}

// ---- Holds (scheduler lock held) ----

void removeHeld(std::vector<uint32_t>& held, uint32_t handle) {
  auto found = std::find(held.begin(), held.end(), handle);
  if (found != held.end()) held.erase(found);
}

// A holder's list of hold nodes: a call environment's, or the load-time
// table's.
HoldNode** findHold(HoldNode*& holds, uint32_t handle) {
  HoldNode** link = &holds;
  while (*link != nullptr && (*link)->handle != handle) link = &(*link)->next;
  return link;
}

void hold(HoldNode*& holds, uint32_t handle) {
  HoldNode** link = findHold(holds, handle);
  if (*link != nullptr) {
    ++(*link)->count;
    return;
  }
  HoldNodes& nodes = holdNodes();
  HoldNode* node = nodes.free;
  if (node != nullptr) {
    nodes.free = node->next;
    --nodes.freeCount;
  } else {
    node = new HoldNode;
  }
  *node = HoldNode{holds, 1, handle};
  holds = node;
  schedulerState().held.push_back(handle);
}

// Unlinks the node and puts it on the free list; with `unhold`, its handle
// also leaves the held-object list.
void freeHold(HoldNode** link, bool unhold) {
  HoldNode* node = *link;
  *link = node->next;
  if (unhold) removeHeld(schedulerState().held, node->handle);
  HoldNodes& nodes = holdNodes();
  node->next = nodes.free;
  nodes.free = node;
  ++nodes.freeCount;
}

// Releases one hold of the holder; nothing when it does not hold the
// handle, so a holder never takes away another's hold.
void release(HoldNode*& holds, uint32_t handle) {
  HoldNode** link = findHold(holds, handle);
  if (*link != nullptr && --(*link)->count == 0) freeHold(link, true);
}

// ---- The table's functions ----

void interfaceHoldObject(IxoNativeInterface* table, IxoHandle handle, int32_t op) {
  if (handle == 0 || (op != 1 && op != 2)) return;
  MachineGate gate;
  if (!gate.open()) return;
  CallEnvironment* environment = callEnvironmentOf(table);
  HoldNode*& holds = environment != nullptr ? environment->holds : holdNodes().tableHolds;
  EventLockGuard guard(schedulerState().lock);
  if (op == 1) {
    hold(holds, handle);
  } else {
    release(holds, handle);
  }
}

void* interfaceObjectBody(IxoHandle handle) {
  return withMachine<void*>(nullptr, [&] { return checkedObjectBody(handle); });
}

void interfacePutDoubleArg(double value, uint32_t* words) {
  if (words != nullptr) splitWords(std::bit_cast<uint64_t>(value), wordOrders().doubleWord, words);
}

double interfaceGetDoubleArg(const uint32_t* words) { return words == nullptr ? 0.0 : doubleArgument(words); }

void interfacePutLongArg(uint32_t low, uint32_t high, uint32_t* words) {
  if (words != nullptr) splitWords((uint64_t{high} << 32) | low, wordOrders().longWord, words);
}

int64_t interfaceGetLongArg(const uint32_t* words) { return words == nullptr ? 0 : longArgument(words); }

IxoHandle interfaceNewString(int32_t length, uint16_t** characters, const uint16_t* source) {
  if (characters != nullptr) *characters = nullptr;
  return withMachine<IxoHandle>(0, [&] {
    WCHAR* chars = nullptr;
    uint32_t string = newString(std::max(length, 0), &chars, reinterpret_cast<const WCHAR*>(source));
    if (string != 0 && characters != nullptr) *characters = reinterpret_cast<uint16_t*>(chars);
    return string;
  });
}

IxoHandle interfaceNewArray(const char* elementDescriptor, int32_t count) {
  ByteView descriptor = textOf(elementDescriptor);
  if (descriptor.length == 0 || count < 0) return 0;
  return withMachine<IxoHandle>(0, [&]() -> uint32_t {
    if (descriptor.length == 1) {
      uint32_t typeCode = charToTypeCode(descriptor.text[0]);
      // Codes below 4 are references and markers, not primitives.
      return typeCode >= 4 ? newArray(typeCode, count) : 0;
    }
    if (descriptor.text[0] != 'L' || descriptor.text[descriptor.length - 1] != ';') return 0;
    ClassRecord* element = findClass(ByteView(descriptor.text + 1, descriptor.length - 2, false), 0);
    return element == nullptr ? 0 : newObjectArray(element, count);
  });
}

IxoClass interfaceFindClass(const char* name) {
  if (name == nullptr) return nullptr;
  return withMachine<IxoClass>(nullptr, [&] { return classOf(findClass(textOf(name), 0)); });
}

IxoField interfaceFindField(IxoClass cls, const char* name, const char* descriptor) {
  if (cls == nullptr || name == nullptr || descriptor == nullptr) return nullptr;
  return withMachine<IxoField>(nullptr, [&] {
    const FieldRecord* field = findFieldInClass(recordOf(cls), textOf(name), textOf(descriptor));
    return reinterpret_cast<IxoField>(const_cast<FieldRecord*>(field));
  });
}

IxoMethod interfaceFindMethod(IxoClass cls, const char* name, const char* descriptor) {
  if (cls == nullptr || name == nullptr || descriptor == nullptr) return nullptr;
  return withMachine<IxoMethod>(nullptr, [&] {
    ClassRecord* declaring = nullptr;
    const MethodRecord* method = findMethod(recordOf(cls), textOf(name), textOf(descriptor), &declaring);
    return reinterpret_cast<IxoMethod>(const_cast<MethodRecord*>(method));
  });
}

// Whether a call of the instance method dispatches on the receiver's
// class: private methods and instance initialisers never do.
bool dispatches(const MethodRecord* method) {
  return (method->accessFlags & kAccPrivate) == 0 && (method->vmFlags & kMethodInitializer) == 0;
}

// Fills the caller for the method: the receiver checked (an instance of
// the method's class, since the method reads its fields) and, unless
// nonVirtual or the method never dispatches, the method looked up again
// in the receiver's class; then the argument words, one or two from each
// slot (a method with parameters and no argument array fails with a
// NullPointerException). The record found is called as it is, whatever its
// access. False with the failure recorded in the caller. VmLock held.
bool prepareLibraryCall(MethodCaller& caller, MethodRecord* method, uint32_t receiver, const IxoSlot* args,
                        bool nonVirtual) {
  caller.method = method;
  caller.owner = method->owner;
  caller.isStatic = (method->accessFlags & kAccStatic) != 0;
  ByteView name = method->owner->utf8At(method->nameIndex);
  ByteView descriptor = method->owner->utf8At(method->descriptorIndex);
  if (!caller.isStatic) {
    uint32_t* body = checkedObjectBody(receiver);
    if (body == nullptr) {
      caller.recordFailure(kNullPointerException, ByteView());
      return false;
    }
    ClassRecord* own = isArrayBody(body) ? nullptr : bodyClass(body);
    if (own == nullptr || !isAssignableFrom(own, method->owner)) {
      caller.recordFailure(kIncompatibleClassChangeError, name);
      return false;
    }
    if (!nonVirtual && own != method->owner && dispatches(method) && !caller.findInClass(name, descriptor, own, false)) {
      return false;
    }
    caller.receiver = receiver;
  }
  if ((caller.method->accessFlags & kAccAbstract) != 0) {
    caller.recordFailure(kAbstractMethodError, name);
    return false;
  }
  DescriptorShape shape = descriptorShape(descriptor);
  if (shape.parameters > 0 && args == nullptr) {
    caller.recordFailure(kNullPointerException, ByteView());
    return false;
  }
  caller.resetArguments();
  for (int32_t i = 0; i < shape.parameters; ++i) {
    caller.pushWord(args[i].words[0]);
    if ((method->parameterMask & (1u << i)) != 0) caller.pushWord(args[i].words[1]);
  }
  return true;
}

// Makes the exception the machine's own pending one, as set by a library.
void raiseForLibrary(uint32_t exception) {
  raiseObject(exception);
  heap().exceptionInHand = 0;
}

int32_t interfaceCallMethod(IxoNativeInterface* table, IxoMethod method, IxoHandle receiver, const IxoSlot* args,
                            uint32_t* result, int32_t nonVirtual) {
  CallEnvironment* environment = callEnvironmentOf(table);
  MachineGate gate;
  if (!gate.open()) return 1;
  if (environment != nullptr && environment->pending != 0) return 1;
  auto* target = reinterpret_cast<MethodRecord*>(method);
  MethodCaller caller;
  if (target == nullptr) {
    caller.recordFailure(kNullPointerException, ByteView());
  } else if (prepareLibraryCall(caller, target, receiver, args, nonVirtual != 0)) {
    callIntoVm(caller);
  }
  if (!caller.failed()) {
    if (result != nullptr) std::copy_n(caller.result, 2, result);
  } else if (caller.lastException() == 0) {
    // A call into a machine that stopped meanwhile: nothing to report.
  } else if (environment != nullptr) {
    setEnvironmentPending(*environment, caller.lastException());
  } else {
    raiseForLibrary(caller.lastException());
  }
  return 1;
}

IxoHandle interfaceNewInstance(IxoClass cls) {
  if (cls == nullptr) return 0;
  return withMachine<IxoHandle>(0, [&] { return newInstance(recordOf(cls)); });
}

IxoHandle interfacePendingException(IxoNativeInterface* table, int32_t query, IxoHandle value) {
  CallEnvironment* environment = callEnvironmentOf(table);
  MachineGate gate;
  if (!gate.open()) return 0;
  if (query != 0) return environment != nullptr ? environment->pending : heap().pendingException;
  if (value != 0 && !isThrowable(value)) return 0;
  if (environment != nullptr) {
    setEnvironmentPending(*environment, value);
  } else if (value == 0) {
    clearPendingException();
  } else {
    raiseForLibrary(value);
  }
  return value;
}

int32_t interfaceIsAssignableFrom(IxoClass cls, IxoClass target) {
  if (cls == nullptr || target == nullptr) return 0;
  return withMachine<int32_t>(0, [&] { return isAssignableFrom(recordOf(cls), recordOf(target)) ? 1 : 0; });
}

// The holds of the VmLock that the calling thread took through vmLock(1)
// and has not left. Only those are left by vmLock(0): a library never
// leaves a hold of the machine's own (the launcher's, while an init entry
// runs), and one that entered before the machine stopped still leaves
// after it (a call into the machine lets the lock go while it waits, so
// the stop can come in between).
thread_local int32_t libraryHolds = 0;

// Entering does nothing while the machine does not run.
void interfaceVmLock(int32_t enter) {
  if (enter == 0) {
    if (libraryHolds > 0 && vmLock().leave()) --libraryHolds;
    return;
  }
  MachineGate gate;
  if (!gate.open()) return;
  vmLock().enter();
  ++libraryHolds;
}

IxoClass interfaceSuperclassOf(IxoClass cls) {
  if (cls == nullptr) return nullptr;
  return withMachine<IxoClass>(nullptr, [&] { return classOf(superclassOf(recordOf(cls))); });
}

double interfaceConvertDoubleWords(double value, uint32_t* words, int32_t read) {
  if (words == nullptr) return value;
  if (read != 0) return doubleArgument(words);
  interfacePutDoubleArg(value, words);
  return value;
}

int64_t interfaceConvertLongWords(uint32_t low, uint32_t high, uint32_t* words, int32_t read) {
  if (words == nullptr) return 0;
  if (read != 0) return longArgument(words);
  interfacePutLongArg(low, high, words);
  return static_cast<int64_t>((uint64_t{high} << 32) | low);
}

void* interfaceFieldAddress(IxoField field, IxoHandle handle) {
  if (field == nullptr) return nullptr;
  return withMachine<void*>(nullptr, [&] { return fieldAddress(reinterpret_cast<const FieldRecord*>(field), handle); });
}

// The library's comparator behind the machine's sort, which also lets a
// comparator stop it with an error; a library comparator never does.
struct LibraryComparison {
  IxoCompare compare;
  void* context;
};

int32_t compareForLibrary(const HandleSort& sort, uint32_t left, uint32_t right, int32_t&) {
  const auto* comparison = static_cast<const LibraryComparison*>(sort.context);
  return comparison->compare(comparison->context, left, right);
}

int32_t interfaceSortHandles(uint32_t* data, int32_t count, IxoCompare compare, void* context, int32_t descending) {
  if (data == nullptr || count < 2) return 0;
  LibraryComparison comparison{compare, context};
  HandleSort sort;
  sort.data = data;
  sort.count = count;
  sort.descending = descending != 0;
  if (compare != nullptr) {
    sort.compare = compareForLibrary;
    sort.context = &comparison;
  }
  return sortHandles(sort);
}

void interfacePost(IxoHandle handle) {
  if (handle == 0) return;
  MachineGate gate;
  if (gate.open()) nativeInterfacePost(handle);
}

IxoHandle interfaceEnsureClassObject(IxoClass cls) {
  if (cls == nullptr) return 0;
  return withMachine<IxoHandle>(0, [&] { return classObjectFor(recordOf(cls)); });
}

IxoHandle interfaceClassObjectOfObject(IxoHandle handle) {
  return withMachine<IxoHandle>(0, [&] { return isLiveHandle(handle) ? classObjectOfObject(handle) : 0; });
}

}  // namespace

void fillNativeInterface(IxoNativeInterface& table) {
  table = IxoNativeInterface{nullptr,
                             interfaceHoldObject,
                             interfaceObjectBody,
                             interfacePutDoubleArg,
                             interfaceGetDoubleArg,
                             interfacePutLongArg,
                             interfaceGetLongArg,
                             interfaceNewString,
                             interfaceNewArray,
                             interfaceFindClass,
                             interfaceFindField,
                             interfaceFindMethod,
                             interfaceCallMethod,
                             interfaceNewInstance,
                             interfacePendingException,
                             interfaceIsAssignableFrom,
                             interfaceVmLock,
                             interfaceSuperclassOf,
                             interfaceConvertDoubleWords,
                             interfaceConvertLongWords,
                             interfaceFieldAddress,
                             nullptr,
                             interfaceSortHandles,
                             interfacePost,
                             interfaceEnsureClassObject,
                             interfaceClassObjectOfObject};
}

void initCallEnvironment(CallEnvironment& environment) {
  fillNativeInterface(environment.table);
  environment.table.self = &environment.table;
  environment.thread = nullptr;
  environment.holds = nullptr;
  environment.pending = 0;
}

CallEnvironment* callEnvironmentOf(IxoNativeInterface* table) {
  if (table == nullptr || table->self != table) return nullptr;
  return reinterpret_cast<CallEnvironment*>(table);
}

void releaseEnvironmentHolds(CallEnvironment& environment) {
  EventLockGuard guard(schedulerState().lock);
  while (environment.holds != nullptr) freeHold(&environment.holds, true);
}

void forgetEnvironmentHolds(CallEnvironment& environment) {
  EventLockGuard guard(schedulerState().lock);
  while (environment.holds != nullptr) freeHold(&environment.holds, false);
  environment.pending = 0;
}

void setEnvironmentPending(CallEnvironment& environment, uint32_t exception) {
  if (exception != 0) holdObject(exception);
  if (environment.pending != 0) releaseHeldObject(environment.pending);
  environment.pending = exception;
}

uint32_t takeEnvironmentPending(CallEnvironment& environment) { return std::exchange(environment.pending, 0); }

int32_t libraryLockHolds() { return libraryHolds; }

int32_t leaveLibraryLockHolds(int32_t kept) {
  int32_t extra = 0;
  while (libraryHolds > kept && vmLock().leave()) {
    --libraryHolds;
    ++extra;
  }
  return extra;
}

int32_t freeHoldNodeCount() {
  EventLockGuard guard(schedulerState().lock);
  return holdNodes().freeCount;
}

DescriptorShape descriptorShape(ByteView descriptor) {
  DescriptorShape shape;
  if (descriptor.length < 3 || descriptor.text[0] != '(') return shape;
  int32_t count = 0;
  int32_t i = 1;
  while (i < descriptor.length && descriptor.text[i] != ')') {
    while (i < descriptor.length && descriptor.text[i] == '[') ++i;
    if (i < descriptor.length && descriptor.text[i] == 'L') {
      while (i < descriptor.length && descriptor.text[i] != ';') ++i;
    }
    ++i;
    ++count;
  }
  if (i + 1 >= descriptor.length) return shape;
  shape.parameters = count;
  shape.returnLetter = descriptor.text[i + 1];
  return shape;
}

}  // namespace ixo
