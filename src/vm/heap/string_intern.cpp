/*
 * Keeps one String handle per UTF-16 text in a map from text to handle. internString makes and
 * records a String when the text is missing. The UTF-8 and constant paths convert their text and
 * then go through internString, and internStringObject may adopt the caller's own String as the
 * entry. Strings in the table get their interned field set to 1 where the class has that field, so
 * a String already marked is answered at once.
 */
#include "vm/heap/string_intern.h"

#include <string>
#include <unordered_map>

#include "vm/classes/linker.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

std::unordered_map<std::u16string, uint32_t>& internTable() {
  static std::unordered_map<std::u16string, uint32_t> table;
  return table;
}

// An interned String has its second field set to 1, so interning it again
// answers it without a lookup.
constexpr uint32_t kInternedField = 2;

// Dead handles, arrays and classes with fewer than two instance slots all answer false without the
// field being read.
bool markedInterned(uint32_t string) {
  uint32_t* body = checkedObjectBody(string);
  return body != nullptr && !isArrayBody(body) && bodyClass(body)->instanceSlotCount >= kInternedField &&
         body[kInternedField] == 1;
}

void markInterned(uint32_t string) {
  uint32_t* body = objectBody(string);
  if (bodyClass(body)->instanceSlotCount >= kInternedField) body[kInternedField] = 1;
}

}  // namespace

uint32_t internString(WideView text) {
  std::u16string key(text.text, static_cast<size_t>(text.length));
  auto& table = internTable();
  auto found = table.find(key);
  // A repeated text returns the first handle, so interning the same text twice yields one object.
  if (found != table.end()) return found->second;
  uint32_t handle = newString(text.length, nullptr, text.text);
  if (handle == 0) return 0;
  markInterned(handle);
  table.emplace(std::move(key), handle);
  return handle;
}

uint32_t internUtf8String(ByteView bytes) {
  std::u16string text(static_cast<size_t>(utf16Length(bytes.text, bytes.length)), u'\0');
  utf8ToUtf16(bytes.text, text.data(), bytes.length);
  return internString(WideView(text.data(), static_cast<int32_t>(text.size()), false));
}

uint32_t internStringObject(uint32_t string) {
  if (markedInterned(string)) return string;
  WideView text = javaStringView(string);
  if (text.text == nullptr) return 0;
  // try_emplace leaves an existing entry alone, so only a newly added object gets marked.
  auto [entry, added] = internTable().try_emplace(std::u16string(text.text, static_cast<size_t>(text.length)), string);
  if (added) markInterned(string);
  return entry->second;
}

uint32_t internStringConstant(ClassRecord* record, uint32_t index) {
  ByteView bytes = stringConstantText(record, index);
  return bytes.text == nullptr ? 0 : internUtf8String(bytes);
}

void installStringInternHooks() { classHooks().stringConstant = internStringConstant; }

void markInternedStrings() {
  for (const auto& entry : internTable()) markObject(entry.second);
}

void releaseInternedStrings() { internTable().clear(); }

}  // namespace ixo
