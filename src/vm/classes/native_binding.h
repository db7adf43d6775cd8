// Native-method binding: how the machine finds the function that carries
// out a method declared `native`, and the calling convention those
// functions follow.
//
// Calling convention. A native function takes a pointer to the first of
// the call's argument words and returns one word. The words are the
// receiver handle (instance methods), then the declared parameters: one
// word each, two for long and double (in longWordOrder / doubleWordOrder,
// vm/start/program_entry.h), a handle for a reference. A two-word result is
// returned as its first word, which the function also stores in
// NativeResult::words[0], and its second word goes into
// NativeResult::words[1]; the interpreter pushes the return value, then
// NativeResult::words[1]. A void native
// returns 0. A native raises by leaving an exception pending and returning
// 0.
//
// Natives of system classes ("ixo/..." and "java/...") are found by a
// 32-bit key in the native-method table, and bound when the row's
// descriptor and kind are the method's:
//
//   key = (hashName(class) << 16) | ((hashName(name) + hashName(descriptor)) & 0xffff)
//
// with the internal class name, the plain method name and the JVM
// descriptor; so the upper half (the class key) depends only on the class.
// The machine never names a native of the class library: each group of
// natives exports its rows, each build's entry assembles its table from
// them (the console build's differs) and hands it over with
// installNativeBinding at start-up.
//
// A native method whose slot is still empty when it is first called (any
// class's: a system class's whose key is not in the table, every other
// class's always) is bound lazily against the loaded native libraries by
// its "Tul_" name; a class under "ixo/" without a function silently does
// nothing, any other raises java/lang/UnsatisfiedLinkError.
//
// Binding runs under the VmLock. The table is constant once installed, and
// a filled slot is never changed again.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/string.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/classes/class_record.h"

namespace ixo {

// The key of a native method (the formula above). The build-time key tool
// uses this same function.
uint32_t nativeKey(ByteView className, ByteView methodName, ByteView descriptor);

// ---- Calling convention ----

// The two words of the latest two-word result of a native, kept where
// natives and the interpreter reach them without a call.
struct NativeResult {
  static inline uint32_t words[2] = {};
};

// A 64-bit value as two words in a word order (0: low word first), and back.
inline void splitWords(uint64_t bits, uint32_t order, uint32_t* words) {
  uint32_t low = static_cast<uint32_t>(bits);
  uint32_t high = static_cast<uint32_t>(bits >> 32);
  words[0] = order == 0 ? low : high;
  words[1] = order == 0 ? high : low;
}
inline uint64_t joinWords(const uint32_t* words, uint32_t order) {
  uint64_t low = order == 0 ? words[0] : words[1];
  uint64_t high = order == 0 ? words[1] : words[0];
  return (high << 32) | low;
}

// The argument at words, two words in the process's order.
int64_t longArgument(const uint32_t* words);
double doubleArgument(const uint32_t* words);
// What a native returns for a long or double result: the first word, with
// both words stored into NativeResult::words.
uint32_t returnLong(int64_t value);
uint32_t returnDouble(double value);

// ---- The native-method table ----

// Whether the method a native serves is static.
enum class NativeKind : uint8_t { kStatic, kInstance };
inline constexpr NativeKind kStaticNative = NativeKind::kStatic;
inline constexpr NativeKind kInstanceNative = NativeKind::kInstance;

// A row of the table. The key only indexes it: other names and descriptors
// hash to the same key, and a native run for a method of another
// descriptor or kind reads and leaves argument and result words the
// method does not have. So a row also names the method's descriptor and
// kind, as tools/natives.tsv declares them, and binds only a method that
// has both.
struct NativeMethodEntry {
  uint32_t key;
  NativeFunction function;
  const char* descriptor;
  NativeKind kind;

  bool serves(ByteView methodDescriptor, bool isStatic) const {
    return sameText(methodDescriptor, ByteView(descriptor)) && (kind == kStaticNative) == isStatic;
  }
};

// The rows a group of natives exports.
using NativeRows = std::span<const NativeMethodEntry>;

// A native that class-file classes bind in another form: a method whose key
// finds `native` gets `direct` instead, flagged kMethodLibraryNative, so the
// interpreter calls it through the native interface (the native-call test's
// synchronous variant). `direct` is a library native kept under the slot's
// type, like every library native.
struct DirectForm {
  NativeFunction native = nullptr;
  NativeFunction direct = nullptr;
};

// A built-in java/lang/Object method: the machine's function for one
// signature of Object, called on an array receiver (an array has no class
// record, so its methods cannot come from a class's dispatch table). The
// bootstrap turns these into method records (findObjectMethod).
struct ObjectBuiltin {
  ByteView name;
  ByteView descriptor;
  NativeFunction function;
};
using ObjectBuiltins = std::span<const ObjectBuiltin>;

// A build's native-method table: the rows of its groups sorted by key as
// unsigned numbers, and the built-in Object methods, which have no key.
// Keys are distinct; the machine's own group (bindingNatives) holds entry
// 0, key 0 with nativeNoOp.
class NativeMethodTable {
 public:
  NativeMethodTable() = default;
  NativeMethodTable(std::initializer_list<NativeRows> groups, DirectForm directForm = {},
                    ObjectBuiltins objectBuiltins = {});

  // The row of the key, null when the table has none. A binary search
  // that narrows [low, high) around the middle entry and gives up once the
  // middle is the low end.
  const NativeMethodEntry* find(uint32_t key) const;
  NativeRows entries() const { return entries_; }
  const DirectForm& directForm() const { return directForm_; }
  ObjectBuiltins objectBuiltins() const { return objectBuiltins_; }

 private:
  std::vector<NativeMethodEntry> entries_;
  DirectForm directForm_;
  ObjectBuiltins objectBuiltins_;
};

// The machine's own natives: nothing, returns 0; and raises
// java/lang/UnsatisfiedLinkError without a message (natives the class
// library declares and this machine does not provide), returns 0.
uint32_t nativeNoOp(uint32_t* args);
uint32_t nativeUnsatisfiedLink(uint32_t* args);
// Their rows of the table.
NativeRows bindingNatives();

// ---- Binding ----

struct NativeBinding {
  NativeMethodTable table;
  // Native libraries: the address of the symbol (NUL-terminated) in the
  // first loaded native library, in the order of the library list, that
  // exports it; null when none does. The native-library list installs it
  // when libraries can be loaded; null: no library is loaded.
  void* (*findLibrarySymbol)(const char* symbol) = nullptr;
};

NativeBinding& nativeBinding();

// Start-up: makes the build's table the one natives are found in, and
// installs the binding into class loading: the natives of a system class
// are bound when the class is defined, from a class file
// (ClassHooks::bindNative) or from the container class pool
// (PackedClassPool::findNative).
void installNativeBinding(NativeMethodTable table);

// The table's function for a native method of the class: the row of the
// method's key when it serves the method's descriptor and kind, else null
// (the method then stays unbound, as one whose key the table lacks). A
// packed class's natives get it as it is (PackedClassPool::findNative):
// the direct form replaces a native only in classes read from class files.
NativeFunction findNativeByHash(const ClassRecord* record, const MethodRecord* method);
// Binds a native method of a system class read from a class file
// (ClassHooks::bindNative): the slot gets findNativeByHash's function, or
// null, or the direct form in place of the table's DirectForm native.
void bindSystemNative(ClassRecord* record, MethodRecord* method);

// Lazy binding of a method whose slot is empty, against the loaded native
// libraries: "Tul_" + class + "_" + method name with every '/' turned into
// '_' (flag kMethodLibraryNative), else that name with one more '_' (flags
// kMethodLibraryNative | kMethodSynchronousNative); else nativeNoOp for a
// class name of at least five characters under "ixo/"; else null. Leaves
// the slot as it is.
NativeFunction findNativeSymbol(MethodRecord* method);
// The interpreter's call of a native whose slot is empty: findNativeSymbol,
// kept in the slot. Null, with java/lang/UnsatisfiedLinkError (message: the
// method name) pending, when nothing binds.
NativeFunction bindNativeOnCall(MethodRecord* method);

}  // namespace ixo
