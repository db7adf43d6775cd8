#include "natives/reflection_natives.h"

#include <algorithm>
#include <array>
#include <string>

#include "vm/class_library.h"
#include "vm/heap.h"
#include "vm/linker.h"
#include "vm/native_access.h"
#include "vm/reflected_call.h"

namespace ixo {

namespace {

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
  std::replace(name.begin(), name.end(), '.', '/');
  if (name.back() == ';') name = name.size() < 2 ? std::string() : name.substr(1, name.size() - 2);
  return systemClass(view(name));
}

// A new Reflect for the class (null for an array type) and its type name,
// which stays on the native root stack while the Reflect is made.
uint32_t newReflect(ClassRecord* record, uint32_t typeName) {
  ClassRecord* reflectClass = systemClass(classlib::kReflect);
  NativeRoots roots;
  if (reflectClass == nullptr || !roots.keep(typeName)) return 0;
  uint32_t reflect = newInstance(reflectClass);
  uint32_t* body = instanceFields(reflect, kReflectFields);
  if (body == nullptr) return 0;
  body[kReflectRecord] = record == nullptr ? 0 : toMetaRef(record);
  body[kReflectTypeName] = typeName;
  // Field kReflectClassObject, the class's Class object, is filled once the
  // machine makes Class objects; until then it stays 0 like an array type's.
  return reflect;
}

// The class of a Reflect object; null for an array type and for anything
// that is not a Reflect of a loaded class.
ClassRecord* reflectedClass(uint32_t reflect) {
  const uint32_t* body = instanceFields(reflect, kReflectFields);
  return body == nullptr ? nullptr : checkedClassRecord(body[kReflectRecord]);
}

// The letter after ')' of a method descriptor, 0 without one.
uint32_t returnTypeLetter(ByteView descriptor) {
  int32_t close = descriptor.lastIndexOf(')');
  return close >= 0 && close + 1 < descriptor.length ? static_cast<uint8_t>(descriptor.text[close + 1]) : 0;
}

// Whether the object is an instance of the class or a subclass.
bool isInstanceOf(uint32_t object, ClassRecord* record) {
  ClassRecord* own = ObjectRef(object).classOf();
  return own != nullptr && isAssignableFrom(own, record);
}

// Fills the Method or Constructor object (a new one of the class when none
// is given) for the method found through the Reflect; null when the object
// is of another class or an allocation failed.
uint32_t fillMethodObject(uint32_t object, ClassRecord* objectClass, const MethodRecord* method, uint32_t reflect) {
  if (object == 0) {
    object = newInstance(objectClass);
  } else if (!isInstanceOf(object, objectClass)) {
    return 0;
  }
  NativeRoots roots;
  ClassRecord* owner = method->owner;
  ByteView descriptor = owner->utf8At(method->descriptorIndex);
  if (!roots.keep(object)) return 0;
  uint32_t descriptorString = stringOf(descriptor);
  if (!roots.keep(descriptorString)) return 0;
  uint32_t nameString = stringOf(owner->utf8At(method->nameIndex));
  uint32_t* body = instanceFields(object, kMethodObjectFields);
  if (nameString == 0 || body == nullptr) return 0;
  body[kMethodObjectRecord] = toMetaRef(method);
  body[kMethodObjectDeclaringRecord] = toMetaRef(owner);
  body[kMethodObjectReturnType] = returnTypeLetter(descriptor);
  body[kMethodObjectDescriptor] = descriptorString;
  body[kMethodObjectAccess] = method->accessFlags;
  // Field kMethodObjectDeclaringClass, the declaring class's Class object,
  // is filled once the machine makes Class objects; until then it stays 0.
  body[kMethodObjectDeclaringClass] = 0;
  body[kMethodObjectReflect] = reflect;
  body[kMethodObjectName] = nameString;
  return object;
}

constexpr std::array<NativeMethodEntry, 4> kReflectionNatives = {{
    {0xd61343f9, nativeReflectForName},
    {0xd613ef55, nativeReflectMethod},
    {0xbd12d3d4, nativeMethodInvokeMarker},
    {0x4e571df7, nativeConstructorNewInstanceMarker},
}};

}  // namespace

ReflectionClasses& reflectionClasses() {
  static ReflectionClasses classes;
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

}  // namespace ixo
