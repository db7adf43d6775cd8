/*
 * Wraps the Win32 registry: a RegistryKey stores only a root number, a trimmed path, access and
 * view flags, and reopens the handle through open() for every operation, closing it again through
 * OpenKey when that operation ends. Value reads first query the type and size, then read the data
 * per type into a RegistryValue, retrying when the value grows in between. Sub-key listings can be
 * ordered by a merge sort over name indices. The free functions open keys by root number and read
 * single strings or numbers from the local machine hive.
 */
#include "platform/registry_key.h"

#include <cassert>
#include <cstdlib>

#include "platform/locale_info.h"
#include "platform/sorter.h"

namespace ixo {

namespace {

// Room the listings give a name, in units with the NUL.
constexpr DWORD kSubKeyRoom = 260;
// One unit below the sub-key room, so the shared buffer of kSubKeyRoom units always has space for
// any value name.
constexpr DWORD kValueNameRoom = 259;
// How often a value that keeps growing between its size query and its data
// read is tried before the read gives up.
constexpr int kReadAttempts = 4;

// Root numbers from kClassesRoot to kDynData select the table entry root - 1; any other number
// gives null, which open() treats as a key that cannot be opened.
HKEY rootKey(int32_t root) {
  static const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,   HKEY_LOCAL_MACHINE,
                               HKEY_USERS,        HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
  return root >= kClassesRoot && root <= kDynData ? roots[root - 1] : nullptr;
}

// When both view flags are set, the 64-bit view wins; with neither, the process's own view is
// used.
REGSAM viewAccess(uint32_t viewFlags) {
  return (viewFlags & kView64) != 0 ? KEY_WOW64_64KEY : (viewFlags & kView32) != 0 ? KEY_WOW64_32KEY : 0;
}

// With create set, RegCreateKeyExW opens an existing key as well as making a missing one, so both
// cases succeed.
LONG openWith(HKEY root, const WCHAR* path, REGSAM access, bool create, HKEY& key) {
  return create ? RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr)
                : RegOpenKeyExW(root, path, 0, access, &key);
}

// A handle that is closed at the end of the operation that opened it.
class OpenKey {
 public:
  // Takes over the handle; a null handle stands for a failed open and is never closed.
  explicit OpenKey(HKEY key) : key_(key) {}
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

// A name for the system: the text, or the empty name for a null one.
const WCHAR* nameOf(const WideText& name) { return name.chars() != nullptr ? name.chars() : u""; }

// The name at the index: a sub-key's (RegEnumKeyExW) or a value's
// (RegEnumValueW), with the room the listings give it.
bool nameAt(HKEY key, int32_t index, bool value, WCHAR (&name)[kSubKeyRoom], DWORD& length) {
  // A negative index cannot be passed to the enumeration, so it fails here like an index past the
  // end.
  if (index < 0) return false;
  DWORD at = static_cast<DWORD>(index);
  // The length goes in as the room in units and comes back as the name's length without its NUL.
  length = value ? kValueNameRoom : kSubKeyRoom;
  LONG result = value ? RegEnumValueW(key, at, name, &length, nullptr, nullptr, nullptr, nullptr)
                      : RegEnumKeyExW(key, at, name, &length, nullptr, nullptr, nullptr, nullptr);
  return result == ERROR_SUCCESS;
}

// The vector takes over the new String's reference; when adding fails, that reference is dropped
// so the String is freed.
void addName(RefVector& names, const WCHAR* name, DWORD length) {
  auto* text = new String(name, static_cast<int32_t>(length));
  if (!names.add(text)) text->dropRef();
}

// The data read of a string value: room for size + 1 units, of which the
// system is offered size + 1 bytes; the text up to its first NUL is kept.
LONG readText(HKEY key, const WCHAR* name, DWORD size, RegistryValue& value) {
  // Keeps 2 * size + 2 within 32 bits: the largest accepted size, 0x3FFFFFFE, reserves 0x7FFFFFFE
  // bytes.
  if (size >= 0x3FFFFFFF) return ERROR_NOT_ENOUGH_MEMORY;
  ByteBuffer room;
  auto* units = static_cast<WCHAR*>(room.reserve(2 * size + 2));
  if (units == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  // One byte more than the size query reported; if the value has grown since, the call answers
  // ERROR_MORE_DATA and readValue queries again. For a size of 10 bytes ("abcd" and its NUL), got
  // comes back as 10 and the scan below stops at unit 4.
  DWORD got = size + 1;
  LONG result = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(units), &got);
  if (result != ERROR_SUCCESS) return result;
  int32_t length = 0;
  while (length < static_cast<int32_t>(got / 2) && units[length] != u'\0') ++length;
  value.text.appendWide(units, length);
  return ERROR_SUCCESS;
}

// The bytes of a binary value, appended to the data.
LONG readBinary(HKEY key, const WCHAR* name, DWORD size, RegistryValue& value) {
  // An empty value has nothing to read (and a buffer reserves no room for
  // nothing).
  if (size == 0) return ERROR_SUCCESS;
  // Adds to whatever the data already holds, so the reservation covers the old bytes plus this
  // value; totals above INT32_MAX are refused as out of memory.
  uint64_t total = static_cast<uint64_t>(value.data.length) + size;
  auto* bytes = total <= INT32_MAX ? static_cast<BYTE*>(value.data.reserve(static_cast<uint32_t>(total))) : nullptr;
  if (bytes == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD got = size;
  LONG result = RegQueryValueExW(key, name, nullptr, nullptr, bytes + value.data.length, &got);
  // The length grows only on success, so a failed or retried read leaves the earlier bytes as they
  // were.
  if (result == ERROR_SUCCESS) value.data.length += static_cast<int32_t>(got);
  return result;
}

LONG readNumber(HKEY key, const WCHAR* name, bool bigEndian, RegistryValue& value) {
  DWORD number = 0;
  // Four bytes of room: a number value with more data answers ERROR_MORE_DATA on every attempt, so
  // readValue gives up on it.
  DWORD got = sizeof number;
  LONG result = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &got);
  if (result == ERROR_SUCCESS) value.number = static_cast<int32_t>(bigEndian ? __builtin_bswap32(number) : number);
  return result;
}

// The data read for the type found by the size query; types that are not
// read succeed with kind 0.
LONG readData(HKEY key, const WCHAR* name, DWORD type, DWORD size, RegistryValue& value) {
  // Within this range lie REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD and REG_DWORD_BIG_ENDIAN;
  // any other type keeps the kValueNone that readValue set.
  if (type < REG_SZ || type > REG_DWORD_BIG_ENDIAN) return ERROR_SUCCESS;
  // Name and text are refilled on each attempt, while binary data is appended by readBinary.
  value.name.reset(0);
  value.text.reset(0);
  value.name.appendWide(name, -1);
  LONG result;
  int32_t kind;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      result = readText(key, name, size, value);
      kind = type == REG_SZ ? kValueString : kValueExpandable;
      break;
    case REG_BINARY:
      result = readBinary(key, name, size, value);
      kind = kValueBinary;
      break;
    // Both number types land here; only the big-endian one has its bytes swapped.
    default:
      result = readNumber(key, name, type == REG_DWORD_BIG_ENDIAN, value);
      kind = kValueNumber;
  }
  // On failure the kind stays kValueNone, so a caller sees no partly read value as valid.
  if (result == ERROR_SUCCESS) value.kind = kind;
  return result;
}

// Orders sub-key indices by the names at them in the default locale; a
// null name orders first.
class NameOrder : public SortComparator {
 public:
  // The flags go to the string comparator: 0 for a case-sensitive order or kCompareIgnoreCase.
  NameOrder(const RefVector& names, uint32_t flags) : names_(names), strings_(defaultLocaleInfo(), flags) {}

  int32_t compare(int32_t i, int32_t j, SortContext&) override { return strings_.compare(nameAt(i), nameAt(j)); }

 private:
  const String* nameAt(int32_t index) const { return static_cast<const String*>(names_.items()[index]); }

  const RefVector& names_;
  StringComparator strings_;
};

// Each index is kept as a pointer-sized integer in the vector's slots.
void addIndex(Vector& indices, int32_t index) { indices.add(reinterpret_cast<void*>(static_cast<intptr_t>(index))); }

RegistryKey* makeKey(bool detached, int32_t root, WideView path, bool write, bool create, uint32_t viewFlags) {
  auto* key = new RegistryKey(detached, root, path, write, create, viewFlags);
  // A key that could not be opened is never handed out; since open() refuses detached keys,
  // makeKey with detached set always gives null.
  if (key->opened()) return key;
  delete key;
  return nullptr;
}

}  // namespace

// ---- RegistryKey ----

RegistryKey::RegistryKey(bool detached, int32_t root, WideView path, bool write, bool create, uint32_t viewFlags)
    : detached_(detached), root_(root), write_(write), create_(create), opened_(false), viewFlags_(viewFlags) {
  // Leading and trailing backslashes go, so "\A\B\" is stored as "A\B".
  WideView trimmed = trimRegistryPath(path);
  path_ = new String(trimmed.text, trimmed.length);
  assert(trimRegistryPath(this->path()).length == path_->charCount());
  // The open is only a probe: the handle closes at the end of the constructor, and later
  // operations reopen it.
  OpenKey key(open());
  opened_ = static_cast<bool>(key);
}

RegistryKey::~RegistryKey() { path_->dropRef(); }

HKEY RegistryKey::open() const {
  HKEY root = rootKey(root_);
  if (root == nullptr || detached_) return nullptr;
  REGSAM view = viewAccess(viewFlags_);
  const WCHAR* path = path_->wideChars();
  HKEY key = nullptr;
  LONG result = openWith(root, path, (write_ ? KEY_ALL_ACCESS : KEY_READ) | view, create_, key);
  // A write key that is denied full access falls back to reading, so it still opens and only its
  // writes fail.
  if (result != ERROR_SUCCESS && write_) result = openWith(root, path, KEY_READ | view, create_, key);
  return result == ERROR_SUCCESS ? key : nullptr;
}

bool RegistryKey::exists() {
  OpenKey key(open());
  return static_cast<bool>(key);
}

RegistryKey* RegistryKey::openKey(WideView path, bool write, bool create, uint32_t viewFlags) {
  return makeKey(detached_, root_, path, write, create, viewFlags);
}

int32_t RegistryKey::listNames(RefVector* names, bool values) {
  OpenKey key(open());
  if (!key) return 0;
  WCHAR name[kSubKeyRoom];
  DWORD length = 0;
  int32_t count = 0;
  // Enumeration runs until the system reports no entry at the index; the count includes names that
  // could not be added to the vector, and a null vector only counts.
  for (; nameAt(key.get(), count, values, name, length); ++count) {
    if (names != nullptr) addName(*names, name, length);
  }
  return count;
}

int32_t RegistryKey::subKeyNames(RefVector* names) { return listNames(names, false); }

int32_t RegistryKey::valueNames(RefVector* names) { return listNames(names, true); }

int32_t RegistryKey::subKeyNamesAt(RefVector& names, const int32_t* indices, int32_t count) {
  OpenKey key(open());
  if (!key) return 0;
  WCHAR name[kSubKeyRoom];
  DWORD length = 0;
  int32_t appended = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Indices that fail, such as negative ones or ones past the end, are skipped, so fewer names
    // than count may be appended.
    if (!nameAt(key.get(), indices[i], false, name, length)) continue;
    addName(names, name, length);
    ++appended;
  }
  return appended;
}

bool RegistryKey::subKeyNameAt(int32_t index, TextBuffer& name) {
  OpenKey key(open());
  WCHAR found[kSubKeyRoom];
  DWORD length = 0;
  if (!key || !nameAt(key.get(), index, false, found, length)) return false;
  name.appendWide(found, static_cast<int32_t>(length));
  return true;
}

bool RegistryKey::readValue(HKEY key, const WCHAR* name, RegistryValue& value) {
  value.kind = kValueNone;
  // Repeated only while the data grew between the size query and the read; a missing value fails
  // the size query and ends at once.
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    LONG result = readData(key, name, type, size, value);
    if (result != ERROR_MORE_DATA) return result == ERROR_SUCCESS;
  }
  return false;
}

bool RegistryKey::getValue(WideView name, RegistryValue& value) {
  OpenKey key(open());
  WideText text(name);
  // A null name becomes the empty name, which addresses the key's default value.
  return key && readValue(key.get(), nameOf(text), value);
}

bool RegistryKey::getValueAt(int32_t index, RegistryValue& value) {
  OpenKey key(open());
  WCHAR name[kSubKeyRoom];
  DWORD length = 0;
  return key && nameAt(key.get(), index, true, name, length) && readValue(key.get(), name, value);
}

int32_t RegistryKey::valueCount() {
  OpenKey key(open());
  DWORD values = 0;
  bool known = key && RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                       nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  // A key that cannot be opened or queried reports 0, the same as one with no values.
  return known ? static_cast<int32_t>(values) : 0;
}

int32_t RegistryKey::subKeyCount() {
  OpenKey key(open());
  DWORD subKeys = 0;
  bool known = key && RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  return known ? static_cast<int32_t>(subKeys) : 0;
}

bool RegistryKey::deleteValue(WideView name) {
  OpenKey key(open());
  WideText text(name);
  return key && RegDeleteValueW(key.get(), nameOf(text)) == ERROR_SUCCESS;
}

bool RegistryKey::deleteSubKey(WideView name) {
  OpenKey key(open());
  WideText text(name);
  return key && RegDeleteKeyW(key.get(), nameOf(text)) == ERROR_SUCCESS;
}

bool RegistryKey::writeValue(WideView name, DWORD type, const void* data, DWORD size) {
  OpenKey key(open());
  WideText text(name);
  return key && RegSetValueExW(key.get(), nameOf(text), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool RegistryKey::setBinary(WideView name, const uint8_t* bytes, int32_t count) {
  // A negative count is refused before it could be turned into a huge DWORD size.
  return count >= 0 && writeValue(name, REG_BINARY, bytes, static_cast<DWORD>(count));
}

bool RegistryKey::setDword(WideView name, int32_t value) {
  DWORD number = static_cast<DWORD>(value);
  return writeValue(name, REG_DWORD, &number, sizeof number);
}

bool RegistryKey::setString(WideView name, WideView text, bool expandable) {
  WideText chars(text);
  const WCHAR* units = nameOf(chars);
  // The size in bytes includes the terminating NUL: a two-unit text is written as 6 bytes.
  DWORD size = (static_cast<DWORD>(chars.length()) + 1) * sizeof(WCHAR);
  return writeValue(name, expandable ? REG_EXPAND_SZ : REG_SZ, units, size);
}

RegistryKey* RegistryKey::createSubKey(WideView name) {
  TextBuffer full;
  WideView own = path();
  full.appendWide(own.text, own.length);
  // A key at the root has an empty path, so its child's path is the name alone with no leading
  // backslash.
  if (own.length > 0) full.appendWide(u"\\", 1);
  full.appendWide(name.text, name.length);
  return openKey(full.view(), true, true, viewFlags_);
}

bool RegistryKey::deleteSelf() {
  WideView own = path();
  // A key at a root cannot delete itself through a parent.
  if (own.length == 0) return false;
  int32_t slash = own.lastIndexOf(u'\\');
  // For "A\B\C" the slash is at 3, the parent is "A\B" and the deleted name is "C"; for "C" alone
  // the slash is -1, the parent is the root and the name is "C".
  WideView parentPath = slash <= 0 ? WideView() : own.subView(0, slash);
  RegistryKey parent(detached_, root_, parentPath, true, false, viewFlags_);
  // RegDeleteKeyW only removes a key that has no sub-keys, so this fails for a key that still has
  // any.
  return parent.deleteSubKey(own.subView(slash + 1, own.length));
}

int32_t RegistryKey::orderedIndices(Vector& indices, bool caseSensitive, bool descending, bool unsorted) {
  if (unsorted) {
    // Unsorted just gives 0 to count - 1 in enumeration order, without reading any names.
    int32_t count = subKeyCount();
    for (int32_t i = 0; i < count; ++i) addIndex(indices, i);
    return count;
  }
  RefVector names;
  subKeyNames(&names);
  int32_t count = names.length;
  // At least one slot is allocated, so an empty key does not call malloc with zero.
  auto* order = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count > 0 ? count : 1)));
  if (order == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) order[i] = i;
  NameOrder comparator(names, caseSensitive ? 0 : kCompareIgnoreCase);
  Sorter sorter;
  bool sorted = sorter.mergeSort(&comparator, order, count, descending);
  // Indices are added only after a successful sort, so on failure the vector gains nothing and 0
  // is returned.
  for (int32_t i = 0; sorted && i < count; ++i) addIndex(indices, order[i]);
  std::free(order);
  return sorted ? count : 0;
}

// ---- Free functions ----

RegistryKey* openRegistryKey(int32_t root, WideView path, bool write, bool create, uint32_t viewFlags) {
  // Keys opened from here are never detached; root 0 is refused before any key is built.
  return root == 0 ? nullptr : makeKey(false, root, path, write, create, viewFlags);
}

WideView trimRegistryPath(WideView path) {
  // A null path becomes an empty view that is marked as terminated.
  if (path.text == nullptr) return WideView(u"", 0, true);
  int32_t from = 0;
  int32_t to = path.length;
  while (from < to && path.text[from] == u'\\') ++from;
  while (to > from && path.text[to - 1] == u'\\') --to;
  // When nothing was cut from the end, the view still ends where the original did and keeps its
  // terminated flag; otherwise subView makes the view.
  return to == path.length ? WideView(path.text + from, to - from, path.terminated) : path.subView(from, to);
}

bool getRegistryString(WideView path, WideView name, TextBuffer& out) {
  // Reads from the local machine hive, read-only and in the process's own registry view.
  RegistryKey* key = openRegistryKey(kLocalMachine, path, false, false, 0);
  RegistryValue value;
  bool found = key != nullptr && key->getValue(name, value) &&
               (value.kind == kValueString || value.kind == kValueExpandable);
  if (found) out.appendWide(value.text.text(), value.text.length - 1);
  // The key is freed on every path; deleting null does nothing.
  delete key;
  return found;
}

bool getRegistryDword(WideView path, WideView name, int32_t& out) {
  RegistryKey* key = openRegistryKey(kLocalMachine, path, false, false, 0);
  RegistryValue value;
  // Only number values count; a string holding digits is not converted.
  bool found = key != nullptr && key->getValue(name, value) && value.kind == kValueNumber;
  if (found) out = value.number;
  delete key;
  return found;
}

}  // namespace ixo
