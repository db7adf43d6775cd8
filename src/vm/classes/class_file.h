// Defining a class from its bytes: the constant-pool walk, the header, the
// superclass, the fields with their slots and the reference map, the
// methods, the virtual table (through the linker), the class attributes,
// the free hook and the finalize flag, then initialisation.
//
// The class-file format is read big-endian; the machine checks only what it
// needs to read the file (versions, access rules and bytecode are not
// verified), but every offset, count and length is checked against the
// class's length before it is used: a damaged class fails with
// java/lang/LinkageError "<name> - class file corrupt at byte <offset>".
// Bytes that begin with the packed magic are read by the packed-class work
// (ClassHooks::definePacked).
//
// Besides the standard entries the constant pool may hold two compact forms
// of a UTF8 entry whose text lies in the class's own UTF pool (a container
// UTF pool): first byte 11xxxxxx, a 14-bit index in 2 bytes; first byte
// 10xxxxxx, a 30-bit index in 4 bytes. The entries that this machine does
// not run (method handles and types, dynamic constants, invokedynamic,
// modules and packages: tags 15 to 20) are sized correctly and fail the
// class with java/lang/LinkageError.
//
// Messages that begin with the class name are cut to 255 bytes, the name
// giving way so the end of the message stays whole.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>
#include <functional>

#include "vm/classes/class_record.h"

namespace ixo {

constexpr uint32_t kPackedMagic = 0x15700d53;

struct ClassDefinition {
  // The name the class is requested by.
  ByteView name;
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  // Copy the bytes into a block of the class; otherwise they are used in
  // place and must outlive it.
  bool copy = false;
  // The bytes are a heap block (std::malloc) used in place that the
  // definition takes over: a record that anything may still reach keeps
  // them for the rest of the run, whether or not its definition succeeded;
  // otherwise they are freed.
  bool ownsBytes = false;
  // The container UTF pool of the class (system loader only).
  ImageBytes utfPool;
  // The defining user loader's handle; 0 for the system loader.
  uint32_t loader = 0;
};

// Defines the class and puts it into the system or user table; null with
// an exception pending when a message is given (some failures, such as an
// exhausted ClassArea, raise nothing). A definition that fails after the
// record joined its bucket takes it out again.
ClassRecord* defineClass(const ClassDefinition& definition);

// The argument words of a method descriptor ("(" parameters ")" ...): one
// per parameter, two for long and double, whose bit (1 for the first
// parameter, doubling per parameter) is then set in the mask. -1 for a
// descriptor that does not read as a parameter list.
int32_t countArgumentWords(ByteView descriptor, uint16_t* mask);

// Sets a method's parameter mask and VM flags (argument words, return
// words, constructor or initialiser) from its name and descriptor, for
// both class forms. False, with java/lang/LinkageError "<name> - class
// parameter specs invalid." or "<name> - parameter list too large for
// this VM." pending, for a descriptor that does not read as a parameter
// list or one of 16 argument words or more.
bool setMethodWords(ClassRecord* record, MethodRecord& method);

// Stores a static field's ConstantValue in its storage (both class forms): Integer and Float
// constants give their 4 bytes, String constants the interned String, a
// long or double field the 8 bytes of a Long or Double constant, low word
// first; a constant of another kind leaves the storage zero.
void setStaticConstant(ClassRecord* record, FieldRecord* field, uint16_t index);

// The body of the first attribute of that name in an attribute table
// (uint16 count, then uint16 name index, uint32 length and the body of
// each) of the class's bytes; null when there is none or the table does not
// fit the class.
const uint8_t* findAttribute(const ClassRecord* record, const uint8_t* table, ByteView name);

// Resolves the superclass of a class being defined (both class forms) with
// the definition flag set and the definition on the process-wide chain.
// Null, with java/lang/LinkageError "<name> - class too large for this VM"
// pending, when the chain is kMaxDepth long already (refused before it
// recurses further); null with java/lang/ClassCircularityError pending
// when the superclass is the class itself or still being defined; null
// when `resolve` gives null.
ClassRecord* resolveSuperclassOnChain(ClassRecord* record, const std::function<ClassRecord*()>& resolve);

// An exception-table entry of four 16-bit values, read in the byte order
// of the form it comes from.
inline ExceptionEntry readExceptionEntry(const uint8_t* at, uint32_t (*read16)(const uint8_t*)) {
  return ExceptionEntry{static_cast<uint16_t>(read16(at)), static_cast<uint16_t>(read16(at + 2)),
                        static_cast<uint16_t>(read16(at + 4)), static_cast<uint16_t>(read16(at + 6))};
}

// Attaches a resolved superclass to a class being defined: takes over its
// Throwable, finalize and reference-class flags, its superclass list with
// it appended, and its instance slots. False, with java/lang/LinkageError
// "<name> - class too large for this VM" pending, when the class would have
// more than 63 superclasses; false when the list cannot be allocated.
bool attachSuperclass(ClassRecord* record, ClassRecord* superclass);

// Walks the entries 1 ... count - 1 of a class file's constant pool, which
// begins at byte 10, storing the offset of each (the index after a Long or
// Double keeps 0).
struct PoolWalk {
  bool ok;
  // Where the access flags follow, when ok.
  uint32_t end;
  // When not ok: where the entry that does not fit begins, and its tag
  // when it is one this machine does not run (else 0).
  uint32_t faultOffset;
  uint8_t unsupportedTag;
};
PoolWalk walkConstantPool(const uint8_t* bytes, uint32_t length, uint16_t count, uint32_t* offsets);

}  // namespace ixo
