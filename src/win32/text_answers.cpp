/*
 * Copies text answers into caller buffers, either by the size-query convention or by truncation,
 * and lets a test switch make wide calls fail as not implemented.
 */
#include "win32/text_answers.h"

#include <algorithm>

#include "win32/errors.h"
#include "win32/seams.h"

namespace {

template <typename Char>
DWORD copyAnswer(std::basic_string_view<Char> text, Char* buffer, DWORD size) {
  // A null buffer is a size query. Example: "abc" with size 3 answers 4 and leaves the buffer
  // alone; with size 4 it copies and answers 3.
  if (buffer == nullptr || text.size() >= size) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

template <typename Char>
DWORD copyTruncated(std::basic_string_view<Char> text, Char* buffer, DWORD size) {
  // With no room even for a NUL, nothing is written.
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Example: "abcdef" with size 4 copies "abc" and a NUL, then answers 4 with
  // ERROR_INSUFFICIENT_BUFFER.
  size_t units = std::min<size_t>(text.size(), size - 1);
  std::copy(text.begin(), text.begin() + units, buffer);
  buffer[units] = 0;
  if (units < text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return static_cast<DWORD>(units);
}

}  // namespace

namespace win32 {

DWORD copyTextAnswer(std::u16string_view text, LPWSTR buffer, DWORD size) { return copyAnswer(text, buffer, size); }

DWORD copyTextAnswer(std::string_view text, LPSTR buffer, DWORD size) { return copyAnswer(text, buffer, size); }

DWORD copyTruncatedAnswer(std::u16string_view text, LPWSTR buffer, DWORD size) {
  return copyTruncated(text, buffer, size);
}

DWORD copyTruncatedAnswer(std::string_view text, LPSTR buffer, DWORD size) {
  return copyTruncated(text, buffer, size);
}

bool refuseWideCall() {
  if (!testSeams().wideNotImplemented) return false;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return true;
}

}  // namespace win32
