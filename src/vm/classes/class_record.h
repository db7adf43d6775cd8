// Class records and class tables.
//
// Every loaded class is one ClassRecord in the class arena: a fixed record
// that points into the class's own bytes (a class file, or the packed form
// of a container) for everything it does not copy out, and that carries the
// tables the linker builds. Records of the system loader and all their
// tables come from the permanent ClassArea; a class that a language class
// loader (a user loader) defines is built in class blocks and freed again
// once its loader has died. Either way a record, a field record and a
// method record can be named by a MetaRef.
//
// Two ClassTables find records by name: the system table (classes of the
// system loader) and the user table (classes of user loaders). Lookups
// search both, the system table first, whatever the loader; a miss goes to
// the container class pool, the class sources and finally the loader's
// loadClass method.
//
// Field and method records have one host layout for both class forms; a
// class defined from the packed form of a container (access flag bit 15)
// reads its constant pool from the container in place, through the
// packed-class work's hooks and the linker.
//
// Everything here runs under the VmLock; nothing else guards the tables.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/string.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/container.h"

namespace ixo {

class ClassSources;
struct ClassRecord;
struct ClassDefinition;

// Whether two byte texts (class names, descriptors, UTF-8 entries) are the
// same bytes.
inline bool sameText(ByteView a, ByteView b) {
  return a.length == b.length && (a.length == 0 || std::memcmp(a.text, b.text, a.length) == 0);
}

// Access flags as stored in the class bytes, and the machine's own bits.
constexpr uint16_t kAccPublic = 0x0001;
constexpr uint16_t kAccPrivate = 0x0002;
constexpr uint16_t kAccProtected = 0x0004;
constexpr uint16_t kAccStatic = 0x0008;
constexpr uint16_t kAccFinal = 0x0010;
constexpr uint16_t kAccSynchronized = 0x0020;
constexpr uint16_t kAccNative = 0x0100;
constexpr uint16_t kAccInterface = 0x0200;
constexpr uint16_t kAccAbstract = 0x0400;
// Class, field or method read from the packed form.
constexpr uint16_t kAccPacked = 0x8000;
// Field: long or double (two slots).
constexpr uint16_t kFieldTwoSlots = 0x4000;
// Field: an instance field holding a reference, or a static field with a
// ConstantValue.
constexpr uint16_t kFieldReferenceOrConstant = 0x2000;
// Method: has a Code attribute.
constexpr uint16_t kMethodHasCode = 0x4000;

// VM flags of a class.
constexpr uint16_t kClassPoolIndexMask = 0x03FF;
constexpr uint16_t kClassThrowable = 0x0400;
constexpr uint16_t kClassFinalizes = 0x0800;
constexpr uint16_t kClassSystem = 0x1000;
constexpr uint16_t kClassInitialised = 0x2000;
// Reference-class flags.
constexpr uint16_t kReferenceClass = 0x0001;

// VM flags of a method.
constexpr uint16_t kMethodLibraryNative = 0x0001;
constexpr uint16_t kMethodSynchronousNative = 0x0002;
constexpr int kMethodArgumentWordsShift = 9;   // bits 9-12
constexpr int kMethodReturnWordsShift = 13;    // bits 13-14
// The argument and return word counts of vmFlags.
constexpr uint16_t kMethodWordsMask = 0x7E00;
constexpr uint16_t kMethodInitializer = 0x8000;

// Tags of class-file constant-pool entries.
constexpr uint8_t kTagUtf8 = 1;
constexpr uint8_t kTagInteger = 3;
constexpr uint8_t kTagFloat = 4;
constexpr uint8_t kTagLong = 5;
constexpr uint8_t kTagDouble = 6;
constexpr uint8_t kTagClass = 7;
constexpr uint8_t kTagString = 8;
constexpr uint8_t kTagFieldref = 9;
constexpr uint8_t kTagMethodref = 10;
constexpr uint8_t kTagInterfaceMethodref = 11;
constexpr uint8_t kTagNameAndType = 12;

// The most superclasses a class may have.
constexpr uint16_t kMaxDepth = 63;

// The native function of a method: the argument words in, the result word
// out.
using NativeFunction = uint32_t (*)(uint32_t* args);
// Called by the collector with the handle of every instance of the class
// that dies.
using FreeHook = void (*)(uint32_t handle);

// Big-endian reads of class bytes whose bounds the caller has checked.
inline uint32_t bigEndian16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
inline uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The machine's name hash: length + 64 * (the sum of the bytes taken as
// signed 8-bit values), modulo 2^32; an empty or null text gives 0. It
// picks the buckets of both class tables and of the container class pool.
uint32_t hashName(const char* text, int32_t length);

// The hash of a method's name and descriptor (MethodRecord::memberHash).
inline uint32_t memberHash(ByteView name, ByteView descriptor) {
  return hashName(name.text, name.length) + hashName(descriptor.text, descriptor.length);
}

// One entry of a method's exception table, in host order.
struct ExceptionEntry {
  uint16_t startPc;
  uint16_t endPc;
  uint16_t handlerPc;
  uint16_t catchType;
};

// Where a method's code stands with the one-time check made before its
// first run (vm/classes/code_check.h).
enum class CodeCheck : uint8_t { kUnchecked, kPassed, kFailed };

// A field of a class, in one host layout for both class forms: a class
// file's fields are read into these records, a packed class's 8-byte
// records are turned into them when the class is defined.
struct FieldRecord {
  // The file's flags plus kFieldTwoSlots and kFieldReferenceOrConstant, and
  // kAccPacked for a field of a packed class.
  uint16_t accessFlags;
  uint16_t nameIndex;
  uint16_t descriptorIndex;
  // Instance field: its first instance slot.
  uint16_t slot;
  uint16_t constantValueIndex;
  ClassRecord* owner;
  // Static field: its 4 or 8 bytes (a packed class's lie in the container's
  // static-slot table).
  uint8_t* staticStorage;
};

struct MethodRecord;
// The method an interface call site ran last and the receiver class it ran
// for; both null while empty.
struct InterfaceCache {
  const ClassRecord* receiver;
  const MethodRecord* method;
};

// The class word of a field site's cache while it is empty: not a multiple
// of 4, so it never equals a body's class word without its flags (an
// instance's MetaRef, or 0 for an array).
constexpr uint32_t kNoCachedClass = 1;

// What a field instruction's site last accessed (vm/exec/quick_code.h): an
// instance field in a receiver of one exact class at a fixed slot, or a
// static field's storage. Emptied when that class is unloaded; the
// constant index stays.
struct FieldCache {
  // A static field's storage, set once its class is initialised; null for
  // an instance field and while empty.
  uint32_t* staticSlot;
  // The exact class word of the receiver (an instance field) or the MetaRef
  // of the field's class (a static one); kNoCachedClass while empty.
  uint32_t classWord;
  // An instance field's first slot in that class's instances.
  uint16_t slot;
  // The field reference the instruction names: in the method's copy its
  // operand bytes hold the site's number instead.
  uint16_t constantIndex;
};

// A method of a class, in one host layout for both class forms, so that
// frames, resolved entries, dispatch arrays and reflection name a method
// one way (a MetaRef) and nothing that runs code asks which form its class
// came in. A class file's methods are read into these records; a packed
// class's 16-byte records and code blocks are turned into them when the
// class is defined.
struct MethodRecord {
  // No place in a dispatch array: private methods, constructors and
  // initialisers, and methods of a class whose table is not built.
  static constexpr uint16_t kNotVirtual = 0xFFFF;

  uint16_t nameIndex;
  uint16_t descriptorIndex;
  // The file's flags plus kMethodHasCode, and kAccPacked for a method of a
  // packed class.
  uint16_t accessFlags;
  uint16_t vmFlags;
  // Bit k set when the k-th declared parameter is long or double.
  uint16_t parameterMask;
  uint16_t maxStack;
  uint16_t maxLocals;
  // The method's place in the method index space of its class, and of
  // every subclass, through which virtual calls dispatch (see
  // ClassRecord::dispatch); kNotVirtual for methods that never dispatch.
  uint16_t virtualIndex;
  uint16_t exceptionCount;
  CodeCheck codeCheck;
  // The bytes of code: codeLength bytes at code, null without code.
  uint32_t codeLength;
  const uint8_t* code;
  ClassRecord* owner;
  // A bound native method's function.
  NativeFunction native;
  // The exception table, exceptionCount entries.
  const ExceptionEntry* exceptionTable;
  // The declared exceptions: big-endian uint16 count, then uint16
  // constant-pool indices of classes; null without them.
  const uint8_t* declaredExceptions;
  // A class file's LineNumberTable: big-endian uint16 count, then (start pc,
  // line) pairs; null without one.
  const uint8_t* lineNumbers;
  // The writable copy of the code that the interpreter runs and quickens,
  // made when the code passed its check (code then points at it); null
  // before, or when no copy could be made. Its caches follow the code bytes
  // (vm/exec/quick_code.h): fieldCacheCount, one per field instruction, and
  // interfaceCacheCount, one per invokeinterface site; a pointer is null
  // without caches.
  uint8_t* quickCode;
  FieldCache* fieldCaches;
  InterfaceCache* interfaceCaches;
  uint16_t fieldCacheCount;
  uint16_t interfaceCacheCount;
  // hashName(name) + hashName(descriptor), set with the words
  // (setMethodWords): lookups compare it before the texts, and it is the
  // member part of a native's key.
  uint32_t memberHash;

  uint32_t argumentWords() const { return (vmFlags >> kMethodArgumentWordsShift) & 0x0F; }
  uint32_t returnWords() const { return (vmFlags >> kMethodReturnWordsShift) & 0x03; }
  bool hasCode() const { return code != nullptr; }
};

// A class's cache of resolved method references, made by the linker on
// first use.
struct MethodLookupCache {
  static constexpr int kEntries = 13;
  struct Entry {
    const ClassRecord* referringClass;
    const MethodRecord* method;
    uint16_t constantIndex;
  };
  Entry entries[kEntries];
};

// A resolved constant-pool entry, kept in a class's side table (the
// constant-pool entries themselves stay as they were read, for names,
// reflection and messages). 0: not resolved. Bit 31 set: the MetaRef of
// a class, field or method record with the kind in its low three bits
// (MetaRefs are 8-byte aligned). Bit 31 clear: the handle of the interned
// String of a String constant (handles never have bit 31).
enum class ResolvedKind : uint32_t { kClass = 1, kField = 2, kMethod = 3 };
constexpr uint32_t kResolvedKindMask = 7;
constexpr uint32_t kResolvedRecordBit = 0x80000000u;

inline uint32_t resolvedWord(MetaRef ref, ResolvedKind kind) { return ref | static_cast<uint32_t>(kind); }

struct ClassRecord {
  // The class's access flags; kAccPacked for the packed form.
  uint16_t accessFlags;
  // Number of superclasses, at most kMaxDepth.
  uint16_t depth;
  // Constant-pool index of the class's own name.
  uint16_t nameIndex;
  uint16_t constantPoolCount;
  // Every superclass, root first: entry depth - 1 is the direct one.
  ClassRecord** superclasses;
  // The name the class was looked up and defined by, which is the key of
  // its bucket (a class file found by the system loader may declare
  // another name inside). A copy of the class's own.
  ByteView lookupName;
  // True from the moment the record joins its bucket until its definition
  // has succeeded: lookups that meet it report a class circularity instead
  // of handing out a class that is not whole.
  bool beingDefined;
  // The class's bytes and their length.
  const uint8_t* classData;
  uint32_t classLength;
  // True when classData is a class block of this record.
  bool ownsClassData;
  // Where the access flags follow the constant pool.
  const uint8_t* afterPool;
  // Class file: the offset of entry i at [i - 1] (0 for the index after a
  // Long or Double).
  uint32_t* constantOffsets;
  // Resolved constant-pool entries, one tagged word per index (see
  // ResolvedKind), for both forms.
  uint32_t* resolved;
  // Packed: the constant data area and the constant-pool words, and the
  // kind table the container tool writes behind them: the class-file tag of
  // every index (one byte each), then for each field and method reference
  // the index of its NameAndType (a little-endian uint16 each).
  const uint8_t* packedConstants;
  const uint8_t* packedPoolWords;
  const uint8_t* packedTags;
  const uint8_t* packedMemberTypes;
  // Handle of the defining user loader; 0 for the system loader.
  uint32_t loader;
  uint16_t fieldCount;
  // Fields whose static storage is ready; the collector scans statics only
  // below this count.
  uint16_t fieldsSetUp;
  FieldRecord* fields;
  // One bit per instance slot, most significant bit first, set for slots
  // that hold references; null without instance slots.
  uint8_t* referenceMap;
  uint16_t methodCount;
  MethodRecord* methods;
  uint16_t* virtualTable;
  uint16_t inheritedVirtualCount;
  uint16_t ownVirtualCount;
  // The method of every place of the class's method index space that a
  // virtual call can name: entry i (below inheritedVirtualCount +
  // ownVirtualCount) is the MetaRef of methodAt(class, i), so a virtual
  // call is one indexed load from the receiver's class.
  MetaRef* dispatch;
  uint16_t instanceSlotCount;
  uint16_t vmFlags;
  uint16_t referenceFlags;
  FreeHook freeHook;
  // Handle of the Class object, 0 until made.
  uint32_t classObject;
  ClassRecord* bucketLink;
  // The class's attribute table: uint16 count, then the attributes.
  const uint8_t* attributes;
  // The container UTF pool that compact UTF8 entries of a class file read.
  ImageBytes ownUtfPool;
  MethodLookupCache* methodCache;
  // The last class a checkcast or instanceof found this class assignable to.
  ClassRecord* lastAssignable;
  // The values of the Integer, Float, Long, Double and String constants
  // that quickened ldc instructions push, by constant index (a String's
  // handle is interned and never moves); null until the first one.
  uint64_t* constantSlots;
  // While above 0, new instances print their creation.
  int32_t creationTraceCount;
  // Work units the code check has spent on the class's methods
  // (vm/classes/code_check.h), and whether a check ran out of its budget:
  // from then on the methods not yet passed are refused without a check.
  uint64_t codeCheckWork;
  bool codeCheckRefused;

  bool isPacked() const { return (accessFlags & kAccPacked) != 0; }
  ClassRecord* superclass() const { return depth == 0 ? nullptr : superclasses[depth - 1]; }
  uint32_t dispatchCount() const { return uint32_t{inheritedVirtualCount} + ownVirtualCount; }
  // The text of a UTF8 constant: a standard entry, or a compact one read
  // from the own UTF pool. The empty text for index 0, an index out of
  // range or an entry of another kind.
  ByteView utf8At(uint32_t index) const;
  ByteView name() const { return utf8At(nameIndex); }
  // The first byte (the tag) of a class-file constant; null for an index
  // out of range or without an entry.
  const uint8_t* constantEntry(uint32_t index) const;

  // Releases a user loader's class: its class data when it owns it, the
  // constant-pool offsets and side table, the lookup name, the superclass
  // list, the field table with the static storage, the method table with
  // the exception tables and quickened code, the virtual table, the
  // dispatch array, the constant slots and the record itself. The reference map lives in the ClassArea and stays. Only
  // for records of user loaders.
  void free();
};

// The text of string `index` of a UTF pool (big-endian uint32 offsets from
// the pool's start, string i running from offset i to offset i + 1); the
// empty text when the pool is absent or the string lies outside it.
ByteView utfPoolText(ImageBytes pool, uint32_t index);

class ClassTable {
 public:
  static constexpr uint32_t kBuckets = 255;

  static uint32_t bucketOf(ByteView name) { return hashName(name.text, name.length) % kBuckets; }

  // The record whose lookup name has the same bytes, null when there is
  // none.
  ClassRecord* find(ByteView name) const;
  // Puts the record at the head of the bucket.
  void add(ClassRecord* record, uint32_t bucket);
  // Takes the record out of the bucket; false when it is not there.
  bool remove(ClassRecord* record, uint32_t bucket);

  ClassRecord* heads[kBuckets] = {};
};

// The class tables of the process and the state of class definition.
struct ClassTables {
  ClassTable system;
  ClassTable user;
  // Set while the superclass of a class being defined is resolved: classes
  // found or defined meanwhile are initialised together with that class.
  // A field lookup sets it too while it resolves the interfaces it
  // searches, and initialises only the one that declares the field.
  bool definingSuperclass = false;
  // Definitions under way, of both class forms, each resolving the
  // superclass of the one before it. A chain of kMaxDepth would give its
  // first class too many superclasses whatever follows, so it is refused
  // before it recurses further and exhausts the stack.
  uint32_t definitionChain = 0;
  // Names whose class bytes the system loader found and failed to define:
  // a later lookup fails at once instead of defining the bytes again.
  std::unordered_set<std::string> failedNames;
  // Records taken out of their table after they became visible (their
  // initialiser failed). Their instances, their Class object and the
  // classes that resolved them meanwhile still reach them, so they stay
  // for the rest of the run: their statics and Class object remain roots,
  // and unloading purges their caches and keeps their superclasses like a
  // listed class's.
  std::vector<ClassRecord*> withdrawn;
  // Where class bytes come from; null means the process's classSources().
  ClassSources* sources = nullptr;
};

ClassTables& classTables();

// The class records, field tables and method tables of the classes being
// unloaded, for the caches that may still name them.
class DyingClasses {
 public:
  explicit DyingClasses(const std::vector<ClassRecord*>& records);
  // True when the address lies in a dying record or in its field or method
  // table.
  bool contains(const void* address) const;
  const std::vector<ClassRecord*>& records() const { return records_; }

 private:
  std::vector<ClassRecord*> records_;
  // Sorted, disjoint [start, end) address ranges.
  std::vector<std::pair<uintptr_t, uintptr_t>> ranges_;
};

// Work that class loading hands to parts of the machine built on top of it.
// Each part installs its functions when it is set up; until then a hook is
// null and class loading does what its comment says.
struct ClassHooks {
  // Packed classes: reads a class of the packed form (its bytes begin with
  // the packed magic) into the record, which has its name, bytes and loader
  // and sits in its bucket: header, constant pool, superclass (attached
  // with attachSuperclass), fields, methods and tables. False fails the
  // definition. Null: packed bytes define nothing.
  bool (*definePacked)(ClassRecord* record, const ClassDefinition& definition);
  // Packed classes: the text of a UTF8 constant of a packed class. Null:
  // the empty text.
  ByteView (*packedUtf8)(const ClassRecord* record, uint32_t index);
  // Packed classes: true when the container class pool has a class of that
  // name; the record is the class, defined on first use, or null when that
  // failed. Null: there is no class pool.
  bool (*findInClassPool)(ByteView name, ClassRecord*& record);
  // Linking: builds the method table order and the virtual table of a
  // class-file class; false with an exception pending fails the
  // definition. Null: the class gets no virtual table.
  bool (*buildMethodTable)(ClassRecord* record);
  // Native binding: binds a native method of a system class. Null: natives
  // stay unbound.
  void (*bindNative)(ClassRecord* record, MethodRecord* method);
  // References and finalisation: the free hook registered for a class name,
  // or null. Null: no class has its own.
  FreeHook (*freeHookFor)(ByteView className);
  // Interned strings: the String handle of a String constant. Null: 0.
  uint32_t (*stringConstant)(ClassRecord* record, uint32_t index);
  // The handle table: whether a loader object is still alive. Null: every
  // loader is alive, so nothing is unloaded.
  bool (*loaderAlive)(uint32_t loader);
  // The caches outside the class records that may name a class being
  // unloaded: the interpreter's checkcast cache and the Class-object table.
  // Each drops what names a dying class.
  void (*purgeCheckcastCache)(const DyingClasses& dying);
  void (*purgeClassObjects)(const DyingClasses& dying);
  // The interpreter: runs a class's <clinit> as a direct call; false with
  // an exception pending when it raised. Null: initialisers do not run
  // (class loading without an interpreter, as in its own tests).
  bool (*runInitializer)(MethodRecord* clinit);
  // The interpreter: calls loadClass(String, boolean) of the language
  // class loader; the class it answers, or null. Null: every loader
  // answers "not found".
  ClassRecord* (*callLoadClass)(ByteView name, uint32_t loader);
  // Stack traces: the class whose code called the running native; null
  // for a direct call. Null: every call counts as direct.
  const ClassRecord* (*callerClass)();
};

ClassHooks& classHooks();

// Memory for a table of a class: class blocks for a user loader's class
// (loader handle not 0), else the ClassArea. Zeroed; null when exhausted.
void* allocateClassMemory(uint32_t loader, uint32_t n);

// The record of that name in the system table, else in the user table.
ClassRecord* findLoadedClass(ByteView name);
// One search of all sources: the tables, the container class pool, the
// class sources (the class is then defined for the system loader), the
// loader's loadClass. A found class that is not initialised is initialised
// now, unless a superclass is being resolved for a class being defined;
// failed initialisation gives null.
ClassRecord* findClassOnce(ByteView name, uint32_t loader);
// findClassOnce; on a miss of a class under "ixo/ui/" the user-interface
// container is loaded (once per run) and the search repeated. Raises
// nothing of its own.
ClassRecord* findClass(ByteView name, uint32_t loader);
// findClass; when that finds nothing and nothing is pending, raises
// java/lang/NoClassDefFoundError with the name, except for
// "java/lang/Object", which answers null quietly.
ClassRecord* requireClass(ByteView name, uint32_t loader);
// Asks the user loader's loadClass method for the class (through
// ClassHooks::callLoadClass).
ClassRecord* loadClassThroughLoader(ByteView name, uint32_t loader);
// Runs the class initialisers of the class and its superclasses, root
// first, each at most once: nothing for a class whose VM flag
// kClassInitialised is set, and the flag is set before an initialiser runs,
// so an initialiser that reaches its own class again does not run twice.
// Every path that needs a class initialised calls this. False when an
// initialiser raised; the classes keep their flags and are not initialised
// again.
bool initialiseClass(ClassRecord* record);

// Called by the collector after every collection: unlinks and frees every
// class of a user loader that has died, after purging every cache that can
// still name it. A dying class that a surviving class extends stays until
// that class goes, since the survivor's superclass list points at it.
void unloadDeadLoaderClasses();

// Checked decodes of the record words of reflection objects, which the
// language side can overwrite: the record of a class that sits in a class
// table, and a method or field record that is an element of such a class's
// method or field table. Null for anything else (0, a forged or stale word).
ClassRecord* checkedClassRecord(MetaRef ref);
MethodRecord* checkedMethodRecord(MetaRef ref);
FieldRecord* checkedFieldRecord(MetaRef ref);

}  // namespace ixo
