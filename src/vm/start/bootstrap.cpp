#include "vm/start/bootstrap.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/container.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/packed_class.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/exceptions.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/references.h"
#include "vm/heap/string_intern.h"
#include "vm/start/launcher.h"
#include "vm/start/vm_memory.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_thread.h"

namespace ixo {

namespace {

// The built-in Object methods that serve calls on arrays, as method
// records: made on first use from the installed table's functions, each
// record a copy of Object's own method of that signature (owner, name and
// descriptor, argument and return words) turned into a public native
// bound to the machine's function. The records live in the class area,
// since frames name their method by a MetaRef; made again for each
// machine, as Object is loaded again.
struct ObjectBuiltinMethods {
  MethodRecord* records = nullptr;
  size_t count = 0;
  bool made = false;
};

ObjectBuiltinMethods& objectBuiltinMethods() {
  static ObjectBuiltinMethods methods;
  return methods;
}

void makeObjectBuiltinMethods(ObjectBuiltinMethods& methods) {
  methods.made = true;
  methods.count = 0;
  ObjectBuiltins builtins = nativeBinding().table.objectBuiltins();
  methods.records = static_cast<MethodRecord*>(classArea().allocate(sizeof(MethodRecord) * builtins.size()));
  if (methods.records == nullptr) return;
  for (const ObjectBuiltin& builtin : builtins) {
    const MethodRecord* own = findMethod(coreClasses().object, builtin.name, builtin.descriptor, nullptr);
    if (own == nullptr) continue;
    MethodRecord record = *own;
    record.accessFlags = kAccPublic | kAccNative | (own->accessFlags & kAccPacked);
    record.vmFlags = own->vmFlags & kMethodWordsMask;
    record.virtualIndex = MethodRecord::kNotVirtual;
    record.exceptionCount = 0;
    record.codeLength = 0;
    record.code = nullptr;
    record.exceptionTable = nullptr;
    record.lineNumbers = nullptr;
    record.native = builtin.function;
    methods.records[methods.count++] = record;
  }
}

constexpr uint32_t kSingleWindowProfileFlag = 4;

void say(const std::string& text) {
  std::u16string wide(text.begin(), text.end());
  consoleWrite(WideView(wide.data(), static_cast<int32_t>(wide.size()), false));
}

// A start-up failure: the code is set and the reason printed (the pending
// exception when there is one).
void fail(uint16_t code, const std::string& reason) {
  interpreterState().startupErrorCode = code;
  if (exceptionPending()) {
    printPendingException();
  } else {
    say(reason + "\n");
  }
}

std::string text(ByteView view) { return std::string(view.text, static_cast<size_t>(view.length)); }

// A core class; a missing one fails the start with the class library code
// and names the class.
ClassRecord* requireCoreClass(ByteView name) {
  ClassRecord* record = requireClass(name, 0);
  if (record == nullptr) {
    clearPendingException();
    fail(kStartupNoClassLibrary, "Can't find class library class " + text(name));
  }
  return record;
}

// The class pool of the containers, when one brought it, ready for class
// lookups; a pool that cannot be used fails the start.
bool prepareClassPool() {
  const WCHAR* fault = preparePackedClassPool(containers());
  if (fault == nullptr) return true;
  Utf8Text reason(fault, -1);
  fail(kStartupNoClassLibrary, std::string(reason.bytes(), static_cast<size_t>(reason.length())));
  return false;
}

bool findCoreClasses() {
  CoreClasses& core = coreClasses();
  core.object = requireCoreClass(classlib::kObject);
  if (core.object == nullptr) return false;
  core.objectFinalize =
      const_cast<MethodRecord*>(findMethod(core.object, classlib::kFinalize, classlib::kNoArgumentsVoid, nullptr));
  ClassRecord** slots[] = {&core.thread, nullptr, nullptr, &core.classClass, nullptr, &core.cache, nullptr,
                           &core.outOfMemoryError};
  ByteView names[] = {classlib::kThread,    classlib::kString, classlib::kStringBuffer, classlib::kClass,
                      classlib::kReference, classlib::kCache,  classlib::kWrapper,      classlib::kOutOfMemoryError};
  for (size_t i = 0; i < std::size(names); ++i) {
    ClassRecord* record = requireCoreClass(names[i]);
    if (record == nullptr) return false;
    if (slots[i] != nullptr) *slots[i] = record;
    if (i == 1) core.string = record;
  }
  core.outOfMemoryBodyBytes = 4 + 4 * uint32_t{core.outOfMemoryError->instanceSlotCount};
  heap().stringClass = core.string;
  heap().outOfMemoryClass = core.outOfMemoryError;
  return true;
}

// The statics "current" and "system" of java/lang/Thread and the Thread
// object of the machine itself.
bool makeSystemThread() {
  CoreClasses& core = coreClasses();
  InterpreterState& state = interpreterState();
  const FieldRecord* system = findFieldOrThrow(classlib::kThreadSystemField, classlib::kThreadDescriptor, core.thread);
  const FieldRecord* current =
      findFieldOrThrow(classlib::kThreadCurrentField, classlib::kThreadDescriptor, core.thread);
  if (system == nullptr || current == nullptr || (system->accessFlags & kAccStatic) == 0 ||
      (current->accessFlags & kAccStatic) == 0) {
    fail(kStartupNoClassLibrary, "java/lang/Thread lacks its statics system and current");
    return false;
  }
  uint32_t object = newInstance(core.thread);
  VmThread* context = systemThreadContext();
  if (object == 0 || context == nullptr || !attachThreadContext(object, context)) {
    fail(kStartupNoClassLibrary, "The machine's own Thread cannot be made");
    return false;
  }
  core.systemThread = object;
  state.threadSystemSlot = reinterpret_cast<uint32_t*>(system->staticStorage);
  state.threadCurrentSlot = reinterpret_cast<uint32_t*>(current->staticStorage);
  *state.threadSystemSlot = object;
  *state.threadCurrentSlot = object;
  return true;
}

// The main class: its internal name, and the name RunMainThread is given.
// "StartIxo" when no such class exists runs ixo/sys/Vm.
struct MainClass {
  std::string internal;
  std::string given;
};

MainClass chooseMainClass(ByteView name) {
  MainClass main{text(name), text(name)};
  std::replace(main.internal.begin(), main.internal.end(), '.', '/');
  if (sameText(name, classlib::kDefaultMainClass)) {
    ClassRecord* found = findClass(classlib::kDefaultMainClass, 0);
    clearPendingException();
    if (found == nullptr) main = {text(classlib::kVm), "ixo.sys.Vm"};
  }
  return main;
}

// The application asks for a single window through
// ixo/sys/options/VMOptions.vmOptions.singleWindowed.
void readSingleWindowOption() {
  ClassRecord* options = findClass(classlib::kVmOptions, 0);
  clearPendingException();
  if (options == nullptr) return;
  const FieldRecord* field = findFieldByName(options, classlib::kVmOptionsField, nullptr);
  if (field == nullptr || (field->accessFlags & kAccStatic) == 0) return;
  uint32_t instance = *reinterpret_cast<uint32_t*>(field->staticStorage);
  uint32_t* body = checkedObjectBody(instance);
  if (body == nullptr || isArrayBody(body)) return;
  ClassRecord* declaring = nullptr;
  const FieldRecord* single = findFieldByName(bodyClass(body), classlib::kSingleWindowedField, &declaring);
  if (single == nullptr || (single->accessFlags & kAccStatic) != 0) return;
  if (single->slot < bodyClass(body)->instanceSlotCount && body[1 + single->slot] != 0) {
    startSettings().profileFlags |= kSingleWindowProfileFlag;
  }
}

// The finaliser thread: an instance of ixo/sys/FinalizerThread, started
// as a green thread without running a constructor.
bool startFinalizerThread() {
  ClassRecord* record = requireClass(classlib::kFinalizerThread, 0);
  uint32_t object = record != nullptr ? newInstance(record) : 0;
  if (object == 0 || !startVmThread(object)) return false;
  coreClasses().finalizerThread = object;
  return true;
}

// A String array of the launcher's program arguments.
uint32_t programArgumentArray() {
  RefVector& arguments = programArguments();
  int32_t count = static_cast<int32_t>(arguments.length);
  uint32_t array = newObjectArray(coreClasses().string, count);
  if (array == 0 || !pushNativeRoot(array)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    WideView argument = static_cast<String*>(arguments.items()[i])->wideView();
    uint32_t string = newString(argument.length, nullptr, argument.text);
    if (string == 0) break;
    arrayElements<uint32_t>(objectBody(array))[i] = string;
  }
  popNativeRoot();
  return exceptionPending() ? 0 : array;
}

// Runs RunMainThread's constructor on the instance (a root) with the main
// class name and the arguments.
bool constructMainThread(ClassRecord* record, uint32_t instance, uint32_t name) {
  uint32_t arguments = programArgumentArray();
  auto* constructor = const_cast<MethodRecord*>(
      findMethod(record, classlib::kConstructor, classlib::kRunMainThreadConstructorDescriptor, nullptr));
  if (arguments == 0 || constructor == nullptr) {
    if (!exceptionPending()) raisePending(kNoSuchMethodError, classlib::kConstructor);
    return false;
  }
  uint32_t args[3] = {instance, name, arguments};
  invokeMethod(record, constructor, args, 3);
  return !exceptionPending();
}

// Makes ixo/sys/RunMainThread with the main class name and the arguments;
// its constructor starts the main thread.
bool startMainThread(const std::string& mainClass) {
  ClassRecord* record = requireClass(classlib::kRunMainThread, 0);
  uint32_t instance = record != nullptr ? newInstance(record) : 0;
  if (instance == 0 || !pushNativeRoot(instance)) return false;
  uint32_t name = newStringFromBytes(mainClass.data(), static_cast<int32_t>(mainClass.size()));
  bool started = name != 0 && pushNativeRoot(name) && constructMainThread(record, instance, name);
  if (name != 0) popNativeRoot();
  popNativeRoot();
  return started;
}

}  // namespace

void installMachineHooks() {
  installLinkerHooks();
  installExceptionHooks();
  installInterpreterHooks();
  installMonitorHooks();
  installSchedulerHooks();
  installStringInternHooks();
  installReferenceHooks();
  installCollector();
  linkerHooks().findObjectMethod = findObjectMethod;
  // GlobalRef keeps its object on the green threads' held-object list.
  heldObjectHooks() = HeldObjectHooks{holdObject, releaseHeldObject};
  objectBuiltinMethods().made = false;
}

int32_t bootstrapVm(ByteView mainClass) {
  if (!vmMemoryReady()) {
    fail(kStartupNoMemory, "The machine's memory could not be set up");
    return 0;
  }
  installMachineHooks();
  if (!prepareClassPool() || !findCoreClasses() || !makeSystemThread()) return 0;
  MainClass main = chooseMainClass(mainClass);
  readSingleWindowOption();
  ByteView internal(main.internal.data(), static_cast<int32_t>(main.internal.size()), false);
  bool started = requireClass(internal, 0) != nullptr && startFinalizerThread() && startMainThread(main.given);
  if (!started) fail(kStartupCannotCreateApplication, "Can't create application class " + main.internal);
  return 0;
}

const MethodRecord* findObjectMethod(ByteView name, ByteView descriptor) {
  if (coreClasses().object == nullptr) return nullptr;
  ObjectBuiltinMethods& methods = objectBuiltinMethods();
  if (!methods.made) makeObjectBuiltinMethods(methods);
  for (size_t i = 0; i < methods.count; ++i) {
    const MethodRecord& record = methods.records[i];
    if (sameText(record.owner->utf8At(record.nameIndex), name) && sameText(record.owner->utf8At(record.descriptorIndex), descriptor)) {
      return &record;
    }
  }
  return nullptr;
}

}  // namespace ixo
