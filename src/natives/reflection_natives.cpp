#include "natives/reflection_natives.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <unordered_set>
#include <vector>

#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/base/word_orders.h"
#include "vm/classes/class_file.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/reflected_call.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/start/program_entry.h"
#include "vm/start/vm_memory.h"

namespace ixo {

namespace {

constexpr ByteView kNotAnInstanceMessage = classlib::name("object is not an instance of declaring class");
constexpr ByteView kTypeMismatchMessage = classlib::name("field type mismatch");

// Fields of an ixo/sys/Wrapper (vm/heap/native_access.h).
constexpr uint32_t kWrapperType = 1;
constexpr uint32_t kWrapperObject = 2;
constexpr uint32_t kWrapperLong = 3;    // two words in wordOrders().longWord
constexpr uint32_t kWrapperDouble = 5;  // two words in wordOrders().doubleWord

// Handles kept on the native root stack until the scope ends.
class NativeRoots {
 public:
  NativeRoots() = default;
  NativeRoots(const NativeRoots&) = delete;
  NativeRoots& operator=(const NativeRoots&) = delete;
  ~NativeRoots() {
    for (; kept_ > 0; --kept_) popNativeRoot();
  }
  // False, keeping nothing, for no handle (a failed allocation) or a full
  // root stack; an exception is then pending.
  bool keep(uint32_t handle) {
    if (handle == 0 || !pushNativeRoot(handle)) return false;
    ++kept_;
    return true;
  }

 private:
  int32_t kept_ = 0;
};

ByteView view(const std::string& text) { return ByteView(text.data(), static_cast<int32_t>(text.size()), false); }

uint32_t stringOf(ByteView text) { return newStringFromBytes(text.text, text.length); }

// A class of the system loader; null when it is missing or a user loader
// defined the class of that name.
ClassRecord* systemClass(ByteView name) {
  ClassRecord* record = name.length > 0 ? findClass(name, 0) : nullptr;
  return record != nullptr && record->loader == 0 ? record : nullptr;
}

ClassRecord* rememberedClass(ClassRecord*& slot, ByteView name) {
  if (slot == nullptr) slot = systemClass(name);
  return slot;
}

// The class named by a type name that does not begin with '[': dotted or
// internal, or an L...; descriptor.
ClassRecord* namedClass(std::string name) {
  if (name.empty() || name[0] == '[') return nullptr;
  std::replace(name.begin(), name.end(), '.', '/');
  if (name.back() == ';') name = name.size() < 2 ? std::string() : name.substr(1, name.size() - 2);
  return systemClass(view(name));
}

bool isPublic(uint32_t flags) { return (flags & kAccPublic) != 0; }

// Whether the object is an instance of the class or a subclass.
bool isInstanceOf(uint32_t object, ClassRecord* record) {
  ClassRecord* own = ObjectRef(object).classOf();
  return own != nullptr && isAssignableFrom(own, record);
}

// ---- Reflect objects ----

// Fills a Reflect for the class (null for an array type) and its type name;
// the caller keeps both handles rooted. False with a failure pending.
bool fillReflect(uint32_t reflect, ClassRecord* record, uint32_t typeName) {
  uint32_t classObject = record == nullptr ? 0 : classObjectFor(record);
  uint32_t* body = instanceFields(reflect, kReflectFields);
  if (body == nullptr || (record != nullptr && classObject == 0)) return false;
  body[kReflectRecord] = record == nullptr ? 0 : toMetaRef(record);
  body[kReflectTypeName] = typeName;
  body[kReflectClassObject] = classObject;
  return true;
}

// A new Reflect for the class (null for an array type) and its type name.
uint32_t newReflect(ClassRecord* record, uint32_t typeName) {
  NativeRoots roots;
  if (!roots.keep(typeName)) return 0;
  ClassRecord* reflectClass = systemClass(classlib::kReflect);
  uint32_t reflect = reflectClass == nullptr ? 0 : newInstance(reflectClass);
  if (!roots.keep(reflect)) return 0;
  return fillReflect(reflect, record, typeName) ? reflect : 0;
}

// The class of a Reflect object; null for an array type and for anything
// that is not a Reflect of a loaded class.
ClassRecord* reflectedClass(uint32_t reflect) {
  const uint32_t* body = instanceFields(reflect, kReflectFields);
  return body == nullptr ? nullptr : checkedClassRecord(body[kReflectRecord]);
}

// ---- Member objects ----

// The letter after ')' of a method descriptor, 0 without one.
uint32_t returnTypeLetter(ByteView descriptor) {
  int32_t close = descriptor.lastIndexOf(')');
  return close >= 0 && close + 1 < descriptor.length ? static_cast<uint8_t>(descriptor.text[close + 1]) : 0;
}

// The object to fill: the given one when it is of the class, else a new
// one when none is given; 0 for a given object of another class.
uint32_t objectToFill(uint32_t object, ClassRecord* objectClass) {
  if (object == 0) return newInstance(objectClass);
  return isInstanceOf(object, objectClass) ? object : 0;
}

// Fills the Method or Constructor object (a new one of the class when none
// is given) for the method found through the Reflect; null when the object
// is of another class or an allocation failed.
uint32_t fillMethodObject(uint32_t object, ClassRecord* objectClass, const MethodRecord* method, uint32_t reflect) {
  NativeRoots roots;
  object = objectToFill(object, objectClass);
  ClassRecord* owner = method->owner;
  ByteView descriptor = owner->utf8At(method->descriptorIndex);
  if (!roots.keep(object)) return 0;
  uint32_t descriptorString = stringOf(descriptor);
  if (!roots.keep(descriptorString)) return 0;
  uint32_t nameString = stringOf(owner->utf8At(method->nameIndex));
  if (!roots.keep(nameString)) return 0;
  uint32_t declaringClass = classObjectFor(owner);
  uint32_t* body = instanceFields(object, kMethodObjectFields);
  if (declaringClass == 0 || body == nullptr) return 0;
  body[kMethodObjectRecord] = toMetaRef(method);
  body[kMethodObjectDeclaringRecord] = toMetaRef(owner);
  body[kMethodObjectReturnType] = returnTypeLetter(descriptor);
  body[kMethodObjectDescriptor] = descriptorString;
  body[kMethodObjectAccess] = method->accessFlags;
  body[kMethodObjectDeclaringClass] = declaringClass;
  body[kMethodObjectReflect] = reflect;
  body[kMethodObjectName] = nameString;
  return object;
}

// Fills the Field object (a new one when none is given) for the field found
// through the Reflect; null as for fillMethodObject.
uint32_t fillFieldObject(uint32_t object, ClassRecord* fieldClass, const FieldRecord* field, uint32_t reflect) {
  NativeRoots roots;
  object = objectToFill(object, fieldClass);
  ClassRecord* owner = field->owner;
  ByteView descriptor = owner->utf8At(field->descriptorIndex);
  if (!roots.keep(object)) return 0;
  uint32_t descriptorString = stringOf(descriptor);
  if (!roots.keep(descriptorString)) return 0;
  uint32_t nameString = stringOf(owner->utf8At(field->nameIndex));
  if (!roots.keep(nameString)) return 0;
  uint32_t declaringClass = classObjectFor(owner);
  uint32_t* body = instanceFields(object, kFieldObjectFields);
  if (declaringClass == 0 || body == nullptr) return 0;
  body[kFieldObjectRecord] = toMetaRef(field);
  body[kFieldObjectType] = descriptor.length > 0 ? static_cast<uint8_t>(descriptor.text[0]) : 0;
  body[kFieldObjectDescriptor] = descriptorString;
  body[kFieldObjectAccess] = field->accessFlags;
  body[kFieldObjectDeclaringClass] = declaringClass;
  body[kFieldObjectReflect] = reflect;
  body[kFieldObjectName] = nameString;
  return object;
}

// A new array of the element class holding make(record) for each record;
// 0 with a failure pending.
template <typename Record, typename Make>
uint32_t memberArray(ClassRecord* elementClass, const std::vector<Record*>& records, Make make) {
  NativeRoots roots;
  uint32_t array = elementClass == nullptr ? 0 : newObjectArray(elementClass, static_cast<int32_t>(records.size()));
  if (!roots.keep(array)) return 0;
  for (size_t i = 0; i < records.size(); ++i) {
    uint32_t element = make(records[i]);
    if (element == 0) return 0;
    arrayElements<uint32_t>(objectBody(array))[i] = element;
  }
  return array;
}

// ---- Member lists ----

std::vector<const FieldRecord*> reflectedFields(ClassRecord* record, bool declaredOnly) {
  std::vector<const FieldRecord*> fields;
  for (ClassRecord* level = record; level != nullptr; level = declaredOnly ? nullptr : level->superclass()) {
    if (!declaredOnly && !isPublic(level->accessFlags)) continue;
    for (uint16_t i = 0; i < level->fieldCount; ++i) {
      if (declaredOnly || isPublic(level->fields[i].accessFlags)) fields.push_back(&level->fields[i]);
    }
  }
  return fields;
}

// The class's own public field of that name; none when the class itself is
// not public.
const FieldRecord* ownPublicField(const ClassRecord* record, ByteView name) {
  if (!isPublic(record->accessFlags) || record->fields == nullptr) return nullptr;
  for (uint16_t i = 0; i < record->fieldCount; ++i) {
    const FieldRecord& field = record->fields[i];
    if (isPublic(field.accessFlags) && sameText(record->utf8At(field.nameIndex), name)) return &field;
  }
  return nullptr;
}

// The public field of that name among the superinterfaces of the class:
// depth first in declaration order, each interface's own fields before its
// superinterfaces'. `visited` keeps each interface to one search, so a
// lattice of interfaces costs no more than its size; the stack of
// interfaces still to search is explicit, so a long chain cannot exhaust
// the native stack. An interface that does not resolve is passed over.
const FieldRecord* interfaceField(ClassRecord* record, ByteView name, std::unordered_set<ClassRecord*>& visited) {
  std::vector<ClassRecord*> pending;
  auto pushInterfaces = [&](ClassRecord* of) {
    DirectInterfaces interfaces = directInterfacesOf(of);
    for (uint32_t i = interfaces.count; i-- > 0;) {
      ClassRecord* implemented = resolveClassRef(of, interfaces.at(i));
      if (implemented == nullptr) clearPendingException();
      if (implemented != nullptr && !visited.contains(implemented)) pending.push_back(implemented);
    }
  };
  pushInterfaces(record);
  while (!pending.empty()) {
    ClassRecord* next = pending.back();
    pending.pop_back();
    if (!visited.insert(next).second) continue;
    if (const FieldRecord* field = ownPublicField(next, name)) return field;
    pushInterfaces(next);
  }
  return nullptr;
}

// The field Class.getField finds: the class's own public field, then one of
// its superinterfaces, then the superclass's in the same way. A public
// field that a nearer field of another access hides is still found.
const FieldRecord* publicFieldByName(ClassRecord* record, ByteView name) {
  std::unordered_set<ClassRecord*> visited;
  for (ClassRecord* level = record; level != nullptr; level = level->superclass()) {
    if (const FieldRecord* field = ownPublicField(level, name)) return field;
    if (const FieldRecord* field = interfaceField(level, name, visited)) return field;
    // An interface's supertypes are its superinterfaces alone.
    if ((level->accessFlags & kAccInterface) != 0) break;
  }
  return nullptr;
}

// The own methods of a class that are constructors (instance initialisers)
// or plain methods (no initialiser), public ones only when asked.
void addOwnMethods(const ClassRecord* record, bool publicOnly, bool constructors,
                   std::vector<const MethodRecord*>& methods) {
  for (uint16_t i = 0; i < record->methodCount; ++i) {
    const MethodRecord& method = record->methods[i];
    bool initializer = (method.vmFlags & kMethodInitializer) != 0;
    bool wanted = constructors ? initializer && (method.accessFlags & kAccStatic) == 0 : !initializer;
    if (wanted && (!publicOnly || isPublic(method.accessFlags))) methods.push_back(&method);
  }
}

// An interface's methods and, unless declared-only, its super-interfaces',
// depth first in declaration order.
void addInterfaceMethods(ClassRecord* record, bool declaredOnly, std::vector<const MethodRecord*>& methods) {
  addOwnMethods(record, false, false, methods);
  if (declaredOnly) return;
  DirectInterfaces interfaces = directInterfacesOf(record);
  for (uint32_t i = 0; i < interfaces.count; ++i) {
    ClassRecord* parent = resolveClassRef(record, interfaces.at(i));
    if (parent == nullptr) {
      clearPendingException();
      continue;
    }
    addInterfaceMethods(parent, false, methods);
  }
}

std::vector<const MethodRecord*> reflectedMethods(ClassRecord* record, bool declaredOnly, bool constructors) {
  std::vector<const MethodRecord*> methods;
  if ((record->accessFlags & kAccInterface) != 0) {
    if (!constructors) addInterfaceMethods(record, declaredOnly, methods);
    return methods;
  }
  addOwnMethods(record, !declaredOnly, constructors, methods);
  if (declaredOnly || constructors) return methods;
  // A method overridden in a subclass is listed again for each declaring class.
  for (ClassRecord* level = record->superclass(); level != nullptr; level = level->superclass()) {
    addOwnMethods(level, true, false, methods);
  }
  return methods;
}

// ---- Field access ----

// The body of an ixo/sys/Wrapper; null for any other object, whose slots
// (references among them) must not be written as a Wrapper's.
uint32_t* wrapperFields(uint32_t wrapper) {
  return isInstanceOf(wrapper, systemClass(classlib::kWrapper)) ? instanceFields(wrapper, WrapperRef::kFields) : nullptr;
}

struct FieldAccess {
  FieldRecord* field = nullptr;
  uint32_t* storage = nullptr;
  char type = 0;
};

// The field of a Field object and its storage for the target, after the
// checks of nativeFieldGet; a null field when nothing moves (an exception
// may be pending). Initialises a static field's class, so the storage is
// read after every allocation.
FieldAccess fieldAccess(uint32_t fieldObject, uint32_t target, uint32_t wrapper) {
  const uint32_t* body = instanceFields(fieldObject, kFieldObjectFields);
  FieldRecord* field = body == nullptr ? nullptr : checkedFieldRecord(body[kFieldObjectRecord]);
  if (field == nullptr || wrapperFields(wrapper) == nullptr) return {};
  if (!isPublic(field->accessFlags) && !isPublic(body[kFieldObjectAccess])) return {};
  ByteView descriptor = field->owner->utf8At(field->descriptorIndex);
  char type = descriptor.length > 0 ? descriptor.text[0] : 0;
  if ((field->accessFlags & kAccStatic) != 0) {
    if (!initialiseClass(field->owner)) return {};
    return {field, ObjectRef(0).fieldAddress(field), type};
  }
  if (target == 0) return {};
  // Another class's object would have some other field, or none, at the slot.
  if (!isInstanceOf(target, field->owner)) {
    raisePending(kIllegalArgumentException, kNotAnInstanceMessage);
    return {};
  }
  return {field, ObjectRef(target).fieldAddress(field), type};
}

// The field's value into the wrapper's slots by the type letter.
void readField(const FieldAccess& access, uint32_t* wrapper) {
  const uint32_t* storage = access.storage;
  switch (access.type) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z':
      splitWords(static_cast<uint64_t>(int64_t{static_cast<int32_t>(storage[0])}), wordOrders().longWord,
                 wrapper + kWrapperLong);
      break;
    case 'J':
      wrapper[kWrapperLong] = storage[0];
      wrapper[kWrapperLong + 1] = storage[1];
      break;
    case 'D':
      wrapper[kWrapperDouble] = storage[0];
      wrapper[kWrapperDouble + 1] = storage[1];
      break;
    case 'F': {
      double widened = std::bit_cast<float>(storage[0]);
      splitWords(std::bit_cast<uint64_t>(widened), wordOrders().doubleWord, wrapper + kWrapperDouble);
      break;
    }
    default:
      wrapper[kWrapperObject] = storage[0];
  }
}

// The wrapper's value into the field by the type letter; small integral
// types keep only what their type holds.
void writeField(const FieldAccess& access, const uint32_t* wrapper) {
  uint32_t* storage = access.storage;
  auto low = static_cast<uint32_t>(joinWords(wrapper + kWrapperLong, wordOrders().longWord));
  switch (access.type) {
    case 'B':
      storage[0] = static_cast<uint32_t>(int32_t{static_cast<int8_t>(low)});
      break;
    case 'S':
      storage[0] = static_cast<uint32_t>(int32_t{static_cast<int16_t>(low)});
      break;
    case 'C':
      storage[0] = low & 0xffff;
      break;
    case 'Z':
      storage[0] = low & 1;
      break;
    case 'I':
      storage[0] = low;
      break;
    case 'J':
      storage[0] = wrapper[kWrapperLong];
      storage[1] = wrapper[kWrapperLong + 1];
      break;
    case 'D':
      storage[0] = wrapper[kWrapperDouble];
      storage[1] = wrapper[kWrapperDouble + 1];
      break;
    case 'F':
      storage[0] = std::bit_cast<uint32_t>(
          static_cast<float>(std::bit_cast<double>(joinWords(wrapper + kWrapperDouble, wordOrders().doubleWord))));
      break;
    default:
      storage[0] = wrapper[kWrapperObject];
  }
}

uint32_t fieldTransfer(uint32_t* args, bool set) {
  uint32_t wrapper = args[2];
  FieldAccess access = fieldAccess(args[0], args[1], wrapper);
  if (access.field == nullptr || access.storage == nullptr) return 0;
  uint32_t* wrapperBody = wrapperFields(wrapper);
  wrapperBody[kWrapperType] = static_cast<uint8_t>(access.type);
  if (!set) {
    readField(access, wrapperBody);
    return wrapper;
  }
  ByteView descriptor = access.field->owner->utf8At(access.field->descriptorIndex);
  if ((access.type == 'L' || access.type == '[') && !referenceFits(wrapperBody[kWrapperObject], descriptor)) {
    raisePending(kIllegalArgumentException, kTypeMismatchMessage);
    return 0;
  }
  writeField(access, wrapperBody);
  return wrapper;
}

// ---- The natives not declared in the header ----

uint32_t nativeReflectForObject(uint32_t* args) {
  uint32_t* body = checkedObjectBody(args[0]);
  if (body == nullptr) return 0;
  if (!isArrayBody(body)) {
    ClassRecord* record = bodyClass(body);
    return newReflect(record, stringOf(record->name()));
  }
  // An array type is known by its dotted type name.
  return newReflect(nullptr, classObjectName(classObjectOfObject(args[0])));
}

uint32_t nativeReflectInit(uint32_t* args) {
  uint32_t reflect = args[0];
  ClassRecord* record = classOfClassObject(args[1]);
  NativeRoots roots;
  uint32_t typeName = record != nullptr ? stringOf(record->name()) : classObjectName(args[1]);
  if (roots.keep(typeName)) fillReflect(reflect, record, typeName);
  return 0;
}

uint32_t nativeReflectGetClass(uint32_t* args) {
  const uint32_t* body = instanceFields(args[0], kReflectFields);
  if (body == nullptr) return 0;
  if (ClassRecord* record = checkedClassRecord(body[kReflectRecord])) return classObjectFor(record);
  std::string typeName = narrowStringCopy(body[kReflectTypeName]);
  return typeName.starts_with("[") ? classObjectForName(view(typeName)) : 0;
}

uint32_t nativeReflectIsArray(uint32_t* args) {
  const uint32_t* body = checkedObjectBody(args[0]);
  return body != nullptr && isArrayBody(body) ? 1 : 0;
}

uint32_t nativeReflectArrayLength(uint32_t* args) {
  uint32_t* body = checkedObjectBody(args[0]);
  return body != nullptr && isArrayBody(body) ? static_cast<uint32_t>(arrayHeader(body)->length) : ~0u;
}

uint32_t nativeReflectNewArray(uint32_t* args) {
  std::string descriptor = narrowStringCopy(args[0]);
  auto length = static_cast<int32_t>(args[1]);
  if (length < 0 || descriptor.empty()) return 0;
  if (descriptor[0] == 'L') {
    ClassRecord* element = namedClass(descriptor);
    return element == nullptr ? 0 : newObjectArray(element, length);
  }
  if (descriptor[0] == '[') return newMultiArray(1, view(descriptor), &length);
  uint32_t typeCode = charToTypeCode(descriptor[0]);
  return typeCode == 0 ? 0 : newArray(typeCode, length);
}

uint32_t nativeReflectSuperclassName(uint32_t* args) {
  ClassRecord* record = reflectedClass(args[0]);
  ClassRecord* superclass = record == nullptr ? nullptr : record->superclass();
  return superclass == nullptr ? 0 : stringOf(superclass->name());
}

uint32_t nativeReflectInterfaceCount(uint32_t* args) { return directInterfacesOf(reflectedClass(args[0])).count; }

uint32_t nativeReflectInterfaceName(uint32_t* args) {
  ClassRecord* record = reflectedClass(args[0]);
  DirectInterfaces interfaces = directInterfacesOf(record);
  if (args[1] >= interfaces.count) return 0;
  ClassRecord* named = resolveClassRef(record, interfaces.at(args[1]));
  if (named == nullptr) {
    clearPendingException();
    return 0;
  }
  return stringOf(named->name());
}

uint32_t nativeReflectIsInstance(uint32_t* args) {
  ClassRecord* record = reflectedClass(args[0]);
  return record != nullptr && isInstanceOf(args[1], record) ? 1 : 0;
}

uint32_t nativeReflectIsAssignable(uint32_t* args) {
  ClassRecord* from = namedClass(narrowStringCopy(args[0]));
  ClassRecord* to = namedClass(narrowStringCopy(args[1]));
  return from != nullptr && to != nullptr && isAssignableFrom(from, to) ? 1 : 0;
}

uint32_t nativeDefineClass2(uint32_t* args) { return nativeDefineClass(args); }

constexpr std::array<NativeMethodEntry, 23> kReflectionNatives = {{
    {0xfbd5a834, nativeDefineClass, "(Ljava/lang/String;[BII)Ljava/lang/Class;", kInstanceNative},
    {0x3617c80b, nativeDefineClass2, "(Ljava/lang/String;[BII)Ljava/lang/Class;", kInstanceNative},
    {0xd613717b, nativeReflectForObject, "(Ljava/lang/Object;)Ljava/lang/Object;", kStaticNative},
    {0xd61343f9, nativeReflectForName, "(Ljava/lang/String;)Ljava/lang/Object;", kStaticNative},
    {0xd613d79f, nativeReflectInit, "(Ljava/lang/Class;)V", kInstanceNative},
    {0xd6134d24, nativeReflectGetClass, "()Ljava/lang/Class;", kInstanceNative},
    {0xd613819c, nativeReflectIsArray, "(Ljava/lang/Object;)Z", kStaticNative},
    {0xd613e6e0, nativeReflectArrayLength, "(Ljava/lang/Object;)I", kStaticNative},
    {0xd6130e37, nativeReflectNewArray, "(Ljava/lang/String;I)Ljava/lang/Object;", kStaticNative},
    {0xd6130da1, nativeReflectSuperclassName, "()Ljava/lang/String;", kInstanceNative},
    {0xd6133f18, nativeReflectInterfaceCount, "()I", kInstanceNative},
    {0xd61302e1, nativeReflectInterfaceName, "(I)Ljava/lang/String;", kInstanceNative},
    {0xd613cf1f, nativeReflectIsInstance, "(Ljava/lang/Object;)Z", kInstanceNative},
    {0xd613e175, nativeReflectIsAssignable, "(Ljava/lang/String;Ljava/lang/String;)Z", kStaticNative},
    {0xd613dea0, nativeReflectFields, "(Z)[Ljava/lang/Object;", kInstanceNative},
    {0xd6130377, nativeReflectField, "(Ljava/lang/String;ILjava/lang/Object;)Z", kInstanceNative},
    {0xd6133f2d, nativeReflectMethods, "(ZZ)[Ljava/lang/Object;", kInstanceNative},
    {0xd613ef55, nativeReflectMethod,
     "(Ljava/lang/String;Ljava/lang/String;IZLjava/lang/Object;)Ljava/lang/Object;", kInstanceNative},
    {0x9dd15004, nativeFieldGet, "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;", kInstanceNative},
    {0x9dd15304, nativeFieldSet, "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;", kInstanceNative},
    {0xe29d73e5, nativeMethodExceptionTypes, "(Ljava/lang/Object;)[Ljava/lang/Class;", kStaticNative},
    {0xbd12d3d4, nativeMethodInvokeMarker,
     "(Ljava/lang/Object;[Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;", kInstanceNative},
    {0x4e571df7, nativeConstructorNewInstanceMarker, "([Ljava/lang/Object;)Ljava/lang/Object;", kInstanceNative},
}};

}  // namespace

ReflectionClasses& reflectionClasses() {
  static ReflectionClasses classes;
  // The records of a released machine went with its classes.
  if (classes.releases != vmMemoryReleases()) classes = ReflectionClasses{.releases = vmMemoryReleases()};
  return classes;
}

NativeRows reflectionNatives() { return kReflectionNatives; }

uint32_t nativeReflectForName(uint32_t* args) {
  uint32_t typeName = args[0];
  std::string name = narrowStringCopy(typeName);
  if (name.empty()) return 0;
  if (name[0] == '[') return name.size() > 2 ? newReflect(nullptr, typeName) : 0;
  ClassRecord* record = namedClass(name);
  if (record == nullptr) return 0;
  // The class's own internal name, which the lookup's dotted or descriptor
  // form may not be.
  return newReflect(record, stringOf(record->name()));
}

uint32_t nativeReflectMethod(uint32_t* args) {
  uint32_t reflect = args[0];
  uint32_t flags = args[3];
  bool constructor = args[4] != 0;
  uint32_t object = args[5];
  ClassRecord* record = reflectedClass(reflect);
  if (record == nullptr) return 0;
  std::string name = narrowStringCopy(args[1]);
  std::string descriptor = narrowStringCopy(args[2]);
  // Without a `declaring` out-parameter findMethod searches the class's
  // own methods only.
  ClassRecord* declaring = nullptr;
  bool ownOnly = constructor || (flags & kReflectDeclaredOnly) != 0;
  const MethodRecord* method = findMethod(record, view(name), view(descriptor), ownOnly ? nullptr : &declaring);
  if (method == nullptr) return 0;
  bool initializer = (method->vmFlags & kMethodInitializer) != 0;
  if (constructor ? !initializer : initializer && (flags & kReflectInitializersAllowed) == 0) return 0;
  ReflectionClasses& classes = reflectionClasses();
  ClassRecord* objectClass = constructor ? rememberedClass(classes.constructor, classlib::kReflectConstructor)
                                         : rememberedClass(classes.method, classlib::kReflectMethod);
  return objectClass == nullptr ? 0 : fillMethodObject(object, objectClass, method, reflect);
}

uint32_t nativeReflectFields(uint32_t* args) {
  uint32_t reflect = args[0];
  ClassRecord* record = reflectedClass(reflect);
  ClassRecord* fieldClass = rememberedClass(reflectionClasses().field, classlib::kReflectField);
  if (record == nullptr || fieldClass == nullptr) return 0;
  return memberArray(fieldClass, reflectedFields(record, args[1] != 0),
                     [&](const FieldRecord* field) { return fillFieldObject(0, fieldClass, field, reflect); });
}

uint32_t nativeReflectField(uint32_t* args) {
  uint32_t reflect = args[0];
  uint32_t flags = args[2];
  ClassRecord* record = reflectedClass(reflect);
  ClassRecord* fieldClass = rememberedClass(reflectionClasses().field, classlib::kReflectField);
  if (record == nullptr || fieldClass == nullptr || args[3] == 0) return 0;
  std::string name = narrowStringCopy(args[1]);
  bool declaredOnly = (flags & kReflectDeclaredOnly) != 0;
  bool makeAccessible = (flags & kReflectMakeAccessible) != 0;
  const FieldRecord* field = nullptr;
  if (declaredOnly || makeAccessible) {
    ClassRecord* declaring = nullptr;
    field = findFieldByName(record, view(name), declaredOnly ? nullptr : &declaring);
  } else {
    field = publicFieldByName(record, view(name));
  }
  if (field == nullptr || fillFieldObject(args[3], fieldClass, field, reflect) == 0) return 0;
  if (makeAccessible) {
    uint32_t& access = objectBody(args[3])[kFieldObjectAccess];
    access = (access | kAccPublic) & ~uint32_t{kAccPrivate | 0x0004};
  }
  return 1;
}

uint32_t nativeReflectMethods(uint32_t* args) {
  uint32_t reflect = args[0];
  bool constructors = args[2] != 0;
  ClassRecord* record = reflectedClass(reflect);
  ReflectionClasses& classes = reflectionClasses();
  ClassRecord* objectClass = constructors ? rememberedClass(classes.constructor, classlib::kReflectConstructor)
                                          : rememberedClass(classes.method, classlib::kReflectMethod);
  if (record == nullptr || objectClass == nullptr) return 0;
  return memberArray(objectClass, reflectedMethods(record, args[1] != 0, constructors),
                     [&](const MethodRecord* method) { return fillMethodObject(0, objectClass, method, reflect); });
}

uint32_t nativeFieldGet(uint32_t* args) { return fieldTransfer(args, false); }
uint32_t nativeFieldSet(uint32_t* args) { return fieldTransfer(args, true); }

uint32_t nativeMethodExceptionTypes(uint32_t* args) {
  const uint32_t* body = instanceFields(args[0], kMethodObjectFields);
  MethodRecord* method = body == nullptr ? nullptr : checkedMethodRecord(body[kMethodObjectRecord]);
  if (method == nullptr) return 0;
  std::vector<ClassRecord*> types;
  if (const uint8_t* list = method->declaredExceptions) {
    for (uint32_t i = 0, count = bigEndian16(list); i < count; ++i) {
      ClassRecord* type = resolveClassRef(method->owner, bigEndian16(list + 2 + 2 * i));
      if (type == nullptr) return 0;
      types.push_back(type);
    }
  }
  ClassRecord* classClass = findClass(classlib::kClass, 0);
  return memberArray(classClass, types, [](ClassRecord* type) { return classObjectFor(type); });
}

uint32_t nativeDefineClass(uint32_t* args) {
  uint32_t loader = args[0];
  uint32_t name = args[1];
  ArrayRange range(args[2], static_cast<int32_t>(args[3]), static_cast<int32_t>(args[4]));
  if (name == 0) {
    raisePending(kNullPointerException, classlib::name(""));
    return 0;
  }
  if (!range.check(kTypeByte)) return 0;
  // A copy: defining allocates, which may move the array's body.
  const uint8_t* first = range.data() + range.offset;
  std::vector<uint8_t> bytes(first, first + range.count);
  std::string className = narrowStringCopy(name);
  std::replace(className.begin(), className.end(), '.', '/');
  ClassDefinition definition;
  definition.name = view(className);
  definition.bytes = bytes.data();
  definition.length = range.count;
  definition.copy = true;
  definition.loader = loader;
  ClassRecord* record = defineClass(definition);
  return record == nullptr ? 0 : classObjectFor(record);
}

}  // namespace ixo
