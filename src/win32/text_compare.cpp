/*
 * Provides case mapping, character class tests and locale collation for Win32 text calls. Case
 * mapping and class tests go through a shared C.UTF-8 locale_t opened once. Comparisons use ICU
 * collators cached per locale name and case mode, after flags and arguments are checked. Narrow
 * text is treated as UTF-8 for collation, while case and class work only on ASCII bytes.
 */
#include "win32/text_compare.h"

#include <locale.h>
#include <unicode/ucol.h>
#include <wctype.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "win32/errors.h"

namespace {

locale_t unicodeLocale() {
  // Created once on first call; it is null when the locale cannot be opened, and callers handle
  // that.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return unicode;
}

WCHAR changeCase(WCHAR unit, bool upper) {
  // ASCII is mapped directly, with no locale.
  if (unit < 0x80) {
    if (upper) return unit >= u'a' && unit <= u'z' ? static_cast<WCHAR>(unit - (u'a' - u'A')) : unit;
    return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + (u'a' - u'A')) : unit;
  }
  // A lone surrogate half has no case, so it stays unchanged.
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
  locale_t unicode = unicodeLocale();
  wint_t changed = unicode == nullptr ? (upper ? towupper(unit) : towlower(unit))
                                      : (upper ? towupper_l(unit, unicode) : towlower_l(unit, unicode));
  // A result above 0xFFFF would not fit in one unit, so the original unit is kept.
  return changed <= 0xFFFF ? static_cast<WCHAR>(changed) : unit;
}

// Whether the unit is in the class that the C library's test names.
bool inClass(WCHAR unit, int (*test)(wint_t, locale_t)) {
  // Without the locale every non-surrogate unit also answers false.
  if (unit >= 0xD800 && unit <= 0xDFFF) return false;
  locale_t unicode = unicodeLocale();
  return unicode != nullptr && test(unit, unicode) != 0;
}

// Wraps iswalnum_l so that it has the signature inClass expects.
int isAlphaNumeric(wint_t unit, locale_t locale) { return iswalnum_l(unit, locale); }

bool narrowInClass(CHAR unit, int (*test)(wint_t, locale_t)) {
  auto byte = static_cast<unsigned char>(unit);
  // Only ASCII bytes are tested; any byte of 0x80 or more is never in a class.
  return byte < 0x80 && inClass(byte, test);
}

template <typename Char>
DWORD changeCaseOf(Char* text, DWORD length, bool upper) {
  // A null text changes nothing and answers 0; otherwise the answer is always length.
  if (text == nullptr) return 0;
  for (DWORD i = 0; i < length; ++i) {
    if constexpr (sizeof(Char) == 1) {
      // Bytes of multi-byte sequences are >= 0x80 and stay as they are.
      if (static_cast<unsigned char>(text[i]) < 0x80) text[i] = static_cast<Char>(changeCase(text[i], upper));
    } else {
      text[i] = changeCase(text[i], upper);
    }
  }
  return length;
}

// The collators of each locale, opened on first use and shared by every
// thread: ucol_strcoll only reads a collator. Index 0 is the full strength,
// index 1 the secondary strength of NORM_IGNORECASE.
const UCollator* collatorFor(const std::string& name, bool ignoreCase) {
  static std::mutex lock;
  // Keyed by locale name and case mode, so the two strengths of one locale are separate collators.
  static std::map<std::pair<std::string, bool>, icu::LocalUCollatorPointer> collators;
  std::lock_guard<std::mutex> guard(lock);
  icu::LocalUCollatorPointer& slot = collators[{name, ignoreCase}];
  if (slot.isNull()) {
    UErrorCode status = U_ZERO_ERROR;
    slot.adoptInstead(ucol_open(name.c_str(), &status));
    // A failed open answers null, and checkedCollator turns that into ERROR_INVALID_PARAMETER.
    if (U_FAILURE(status)) return nullptr;
    // Secondary strength ignores case differences but still tells accents apart.
    if (ignoreCase) ucol_setStrength(slot.getAlias(), UCOL_SECONDARY);
  }
  return slot.getAlias();
}

int answerOf(UCollationResult order) {
  return order == UCOL_LESS ? CSTR_LESS_THAN : order == UCOL_GREATER ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

// The collator for the arguments; null with the last error set.
const UCollator* checkedCollator(LCID locale, DWORD flags, const void* a, const void* b) {
  // The comma form sets the error and answers null in one statement.
  if (a == nullptr || b == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // NORM_IGNORECASE is the only flag accepted.
  if (flags & ~NORM_IGNORECASE) return SetLastError(ERROR_INVALID_FLAGS), nullptr;
  std::string name = win32::icuLocaleName(locale);
  // An empty locale name answers null here without setting an error of its own.
  if (name.empty()) return nullptr;
  const UCollator* collator = collatorFor(name, flags & NORM_IGNORECASE);
  if (collator == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return collator;
}

}  // namespace

DWORD CharLowerBuffW(LPWSTR text, DWORD length) { return changeCaseOf(text, length, false); }

DWORD CharUpperBuffW(LPWSTR text, DWORD length) { return changeCaseOf(text, length, true); }

DWORD CharLowerBuffA(LPSTR text, DWORD length) { return changeCaseOf(text, length, false); }

DWORD CharUpperBuffA(LPSTR text, DWORD length) { return changeCaseOf(text, length, true); }

int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB) {
  const UCollator* collator = checkedCollator(locale, flags, a, b);
  if (collator == nullptr) return 0;
  // A negative length becomes -1, which ICU reads as NUL-terminated.
  return answerOf(ucol_strcoll(collator, a, lengthA < 0 ? -1 : lengthA, b, lengthB < 0 ? -1 : lengthB));
}

int CompareStringA(LCID locale, DWORD flags, LPCSTR a, int lengthA, LPCSTR b, int lengthB) {
  const UCollator* collator = checkedCollator(locale, flags, a, b);
  if (collator == nullptr) return 0;
  UErrorCode status = U_ZERO_ERROR;
  // Narrow text is collated as UTF-8; ICU reports a failure through status.
  UCollationResult order =
      ucol_strcollUTF8(collator, a, lengthA < 0 ? -1 : lengthA, b, lengthB < 0 ? -1 : lengthB, &status);
  // A failure in ICU answers 0, the Win32 failure value, with ERROR_INVALID_PARAMETER.
  if (U_FAILURE(status)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  return answerOf(order);
}

BOOL IsCharUpperW(WCHAR unit) { return inClass(unit, iswupper_l); }
BOOL IsCharLowerW(WCHAR unit) { return inClass(unit, iswlower_l); }
BOOL IsCharAlphaW(WCHAR unit) { return inClass(unit, iswalpha_l); }
BOOL IsCharAlphaNumericW(WCHAR unit) { return inClass(unit, isAlphaNumeric); }
BOOL IsCharUpperA(CHAR unit) { return narrowInClass(unit, iswupper_l); }
BOOL IsCharLowerA(CHAR unit) { return narrowInClass(unit, iswlower_l); }
BOOL IsCharAlphaA(CHAR unit) { return narrowInClass(unit, iswalpha_l); }
BOOL IsCharAlphaNumericA(CHAR unit) { return narrowInClass(unit, isAlphaNumeric); }
