#include "natives/cache_natives.h"

#include <algorithm>
#include <string>

#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/exec/recycle_cache.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/object_tables.h"

namespace ixo {

namespace {

constexpr ByteView kArrayObjectMessage = classlib::name("Array Object");

constexpr PeerKind kResourceCachePeer = PeerKind::kResourceCache;
constexpr PeerKind kWeakSetPeer = PeerKind::kWeakSet;

// ---- ixo/sys/ResourceCache ----

enum ResourceCacheCode : uint32_t { kPut = 1, kGet = 2, kRemove = 3 };

// (this): a new table becomes the receiver's peer.
uint32_t nativeResourceCacheCreate(uint32_t* args) {
  auto* table = new HandleKeyedTable;
  if (!ObjectRef(args[0]).attachPeer(table, kResourceCachePeer)) table->dropRef();
  return 0;
}

// (this, object, key, value, code): put, get or remove (object, key).
uint32_t nativeResourceCacheOperation(uint32_t* args) {
  auto* table = ObjectRef(args[0]).peerAs<HandleKeyedTable>(kResourceCachePeer);
  uint32_t object = args[1];
  uint32_t key = args[2];
  uint32_t value = 0;
  if (table == nullptr) return 0;
  switch (args[4]) {
    case kPut:
      table->put(object, key, args[3]);
      return 0;
    case kGet:
      return table->find(object, key, value) ? value : 0;
    case kRemove:
      table->erase(object, key);
      return 0;
    default:
      return 0;
  }
}

// ---- ixo/sys/WeakSet ----

enum WeakSetCode : uint32_t {
  kCreate = 1,
  kSize = 2,
  kAdd = 3,
  kRemoveMember = 4,
  kTakeFirst = 5,
  kClear = 6,
  kClearToo = 7,
  kCopyOut = 8,
  kContains = 9,
  kReplace = 10,
  kFirst = 11,
};

constexpr ByteView kMembersClass = classlib::name("ixo/sys/WeakSet$Members");

// The set's field that says whether the list is strong.
constexpr uint32_t kStrongField = 2;

void emptySet(PinnedHandles& set) {
  while (set.takeFirst() != 0) {
  }
}

// Whether the object is of the system class of that name: the object a
// code writes numbers into must have them where that class has them.
bool isOfClass(uint32_t object, ByteView className) {
  const ClassRecord* record = ObjectRef(object).classOf();
  return record != nullptr && record == findClass(className, 0);
}

// A growable array (ixo/sys/WeakSet$Members): field 1 an object array,
// field 2 its used count. Copies members, in order, into the free room
// after the used count, skips a member the array cannot hold, and adds the
// number copied to the count.
void copyMembers(const PinnedHandles& set, uint32_t growable) {
  if (!isOfClass(growable, kMembersClass)) return;
  uint32_t array = objectBody(growable)[1];
  if (!isLiveHandle(array)) return;
  ObjectType arrayType = objectTypeOf(array);
  if (arrayType.arrayTypeCode != kTypeObject && arrayType.arrayTypeCode != kTypeArray) return;
  int32_t used = static_cast<int32_t>(objectBody(growable)[2]);
  int32_t length = ArrayRange(array).length();
  if (used < 0 || used > length) return;
  int32_t copied = 0;
  for (int32_t i = 0; i < set.size() && used + copied < length; ++i) {
    uint32_t member = set.at(i);
    // The check may load a class, which allocates: the member (held only
    // weakly by the set) is rooted meanwhile, bodies are read again after
    // it, and a class that fails to load ends the copy with its exception.
    if (!pushNativeRoot(member)) return;
    bool storable = canStoreInArray(objectTypeOf(member), &arrayType);
    popNativeRoot();
    if (exceptionPending()) break;
    if (!storable) continue;
    arrayElements<uint32_t>(objectBody(array))[used + copied] = member;
    ++copied;
  }
  objectBody(growable)[2] = static_cast<uint32_t>(used + copied);
}

// (this, code, argument).
uint32_t nativeWeakSetOperation(uint32_t* args) {
  ObjectRef self(args[0]);
  uint32_t code = args[1];
  uint32_t argument = args[2];
  if (code == kCreate) {
    const ClassRecord* owner = self.classOf();
    if (owner == nullptr || owner->instanceSlotCount < kStrongField) return 0;
    auto* set = new PinnedHandles(objectBody(self.handle)[kStrongField] != 0);
    if (!self.attachPeer(set, kWeakSetPeer)) {
      set->dropRef();
      return 0;
    }
    // The set itself stands for the answer: an object word must hold a
    // reference.
    return self.handle;
  }
  auto* set = self.peerAs<PinnedHandles>(kWeakSetPeer);
  if (set == nullptr) return 0;
  switch (code) {
    case kSize:
      if (!isOfClass(argument, classlib::kWrapper)) return 0;
      WrapperRef(argument).setInteger(set->size(), 'I');
      return argument;
    case kAdd:
      set->add(argument);
      return argument;
    case kRemoveMember:
      set->remove(argument);
      return argument;
    case kTakeFirst:
      return set->takeFirst();
    case kClear:
    case kClearToo:
      emptySet(*set);
      return argument;
    case kCopyOut:
      copyMembers(*set, argument);
      return argument;
    case kContains:
      return argument != 0 && set->indexOf(argument) >= 0 ? argument : 0;
    case kReplace:
      emptySet(*set);
      if (argument != 0) set->add(argument);
      return argument;
    case kFirst:
      return set->at(0);
    default:
      return 0;
  }
}

// ---- ixo/sys/Cache ----

// The class record of a Class object; raises for no Class object.
// `isType` tells a Class object of an array or primitive type.
ClassRecord* classArgument(uint32_t classObject, bool& isType) {
  isType = false;
  if (classObject == 0) {
    raisePending(kNullPointerException, ByteView());
    return nullptr;
  }
  ClassRecord* record = classOfClassObject(classObject);
  isType = record == nullptr;
  return record;
}

// The class's name with dots, for messages.
std::string dottedName(const ClassRecord* record) {
  ByteView name = record->name();
  std::string text(name.text, static_cast<size_t>(name.length));
  std::replace(text.begin(), text.end(), '/', '.');
  return text;
}

// A new instance made with the class's public constructor "()V"; 0 with an
// exception pending otherwise.
uint32_t newInstanceOf(uint32_t classObject) {
  bool isType = false;
  ClassRecord* record = classArgument(classObject, isType);
  if (record == nullptr) {
    if (isType) raisePending(kIllegalArgumentException, kArrayObjectMessage);
    return 0;
  }
  const MethodRecord* constructor = findMethod(record, classlib::kConstructor, classlib::kNoArgumentsVoid, nullptr);
  bool instantiable = (record->accessFlags & (kAccInterface | kAccAbstract)) == 0;
  if ((record->accessFlags & kAccPublic) == 0 || constructor == nullptr || (constructor->accessFlags & kAccPublic) == 0 ||
      !instantiable) {
    std::string name = dottedName(record);
    raisePending(kIllegalArgumentException, ByteView(name.data(), static_cast<int32_t>(name.size()), true));
    return 0;
  }
  if (!initialiseClass(record)) return 0;
  uint32_t object = newInstance(record);
  if (object == 0 || !pushNativeRoot(object)) return 0;
  invokeMethod(record, const_cast<MethodRecord*>(constructor), &object, 1);
  popNativeRoot();
  return exceptionPending() ? 0 : object;
}

// (class): the oldest kept instance of the class, or null.
uint32_t nativeCacheTake(uint32_t* args) {
  uint32_t classObject = args[0];
  bool isType = false;
  if (classArgument(classObject, isType) == nullptr) return 0;
  RecycleCache* cache = recycleCacheOf(classObject, false);
  return cache == nullptr ? 0 : cache->instances->takeFirst();
}

// (class): a kept instance, else a new one.
uint32_t nativeCacheTakeOrCreate(uint32_t* args) {
  uint32_t classObject = args[0];
  uint32_t taken = nativeCacheTake(args);
  if (taken != 0 || exceptionPending()) return taken;
  return newInstanceOf(classObject);
}

// (object): null when kept, else the object.
uint32_t nativeCachePut(uint32_t* args) { return recycleInstance(args[0]); }

// (class): forgets the kept instances; answers the class.
uint32_t nativeCacheClear(uint32_t* args) {
  uint32_t classObject = args[0];
  if (RecycleCache* cache = recycleCacheOf(classObject, false)) emptySet(*cache->instances);
  return classObject;
}

constexpr NativeMethodEntry kCacheNatives[] = {
    {0x0a5579dc, nativeResourceCacheCreate, "()V", kInstanceNative},
    {0x0a55134f, nativeResourceCacheOperation, "(Ljava/lang/Object;III)I", kInstanceNative},
    {0x704fa5f3, nativeWeakSetOperation, "(ILjava/lang/Object;)Ljava/lang/Object;", kInstanceNative},
    {0x384ddbeb, nativeCacheTake, "(Ljava/lang/Class;)Ljava/lang/Object;", kStaticNative},
    {0x384d8c28, nativeCacheTakeOrCreate, "(Ljava/lang/Class;)Ljava/lang/Object;", kStaticNative},
    {0x384daaa9, nativeCachePut, "(Ljava/lang/Object;)Ljava/lang/Object;", kStaticNative},
    {0x384da5a9, nativeCacheClear, "(Ljava/lang/Class;)Ljava/lang/Class;", kStaticNative},
};

}  // namespace

NativeRows cacheNatives() { return kCacheNatives; }

}  // namespace ixo
