// Registry keys for the launcher and the registry natives. A RegistryKey is
// a root number and a path; every operation opens the key afresh and closes
// it again before answering, so a key holds no handle between operations
// and sees the registry as it is at that moment. Failures answer false, 0
// or null and record nothing.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/string.h"
#include "win32/registry.h"

namespace ixo {

class RegistryKey;

// Roots by the numbers the class library and the launcher use.
constexpr int32_t kClassesRoot = 1;
constexpr int32_t kCurrentUser = 2;
constexpr int32_t kLocalMachine = 3;
constexpr int32_t kUsers = 4;
constexpr int32_t kCurrentConfig = 5;
constexpr int32_t kDynData = 6;

// View flags of a key: which registry view a 64-bit or 32-bit program
// sees (the first wins when both are set).
constexpr uint32_t kView64 = 1;
constexpr uint32_t kView32 = 2;

// Kinds of a value read.
constexpr int32_t kValueNone = 0;  // none, or a type that is not read
constexpr int32_t kValueString = 1;
constexpr int32_t kValueNumber = 2;  // REG_DWORD or REG_DWORD_BIG_ENDIAN
constexpr int32_t kValueBinary = 3;
constexpr int32_t kValueExpandable = 4;

// A value as read; made on the stack by its user.
struct RegistryValue {
  int32_t kind = kValueNone;
  int32_t number = 0;     // kind 2
  TextBuffer name;        // the value's name
  TextBuffer text;        // kinds 1 and 4
  ByteBuffer data;        // kind 3; read values are appended
};

// The operations of a key. Texts are UTF-16 views; a view that is not
// NUL-terminated is copied for the call, and a null name is the empty name
// (the key's default value). Lists of names receive new Strings.
class AbstractRegistryKey {
 public:
  virtual ~AbstractRegistryKey() = default;

  // Whether the key can be opened.
  virtual bool exists() = 0;
  // A new key on the same root with the path taken from the root (not from
  // this key), or null when it cannot be opened.
  virtual RegistryKey* openKey(WideView path, bool write, bool create, uint32_t viewFlags) = 0;
  // Appends the names of the sub-keys at the indices, skipping indices that
  // fail; answers the number appended.
  virtual int32_t subKeyNamesAt(RefVector& names, const int32_t* indices, int32_t count) = 0;
  // Appends the sub-key names (when a list is given) up to the first that
  // cannot be read; answers how many were read.
  virtual int32_t subKeyNames(RefVector* names) = 0;
  // Whether the value exists and could be read (see RegistryKey::readValue).
  virtual bool getValue(WideView name, RegistryValue& value) = 0;
  // As subKeyNames, for the value names.
  virtual int32_t valueNames(RefVector* names) = 0;
  virtual bool getValueAt(int32_t index, RegistryValue& value) = 0;
  // Appends the name of the sub-key at the index.
  virtual bool subKeyNameAt(int32_t index, TextBuffer& name) = 0;
  virtual int32_t valueCount() = 0;
  virtual int32_t subKeyCount() = 0;
  virtual bool deleteValue(WideView name) = 0;
  // Deletes a sub-key that has no sub-keys of its own.
  virtual bool deleteSubKey(WideView name) = 0;
  virtual bool setBinary(WideView name, const uint8_t* bytes, int32_t count) = 0;
  virtual bool setDword(WideView name, int32_t value) = 0;
  // REG_SZ, or REG_EXPAND_SZ when expandable; the terminating zero is
  // stored with the text.
  virtual bool setString(WideView name, WideView text, bool expandable) = 0;
};

// A plain object, not counted; its owner deletes it. Its fields never change.
class RegistryKey : public AbstractRegistryKey {
 public:
  // Stores the fields (the path without leading and trailing backslashes),
  // then opens the key once and closes it again, recording the outcome.
  RegistryKey(bool detached, int32_t root, WideView path, bool write, bool create, uint32_t viewFlags);
  ~RegistryKey() override;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  bool exists() override;
  RegistryKey* openKey(WideView path, bool write, bool create, uint32_t viewFlags) override;
  int32_t subKeyNamesAt(RefVector& names, const int32_t* indices, int32_t count) override;
  int32_t subKeyNames(RefVector* names) override;
  bool getValue(WideView name, RegistryValue& value) override;
  int32_t valueNames(RefVector* names) override;
  bool getValueAt(int32_t index, RegistryValue& value) override;
  bool subKeyNameAt(int32_t index, TextBuffer& name) override;
  int32_t valueCount() override;
  int32_t subKeyCount() override;
  bool deleteValue(WideView name) override;
  bool deleteSubKey(WideView name) override;
  bool setBinary(WideView name, const uint8_t* bytes, int32_t count) override;
  bool setDword(WideView name, int32_t value) override;
  bool setString(WideView name, WideView text, bool expandable) override;

  // openKey on this key's path, a backslash (when the path is not empty)
  // and the name, for writing, creating it when missing.
  RegistryKey* createSubKey(WideView name);
  // Deletes this key from its parent (the part of the path before its last
  // backslash, else the root). False for the empty path.
  bool deleteSelf();
  // Appends the indices 0 .. subKeyCount() - 1 to the list (as
  // pointer-sized integers), in that order when unsorted, else ordered by
  // the sub-key names in the default locale (ignoring case unless
  // caseSensitive; descending when asked; equal names keep their order).
  // Answers the number appended.
  int32_t orderedIndices(Vector& indices, bool caseSensitive, bool descending, bool unsorted);

  bool opened() const { return opened_; }
  int32_t root() const { return root_; }
  // The path under the root, never with a leading or trailing backslash.
  WideView path() const { return path_->wideView(); }

 private:
  // The key opened as the fields say, or null. Asked for writing where
  // only reading is granted, it opens for reading: reads then succeed and
  // writes fail.
  HKEY open() const;
  // Reads the value on an open handle: the size and type, then the data;
  // when the data grew in between (ERROR_MORE_DATA) it starts again, a few
  // times at most. True only when both reads succeed.
  static bool readValue(HKEY key, const WCHAR* name, RegistryValue& value);
  // Writes a value of the type on a freshly opened key.
  bool writeValue(WideView name, DWORD type, const void* data, DWORD size);
  // Appends the names that RegEnumKeyExW (sub-keys) or RegEnumValueW
  // answers from index 0 up to the first failure; answers the count.
  int32_t listNames(RefVector* names, bool values);

  bool detached_;
  int32_t root_;
  String* path_;  // one counted reference
  bool write_;
  bool create_;
  bool opened_;
  uint32_t viewFlags_;
};

// A key opened as RegistryKey's constructor does, or null when that open
// failed (or the root is 0).
RegistryKey* openRegistryKey(int32_t root, WideView path, bool write, bool create, uint32_t viewFlags);
// The view without leading and trailing backslashes; empty for an empty or
// null text.
WideView trimRegistryPath(WideView path);
// The launcher's readers under HKEY_LOCAL_MACHINE, read-only: the string
// reader appends the text of a string value (kinds 1 and 4), the number
// reader stores a number value (kind 2).
bool getRegistryString(WideView path, WideView name, TextBuffer& out);
bool getRegistryDword(WideView path, WideView name, int32_t& out);

}  // namespace ixo
