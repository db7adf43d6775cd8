/*
 * Builds a sorted native-method table, finds natives in it by a 32-bit key, and binds native
 * methods either from that table when a system class is defined or from loaded libraries on the
 * method's first call. installNativeBinding stores the table in the process-wide NativeBinding and
 * points the class-file and packed-class hooks at bindSystemNative and findNativeByHash. A slot
 * still empty at call time goes to bindNativeOnCall, which tries findNativeSymbol's "Tul_" names.
 * The word helpers let natives read and return long and double values as two 32-bit words.
 */
#include "vm/classes/native_binding.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

#include "vm/base/word_orders.h"
#include "vm/classes/packed_class.h"
#include "vm/classes/pending_exception.h"

namespace ixo {

namespace {

// The keys of the machine's own natives in the table.
constexpr NativeMethodEntry kBindingNatives[] = {
    {0x00000000, nativeNoOp, "()V", kStaticNative},
    {0x534e2d0e, nativeNoOp, "()V", kStaticNative},
    {0x534efe4b, nativeNoOp, "()V", kStaticNative},
    {0xf40ac854, nativeNoOp, "()V", kStaticNative},
    {0x020b6c26, nativeUnsatisfiedLink, "()V", kStaticNative},
    {0x358da193, nativeUnsatisfiedLink, "()V", kStaticNative},
    {0x3d0d84af, nativeUnsatisfiedLink, "()V", kStaticNative},
    {0x6f4f2c0d, nativeUnsatisfiedLink, "()V", kInstanceNative},
    {0x6f4f4811, nativeUnsatisfiedLink, "()V", kInstanceNative},
    {0x7b8fb468, nativeUnsatisfiedLink, "()V", kStaticNative},
};

// Orders rows by key as unsigned 32-bit numbers, the order find's binary search relies on.
bool keyBelow(const NativeMethodEntry& a, const NativeMethodEntry& b) { return a.key < b.key; }
[[maybe_unused]] bool sameKey(const NativeMethodEntry& a, const NativeMethodEntry& b) { return a.key == b.key; }

// Classes under this prefix whose natives are found nowhere do nothing.
constexpr ByteView kSilentPrefix = classlib::name("ixo/");

bool startsWith(ByteView text, ByteView prefix) {
  return text.length >= prefix.length && std::memcmp(text.text, prefix.text, prefix.length) == 0;
}

std::string textOf(ByteView view) { return std::string(view.text == nullptr ? "" : view.text, view.length); }

// The library symbol of a method: "Tul_" + class + "_" + method, with '/'
// turned into '_' throughout.
std::string librarySymbolName(ByteView className, ByteView methodName) {
  std::string symbol = "Tul_" + textOf(className) + "_" + textOf(methodName);
  // For class "ixo/io/File" and method "open", "Tul_ixo/io/File_open" becomes
  // "Tul_ixo_io_File_open".
  std::replace(symbol.begin(), symbol.end(), '/', '_');
  return symbol;
}

NativeFunction librarySymbol(const std::string& symbol) {
  // With no library hook installed, every lookup gives null, which lazy binding treats as a
  // missing symbol.
  void* (*find)(const char*) = nativeBinding().findLibrarySymbol;
  return find == nullptr ? nullptr : reinterpret_cast<NativeFunction>(find(symbol.c_str()));
}

}  // namespace

uint32_t nativeKey(ByteView className, ByteView methodName, ByteView descriptor) {
  // The two member hashes add with 32-bit wraparound and only their low 16 bits are kept; shifting
  // the class hash left by 16 drops its upper 16 bits, so classes whose hashes agree there share a
  // class key.
  uint32_t member = hashName(methodName.text, methodName.length) + hashName(descriptor.text, descriptor.length);
  return (hashName(className.text, className.length) << 16) | (member & 0xffff);
}

// ---- Calling convention ----

int64_t longArgument(const uint32_t* words) { return static_cast<int64_t>(joinWords(words, wordOrders().longWord)); }

double doubleArgument(const uint32_t* words) {
  uint64_t bits = joinWords(words, wordOrders().doubleWord);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t returnLong(int64_t value) {
  splitWords(static_cast<uint64_t>(value), wordOrders().longWord, NativeResult::words);
  return NativeResult::words[0];
}

uint32_t returnDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  splitWords(bits, wordOrders().doubleWord, NativeResult::words);
  return NativeResult::words[0];
}

// ---- The native-method table ----

NativeMethodTable::NativeMethodTable(std::initializer_list<NativeRows> groups, DirectForm directForm,
                                     ObjectBuiltins objectBuiltins)
    : directForm_(directForm), objectBuiltins_(objectBuiltins) {
  for (NativeRows rows : groups) entries_.insert(entries_.end(), rows.begin(), rows.end());
  std::sort(entries_.begin(), entries_.end(), keyBelow);
  // Once sorted, equal keys sit next to each other, so this catches any key that two rows share.
  assert(std::adjacent_find(entries_.begin(), entries_.end(), sameKey) == entries_.end());
}

const NativeMethodEntry* NativeMethodTable::find(uint32_t key) const {
  if (entries_.empty()) return nullptr;
  size_t low = 0;
  size_t high = entries_.size();
  // For keys [1, 3, 5] and key 6: middle 1 (3), low 1, middle 2 (5), low 2, middle 2 equals low,
  // so null.
  size_t middle = high / 2;
  while (true) {
    const NativeMethodEntry& entry = entries_[middle];
    if (entry.key == key) return &entry;
    // middle equals low only when [low, high) has one entry left, and that entry has just been
    // compared.
    if (middle == low) return nullptr;
    if (key > entry.key) {
      low = middle;
    } else {
      high = middle;
    }
    middle = (low + high) / 2;
  }
}

uint32_t nativeNoOp(uint32_t*) { return 0; }

uint32_t nativeUnsatisfiedLink(uint32_t*) {
  // No text: the exception's message field stays null.
  raisePending(kUnsatisfiedLinkError, ByteView());
  return 0;
}

NativeRows bindingNatives() { return kBindingNatives; }

// ---- Binding ----

NativeBinding& nativeBinding() {
  // The binding is allocated once and never deleted, so it is never destroyed at exit; the
  // function-local static is initialised on the first call.
  static NativeBinding* binding = new NativeBinding;
  return *binding;
}

void installNativeBinding(NativeMethodTable table) {
  nativeBinding().table = std::move(table);
  classHooks().bindNative = bindSystemNative;
  packedClassPool().findNative = findNativeByHash;
}

NativeFunction findNativeByHash(const ClassRecord* record, const MethodRecord* method) {
  ByteView descriptor = record->utf8At(method->descriptorIndex);
  ByteView className = record->name();
  // The low half comes from the method's stored memberHash, not from hashing the name and
  // descriptor again; the assert checks in debug builds that it matches nativeKey.
  uint32_t key = (hashName(className.text, className.length) << 16) | (method->memberHash & 0xffff);
  assert(key == nativeKey(className, record->utf8At(method->nameIndex), descriptor));
  const NativeMethodEntry* entry = nativeBinding().table.find(key);
  bool isStatic = (method->accessFlags & kAccStatic) != 0;
  return entry != nullptr && entry->serves(descriptor, isStatic) ? entry->function : nullptr;
}

void bindSystemNative(ClassRecord* record, MethodRecord* method) {
  NativeFunction function = findNativeByHash(record, method);
  const DirectForm& direct = nativeBinding().table.directForm();
  // The null check keeps an unset DirectForm, whose native is null, from replacing a method that
  // found no function.
  if (function != nullptr && function == direct.native) {
    function = direct.direct;
    method->vmFlags |= kMethodLibraryNative;
  }
  method->native = function;
}

NativeFunction findNativeSymbol(MethodRecord* method) {
  ByteView className = method->owner->name();
  std::string symbol = librarySymbolName(className, method->owner->utf8At(method->nameIndex));
  if (NativeFunction function = librarySymbol(symbol)) {
    method->vmFlags |= kMethodLibraryNative;
    return function;
  }
  // The name with one more '_' marks a native to be called synchronously.
  symbol += '_';
  if (NativeFunction function = librarySymbol(symbol)) {
    method->vmFlags |= kMethodLibraryNative | kMethodSynchronousNative;
    return function;
  }
  // The name must be longer than the prefix, so a class named by the bare prefix gets no no-op.
  if (className.length > kSilentPrefix.length && startsWith(className, kSilentPrefix)) return nativeNoOp;
  return nullptr;
}

NativeFunction bindNativeOnCall(MethodRecord* method) {
  NativeFunction function = findNativeSymbol(method);
  // The slot is filled only on success, so a method that finds nothing raises again on each later
  // call.
  if (function == nullptr) {
    raisePending(kUnsatisfiedLinkError, method->owner->utf8At(method->nameIndex));
    return nullptr;
  }
  method->native = function;
  return function;
}

}  // namespace ixo
