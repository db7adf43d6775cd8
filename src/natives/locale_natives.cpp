/*
 * Locale, character, number, encoding and time natives for the class library; each is static and
 * does its work directly in the call. Language-side objects are read by field position, where
 * field n is body word n: a locale object's field 1 holds a locale id, an output buffer holds its
 * array in field 1 and its used count in field 2, a codec object keeps two pairs of int state in
 * fields 2 to 5, and a time object holds a DateTime in fields 1 to 8. Failures raise a pending
 * exception and return 0 or -1. Several natives share the scratch text, whose content lasts only
 * until the next native that fills it.
 */
#include "natives/locale_natives.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/error_text.h"
#include "platform/locale_info.h"
#include "platform/text_codec.h"
#include "vm/base/exception_names.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/string_intern.h"
#include "vm/start/launcher.h"
#include "win32/errors.h"
#include "win32/local_time.h"
#include "win32/text_compare.h"

namespace ixo {

namespace {

// The locale used when a locale object has no int field 1, or when that field holds -1.
constexpr LCID kSystemDefaultLocale = 2048;
// Used for the default locale name when the start settings give none.
constexpr LCID kUserDefaultLocale = 1024;
// The top bit of a kind argument; when it is set, formatted numbers are not rounded.
constexpr uint32_t kNoRounding = 0x80000000u;
// Low four bits of kind equal to this select currency: the default pattern becomes "$,.00" and
// parsing loads the currency symbols.
constexpr int32_t kCurrencyKind = 3;
// Fields of the objects by position.
constexpr uint32_t kBufferArray = 1;
constexpr uint32_t kBufferUsed = 2;
// Int fields 1 to 8 of a time object hold one DateTime; the static_assert below ties this count to
// the struct's size.
constexpr uint32_t kTimeFields = 8;

// ---- Objects by position ----

bool isIntSlot(const ClassRecord* record, uint32_t field) {
  // Fields count from 1 because body word 0 is not a field, while the slot descriptors count from
  // 0, hence field - 1.
  return sameText(instanceSlotDescriptor(record, field - 1), classlib::name("I"));
}

// The body of an object whose fields first..last are all declared int;
// null after raising (no object, or another layout).
uint32_t* intFieldsBody(uint32_t handle, uint32_t first, uint32_t last) {
  // A null handle has no class and raises NullPointerException; any field in the range that is not
  // declared int raises IllegalArgumentException, so callers never read a word of another type.
  ClassRecord* record = ObjectRef(handle).classOf();
  if (record == nullptr) return raisePending(kNullPointerException, ByteView()), nullptr;
  for (uint32_t field = first; field <= last; ++field) {
    if (!isIntSlot(record, field)) return raisePending(kIllegalArgumentException, ByteView()), nullptr;
  }
  return checkedObjectBody(handle);
}

// Unlike intFieldsBody, this never raises: null or any object without an int field 1 falls back to
// the system default locale.
LCID localeOf(uint32_t locale) {
  ClassRecord* record = ObjectRef(locale).classOf();
  if (record == nullptr || !isIntSlot(record, 1)) return kSystemDefaultLocale;
  auto id = static_cast<int32_t>(checkedObjectBody(locale)[1]);
  return id == -1 ? kSystemDefaultLocale : static_cast<LCID>(id);
}

// A temporary LocaleInfo of the locale object's locale.
struct TemporaryLocale {
  // The destructor drops the reference on every return path of the natives that use it; copying is
  // deleted so the reference is dropped exactly once.
  explicit TemporaryLocale(uint32_t locale) : info(new LocaleInfo(localeOf(locale))) {}
  ~TemporaryLocale() { info->dropRef(); }
  TemporaryLocale(const TemporaryLocale&) = delete;
  TemporaryLocale& operator=(const TemporaryLocale&) = delete;
  LocaleInfo* info;
};

// The checked char range's first unit (null for an empty range); false
// after raising.
bool checkedChars(uint32_t array, int32_t offset, int32_t count, const WCHAR*& first) {
  // When check fails it has already raised. An empty range yields a null pointer, so callers must
  // not read through it; nativeCompareText puts "" in its place.
  ArrayRange range(array, offset, count);
  if (!range.check(kTypeChar)) return false;
  first = count > 0 ? range.data<WCHAR>() + offset : nullptr;
  return true;
}

// Copies the checked char range into the shared scratch text; a null
// array gives the empty text when nullAsEmpty. False after raising.
bool copyCharsToScratch(uint32_t array, int32_t offset, int32_t count, bool nullAsEmpty) {
  // The scratch text is shared, so its content is overwritten by the next native that fills it.
  TextBuffer& scratch = scratchText();
  scratch.reset(0);
  // Returning before the range check lets the parse natives accept a null array as empty text
  // instead of raising.
  if (array == 0 && nullAsEmpty) return true;
  const WCHAR* first = nullptr;
  if (!checkedChars(array, offset, count, first)) return false;
  scratch.appendWide(first, count);
  return true;
}

uint32_t newStringOf(WideView text) { return newString(text.length, nullptr, text.text); }

// ---- Output buffers ----

// Whether the handle is an array of the type.
bool isArrayOf(uint32_t handle, uint32_t typeCode) {
  // A null or dead handle has no body and answers false.
  uint32_t* body = checkedObjectBody(handle);
  return body != nullptr && isArrayBody(body) && arrayHeader(body)->typeCode == typeCode;
}

// The output buffer's used count with room for `count` more elements of
// the type after it, its array grown (to twice its length and more) when
// needed; -1 after raising. Null raises java/lang/NullPointerException;
// anything else that is no buffer, java/lang/IllegalArgumentException: an
// array, a String (immutable, though it has a buffer's layout), an object
// of another layout, or a holder whose array field holds no array of the
// type. The used count comes from the language side: it must lie within
// the array.
int32_t reserveOutput(uint32_t buffer, uint32_t typeCode, int64_t count) {
  // Worked example: array length 10, used 8, count 5 gives wanted 13, which exceeds 10, so
  // capacity = min(max(13, 2 * 10 + 2), INT32_MAX) = 22, and the first 8 elements are copied over.
  if (buffer == 0) return raisePending(kNullPointerException, ByteView()), -1;
  ClassRecord* record = ObjectRef(buffer).classOf();
  uint32_t* body = checkedObjectBody(buffer);
  bool isBuffer = !isStringClass(record) && isArrayHolderClass(record, typeCode, kBufferUsed) &&
                  (body[kBufferArray] == 0 || isArrayOf(body[kBufferArray], typeCode));
  if (!isBuffer) return raisePending(kIllegalArgumentException, ByteView()), -1;
  uint32_t array = body[kBufferArray];
  int64_t length = ArrayRange(array).length();
  auto used = static_cast<int32_t>(body[kBufferUsed]);
  // The used count is language-side data, so it is checked against the current array before any
  // copy relies on it.
  if (used < 0 || used > length) return raisePending(kArrayIndexOutOfBoundsException, ByteView()), -1;
  int64_t wanted = int64_t{used} + count;
  // Checked in 64 bits so that used + count cannot wrap past the largest array length.
  if (wanted > INT32_MAX) return raisePending(kOutOfMemoryError, ByteView()), -1;
  if (wanted <= length) return used;
  int64_t capacity = std::min<int64_t>(std::max<int64_t>(wanted, 2 * length + 2), INT32_MAX);
  uint32_t grown = newArray(typeCode, static_cast<int32_t>(capacity));
  // When the allocation fails, the buffer keeps its old array and used count.
  if (grown == 0) return -1;
  // The allocation may have moved every body.
  body = checkedObjectBody(buffer);
  // Char arrays hold two-byte units; the other type this is used with, byte, holds one-byte
  // elements.
  size_t elementSize = typeCode == kTypeChar ? sizeof(WCHAR) : 1;
  // Only the used prefix carries over; elements past it are not kept.
  if (used > 0) std::memcpy(ArrayRange(grown).data(), ArrayRange(body[kBufferArray]).data(), used * elementSize);
  body[kBufferArray] = grown;
  return used;
}

// Replaces the text of a char output buffer; false after raising.
bool replaceChars(uint32_t buffer, WideView text) {
  // Reserving 0 first validates the buffer, so an invalid one is rejected before its used count is
  // set to 0.
  int32_t used = reserveOutput(buffer, kTypeChar, 0);
  if (used < 0) return false;
  checkedObjectBody(buffer)[kBufferUsed] = 0;
  // With used now 0, growing copies nothing of the old text, and an array long enough is reused as
  // it is.
  if (reserveOutput(buffer, kTypeChar, text.length) < 0) return false;
  uint32_t* body = checkedObjectBody(buffer);
  if (text.length > 0) {
    std::memcpy(ArrayRange(body[kBufferArray]).data<WCHAR>(), text.text, text.length * sizeof(WCHAR));
  }
  body[kBufferUsed] = static_cast<uint32_t>(text.length);
  return true;
}

// ---- Number formats ----

NumberFormat numberFormatOf(uint32_t pattern, int32_t kind) {
  NumberFormat format;
  bool currency = (kind & 0xF) == kCurrencyKind;
  WideView text = javaStringView(pattern);
  // A null pattern takes the default for its kind: "$,.00" for currency, "#.#" otherwise.
  if (text.text == nullptr) text = WideView(currency ? u"$,.00" : u"#.#");
  format.parsePattern(text.text, text.length);
  format.currency = currency ? 1 : 0;
  format.noRounding = (static_cast<uint32_t>(kind) & kNoRounding) != 0 ? 1 : 0;
  return format;
}

// ---- Encodings ----

using Decoder = int32_t (*)(TextCodecState&, const uint8_t*, int32_t, bool, WCHAR*, uint32_t);
using Encoder = int32_t (*)(TextCodecState&, const WCHAR*, int32_t, bool, uint8_t*, uint32_t);

// Both tables are indexed by encoding - 1; nativeConvertEncoding accepts only encodings 1 to 3
// before calling runCodec.
constexpr Decoder kDecoders[] = {decodeUtf8, decodeLatin1, decodeUtf16};
constexpr Encoder kEncoders[] = {encodeUtf8, encodeLatin1, encodeUtf16};

// One run of the codec over the source range (re-read from the array, which
// an allocation may have moved) into output, or counting with null.
int32_t runCodec(int32_t encoding, bool encode, TextCodecState& state, const ArrayRange& source, bool final,
                 void* output, uint32_t flags) {
  // A null array counts as empty. The data pointer is fetched on each call, so the second run
  // after an allocation reads the array where it now lives.
  int32_t count = source.array != 0 ? source.count : 0;
  const uint8_t* bytes = count > 0 ? source.data() : nullptr;
  if (encode) {
    // For encoding, the offset counts WCHAR units, so it is added after the cast; for decoding it
    // counts bytes.
    const auto* units = bytes != nullptr ? reinterpret_cast<const WCHAR*>(bytes) + source.offset : nullptr;
    return kEncoders[encoding - 1](state, units, count, final, static_cast<uint8_t*>(output), flags);
  }
  return kDecoders[encoding - 1](state, bytes != nullptr ? bytes + source.offset : nullptr, count, final,
                                 static_cast<WCHAR*>(output), flags);
}

// ---- Characters ----

// The narrow path of case changes: units above 255 stay as they are.
WCHAR changeCaseNarrow(WCHAR unit, bool upper) {
  // Only units that fit one byte go through the narrow function; the result is widened through
  // unsigned char so that bytes 0x80 to 0xFF do not sign-extend.
  if (unit > 0xFF) return unit;
  CHAR byte = static_cast<CHAR>(unit);
  upper ? CharUpperBuffA(&byte, 1) : CharLowerBuffA(&byte, 1);
  return static_cast<WCHAR>(static_cast<unsigned char>(byte));
}

WCHAR changeCaseWide(WCHAR unit, bool upper) {
  // The case is changed in place on the local copy, which is then returned.
  upper ? CharUpperBuffW(&unit, 1) : CharLowerBuffW(&unit, 1);
  return unit;
}

// Decided once per process: the wide functions work unless IsCharUpperW
// denies that 'A' is upper case.
bool wideCharacterFunctions() {
  // A function-local static is initialised once, so IsCharUpperW is asked only on the first call.
  static const bool wide = IsCharUpperW(u'A') != 0;
  return wide;
}

bool isSpaceOp(WCHAR unit, bool wide) {
  // The narrow mode knows only the ASCII space; the wide mode also accepts three more units.
  if (!wide) return unit == u' ';
  return unit == 0x20 || unit == 0xA0 || unit == 0x2007 || unit == 0x202F;
}

// Units 9 to 13 and 28 to 32, so the space (32) counts as whitespace too.
bool isWhitespaceOp(WCHAR unit) { return (unit >= 9 && unit <= 13) || (unit >= 28 && unit <= 32); }

// Ops 1 to 7 return a nonzero value for true and 0 for false; ops 101 and 103 return the
// upper-case unit and 102 the lower-case one; any other op returns 0. The narrow functions see
// only the unit's low byte.
int32_t characterOp(WCHAR unit, int32_t op, bool wide) {
  auto narrow = static_cast<CHAR>(unit);
  switch (op) {
    case 1:
      return wide ? IsCharUpperW(unit) : IsCharUpperA(narrow);
    case 2:
      return wide ? IsCharLowerW(unit) : IsCharLowerA(narrow);
    case 3:
      return isSpaceOp(unit, wide);
    case 4:
      return isWhitespaceOp(unit);
    case 5:
      // A unit that is alphanumeric but not alphabetic.
      return wide ? IsCharAlphaNumericW(unit) && !IsCharAlphaW(unit)
                  : IsCharAlphaNumericA(narrow) && !IsCharAlphaA(narrow);
    case 6:
      return wide ? IsCharAlphaW(unit) : IsCharAlphaA(narrow);
    case 7:
      return wide ? IsCharAlphaNumericW(unit) : IsCharAlphaNumericA(narrow);
    case 101:
    case 103:
      return wide ? changeCaseWide(unit, true) : changeCaseNarrow(unit, true);
    case 102:
      return wide ? changeCaseWide(unit, false) : changeCaseNarrow(unit, false);
    default:
      return 0;
  }
}

// ---- Time ----

DateTime readTime(const uint32_t* body) {
  DateTime record;
  // The DateTime is copied whole from body words 1 to 8, which makes sense only because
  // intFieldsBody has already checked that all eight are ints.
  std::memcpy(&record, body + 1, sizeof record);
  return record;
}

void writeTime(uint32_t* body, const DateTime& record) { std::memcpy(body + 1, &record, sizeof record); }
static_assert(sizeof(DateTime) == kTimeFields * sizeof(uint32_t));

// As static natives, args[0] is the first declared parameter; a long or double takes two argument
// words, which shifts the indexes after it.
constexpr std::array<NativeMethodEntry, 17> kRows = {{
    {0x534e86a6, nativeDefaultLocaleName, "()Ljava/lang/String;", kStaticNative},
    {0x534e25ce, nativeLocaleIds, "(I)[I", kStaticNative},
    {0x534eb2e8, nativeLocaleInfo, "(II)Ljava/lang/String;", kStaticNative},
    {0x534e7aa6, nativeLocaleText, "(Ljava/lang/Object;II)Ljava/lang/String;", kStaticNative},
    {0x534ea1d3, nativeLocaleTextIndex, "(Ljava/lang/Object;I[CII)I", kStaticNative},
    {0x534e8a93, nativeCompareText, "(Ljava/lang/Object;[CII[CIII)I", kStaticNative},
    {0x534e140d, nativeCompareLocaleChars, "(Ljava/lang/Object;CCI)I", kStaticNative},
    {0x534e44cf, nativeChangeCharCase, "(CZ)C", kStaticNative},
    {0x534e84d2, nativeChangeCaseChars, "([CIIZ)V", kStaticNative},
    {0x534e4485, nativeFormatLocaleNumber,
     "(Ljava/lang/Object;JDLjava/lang/String;ILjava/lang/Object;)Ljava/lang/Object;", kStaticNative},
    {0x534e4925, nativeParseLocaleDouble, "(Ljava/lang/Object;[CIILjava/lang/String;I)D", kStaticNative},
    {0x534e17e3, nativeParseLocaleLong, "(Ljava/lang/Object;[CIILjava/lang/String;I)J", kStaticNative},
    {0x14160c79, nativeConvertEncoding, "(Ljava/lang/Object;IZLjava/lang/Object;IIZLjava/lang/Object;I)I",
     kStaticNative},
    {0x9b91e256, nativeFindLineEnd, "([CII)I", kStaticNative},
    {0xcbd39d52, nativeCharacterOp, "(CI)I", kStaticNative},
    {0x230cf515, nativeSetLocalTime, "(Ljava/lang/Object;)Z", kStaticNative},
    {0x230c6510, nativeTimeConvert, "(Ljava/lang/Object;JZZ)J", kStaticNative},
}};

}  // namespace

NativeRows localeNatives() { return kRows; }

uint32_t nativeDefaultLocaleName(uint32_t*) {
  // A locale name from the start settings wins over the system's answer.
  if (startSettings().localeName != nullptr) return internString(startSettings().localeName->wideView());
  TextBuffer language;
  // Only the first two units of the abbreviated language name are kept; the country abbreviation
  // follows a "-" only when the system gives one.
  if (!appendLocaleInfo(kUserDefaultLocale, LOCALE_SABBREVLANGNAME, language)) return 0;
  TextBuffer& name = scratchText();
  name.reset(0);
  name.appendWide(language.view().text, std::min(language.view().length, 2));
  TextBuffer country;
  if (appendLocaleInfo(kUserDefaultLocale, LOCALE_SABBREVCTRYNAME, country)) {
    name.appendWide(u"-", 1);
    name.appendWide(country.view().text, country.view().length);
  }
  return internString(name.view());
}

uint32_t nativeLocaleIds(uint32_t* args) {
  int32_t count = 0;
  LCID* ids = listLocales(args[0], count);
  // A null list from listLocales yields an empty int array. The ids are copied as ints, and the
  // list is freed on every path.
  uint32_t array = newArray(kTypeInt, ids != nullptr ? count : 0);
  if (array != 0 && count > 0) std::memcpy(ArrayRange(array).data(), ids, count * sizeof(LCID));
  std::free(ids);
  return array;
}

uint32_t nativeLocaleInfo(uint32_t* args) {
  TextBuffer text;
  // Null (0) when the system has no text for this locale and item.
  if (!appendLocaleInfo(args[0], args[1], text)) return 0;
  return newStringOf(text.view());
}

uint32_t nativeLocaleText(uint32_t* args) {
  TemporaryLocale locale(args[0]);
  TextBuffer& text = scratchText();
  // Null when the locale has no text for the item; otherwise the text is interned.
  if (!locale.info->getItemText(static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]), text)) return 0;
  return internString(text.view());
}

uint32_t nativeLocaleTextIndex(uint32_t* args) {
  // The chars are copied out before the locale is made, so a bad range raises before any system
  // work.
  if (!copyCharsToScratch(args[2], static_cast<int32_t>(args[3]), static_cast<int32_t>(args[4]), false)) return 0;
  TemporaryLocale locale(args[0]);
  WideView text = scratchText().view();
  // Searches count consecutive locale items starting at first; a negative result means no match.
  auto match = [&](LCTYPE first, int32_t count) { return locale.info->matchItem(first, text, count); };
  int32_t found = -1;
  // Kinds: 1 full month names, 2 abbreviated and then full month names, 6 two items from
  // LOCALE_S1159, 7 full day names, 8 abbreviated and then full day names; month and day matches
  // are returned 1-based and -1 means none.
  switch (static_cast<int32_t>(args[1])) {
    case 2:
      found = match(LOCALE_SABBREVMONTHNAME1, 13);
      // Falls through with found already set; case 1 enters with found still -1 and searches the
      // full names only.
      [[fallthrough]];
    case 1:
      if (found < 0) found = match(LOCALE_SMONTHNAME1, 13);
      return found < 0 ? -1 : found + 1;
    case 6:
      // Unlike the month and day kinds, this returns the match as matchItem gives it, with no
      // 1-based shift.
      return static_cast<uint32_t>(match(LOCALE_S1159, 2));
    case 8:
      found = match(LOCALE_SABBREVDAYNAME1, 7);
      [[fallthrough]];
    case 7:
      if (found < 0) found = match(LOCALE_SDAYNAME1, 7);
      return found < 0 ? -1 : found + 1;
    default:
      return static_cast<uint32_t>(-1);
  }
}

uint32_t nativeCompareText(uint32_t* args) {
  const WCHAR* a = nullptr;
  const WCHAR* b = nullptr;
  auto lengthA = static_cast<int32_t>(args[3]);
  auto lengthB = static_cast<int32_t>(args[6]);
  // Both ranges are checked before the locale is made, so a failed check leaves nothing to
  // release.
  if (!checkedChars(args[1], static_cast<int32_t>(args[2]), lengthA, a) ||
      !checkedChars(args[4], static_cast<int32_t>(args[5]), lengthB, b)) {
    return 0;
  }
  TemporaryLocale locale(args[0]);
  int32_t order = locale.info->compareWide(a != nullptr ? a : u"", lengthA, b != nullptr ? b : u"", lengthB, args[7]);
  // The locale's order is reduced to -1, 0 or 1; args[7] goes through as the compare flags.
  return static_cast<uint32_t>(order < 0 ? -1 : order > 0 ? 1 : 0);
}

uint32_t nativeCompareLocaleChars(uint32_t* args) {
  WCHAR a = static_cast<WCHAR>(args[1]);
  WCHAR b = static_cast<WCHAR>(args[2]);
  TemporaryLocale locale(args[0]);
  int32_t order = locale.info->compareWide(&a, 1, &b, 1, args[3]);
  return static_cast<uint32_t>(order < 0 ? -1 : order > 0 ? 1 : 0);
}

uint32_t nativeChangeCharCase(uint32_t* args) { return changeCase(static_cast<WCHAR>(args[0]), args[1] != 0); }

uint32_t nativeChangeCaseChars(uint32_t* args) {
  const WCHAR* first = nullptr;
  auto count = static_cast<int32_t>(args[2]);
  // An empty range returns at once, since its first pointer is null.
  if (!checkedChars(args[0], static_cast<int32_t>(args[1]), count, first) || first == nullptr) return 0;
  // The checked range is changed in place, and no allocation happens between the check and these
  // writes.
  auto* units = const_cast<WCHAR*>(first);
  bool upper = args[3] != 0;
  DWORD done = upper ? CharUpperBuffW(units, count) : CharLowerBuffW(units, count);
  // When the wide function is not implemented, each unit goes through the narrow path, which
  // leaves units above 255 unchanged.
  if (done == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
    for (int32_t i = 0; i < count; ++i) units[i] = changeCaseNarrow(units[i], upper);
  }
  return 0;
}

uint32_t nativeFormatLocaleNumber(uint32_t* args) {
  uint32_t output = args[7];
  // A null output buffer is rejected before any formatting work.
  if (output == 0) return raisePending(kNullPointerException, ByteView()), 0;
  auto kind = static_cast<int32_t>(args[6]);
  NumberFormat format = numberFormatOf(args[5], kind);
  TextBuffer text;
  LCID locale = localeOf(args[0]);
  // Kinds whose low four bits exceed 1 (currency included) format the double in args 3 and 4; the
  // rest format the long in args 1 and 2.
  if ((kind & 0xF) > 1) {
    formatDecimal(locale, format, doubleArgument(args + 3), text);
  } else {
    formatInteger(locale, format, longArgument(args + 1), text);
  }
  // The same buffer object is returned, its text replaced; a failed replace returns null with an
  // exception pending.
  return replaceChars(output, text.view()) ? output : 0;
}

uint32_t nativeParseLocaleDouble(uint32_t* args) {
  if (!copyCharsToScratch(args[1], static_cast<int32_t>(args[2]), static_cast<int32_t>(args[3]), true)) return 0;
  NumberFormat format = numberFormatOf(args[4], static_cast<int32_t>(args[5]));
  WideView text = scratchText().view();
  double value = 0;
  // Text that parseNumber cannot read raises NumberFormatException with no message.
  if (!parseNumber(localeOf(args[0]), format.currency != 0, text.text, text.length, nullptr, &value)) {
    return raisePending(kNumberFormatException, ByteView()), 0;
  }
  return returnDouble(value);
}

uint32_t nativeParseLocaleLong(uint32_t* args) {
  if (!copyCharsToScratch(args[1], static_cast<int32_t>(args[2]), static_cast<int32_t>(args[3]), true)) return 0;
  NumberFormat format = numberFormatOf(args[4], static_cast<int32_t>(args[5]));
  WideView text = scratchText().view();
  int64_t value = 0;
  bool failed = true;
  {
    // The lock guards the shared number symbols, which each call reloads for its own locale and
    // currency choice.
    EventLockGuard guard(numberLock());
    NumberSymbols& symbols = numberSymbols();
    symbols.load(localeOf(args[0]), format.currency != 0);
    const WCHAR* stop = parseLocaleNumber(symbols, text.text, text.text + text.length, &value, nullptr, failed);
    // A stop at '.', 'E' or 'e' means the text has a fraction or an exponent, so it is rejected;
    // for example "12.5" stops at '.' and fails.
    if (stop != nullptr && stop < text.text + text.length && (*stop == u'.' || *stop == u'E' || *stop == u'e')) {
      failed = true;
    }
  }
  if (failed) return raisePending(kNumberFormatException, ByteView()), 0;
  return returnLong(value);
}

uint32_t nativeConvertEncoding(uint32_t* args) {
  uint32_t codec = args[0];
  auto encoding = static_cast<int32_t>(args[1]);
  bool encode = args[2] != 0;
  ArrayRange source(args[3], static_cast<int32_t>(args[4]), static_cast<int32_t>(args[5]));
  bool final = args[6] != 0;
  uint32_t output = args[7];
  uint32_t flags = args[8];
  // A null or empty source needs no check, because runCodec treats it as empty.
  if (source.array != 0 && source.count != 0 && !source.check(encode ? kTypeChar : kTypeByte)) return 0;
  if (encoding < 1 || encoding > 3) return raisePending(kIOException, classlib::name("Unknown encoding!")), 0;
  // An encoder keeps its state in fields 4 and 5, a decoder in fields 2 and 3; intFieldsBody
  // checks all four as ints.
  uint32_t stateField = encode ? 4 : 2;
  uint32_t* body = intFieldsBody(codec, 2, 5);
  if (body == nullptr) return 0;
  TextCodecState state{static_cast<int32_t>(body[stateField]), static_cast<int32_t>(body[stateField + 1])};
  TextCodecState counting = state;
  // The counting run works on a copy of the state without the commit flag, so the stored state
  // moves only after the real run.
  int32_t count = runCodec(encoding, encode, counting, source, final, nullptr, flags & ~kCodecCommitState);
  // An encode that produces no bytes returns 1 at once, leaving the buffer and the stored state
  // unchanged.
  if (encode && count <= 0) return 1;
  // A negative count from decoding means malformed input.
  if (count < 0) return raisePending(kIOException, classlib::name("Bad Encoded data.")), 0;
  uint32_t typeCode = encode ? kTypeByte : kTypeChar;
  int32_t used = reserveOutput(output, typeCode, count);
  if (used < 0) return 0;
  // The array is read again because reserveOutput may have replaced it.
  uint32_t array = checkedObjectBody(output)[kBufferArray];
  size_t elementSize = encode ? 1 : sizeof(WCHAR);
  uint8_t* at = count > 0 ? ArrayRange(array).data() + used * elementSize : nullptr;
  // With nothing to write, the run must still keep what it holds back (a
  // cut sequence) in the state.
  uint32_t runFlags = at != nullptr ? flags : flags | kCodecCommitState;
  int32_t produced = runCodec(encoding, encode, state, source, final, at, runFlags);
  // The real run must produce exactly what the counting run reported, or the reserved room and the
  // used count would disagree.
  if (produced != count) return raisePending(kIOException, classlib::name("Bad Encoded data.")), 0;
  checkedObjectBody(output)[kBufferUsed] = static_cast<uint32_t>(used + count);
  // The codec body is fetched again because the buffer growth may have moved it.
  body = checkedObjectBody(codec);
  body[stateField] = static_cast<uint32_t>(state.first);
  body[stateField + 1] = static_cast<uint32_t>(state.second);
  return 1;
}

uint32_t nativeFindLineEnd(uint32_t* args) {
  auto offset = static_cast<int32_t>(args[1]);
  auto count = static_cast<int32_t>(args[2]);
  const WCHAR* first = nullptr;
  // -1 also after a failed range check, with the exception pending.
  if (!checkedChars(args[0], offset, count, first)) return static_cast<uint32_t>(-1);
  for (int32_t i = 0; i < count; ++i) {
    // The result is an index into the whole array: offset 5 over "ab\r" answers 7.
    if (first[i] == 13 || first[i] == 10) return static_cast<uint32_t>(offset + i);
  }
  return static_cast<uint32_t>(-1);
}

uint32_t nativeCharacterOp(uint32_t* args) {
  return static_cast<uint32_t>(characterOp(static_cast<WCHAR>(args[0]), static_cast<int32_t>(args[1]),
                                           wideCharacterFunctions()));
}

uint32_t nativeSetLocalTime(uint32_t* args) {
  // All eight time fields must be ints; the record goes to the system as the new local time.
  uint32_t* body = intFieldsBody(args[0], 1, kTimeFields);
  if (body == nullptr) return 0;
  DateTime record = readTime(body);
  SYSTEMTIME time;
  convertDate(record, time, DateDirection::fromRecord);
  if (SetLocalTime(&time)) return 1;
  // A refusal from the system raises IllegalAccessException.
  return raisePending(kIllegalAccessException, classlib::name("Cannot set time")), 0;
}

// Three modes: args[4] set fills the object from the current local time; otherwise args[3] set
// turns the object's date into milliseconds; otherwise the milliseconds in args 1 and 2 become the
// object's local date. The two filling modes return 0.
uint32_t nativeTimeConvert(uint32_t* args) {
  uint32_t* body = intFieldsBody(args[0], 1, kTimeFields);
  if (body == nullptr) return 0;
  DateTime record = readTime(body);
  if (args[4] != 0) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    convertDate(record, now, DateDirection::toRecord);
  } else if (args[3] != 0) {
    FILETIME time;
    // A date that cannot become a file time answers 0.
    if (!convertFileTime(record, time, DateDirection::fromRecord)) return returnLong(0);
    int64_t ticks = (int64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    // File time ticks become milliseconds by dividing by 10000; for example 20000 ticks give 2 ms
    // before the epoch offset is subtracted.
    return returnLong(ticks / 10000 - initFileTimeEpoch());
  } else {
    millisToLocalDate(longArgument(args + 1), record);
  }
  writeTime(body, record);
  return returnLong(0);
}

}  // namespace ixo
