#include "win32/registry.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "win32/handle_table.h"
#include "win32/java_runtime.h"
#include "win32/process_env.h"
#include "win32/text_compare.h"
#include "win32/unicode.h"

namespace {

// Marks a database as this registry's ("IXOR"); a file with another mark, or
// with tables but no mark, is refused and left alone.
constexpr int kApplicationId = 0x49584F52;
// How long a process waits for another's write lock.
constexpr int kBusyMillis = 5000;
// Rights that change a key or what is in it.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x000D0000;

// The tables. Names are kept as UTF-16 units (BLOBs, so no text conversion
// can change them), once as given and once folded for lookups. Row ids
// order the enumerations; key ids are never reused (AUTOINCREMENT), so a
// handle on a deleted key can never reach a newer one.
constexpr const char* kSchema =
    "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, folded BLOB NOT NULL,"
    " name BLOB NOT NULL, readonly INTEGER NOT NULL DEFAULT 0, UNIQUE(parent, folded));"
    "CREATE TABLE keyvalues(key INTEGER NOT NULL, folded BLOB NOT NULL, name BLOB NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));";

// The roots that are keys of their own, with the fixed ids the schema gives
// them (parent 0). HKEY_CLASSES_ROOT is a path under HKEY_LOCAL_MACHINE.
struct Root {
  HKEY key;
  int64_t id;
  const char16_t* name;
};
const Root kRoots[] = {
    {HKEY_CURRENT_USER, 1, u"HKEY_CURRENT_USER"}, {HKEY_LOCAL_MACHINE, 2, u"HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, 3, u"HKEY_USERS"},               {HKEY_CURRENT_CONFIG, 4, u"HKEY_CURRENT_CONFIG"},
    {HKEY_DYN_DATA, 5, u"HKEY_DYN_DATA"},
};
constexpr int64_t kLocalMachineId = 2;
const std::u16string kClassesPath[] = {u"Software", u"Classes"};

using Path = std::vector<std::u16string>;

std::u16string folded(std::u16string_view name) {
  std::u16string lower(name);
  CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
  return lower;
}

// The components of a path; empty ones (from doubled, leading or trailing
// backslashes) are skipped.
Path splitPath(LPCWSTR path) {
  Path parts;
  std::u16string_view rest = path == nullptr ? u"" : path;
  while (!rest.empty()) {
    size_t end = std::min(rest.find(u'\\'), rest.size());
    if (end > 0) parts.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return parts;
}

LONG fromSqlite(int result) {
  switch (result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // a statement that does not fit the file's tables
      return ERROR_BADDB;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_CANTOPEN;
    case SQLITE_READONLY:
      return ERROR_ACCESS_DENIED;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

// One prepared statement. Arguments are bound in order; the first failure
// of preparing, binding or stepping is kept and answered by error().
class Query {
 public:
  Query(sqlite3* db, const char* sql) : result_(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr)) {}
  ~Query() { sqlite3_finalize(statement_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& bind(int64_t value) { return keep(sqlite3_bind_int64(statement_, ++bound_, value)); }
  Query& bind(std::u16string_view units) { return bind(units.data(), units.size() * sizeof(char16_t)); }
  // A zero-length blob, never NULL, for empty data.
  Query& bind(const void* bytes, size_t size) {
    return keep(sqlite3_bind_blob64(statement_, ++bound_, size == 0 ? "" : bytes, size, SQLITE_TRANSIENT));
  }
  // Steps once; true while there is a row.
  bool row() {
    if (result_ == SQLITE_OK || result_ == SQLITE_ROW) result_ = sqlite3_step(statement_);
    return result_ == SQLITE_ROW;
  }
  // Runs a statement that answers no rows.
  LONG run() {
    row();
    return error();
  }
  LONG error() const { return fromSqlite(result_); }

  int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  const BYTE* bytes(int column) const { return static_cast<const BYTE*>(sqlite3_column_blob(statement_, column)); }
  DWORD size(int column) const { return static_cast<DWORD>(sqlite3_column_bytes(statement_, column)); }
  std::string text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
  }
  std::u16string units(int column) const {
    const BYTE* data = bytes(column);
    std::u16string text(size(column) / sizeof(char16_t), u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    return text;
  }

 private:
  Query& keep(int result) {
    if (result_ == SQLITE_OK) result_ = result;
    return *this;
  }

  sqlite3_stmt* statement_ = nullptr;
  int result_;
  int bound_ = 0;
};

LONG execute(sqlite3* db, const char* sql) { return fromSqlite(sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

// Runs `work` in one transaction. A write transaction takes the write lock
// at its start (waiting for another process's), so it never fails half-way
// for lack of it. Work that fails is rolled back.
template <typename Work>
LONG inTransaction(sqlite3* db, bool write, Work work) {
  LONG code = execute(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (code != ERROR_SUCCESS) return code;
  code = work(db);
  if (code == ERROR_SUCCESS) code = execute(db, "COMMIT");
  if (code != ERROR_SUCCESS) execute(db, "ROLLBACK");
  return code;
}

// ---- Keys ----

LONG findChild(sqlite3* db, int64_t parent, std::u16string_view name, int64_t& id) {
  Query query(db, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
  if (query.bind(parent).bind(folded(name)).row()) {
    id = query.integer(0);
    return ERROR_SUCCESS;
  }
  return query.error() != ERROR_SUCCESS ? query.error() : ERROR_FILE_NOT_FOUND;
}

LONG insertChild(sqlite3* db, int64_t parent, std::u16string_view name, int64_t& id) {
  Query query(db, "INSERT INTO keys(parent, folded, name) VALUES(?, ?, ?)");
  LONG code = query.bind(parent).bind(folded(name)).bind(name).run();
  if (code == ERROR_SUCCESS) id = sqlite3_last_insert_rowid(db);
  return code;
}

// Whether the key exists (ERROR_KEY_DELETED when not), and its mark.
LONG keyState(sqlite3* db, int64_t id, bool& readOnly) {
  Query query(db, "SELECT readonly FROM keys WHERE id = ?");
  if (query.bind(id).row()) {
    readOnly = query.integer(0) != 0;
    return ERROR_SUCCESS;
  }
  return query.error() != ERROR_SUCCESS ? query.error() : ERROR_KEY_DELETED;
}

LONG refuseReadOnly(sqlite3* db, int64_t id) {
  bool readOnly = false;
  LONG code = keyState(db, id, readOnly);
  return code != ERROR_SUCCESS ? code : readOnly ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

LONG countChildren(sqlite3* db, int64_t id, int64_t& count) {
  Query query(db, "SELECT count(*) FROM keys WHERE parent = ?");
  count = query.bind(id).row() ? query.integer(0) : 0;
  return query.error();
}

LONG parentOf(sqlite3* db, int64_t id, int64_t& parent) {
  Query query(db, "SELECT parent FROM keys WHERE id = ?");
  parent = query.bind(id).row() ? query.integer(0) : 0;
  return query.error();
}

LONG deleteKeyRow(sqlite3* db, int64_t id) {
  LONG code = Query(db, "DELETE FROM keyvalues WHERE key = ?").bind(id).run();
  return code != ERROR_SUCCESS ? code : Query(db, "DELETE FROM keys WHERE id = ?").bind(id).run();
}

// ---- Values ----

struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

void readValueRow(const Query& query, Value& value) {
  value.name = query.units(0);
  value.type = static_cast<DWORD>(query.integer(1));
  const BYTE* data = query.bytes(2);
  value.data.assign(data, data + query.size(2));
}

LONG answerRow(Query& query, Value& value, LONG missing) {
  if (!query.row()) return query.error() != ERROR_SUCCESS ? query.error() : missing;
  readValueRow(query, value);
  return ERROR_SUCCESS;
}

LONG findValue(sqlite3* db, int64_t key, std::u16string_view name, Value& value) {
  Query query(db, "SELECT name, type, data FROM keyvalues WHERE key = ? AND folded = ?");
  return answerRow(query.bind(key).bind(folded(name)), value, ERROR_FILE_NOT_FOUND);
}

LONG valueAt(sqlite3* db, int64_t key, DWORD index, Value& value) {
  Query query(db, "SELECT name, type, data FROM keyvalues WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
  return answerRow(query.bind(key).bind(static_cast<int64_t>(index)), value, ERROR_NO_MORE_ITEMS);
}

// Replaces type and data of a value that exists (its name keeps its first
// case), else adds it.
LONG storeValue(sqlite3* db, int64_t key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
  std::u16string lower = folded(name);
  Query update(db, "UPDATE keyvalues SET type = ?, data = ? WHERE key = ? AND folded = ?");
  LONG code = update.bind(static_cast<int64_t>(type)).bind(data, size).bind(key).bind(lower).run();
  if (code != ERROR_SUCCESS || sqlite3_changes(db) > 0) return code;
  Query insert(db, "INSERT INTO keyvalues(key, folded, name, type, data) VALUES(?, ?, ?, ?, ?)");
  return insert.bind(key).bind(lower).bind(name).bind(static_cast<int64_t>(type)).bind(data, size).run();
}

// ---- The database of the process ----

std::string databasePath() {
  std::string path = win32::environmentValue("IXO_REGISTRY");
  if (!path.empty()) return path;
  std::string data = win32::userDataDirectory();
  return data.empty() ? std::string() : data + "/ixo/registry.db";
}

// Makes the directories that hold the file (private to the user).
void makeDirectories(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    mkdir(file.substr(0, slash).c_str(), 0700);
  }
}

LONG insertRoots(sqlite3* db) {
  for (const Root& root : kRoots) {
    Query insert(db, "INSERT INTO keys(id, parent, folded, name) VALUES(?, 0, ?, ?)");
    LONG code = insert.bind(root.id).bind(folded(root.name)).bind(std::u16string_view(root.name)).run();
    if (code != ERROR_SUCCESS) return code;
  }
  int64_t id = kLocalMachineId;
  for (const std::u16string& name : kClassesPath) {
    LONG code = insertChild(db, id, name, id);
    if (code != ERROR_SUCCESS) return code;
  }
  return ERROR_SUCCESS;
}

LONG applicationId(sqlite3* db, int64_t& id) {
  Query query(db, "PRAGMA application_id");
  id = query.row() ? query.integer(0) : 0;
  return query.error();
}

LONG tableCount(sqlite3* db, int64_t& count) {
  Query query(db, "SELECT count(*) FROM sqlite_schema");
  count = query.row() ? query.integer(0) : 0;
  return query.error();
}

// Inside a write transaction: makes the tables and roots of a database that
// has none; a file that holds anything else is not a registry.
LONG initialiseIfEmpty(sqlite3* db) {
  int64_t id = 0, tables = 0;
  LONG code = applicationId(db, id);
  if (code == ERROR_SUCCESS) code = tableCount(db, tables);
  if (code != ERROR_SUCCESS || id == kApplicationId) return code;
  if (id != 0 || tables != 0) return ERROR_BADDB;
  code = execute(db, kSchema);
  if (code == ERROR_SUCCESS) code = insertRoots(db);
  if (code == ERROR_SUCCESS) code = execute(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
  return code;
}

// A database that is ready to use: one of ours, or an empty one initialised
// now. The check is repeated under the write lock, since another process
// may be initialising the same new file.
LONG prepare(sqlite3* db) {
  int64_t id = 0;
  LONG code = applicationId(db, id);
  if (code != ERROR_SUCCESS || id == kApplicationId) return code;
  code = inTransaction(db, true, initialiseIfEmpty);
  // Readers then never wait for a writer; when the mode cannot be changed
  // (another process has the file open) the rollback journal serves.
  if (code == ERROR_SUCCESS) execute(db, "PRAGMA journal_mode = WAL");
  return code;
}

// With the write-ahead log a commit need not wait for the disk: the file
// stays whole, and a crash of the machine can lose only the last changes
// (as a Win32 registry that had not flushed them yet). Without the log the
// default full synchronisation stays.
void relaxSyncWithLog(sqlite3* db) {
  Query mode(db, "PRAGMA journal_mode");
  if (mode.row() && mode.text(0) == "wal") execute(db, "PRAGMA synchronous = NORMAL");
}

bool fileExists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

class Store {
 public:
  // Runs `work` in one transaction on the database, for a handle opened in
  // the given epoch (0 for none). The store's lock is held throughout, so
  // one thread at a time uses the connection.
  template <typename Work>
  LONG run(bool write, uint64_t handleEpoch, Work work) {
    std::lock_guard<std::mutex> guard(lock_);
    if (handleEpoch != 0 && handleEpoch != epoch_) return ERROR_INVALID_HANDLE;
    LONG code = connect(write);
    assert(code != ERROR_SUCCESS || db_ != nullptr);
    if (code == ERROR_SUCCESS) code = inTransaction(db_, write, work);
    return dropAfter(code);
  }

  // The generation of the connection, stamped on handles (read in run).
  uint64_t epoch() const { return epoch_; }

  void close() {
    std::lock_guard<std::mutex> guard(lock_);
    disconnect();
    ++epoch_;
  }

 private:
  // Opens the file when it exists or a write needs it; until then reads go
  // to an empty registry in memory with the same roots and ids.
  LONG connect(bool write) {
    if (db_ != nullptr && !(inMemory_ && (write || fileExists(path_)))) return ERROR_SUCCESS;
    disconnect();
    path_ = databasePath();
    if (write || fileExists(path_)) return open(path_, write);
    inMemory_ = true;
    return open(":memory:", true);
  }

  LONG open(const std::string& path, bool create) {
    if (path.empty()) return ERROR_CANTOPEN;
    if (create) makeDirectories(path);
    // SQLite opens its files close-on-exec; the store's lock serialises the
    // connection, so SQLite's own mutexes are not needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int result = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    LONG code = fromSqlite(result);
    if (code == ERROR_SUCCESS) {
      sqlite3_busy_timeout(db_, kBusyMillis);
      code = prepare(db_);
    }
    if (code == ERROR_SUCCESS) relaxSyncWithLog(db_);
    if (code != ERROR_SUCCESS) disconnect();
    return code;
  }

  void disconnect() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    inMemory_ = false;
  }

  // A file that turned out unusable is opened afresh by the next call, so a
  // repaired or replaced file is seen.
  LONG dropAfter(LONG code) {
    if (code == ERROR_BADDB || code == ERROR_CANTOPEN || code == ERROR_REGISTRY_IO_FAILED) disconnect();
    return code;
  }

  std::mutex lock_;
  // Open between a successful connect and the next disconnect; the memory
  // database only while the file does not exist.
  sqlite3* db_ = nullptr;
  bool inMemory_ = false;
  std::string path_;
  uint64_t epoch_ = 1;
};

// Never destroyed: keys may be used by at-exit code.
Store& store() {
  static Store* instance = new Store;
  return *instance;
}

// ---- Handles ----

class KeyObject : public win32::KernelObject {
 public:
  KeyObject(int64_t id, REGSAM access, uint64_t epoch) : id(id), access(access), epoch(epoch) {}
  const int64_t id;
  const REGSAM access;
  const uint64_t epoch;
};

// Where a handle leads: the key (for HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE
// with the classes path before the caller's), the rights it grants and, for
// an opened handle, the store's epoch it was opened in (0 for predefined).
struct Origin {
  int64_t id = 0;
  bool classes = false;
  REGSAM access = KEY_ALL_ACCESS;
  uint64_t epoch = 0;
};

LONG originOf(HKEY key, Origin& origin) {
  if (key == HKEY_CLASSES_ROOT) {
    origin = Origin{kLocalMachineId, true};
    return ERROR_SUCCESS;
  }
  for (const Root& root : kRoots) {
    if (key == root.key) {
      origin = Origin{root.id};
      return ERROR_SUCCESS;
    }
  }
  auto object = win32::lookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key));
  if (object == nullptr) return ERROR_INVALID_HANDLE;
  origin = Origin{object->id, false, object->access, object->epoch};
  return ERROR_SUCCESS;
}

// The origin of a handle that must grant one of `needed`.
LONG originWith(HKEY key, REGSAM needed, Origin& origin) {
  LONG code = originOf(key, origin);
  return code != ERROR_SUCCESS ? code : (origin.access & needed) == 0 ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

Path fullPath(const Origin& origin, LPCWSTR subKey) {
  Path path = origin.classes ? Path(std::begin(kClassesPath), std::end(kClassesPath)) : Path();
  for (std::u16string& part : splitPath(subKey)) path.push_back(std::move(part));
  return path;
}

// The key an opened handle names must still exist.
LONG checkOrigin(sqlite3* db, const Origin& origin) {
  bool readOnly = false;
  return origin.epoch == 0 ? ERROR_SUCCESS : keyState(db, origin.id, readOnly);
}

LONG findKey(sqlite3* db, const Origin& origin, const Path& path, int64_t& id) {
  LONG code = checkOrigin(db, origin);
  id = origin.id;
  for (size_t i = 0; code == ERROR_SUCCESS && i < path.size(); ++i) code = findChild(db, id, path[i], id);
  return code;
}

// Finds or makes each key of the path; a key is made only through a handle
// that may create sub-keys and never inside a read-only key.
LONG createKey(sqlite3* db, const Origin& origin, const Path& path, int64_t& id, bool& created) {
  LONG code = checkOrigin(db, origin);
  id = origin.id;
  created = false;
  for (size_t i = 0; code == ERROR_SUCCESS && i < path.size(); ++i) {
    int64_t parent = id;
    code = findChild(db, parent, path[i], id);
    if (code != ERROR_FILE_NOT_FOUND) continue;
    code = (origin.access & KEY_CREATE_SUB_KEY) == 0 ? ERROR_ACCESS_DENIED : refuseReadOnly(db, parent);
    if (code == ERROR_SUCCESS) code = insertChild(db, parent, path[i], id);
    created = true;
  }
  return code;
}

// A new handle on the key; a read-only key is not opened for writing.
LONG openHandle(sqlite3* db, int64_t id, REGSAM access, PHKEY result) {
  LONG code = (access & kWriteRights) != 0 ? refuseReadOnly(db, id) : ERROR_SUCCESS;
  if (code != ERROR_SUCCESS) return code;
  HANDLE handle = win32::registerHandle(std::make_shared<KeyObject>(id, access, store().epoch()));
  *result = reinterpret_cast<HKEY>(handle);
  return handle == nullptr ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS;
}

// ---- Keys answered from the installed Java runtime ----
//
// A Java installation on Windows writes the key "SOFTWARE\JavaSoft\Java
// Runtime Environment" under HKEY_LOCAL_MACHINE with its CurrentVersion,
// and a key of that version below it with its JavaHome. Where the database has no such key, the
// stand-in answers both from the runtime installed here
// (win32/java_runtime.h): keys that open for reading and answer those two
// values, nothing else. Their ids are negative, never a database row's. A
// runtime without a version answers neither.

constexpr int64_t kJavaRuntimeKeyId = -1;
constexpr int64_t kJavaVersionKeyId = -2;
const std::u16string kJavaRuntimePath[] = {u"software", u"javasoft", u"java runtime environment"};

// Which of the two keys the path under HKEY_LOCAL_MACHINE names; 0 for
// neither, or when no runtime with a version is installed.
int64_t javaRuntimeKey(const Path& path) {
  const size_t base = std::size(kJavaRuntimePath);
  if (path.size() < base || path.size() > base + 1) return 0;
  for (size_t i = 0; i < base; ++i) {
    if (folded(path[i]) != kJavaRuntimePath[i]) return 0;
  }
  win32::JavaRuntime runtime;
  if (!win32::installedJavaRuntime(runtime)) return 0;
  if (path.size() == base) return kJavaRuntimeKeyId;
  return folded(path[base]) == folded(win32::toUtf16(runtime.version)) ? kJavaVersionKeyId : 0;
}

// A value of one of those keys: CurrentVersion of the first, JavaHome of
// the second, as REG_SZ text with its NUL.
LONG javaRuntimeValue(int64_t id, LPCWSTR name, Value& value) {
  win32::JavaRuntime runtime;
  if (!win32::installedJavaRuntime(runtime)) return ERROR_FILE_NOT_FOUND;
  std::u16string wanted = folded(name == nullptr ? u"" : name);
  std::string text;
  if (id == kJavaRuntimeKeyId && wanted == u"currentversion") {
    text = runtime.version;
  } else if (id == kJavaVersionKeyId && wanted == u"javahome") {
    text = runtime.home;
  } else {
    return ERROR_FILE_NOT_FOUND;
  }
  std::u16string units = win32::toUtf16(text);
  const auto* bytes = reinterpret_cast<const BYTE*>(units.c_str());
  value.name = name;
  value.type = REG_SZ;
  value.data.assign(bytes, bytes + (units.size() + 1) * sizeof(char16_t));
  return ERROR_SUCCESS;
}

// A handle on one of those keys when the path opened for reading under
// HKEY_LOCAL_MACHINE itself names one; else the database's answer stands.
LONG openJavaRuntimeKey(const Origin& origin, LPCWSTR subKey, REGSAM access, PHKEY result, LONG answer) {
  if (answer != ERROR_FILE_NOT_FOUND || origin.id != kLocalMachineId || origin.classes || origin.epoch != 0 ||
      (access & kWriteRights) != 0) {
    return answer;
  }
  int64_t id = javaRuntimeKey(fullPath(origin, subKey));
  if (id == 0) return answer;
  HANDLE handle = win32::registerHandle(std::make_shared<KeyObject>(id, access, store().epoch()));
  *result = reinterpret_cast<HKEY>(handle);
  return handle == nullptr ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS;
}

// Counts and longest lengths of a key's sub-keys and values: sub-keys, the
// longest sub-key name, values, the longest value name (in units) and the
// largest value (in bytes).
LONG keySummary(sqlite3* db, int64_t id, DWORD (&counts)[5]) {
  Query keys(db, "SELECT count(*), ifnull(max(length(name)), 0) / 2 FROM keys WHERE parent = ?");
  Query values(db,
               "SELECT count(*), ifnull(max(length(name)), 0) / 2, ifnull(max(length(data)), 0)"
               " FROM keyvalues WHERE key = ?");
  if (!keys.bind(id).row() || !values.bind(id).row()) {
    return keys.error() != ERROR_SUCCESS ? keys.error() : values.error();
  }
  int64_t found[5] = {keys.integer(0), keys.integer(1), values.integer(0), values.integer(1), values.integer(2)};
  for (size_t i = 0; i < 5; ++i) counts[i] = static_cast<DWORD>(found[i]);
  return ERROR_SUCCESS;
}

// Copies a name with its NUL into the caller's room of *size units.
LONG answerName(const std::u16string& text, LPWSTR name, LPDWORD size) {
  if (name == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
  if (text.size() >= *size) return ERROR_MORE_DATA;
  std::memcpy(name, text.data(), text.size() * sizeof(char16_t));
  name[text.size()] = u'\0';
  *size = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

LONG answerValue(const Value& value, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  DWORD size = static_cast<DWORD>(value.data.size());
  if (type != nullptr) *type = value.type;
  if (data == nullptr) {
    if (dataSize != nullptr) *dataSize = size;
    return ERROR_SUCCESS;
  }
  LONG code = *dataSize < size ? ERROR_MORE_DATA : ERROR_SUCCESS;
  if (code == ERROR_SUCCESS && size > 0) std::memcpy(data, value.data.data(), size);
  *dataSize = size;
  return code;
}

// The test switches of a data read: the hook runs once, and a forced
// failure is taken from the count.
bool forcedDataReadFailure() {
  win32::RegistrySeams& seams = win32::registrySeams();
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> guard(seams.hookLock);
    hook.swap(seams.beforeDataRead);
  }
  if (hook) hook();
  int left = seams.failDataReads.load();
  while (left > 0 && !seams.failDataReads.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

// The answer of a data read that a test switch makes fail.
LONG forcedAnswer(const Value& value, LPDWORD dataSize) {
  DWORD failure = win32::registrySeams().dataReadError.load();
  if (failure == ERROR_MORE_DATA) *dataSize = static_cast<DWORD>(value.data.size());
  return static_cast<LONG>(failure);
}

}  // namespace

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, const SECURITY_ATTRIBUTES*,
                     PHKEY result, LPDWORD disposition) {
  Origin origin;
  LONG code = result == nullptr ? ERROR_INVALID_PARAMETER : originOf(key, origin);
  if (code != ERROR_SUCCESS) return code;
  bool created = false;
  return store().run(true, origin.epoch, [&](sqlite3* db) -> LONG {
    int64_t id = 0;
    LONG found = createKey(db, origin, fullPath(origin, subKey), id, created);
    if (found != ERROR_SUCCESS) return found;
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return openHandle(db, id, access, result);
  });
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  Origin origin;
  LONG code = result == nullptr ? ERROR_INVALID_PARAMETER : originOf(key, origin);
  if (code != ERROR_SUCCESS) return code;
  code = store().run(false, origin.epoch, [&](sqlite3* db) -> LONG {
    int64_t id = 0;
    LONG found = findKey(db, origin, fullPath(origin, subKey), id);
    return found != ERROR_SUCCESS ? found : openHandle(db, id, access, result);
  });
  return openJavaRuntimeKey(origin, subKey, access, result, code);
}

LONG RegCloseKey(HKEY key) {
  Origin origin;
  LONG code = originOf(key, origin);
  if (code != ERROR_SUCCESS || origin.epoch == 0) return code;  // predefined keys stay open
  return win32::unregisterHandle(reinterpret_cast<HANDLE>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR keyClass,
                   LPDWORD classSize, FILETIME* lastWriteTime) {
  Origin origin;
  LONG code = originWith(key, KEY_ENUMERATE_SUB_KEYS, origin);
  if (code != ERROR_SUCCESS) return code;
  std::u16string found;
  code = store().run(false, origin.epoch, [&](sqlite3* db) -> LONG {
    int64_t id = 0;
    LONG located = findKey(db, origin, fullPath(origin, nullptr), id);
    if (located != ERROR_SUCCESS) return located;
    Query query(db, "SELECT name FROM keys WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
    if (query.bind(id).bind(static_cast<int64_t>(index)).row()) found = query.units(0);
    return query.error() != ERROR_SUCCESS ? query.error() : found.empty() ? ERROR_NO_MORE_ITEMS : ERROR_SUCCESS;
  });
  if (code != ERROR_SUCCESS) return code;
  if (keyClass != nullptr && classSize != nullptr && *classSize > 0) keyClass[0] = u'\0';
  if (classSize != nullptr) *classSize = 0;
  if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{};
  return answerName(found, name, nameSize);
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
  Origin origin;
  LONG code = data != nullptr && dataSize == nullptr ? ERROR_INVALID_PARAMETER
                                                     : originWith(key, KEY_QUERY_VALUE, origin);
  if (code != ERROR_SUCCESS) return code;
  Value value;
  code = store().run(false, origin.epoch, [&](sqlite3* db) -> LONG {
    int64_t id = 0;
    LONG located = findKey(db, origin, fullPath(origin, nullptr), id);
    return located != ERROR_SUCCESS ? located : valueAt(db, id, index, value);
  });
  if (code == ERROR_SUCCESS) code = answerName(value.name, name, nameSize);
  return code != ERROR_SUCCESS ? code : answerValue(value, type, data, dataSize);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  Origin origin;
  LONG code = data != nullptr && dataSize == nullptr ? ERROR_INVALID_PARAMETER
                                                     : originWith(key, KEY_QUERY_VALUE, origin);
  if (code != ERROR_SUCCESS) return code;
  bool forced = data != nullptr && forcedDataReadFailure();
  Value value;
  if (origin.id < 0) {
    code = javaRuntimeValue(origin.id, name, value);
  } else {
    code = store().run(false, origin.epoch, [&](sqlite3* db) -> LONG {
      int64_t id = 0;
      LONG located = findKey(db, origin, fullPath(origin, nullptr), id);
      return located != ERROR_SUCCESS ? located : findValue(db, id, name == nullptr ? u"" : name, value);
    });
  }
  if (code != ERROR_SUCCESS) return code;
  return forced ? forcedAnswer(value, dataSize) : answerValue(value, type, data, dataSize);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  Origin origin;
  LONG code = data == nullptr && dataSize > 0 ? ERROR_NOACCESS : originWith(key, KEY_SET_VALUE, origin);
  if (code != ERROR_SUCCESS) return code;
  return store().run(true, origin.epoch, [&](sqlite3* db) -> LONG {
    int64_t id = 0;
    LONG located = findKey(db, origin, fullPath(origin, nullptr), id);
    if (located == ERROR_SUCCESS) located = refuseReadOnly(db, id);
    return located != ERROR_SUCCESS ? located : storeValue(db, id, name == nullptr ? u"" : name, type, data, dataSize);
  });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
  Origin origin;
  LONG code = originWith(key, KEY_SET_VALUE, origin);
  if (code != ERROR_SUCCESS) return code;
  return store().run(true, origin.epoch, [&](sqlite3* db) -> LONG {
    int64_t id = 0;
    LONG located = findKey(db, origin, fullPath(origin, nullptr), id);
    if (located == ERROR_SUCCESS) located = refuseReadOnly(db, id);
    if (located != ERROR_SUCCESS) return located;
    Query remove(db, "DELETE FROM keyvalues WHERE key = ? AND folded = ?");
    LONG removed = remove.bind(id).bind(folded(name == nullptr ? u"" : name)).run();
    return removed != ERROR_SUCCESS ? removed : sqlite3_changes(db) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
  });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  Origin origin;
  LONG code = subKey == nullptr ? ERROR_INVALID_PARAMETER : originWith(key, KEY_CREATE_SUB_KEY, origin);
  if (code != ERROR_SUCCESS) return code;
  return store().run(true, origin.epoch, [&](sqlite3* db) -> LONG {
    int64_t id = 0, parent = 0, children = 0;
    LONG found = findKey(db, origin, fullPath(origin, subKey), id);
    if (found == ERROR_SUCCESS) found = parentOf(db, id, parent);
    if (found == ERROR_SUCCESS) found = countChildren(db, id, children);
    if (found != ERROR_SUCCESS) return found;
    // Roots, keys with sub-keys and read-only keys (or keys inside one) stay.
    if (parent == 0 || children > 0) return ERROR_ACCESS_DENIED;
    found = refuseReadOnly(db, id);
    if (found == ERROR_SUCCESS) found = refuseReadOnly(db, parent);
    return found != ERROR_SUCCESS ? found : deleteKeyRow(db, id);
  });
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueSize, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime) {
  Origin origin;
  LONG code = originWith(key, KEY_QUERY_VALUE, origin);
  if (code != ERROR_SUCCESS) return code;
  DWORD counts[5] = {};  // sub-keys, longest name, values, longest name, largest data
  code = store().run(false, origin.epoch, [&](sqlite3* db) -> LONG {
    int64_t id = 0;
    LONG located = findKey(db, origin, fullPath(origin, nullptr), id);
    return located != ERROR_SUCCESS ? located : keySummary(db, id, counts);
  });
  if (code != ERROR_SUCCESS) return code;
  DWORD* answers[] = {subKeys, maxSubKeyLength, values, maxValueNameLength, maxValueSize};
  for (size_t i = 0; i < 5; ++i) {
    if (answers[i] != nullptr) *answers[i] = counts[i];
  }
  if (keyClass != nullptr && classSize != nullptr && *classSize > 0) keyClass[0] = u'\0';
  for (DWORD* zero : {classSize, maxClassLength, securityDescriptorSize}) {
    if (zero != nullptr) *zero = 0;
  }
  if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{};
  return ERROR_SUCCESS;
}

namespace win32 {

LONG setRegistryKeyReadOnly(HKEY key, LPCWSTR subKey, bool readOnly) {
  Origin origin;
  LONG code = originOf(key, origin);
  if (code != ERROR_SUCCESS) return code;
  return store().run(true, origin.epoch, [&](sqlite3* db) -> LONG {
    int64_t id = 0;
    LONG found = findKey(db, origin, fullPath(origin, subKey), id);
    return found != ERROR_SUCCESS ? found
                                  : Query(db, "UPDATE keys SET readonly = ? WHERE id = ?").bind(int64_t{readOnly}).bind(id).run();
  });
}

void closeRegistryDatabase() { store().close(); }

RegistrySeams& registrySeams() {
  static RegistrySeams* seams = new RegistrySeams;
  return *seams;
}

}  // namespace win32
