/*
 * Supplies class-file and resource bytes that are not in a container. ClassSources builds the
 * class path once, on the first lookup that needs it. Each ';'-separated entry becomes a ZipSource
 * when the path opens as a zip, else a DirectorySource. The system archive and the resource
 * archives then join the shared provider list. findClassBytes asks the containers first, then the
 * providers, and accepts only bytes that begin with the class-file magic. Zip entries read under
 * the zip lock and keep their source alive through references; directory entries open their file
 * on demand.
 */
#include "vm/classes/class_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/file_stream.h"
#include "platform/host.h"
#include "vm/base/class_library.h"
#include "vm/base/start_settings.h"

namespace ixo {

namespace {

constexpr uint32_t kClassFileMagic = 0xCAFEBABE;
constexpr WCHAR kSystemArchiveName[] = u"ixo-classes.zip";
constexpr WCHAR kResourceArchiveName[] = u"ixo-resources.zip";
constexpr WCHAR kArchiveResourceType[] = u"ZIPFILE";

// Null when no host is set, so findFirstResource is then passed a null module.
HMODULE mainModule() { return systemHost == nullptr ? nullptr : systemHost->mainModule; }
// Null when the program runs from its main module.
HMODULE resourceModule() { return systemHost == nullptr ? nullptr : systemHost->resourceModule; }

// The first resource of that name in the main module, else in the
// resource module; the caller owns the result.
ResourceData* findProgramResource(WideView name) {
  // The main module is searched first, so its copy wins over the resource module's.
  ResourceData* found = findFirstResource(name, kArchiveResourceType, mainModule());
  if (found == nullptr && resourceModule() != nullptr) {
    found = findFirstResource(name, kArchiveResourceType, resourceModule());
  }
  return found;
}

bool startsWithClassMagic(const uint8_t* bytes, int32_t length) {
  if (length < 4) return false;
  // Big-endian: bytes[0] becomes the most significant byte.
  uint32_t magic = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  return magic == kClassFileMagic;
}

}  // namespace

// ZipSource

ZipSource::~ZipSource() {
  // The stream is closed before the archive that reads through it is deleted.
  archive->stream->closeOnce();
  delete archive;
}

// The type argument is ignored; zip lookups go by name alone.
ResourceEntry* ZipSource::find(WideView name, WideView) {
  ZipEntry* entry = archive->findEntry(name);
  // Each hit is a new entry object with its own references, which the caller drops.
  return entry == nullptr ? nullptr : new ZipResourceEntry(this, entry);
}

ResourceEntry* ZipSource::open(ByteView name) {
  ZipEntry* entry = archive->findEntry(name);
  return entry == nullptr ? nullptr : new ZipResourceEntry(this, entry);
}

// ZipResourceEntry

ZipResourceEntry::ZipResourceEntry(ZipSource* source, ZipEntry* entry) : source_(source), entry_(entry) {
  // These references keep the archive and entry alive as long as the entry; the destructor drops
  // them in reverse order.
  source_->addRef();
  entry_->addRef();
}

ZipResourceEntry::~ZipResourceEntry() {
  entry_->dropRef();
  source_->dropRef();
}

const uint8_t* ZipResourceEntry::bytes(int32_t& length, bool& owned) {
  ByteBuffer buffer;
  {
    // The lock covers only the read into the local buffer; detaching touches no shared state.
    EventLockGuard guard(zipLock());
    if (!source_->archive->readEntry(entry_, buffer)) return nullptr;
  }
  int32_t count = 0;
  // The block leaves the buffer, and owned = true tells the caller to free it with std::free.
  auto* block = static_cast<uint8_t*>(buffer.detach(&count, true));
  if (block == nullptr) return nullptr;
  length = count;
  owned = true;
  return block;
}

Stream* ZipResourceEntry::openStream() { return source_->archive->openEntryStream(entry_); }

// DirectorySource

ResourceEntry* DirectorySource::find(WideView name, WideView) {
  // A name holding a NUL names no file: the system would find the one
  // named by the part before it.
  if (name.holdsNul() || (directory_->status(name) & NativeFile::kFile) == 0) return nullptr;
  NativeFile* file = directory_->child(directory_, name);
  return file == nullptr ? nullptr : new DirectoryFileEntry(file);
}

ResourceEntry* DirectorySource::open(ByteView name) {
  WideText wide(name.text, name.length);
  return find(WideView(wide.chars(), wide.length(), true), WideView());
}

// DirectoryFileEntry

int32_t DirectoryFileEntry::size() {
  // Lengths above the int32 range are clamped, e.g. a 3 GB file reports 2147483647.
  return static_cast<int32_t>(std::min<int64_t>(file_->length(), INT32_MAX));
}

SeekableStream* DirectoryFileEntry::openSeekable() {
  IoError* error = nullptr;
  FileStream* stream = file_->openForRead(error);
  // The error is only released; a failed open returns null.
  dropRefOf(error);
  return stream;
}

// ClassSources

void ClassSources::buildClassPath() {
  if (built_) return;
  // Set before the work, so a lookup reached during the build returns at once.
  built_ = true;
  TextBuffer classPath;
  // With programDirectory "/app" and user path "lib.jar" the result is
  // "/app/classes;/app;./;lib.jar".
  if (startSettings().programDirectory != nullptr) {
    classPath.appendString(startSettings().programDirectory);
    classPath.appendWide(u"/classes;", -1);
    classPath.appendString(startSettings().programDirectory);
    classPath.appendWide(u";", 1);
  }
  classPath.appendWide(u"./", 2);
  if (startSettings().userClassPath != nullptr) {
    classPath.appendWide(u";", 1);
    classPath.appendString(startSettings().userClassPath);
  }
  // The old user path is already copied into classPath, so it can be released before being
  // replaced.
  dropRefOf(startSettings().userClassPath);
  startSettings().userClassPath = classPath.toString();
  startSettings().vmFlags |= kVmFlagsClassPathBuilt;
  addClassPathEntries(classPath.view());
  addSystemArchive();
  RefVector resources;
  getResources(kResourceArchiveName, kArchiveResourceType, mainModule(), resources);
  if (resourceModule() != nullptr) {
    getResources(kResourceArchiveName, kArchiveResourceType, resourceModule(), resources);
  }
  addResourceArchives(resources, false);
}

void ClassSources::addClassPathEntries(WideView classPath) {
  int32_t start = 0;
  // i runs to length inclusive so the last entry, which has no ';', is flushed; with "a;;b" the
  // empty middle entry fails i > start and is skipped.
  for (int32_t i = 0; i <= classPath.length; ++i) {
    if (i < classPath.length && classPath.text[i] != u';') continue;
    if (i > start) {
      WideView entry = classPath.subView(start, i);
      entries_.add(new String(entry.text, entry.length));
      auto* path = new NativeFile(nullptr, entry);
      // On success tryPathAsZip has already added the ZipSource, so the path is only released.
      if (tryPathAsZip(*path, false) == nullptr) {
        // Also for a path that does not exist: its lookups find nothing.
        providers_.add(new DirectorySource(path), false);
      } else {
        path->dropRef();
      }
    }
    start = i + 1;
  }
}

void ClassSources::addSystemArchive() {
  // Makes openZipFromStream record whichever archive opens now as systemArchive.
  openingSystemArchive_ = true;
  NativeFile* beside = systemHost == nullptr ? nullptr : systemHost->findProgramFile(kSystemArchiveName);
  if (beside != nullptr) {
    // Found beside the program: it is the system archive even when it
    // turns out not to be a readable zip.
    tryPathAsZip(*beside, true);
    beside->dropRef();
  } else {
    // The current directory's archive, else the one embedded in a module.
    NativeFile current(nullptr, kSystemArchiveName);
    // A current-directory archive is appended behind the class path (atFront false), while one
    // beside the program or embedded goes to the front.
    if (tryPathAsZip(current, false) == nullptr) {
      if (ResourceData* embedded = findProgramResource(kSystemArchiveName)) {
        RefVector resources;
        resources.add(embedded);
        addResourceArchives(resources, true);
      }
    }
  }
  openingSystemArchive_ = false;
}

void ClassSources::addResourceArchives(RefVector& resources, bool atFront) {
  for (int32_t i = 0; i < resources.length; ++i) {
    SeekableStream* stream = static_cast<ResourceData*>(resources.items()[i])->openStream();
    if (stream != nullptr) openZipFromStream(stream, atFront);
  }
}

ZipSource* ClassSources::openZipFromStream(SeekableStream* stream, bool atFront) {
  auto* archive = new ZipArchive(stream);
  // The caller's reference is released here; from now on the stream is reached through the
  // archive.
  stream->dropRef();
  if (archive->readDirectory() < 0) {
    stream->closeOnce();
    delete archive;
    return nullptr;
  }
  if (openingSystemArchive_) systemArchive = archive;
  auto* source = new ZipSource(archive);
  providers_.add(source, atFront);
  return source;
}

ZipSource* ClassSources::tryPathAsZip(NativeFile& path, bool atFront) {
  // Both bits are required, so directories and missing paths give null without opening anything.
  if ((path.status() & (NativeFile::kExists | NativeFile::kFile)) != (NativeFile::kExists | NativeFile::kFile)) {
    return nullptr;
  }
  IoError* error = nullptr;
  FileStream* stream = path.openForRead(error);
  dropRefOf(error);
  return stream == nullptr ? nullptr : openZipFromStream(stream, atFront);
}

ClassBytes ClassSources::findClassBytes(ByteView name, ImageBytes* utfPool) {
  ByteTextBuffer fileName;
  fileName.append(name.text, name.length);
  // "java/lang/String" is looked up as "java/lang/String.class".
  fileName.append(".class", 6);
  ImageBytes inContainer = containers_.find(fileName.view(), utfPool);
  if (inContainer.data != nullptr) {
    return ClassBytes{inContainer.data, static_cast<int32_t>(inContainer.length), false};
  }
  buildClassPath();
  WideText wideName(fileName.text(), fileName.length - 1);
  ResourceEntry* entry = providers_.find(WideView(wideName.chars(), wideName.length(), true));
  if (entry == nullptr) return ClassBytes{};
  ClassBytes found;
  found.data = entry->bytes(found.length, found.owned);
  // The entry is dropped once its bytes are taken; an owned block outlives it.
  entry->dropRef();
  // A failed read returns its null data as is; bytes without the magic are freed when owned and
  // reported as not found.
  if (found.data == nullptr || startsWithClassMagic(found.data, found.length)) return found;
  if (found.owned) std::free(const_cast<uint8_t*>(found.data));
  return ClassBytes{};
}

bool ClassSources::loadUiContainer(ByteView className) {
  const ByteView& prefix = classlib::kUiPackagePrefix;
  // The prefix is tested first, so classes outside the package never use up the single attempt.
  if (className.length < prefix.length || std::memcmp(className.text, prefix.text, prefix.length) != 0) return false;
  if (uiContainerTried_) return false;
  // Set before opening, so a failed open is not retried.
  uiContainerTried_ = true;
  WideView name = containers_.containerVersion == 1 ? u"ixo-ui.ixo" : u"ixo2-ui.ixo";
  return containers_.openContainer(name, false, nullptr) != nullptr;
}

ClassSources& classSources() {
  // Created on the first call and never deleted, so it stays usable during static destruction.
  static ClassSources* sources = new ClassSources(containers(), resourceProviders());
  return *sources;
}

}  // namespace ixo
