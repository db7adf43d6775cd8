// Class sources: where the bytes of class files and other resources come
// from when they are not in a container. The class path (zip and jar
// archives and directories) is built once; each of its entries becomes a
// resource provider in the process-wide provider list, together with the
// system class archive "ixo-classes.zip" and the resource archives
// "ixo-resources.zip" that the program's modules may carry.
//
// Provider order after a normal start, first searched first:
//   1. "ixo-classes.zip" when it was found beside the program, or else,
//      when the current directory has none either, among the program's
//      module resources;
//   2. the jar of option "jar" and the container source, in the order in
//      which the command line reached them;
//   3. the class-path entries: the program directory's "/classes", the
//      program directory, "./" and the user's class path;
//   4. "ixo-classes.zip" when it was found in the current directory and not
//      beside the program;
//   5. every "ixo-resources.zip" resource.
// The jar and the container source are added by the launcher and the
// containers as they are opened; the rest is added by buildClassPath.
//
// Building and lookups run under the VmLock; reading a whole zip entry also
// holds the zip lock, because all archives share one inflater and buffer.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/native_file.h"
#include "platform/resource.h"
#include "platform/stream.h"
#include "platform/string.h"
#include "platform/zip.h"
#include "vm/classes/container.h"

namespace ixo {

// The vmFlags bit set once the class path is built.
constexpr uint32_t kVmFlagsClassPathBuilt = 0x1;

// The bytes of a class file.
struct ClassBytes {
  const uint8_t* data = nullptr;
  int32_t length = 0;
  // A heap block that the class loader takes over (and frees with
  // std::free); false for bytes inside a container image.
  bool owned = false;
};

// A zip or jar archive as a resource provider.
class ZipSource : public ResourceProvider {
 public:
  // Takes over the archive, whose directory has been read.
  explicit ZipSource(ZipArchive* archive) : archive(archive) {}
  // Closes the archive's stream and frees the archive.
  ~ZipSource() override;

  ResourceEntry* find(WideView name, WideView type) override;
  ResourceEntry* open(ByteView name) override;

  ZipArchive* archive;
};

// An entry of a ZipSource.
class ZipResourceEntry : public ResourceEntry {
 public:
  // Holds a reference to the source (which keeps the archive) and to the
  // entry.
  ZipResourceEntry(ZipSource* source, ZipEntry* entry);
  ~ZipResourceEntry() override;

  int32_t size() override { return static_cast<int32_t>(entry_->uncompressedSize); }
  // The uncompressed entry in a new heap block (owned), read under the zip
  // lock; null when the read fails.
  const uint8_t* bytes(int32_t& length, bool& owned) override;
  // The entry's bytes in the archive's stream, inflated when deflated.
  // Null, with the reason in the archive's error, for another method
  // ("Unknown Compression Method") or an unreadable local header ("Could
  // not get start of entry.").
  Stream* openStream() override;

 private:
  ZipSource* source_;
  ZipEntry* entry_;
};

// A directory of the class path as a resource provider.
class DirectorySource : public ResourceProvider {
 public:
  // Takes over the caller's reference.
  explicit DirectorySource(NativeFile* directory) : directory_(directory) {}
  ~DirectorySource() override { directory_->dropRef(); }

  // An entry for the file of that name below the directory; null when it
  // is not an existing file.
  ResourceEntry* find(WideView name, WideView type) override;
  ResourceEntry* open(ByteView name) override;

 private:
  NativeFile* directory_;
};

// A file below a class-path directory.
class DirectoryFileEntry : public StreamResourceEntry {
 public:
  // Takes over the caller's reference.
  explicit DirectoryFileEntry(NativeFile* file) : file_(file) {}
  ~DirectoryFileEntry() override { file_->dropRef(); }

  // The file's length (capped at 2^31 - 1).
  int32_t size() override;
  // The file opened for reading at position 0.
  SeekableStream* openSeekable() override;
  Stream* openStream() override { return openSeekable(); }

 private:
  NativeFile* file_;
};

class ClassSources {
 public:
  // Providers go to that list; container lookups go to that table.
  ClassSources(Containers& containers, ResourceProviders& providers)
      : containers_(containers), providers_(providers) {}
  ClassSources(const ClassSources&) = delete;
  ClassSources& operator=(const ClassSources&) = delete;

  // Builds the class path and its providers once; later calls do nothing.
  // The complete class path replaces userClassPath (it is what
  // "java.class.path" shows), and vmFlags gets kVmFlagsClassPathBuilt.
  void buildClassPath();
  // The class file of the internal class name: name + ".class" in the
  // containers, then (the class path built first if need be) from the
  // providers in list order. A container hit stores the image's UTF pool
  // in utfPool when given; a provider hit leaves it as it is. A resource
  // that does not start with the class-file magic 0xCAFEBABE is no class.
  ClassBytes findClassBytes(ByteView name, ImageBytes* utfPool);
  // Reads the zip directory from the stream, taking over the caller's
  // reference; adds the archive as a provider (at the front when atFront)
  // and answers it (the list's reference), or closes and releases the
  // stream and answers null when the directory cannot be read.
  ZipSource* openZipFromStream(SeekableStream* stream, bool atFront);
  // openZipFromStream over the file when the path names an existing file;
  // null otherwise.
  ZipSource* tryPathAsZip(NativeFile& path, bool atFront);
  // For a class under "ixo/ui/", once per run: opens the user-interface
  // container ("ixo2-ui.ixo", "ixo-ui.ixo" after a version-1 container),
  // without reporting. True when it was loaded.
  bool loadUiContainer(ByteView className);

  bool classPathBuilt() const { return built_; }
  // The class-path entries in order (Strings).
  const RefVector& entries() const { return entries_; }
  // The archive of "ixo-classes.zip", null until found.
  ZipArchive* systemArchive = nullptr;

 private:
  void addClassPathEntries(WideView classPath);
  void addSystemArchive();
  // openZipFromStream of the data of each resource.
  void addResourceArchives(RefVector& resources, bool atFront);

  Containers& containers_;
  ResourceProviders& providers_;
  RefVector entries_;
  bool built_ = false;
  // Set while buildClassPath opens the system archive.
  bool openingSystemArchive_ = false;
  bool uiContainerTried_ = false;
};

// The class sources of the process, over containers() and
// resourceProviders(); built on first use, never freed.
ClassSources& classSources();

}  // namespace ixo
