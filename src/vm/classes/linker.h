// Linking and resolution: constant-pool entries turned into class, field
// and method records, the lookups the interpreter and the natives make by
// name, the virtual table that makes virtual calls and overriding work,
// assignability between classes and the array-store and array-cast checks.
//
// Resolution is lazy. A class, field or method reference, once resolved in
// its own class, and a String constant, once interned, are kept in the
// class's side table (ClassRecord::resolved); the method a reference
// selects on another class (an interface call's receiver) is kept in a
// 13-entry cache of that receiver class, failed lookups included.
//
// Both constant-pool layouts are read here: class files, and the packed
// form of a container, whose 16-bit pool words (little-endian) point into
// the shared UTF pool or into the class's constant data area. The data
// area entry of a word starts at area + 2 * (word & 0x3fff) - 1 (a tag
// byte, then a big-endian payload); the area's big-endian length precedes
// it, and every payload is checked against that length.
//
// Field and method records have one host layout for both class forms
// (class_record.h). What resolution finds is kept in the referring class's
// side table of tagged words (ResolvedKind): class, field and method
// records and interned Strings, so a use of an entry as another kind can
// never read one record as another.
//
// A packed class keeps, beside its pool words, the class-file tag of every
// constant and the NameAndType of every member reference (the container
// tool writes both), so both forms answer constantTag and
// memberNameAndType alike. A packed method reference has one of two forms,
// told apart by the tag byte of its data entry: kTagMethodref (the class
// reference and the method's index in that class's method index space),
// or kTagInterfaceMethodref (the class reference and a NameAndType,
// resolved by name in the named class when first used: for methods a class
// inherits from an interface without declaring them, and for interface
// methods not found when the class was packed).
//
// Method index space of a class C (V inherited virtual-table entries, M
// own methods): indices 0 ... V - 1 name the virtual-table entries, V ...
// V + M - 1 C's own methods in method-table order. A virtual-table entry is
// (method index << 6) | k: method `method index` of the class at depth k of
// C's superclass list, or of C itself when k is C's depth. C's own new
// virtual methods are the first ownVirtualCount methods of its table and
// not in its virtual table; static methods count as virtual, so an
// inherited static method is found through a subclass.
//
// Everything here runs under the VmLock; the caches are written without
// further locking.
#pragma once
#include <cassert>
#include <cstdint>

#include "vm/base/exception_names.h"
#include "vm/classes/class_record.h"

namespace ixo {

// The method index of a virtual-table entry has 10 bits: a class's
// inherited entries and own methods together may not exceed this.
constexpr uint32_t kMaxMethodIndexSpace = 1024;
constexpr uint32_t kEntryDepthBits = 6;
constexpr uint16_t kEntryDepthMask = (1u << kEntryDepthBits) - 1;

// Work of later parts of the machine that resolution calls. Each part
// installs its function when it is set up; until then a hook is null and
// resolution does what its comment says.
struct LinkerHooks {
  // Packed classes: the class of a container class-pool index, defined on
  // first use; null for an index with bit 15 set or when the definition
  // failed. Null: packed references resolve to nothing.
  ClassRecord* (*containerClassAt)(uint32_t classIndex);
  // Packed classes: the name of a container class-pool index, without
  // defining the class; the empty text outside the pool. Null: packed
  // references name no class.
  ByteView (*containerClassName)(uint32_t classIndex);
  // Bootstrap: the built-in java/lang/Object method of that name and
  // descriptor that serves calls on arrays, or null. Null: no method is
  // found for an array receiver.
  const MethodRecord* (*findObjectMethod)(ByteView name, ByteView descriptor);
};

LinkerHooks& linkerHooks();

// Installs the linker's functions into the class-loading hooks: the
// method-table building of every class-file definition and the purge of
// the String-constant cache when classes are unloaded.
void installLinkerHooks();

// ---- Constants (the text of a UTF8 entry is ClassRecord::utf8At) ----

// The class-file tag of constant `index` (kTagUtf8 ... kTagNameAndType,
// the compact UTF8 forms counting as kTagUtf8), for both forms; 0 for an
// index out of range, without an entry or of a kind the machine does not
// know.
uint8_t constantTag(const ClassRecord* record, uint32_t index);
// The name and descriptor of a field, method or interface-method
// reference, for both forms; false when the entry is not one.
bool memberNameAndType(const ClassRecord* record, uint32_t index, ByteView& name, ByteView& descriptor);

// The payload of constant `index` (the bytes after its tag) when `size`
// bytes of it lie inside the class; null otherwise. Class file: the entry
// at the index; packed: the data area entry of the index's word.
const uint8_t* constantPayload(const ClassRecord* record, uint32_t index, uint32_t size);
// The text of a String constant: class file, the UTF8 entry of a tag-8
// entry; packed, a word with top bits 00 (its UTF pool index) or 11 (a
// data entry holding the UTF pool index). The null view for anything else.
ByteView stringConstantText(const ClassRecord* record, uint32_t index);
// The name a class constant gives: class file, its UTF8 entry (a class
// name, or an array type's descriptor); packed, an array type's descriptor
// (a word with bit 15 set holds its UTF pool index), the empty text for a
// class (whose record the pool's index gives). The empty text for anything
// else.
ByteView classConstantName(const ClassRecord* record, uint32_t index);
// The word that ldc pushes: the interned String of a String constant
// (cached per class and index; ClassHooks::stringConstant makes it), the
// 4 bytes of an Integer or Float constant, 0 for anything else.
uint32_t constantValue(ClassRecord* record, uint32_t index);

struct WordPair {
  uint32_t low;
  uint32_t high;
};
// The words of an 8-byte big-endian Long or Double value; the first four
// bytes are the high word.
WordPair readConstantPair(const uint8_t* bytes);

// The name a class reference names, without resolving anything: a class's
// internal name or an array descriptor. The null view when the entry is
// not a class reference or its name cannot be read.
ByteView classRefName(const ClassRecord* record, uint32_t index);
// The name of the class a field, method or interface-method reference
// names, without resolving anything; the null view when there is none.
ByteView memberClassName(const ClassRecord* record, uint32_t index);

// ---- References ----

// The direct interfaces of a class in declaration order, as constant-pool
// indices of class references (both class forms keep them after the super
// class index); the count is 0 when the header does not fit the class.
struct DirectInterfaces {
  const uint8_t* indices = nullptr;
  uint32_t count = 0;
  uint32_t at(uint32_t n) const { return bigEndian16(indices + 2 * n); }
};
DirectInterfaces directInterfacesOf(const ClassRecord* record);

// The class of a class reference, loaded through the class's loader when
// needed. Null for an array type (nothing raised) and when the class
// cannot be found (java/lang/NoClassDefFoundError with the name, unless
// something else is pending).
ClassRecord* resolveClassRef(ClassRecord* record, uint32_t index);
// The field of a field reference, searched from the reference's class up
// through its superclasses. Null with java/lang/NoSuchFieldError (the
// field name) or the class's failure pending.
const FieldRecord* resolveFieldRef(ClassRecord* record, uint32_t index);
// The method that a call through a method reference of the referring
// class runs on an instance of the lookup class: the reference resolved
// in its own class (resolveMethodEntry), then selected for the lookup
// class (selectMethod, vm/classes/method_selection.h), kept in the lookup
// class's cache, which also keeps failed lookups. The lookup class is a
// receiver's: it must be assignable to the class the reference names,
// which is checked before a lookup is kept, so a cached answer needs no
// further check; otherwise java/lang/IncompatibleClassChangeError is
// raised (or the named class's failure is pending) and nothing is kept;
// nor is a selection that raised (conflicting default methods).
// `declaring` (when given) receives the class that declares the method.
// Null when there is none; the caller raises.
const MethodRecord* resolveMethodRef(ClassRecord* referring, uint32_t index, ClassRecord* lookup,
                                     ClassRecord** declaring);

// The method that a method reference of the class names in its own class
// (invokevirtual, invokespecial and invokestatic): a packed method-index
// reference through the named class's method index space, a NameAndType
// (either form) by findMethod from the named class, its superclasses and
// interfaces. Kept in the side table. Null when there is none (nothing
// raised; the caller raises), with the class's failure pending, or with
// java/lang/IncompatibleClassChangeError (no message) pending when a
// method reference names an interface or an interface-method reference a
// class.
const MethodRecord* resolveMethodEntry(ClassRecord* record, uint32_t index);

// A reference that does not read as its kind (damaged or hand-made class
// bytes) fails with java/lang/LinkageError "<class> - bad constant-pool
// reference <index>".

// ---- Dispatch ----

// The method a virtual call of `method` runs on an instance of the
// receiver's class: the receiver's dispatch entry at the method's virtual
// index. For a receiver class whose tables the machine built and a class
// method it inherits or declares (the interpreter checked both); selectMethod
// (vm/classes/method_selection.h) answers every other case.
inline const MethodRecord* dispatchMethod(const ClassRecord* receiver, const MethodRecord* method) {
  assert(method->virtualIndex < receiver->dispatchCount());
  return decodeMetaRef<const MethodRecord>(receiver->dispatch[method->virtualIndex]);
}

// ---- Lookup by name ----

// The field of that name and descriptor in the class or a superclass
// (interfaces are not searched); null when there is none.
const FieldRecord* findFieldInClass(ClassRecord* record, ByteView name, ByteView descriptor);
// findFieldInClass, then the static fields of the interfaces of the class
// and of its superclasses (each interface's superinterfaces after it, in
// declaration order); when nothing is found and nothing is pending, raises
// java/lang/NoSuchFieldError with the field name.
const FieldRecord* findFieldOrThrow(ByteView name, ByteView descriptor, ClassRecord* record);
// The first field of that name, any descriptor: in the class only, or,
// when `declaring` is given, in the class and its superclasses, the class
// that declares it going to `declaring`.
const FieldRecord* findFieldByName(ClassRecord* record, ByteView name, ClassRecord** declaring);

// Which part of a class's method index space a lookup searches.
enum class MethodSearch { kAll = 0, kInherited = 1, kOwn = 2 };

// Name and descriptor match: equal names; a wanted descriptor that ends
// with ')' matches any return type, otherwise the descriptors are equal.
// Of the matching indices the one whose declaring class is deepest,
// whatever the method's access (the lowest index on a tie), or -1.
int32_t findMethodIndex(ClassRecord* record, ByteView name, ByteView descriptor, MethodSearch search);
// The method at an index of the class's method index space; `declaring`
// (when given) receives its class. Null for an index outside the space.
const MethodRecord* methodAt(ClassRecord* record, int32_t index, ClassRecord** declaring);
// Without `declaring`: the class's own methods only. With it: the whole
// method index space (findMethodIndex), then each direct interface in declaration order and
// their interfaces in turn. A null class (an array receiver) finds the
// built-in java/lang/Object methods. NUL-terminated texts pass as views.
const MethodRecord* findMethod(ClassRecord* record, ByteView name, ByteView descriptor, ClassRecord** declaring);

// ---- Linking ----

// Orders a class-file class's methods (new virtual methods, overriding
// methods, then private methods, constructors and initialisers) and builds
// its virtual table from its superclass's, which may be of either layout:
// an own method that is neither private nor an initialiser replaces every
// inherited entry whose method it overrides (a public or protected one,
// or a package-private one of its own runtime package); then builds the
// dispatch array (buildDispatch). A packed class comes with its order and
// virtual table ready. False with java/lang/LinkageError "<name>- class
// too large for this VM" pending when the inherited entries and own
// methods exceed 1024, with java/lang/IncompatibleClassChangeError pending
// when a replaced method is a final instance method, or false when a
// table cannot be allocated.
bool buildMethodTable(ClassRecord* record);
// The dispatch array of a class whose virtual table and method order
// stand (both forms), and the virtual index of each of its own methods:
// an own new virtual method gets inheritedVirtualCount + its place, an
// overriding one the place of the first entry it overrides. False with
// java/lang/LinkageError "<name> - bad virtual table" pending when an
// entry names no method, or false when the array cannot be allocated.
bool buildDispatch(ClassRecord* record);

// True when the class is the target, has it as a superclass, or, for an
// interface target, implements it (directly, through a superclass or
// through another interface). False when either is null.
bool isAssignableFrom(ClassRecord* record, ClassRecord* target);
// isAssignableFrom for a target that is not an interface, inline for the
// receiver checks of calls and field accesses: the same class, or the
// target at its depth of the class's superclass list. False for a null
// class (an array).
inline bool isSubclassOf(const ClassRecord* record, const ClassRecord* target) {
  if (record == target) return true;
  return record != nullptr && target->depth < record->depth && record->superclasses[target->depth] == target;
}
// The class named by the class's super class index (resolved, so it may be
// loaded now); null without one or for a null class.
ClassRecord* superclassOf(ClassRecord* record);

// ---- Array checks ----

// Array element type codes.
constexpr uint32_t kTypeObject = 1;
constexpr uint32_t kTypeArray = 2;

// What the array checks read of an object: an instance's class, or an
// array's element type code (1 object array, 2 array of arrays, 4 to 11
// primitive arrays), its element class (object arrays) and its element
// descriptor (arrays of arrays, e.g. "[I" for an int[][]).
struct ObjectType {
  ClassRecord* instanceClass = nullptr;
  uint32_t arrayTypeCode = 0;
  ClassRecord* elementClass = nullptr;
  ByteView elementDescriptor;

  bool isArray() const { return arrayTypeCode != 0; }
};

// Whether the (non-null) object may be stored into the array: it is an
// instance of the element type (isArrayInstanceOf for an array of arrays);
// false for a null array. Named classes are looked up for the system
// loader with requireClass.
bool canStoreInArray(const ObjectType& object, const ObjectType* array);
// Whether the (non-null) object is an instance of the array type named by
// the descriptor ("[" and the element type), for checkcast and instanceof.
bool isArrayInstanceOf(const ObjectType& object, ByteView descriptor);
// Whether an array of the source element descriptor is assignable to an
// array of the target element descriptor, level by level: where the source
// still has an array level, the target may name any class of
// arraysAreInstancesOf.
bool descriptorAssignable(ByteView source, ByteView target);
// Whether every array is an instance of the named class: java/lang/Object,
// java/lang/Cloneable and java/io/Serializable.
bool arraysAreInstancesOf(ByteView className);
// Whether the (non-null) object may be stored where the field type of the
// descriptor is declared: for a class type ("L" name ";") an instance of
// the class, a subclass or an implementation, or any array for the classes
// of arraysAreInstancesOf; for an array type an array that
// isArrayInstanceOf accepts, element types compared level by level. A
// class type is looked up among the loaded classes only: a class that is
// not loaded has no instances. Every native and reflective store of a
// reference into a typed field asks this.
bool isInstanceOfType(const ObjectType& object, ByteView descriptor);

// A permanent copy of a class name with every '.' turned into '/', in the
// ClassArea (so it has a MetaRef) and NUL-terminated; the same copy for
// every equal name. The null view when the ClassArea is exhausted.
ByteView internClassName(ByteView name);

}  // namespace ixo
