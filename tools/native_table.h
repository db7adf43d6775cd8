// The native-method table: the natives of the system classes with their
// 32-bit keys, kept in tools/natives.tsv. A native binds only when its
// class, method name and descriptor hash to its key:
//
//   key = (hashName(class) << 16) | ((hashName(name) + hashName(descriptor)) & 0xffff)
//
// so the upper half depends only on the class. Where the table leaves a
// class or method name open ("-", or a stem ending in "*"), the completion
// chooses a readable name plus a short suffix that hashes to the key's
// half. The table also generates the Java declarations of the natives.
//
// Table file: UTF-8 lines; blank lines and lines starting with '#' are kept
// as they are; every other line is a row of six or seven tab-separated
// columns: key ("0x" and 8 hex digits, or "-" when it follows from the
// names), class (internal name, "-" or a stem), descriptive name,
// descriptor, "static" or "instance", Java method name (a name, "-" or a
// stem), and the modifiers of the Java declaration ("public" when the
// column is left out; see NativeRow::modifiers).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ixo::tools {

// The key of a native method: the machine's own formula (vm/classes/native_binding.h).
uint32_t nativeKey(std::string_view className, std::string_view methodName, std::string_view descriptor);

inline constexpr const char* kDefaultModifiers = "public";

struct NativeRow {
  int line = 0;  // 1-based line in the table file
  bool hasKey = false;
  uint32_t key = 0;
  // A full name, or the start of a name to be completed (classStem /
  // methodStem; empty = derived from the descriptive name).
  std::string className;
  bool classStem = false;
  std::string description;
  std::string descriptor;
  bool isStatic = false;
  std::string methodName;
  bool methodStem = false;
  // The Java modifiers before "static native": an access word or none,
  // optionally "final". The library's internal natives are private, or
  // final where callers outside the class need them, so that no subclass
  // replaces them.
  std::string modifiers = kDefaultModifiers;

  bool complete() const { return hasKey && !classStem && !methodStem; }
};

struct NativeTable {
  std::vector<std::string> lines;  // the file's lines; a row's line is replaced on output
  std::vector<NativeRow> rows;
};

// Parses the table text; false with the reason (and its line) in error.
bool parseNativeTable(std::string_view text, NativeTable& table, std::string& error);
// The table text with every row written from its fields.
std::string formatNativeTable(const NativeTable& table);

// Chooses every open class name, method name and key, then checks the
// table. False with the reasons in error.
bool completeNativeTable(NativeTable& table, std::string& error);
// The faults of a complete table, one per line: open fields, invalid
// names or descriptors, keys that do not recompute, repeated keys, two
// natives of a class with one name and parameter list. Empty when the
// table is sound.
std::string checkNativeTable(const NativeTable& table);

// The natives of each class, in table order (complete tables only).
std::map<std::string, std::vector<const NativeRow*>> nativesByClass(const NativeTable& table);
// Java declarations of the natives, one per line, indented by four blanks.
std::string javaDeclarations(const std::vector<const NativeRow*>& natives);
// A Java source of the class that declares only its natives.
std::string javaStub(std::string_view className, const std::vector<const NativeRow*>& natives);
// The class's Java source with the declarations inserted before its last
// closing brace; false with the reason when it has none.
bool insertNatives(std::string_view source, const std::vector<const NativeRow*>& natives, std::string& out,
                   std::string& error);

}  // namespace ixo::tools
