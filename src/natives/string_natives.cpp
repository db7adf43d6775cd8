#include "natives/string_natives.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "natives/array_natives.h"
#include "vm/classes/class_record.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_root_stack.h"
#include "vm/heap/string_intern.h"

namespace ixo {

namespace {

// ---- Characters ----

// 'a'-'z' as 'A'-'Z', every other unit as it is: the case folding of the
// region matches.
WCHAR foldAscii(WCHAR unit) { return unit >= u'a' && unit <= u'z' ? static_cast<WCHAR>(unit - (u'a' - u'A')) : unit; }

// The upper case of one unit by the Unicode simple case mappings (those of
// the C library's built-in UTF-8 locale, whatever locale the process runs
// in): the platform's wide upper-casing. Surrogates, and units whose upper
// case lies beyond the basic plane, stay as they are.
WCHAR upperChar(WCHAR unit) {
  if (unit < 0x80) return foldAscii(unit);
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  wint_t upper = unicode != nullptr ? towupper_l(unit, unicode) : towupper(unit);
  return upper <= 0xFFFF ? static_cast<WCHAR>(upper) : unit;
}

// Flags of the region natives.
constexpr uint32_t kIgnoreCase = 1;
// nativeCompareCharRegions, nativeCharsRegionMatch: a shorter B range that
// matches A's start counts as equal.
constexpr uint32_t kPrefixIsEqual = 2;
// nativeStringRegionMatch: the other String must match all that remains.
constexpr uint32_t kWholeRemainder = 2;
constexpr uint32_t kBackwards = 4;

// The units of a char-array range, or null (nothing raised) when the array
// is not a live char array or the range does not fit it.
const WCHAR* quietCharRange(uint32_t array, int32_t offset, int32_t count) {
  if (arrayTypeCode(array) != kTypeChar || offset < 0 || count < 0 ||
      int64_t{offset} + count > arrayHeader(objectBody(array))->length) {
    return nullptr;
  }
  return arrayElements<WCHAR>(objectBody(array)) + offset;
}

// (char, char, ignore case) -> c1 - c2, upper-cased first when case is
// ignored.
uint32_t nativeCompareChars(uint32_t* args) {
  auto a = static_cast<WCHAR>(args[0]);
  auto b = static_cast<WCHAR>(args[1]);
  if (args[2] != 0) {
    a = upperChar(a);
    b = upperChar(b);
  }
  return static_cast<uint32_t>(int32_t{a} - int32_t{b});
}

// (array A, offset, count, array B, offset, count, flags) -> A's unit
// minus B's at the first difference (upper-cased with kIgnoreCase), 1 when
// B ends first, -1 when A ends first unless kPrefixIsEqual, else 0. Both
// ranges must fit (null arrays raise java/lang/NullPointerException).
uint32_t nativeCompareCharRegions(uint32_t* args) {
  auto countA = static_cast<int32_t>(args[2]);
  auto countB = static_cast<int32_t>(args[5]);
  const auto* a = checkedElements<WCHAR>(args[0], kTypeChar, static_cast<int32_t>(args[1]), countA);
  const auto* b =
      a == nullptr ? nullptr : checkedElements<WCHAR>(args[3], kTypeChar, static_cast<int32_t>(args[4]), countB);
  if (b == nullptr) return 0;
  bool ignoreCase = (args[6] & kIgnoreCase) != 0;
  for (int32_t i = 0; i < countA; ++i) {
    if (i == countB) return 1;
    WCHAR x = ignoreCase ? upperChar(a[i]) : a[i];
    WCHAR y = ignoreCase ? upperChar(b[i]) : b[i];
    if (x != y) return static_cast<uint32_t>(int32_t{x} - int32_t{y});
  }
  return countA != countB && (args[6] & kPrefixIsEqual) == 0 ? static_cast<uint32_t>(-1) : 0;
}

// (array A, offset, count, array B, offset, count, flags) -> whether the B
// range matches A's (kPrefixIsEqual: A's start), compared backwards with
// kBackwards and with ASCII letters folded with kIgnoreCase. False, quietly,
// for ranges that are not char-array ranges that fit, or a B count above
// A's.
uint32_t nativeCharsRegionMatch(uint32_t* args) {
  auto countA = static_cast<int32_t>(args[2]);
  auto countB = static_cast<int32_t>(args[5]);
  uint32_t flags = args[6];
  const WCHAR* a = quietCharRange(args[0], static_cast<int32_t>(args[1]), countA);
  const WCHAR* b = quietCharRange(args[3], static_cast<int32_t>(args[4]), countB);
  if (a == nullptr || b == nullptr || countB > countA || (countB != countA && (flags & kPrefixIsEqual) == 0)) return 0;
  for (int32_t step = 0; step < countB; ++step) {
    int32_t i = (flags & kBackwards) != 0 ? countB - 1 - step : step;
    bool same = (flags & kIgnoreCase) != 0 ? foldAscii(a[i]) == foldAscii(b[i]) : a[i] == b[i];
    if (!same) return 0;
  }
  return 1;
}

// (array A, offset, count, array B, offset, count) -> -1, 0 or 1: units
// compared unsigned, then the longer range is the greater. The same array
// gives 0; a null A -1, a null B 1.
uint32_t nativeCompareCharArrays(uint32_t* args) {
  if (args[0] == args[3]) return 0;
  if (!isLiveHandle(args[0])) return static_cast<uint32_t>(-1);
  if (!isLiveHandle(args[3])) return 1;
  auto countA = static_cast<int32_t>(args[2]);
  auto countB = static_cast<int32_t>(args[5]);
  const auto* a = checkedElements<WCHAR>(args[0], kTypeChar, static_cast<int32_t>(args[1]), countA);
  const auto* b =
      a == nullptr ? nullptr : checkedElements<WCHAR>(args[3], kTypeChar, static_cast<int32_t>(args[4]), countB);
  if (b == nullptr) return 0;
  for (int32_t i = 0, common = std::min(countA, countB); i < common; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? static_cast<uint32_t>(-1) : 1;
  }
  return countA == countB ? 0 : countA < countB ? static_cast<uint32_t>(-1) : 1;
}

// (char, array, offset, count, start, flags) -> the index in the array of
// the first unit equal to the char from start towards the range's end, or
// with kBackwards towards its start; -1 when there is none, and quietly for
// a start outside the range or a range that is not a fitting, non-empty
// char-array range.
uint32_t nativeIndexOfChar(uint32_t* args) {
  auto unit = static_cast<WCHAR>(args[0]);
  auto offset = static_cast<int32_t>(args[2]);
  auto count = static_cast<int32_t>(args[3]);
  auto start = static_cast<int32_t>(args[4]);
  const WCHAR* range = quietCharRange(args[1], offset, count);
  if (range == nullptr || count <= 0 || start < offset || start - offset >= count) return static_cast<uint32_t>(-1);
  int32_t step = (args[5] & kBackwards) != 0 ? -1 : 1;
  for (int32_t i = start - offset; i >= 0 && i < count; i += step) {
    if (range[i] == unit) return static_cast<uint32_t>(offset + i);
  }
  return static_cast<uint32_t>(-1);
}

// ---- Strings ----

ClassRecord* stringClass() {
  return heap().stringClass != nullptr ? heap().stringClass : findLoadedClass(classlib::kString);
}

// Whether the handle is a live java/lang/String.
bool isString(uint32_t handle) {
  const uint32_t* body = checkedObjectBody(handle);
  return body != nullptr && !isArrayBody(body) && bodyClass(body) == stringClass() &&
         bodyClass(body)->instanceSlotCount >= 1;
}

// The char array of a String (field 1); 0 for anything that is not a
// String with a live char array.
uint32_t stringChars(uint32_t string) {
  if (!isString(string)) return 0;
  uint32_t chars = objectBody(string)[1];
  return arrayTypeCode(chars) == kTypeChar ? chars : 0;
}

// (String) -> the interned String equal to it.
uint32_t nativeStringIntern(uint32_t* args) {
  uint32_t interned = internStringObject(args[0]);
  if (interned == 0 && !exceptionPending()) raiseWithoutMessage(kNullPointerException);
  return interned;
}

// (String, other String, offset, flags) -> whether the other String's
// characters stand in this one from the offset on: all that remains with
// kWholeRemainder, else at least its start; ASCII letters folded with
// kIgnoreCase. The same String or the same char array matches whatever the
// offset; a null other, or an offset outside this String, does not.
uint32_t nativeStringRegionMatch(uint32_t* args) {
  uint32_t chars = stringChars(args[0]);
  uint32_t otherChars = stringChars(args[1]);
  if (args[0] == args[1] || (chars != 0 && chars == otherChars)) return 1;
  if (chars == 0 || otherChars == 0) return 0;
  auto offset = static_cast<int32_t>(args[2]);
  int32_t length = arrayHeader(objectBody(chars))->length;
  int32_t otherLength = arrayHeader(objectBody(otherChars))->length;
  if (offset < 0 || offset > length) return 0;
  int32_t remaining = length - offset;
  if (remaining != otherLength && ((args[3] & kWholeRemainder) != 0 || remaining < otherLength)) return 0;
  const WCHAR* text = arrayElements<WCHAR>(objectBody(chars)) + offset;
  const WCHAR* other = arrayElements<WCHAR>(objectBody(otherChars));
  bool ignoreCase = (args[3] & kIgnoreCase) != 0;
  for (int32_t i = 0; i < otherLength; ++i) {
    if (ignoreCase ? foldAscii(text[i]) != foldAscii(other[i]) : text[i] != other[i]) return 0;
  }
  return 1;
}

// (char array, String or null) -> with a String, its char array itself;
// otherwise a new java/lang/String whose field 1 is the char array, both
// without a copy. The array must be a char array.
uint32_t nativeShareStringChars(uint32_t* args) {
  if (isLiveHandle(args[1])) {
    return isString(args[1]) ? stringChars(args[1]) : raiseWithoutMessage(kIllegalArgumentException);
  }
  if (arrayTypeCode(args[0]) != kTypeChar) {
    return raiseWithoutMessage(isLiveHandle(args[0]) ? kIllegalArgumentException : kNullPointerException);
  }
  ClassRecord* record = stringClass();
  if (record == nullptr) record = requireClass(classlib::kString, 0);
  if (record == nullptr) return 0;
  if (record->instanceSlotCount == 0) {
    raisePending(kVirtualMachineError, "java/lang/String has no field for its characters");
    return 0;
  }
  uint32_t string = newInstance(record);
  if (string != 0) objectBody(string)[1] = args[0];
  return string;
}

// ---- Hashes and modified UTF-8 ----

// (array, offset, count) -> hashBytes of the range's raw bytes; 0 for no
// array, and after raising for a range that does not fit.
uint32_t hashRange(uint32_t* args, uint32_t typeCode) {
  if (!isLiveHandle(args[0])) return 0;
  auto count = static_cast<int32_t>(args[2]);
  const uint8_t* start = checkedRange(args[0], typeCode, static_cast<int32_t>(args[1]), count);
  return start == nullptr ? 0 : hashBytes(start, count * static_cast<int32_t>(arrayElementBytes(typeCode)));
}

uint32_t nativeHashByteRange(uint32_t* args) { return hashRange(args, kTypeByte); }
uint32_t nativeHashCharRange(uint32_t* args) { return hashRange(args, kTypeChar); }

// (byte array, offset, count) -> the characters the range decodes to; 0
// for no array.
uint32_t nativeUtf8DecodedLength(uint32_t* args) {
  if (!isLiveHandle(args[0])) return 0;
  auto count = static_cast<int32_t>(args[2]);
  const auto* bytes = checkedElements<char>(args[0], kTypeByte, static_cast<int32_t>(args[1]), count);
  return bytes == nullptr ? 0 : static_cast<uint32_t>(utf16Length(bytes, count));
}

// (char array, offset, count) -> the bytes of the range's encoding.
uint32_t nativeUtf8EncodedLength(uint32_t* args) {
  auto count = static_cast<int32_t>(args[2]);
  const auto* units = checkedElements<WCHAR>(args[0], kTypeChar, static_cast<int32_t>(args[1]), count);
  return units == nullptr ? 0 : static_cast<uint32_t>(utf8Length(units, count));
}

// (char array, offset, count, byte array, offset) -> the bytes written:
// the range encoded, when the byte array holds all of it from its offset.
uint32_t nativeEncodeUtf8(uint32_t* args) {
  auto count = static_cast<int32_t>(args[2]);
  const auto* units = checkedElements<WCHAR>(args[0], kTypeChar, static_cast<int32_t>(args[1]), count);
  int32_t size = units == nullptr ? 0 : utf8Length(units, count);
  auto* out =
      units == nullptr ? nullptr : checkedElements<char>(args[3], kTypeByte, static_cast<int32_t>(args[4]), size);
  return out == nullptr ? 0 : static_cast<uint32_t>(utf16ToUtf8(units, count, out));
}

// (byte array, offset, count, char array or null, offset) -> the char
// array the range was decoded into from the offset: the given one when it
// holds the characters, else a new one of offset + n characters (the first
// offset of them zero). Null for no byte array.
uint32_t nativeDecodeUtf8(uint32_t* args) {
  if (!isLiveHandle(args[0])) return 0;
  auto offset = static_cast<int32_t>(args[1]);
  auto count = static_cast<int32_t>(args[2]);
  auto charOffset = static_cast<int32_t>(args[4]);
  const auto* bytes = checkedElements<char>(args[0], kTypeByte, offset, count);
  if (bytes == nullptr) return 0;
  int64_t end = int64_t{charOffset} + utf16Length(bytes, count);
  if (charOffset < 0 || end > INT32_MAX) return raiseWithoutMessage(kArrayIndexOutOfBoundsException);
  uint32_t chars = isLiveHandle(args[3]) ? args[3] : 0;
  if (chars != 0 && arrayTypeCode(chars) != kTypeChar) return raiseWithoutMessage(kIllegalArgumentException);
  if (chars == 0 || arrayHeader(objectBody(chars))->length < end) {
    chars = newArray(kTypeChar, static_cast<int32_t>(end));
    if (chars == 0) return 0;
  }
  // Looked up again: the allocation may have moved the bytes.
  bytes = checkedElements<char>(args[0], kTypeByte, offset, count);
  utf8ToUtf16(bytes, arrayElements<WCHAR>(objectBody(chars)) + charOffset, count);
  return chars;
}

constexpr NativeMethodEntry kStringNatives[] = {
    {0x41977391, nativeCompareChars, "(CCZ)I", kStaticNative},
    {0x419706d8, nativeCompareCharRegions, "([CII[CIII)I", kStaticNative},
    {0xbf5277d2, nativeCharsRegionMatch, "([CII[CIII)Z", kStaticNative},
    {0xbf527852, nativeCompareCharArrays, "([CII[CII)I", kStaticNative},
    {0xbf525b11, nativeIndexOfChar, "(C[CIIII)I", kStaticNative},
    {0x8650605a, nativeStringIntern, "()Ljava/lang/String;", kInstanceNative},
    {0x86509a1d, nativeStringRegionMatch, "(Ljava/lang/String;II)Z", kInstanceNative},
    {0xf40aa5f3, nativeShareStringChars, "([CLjava/lang/String;)Ljava/lang/Object;", kStaticNative},
    {0x5b4e9993, nativeHashByteRange, "([BII)I", kStaticNative},
    {0x5b4e99d3, nativeHashCharRange, "([CII)I", kStaticNative},
    {0x5b4e6e5b, nativeUtf8DecodedLength, "([BII)I", kStaticNative},
    {0x5b4e6e9b, nativeUtf8EncodedLength, "([CII)I", kStaticNative},
    {0x5b4e9f9e, nativeEncodeUtf8, "([CII[BI)I", kStaticNative},
    {0x5b4eb25f, nativeDecodeUtf8, "([BII[CI)[C", kStaticNative},
};

}  // namespace

NativeRows stringNatives() { return kStringNatives; }

}  // namespace ixo
