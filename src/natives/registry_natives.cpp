#include "natives/registry_natives.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry_key.h"
#include "vm/base/exception_names.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

// The peer: a RegistryKey is a plain object, so the peer table holds it
// through this counted owner.
class RegistryKeyPeer : public RefObject {
 public:
  explicit RegistryKeyPeer(RegistryKey* key) : key(key) {}
  std::unique_ptr<RegistryKey> key;
};

// The key object; its class is the natives' own, so its fields are the
// declared ones.
class KeyObject : public ObjectRef {
 public:
  static constexpr uint32_t kFields = 7;
  enum Field : uint32_t { kDetached = 2, kRoot = 3, kPath = 4, kWrite = 5, kCreate = 6, kViewFlags = 7 };

  explicit KeyObject(uint32_t handle) : ObjectRef(handle) {}

  // The open key, or null.
  RegistryKey* key() const {
    auto* peer = peerAs<RegistryKeyPeer>(PeerKind::kRegistryKey);
    return peer == nullptr ? nullptr : peer->key.get();
  }
  uint32_t field(Field field) const {
    uint32_t* body = instanceBody(kFields);
    return body == nullptr ? 0 : body[field];
  }
  // Clears field 1 without releasing anything (it holds no peer of ours).
  void clearPeerField() const {
    if (uint32_t* body = instanceBody(kFields)) body[1] = 0;
  }
};

// A name argument: null for no String (the default value); false for a
// name the platform would cut short.
bool nameOf(uint32_t string, WideView& name) {
  name = javaStringView(string);
  return !name.holdsNul();
}

uint32_t raiseIndexError(int32_t index) {
  std::string text = std::to_string(index);
  raisePending(kIndexOutOfBoundsException, ByteView(text.data(), static_cast<int32_t>(text.size()), false));
  return 0;
}

// The value object: fields 1 and 4 Strings, 2 any object, 3 an int. Only
// an object whose class declares them so takes references by position.
class ValueObject : public ObjectRef {
 public:
  static constexpr uint32_t kFields = 4;
  enum Field : uint32_t { kName = 1, kData = 2, kNumber = 3, kExpanded = 4 };

  explicit ValueObject(uint32_t handle) : ObjectRef(handle) {}

  bool wellFormed() const {
    ClassRecord* record = classOf();
    if (record == nullptr || instanceBody(kFields) == nullptr) return false;
    constexpr ByteView kString = classlib::name("Ljava/lang/String;");
    return sameText(instanceSlotDescriptor(record, kName - 1), kString) &&
           sameText(instanceSlotDescriptor(record, kData - 1), classlib::name("Ljava/lang/Object;")) &&
           sameText(instanceSlotDescriptor(record, kNumber - 1), classlib::name("I")) &&
           sameText(instanceSlotDescriptor(record, kExpanded - 1), kString);
  }
  void set(Field field, uint32_t word) const { instanceBody(kFields)[field] = word; }
};

// Fills a well-formed value object from the value read; the name is the
// given String, or a new one of the value's name when none is given. False
// for a kind that is not read and for a failed allocation.
bool fillValue(ValueObject object, uint32_t givenName, RegistryValue& value) {
  if (value.kind == kValueNone) return false;
  uint32_t name = givenName;
  if (name == 0) {
    WideView text = value.name.view();
    name = newString(text.length, nullptr, text.text);
    if (name == 0) return false;
  }
  if (!pushNativeRoot(name)) return false;
  uint32_t data = 0;
  if (value.kind == kValueString || value.kind == kValueExpandable) {
    WideView text = value.text.view();
    data = newString(text.length, nullptr, text.text);
  } else if (value.kind == kValueBinary) {
    data = newArray(kTypeByte, value.data.length);
    if (data != 0 && value.data.length > 0) {
      std::memcpy(ArrayRange(data).data(), value.data.data, static_cast<size_t>(value.data.length));
    }
  }
  popNativeRoot();
  if (value.kind != kValueNumber && data == 0) return false;
  object.set(ValueObject::kName, name);
  object.set(ValueObject::kData, value.kind == kValueString || value.kind == kValueBinary ? data : 0);
  object.set(ValueObject::kNumber, value.kind == kValueNumber ? static_cast<uint32_t>(value.number) : 0);
  object.set(ValueObject::kExpanded, value.kind == kValueExpandable ? data : 0);
  return true;
}

// A String[] of the names; 0 with an exception pending when it cannot be
// made.
uint32_t stringArrayOf(const RefVector& names) {
  ClassRecord* stringClass = heap().stringClass != nullptr ? heap().stringClass : findLoadedClass(classlib::kString);
  int32_t count = names.length;
  uint32_t array = newObjectArray(stringClass, count);
  if (array == 0 || !pushNativeRoot(array)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    WideView name = static_cast<String*>(names.items()[i])->wideView();
    uint32_t element = newString(name.length, nullptr, name.text);
    if (element == 0) break;
    arrayElements<uint32_t>(objectBody(array))[i] = element;
  }
  popNativeRoot();
  return exceptionPending() ? 0 : array;
}

// An int[] or long[] (each index widened with its sign) of the indices.
uint32_t indexArrayOf(const std::vector<int32_t>& indices, bool wide) {
  auto count = static_cast<int32_t>(indices.size());
  uint32_t array = newArray(wide ? kTypeLong : kTypeInt, count);
  if (array == 0) return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (wide) {
      // Array bodies are aligned to 4 bytes only: a long element is copied.
      int64_t index = indices[i];
      std::memcpy(ArrayRange(array).data() + static_cast<size_t>(i) * sizeof index, &index, sizeof index);
    } else {
      ArrayRange(array).data<int32_t>()[i] = indices[i];
    }
  }
  return array;
}

// (key) -> 1 when the key opened. Any earlier peer goes first.
uint32_t nativeRegistryOpenKey(uint32_t* args) {
  KeyObject object(args[0]);
  if (!object.releasePeer(PeerKind::kRegistryKey)) object.clearPeerField();
  WideView path = javaStringView(object.field(KeyObject::kPath));
  // A detached key never opens, and neither does a path the platform
  // would cut short.
  if (object.field(KeyObject::kDetached) != 0 || path.holdsNul()) return 0;
  RegistryKey* key = openRegistryKey(static_cast<int32_t>(object.field(KeyObject::kRoot)), path,
                                     object.field(KeyObject::kWrite) != 0, object.field(KeyObject::kCreate) != 0,
                                     object.field(KeyObject::kViewFlags));
  if (key == nullptr) return 0;
  auto* peer = new RegistryKeyPeer(key);
  if (!object.attachPeer(peer, PeerKind::kRegistryKey)) {
    peer->dropRef();
    return 0;
  }
  return 1;
}

// (key) -> 1.
uint32_t nativeRegistryCloseKey(uint32_t* args) {
  KeyObject(args[0]).releasePeer(PeerKind::kRegistryKey);
  return 1;
}

uint32_t nativeRegistrySubKeyCount(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  return key == nullptr ? 0 : static_cast<uint32_t>(key->subKeyCount());
}

uint32_t nativeRegistryValueCount(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  return key == nullptr ? 0 : static_cast<uint32_t>(key->valueCount());
}

// (key, index, char buffer) -> 1 when the name was appended. The buffer's
// used count comes from the language side; append checks it. An immutable
// String as the buffer raises java/lang/IllegalArgumentException.
uint32_t nativeRegistrySubKeyChars(uint32_t* args) {
  if (isStringClass(ObjectRef(args[2]).classOf())) return raisePending(kIllegalArgumentException, ByteView()), 0;
  RegistryKey* key = KeyObject(args[0]).key();
  TextBuffer name;
  if (key == nullptr || !key->subKeyNameAt(static_cast<int32_t>(args[1]), name)) return 0;
  WideView text = name.view();
  return CharArrayBuffer(args[2]).append(text.text, text.length) ? 1 : 0;
}

// (key, index) -> String; java/lang/IndexOutOfBoundsException when there
// is no sub-key at the index.
uint32_t nativeRegistrySubKeyName(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  if (key == nullptr) return 0;
  auto index = static_cast<int32_t>(args[1]);
  TextBuffer name;
  if (!key->subKeyNameAt(index, name)) return raiseIndexError(index);
  WideView text = name.view();
  return newString(text.length, nullptr, text.text);
}

// (key, flags) -> String[], int[] or long[] of the sub-keys in the order
// the flags ask for.
uint32_t nativeRegistryListSubKeys(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  if (key == nullptr) return 0;
  auto flags = static_cast<int32_t>(args[1]);
  Vector ordered;
  int32_t count = key->orderedIndices(ordered, (flags & kListCaseSensitive) != 0, (flags & kListDescending) != 0,
                                      (flags & kListUnsorted) != 0);
  std::vector<int32_t> indices(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    indices[i] = static_cast<int32_t>(reinterpret_cast<intptr_t>(ordered.items()[i]));
  }
  if ((flags & kListLongIndices) != 0) return indexArrayOf(indices, true);
  if ((flags & kListIntIndices) != 0) return indexArrayOf(indices, false);
  RefVector names;
  key->subKeyNamesAt(names, indices.data(), count);
  return stringArrayOf(names);
}

// (key, name, value object) -> 1 when the value was read into the object.
uint32_t nativeRegistryGetValue(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  ValueObject object(args[2]);
  WideView name;
  if (key == nullptr || !object.wellFormed() || !nameOf(args[1], name)) return 0;
  RegistryValue value;
  if (!key->getValue(name, value)) return 0;
  return fillValue(object, args[1], value) ? 1 : 0;
}

// (key, index, value object) -> 1 when the value was read;
// java/lang/IndexOutOfBoundsException when there is none at the index.
uint32_t nativeRegistryValueAt(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  ValueObject object(args[2]);
  if (key == nullptr || !object.wellFormed()) return 0;
  auto index = static_cast<int32_t>(args[1]);
  RegistryValue value;
  if (!key->getValueAt(index, value)) return raiseIndexError(index);
  return fillValue(object, 0, value) ? 1 : 0;
}

// (key, name, text, expandable) -> 1 when written.
uint32_t nativeRegistrySetString(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  WideView name;
  if (key == nullptr || !nameOf(args[1], name)) return 0;
  return key->setString(name, javaStringView(args[2]), args[3] != 0) ? 1 : 0;
}

// (key, name, number) -> 1 when written.
uint32_t nativeRegistrySetDword(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  WideView name;
  if (key == nullptr || !nameOf(args[1], name)) return 0;
  return key->setDword(name, static_cast<int32_t>(args[2])) ? 1 : 0;
}

// (key, name, bytes or null) -> 1 when written.
uint32_t nativeRegistrySetBinary(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  WideView name;
  if (key == nullptr || !nameOf(args[1], name)) return 0;
  ArrayRange bytes(args[2]);
  if (args[2] != 0 && !bytes.check(kTypeByte)) return 0;
  // The registry does not allocate in the language heap, so the elements
  // stay where they are for the call.
  return key->setBinary(name, bytes.data(), bytes.count) ? 1 : 0;
}

uint32_t nativeRegistryDeleteKey(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  return key != nullptr && key->deleteSelf() ? 1 : 0;
}

uint32_t nativeRegistryDeleteValue(uint32_t* args) {
  RegistryKey* key = KeyObject(args[0]).key();
  WideView name;
  if (key == nullptr || !nameOf(args[1], name)) return 0;
  return key->deleteValue(name) ? 1 : 0;
}

constexpr std::array<NativeMethodEntry, 14> kRows = {{
    {0xc9dc264d, nativeRegistryOpenKey, "()I", kInstanceNative},
    {0xc9dcfe4b, nativeRegistryCloseKey, "()I", kInstanceNative},
    {0xc9dc8d91, nativeRegistrySubKeyCount, "()I", kInstanceNative},
    {0xc9dc7810, nativeRegistryValueCount, "()I", kInstanceNative},
    {0xc9dc93a7, nativeRegistrySubKeyChars, "(ILjava/lang/Object;)I", kInstanceNative},
    {0xc9dcb35e, nativeRegistrySubKeyName, "(I)Ljava/lang/String;", kInstanceNative},
    {0xc9dcc81f, nativeRegistryListSubKeys, "(I)Ljava/lang/Object;", kInstanceNative},
    {0xc9dc1b41, nativeRegistryGetValue, "(Ljava/lang/String;Ljava/lang/Object;)I", kInstanceNative},
    {0xc9dcbc72, nativeRegistryValueAt, "(ILjava/lang/Object;)I", kInstanceNative},
    {0xc9dc11b7, nativeRegistrySetString, "(Ljava/lang/String;Ljava/lang/String;Z)I", kInstanceNative},
    {0xc9dc2de3, nativeRegistrySetDword, "(Ljava/lang/String;I)I", kInstanceNative},
    {0xc9dc75e6, nativeRegistrySetBinary, "(Ljava/lang/String;[B)I", kInstanceNative},
    {0xc9dc220d, nativeRegistryDeleteKey, "()I", kInstanceNative},
    {0xc9dcff21, nativeRegistryDeleteValue, "(Ljava/lang/String;)I", kInstanceNative},
}};

}  // namespace

NativeRows registryNatives() { return kRows; }

}  // namespace ixo
