// Text and locale natives: the class library's locale, collation, number
// formatting, text-encoding, line and character classes over the locale
// services (platform/locale_info.h) and the stream codecs
// (platform/text_codec.h), and the local clock. They run inline on the
// SystemThread and share its scratch text.
//
// Language objects they take by position:
// - a locale object: field 1 the locale id (an int); -1, a null object or
//   an object without such a field means 2048, the system default;
// - a time object: fields 1-8 ints, year, month, day, hour, minute, second,
//   millisecond, day of week (1-7, Sunday 7);
// - a codec object: ints, fields 2-3 the decoding state, 4-5 the encoding
//   state;
// - an output buffer object: field 1 a char (or byte) array, field 2 the
//   used count, an int with 0 <= used <= the array's length.
// Objects of any other layout are refused (java/lang/NullPointerException
// for a missing one, java/lang/IllegalArgumentException for another
// layout), so a word written into a field is never taken for a reference.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows localeNatives();

uint32_t nativeDefaultLocaleName(uint32_t* args);
uint32_t nativeLocaleIds(uint32_t* args);
uint32_t nativeLocaleInfo(uint32_t* args);
uint32_t nativeLocaleText(uint32_t* args);
uint32_t nativeLocaleTextIndex(uint32_t* args);
uint32_t nativeCompareText(uint32_t* args);
uint32_t nativeCompareLocaleChars(uint32_t* args);
uint32_t nativeChangeCharCase(uint32_t* args);
uint32_t nativeChangeCaseChars(uint32_t* args);
// (locale, long, double, pattern, kind, output buffer) -> the output, its
// text replaced by the number. Kind: low four bits 0 or 1 integer (the
// long), 2 decimal, 3 currency (the double); bit 31 no rounding. A NaN or
// an infinity is written as the locale's symbol, never converted.
uint32_t nativeFormatLocaleNumber(uint32_t* args);
uint32_t nativeParseLocaleDouble(uint32_t* args);
uint32_t nativeParseLocaleLong(uint32_t* args);
// (codec, encoding 1 UTF-8 / 2 8-bit / 3 UTF-16, encode, array, offset,
// length, final, output buffer, flags) -> 1, or 0 after raising. The
// output's used count is checked against its array before anything is
// written, and the new count is computed in 64 bits.
uint32_t nativeConvertEncoding(uint32_t* args);
uint32_t nativeFindLineEnd(uint32_t* args);
uint32_t nativeCharacterOp(uint32_t* args);
// Never sets the clock: raises java/lang/IllegalAccessException "Cannot set
// time" (see win32/local_time.h).
uint32_t nativeSetLocalTime(uint32_t* args);
uint32_t nativeTimeConvert(uint32_t* args);

}  // namespace ixo
