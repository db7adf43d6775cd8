#include "win32/unicode.h"

namespace win32 {
namespace {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Hands the UTF-16 units of the code point to put.
template <typename Put>
void putUtf16(char32_t c, Put put) {
  if (c < 0x10000) {
    put(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    put(static_cast<char16_t>(0xD800 | (c >> 10)));
    put(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

// Decodes the text, handing the UTF-16 units of each character to put; an
// invalid sequence gives U+FFFD, or ends the decoding when strict. Answers
// whether the text was all valid.
template <typename Put>
bool decodeUtf8(std::string_view text, Put put, bool strict = false) {
  bool allValid = true;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool valid = extra >= 0 && i + extra < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      unsigned char cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms and encoded surrogates are not UTF-8 either.
    static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    valid = valid && c >= least[extra] && !(c >= 0xD800 && c <= 0xDFFF);
    // A form past U+10FFFF is one character, replaced whole.
    if (!valid || c > 0x10FFFF) {
      allValid = false;
      if (strict) return false;
    }
    if (!valid) {
      put(u'\uFFFD');
      ++i;
      continue;
    }
    i += extra + 1;
    putUtf16(c > 0x10FFFF ? 0xFFFD : c, put);
  }
  return allValid;
}

}  // namespace

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

size_t utf8Length(std::u16string_view text) {
  size_t bytes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool paired = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    // A pair takes four bytes; an unpaired surrogate goes as U+FFFD.
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : paired ? 4 : 3;
    i += paired ? 1 : 0;
  }
  return bytes;
}

std::string toUtf8(LPCWSTR text) { return text == nullptr ? std::string() : toUtf8(std::u16string_view(text)); }

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  decodeUtf8(text, [&](char16_t unit) { out += unit; });
  return out;
}

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  decodeUtf8(text, [&](char16_t) { ++units; });
  return units;
}

void toUtf16(std::string_view text, char16_t* out) {
  decodeUtf8(text, [&](char16_t unit) { *out++ = unit; });
}

bool isUtf8(std::string_view text) {
  return decodeUtf8(text, [](char16_t) {}, true);
}

}  // namespace win32
