// The toolkit that natives share to work on language objects: one-word
// holders that give an object's class, field storage and native peer;
// array ranges with their standard checks; conversions between
// java/lang/String objects and the platform's text types; ixo/sys/Wrapper
// objects; growable character buffers held by language objects; handles
// held as roots from native code; and raising an exception with a message.
//
// Handles that natives receive come from the language side, so every read
// here goes through checkedObjectBody: a handle that is not live reads as
// null. Bodies move at any allocation (the collector slides them), so no
// function keeps a body or element address across one, and none hands out
// an address that outlives the caller's next allocation. A function that
// makes more than one object keeps the earlier ones on the native root
// stack until it returns.
//
// Native peers: field 1 of a class-library object holds the id of its
// platform object in the peer table (vm/heap/peer_table.h), never an address.
// Every read of a peer goes through the table with the kind the native
// expects, so a zero, stale, forged or wrongly typed id is a null peer.
//
// Allocation failures leave java/lang/OutOfMemoryError pending (vm/heap/heap.h)
// and the function answers null or false.
//
// Everything here runs under the VmLock, and the shared text buffers may be
// used only until the native that took them returns.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/native_file.h"
#include "platform/sockets.h"
#include "platform/string.h"
#include "vm/classes/class_record.h"
#include "vm/heap/peer_table.h"
#include "win32/types.h"

namespace ixo {

// --- Object holders ---

// One word: a handle, 0 for none.
class ObjectRef {
 public:
  explicit ObjectRef(uint32_t handle = 0) : handle(handle) {}

  // The held object's class; null for no object or an array.
  ClassRecord* classOf() const;
  // The storage of the field: a static field's slot (whatever is held);
  // an instance field's word in the body. Null for an instance field when
  // no object is held, the object is an array, or it is not of the field's
  // class (whose slot holds some other field, or none).
  uint32_t* fieldAddress(const FieldRecord* field) const;
  // The field of that name in the object's class or a superclass, as
  // fieldAddress; null for no object, an array or a missing field.
  uint32_t* fieldAddressByName(ByteView name) const;

  // The peer whose id field 1 holds, when it is of the kind; else null
  // (also for no object or an object without fields). Borrowed: valid
  // while the caller holds the VmLock and the peer is not released.
  RefObject* peer(PeerKind kind) const;
  template <typename T>
  T* peerAs(PeerKind kind) const {
    return static_cast<T*>(peer(kind));
  }
  // Enters the object in the peer table, taking over the caller's
  // reference, and stores its id in field 1; a peer of the kind already
  // there is released first. False when there is no object with a field
  // that is not a reference, or the table is full: the caller keeps its
  // reference.
  bool attachPeer(RefObject* object, PeerKind kind) const;
  // The word of field 1 (a peer id, unchecked); 0 for no object or an
  // object without fields.
  uint32_t peerId() const;
  // Releases the peer of the kind in field 1 and clears the field. False
  // when field 1 holds no such peer (nothing changes).
  bool releasePeer(PeerKind kind) const;

  // Holds the language form of the socket address record and answers it:
  // a new java/net/Inet6Address for a 16-byte address, else a new
  // java/net/Inet4Address, its field 1 a new byte array of the address
  // bytes (when the record has them) and its field 2 a new String of the
  // host name (when it has one). 0 for a record with neither, and with an
  // exception pending when the class is missing or has fewer than two
  // fields, or an allocation failed.
  uint32_t makeInetAddress(const SocketAddress& address);
  // Reads the held address object into the record, whose host name goes
  // first. No object: the address 0.0.0.0 (length 4, set) and false.
  // Otherwise true: field 1's bytes become the address when it is a byte
  // array of 4 or 16 (anything else leaves the record without address
  // bytes), and field 2's text its host name.
  bool fillSocketAddress(SocketAddress& address) const;

  uint32_t handle;

 protected:
  // The body of a live instance with at least `fields` instance slots.
  uint32_t* instanceBody(uint32_t fields) const;
};

// fieldAddress for a given handle (exported to native libraries).
uint32_t* fieldAddress(const FieldRecord* field, uint32_t handle);

// Whether a reference of the field-type descriptor may hold the value:
// null, or a live object of that type (isInstanceOfType). Every native
// that stores a reference into a field asks this first.
bool referenceFits(uint32_t value, ByteView descriptor);
// Whether a field of the descriptor holds a reference ("L" or "[").
inline bool isReferenceDescriptor(ByteView descriptor) {
  return descriptor.length > 0 && (descriptor.text[0] == 'L' || descriptor.text[0] == '[');
}
// The descriptor of the instance field in the slot (field n is slot
// n - 1), searched from the class up; the empty view when there is none.
ByteView instanceSlotDescriptor(const ClassRecord* record, uint32_t slot);
// Whether instances of the class can hold a growable array of the element
// type code by position: field 1 declared of a type that holds such an
// array, fields 2 up to `fields` declared int. Natives that grow such an
// object store a new array into field 1 and counts into the others, so an
// object of any other layout must be refused: its references would get
// arbitrary words.
bool isArrayHolderClass(const ClassRecord* record, uint32_t typeCode, uint32_t fields);
// Whether the class is java/lang/String. A String has the shape of a char
// array holder (its char[] and an int) but is immutable, and a literal is
// shared by the whole program: no native writes into one as a buffer.
bool isStringClass(const ClassRecord* record);

// --- Arrays ---

// A range of an array's elements, as natives receive it: the array, a
// first index and a count.
struct ArrayRange {
  // The whole array: offset 0, count the length (0 for no array).
  explicit ArrayRange(uint32_t array);
  ArrayRange(uint32_t array, int32_t offset, int32_t count) : array(array), offset(offset), count(count) {}

  // The address of element 0 (the range's offset is not added); null for
  // no array. Valid until the next allocation.
  template <typename T = uint8_t>
  T* data() const {
    return reinterpret_cast<T*>(elementBytes());
  }
  // The array's length; 0 for no array.
  int32_t length() const;
  // False after raising: no array gives java/lang/NullPointerException; an
  // array whose element type code is not the one the native works on
  // java/lang/IllegalArgumentException (a range counts elements of that
  // size, so it must not reach another array's body); a negative offset or
  // count, or an end (offset + count, in 64 bits) beyond the length
  // java/lang/ArrayIndexOutOfBoundsException; all without a message. True
  // otherwise (an empty range at the end passes).
  bool check(uint32_t typeCode) const;

  uint32_t array;
  int32_t offset;
  int32_t count;

 private:
  uint8_t* elementBytes() const;
};

// --- Strings ---

// The characters of a java/lang/String, valid until the next allocation;
// the null view for no String. An empty String gives a non-null text of
// length 0.
WideView javaStringView(uint32_t string);
// A new platform String (the caller's reference) of the characters; null
// for no String.
String* javaStringToString(uint32_t string);
// Appends the characters; false for no String.
bool appendJavaString(TextBuffer& out, uint32_t string);
// Appends the characters as modified UTF-8; nothing for no String.
void appendJavaString(ByteTextBuffer& out, uint32_t string);
// For each String element of the array (null elements skipped), appends a
// new platform String. False when the vector cannot grow.
bool javaStringArrayToVector(uint32_t array, RefVector& out);
// Sets the file's path to the String's characters, through the shared
// path buffer; false for no String.
bool setFilePathFromJavaString(NativeFile& file, uint32_t string);
// Whether the String's characters equal the decoded bytes (length -1:
// NUL-terminated). A byte below 0x80 is one character, 110xxxxx and one
// more byte or 1110xxxx and two more bytes one character each (cut to 16
// bits, continuation bits unchecked), any other byte stands for itself. A
// sequence cut short, or bytes missing or left over, give false; so does
// no String.
bool stringEqualsUtf8(uint32_t string, const char* bytes, int32_t length);

// A String's characters, copied, with whether a String was given at all.
class JavaStringText : public TextBuffer {
 public:
  // Empties the text and copies the String's characters.
  void set(uint32_t string);
  bool given = false;
};

// Two shared buffers that natives reuse to hand a String's characters to
// the platform.
TextBuffer& scratchText();
TextBuffer& extraScratchText();

// --- Wrappers ---

// An ixo/sys/Wrapper: field 1 the type letter, field 2 the object value,
// fields 3-4 a 64-bit integer in longWordOrder, fields 5-6 a double in
// doubleWordOrder. A handle that is not an instance of ixo/sys/Wrapper with
// those six fields reads as an empty wrapper and ignores writes: another
// class's fields in those slots may be references.
class WrapperRef : public ObjectRef {
 public:
  static constexpr uint32_t kFields = 6;

  explicit WrapperRef(uint32_t handle = 0) : ObjectRef(handle) {}

  // Type 'L' with the object.
  void setObject(uint32_t value) const;
  // Object cleared, type the letter, the 64-bit value the sign-extended
  // value.
  void setInteger(int32_t value, char letter) const;
  // Type 'L' with a new String of the units (null units: a null object).
  // False, the wrapper unchanged, when the String cannot be made.
  bool setString(const WCHAR* units, int32_t count) const;
  // The object for type 'L', else 0.
  uint32_t getObject() const;
  // The low 32 bits of the 64-bit value for types 'I', 'S', 'B' and 'C',
  // else 0.
  int32_t getInteger() const;
  // The double for types 'F' and 'D', else 0.
  double getDouble() const;

 private:
  // The body of an ixo/sys/Wrapper with the six fields; else null.
  uint32_t* wrapperBody() const;
};

// --- Character buffers ---

// A language object used as a growable text buffer (a string builder):
// field 1 its char array, field 2 the characters used. An object whose
// class is not such an array holder (isArrayHolderClass), or is a String,
// is no buffer.
class CharArrayBuffer : public ObjectRef {
 public:
  explicit CharArrayBuffer(uint32_t handle = 0) : ObjectRef(handle) {}

  // Room for n characters: nothing when the array holds n already; else a
  // new char array of old + max(2 * old + 2, n - old) characters (at least
  // the used count) takes the used characters and replaces field 1. False
  // when the array cannot be made or there is no such object.
  bool ensureCapacity(int32_t n) const;
  // Copies n units after the used ones and adds n to the used count; n = 0
  // succeeds at once. The units must not lie in the language heap, which
  // the growth may move. False when there is no room to be had or n < 0.
  bool append(const WCHAR* units, int32_t n) const;

 private:
  // The body of a live buffer object; else null.
  uint32_t* bufferBody() const;
};

// --- Roots held from native code ---

// Where the held-object list of the green threads plugs in: a handle held
// there is a collector root. Null until that list exists; with no list
// there is no collector either, so a held handle stays alive regardless.
struct HeldObjectHooks {
  // Adds a node for the handle (under the scheduler lock).
  void (*hold)(uint32_t handle) = nullptr;
  // Removes the first node holding the handle (under the scheduler lock).
  void (*unhold)(uint32_t handle) = nullptr;
};
HeldObjectHooks& heldObjectHooks();

// One word: a handle that is also on the held-object list while set.
class GlobalRef {
 public:
  // Stores the handle and, when it is not 0, holds it. A handle set before
  // is not released: call clear first.
  void set(uint32_t value);
  // Releases the handle held and clears the holder.
  void clear();

  uint32_t handle = 0;
};

// --- Raising with a message ---
//
// Each raises through raisePending (vm/classes/pending_exception.h) and answers the
// throwable, which the exceptions work makes; until then 0.

// java/lang/UnsatisfiedLinkError with the name, each byte one character;
// answers 0.
uint32_t throwUnsatisfiedLinkError(ByteView name);
// The named exception with the message, each byte one character.
uint32_t throwNamedException(ByteView className, ByteView message);
// The same with the 8-bit form of the String (each character cut to its
// low byte); a null String gives no message.
uint32_t throwWithStringMessage(ByteView className, String* message);

}  // namespace ixo
