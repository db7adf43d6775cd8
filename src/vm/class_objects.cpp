/*
 * Gives every class record and every primitive or array type one java/lang/Class object, made on
 * first request. A class record's object is cached in record->classObject; a type's object is
 * cached in a table keyed by its slash-form type name, with a reverse map so classObjectName can
 * recover the type from the handle alone. Names for getName are built lazily and cached in the
 * object's fourth field. The collector must call markTypeClassObjects, since the table's entries
 * have no other root, and releaseClassObjects empties it at tear-down.
 */
#include "vm/class_objects.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "vm/bootstrap.h"
#include "vm/collector.h"
#include "vm/heap.h"
#include "vm/pending_exception.h"
#include "vm/string_intern.h"

namespace ixo {

namespace {

// Positions of the Class fields written here; the fifth field, the recycle cache, is never touched
// in this file.
constexpr uint32_t kRecordField = 1;
constexpr uint32_t kNameField = 2;
constexpr uint32_t kLoaderField = 3;
constexpr uint32_t kCachedNameField = 4;

// The Class objects of types by type name, and their names by handle.
struct TypeClassObjects {
  // byName keys are type names as given, such as "[I"; names maps each handle back to that same
  // key.
  std::unordered_map<std::string, uint32_t> byName;
  std::unordered_map<uint32_t, std::string> names;
};

TypeClassObjects& typeClassObjects() {
  static TypeClassObjects table;
  return table;
}

// Uses the core table's entry once it is set, else resolves java/lang/Class by name.
ClassRecord* classClass() {
  ClassRecord* record = coreClasses().classClass;
  return record != nullptr ? record : requireClass(classlib::kClass, 0);
}

// The body of a live java/lang/Class instance with its four fields, or null.
uint32_t* classObjectBody(uint32_t handle) {
  uint32_t* body = checkedObjectBody(handle);
  ClassRecord* record = classClass();
  if (body == nullptr || isArrayBody(body) || bodyClass(body) != record) return nullptr;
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
  if (object == 0 || !pushNativeRoot(object)) return 0;
  uint32_t nameString = internUtf8(name);
  popNativeRoot();
  if (nameString == 0) return 0;
  uint32_t* body = objectBody(object);
  body[kRecordField] = record != nullptr ? toMetaRef(record) : 0;
  body[kNameField] = nameString;
  body[kLoaderField] = loader;
  return object;
}

std::string text(ByteView view) { return std::string(view.text, static_cast<size_t>(view.length)); }

// For example, "[Ljava/lang/String;" becomes "[Ljava.lang.String;".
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

uint32_t nativeGetClass(uint32_t* args) { return classObjectOfObject(args[0]); }
uint32_t nativeClassName(uint32_t* args) { return classObjectName(args[0]); }
// A type's Class object has no record, so it never answers 1.
uint32_t nativeClassIsInterface(uint32_t* args) {
  ClassRecord* record = classOfClassObject(args[0]);
  return record != nullptr && (record->accessFlags & kAccInterface) != 0 ? 1 : 0;
}

// The Class of the superclass; null for a type and for java/lang/Object.
uint32_t nativeClassSuperclass(uint32_t* args) {
  ClassRecord* record = classOfClassObject(args[0]);
  return record != nullptr ? classObjectFor(record->superclass()) : 0;
}

constexpr NativeMethodEntry kClassObjectNatives[] = {
    {0x660ff560, nativeClassSuperclass},
    {0x7e50699b, nativeGetClass},
    {0x660f6c9b, nativeClassName},
    {0x660f460e, nativeClassIsInterface},
};

}  // namespace

// A failed creation stores 0, so a later call tries again. Records that are packed always get
// loader 0.
uint32_t classObjectFor(ClassRecord* record) {
  if (record == nullptr) return 0;
  if (record->classObject != 0) return record->classObject;
  uint32_t loader = record->isPacked() ? 0 : record->loader;
  uint32_t object = makeClassObject(record, "L" + text(record->name()) + ";", loader);
  record->classObject = object;
  return object;
}

uint32_t classObjectForName(ByteView typeName) {
  std::string name = text(typeName);
  TypeClassObjects& table = typeClassObjects();
  auto found = table.byName.find(name);
  if (found != table.byName.end()) return found->second;
  // Only a successful object enters the table; from then on markTypeClassObjects keeps it alive.
  uint32_t object = makeClassObject(nullptr, dotted(name), 0);
  if (object != 0) {
    table.byName.emplace(name, object);
    table.names.emplace(object, name);
  }
  return object;
}

// Arrays have no class record, so their type name is built and looked up by name. An object array
// of unknown element class is named as an array of java/lang/Object, and a primitive array becomes
// "[" plus its letter, for example "[I".
uint32_t classObjectOfObject(uint32_t handle) {
  uint32_t* body = checkedObjectBody(handle);
  if (body == nullptr) return 0;
  if (!isArrayBody(body)) return classObjectFor(bodyClass(body));
  ObjectType type = objectTypeOf(handle);
  std::string name = "[";
  if (type.arrayTypeCode == kTypeArray) {
    name += text(type.elementDescriptor);
  } else if (type.arrayTypeCode == kTypeObject) {
    name += "L" + (type.elementClass != nullptr ? text(type.elementClass->name()) : text(classlib::kObject)) + ";";
  } else {
    name += typeCodeToChar(type.arrayTypeCode);
  }
  return classObjectForName(ByteView(name.data(), static_cast<int32_t>(name.size()), false));
}

ClassRecord* classOfClassObject(uint32_t classObject) {
  uint32_t* body = classObjectBody(classObject);
  return body != nullptr && body[kRecordField] != 0 ? fromMetaRef<ClassRecord>(body[kRecordField]) : nullptr;
}

uint32_t classObjectName(uint32_t classObject) {
  uint32_t* body = classObjectBody(classObject);
  if (body == nullptr) {
    raisePending(kNullPointerException, classlib::name(""));
    return 0;
  }
  // Field 4 holds the answer of an earlier call, so the name is built only once per object.
  if (body[kCachedNameField] != 0) return body[kCachedNameField];
  std::string name;
  if (ClassRecord* record = classOfClassObject(classObject)) {
    name = dotted(text(record->name()));
  } else {
    auto found = typeClassObjects().names.find(classObject);
    std::string typeName = found != typeClassObjects().names.end() ? found->second : "";
    // A type name starting with "[" keeps its form with dots. Any other name maps its first letter
    // to a keyword, so "I" gives "int".
    name = !typeName.empty() && typeName[0] == '[' ? dotted(typeName) : primitiveName(typeName.empty() ? 0 : typeName[0]);
  }
  uint32_t string = internUtf8(name);
  // The body is fetched again because interning may have allocated. A failed intern leaves the
  // cache empty for the next call.
  if (string != 0) objectBody(classObject)[kCachedNameField] = string;
  return string;
}

void markTypeClassObjects() {
  for (const auto& entry : typeClassObjects().byName) markObject(entry.second);
}

// Only the table is emptied; the objects themselves go with the heap.
void releaseClassObjects() {
  typeClassObjects().byName.clear();
  typeClassObjects().names.clear();
}

NativeRows classObjectNatives() { return kClassObjectNatives; }

}  // namespace ixo
