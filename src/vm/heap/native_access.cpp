/*
 * Implements the native toolkit. Every entry point reaches an object through checkedObjectBody, or
 * through arrayBody and charArray built on it, and answers null, 0 or false when the handle is not
 * live or the body has the wrong shape. Object holders go through instanceBody, which accepts only
 * a non-array instance with enough slots. Peer ids in field 1 are looked up in peerTable together
 * with a kind. Functions that allocate fetch bodies again after each allocation, and
 * makeInetAddress keeps its new object on the native root stack while it fills it.
 */
#include "vm/heap/native_access.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/base/word_orders.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"

namespace ixo {

namespace {

// The body of a live array, else null.
uint32_t* arrayBody(uint32_t handle) {
  uint32_t* body = checkedObjectBody(handle);
  return body != nullptr && isArrayBody(body) ? body : nullptr;
}

// The elements of a live char array, else the null view.
WideView charArray(uint32_t handle) {
  uint32_t* body = arrayBody(handle);
  // An array of another element type, such as a byte[], gives the null view, because its elements
  // are not WCHAR units.
  if (body == nullptr || arrayHeader(body)->typeCode != kTypeChar) return WideView();
  return WideView(arrayElements<WCHAR>(body), arrayHeader(body)->length, false);
}

// A 16-byte address selects the IPv6 class in makeInetAddress; every other record selects the IPv4
// one.
constexpr ByteView kInet4Address = classlib::name("java/net/Inet4Address");
constexpr ByteView kInet6Address = classlib::name("java/net/Inet6Address");

// The text buffer that file paths pass through.
TextBuffer& pathText() {
  // The buffer is never freed, so it stays valid at process exit. setFilePathFromJavaString resets
  // it before each use.
  static TextBuffer* buffer = new TextBuffer;
  return *buffer;
}

}  // namespace

// ---- Object holders ----

uint32_t* ObjectRef::instanceBody(uint32_t fields) const {
  uint32_t* body = checkedObjectBody(handle);
  // Field n is body[n], so reading `fields` fields needs instanceSlotCount >= fields. Arrays are
  // refused because their words are elements, not fields.
  if (body == nullptr || isArrayBody(body) || bodyClass(body)->instanceSlotCount < fields) return nullptr;
  return body;
}

ClassRecord* ObjectRef::classOf() const {
  uint32_t* body = checkedObjectBody(handle);
  return body == nullptr ? nullptr : bodyClass(body);
}

uint32_t* ObjectRef::fieldAddress(const FieldRecord* field) const {
  // A static field lives outside any object, so the handle is not consulted and its storage is
  // returned even when no object is held.
  if ((field->accessFlags & kAccStatic) != 0) return reinterpret_cast<uint32_t*>(field->staticStorage);
  // An instance of the field's class has the field, both slots of a
  // two-slot one, at its slot.
  uint32_t* body = checkedObjectBody(handle);
  if (body == nullptr || !isSubclassOf(bodyClass(body), field->owner)) return nullptr;
  assert(field->slot + ((field->accessFlags & kFieldTwoSlots) != 0 ? 2u : 1u) <= bodyClass(body)->instanceSlotCount);
  // Slot n is word n + 1 of the body, so slot 2 is body[3].
  return body + 1 + field->slot;
}

uint32_t* ObjectRef::fieldAddressByName(ByteView name) const {
  ClassRecord* record = classOf();
  if (record == nullptr) return nullptr;
  ClassRecord* declaring = nullptr;
  // The declaring class is not used: fieldAddress checks the object against field->owner itself.
  const FieldRecord* field = findFieldByName(record, name, &declaring);
  return field == nullptr ? nullptr : fieldAddress(field);
}

RefObject* ObjectRef::peer(PeerKind kind) const {
  uint32_t* body = instanceBody(1);
  return body == nullptr ? nullptr : peerTable().find(body[1], kind);
}

bool ObjectRef::attachPeer(RefObject* object, PeerKind kind) const {
  // An id in a reference field would be taken for a handle.
  if (instanceBody(1) == nullptr || isReferenceDescriptor(instanceSlotDescriptor(classOf(), 0))) return false;
  uint32_t id = peerTable().add(object, kind);
  if (id == 0) return false;
  // The old peer goes only once the new one has an id, so a full table
  // leaves the object as it was.
  releasePeer(kind);
  // The body is fetched again after releasePeer, which has set field 1 to 0 if it released a peer;
  // the new id overwrites that word.
  instanceBody(1)[1] = id;
  return true;
}

uint32_t ObjectRef::peerId() const {
  uint32_t* body = instanceBody(1);
  return body == nullptr ? 0 : body[1];
}

bool ObjectRef::releasePeer(PeerKind kind) const {
  uint32_t* body = instanceBody(1);
  if (body == nullptr || !peerTable().release(body[1], kind)) return false;
  // Clearing the field after a release keeps a later peer() from looking up an id the table has
  // let go.
  body[1] = 0;
  return true;
}

uint32_t ObjectRef::makeInetAddress(const SocketAddress& address) {
  // The holder is cleared first, so every early return leaves it empty.
  handle = 0;
  if (!address.set && address.hostName == nullptr) return 0;
  // Only a length of 16 selects Inet6Address. Length 4, and a record that has only a host name,
  // both select Inet4Address.
  ClassRecord* record = requireClass(address.length == 16 ? kInet6Address : kInet4Address, 0);
  if (record == nullptr) return 0;
  // Fields 1 and 2 are written below as body[1] and body[2], so a class with fewer slots is
  // refused rather than overrun.
  if (record->instanceSlotCount < 2) {
    raisePending(kVirtualMachineError, record->name());
    return 0;
  }
  uint32_t object = newInstance(record);
  // The object is rooted before the byte array and String are allocated, since those allocations
  // may move it. objectBody(object) is read again after each one for the same reason.
  if (object == 0 || !pushNativeRoot(object)) return 0;
  if (address.set) {
    uint32_t bytes = newArray(kTypeByte, address.length);
    // When the byte array cannot be made, field 1 is left as allocated and the pending exception
    // skips the host name. The function then answers 0.
    if (bytes != 0) {
      std::memcpy(arrayElements<uint8_t>(objectBody(bytes)), address.bytes, static_cast<size_t>(address.length));
      objectBody(object)[1] = bytes;
    }
  }
  if (address.hostName != nullptr && !exceptionPending()) {
    WideView name = address.hostName->wideView();
    uint32_t text = newString(name.length, nullptr, name.text);
    if (text != 0) objectBody(object)[2] = text;
  }
  // Every path past a successful push reaches this pop, including failed allocations, so the root
  // stack stays balanced.
  popNativeRoot();
  if (exceptionPending()) return 0;
  handle = object;
  return object;
}

bool ObjectRef::fillSocketAddress(SocketAddress& address) const {
  // The host name is cleared first, so no path keeps a name from an earlier use of the record.
  address.setHostName(nullptr);
  uint32_t* body = instanceBody(2);
  if (body == nullptr) {
    // A null or unfit handle reads as the all-zero IPv4 address. The false result tells the caller
    // which case applied.
    std::memset(address.bytes, 0, sizeof address.bytes);
    address.length = 4;
    address.set = true;
    return false;
  }
  uint32_t* bytes = arrayBody(body[1]);
  int32_t length = bytes == nullptr ? 0 : arrayHeader(bytes)->length;
  // A byte[5], or a char[4], leaves set false and keeps the record's earlier bytes and length
  // untouched.
  address.set = bytes != nullptr && arrayHeader(bytes)->typeCode == kTypeByte && (length == 4 || length == 16);
  if (address.set) {
    std::memcpy(address.bytes, arrayElements<uint8_t>(bytes), static_cast<size_t>(length));
    address.length = length;
  }
  // javaStringToString gives null when field 2 is null or not a String, and the record then has no
  // host name.
  address.setHostName(javaStringToString(body[2]));
  return true;
}

uint32_t* fieldAddress(const FieldRecord* field, uint32_t handle) { return ObjectRef(handle).fieldAddress(field); }

bool referenceFits(uint32_t value, ByteView descriptor) {
  // A null reference fits any reference field.
  if (value == 0) return true;
  return isLiveHandle(value) && isInstanceOfType(objectTypeOf(value), descriptor);
}

bool isArrayHolderClass(const ClassRecord* record, uint32_t typeCode, uint32_t fields) {
  if (record == nullptr || record->instanceSlotCount < fields) return false;
  ObjectType array;
  array.arrayTypeCode = typeCode;
  // Field 1 is slot 0. An ObjectType with only an array type code stands for an array of that
  // element type, so this asks whether slot 0's declared type can hold such an array.
  if (!isInstanceOfType(array, instanceSlotDescriptor(record, 0))) return false;
  for (uint32_t slot = 1; slot < fields; ++slot) {
    // Slots 1 to fields - 1 must be declared exactly int. For example, fields = 3 checks slots 1
    // and 2.
    if (!sameText(instanceSlotDescriptor(record, slot), classlib::name("I"))) return false;
  }
  return true;
}

bool isStringClass(const ClassRecord* record) {
  return record != nullptr && sameText(record->name(), classlib::kString);
}

ByteView instanceSlotDescriptor(const ClassRecord* record, uint32_t slot) {
  // Walks up from the class through its superclasses and takes the first non-static field whose
  // slot matches.
  for (; record != nullptr; record = record->superclass()) {
    // A class without a field table is skipped, and the walk goes on to its superclass.
    for (uint32_t i = 0; record->fields != nullptr && i < record->fieldCount; ++i) {
      const FieldRecord& field = record->fields[i];
      if ((field.accessFlags & kAccStatic) == 0 && field.slot == slot) return record->utf8At(field.descriptorIndex);
    }
  }
  return ByteView();
}

// ---- Arrays ----

// length() reads only `array`, which is initialised before count.
ArrayRange::ArrayRange(uint32_t array) : array(array), offset(0), count(length()) {}

int32_t ArrayRange::length() const {
  uint32_t* body = arrayBody(array);
  return body == nullptr ? 0 : arrayHeader(body)->length;
}

uint8_t* ArrayRange::elementBytes() const {
  uint32_t* body = arrayBody(array);
  return body == nullptr ? nullptr : arrayElements<uint8_t>(body);
}

bool ArrayRange::check(uint32_t typeCode) const {
  uint32_t* body = arrayBody(array);
  if (body == nullptr) {
    raisePending(kNullPointerException, ByteView());
    return false;
  }
  if (arrayHeader(body)->typeCode != typeCode) {
    raisePending(kIllegalArgumentException, ByteView());
    return false;
  }
  // In 64 bits, so a large offset and count cannot wrap past the test.
  int64_t end = int64_t{offset} + count;
  // Offset 10 and count 5 on a length-12 array give end 15 > 12 and raise. Offset 12 and count 0
  // give end 12 and pass.
  if (offset < 0 || count < 0 || end > arrayHeader(body)->length) {
    raisePending(kArrayIndexOutOfBoundsException, ByteView());
    return false;
  }
  return true;
}

// ---- Strings ----

WideView javaStringView(uint32_t string) {
  uint32_t* body = checkedObjectBody(string);
  // The characters are taken from field 1 (body[1]); a class with no instance slots has no such
  // field.
  if (body == nullptr || isArrayBody(body) || bodyClass(body)->instanceSlotCount == 0) return WideView();
  return charArray(body[1]);
}

String* javaStringToString(uint32_t string) {
  WideView chars = javaStringView(string);
  // An empty String has non-null text, so it becomes an empty platform String rather than null.
  return chars.text == nullptr ? nullptr : new String(chars.text, chars.length);
}

bool appendJavaString(TextBuffer& out, uint32_t string) {
  WideView chars = javaStringView(string);
  if (chars.text == nullptr) return false;
  out.appendWide(chars.text, chars.length);
  return true;
}

void appendJavaString(ByteTextBuffer& out, uint32_t string) {
  WideView chars = javaStringView(string);
  out.appendWideAsUtf8(chars.text, chars.length);
}

bool javaStringArrayToVector(uint32_t array, RefVector& out) {
  ArrayRange range(array);
  uint32_t* elements = range.data<uint32_t>();
  // When there is no array, or its elements are not references, this is not an error: nothing is
  // appended and the answer is true.
  if (elements == nullptr || arrayHeader(arrayBody(array))->typeCode != kTypeObject) return true;
  // Making platform Strings allocates nothing in the language heap, so the
  // elements stay put.
  for (int32_t i = 0; i < range.count; ++i) {
    String* text = javaStringToString(elements[i]);
    // Null and non-String elements give null and are skipped. When add fails, only the String just
    // made is dropped; those already added stay in the vector.
    if (text != nullptr && !out.add(text)) {
      text->dropRef();
      return false;
    }
  }
  return true;
}

bool setFilePathFromJavaString(NativeFile& file, uint32_t string) {
  TextBuffer& path = pathText();
  // The shared buffer is emptied so that an earlier caller's path does not prefix this one.
  path.reset(0);
  if (!appendJavaString(path, string)) return false;
  file.setPath(nullptr, path.view());
  return true;
}

bool stringEqualsUtf8(uint32_t string, const char* bytes, int32_t length) {
  WideView chars = javaStringView(string);
  if (chars.text == nullptr) return false;
  // A null byte pointer matches only the empty String, whatever the length says.
  if (bytes == nullptr) return chars.length == 0;
  const auto* in = reinterpret_cast<const uint8_t*>(bytes);
  // Any negative length, not only -1, measures the bytes up to the NUL.
  int64_t size = length < 0 ? static_cast<int64_t>(std::strlen(bytes)) : length;
  int64_t at = 0;
  for (int32_t i = 0; i < chars.length; ++i) {
    if (at >= size) return false;
    uint32_t lead = in[at];
    uint32_t unit = lead;
    // For example, bytes C3 A9: (0xC3 << 6) & 0x7FF = 0x0C0, and 0xA9 & 0x3F = 0x29, which gives
    // the unit 0xE9.
    if ((lead & 0xE0) == 0xC0) {
      if (at + 2 > size) return false;
      unit = ((lead << 6) & 0x7FF) | (in[at + 1] & 0x3F);
      at += 2;
    } else if ((lead & 0xF0) == 0xE0) {
      if (at + 3 > size) return false;
      // For example, bytes E2 82 AC: 0xE2000 | 0x080 | 0x2C = 0xE20AC, which is masked to the unit
      // 0x20AC.
      unit = ((lead << 12) | ((uint32_t{in[at + 1]} << 6) & 0xFFF) | (in[at + 2] & 0x3F)) & 0xFFFF;
      at += 3;
    } else {
      ++at;
    }
    if (unit != chars.text[i]) return false;
  }
  // Every String unit has matched at this point; bytes left over mean the UTF-8 text is longer, so
  // equality also needs every byte consumed.
  return at == size;
}

void JavaStringText::set(uint32_t string) {
  reset(0);
  // `given` tells no String apart from an empty one, since both leave the text empty.
  given = appendJavaString(*this, string);
}

TextBuffer& scratchText() {
  // The buffer is never freed, so references to it stay valid at process exit.
  static TextBuffer* buffer = new TextBuffer;
  return *buffer;
}

TextBuffer& extraScratchText() {
  static TextBuffer* buffer = new TextBuffer;
  return *buffer;
}

// ---- Wrappers ----

namespace {

// Fields of an ixo/sys/Wrapper, as word indices of its body.
constexpr uint32_t kWrapperType = 1;
constexpr uint32_t kWrapperObject = 2;
// The 64-bit integer takes words 3 and 4, and the double takes words 5 and 6.
constexpr uint32_t kWrapperLong = 3;
constexpr uint32_t kWrapperDouble = 5;

bool isOneOf(uint32_t letter, const char* letters) {
  // Zero is refused because strchr would match the terminating NUL of `letters`. Values of 0x80
  // and above are refused before the cast to int.
  return letter != 0 && letter < 0x80 && std::strchr(letters, static_cast<int>(letter)) != nullptr;
}

}  // namespace

uint32_t* WrapperRef::wrapperBody() const {
  uint32_t* body = instanceBody(kFields);
  // A six-slot body of another class is refused, since its slots may be references that the
  // setters would overwrite with raw words.
  return body != nullptr && isAssignableFrom(bodyClass(body), findLoadedClass(classlib::kWrapper)) ? body : nullptr;
}

void WrapperRef::setObject(uint32_t value) const {
  uint32_t* body = wrapperBody();
  if (body == nullptr) return;
  body[kWrapperType] = 'L';
  body[kWrapperObject] = value;
}

void WrapperRef::setInteger(int32_t value, char letter) const {
  uint32_t* body = wrapperBody();
  if (body == nullptr) return;
  // The object slot is cleared, so the wrapper no longer holds an earlier object.
  body[kWrapperObject] = 0;
  body[kWrapperType] = static_cast<uint8_t>(letter);
  // The int is sign-extended to 64 bits: -1 is stored as 0xFFFFFFFFFFFFFFFF, split across words 3
  // and 4 in the long word order.
  splitWords(static_cast<uint64_t>(int64_t{value}), wordOrders().longWord, body + kWrapperLong);
}

bool WrapperRef::setString(const WCHAR* units, int32_t count) const {
  uint32_t string = 0;
  if (units != nullptr) {
    string = newString(count, nullptr, units);
    if (string == 0) return false;
  }
  // The body is read after the allocation, which may have moved it.
  setObject(string);
  return true;
}

uint32_t WrapperRef::getObject() const {
  uint32_t* body = wrapperBody();
  return body != nullptr && body[kWrapperType] == 'L' ? body[kWrapperObject] : 0;
}

int32_t WrapperRef::getInteger() const {
  uint32_t* body = wrapperBody();
  if (body == nullptr || !isOneOf(body[kWrapperType], "ISBC")) return 0;
  // Only the low 32 bits survive the cast: a stored 0x100000005 reads as 5.
  return static_cast<int32_t>(joinWords(body + kWrapperLong, wordOrders().longWord));
}

double WrapperRef::getDouble() const {
  uint32_t* body = wrapperBody();
  if (body == nullptr || !isOneOf(body[kWrapperType], "FD")) return 0;
  // The two words are joined in the double word order and their bits are copied unchanged into a
  // double.
  uint64_t bits = joinWords(body + kWrapperDouble, wordOrders().doubleWord);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// ---- Character buffers ----

namespace {

constexpr uint32_t kBufferArray = 1;
constexpr uint32_t kBufferUsed = 2;

}  // namespace

uint32_t* CharArrayBuffer::bufferBody() const {
  uint32_t* body = instanceBody(2);
  // A String is refused before the layout test, because its char[] and int fields would pass that
  // test.
  if (body == nullptr || isStringClass(bodyClass(body))) return nullptr;
  return isArrayHolderClass(bodyClass(body), kTypeChar, 2) ? body : nullptr;
}

bool CharArrayBuffer::ensureCapacity(int32_t n) const {
  uint32_t* body = bufferBody();
  if (body == nullptr) return false;
  // Anything but a char array in field 1 counts as no array.
  int64_t old = charArray(body[kBufferArray]).length;
  if (old >= n) return true;
  int32_t usedField = static_cast<int32_t>(body[kBufferUsed]);
  // For example, old 10, n 15 and used 10 give max(22, 5) = 22, so capacity is 32. With old 0 and
  // n 5 the capacity is 5. Taking at least the used count as the capacity keeps the copy below in
  // bounds.
  int64_t capacity = std::max<int64_t>(old + std::max<int64_t>(2 * old + 2, int64_t{n} - old), usedField);
  // The size is capped at INT32_MAX, because the 64-bit sum can pass that for a large old length.
  uint32_t array = newArray(kTypeChar, static_cast<int32_t>(std::min<int64_t>(capacity, INT32_MAX)));
  if (array == 0) return false;
  // The allocation may have moved both bodies: read them again.
  body = instanceBody(2);
  WideView from = charArray(body[kBufferArray]);
  // Clamping means a negative used count copies nothing, and an oversized one copies only the
  // characters the old array has.
  int64_t used = std::clamp<int64_t>(usedField, 0, from.length);
  if (used > 0) std::memcpy(ArrayRange(array).data<WCHAR>(), from.text, static_cast<size_t>(used) * sizeof(WCHAR));
  body[kBufferArray] = array;
  return true;
}

bool CharArrayBuffer::append(const WCHAR* units, int32_t n) const {
  if (n == 0) return true;
  uint32_t* body = bufferBody();
  if (body == nullptr || n < 0) return false;
  // The used word is read as signed, so a word of 0x80000000 or above is a negative count and is
  // refused.
  int64_t used = static_cast<int32_t>(body[kBufferUsed]);
  if (used < 0 || used + n > INT32_MAX || !ensureCapacity(static_cast<int32_t>(used + n))) return false;
  body = instanceBody(2);
  // Both the body and the array are fetched after ensureCapacity, which may have allocated and
  // moved them. The array now holds at least used + n characters.
  std::memcpy(ArrayRange(body[kBufferArray]).data<WCHAR>() + used, units, static_cast<size_t>(n) * sizeof(WCHAR));
  body[kBufferUsed] = static_cast<uint32_t>(used + n);
  return true;
}

// ---- Roots held from native code ----

HeldObjectHooks& heldObjectHooks() {
  // constinit makes the hooks zero-initialised before any code runs, so an early caller sees null
  // hooks, not an unconstructed object.
  static constinit HeldObjectHooks hooks{};
  return hooks;
}

void GlobalRef::set(uint32_t value) {
  handle = value;
  // When no hook is installed, the handle is only stored.
  if (value != 0 && heldObjectHooks().hold != nullptr) heldObjectHooks().hold(value);
}

void GlobalRef::clear() {
  if (handle != 0 && heldObjectHooks().unhold != nullptr) heldObjectHooks().unhold(handle);
  handle = 0;
}

// ---- Raising with a message ----

uint32_t throwUnsatisfiedLinkError(ByteView name) {
  throwNamedException(kUnsatisfiedLinkError, name);
  return 0;
}

uint32_t throwNamedException(ByteView className, ByteView message) {
  raisePending(className, message);
  return heap().pendingException;
}

uint32_t throwWithStringMessage(ByteView className, String* message) {
  if (message == nullptr) return throwNamedException(className, ByteView());
  WideView wide = message->wideView();
  std::string narrow(static_cast<size_t>(wide.length), '\0');
  // Each unit is cut to its low byte: U+00E9 gives 0xE9, and U+20AC gives 0xAC.
  for (int32_t i = 0; i < wide.length; ++i) narrow[static_cast<size_t>(i)] = static_cast<char>(wide.text[i] & 0xFF);
  // The view borrows the storage of `narrow`, which lives only until this function returns.
  return throwNamedException(className, ByteView(narrow.data(), wide.length, false));
}

}  // namespace ixo
