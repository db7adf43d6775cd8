/*
 * Interns strings. A single table maps UTF-16 text to the handle of a heap String, so equal text
 * yields the same handle until the table is cleared. The text can come from UTF-16, UTF-8, an
 * existing String object or a class's string constant.
 */
#include "vm/string_intern.h"

#include <string>
#include <unordered_map>

#include "vm/heap.h"
#include "vm/linker.h"
#include "vm/native_access.h"

namespace ixo {

namespace {

std::unordered_map<std::u16string, uint32_t>& internTable() {
  static std::unordered_map<std::u16string, uint32_t> table;
  return table;
}

}  // namespace

uint32_t internString(WideView text) {
  std::u16string key(text.text, static_cast<size_t>(text.length));
  auto& table = internTable();
  auto found = table.find(key);
  if (found != table.end()) return found->second;
  uint32_t handle = newString(text.length, nullptr, text.text);
  // A failed allocation (handle 0) is not stored, so the next call for that text tries again.
  if (handle != 0) table.emplace(std::move(key), handle);
  return handle;
}

uint32_t internUtf8String(ByteView bytes) {
  std::u16string text(static_cast<size_t>(utf16Length(bytes.text, bytes.length)), u'\0');
  utf8ToUtf16(bytes.text, text.data(), bytes.length);
  return internString(WideView(text.data(), static_cast<int32_t>(text.size()), false));
}

uint32_t internStringObject(uint32_t string) {
  WideView text = javaStringView(string);
  if (text.text == nullptr) return 0;
  // An entry that already exists wins, and its handle is returned. Otherwise this object itself
  // becomes the interned entry.
  auto [entry, added] = internTable().try_emplace(std::u16string(text.text, static_cast<size_t>(text.length)), string);
  return entry->second;
}

uint32_t internStringConstant(ClassRecord* record, uint32_t index) {
  ByteView bytes = stringConstantText(record, index);
  return bytes.text == nullptr ? 0 : internUtf8String(bytes);
}

void installStringInternHooks() { classHooks().stringConstant = internStringConstant; }

void releaseInternedStrings() { internTable().clear(); }

}  // namespace ixo
