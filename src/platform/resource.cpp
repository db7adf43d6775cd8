/*
 * Finds resources both among a module's own resources and in data blocks appended to the
 * executable's file, keeps the process-wide list of resource providers, and loads library files.
 * getResources asks FindResourceW first, then calls loadAll. loadAll walks the file backwards with
 * readPrevious, copies each framed payload into its own memory region and links it as a Block.
 * find then looks up the name and type in each block's directory. loadLibraryFile reports a loader
 * failure as an IoError that joins the system's text with the loader's own reason when there is
 * one.
 */
#include "platform/resource.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_stream.h"
#include "platform/native_file.h"
#include "win32/errors.h"
#include "win32/libraries.h"
#include "win32/load_failures.h"
#include "win32/process_env.h"
#include "win32/resource_directory.h"
#include "win32/gui/module_icons.h"

namespace ixo {

namespace {

// Rounds up to a multiple of 4: 5 and 8 both give 8, 9 gives 12.
int64_t align4(int64_t offset) { return (offset + 3) & ~int64_t{3}; }

// The most significant byte comes first: bytes 00 00 01 02 give 0x102, which is 258.
uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads the 4-byte big-endian word at the offset; false when fewer bytes
// can be had.
bool readWordAt(SeekableStream& stream, int64_t offset, uint32_t& word) {
  uint8_t bytes[4];
  if (!stream.seek(offset) || stream.readFully(bytes, 4) != 4) return false;
  word = bigEndian32(bytes);
  return true;
}

// Reads into the buffer until it is full or a read answers 0 or less; a
// short payload leaves the rest as it was (zero).
void readPayload(Stream& stream, uint8_t* buffer, uint32_t length) {
  uint32_t done = 0;
  while (done < length) {
    int32_t got = stream.read(buffer + done, static_cast<int32_t>(length - done));
    if (got <= 0) return;
    done += static_cast<uint32_t>(got);
  }
}

}  // namespace

// ResourceData

SeekableStream* ResourceData::openStream() {
  // A resource with no bytes gives no stream.
  const uint8_t* bytes = data();
  return bytes == nullptr ? nullptr : new MemoryStream(bytes, size());
}

Win32Resource::Win32Resource(HMODULE module, HRSRC resource)
    : module(module), resource(resource), size_(static_cast<int32_t>(SizeofResource(module, resource))) {}

const uint8_t* Win32Resource::data() {
  // Nothing is cached, so each call loads and locks the resource again.
  return static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
}

// AppendedPayloads

AppendedPayloads::AppendedPayloads(WideView file) : file_(new String(file.text, file.length)) {}

AppendedPayloads::~AppendedPayloads() {
  // The file is closed before the blocks are freed, then the list is released from first_ node by
  // node.
  closeFile();
  while (first_ != nullptr) {
    Block* next = first_->next;
    MemoryRegion::release(first_->region);
    delete first_;
    first_ = next;
  }
  dropRefOf(file_);
}

void AppendedPayloads::closeFile() {
  if (stream_ == nullptr) return;
  stream_->closeOnce();
  stream_->dropRef();
  stream_ = nullptr;
}

bool AppendedPayloads::readPrevious(int64_t end, int64_t& start, int64_t& payloadLength) {
  // Only a call made with no open stream opens the file, and it then replaces end with the file's
  // length whatever was passed.
  if (stream_ == nullptr) {
    TextBuffer path;
    if (file_ != nullptr) {
      path.appendString(file_);
    } else if (!getModulePath(GetModuleHandleW(nullptr), path)) {
      return false;
    }
    IoError* error = nullptr;
    stream_ = openFileStream(path.view(), "r", error);
    // The open error is dropped, so a file that cannot be opened answers false just like a bad
    // frame.
    dropRefOf(error);
    if (stream_ == nullptr) return false;
    end = stream_->length();
  }
  uint32_t length = 0;
  uint32_t opening = 0;
  // The block fits in the file before `end` and starts with its length too.
  bool framed = end >= 8 && readWordAt(*stream_, end - 4, length) && (length & 0x80000000u) == 0 && length > 8 &&
                length <= end && readWordAt(*stream_, end - length, opening) && opening == length;
  // Example: end 100 with a trailing word of 20 gives start 80, and the word at 80 must also be
  // 20. The high-bit test rejects lengths of 2^31 and more, and length > 8 leaves room for both
  // words.
  if (framed) {
    start = end - length;
    // Start 80 gives payload align4(84) = 84 and payloadLength 100 - 84 - 4 = 12. Start 81 gives
    // payload 88 and payloadLength 8.
    int64_t payload = align4(start + 4);
    payloadLength = end - payload - 4;
    // A block of 9 or 10 bytes can be too short for its own padding.
    framed = payloadLength >= 0 && stream_->seek(payload);
  }
  // Every failure drops the stream, so the file is not held once the walk ends.
  if (!framed) closeFile();
  return framed;
}

bool AppendedPayloads::loadAll() {
  // state_ is set to -1 before the walk, so a walk that loads nothing is not repeated. Any loaded
  // block turns it to 1.
  if (state_ != 0) return state_ == 1;
  state_ = -1;
  int64_t end = -1;
  int64_t start = 0;
  int64_t payloadLength = 0;
  // end starts at -1 so the first step uses the file's length. Each block's start becomes the next
  // end, so blocks are linked nearest the end of the file first.
  while (readPrevious(end, start, payloadLength)) {
    auto length = static_cast<uint32_t>(payloadLength);
    // An empty payload is a block like any other; it only needs no memory.
    MemoryRegion* region = length == 0 ? nullptr : MemoryRegion::reserve(length, 0);
    // A failure to get memory ends the walk. Blocks already loaded stay, and so does state_.
    if (length > 0 && (region == nullptr || region->setCommitted(length) < length)) {
      MemoryRegion::release(region);
      closeFile();
      break;
    }
    uint8_t* payload = region != nullptr ? reinterpret_cast<uint8_t*>(region->base) : nullptr;
    // With length 0 the payload pointer is null, but the loop reads nothing.
    readPayload(*stream_, payload, length);
    append(new Block{payload, length, region, nullptr});
    end = start;
    state_ = 1;
  }
  return state_ == 1;
}

void AppendedPayloads::append(Block* block) {
  // Keeps the Block rule that region is null exactly when length is 0.
  assert((block->region == nullptr) == (block->length == 0));
  if (last_ == nullptr) {
    first_ = block;
  } else {
    last_->next = block;
  }
  last_ = block;
}

AppendedResource* AppendedPayloads::find(const Block& block, WideView name, WideView type) {
  WideText nameText(name);
  WideText typeText(type);
  std::string key = win32::resourceKey(nameText.chars(), typeText.chars());
  win32::DirectoryEntry entry;
  // The entry's bytes point into the block's payload, so the resource shares a region that is
  // never freed.
  if (!win32::findDirectoryEntry(block.payload, block.length, key, entry)) return nullptr;
  return new AppendedResource(entry.data, static_cast<int32_t>(entry.size));
}

AppendedPayloads& appendedPayloads() {
  // Allocated once on first use and never deleted, so no destructor runs for it.
  static AppendedPayloads* payloads = new AppendedPayloads;
  return *payloads;
}

// ResourceEntry

int32_t ResourceEntry::readInto(void* buffer, int32_t n) {
  int32_t length = 0;
  bool owned = false;
  const uint8_t* bytes = this->bytes(length, owned);
  if (bytes == nullptr) return -1;
  // Clamps the count: a negative n gives 0, and n = 10 with length 4 gives 4.
  int32_t count = std::max(0, std::min(n, length));
  if (count > 0) std::memcpy(buffer, bytes, static_cast<size_t>(count));
  // Only the copy is kept, so an owned block is freed here.
  if (owned) std::free(const_cast<uint8_t*>(bytes));
  return count;
}

int32_t StreamResourceEntry::readInto(void* buffer, int32_t n) {
  Stream* stream = openStream();
  if (stream == nullptr) return -1;
  int32_t count = stream->readFully(buffer, n);
  stream->closeOnce();
  stream->dropRef();
  return count;
}

const uint8_t* StreamResourceEntry::bytes(int32_t& length, bool& owned) {
  Stream* stream = openStream();
  if (stream == nullptr) return nullptr;
  // The entry's size is used as the read step; a size of 0 or less falls back to 4096.
  int32_t step = size();
  ByteBuffer buffer;
  int32_t count = stream->readToEnd(buffer, step < 1 ? 4096 : step);
  stream->closeOnce();
  stream->dropRef();
  if (count < 0) return nullptr;
  int32_t detached = 0;
  auto* bytes = static_cast<uint8_t*>(buffer.detach(&detached, true));
  if (bytes == nullptr) return nullptr;
  // The length is readToEnd's count.
  length = count;
  owned = true;
  return bytes;
}

// ResourceProviders

ResourceProviders::~ResourceProviders() {
  while (first_ != nullptr) {
    Node* next = first_->next;
    // Each node holds the one reference that add took over.
    first_->provider->dropRef();
    delete first_;
    first_ = next;
  }
}

void ResourceProviders::add(ResourceProvider* provider, bool atFront) {
  EventLockGuard guard(lock_);
  Node* node = new Node{provider, nullptr};
  if (atFront) {
    node->next = first_;
    first_ = node;
    // When the list was empty the new head is also the tail, so a later tail add links after it.
    if (last_ == nullptr) last_ = node;
  } else {
    if (last_ == nullptr) {
      first_ = node;
    } else {
      last_->next = node;
    }
    last_ = node;
  }
}

ResourceEntry* ResourceProviders::find(WideView name) {
  EventLockGuard guard(lock_);
  for (Node* node = first_; node != nullptr; node = node->next) {
    ResourceEntry* entry = node->provider->find(name, WideView(u"", 0, true));
    if (entry != nullptr) return entry;
  }
  return nullptr;
}

ResourceProviders& resourceProviders() {
  static ResourceProviders* providers = new ResourceProviders;
  return *providers;
}

// Module resources

bool getModulePath(HMODULE module, TextBuffer& out) {
  constexpr DWORD pathUnits = 260;
  if (module == nullptr) return false;
  WCHAR path[pathUnits + 1];
  // The buffer has room for one more unit than is asked for; the answer counts units without the
  // terminating NUL.
  DWORD length = GetModuleFileNameW(module, path, pathUnits);
  if (length != 0) {
    out.appendWide(path, static_cast<int32_t>(length));
    return true;
  }
  // Falls back to the ANSI call only when the wide call is not implemented; any other failure
  // answers false.
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  char narrow[pathUnits + 1];
  length = GetModuleFileNameA(module, narrow, pathUnits);
  if (length == 0) return false;
  // 8-bit text: each byte is one unit.
  for (DWORD i = 0; i < length; ++i) {
    WCHAR unit = static_cast<unsigned char>(narrow[i]);
    out.appendWide(&unit, 1);
  }
  return true;
}

int32_t getResources(WideView name, WideView type, HMODULE module, RefVector& out) {
  int32_t count = 0;
  auto collect = [&](ResourceData* found) {
    // When out cannot take the item its reference is dropped, and count counts only the items
    // added.
    if (out.add(found)) {
      ++count;
    } else {
      found->dropRef();
    }
  };
  WideText nameText(name);
  WideText typeText(type);
  HRSRC resource = FindResourceW(module, nameText.chars(), typeText.chars());
  if (resource != nullptr) collect(new Win32Resource(module, resource));
  AppendedPayloads& payloads = appendedPayloads();
  // Appended blocks are searched only when loadAll loaded at least one.
  if (payloads.loadAll()) {
    for (const AppendedPayloads::Block* block = payloads.first(); block != nullptr; block = block->next) {
      if (AppendedResource* found = payloads.find(*block, name, type)) collect(found);
    }
  }
  return count;
}

ResourceData* findFirstResource(WideView name, WideView type, HMODULE module) {
  RefVector found;
  if (getResources(name, type, module, found) == 0) return nullptr;
  // The module's own resource comes first when there is one. The caller gets a reference of its
  // own, apart from the one the list holds.
  ResourceData* first = static_cast<ResourceData*>(found.items()[0]);
  first->addRef();
  return first;
}

namespace {

// Resource bytes stay valid for the life of the process, so the found
// object can go at once.
bool executableIconResource(LPCWSTR name, const uint8_t** data, uint32_t* size) {
  ResourceData* found = findFirstResource(WideView(name), WideView(u"ICON"), nullptr);
  if (found == nullptr) return false;
  *data = found->data();
  *size = static_cast<uint32_t>(found->size());
  found->dropRef();
  return *data != nullptr;
}

}  // namespace

void installIconResourceReader() { win32::setIconResourceReader(executableIconResource); }

// Libraries

void* NativeLibrary::findSymbol(WideView name) {
  // GetProcAddress takes a narrow name, so the name is converted to UTF-8.
  Utf8Text symbol(name.text, name.length);
  return reinterpret_cast<void*>(GetProcAddress(module, symbol.bytes()));
}

bool NativeLibrary::free() { return FreeLibrary(module) != FALSE; }

NativeLibrary* loadLibraryFile(WideView name, IoError*& error) {
  error = nullptr;
  // The loader would load the file named by the part before the NUL.
  if (name.holdsNul()) {
    error = new IoError(systemErrorText(ERROR_INVALID_NAME, nullptr, 0));
    return nullptr;
  }
  // Taken as a path: a trailing separator goes.
  NativeFile file(nullptr, name);
  TextBuffer path;
  WideView filePath = file.path();
  path.appendWide(filePath.text, filePath.length);
  // Forward slashes become backslashes before the path goes to the loader.
  path.replaceChar(u'/', u'\\');
  HMODULE module = LoadLibraryW(path.text());
  if (module != nullptr) return new NativeLibrary(module);
  // The error code is read right after the failed load, before later calls can change it.
  DWORD code = GetLastError();
  std::string reason = win32::lastLibraryLoadFailure();
  TextBuffer fallback;
  fallback.appendUtf8("Unknown error code: ", -1);
  fallback.appendNumber(static_cast<int64_t>(code));
  // Without a system text, the fallback "Unknown error code: N" is used. Its length less one
  // leaves out the terminating unit.
  String* text = systemErrorText(code, fallback.text(), fallback.length - 1);
  if (!reason.empty()) {
    // The loader's own words say which symbol, class or library is wrong.
    TextBuffer full;
    full.appendString(text);
    full.appendUtf8(" (", 2);
    full.appendUtf8(reason.data(), static_cast<int32_t>(reason.size()));
    full.appendUtf8(")", 1);
    text->dropRef();
    text = new String(full.text(), full.length - 1);
  }
  error = new IoError(text);
  return nullptr;
}

void appendDllSuffix(TextBuffer& out, const WCHAR* name, int32_t count) {
  out.appendWide(name, count);
  // Four units, which is ".dll" without a terminator.
  out.appendWide(u".dll", 4);
}

}  // namespace ixo
