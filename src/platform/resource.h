// Module resources, appended data and libraries.
//
// An application can ship inside the executable in two ways: as resources
// of a module, and as blocks of data appended to the executable's file
// after it was built (by a tool outside the system). getResources finds a
// resource by type and name in both places, module resources first, and
// hands each match out as a ResourceData whose bytes stay valid for the
// life of the process.
//
// Appended blocks, found walking backwards from the end of the file (all
// numbers big-endian):
//
//   0             4      L, the block's length from this word to the end
//                        of the closing one; 8 < L < 2^31
//   4             0-3    padding, so the payload starts at a file offset
//                        that is a multiple of 4
//   4 + padding          payload: a resource directory in the container
//                        layout (win32/resource_directory.h), or nothing
//                        (a block of 9 to 11 bytes with no entries)
//   L - 4         4      L again
//
// The last block ends at the end of the file and each earlier block ends
// where the next one starts. The walk stops at the first block whose
// framing does not hold; the blocks before it stay usable.
//
// The module also keeps the process-wide list of resource providers that
// the class sources register, the default operations of the entries those
// providers hand out, and loads library files.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/lock.h"
#include "platform/memory_region.h"
#include "platform/ref_object.h"
#include "platform/stream.h"
#include "platform/string.h"
#include "win32/module_resources.h"
#include "win32/types.h"

namespace ixo {

// Named resource contents. The bytes are not owned by the object: they stay
// valid for the life of the process (module resources while the module is
// loaded), so the object is a cheap view.
class ResourceData : public RefObject {
 public:
  virtual int32_t size() = 0;
  // Nothing to undo in either kind of resource.
  virtual void unlock() {}
  // The first byte, or null.
  virtual const uint8_t* data() = 0;
  // A new stream (the caller's) over the bytes at position 0; null when
  // there are no bytes.
  virtual SeekableStream* openStream();
};

// A resource of a module.
class Win32Resource : public ResourceData {
 public:
  Win32Resource(HMODULE module, HRSRC resource);
  int32_t size() override { return size_; }
  // Asks the module on every call; its resource memory stays valid while
  // the module is loaded.
  const uint8_t* data() override;

  HMODULE module;
  HRSRC resource;

 private:
  int32_t size_;
};

// An entry of an appended block.
class AppendedResource : public ResourceData {
 public:
  AppendedResource(const uint8_t* bytes, int32_t size) : size_(size), bytes_(bytes) {}
  int32_t size() override { return size_; }
  const uint8_t* data() override { return bytes_; }

 private:
  int32_t size_;
  const uint8_t* bytes_;
};

// The blocks of data appended to a file, loaded once into memory regions
// that are never freed, so resources and streams made from them never
// dangle.
class AppendedPayloads {
 public:
  struct Block {
    // The payload's first byte, in the region; length bytes follow. An
    // empty payload has neither bytes nor a region: region is null exactly
    // when length is 0.
    const uint8_t* payload;
    uint32_t length;
    MemoryRegion* region;
    Block* next;
  };

  // Over the executable's own file.
  AppendedPayloads() = default;
  // Over another file (tests).
  explicit AppendedPayloads(WideView file);
  // Frees the blocks (the process-wide list is never destroyed).
  ~AppendedPayloads();
  AppendedPayloads(const AppendedPayloads&) = delete;
  AppendedPayloads& operator=(const AppendedPayloads&) = delete;

  // Walks the file once, loading each block from the end backwards; later
  // calls answer at once. True when at least one block was loaded.
  bool loadAll();
  // Steps backwards over the block that ends at `end` (the file's length
  // when end is negative, on the first call, which opens the file): its
  // start, payload length, and the file positioned at the payload. False,
  // with the file closed, when the framing does not hold.
  bool readPrevious(int64_t end, int64_t& start, int64_t& payloadLength);
  // The block's entry "TYPE/NAME" (the name alone without a type), 'a'-'z'
  // upper-cased; null when it has none. The caller owns the result.
  AppendedResource* find(const Block& block, WideView name, WideView type);

  const Block* first() const { return first_; }
  // 0 not tried yet, 1 at least one block loaded, -1 tried and none loaded.
  int32_t state() const { return state_; }

 private:
  void closeFile();
  void append(Block* block);

  String* file_ = nullptr;
  SeekableStream* stream_ = nullptr;
  Block* first_ = nullptr;
  Block* last_ = nullptr;
  int32_t state_ = 0;
};

// The blocks appended to the executable; built on first use, never freed.
AppendedPayloads& appendedPayloads();

// An entry that a resource provider hands out.
class ResourceEntry : public RefObject {
 public:
  virtual int32_t size() = 0;
  // Copies up to n bytes of the entry into the buffer (from bytes());
  // answers the count, or -1 when the entry has no bytes.
  virtual int32_t readInto(void* buffer, int32_t n);
  // The entry's bytes and their count: memory the entry keeps (owned
  // false) or a heap block the caller frees with std::free (owned true).
  // Null when they cannot be had.
  virtual const uint8_t* bytes(int32_t& length, bool& owned) = 0;
  virtual SeekableStream* openSeekable() { return nullptr; }
  virtual Stream* openStream() = 0;
};

// An entry whose bytes are read through its own stream (a file of a class
// directory).
class StreamResourceEntry : public ResourceEntry {
 public:
  // Reads up to n bytes from a fresh stream; -1 when none opens.
  int32_t readInto(void* buffer, int32_t n) override;
  // Reads the whole stream into a heap block (owned); null when no stream
  // opens or a read fails.
  const uint8_t* bytes(int32_t& length, bool& owned) override;
};

// A source of resources by name: a class archive, a class directory, the
// containers.
class ResourceProvider : public RefObject {
 public:
  // The entry of that name (the type is not used by every provider), or
  // null. The caller owns the result.
  virtual ResourceEntry* find(WideView name, WideView type) = 0;
  // The same for a name in modified UTF-8.
  virtual ResourceEntry* open(ByteView name) = 0;
};

// An ordered list of resource providers, guarded by its own lock, which is
// held for the whole of each operation, the providers' own find calls
// included. Providers are never removed.
class ResourceProviders {
 public:
  ResourceProviders() = default;
  // Releases the providers (the process-wide list is never destroyed).
  ~ResourceProviders();
  ResourceProviders(const ResourceProviders&) = delete;
  ResourceProviders& operator=(const ResourceProviders&) = delete;

  // Takes over the caller's reference; at the head when atFront is set,
  // else at the tail.
  void add(ResourceProvider* provider, bool atFront);
  // Asks each provider in list order for the name (with an empty type);
  // the first entry found wins. The caller owns the result.
  ResourceEntry* find(WideView name);

 private:
  struct Node {
    ResourceProvider* provider;
    Node* next;
  };

  EventLock lock_;
  Node* first_ = nullptr;
  Node* last_ = nullptr;
};

// The providers of the process, with the resource-provider list lock; built
// on first use, never freed.
ResourceProviders& resourceProviders();

// Appends the path of the module's file (260 units at most). False for a
// null module or when the path cannot be had.
bool getModulePath(HMODULE module, TextBuffer& out);
// Appends to out every resource of that name and type (a null text passes
// null): the module's own first, then the entry of each appended block,
// the block nearest the end of the file first. Answers the number appended;
// each is one reference that out holds.
int32_t getResources(WideView name, WideView type, HMODULE module, RefVector& out);
// The first resource that getResources finds, or null; the caller owns it.
ResourceData* findFirstResource(WideView name, WideView type, HMODULE module);
// Lets the stand-in's icon extraction find the executable's icons among
// its appended resources too (getResources of type "ICON").
void installIconResourceReader();

// A loaded library. Its destruction does not unload it.
class NativeLibrary : public RefObject {
 public:
  explicit NativeLibrary(HMODULE module) : module(module) {}
  // The address of an exported symbol, or null.
  virtual void* findSymbol(WideView name);
  // Unloads the library.
  virtual bool free();

  HMODULE module;
};

// Loads the library file (the name taken as a path); null with out error
// set to the system's text for the failure. A name holding a NUL loads
// nothing (ERROR_INVALID_NAME's text).
NativeLibrary* loadLibraryFile(WideView name, IoError*& error);
// Appends the name (count units, negative: NUL-terminated; null or 0:
// nothing) and then ".dll".
void appendDllSuffix(TextBuffer& out, const WCHAR* name, int32_t count);

}  // namespace ixo
