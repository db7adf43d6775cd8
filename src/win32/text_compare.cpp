#include "win32/text_compare.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <string_view>

#include "win32/errors.h"

namespace {

WCHAR lower(WCHAR unit) {
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + (u'a' - u'A')) : unit;
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  wint_t lowered = unicode != nullptr ? towlower_l(unit, unicode) : towlower(unit);
  return lowered <= 0xFFFF ? static_cast<WCHAR>(lowered) : unit;
}

std::u16string_view textOf(LPCWSTR text, int length) {
  return length < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<size_t>(length));
}

}  // namespace

DWORD CharLowerBuffW(LPWSTR text, DWORD length) {
  if (text == nullptr) return 0;
  std::transform(text, text + length, text, lower);
  return length;
}

int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB) {
  if ((locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != LOCALE_EN_US) || a == nullptr ||
      b == nullptr) {
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  }
  if (flags & ~NORM_IGNORECASE) return SetLastError(ERROR_INVALID_FLAGS), 0;
  std::u16string_view left = textOf(a, lengthA);
  std::u16string_view right = textOf(b, lengthB);
  auto unit = [flags](WCHAR c) { return (flags & NORM_IGNORECASE) ? lower(c) : c; };
  size_t common = std::min(left.size(), right.size());
  for (size_t i = 0; i < common; ++i) {
    WCHAR x = unit(left[i]);
    WCHAR y = unit(right[i]);
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (left.size() == right.size()) return CSTR_EQUAL;
  return left.size() < right.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}
