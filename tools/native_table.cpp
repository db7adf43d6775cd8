#include "tools/native_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "vm/classes/class_record.h"
#include "vm/classes/native_binding.h"

namespace ixo::tools {
namespace {

// The machine's name hash, the one its binding computes keys with.
uint32_t hashOf(std::string_view text) { return hashName(text.data(), static_cast<int32_t>(text.size())); }

ByteView byteView(std::string_view text) { return ByteView(text.data(), static_cast<int32_t>(text.size()), false); }

// Sum of the bytes as signed 8-bit values, the part of the hash that a
// chosen name has to hit.
int32_t byteSum(std::string_view text) {
  int32_t sum = 0;
  for (char c : text) sum += static_cast<int8_t>(c);
  return sum;
}

std::string lineText(int line) { return "line " + std::to_string(line) + ": "; }

// ---- names and descriptors ----

const std::set<std::string_view>& reservedWords() {
  static const std::set<std::string_view> words = {
      "abstract",  "assert",   "boolean",  "break",    "byte",    "case",         "catch",     "char",       "class",
      "const",     "continue", "default",  "do",       "double",  "else",         "enum",      "extends",    "final",
      "finally",   "float",    "for",      "goto",     "if",      "implements",   "import",    "instanceof", "int",
      "interface", "long",     "native",   "new",      "package", "private",      "protected", "public",     "return",
      "short",     "static",   "strictfp", "super",    "switch",  "synchronized", "this",      "throw",      "throws",
      "transient", "try",      "void",     "volatile", "while",   "true",         "false",     "null",       "_"};
  return words;
}

// The methods every class inherits from java/lang/Object: a native of
// another class with one of these names could clash with them.
bool isObjectMethodName(std::string_view name) {
  static const std::set<std::string_view> names = {"equals",   "hashCode", "toString", "getClass", "clone",
                                                   "finalize", "wait",     "notify",   "notifyAll"};
  return names.count(name) != 0;
}

bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool isIdentifierPart(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

// An ASCII Java identifier that is not a reserved word.
bool isIdentifier(std::string_view text) {
  if (text.empty() || !isIdentifierStart(text[0])) return false;
  if (!std::all_of(text.begin(), text.end(), isIdentifierPart)) return false;
  return reservedWords().count(text) == 0;
}

// Identifiers separated by '/'.
bool isInternalName(std::string_view text) {
  size_t start = 0;
  while (true) {
    size_t slash = text.find('/', start);
    if (!isIdentifier(text.substr(start, slash == std::string_view::npos ? slash : slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// Reads one field type at pos (or "V" when allowVoid); advances pos.
bool readFieldType(std::string_view descriptor, size_t& pos, bool allowVoid) {
  size_t dims = 0;
  while (pos < descriptor.size() && descriptor[pos] == '[') ++pos, ++dims;
  if (pos >= descriptor.size() || dims > 255) return false;
  char c = descriptor[pos++];
  if (std::string_view("BCDFIJSZ").find(c) != std::string_view::npos) return true;
  if (c == 'V') return allowVoid && dims == 0;
  if (c != 'L') return false;
  size_t end = descriptor.find(';', pos);
  if (end == std::string_view::npos || !isInternalName(descriptor.substr(pos, end - pos))) return false;
  pos = end + 1;
  return true;
}

bool isMethodDescriptor(std::string_view descriptor) {
  if (descriptor.empty() || descriptor[0] != '(') return false;
  size_t pos = 1;
  while (pos < descriptor.size() && descriptor[pos] != ')') {
    if (!readFieldType(descriptor, pos, false)) return false;
  }
  if (pos >= descriptor.size()) return false;
  ++pos;
  return readFieldType(descriptor, pos, true) && pos == descriptor.size();
}

// ---- choosing names ----

// Characters of a chosen suffix, and the smallest and largest of them.
constexpr std::string_view kSuffixCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int32_t kLowest = '0';
constexpr int32_t kHighest = 'z';
// Suffix sums are aimed at runs of this letter, which read as filler.
constexpr int32_t kFiller = 'm';
// A derived base may be cut down to this many characters (of a class
// name's last part) when the whole base does not fit the name's length.
constexpr size_t kShortestBase = 4;

bool isSuffixCharacter(int32_t c) {
  return c >= 0 && c < 128 && kSuffixCharacters.find(static_cast<char>(c)) != std::string_view::npos;
}

// True when `count` suffix characters can add up to `sum`. Two or more
// characters reach every sum between their extremes.
bool reachable(int32_t count, int32_t sum) {
  if (count == 0) return sum == 0;
  if (count == 1) return isSuffixCharacter(sum);
  return sum >= kLowest * count && sum <= kHighest * count;
}

// `count` suffix characters whose bytes add up to `sum`, or "" when none
// do: each character the one nearest the even share that keeps the rest
// reachable.
std::string suffixWithSum(int32_t count, int32_t sum) {
  if (count < 1 || !reachable(count, sum)) return {};
  std::string suffix;
  for (int32_t left = count; left > 0; --left) {
    int32_t share = sum / left;
    char best = 0;
    for (char c : kSuffixCharacters) {
      if (!reachable(left - 1, sum - c)) continue;
      if (best == 0 || std::abs(c - share) < std::abs(best - share)) best = c;
    }
    suffix += best;
    sum -= best;
  }
  return suffix;
}

// `count` suffix characters whose sum is congruent to residue modulo 1024
// (the hash keeps 64 * sum in 16 bits), aimed at filler letters; "" when
// no sum in reach is.
std::string suffixWithResidue(int32_t count, int32_t residue) {
  int32_t aim = kFiller * count;
  int32_t sum = aim + ((residue - aim) % 1024 + 1024) % 1024;
  if (sum - aim > 512) sum -= 1024;
  for (int32_t candidate : {sum, sum - 1024, sum + 1024}) {
    std::string suffix = suffixWithSum(count, candidate);
    if (!suffix.empty()) return suffix;
  }
  return {};
}

// base + "_" + a suffix (or base + suffix when bare is allowed) of
// exactly `length` bytes whose byte sum is congruent to residue modulo
// 1024; "" when none is.
std::string fitName(std::string_view base, int32_t length, int32_t residue, bool bare) {
  for (std::string_view separator : {std::string_view("_"), std::string_view()}) {
    if (separator.empty() && !bare) break;
    int32_t suffixLength = length - static_cast<int32_t>(base.size() + separator.size());
    std::string suffix = suffixWithResidue(suffixLength, residue - byteSum(base) - byteSum(separator));
    if (!suffix.empty()) return std::string(base) + std::string(separator) + suffix;
  }
  return {};
}

// A name whose hash has the low 16 bits `half`, made of one of the bases
// (in order of preference) or of the first base cut to at least minKept
// characters, then "_" (not needed after a whole base) and a suffix. The
// hash fixes the name's length modulo 64 and its byte sum modulo 1024, so
// the length is given up to multiples of 64: the shortest length that
// works wins. A cut base keeps the "_" so that the cut shows. "" when
// nothing works.
std::string nameWithHalf(const std::vector<std::string>& bases, size_t minKept, uint32_t half) {
  int32_t firstLength = static_cast<int32_t>(half % 64 == 0 ? 64 : half % 64);
  const std::string& first = bases.front();
  for (int32_t length = firstLength; length <= firstLength + 128; length += 64) {
    // The byte sum (modulo 1024) that a name of this length needs.
    int32_t residue = static_cast<int32_t>(((half - static_cast<uint32_t>(length)) & 0xffff) >> 6);
    for (const std::string& base : bases) {
      std::string name = fitName(base, length, residue, true);
      if (!name.empty()) return name;
    }
    for (size_t kept = std::min(first.size(), static_cast<size_t>(length)) - 1; kept >= std::max<size_t>(minKept, 1);
         --kept) {
      std::string name = fitName(std::string_view(first).substr(0, kept), length, residue, false);
      if (!name.empty()) return name;
    }
  }
  return {};
}

// The descriptive name without its "native" prefix: "nativeMathSin" gives
// "MathSin".
std::string_view descriptiveBase(std::string_view description) {
  if (description.size() > 6 && description.substr(0, 6) == "native") return description.substr(6);
  return description;
}

std::string withFirst(std::string_view text, bool upper) {
  std::string out(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z' && upper) out[0] = static_cast<char>(out[0] - 32);
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z' && !upper) out[0] = static_cast<char>(out[0] + 32);
  return out;
}

// Readable names to try whole before suffixes: the camel-case tails of
// the descriptive base ("mathAtan2", "atan2").
std::vector<std::string> wholeNameCandidates(std::string_view base) {
  std::vector<std::string> names;
  for (size_t i = 0; i < base.size(); ++i) {
    if (i == 0 || (base[i] >= 'A' && base[i] <= 'Z')) names.push_back(withFirst(base.substr(i), false));
  }
  return names;
}

bool usableMethodName(const NativeRow& row, std::string_view name) {
  return isIdentifier(name) && (row.className == "java/lang/Object" || !isObjectMethodName(name));
}

// The Java method name of a row whose key is fixed: a readable name that
// hashes right by itself, else one with a suffix.
bool chooseMethodName(NativeRow& row, std::string& error) {
  uint32_t half = (row.key - hashOf(row.descriptor)) & 0xffff;
  bool derived = row.methodName.empty();
  std::string base = derived ? withFirst(descriptiveBase(row.description), false) : row.methodName;
  std::vector<std::string> bases;
  for (const std::string& name : derived ? wholeNameCandidates(base) : std::vector<std::string>{base}) {
    if (!usableMethodName(row, name)) continue;
    if ((hashOf(name) & 0xffff) == half) {
      row.methodName = name;
      row.methodStem = false;
      return true;
    }
    bases.push_back(name);
  }
  std::string name = bases.empty() ? "" : nameWithHalf(bases, derived ? kShortestBase : base.size(), half);
  if (name.empty() || !usableMethodName(row, name)) {
    error += lineText(row.line) + "no method name found for \"" + base + "\"\n";
    return false;
  }
  row.methodName = name;
  row.methodStem = false;
  return true;
}

// The class name of every row of one class half that leaves it open to
// the same stem (or to none: then "ixo/sys/" and the first row's
// descriptive base).
bool chooseClassName(std::vector<NativeRow*>& rows, std::string& error) {
  const NativeRow& first = *rows.front();
  bool derived = first.className.empty();
  std::string stem = derived ? "ixo/sys/" + withFirst(descriptiveBase(first.description), true) : first.className;
  uint32_t half = first.key >> 16;
  size_t lastPart = stem.rfind('/') + 1;
  size_t minKept = derived ? lastPart + std::min(stem.size() - lastPart, kShortestBase) : stem.size();
  std::string name = (hashOf(stem) & 0xffff) == half ? stem : nameWithHalf({stem}, minKept, half);
  if (name.empty() || !isInternalName(name)) {
    error += lineText(first.line) + "no class name found for \"" + stem + "\"\n";
    return false;
  }
  for (NativeRow* row : rows) {
    row->className = name;
    row->classStem = false;
  }
  return true;
}

// ---- parsing and writing ----

std::vector<std::string_view> splitColumns(std::string_view line) {
  std::vector<std::string_view> columns;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    columns.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return columns;
    start = tab + 1;
  }
}

// A name column: "-" (open), "stem*" or a full name.
void readNameColumn(std::string_view column, std::string& name, bool& stem) {
  stem = column == "-" || column.back() == '*';
  name = column == "-" ? "" : std::string(stem ? column.substr(0, column.size() - 1) : column);
}

bool readKey(std::string_view column, NativeRow& row) {
  if (column == "-") return true;
  if (column.size() != 10 || column.substr(0, 2) != "0x") return false;
  for (char c : column.substr(2)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  row.key = static_cast<uint32_t>(std::strtoul(std::string(column.substr(2)).c_str(), nullptr, 16));
  row.hasKey = true;
  return true;
}

// Java modifiers for a declaration: an access word (public, protected,
// private) or none, optionally followed by final.
bool validModifiers(std::string_view text) {
  for (std::string_view access : {"public", "protected", "private"}) {
    if (text.substr(0, access.size()) == access) {
      text.remove_prefix(access.size());
      if (text.empty()) return true;
      if (text[0] != ' ') return false;
      text.remove_prefix(1);
      break;
    }
  }
  return text == "final";
}

bool parseRow(std::string_view line, NativeRow& row, std::string& error) {
  std::vector<std::string_view> columns = splitColumns(line);
  if ((columns.size() != 6 && columns.size() != 7) ||
      std::any_of(columns.begin(), columns.end(), [](std::string_view c) { return c.empty(); })) {
    error = lineText(row.line) + "a row has six or seven non-empty columns separated by tabs";
    return false;
  }
  if (columns.size() == 7) {
    if (!validModifiers(columns[6])) {
      error = lineText(row.line) + "the modifiers are public, protected or private, final, or one of them and final";
      return false;
    }
    row.modifiers = columns[6];
  }
  if (!readKey(columns[0], row)) {
    error = lineText(row.line) + "the key is \"-\" or 0x followed by 8 lower-case hex digits";
    return false;
  }
  readNameColumn(columns[1], row.className, row.classStem);
  row.description = columns[2];
  row.descriptor = columns[3];
  if (columns[4] != "static" && columns[4] != "instance") {
    error = lineText(row.line) + "the static column is \"static\" or \"instance\"";
    return false;
  }
  row.isStatic = columns[4] == "static";
  readNameColumn(columns[5], row.methodName, row.methodStem);
  if (!row.hasKey && (row.classStem || row.className.empty())) {
    error = lineText(row.line) + "a row without a key names its class";
    return false;
  }
  return true;
}

std::string formatRow(const NativeRow& row) {
  char key[11] = "-";
  if (row.hasKey) std::snprintf(key, sizeof key, "0x%08x", row.key);
  auto nameColumn = [](const std::string& name, bool stem) { return name.empty() ? "-" : stem ? name + "*" : name; };
  std::string modifiers = row.modifiers == kDefaultModifiers ? "" : "\t" + row.modifiers;
  return std::string(key) + "\t" + nameColumn(row.className, row.classStem) + "\t" + row.description + "\t" +
         row.descriptor + "\t" + (row.isStatic ? "static" : "instance") + "\t" +
         nameColumn(row.methodName, row.methodStem) + modifiers;
}

// ---- Java ----

// The Java type of the field type at pos; advances pos.
std::string javaType(std::string_view descriptor, size_t& pos) {
  size_t dims = 0;
  while (descriptor[pos] == '[') ++pos, ++dims;
  std::string type;
  switch (descriptor[pos++]) {
    case 'B':
      type = "byte";
      break;
    case 'C':
      type = "char";
      break;
    case 'D':
      type = "double";
      break;
    case 'F':
      type = "float";
      break;
    case 'I':
      type = "int";
      break;
    case 'J':
      type = "long";
      break;
    case 'S':
      type = "short";
      break;
    case 'Z':
      type = "boolean";
      break;
    case 'V':
      type = "void";
      break;
    default: {
      size_t end = descriptor.find(';', pos);
      type = std::string(descriptor.substr(pos, end - pos));
      std::replace(type.begin(), type.end(), '/', '.');
      pos = end + 1;
    }
  }
  for (size_t i = 0; i < dims; ++i) type += "[]";
  return type;
}

std::string javaDeclaration(const NativeRow& row) {
  char key[11];
  std::snprintf(key, sizeof key, "0x%08x", row.key);
  std::string parameters;
  size_t pos = 1;
  for (int index = 0; row.descriptor[pos] != ')'; ++index) {
    if (index > 0) parameters += ", ";
    parameters += javaType(row.descriptor, pos) + " p" + std::to_string(index);
  }
  ++pos;
  std::string result = javaType(row.descriptor, pos);
  return "    // " + std::string(key) + " " + row.description + "\n    " + row.modifiers + " " + (row.isStatic ? "static " : "") +
         "native " + result + " " + row.methodName + "(" + parameters + ");\n";
}

}  // namespace

uint32_t nativeKey(std::string_view className, std::string_view methodName, std::string_view descriptor) {
  return ixo::nativeKey(byteView(className), byteView(methodName), byteView(descriptor));
}

bool parseNativeTable(std::string_view text, NativeTable& table, std::string& error) {
  table = NativeTable();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    table.lines.emplace_back(line);
    if (!line.empty() && line[0] != '#') {
      NativeRow row;
      row.line = static_cast<int>(table.lines.size());
      if (!parseRow(line, row, error)) return false;
      table.rows.push_back(std::move(row));
    }
    start = end + 1;
  }
  return true;
}

std::string formatNativeTable(const NativeTable& table) {
  std::vector<std::string> lines = table.lines;
  for (const NativeRow& row : table.rows) lines[row.line - 1] = formatRow(row);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool completeNativeTable(NativeTable& table, std::string& error) {
  error.clear();
  // One class per class half and stem.
  std::map<std::pair<uint32_t, std::string>, std::vector<NativeRow*>> openClasses;
  for (NativeRow& row : table.rows) {
    if (row.hasKey && (row.classStem || row.className.empty())) {
      openClasses[{row.key >> 16, row.className}].push_back(&row);
    }
  }
  for (auto& [half, rows] : openClasses) chooseClassName(rows, error);
  for (NativeRow& row : table.rows) {
    if (!row.hasKey) {
      if (row.methodName.empty()) row.methodName = withFirst(descriptiveBase(row.description), false);
      row.methodStem = false;
      row.key = nativeKey(row.className, row.methodName, row.descriptor);
      row.hasKey = true;
    } else if (row.methodStem) {
      chooseMethodName(row, error);
    }
  }
  if (!error.empty()) return false;
  error = checkNativeTable(table);
  return error.empty();
}

std::string checkNativeTable(const NativeTable& table) {
  std::string faults;
  std::map<uint32_t, int> keyLines;
  std::map<std::string, int> signatureLines;
  for (const NativeRow& row : table.rows) {
    std::string at = lineText(row.line);
    if (!row.complete()) {
      faults += at + "open class name, method name or key\n";
      continue;
    }
    if (!isInternalName(row.className)) faults += at + "invalid class name \"" + row.className + "\"\n";
    if (!isIdentifier(row.methodName)) faults += at + "invalid method name \"" + row.methodName + "\"\n";
    if (!isMethodDescriptor(row.descriptor)) faults += at + "invalid descriptor \"" + row.descriptor + "\"\n";
    uint32_t key = nativeKey(row.className, row.methodName, row.descriptor);
    if (key != row.key) {
      char text[64];
      std::snprintf(text, sizeof text, "the names hash to 0x%08x, not 0x%08x\n", key, row.key);
      faults += at + text;
    }
    auto [found, added] = keyLines.emplace(row.key, row.line);
    if (!added) faults += at + "the key of line " + std::to_string(found->second) + " again\n";
    // Java tells methods apart by name and parameters only.
    std::string signature = row.className + "." + row.methodName + row.descriptor.substr(0, row.descriptor.find(')'));
    auto [same, fresh] = signatureLines.emplace(signature, row.line);
    if (!fresh) faults += at + "the name and parameters of line " + std::to_string(same->second) + " again\n";
  }
  return faults;
}

std::map<std::string, std::vector<const NativeRow*>> nativesByClass(const NativeTable& table) {
  std::map<std::string, std::vector<const NativeRow*>> classes;
  for (const NativeRow& row : table.rows) classes[row.className].push_back(&row);
  return classes;
}

std::string javaDeclarations(const std::vector<const NativeRow*>& natives) {
  std::string text;
  for (const NativeRow* row : natives) text += javaDeclaration(*row);
  return text;
}

std::string javaStub(std::string_view className, const std::vector<const NativeRow*>& natives) {
  size_t slash = className.rfind('/');
  std::string package(className.substr(0, slash == std::string_view::npos ? 0 : slash));
  std::replace(package.begin(), package.end(), '/', '.');
  std::string simpleName(slash == std::string_view::npos ? className : className.substr(slash + 1));
  std::string text = "// The natives of " + std::string(className) + ", generated from tools/natives.tsv.\n";
  if (!package.empty()) text += "package " + package + ";\n\n";
  return text + "public class " + simpleName + " {\n" + javaDeclarations(natives) + "}\n";
}

bool insertNatives(std::string_view source, const std::vector<const NativeRow*>& natives, std::string& out,
                   std::string& error) {
  size_t brace = source.rfind('}');
  if (brace == std::string_view::npos) {
    error = "no closing brace to insert the natives before";
    return false;
  }
  out = std::string(source.substr(0, brace)) + "\n    // Natives, generated from tools/natives.tsv.\n" +
        javaDeclarations(natives) + std::string(source.substr(brace));
  return true;
}

}  // namespace ixo::tools
