/*
 * Maps classes and types to java/lang/Class instances and back. classObjectFor caches one Class
 * object per ClassRecord in the record's classObject word. Primitive and array types get Class
 * objects with no record, kept in a name table that markTypeClassObjects keeps alive and
 * releaseClassObjects empties. Each instance holds the record's MetaRef, a name String, the
 * defining loader and a dotted name cached on first request. The natives in the table answer
 * getClass, forName, superclass, interfaces, inner classes, modifiers and loader from these
 * records, and forName resolves names as the calling code's loader sees them.
 */
#include "vm/heap/class_objects.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "vm/base/core_classes.h"
#include "vm/base/exception_names.h"
#include "vm/classes/class_file.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/string_intern.h"

namespace ixo {

namespace {

// These are the slots of a Class body. classObjectBody and makeClassObject require
// instanceSlotCount to reach kCachedNameField, so all four slots can be indexed without further
// checks.
constexpr uint32_t kRecordField = 1;
constexpr uint32_t kNameField = 2;
constexpr uint32_t kLoaderField = 3;
constexpr uint32_t kCachedNameField = 4;

// What getModifiers answers for a primitive or array type: public final
// abstract.
constexpr uint32_t kTypeModifiers = 0x0411;

constexpr ByteView kInnerClassesAttribute = classlib::name("InnerClasses");

// The Class objects of types by type name, and their names by handle.
struct TypeClassObjects {
  // Keys use the slashed form, for example "[I" or "[Ljava/lang/String;". A primitive type's key
  // is its bare letter, as nativeClassForPrimitive passes it.
  std::unordered_map<std::string, uint32_t> byName;
  // This reverse map lets classObjectName and nativeClassSuperclass tell an array type (a leading
  // '[') from a primitive one.
  std::unordered_map<uint32_t, std::string> names;
};

TypeClassObjects& typeClassObjects() {
  static TypeClassObjects table;
  return table;
}

ClassRecord* classClass() {
  ClassRecord* record = coreClasses().classClass;
  // Falls back to requireClass while the core table has no Class record yet, and the result can
  // still be null.
  return record != nullptr ? record : requireClass(classlib::kClass, 0);
}

// The body of a live java/lang/Class instance with its four fields, or null.
uint32_t* classObjectBody(uint32_t handle) {
  uint32_t* body = checkedObjectBody(handle);
  ClassRecord* record = classClass();
  if (body == nullptr || isArrayBody(body) || bodyClass(body) != record) return nullptr;
  // A Class class with fewer than four instance slots also yields null, so callers never index
  // past the body.
  return record->instanceSlotCount >= kCachedNameField ? body : nullptr;
}

uint32_t internUtf8(const std::string& text) {
  return internUtf8String(ByteView(text.data(), static_cast<int32_t>(text.size()), false));
}

// A Class instance with the record word and the name String.
uint32_t makeClassObject(ClassRecord* record, const std::string& name, uint32_t loader) {
  ClassRecord* type = classClass();
  if (type == nullptr || type->instanceSlotCount < kCachedNameField) return 0;
  uint32_t object = newInstance(type);
  // The new instance stays a native root while its name is interned, so a collection during
  // interning cannot lose it. Any failure answers 0.
  if (object == 0 || !pushNativeRoot(object)) return 0;
  uint32_t nameString = internUtf8(name);
  popNativeRoot();
  if (nameString == 0) return 0;
  uint32_t* body = objectBody(object);
  // Type objects pass no record and get record word 0, which classOfClassObject reads as "no
  // class".
  body[kRecordField] = record != nullptr ? toMetaRef(record) : 0;
  body[kNameField] = nameString;
  body[kLoaderField] = loader;
  return object;
}

std::string text(ByteView view) { return std::string(view.text, static_cast<size_t>(view.length)); }

std::string dotted(std::string name) {
  std::replace(name.begin(), name.end(), '/', '.');
  return name;
}

// The keyword of a primitive type letter, "?" for anything else.
const char* primitiveName(char letter) {
  switch (letter) {
    case 'B': return "byte";
    case 'C': return "char";
    case 'D': return "double";
    case 'F': return "float";
    case 'I': return "int";
    case 'J': return "long";
    case 'S': return "short";
    case 'V': return "void";
    case 'Z': return "boolean";
    default: return "?";
  }
}

// The type name a Class object of a type was made for; "" for any other
// handle.
std::string typeNameOfClassObject(uint32_t classObject) {
  auto found = typeClassObjects().names.find(classObject);
  return found != typeClassObjects().names.end() ? found->second : std::string();
}

ByteView view(const std::string& name) { return ByteView(name.data(), static_cast<int32_t>(name.size()), false); }

std::string slashed(std::string name) {
  std::replace(name.begin(), name.end(), '.', '/');
  return name;
}

// The defining loader of the class whose code called the running native;
// 0 for the system loader and a direct call.
uint32_t callerLoader() {
  const ClassRecord* owner = classHooks().callerClass != nullptr ? classHooks().callerClass() : nullptr;
  return owner != nullptr && !owner->isPacked() ? owner->loader : 0;
}

// A class by internal name as the calling code sees it: the system loader's
// classes, then those of the caller's user loader. Another user loader's
// class of that name is not seen.
ClassRecord* visibleClass(const std::string& name) {
  uint32_t loader = callerLoader();
  ClassRecord* record = findClass(view(name), 0);
  // A class found under another user loader is hidden from this caller. Packed classes and classes
  // of loader 0 stay visible.
  if (record != nullptr && !record->isPacked() && record->loader != 0 && record->loader != loader) record = nullptr;
  // The caller's own loader is asked only when nothing is pending, so an exception raised by the
  // lookup survives.
  if (record == nullptr && loader != 0 && !exceptionPending()) record = loadClassThroughLoader(view(name), loader);
  return record;
}

// Whether an array type name ("[" and an element type, slashes) names an
// existing type: a primitive letter, an array type, or "L" + a class + ";".
bool arrayTypeExists(const std::string& name) {
  if (name.size() < 2 || name[0] != '[') return false;
  char element = name[1];
  // For example, "[[I" recurses to "[I", which passes the two-character check below.
  if (element == '[') return arrayTypeExists(name.substr(1));
  // "[Ljava/lang/String;" looks up "java/lang/String". The size check rejects "[L;" before substr
  // could produce an empty name.
  if (element == 'L') return name.back() == ';' && name.size() > 3 && visibleClass(name.substr(2, name.size() - 3));
  return name.size() == 2 && std::string("BCDFIJSZ").find(element) != std::string::npos;
}

// Class.forName's lookup of the name as requested; java/lang/ClassNotFoundException
// with that name when nothing is found and nothing else is pending.
uint32_t classForRequestedName(const std::string& requested) {
  std::string name = slashed(requested);
  uint32_t found = 0;
  // An empty name falls to arrayTypeExists, which rejects it, so it ends in
  // ClassNotFoundException.
  if (!name.empty() && name[0] != '[') {
    if (ClassRecord* record = visibleClass(name)) found = classObjectFor(record);
  } else if (arrayTypeExists(name)) {
    found = classObjectForName(view(name));
  }
  // The exception carries the name exactly as requested, with dots kept, not the slashed form.
  if (found == 0 && !exceptionPending()) raisePending(kClassNotFoundException, view(requested));
  return found;
}

uint32_t nativeGetClass(uint32_t* args) { return classObjectOfObject(args[0]); }
uint32_t nativeClassName(uint32_t* args) { return classObjectName(args[0]); }
uint32_t nativeClassIsInterface(uint32_t* args) {
  ClassRecord* record = classOfClassObject(args[0]);
  return record != nullptr && (record->accessFlags & kAccInterface) != 0 ? 1 : 0;
}

// Each row pairs a descriptor with its native and marks whether args[0] is a receiver or the first
// argument.
constexpr NativeMethodEntry kClassObjectNatives[] = {
    {0x7e50699b, nativeGetClass, "()Ljava/lang/Class;", kInstanceNative},
    {0x660ff62c, nativeForName, "(Ljava/lang/String;)Ljava/lang/Class;", kStaticNative},
    {0x660f1aae, nativeForNameRange, "(Ljava/lang/String;II)Ljava/lang/Class;", kStaticNative},
    {0x660f7671, nativeClassForName, "(Ljava/lang/String;)Ljava/lang/Class;", kStaticNative},
    {0x660fece0, nativeClassForPrimitive, "(C)Ljava/lang/Class;", kStaticNative},
    {0x660f6c9b, nativeClassName, "()Ljava/lang/String;", kInstanceNative},
    {0x660ff560, nativeClassSuperclass, "()Ljava/lang/Class;", kInstanceNative},
    {0x660f03e1, nativeClassInterfaces, "()[Ljava/lang/Class;", kInstanceNative},
    {0x660f7b66, nativeClassInnerClasses, "()[Ljava/lang/Class;", kInstanceNative},
    {0x660f460e, nativeClassIsInterface, "()Z", kInstanceNative},
    {0x660fe6aa, nativeClassIsAssignableFrom, "(Ljava/lang/Class;)Z", kInstanceNative},
    {0x660f5f0f, nativeClassModifiers, "()I", kInstanceNative},
    {0x660f9527, nativeClassLoader, "()Ljava/lang/ClassLoader;", kInstanceNative},
};

}  // namespace

uint32_t classObjectFor(ClassRecord* record) {
  if (record == nullptr) return 0;
  // A failed creation stores 0 here, so the next call tries again.
  if (record->classObject != 0) return record->classObject;
  uint32_t loader = record->isPacked() ? 0 : record->loader;
  // The string given here is descriptor-shaped, but classObjectName takes the visible name from
  // the record, not from this field.
  uint32_t object = makeClassObject(record, "L" + text(record->name()) + ";", loader);
  record->classObject = object;
  return object;
}

uint32_t classArray(const std::vector<ClassRecord*>& records) {
  uint32_t array = newObjectArray(classClass(), static_cast<int32_t>(records.size()));
  // The array stays rooted while classObjectFor allocates element objects.
  if (array == 0 || !pushNativeRoot(array)) return 0;
  for (size_t i = 0; i < records.size(); ++i) {
    uint32_t element = classObjectFor(records[i]);
    // A null record leaves a null element. A record whose Class object cannot be made stops the
    // filling, and the answer is 0 whenever an exception is pending at the end.
    if (records[i] != nullptr && element == 0) break;
    arrayElements<uint32_t>(objectBody(array))[i] = element;
  }
  popNativeRoot();
  return exceptionPending() ? 0 : array;
}

uint32_t classObjectForName(ByteView typeName) {
  // Slashing first means "[Ljava.lang.String;" and "[Ljava/lang/String;" share one entry.
  std::string name = slashed(text(typeName));
  TypeClassObjects& table = typeClassObjects();
  auto found = table.byName.find(name);
  if (found != table.byName.end()) return found->second;
  // The name field gets the dotted form while the key stays slashed. A failed creation is not
  // cached.
  uint32_t object = makeClassObject(nullptr, dotted(name), 0);
  if (object != 0) {
    table.byName.emplace(name, object);
    table.names.emplace(object, name);
  }
  return object;
}

uint32_t classObjectOfObject(uint32_t handle) {
  uint32_t* body = checkedObjectBody(handle);
  if (body == nullptr) return 0;
  if (!isArrayBody(body)) return classObjectFor(bodyClass(body));
  ObjectType type = objectTypeOf(handle);
  std::string name = "[";
  if (type.arrayTypeCode == kTypeArray) {
    // The element descriptor is appended whole, so an element type "[I" gives "[[I".
    name += text(type.elementDescriptor);
  } else if (type.arrayTypeCode == kTypeObject) {
    // A missing element class is named as java/lang/Object.
    name += "L" + (type.elementClass != nullptr ? text(type.elementClass->name()) : text(classlib::kObject)) + ";";
  } else {
    name += typeCodeToChar(type.arrayTypeCode);
  }
  return classObjectForName(ByteView(name.data(), static_cast<int32_t>(name.size()), false));
}

ClassRecord* classOfClassObject(uint32_t classObject) {
  uint32_t* body = classObjectBody(classObject);
  // The record word is an int field that reflection can write: it is
  // trusted only when it names a class of the tables.
  return body != nullptr && body[kRecordField] != 0 ? checkedClassRecord(body[kRecordField]) : nullptr;
}

uint32_t classObjectName(uint32_t classObject) {
  uint32_t* body = classObjectBody(classObject);
  if (body == nullptr) {
    // A null handle, or one that is not a Class instance, raises NullPointerException with an
    // empty message.
    raisePending(kNullPointerException, classlib::name(""));
    return 0;
  }
  if (body[kCachedNameField] != 0) return body[kCachedNameField];
  std::string name;
  if (ClassRecord* record = classOfClassObject(classObject)) {
    name = dotted(text(record->name()));
  } else {
    std::string typeName = typeNameOfClassObject(classObject);
    // A record-less object maps through the table, for example "I" to "int" or "[I" to "[I". A
    // Class instance found in neither place gives "?".
    name = !typeName.empty() && typeName[0] == '[' ? dotted(typeName) : primitiveName(typeName.empty() ? 0 : typeName[0]);
  }
  uint32_t string = internUtf8(name);
  // Only a successful intern is cached, so a failure is retried on the next call.
  if (string != 0) objectBody(classObject)[kCachedNameField] = string;
  return string;
}

void markTypeClassObjects() {
  // Only byName is walked, because names holds the same handles as keys.
  for (const auto& entry : typeClassObjects().byName) markObject(entry.second);
}

void releaseClassObjects() {
  typeClassObjects().byName.clear();
  typeClassObjects().names.clear();
}

NativeRows classObjectNatives() { return kClassObjectNatives; }

uint32_t nativeForName(uint32_t* args) {
  if (args[0] == 0) {
    raisePending(kNullPointerException, classlib::name(""));
    return 0;
  }
  return classForRequestedName(narrowStringCopy(args[0]));
}

uint32_t nativeForNameRange(uint32_t* args) {
  if (args[0] == 0) {
    raisePending(kNullPointerException, classlib::name(""));
    return 0;
  }
  WideView units = javaStringView(args[0]);
  auto start = static_cast<int32_t>(args[1]);
  auto end = static_cast<int32_t>(args[2]);
  // For example, start 2 and end 1 on a five-unit string raise "begin 2, end 1, length 5".
  if (start < 0 || end > units.length || start > end) {
    std::string message = "begin " + std::to_string(start) + ", end " + std::to_string(end) + ", length " +
                          std::to_string(units.length);
    raisePending(kStringIndexOutOfBoundsException, view(message));
    return 0;
  }
  std::string name;
  // Each UTF-16 unit is cut to its low byte.
  for (int32_t i = start; i < end; ++i) name += static_cast<char>(units.text[i] & 0xff);
  return classForRequestedName(name);
}

uint32_t nativeClassForName(uint32_t* args) {
  std::string name = narrowStringCopy(args[0]);
  // Makes or reuses a record-less Class object for the name as given, with no class lookup or
  // existence check.
  return classObjectForName(view(name));
}

uint32_t nativeClassForPrimitive(uint32_t* args) {
  // The char's low byte becomes the key, so 'I' gives the object keyed "I", which classObjectName
  // reports as "int".
  char letter = static_cast<char>(args[0] & 0xff);
  return classObjectForName(ByteView(&letter, 1, false));
}

uint32_t nativeClassSuperclass(uint32_t* args) {
  ClassRecord* record = classOfClassObject(args[0]);
  if (record == nullptr) {
    // Every array type extends java/lang/Object; primitive types extend nothing.
    return typeNameOfClassObject(args[0]).starts_with("[") ? classObjectFor(findClass(classlib::kObject, 0)) : 0;
  }
  // An interface answers null, and so does a class whose superclass() is null.
  return (record->accessFlags & kAccInterface) != 0 ? 0 : classObjectFor(record->superclass());
}

uint32_t nativeClassInterfaces(uint32_t* args) {
  ClassRecord* record = classOfClassObject(args[0]);
  if (record == nullptr) return 0;
  DirectInterfaces interfaces = directInterfacesOf(record);
  std::vector<ClassRecord*> records;
  for (uint32_t i = 0; i < interfaces.count; ++i) {
    ClassRecord* resolved = resolveClassRef(record, interfaces.at(i));
    // One that does not resolve is left null, and nothing is raised.
    if (resolved == nullptr) clearPendingException();
    records.push_back(resolved);
  }
  return classArray(records);
}

uint32_t nativeClassInnerClasses(uint32_t* args) {
  ClassRecord* record = classOfClassObject(args[0]);
  std::vector<ClassRecord*> members;
  const uint8_t* attribute = record == nullptr ? nullptr : findAttribute(record, record->attributes, kInnerClassesAttribute);
  // The attribute's length word precedes its body, which findAttribute has
  // found inside the class: entries past it are not read.
  uint32_t fitting = attribute == nullptr ? 0 : bigEndian32(attribute - 4);
  // The count is capped both by the declared entry count and by how many 8-byte entries fit in the
  // length minus 2. For example, length 18 with 5 declared gives min(5, 2) = 2.
  uint32_t count = fitting < 2 ? 0 : std::min(bigEndian16(attribute), (fitting - 2) / 8);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = attribute + 2 + 8 * i;
    uint32_t inner = bigEndian16(entry);
    uint32_t outer = bigEndian16(entry + 2);
    // Entries with no inner class, no outer class or no inner name index are skipped. By the
    // class-file format these are the top-level, local and anonymous entries.
    if (inner == 0 || outer == 0 || bigEndian16(entry + 4) == 0) continue;
    // Only classes declared directly in this class are kept, and an outer class that fails to
    // resolve is cleared and skipped.
    if (resolveClassRef(record, outer) != record) {
      clearPendingException();
      continue;
    }
    ClassRecord* member = resolveClassRef(record, inner);
    // An inner class that does not resolve ends the call with 0, leaving whatever the resolution
    // left pending.
    if (member == nullptr) return 0;
    members.push_back(member);
  }
  return classArray(members);
}

uint32_t nativeClassIsAssignableFrom(uint32_t* args) {
  ClassRecord* record = classOfClassObject(args[0]);
  ClassRecord* other = classOfClassObject(args[1]);
  // The argument order asks whether the argument's class converts to this one. Any record-less
  // type, primitive or array, answers false.
  return record != nullptr && other != nullptr && isAssignableFrom(other, record) ? 1 : 0;
}

uint32_t nativeClassModifiers(uint32_t* args) {
  ClassRecord* record = classOfClassObject(args[0]);
  // Primitive and array types answer public final abstract (kTypeModifiers).
  return record != nullptr ? record->accessFlags : kTypeModifiers;
}

uint32_t nativeClassLoader(uint32_t* args) {
  ClassRecord* record = classOfClassObject(args[0]);
  // Packed classes and record-less types report loader 0.
  return record != nullptr && !record->isPacked() ? record->loader : 0;
}

}  // namespace ixo
