#include "natives/file_natives.h"

#include <cassert>
#include <cstdlib>

#include "platform/file_stream.h"
#include "platform/host.h"
#include "platform/native_file.h"
#include "vm/base/exception_names.h"
#include "vm/base/word_orders.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"
#include "vm/start/launcher.h"
#include "vm/start/program_entry.h"
#include "win32/errors.h"
#include "win32/paths.h"

namespace ixo {

namespace {

constexpr ByteView kAbstractStringBuilder = classlib::name("java/lang/AbstractStringBuilder");
constexpr ByteView kNotAStringBuilder = classlib::name("The names go into a string builder.");
constexpr ByteView kTwoPathsExpected = classlib::name("The wrapper must hold an array of two path Strings.");
constexpr ByteView kNullPath = classlib::name("A path String is null.");
constexpr ByteView kCannotOpenFile = classlib::name("Could not open file.");
constexpr ByteView kModifiedTimeFailed = classlib::name("Cannot get/set modified time.");

// The units of the current-directory query's buffer, terminator included.
constexpr DWORD kCurrentDirectoryUnits = 261;

void setLongWords(int64_t value, uint32_t* words) { splitWords(static_cast<uint64_t>(value), wordOrders().longWord, words); }

void setIntWords(int32_t value, uint32_t* words) {
  words[0] = static_cast<uint32_t>(value);
  words[1] = 0;
}

// Whether the handle is a live java/lang/String.
bool isJavaString(uint32_t handle) {
  const uint32_t* body = checkedObjectBody(handle);
  ClassRecord* stringClass = heap().stringClass != nullptr ? heap().stringClass : findLoadedClass(classlib::kString);
  return body != nullptr && !isArrayBody(body) && bodyClass(body) == stringClass;
}

// A call on one path. The NativeFile is built with the handler and serves
// every call the pooled handler makes; each call replaces its path.
template <uint32_t Id>
class FileHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = Id;
  FileHandler() : NativeCallHandler(Id) {}

  // The String's path; no String leaves the path empty, so that no call
  // acts on the path of the one before.
  void takePath(uint32_t string) {
    if (!setFilePathFromJavaString(file, string)) file.setPath(nullptr, WideView(u"", 0, true));
    named = !file.path().holdsNul();
  }

  // The status bits of the path; 0, as for a missing file, when it names
  // none.
  int32_t status() { return named ? file.status() : 0; }

  NativeFile file;
  // Whether the path names a file: one holding a NUL names none, and the
  // call answers as for a missing file without asking the system, which
  // would act on the part before the NUL.
  bool named = true;
};

// ---- Open stream ----

// Opens a FileStream on the path: 'r' reads, 'w' truncates, 'a' appends,
// any other mode reads and writes from the start. The stream becomes a
// stream peer whose id is the native's long result.
class FileOpenHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kFileOpenHandlerId;
  FileOpenHandler() : NativeCallHandler(kPoolId) {}

  void work() override {
    IoError* error = nullptr;
    stream = openFileStream(path.view(), mode == u'r' ? "r" : "rw", error);
    if (stream == nullptr) return setIOError(error);
    if (place()) return;
    setLastIOError(stream->error.take(u"Could not open file."));
    releaseStream();
  }

  void storeResult(uint32_t* words) override {
    uint32_t id = 0;
    if (stream != nullptr) {
      id = peerTable().add(stream, PeerKind::kStream);
      if (id == 0) {
        releaseStream();
        raisePending(kIOException, kCannotOpenFile);
      }
      stream = nullptr;
    }
    setLongWords(id, words);
  }

  // A stream that no result took (the call was cancelled) is closed.
  void completed() override { releaseStream(); }

  TextBuffer path;
  WCHAR mode = 0;
  FileStream* stream = nullptr;

 private:
  bool place() {
    if (mode == u'w') return stream->setLength(0) && stream->seek(0);
    if (mode == u'a') return stream->seek(stream->length());
    // A new stream starts at 0; a pipe or device could not seek there.
    return true;
  }

  void releaseStream() {
    if (stream == nullptr) return;
    stream->closeOnce();
    stream->dropRef();
    stream = nullptr;
  }
};

// (receiver, path, mode) -> long stream peer id, 0 after a failure.
uint32_t nativeOpenFileStream(uint32_t* args) {
  auto* handler = takeNativeCallHandler<FileOpenHandler>();
  handler->path.reset(0);
  appendJavaString(handler->path, args[1]);
  handler->mode = static_cast<WCHAR>(args[2]);
  handler->stream = nullptr;
  return handler->call();
}

// ---- File operation ----

enum FileOperation : int32_t {
  kLength = 3,
  kRename = 4,
  kMakeDirectory = 5,
  kRemove = 6,
  kNothing = 7,
  kWritable = 12,
  kCreateNew = 13,
  kHidden = 14,
  kReadAttributes = 15,
  kChangeAttributes = 16,
  kSupportedAttributes = 17,
  kReservedLink = 18,
};

class FileOperationHandler : public FileHandler<kFileOperationHandlerId> {
 public:
  void work() override { result = perform(); }

  void storeResult(uint32_t* words) override { setLongWords(result, words); }

  int32_t code = 0;
  int64_t value = 0;
  int64_t result = 0;
  TextBuffer secondPath;

 private:
  int64_t perform() {
    auto low = static_cast<int32_t>(value);
    auto high = static_cast<int32_t>(static_cast<uint64_t>(value) >> 32);
    switch (code) {
      case kLength: return named ? file.length() : -1;
      case kRename:
        return named && !secondPath.view().holdsNul() && file.renameTo(NativeFile(nullptr, secondPath.view())) ? 1 : 0;
      case kMakeDirectory: return named && file.makeDirectory() ? 1 : 0;
      case kRemove: return named && file.remove() ? 1 : 0;
      case kNothing: return 0;
      case kWritable: {
        int32_t bits = status();
        return (bits & NativeFile::kExists) && !(bits & NativeFile::kReadOnly) ? 1 : 0;
      }
      case kCreateNew: return named && file.canCreate() && file.createNew() ? 1 : 0;
      case kHidden: return (status() & NativeFile::kHidden) ? 1 : 0;
      case kReadAttributes: return named ? file.setAttributes(NativeFile::kReadAttributes, low, 0) : 0;
      case kChangeAttributes: return named ? file.setAttributes(NativeFile::kChangeAttributes, high, low) : 0;
      case kSupportedAttributes: return file.setAttributes(NativeFile::kSupportedAttributes, low, 0);
      // Links between files are not made on this platform.
      case kReservedLink: return 0;
      default: return value;
    }
  }
};

// (receiver, path, code, value (2 words), second path) -> long.
uint32_t nativeFileOperation(uint32_t* args) {
  auto* handler = takeNativeCallHandler<FileOperationHandler>();
  handler->takePath(args[1]);
  handler->code = static_cast<int32_t>(args[2]);
  handler->value = longArgument(args + 3);
  handler->result = handler->value;
  handler->secondPath.reset(0);
  appendJavaString(handler->secondPath, args[5]);
  return handler->call();
}

// ---- List ----

// The names of a directory's entries, joined by "|", appended to a text
// buffer object of the class library (a string builder).
class FileListHandler : public FileHandler<kFileListHandlerId> {
 public:
  void work() override {
    // The pattern goes to the system joined to the path.
    if (named && !names.view().holdsNul()) {
      file.list(names.view(), flags, entries);
    } else {
      entries.clear();
    }
    names.reset(0);
    for (int32_t i = 0; i < entries.count(); ++i) {
      if (i > 0) names.appendWide(u"|", 1);
      names.appendWide(entries[i].text(), entries[i].length - 1);
    }
  }

  void storeResult(uint32_t* words) override {
    CharArrayBuffer(target.handle).append(names.text(), names.length - 1);
    setIntWords(1, words);
  }

  void completed() override {
    entries.clear();
    target.clear();
  }

  // The pattern before the work, the joined names after it.
  TextBuffer names;
  int32_t flags = 0;
  GlobalRef target;
  FileList entries;
};

// (receiver, path, pattern, flags, target) -> int 1.
uint32_t nativeFileList(uint32_t* args) {
  // The names are appended to a string builder, never to an immutable
  // String or any other object with a char array in field 1.
  uint32_t* target = checkedObjectBody(args[4]);
  ClassRecord* builder = findClass(kAbstractStringBuilder, 0);
  if (target == nullptr || isArrayBody(target) || !isAssignableFrom(bodyClass(target), builder)) {
    raisePending(kIllegalArgumentException, kNotAStringBuilder);
    return 0;
  }
  auto* handler = takeNativeCallHandler<FileListHandler>();
  handler->takePath(args[1]);
  handler->names.reset(0);
  appendJavaString(handler->names, args[2]);
  handler->flags = static_cast<int32_t>(args[3]);
  handler->target.set(args[4]);
  return handler->call();
}

// ---- Query ----

enum FileQuery : int32_t {
  kRoots = 2,
  kProgramDirectory = 4,
  kTempDirectory = 5,
  kNoAnswer = 7,
  kReservedName = 15,
  kReservedNameB = 17,
  kAlwaysOne = 18,
  kReservedText = 19,
  kReservedCompare = 20,
  kReservedTransform = 21,
  kDriveRoots = 22,
  kDriveType = 23,
  kDiskInfo = 24,
  kCurrentDirectory = 25,
};

class FileQueryHandler : public FileHandler<kFileQueryHandlerId> {
 public:
  enum class Answer { kNone, kText, kInteger, kRoots };

  void work() override {
    answer = Answer::kNone;
    switch (code) {
      case kRoots:
      case kDriveRoots:
        text.reset(0);
        if (file.listRoots(text)) answer = Answer::kRoots;
        return;
      case kProgramDirectory: return answerText(programDirectoryText());
      case kTempDirectory: return answerText(tempDirectoryText());
      case kNoAnswer: return answerInteger(0);
      case kAlwaysOne: return answerInteger(1);
      // The compared paths go to an operation this platform does not have:
      // it answers 0 whether or not there was anything to compare.
      case kReservedCompare: return answerInteger(0);
      case kDriveType: return answerInteger(named ? file.driveType() : 0);
      case kDiskInfo:
        text.reset(0);
        return answerText(named && file.diskInfo(text));
      case kCurrentDirectory: return answerText(currentDirectoryText());
      // Names and transformations of reserved operations: none here.
      default: return;
    }
  }

  void storeResult(uint32_t* words) override {
    WrapperRef target(wrapper.handle);
    switch (answer) {
      case Answer::kText: target.setString(text.text(), text.length - 1); break;
      case Answer::kInteger: target.setInteger(integer, 'I'); break;
      case Answer::kRoots: target.setObject(rootsArray()); break;
      case Answer::kNone: break;
    }
    setIntWords(0, words);
  }

  void completed() override { wrapper.clear(); }

  // The inputs a query takes from the wrapper before it is cleared. False
  // after raising: the paths of query 20 must be two Strings.
  bool takeInputs(int32_t selector) {
    first.reset(0);
    second.reset(0);
    text.reset(0);
    WrapperRef source(wrapper.handle);
    uint32_t object = source.getObject();
    if (code == kReservedCompare && selector == 0 && objectTypeOf(object).isArray() &&
        !takeTwoPaths(object)) {
      return false;
    }
    if (code == kReservedTransform) appendJavaString(text, object);
    source.setInteger(0, 0);
    return true;
  }

  int32_t code = 0;
  GlobalRef wrapper;
  TextBuffer first;
  TextBuffer second;
  // The query's input or answer text.
  TextBuffer text;
  int32_t integer = 0;
  Answer answer = Answer::kNone;

 private:
  void answerText(bool found) { answer = found ? Answer::kText : Answer::kNone; }
  void answerInteger(int32_t value) {
    integer = value;
    answer = Answer::kInteger;
  }

  // The first two elements of the array, which must be Strings.
  bool takeTwoPaths(uint32_t array) {
    uint32_t* body = checkedObjectBody(array);
    if (arrayHeader(body)->typeCode != kTypeObject || arrayHeader(body)->length < 2) {
      raisePending(kIllegalArgumentException, kTwoPathsExpected);
      return false;
    }
    const uint32_t* paths = arrayElements<uint32_t>(body);
    for (int i = 0; i < 2; ++i) {
      if (paths[i] == 0) {
        raisePending(kNullPointerException, kNullPath);
        return false;
      }
      if (!isJavaString(paths[i])) {
        raisePending(kIllegalArgumentException, kTwoPathsExpected);
        return false;
      }
    }
    appendJavaString(first, paths[0]);
    appendJavaString(second, paths[1]);
    return true;
  }

  bool programDirectoryText() {
    text.reset(0);
    if (startSettings().programDirectory != nullptr) {
      text.appendString(startSettings().programDirectory);
      return true;
    }
    return systemHost != nullptr && getModulePathOrDirectory(systemHost->mainModule, text, true);
  }

  bool tempDirectoryText() {
    text.reset(0);
    for (const char* name : {"temp", "TEMP", "Temp"}) {
      if (const char* value = std::getenv(name)) {
        text.appendUtf8(value, -1);
        return true;
      }
    }
    return false;
  }

  // The directory only when it fits the buffer: a longer one is not read.
  bool currentDirectoryText() {
    WCHAR buffer[kCurrentDirectoryUnits];
    DWORD units = GetCurrentDirectoryW(kCurrentDirectoryUnits, buffer);
    if (units == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
      char narrow[kCurrentDirectoryUnits];
      units = GetCurrentDirectoryA(kCurrentDirectoryUnits, narrow);
      if (units == 0 || units >= kCurrentDirectoryUnits) return false;
      text.reset(0);
      text.appendUtf8(narrow, static_cast<int32_t>(units));
      return true;
    }
    if (units == 0 || units >= kCurrentDirectoryUnits) return false;
    text.reset(0);
    text.appendWide(buffer, static_cast<int32_t>(units));
    return true;
  }

  // A String[] of the roots in the text, split at "|"; 0 with an
  // exception pending when it cannot be made.
  uint32_t rootsArray() {
    WideView roots = text.view();
    int32_t count = roots.length > 0 ? 1 : 0;
    for (int32_t i = 0; i < roots.length; ++i) count += roots.text[i] == u'|' ? 1 : 0;
    ClassRecord* stringClass = heap().stringClass != nullptr ? heap().stringClass : findLoadedClass(classlib::kString);
    uint32_t array = newObjectArray(stringClass, count);
    if (array == 0 || !pushNativeRoot(array)) return 0;
    int32_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
      int32_t end = start;
      while (end < roots.length && roots.text[end] != u'|') ++end;
      uint32_t root = newString(end - start, nullptr, roots.text + start);
      if (root == 0) break;
      arrayElements<uint32_t>(objectBody(array))[i] = root;
      start = end + 1;
    }
    popNativeRoot();
    return exceptionPending() ? 0 : array;
  }
};

// (receiver, path, code, wrapper, unused int, selector) -> int 0; the
// answer is left in the wrapper. Without a wrapper there is nowhere to
// leave it, so nothing is asked.
uint32_t nativeFileQuery(uint32_t* args) {
  auto* handler = takeNativeCallHandler<FileQueryHandler>();
  handler->takePath(args[1]);
  handler->code = static_cast<int32_t>(args[2]);
  handler->wrapper.set(args[3]);
  if (!handler->takeInputs(static_cast<int32_t>(args[5]))) {
    handler->wrapper.clear();
    handler->recycle();
    return 0;
  }
  return handler->call();
}

// ---- Attributes ----

class FileAttributesHandler : public FileHandler<kFileAttributesHandlerId> {
 public:
  void work() override { bits = status() & (NativeFile::kExists | NativeFile::kDirectory); }
  void storeResult(uint32_t* words) override { setIntWords(bits, words); }

  int32_t bits = 0;
};

// (receiver, path) -> int: exists 1, directory 2.
uint32_t nativeFileAttributes(uint32_t* args) {
  auto* handler = takeNativeCallHandler<FileAttributesHandler>();
  handler->takePath(args[1]);
  return handler->call();
}

// ---- Modified time ----

// Gets or sets the last-write time. The time goes through the local date
// of the platform's file times both ways, so a set answers the time as the
// file keeps it.
class FileTimeHandler : public FileHandler<kFileTimeHandlerId> {
 public:
  void work() override {
    DateTime record{};
    millisToLocalDate(millis, record);
    FILETIME time{};
    if (!named || !file.modifiedTime(record, get) || !convertFileTime(record, time, DateDirection::fromRecord)) {
      return setError(kIOException.text, kModifiedTimeFailed);
    }
    uint64_t ticks = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    millis = static_cast<int64_t>(ticks / 10000) - initFileTimeEpoch();
  }

  void storeResult(uint32_t* words) override { setLongWords(millis, words); }

  int64_t millis = 0;
  bool get = true;
};

// (receiver, path, millis (2 words), get) -> long millis.
uint32_t nativeFileModifiedTime(uint32_t* args) {
  auto* handler = takeNativeCallHandler<FileTimeHandler>();
  handler->takePath(args[1]);
  handler->millis = longArgument(args + 2);
  handler->get = args[4] != 0;
  return handler->call();
}

// ---- Normalise path ----

// (receiver, path) -> the path as NativeFile keeps it (one trailing
// separator dropped); null for no String. Pure text work: runs inline.
uint32_t nativeNormalizePath(uint32_t* args) {
  WideView chars = javaStringView(args[1]);
  if (chars.text == nullptr) return 0;
  // Copied out before the new String may move the old one.
  NativeFile file(nullptr, chars);
  WideView path = file.path();
  return newString(path.length, nullptr, path.text);
}

constexpr NativeMethodEntry kRows[] = {
    {0xda9d46e4, nativeOpenFileStream, "(Ljava/lang/String;C)J", kInstanceNative},
    {0xfd8bef61, nativeFileOperation, "(Ljava/lang/String;IJLjava/lang/String;)J", kInstanceNative},
    {0xfd8b58f0, nativeFileList, "(Ljava/lang/String;Ljava/lang/String;ILjava/lang/Object;)I", kInstanceNative},
    {0xfd8b28e3, nativeFileQuery, "(Ljava/lang/String;ILjava/lang/Object;II)I", kInstanceNative},
    {0xfd8b398e, nativeFileAttributes, "(Ljava/lang/String;)I", kInstanceNative},
    {0xfd8bb313, nativeFileModifiedTime, "(Ljava/lang/String;JZ)J", kInstanceNative},
    {0xfd8bd45f, nativeNormalizePath, "(Ljava/lang/String;)Ljava/lang/String;", kInstanceNative},
};

}  // namespace

NativeRows fileNatives() { return kRows; }

}  // namespace ixo
