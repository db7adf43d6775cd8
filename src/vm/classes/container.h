// Containers: read-only images of named entries (packed classes, resources,
// the embedded command line of an application), found in files with the
// extension ".ixo" or among the module resources of type "IxoFile". Every
// opened image is registered in one table; a lookup by name searches the
// registered images in load order, each with a binary search.
//
// Image layout (big-endian):
//
//   0            4            magic: "IXO2" is format version 2, anything
//                             else version 1
//   4            4            N, the entry count
//   8            4 * (N + 1)  entry offsets from the image's start; entry i
//                             runs to offset i + 1
//   entry        2            L, the length of the name field
//   entry + 2    L            the name (UTF-8); trailing NULs are padding
//   entry + 2 + L             the data, up to the next entry
//
// Entries are sorted by name as unsigned bytes. Two entries are special:
// "_ClassPool_", the packed classes with their shared UTF pool, and
// "_UtfPool_", the UTF pool of an image without a class pool.
//
// An image comes from outside the program, so it is checked whole before it
// is registered: the offset table must fit, the offsets must rise and stay
// inside the image, every name must fit its entry and a class pool's fixed
// tables must fit the pool; images are below 2 GB, so every entry length
// is a positive 32-bit count. A damaged image is refused with the reason in
// the table's error slot. Lookups go through the bounds-checked reader of
// the same layout (win32/resource_directory.h).
//
// Registration runs under the VmLock, one image at a time. Lookups run
// under the VmLock or, through the container source, under the resource
// provider list's lock only; so registration and lookups share no lock, and
// the table is published through its count (see Containers).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/ref_object.h"
#include "platform/resource.h"
#include "platform/string.h"
#include "win32/types.h"

namespace ixo {

class ContainerSource;

// Bytes inside a registered image, which keeps them alive.
struct ImageBytes {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

// One registered image.
struct ContainerImage {
  // The entry of that name (the name field without its trailing NULs),
  // data null when there is none. When found and utfPool is given, it
  // receives the image's UTF pool.
  ImageBytes find(ByteView name, ImageBytes* utfPool) const;

  // Keeps the bytes alive for the life of the process: the mapped file or
  // the module resource.
  RefObject* owner = nullptr;
  const uint8_t* image = nullptr;
  uint32_t size = 0;
  uint32_t entryCount = 0;
  // The "_UtfPool_" entry of an image without a class pool; empty otherwise.
  ImageBytes utfPool;
  int32_t version = 1;
};

// The registered images and the class pool in force.
class Containers {
 public:
  static constexpr int32_t kCapacity = 75;

  // Container sources made by openContainer go to this provider list.
  explicit Containers(ResourceProviders& providers) : providers_(providers) {}
  // Releases the owners (the process-wide table is never destroyed).
  ~Containers();
  Containers(const Containers&) = delete;
  Containers& operator=(const Containers&) = delete;

  // Checks and registers the image, taking over the caller's reference to
  // the owner. Null, with the reason in error, for a damaged image or a
  // full table; the caller then keeps its reference.
  ContainerImage* registerImage(const uint8_t* image, int64_t size, RefObject* owner);
  // The entry in the first registered image that has it (see
  // ContainerImage::find).
  ImageBytes find(ByteView name, ImageBytes* utfPool) const;

  // The first "IxoFile" resource of that name in the module, registered
  // with the resource as owner (or, with a class pool, as an arena copy as
  // mapContainerFile makes one).
  ContainerImage* loadContainerResource(WideView fileName, HMODULE module);
  // Maps the file and registers it; on success appends the path to
  // pathOut when given.
  ContainerImage* openContainerFile(WideView path, TextBuffer* pathOut);
  // directory + "/" (unless it ends in a separator) + file name, then
  // openContainerFile.
  ContainerImage* openContainerInDirectory(WideView fileName, WideView directory, TextBuffer* pathOut);
  // Looks for the container: the name as a path; the file name (the name
  // after its last '\') among the resources of the host's resource module
  // and then its main module; in the directory of the main module's file
  // and of the resource module's file; in the program directory. When none
  // is found and report is set, tells the user ("File Not Found", with the
  // reason when a damaged image was refused on the way). The first call
  // adds the container source to the provider list.
  ContainerImage* openContainer(WideView name, bool report, TextBuffer* pathOut);

  int32_t count() const { return count_.load(std::memory_order_acquire); }
  const ContainerImage& image(int32_t index) const { return images_[index]; }

  // The version of the image registered last; -1 before the first.
  int32_t containerVersion = -1;
  // The class pool of the first image registered with one, and the places
  // in it that the packed classes are reached through: the class slots,
  // the class names with their chain links, the bucket heads and the global
  // UTF pool. All null before such an image. Only one class pool is ever in
  // force: the packed classes keep pointers into it and its class slots are
  // copied once, so the pool of a later image (an application and a core
  // container both with pools, or a user-interface container) is ignored
  // with a warning on standard output; the image itself is registered.
  ImageBytes classPool;
  const uint8_t* classPoolBase = nullptr;
  const uint8_t* packedClassTable = nullptr;
  const uint8_t* packedClassChains = nullptr;
  const uint8_t* packedClassBuckets = nullptr;
  const uint8_t* globalUtfPool = nullptr;
  // Why the last refused image was refused.
  ErrorText error;

 private:
  // Reads the class pool's header and sets the pool places, unless a pool
  // is already in force (then it warns and keeps that one); false when its
  // fixed tables do not fit the entry.
  bool adoptClassPool(ImageBytes pool);

  ResourceProviders& providers_;
  ContainerSource* source_ = nullptr;
  ContainerImage images_[kCapacity];
  // The images below the count are complete and never change again: a
  // record is written in full before the count that covers it is stored
  // (release), and a lookup reads the count (acquire) before any record, so
  // it sees whole records without the VmLock. The class pool places and the
  // container version are read under the VmLock only.
  std::atomic<int32_t> count_ = 0;
};

// The containers of the process, over resourceProviders(); built on first
// use, never freed.
Containers& containers();

// Maps a container file for the life of the process. The one place that
// decides where container images live in memory: an image with a class
// pool gets a private, writable copy in the class arena (its packed records
// are used in place, named by MetaRefs and may be written, while the file
// is never written); any other image stays a read-only mapping of the file.
// The owner (the caller's reference) keeps a mapping alive; it is null for
// an arena copy, which lives as long as the arena. False with the reason in
// error (the caller's reference).
bool mapContainerFile(WideView path, const uint8_t*& image, int64_t& size, RefObject*& owner, IoError*& error);

// Serves container entries as resources.
class ContainerSource : public ResourceProvider {
 public:
  explicit ContainerSource(const Containers& table) : table_(table) {}

  // Looks the name up as modified UTF-8.
  ResourceEntry* find(WideView name, WideView type) override;
  ResourceEntry* open(ByteView name) override;

 private:
  const Containers& table_;
};

// An entry of a registered image.
class ContainerEntry : public ResourceEntry {
 public:
  explicit ContainerEntry(ImageBytes bytes) : bytes_(bytes) {}

  int32_t size() override { return static_cast<int32_t>(bytes_.length); }
  // The image's own bytes: not owned, the caller must not free them.
  const uint8_t* bytes(int32_t& length, bool& owned) override;
  // A memory stream over the bytes, which it does not own.
  Stream* openStream() override;

 private:
  ImageBytes bytes_;
};

}  // namespace ixo
