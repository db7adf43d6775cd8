/*
 * Decides what a standard Java runtime would need in order to take over, and publishes it as
 * system properties. runHybridCheck drives the steps in order: a registry opt-out, a marker entry
 * in the system archive, the runtime's launcher from findJavaRuntime, and the program module's
 * path and time. writeHybridJar then keeps a jar whose time matches the module, or else copies the
 * archive's bytes to a new ".tmp" file, and appendHybridClasses comes last. Files are created only
 * with CREATE_NEW and exclusive sharing, and the archive is read under the zip lock.
 */
#include "vm/start/hybrid_check.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/file_stream.h"
#include "platform/host.h"
#include "platform/registry_key.h"
#include "vm/classes/class_source.h"
#include "vm/start/system_properties.h"
#include "win32/files.h"
#include "win32/local_time.h"

namespace ixo {

namespace {

constexpr int32_t kStatusExists = 1;
// The size of the one block that every read of the archive reuses.
constexpr int32_t kCopyBlockBytes = 100000;

void setProperty(const WCHAR* key, WideView value) { setSystemProperty(WideView(key), value.text, value.length); }

// Every `from` of the text becomes `to`.
void replaceSeparators(TextBuffer& text, WCHAR from, WCHAR to) {
  // The text is edited in place; its length does not change, since one unit replaces one.
  WCHAR* units = text.text();
  for (int32_t i = 0; i < text.view().length; ++i) {
    if (units[i] == from) units[i] = to;
  }
}

// A date-time record in milliseconds since 1970 (local fields read as local
// time); -1 when it cannot be converted.
int64_t recordMillis(DateTime record) {
  FILETIME time;
  if (!convertFileTime(record, time, DateDirection::fromRecord)) return -1;
  // FILETIME counts 100-nanosecond ticks, so dividing by 10000 gives milliseconds (25000 ticks
  // become 2 ms) before initFileTimeEpoch's value is subtracted.
  int64_t ticks = (int64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return ticks / 10000 - initFileTimeEpoch();
}

// Creates the file new for writing, never through a link or over a file
// already there; null when it cannot.
FileStream* createNewFile(WideView path) {
  TextBuffer name;
  name.appendWide(path.text, path.length);
  // CREATE_NEW fails when anything already has the name, and share mode 0 keeps other openers out
  // while the file is open.
  HANDLE handle = CreateFileW(name.view().text, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  IoError* error = nullptr;
  // Only the stream is wanted, so the error's reference is dropped; a failed wrap closes the
  // handle here.
  FileStream* stream = wrapFileHandle(handle, "rw", error);
  dropRefOf(error);
  if (stream == nullptr) CloseHandle(handle);
  return stream;
}

void closeAndRelease(FileStream* stream) {
  stream->closeOnce();
  stream->dropRef();
}

// Copies the archive's whole stream into the file; false on any failure.
bool copyArchive(ZipArchive& archive, FileStream& copy) {
  SeekableStream* source = archive.stream;
  // The seek and every read happen under zipLock, which is held until the copy returns.
  EventLockGuard guard(zipLock());
  // Rewinds so that the whole archive is copied, whatever position earlier reads left.
  if (!source->seek(0)) return false;
  ByteBuffer block;
  auto* bytes = static_cast<uint8_t*>(block.reserve(kCopyBlockBytes));
  if (bytes == nullptr) return false;
  for (;;) {
    int32_t got = source->read(bytes, kCopyBlockBytes);
    if (got < 0) return true;
    if (got == 0 || !copy.write(bytes, got)) return false;
  }
}

}  // namespace

void appendHybridClasses(ZipArchive& archive, TextBuffer& out) {
  // The names are gathered first: a lookup moves the entry it finds to the
  // front of its bucket, which would upset a walk under way.
  std::vector<String*> names;
  std::unique_ptr<ZipEntryIterator> entries(archive.iterateEntries());
  if (entries == nullptr) return;
  while (entries->hasMore()) names.push_back(entries->next()->name);
  ByteTextBuffer counterpart;
  bool first = true;
  for (String* entryName : names) {
    ByteView name(entryName->eightBitBytes(), entryName->byteCount(), false);
    // Names that start with "java/" and are longer than it are left out.
    if (name.length > 5 && std::strncmp(name.text, "java/", 5) == 0) continue;
    counterpart.reset(0);
    counterpart.append("_J_/", 4);
    counterpart.append(name.text, name.length);
    // For example, "ixo/Main.class" is left out when "_J_/ixo/Main.class" exists in the archive.
    if (archive.findEntry(counterpart.view()) != nullptr) continue;
    // The '|' goes before every appended name but the first; skipped names are not counted.
    if (!first) out.appendWide(u"|", 1);
    WideView wide = entryName->wideView();
    out.appendWide(wide.text, wide.length);
    first = false;
  }
}

namespace {

// The program module's path and date-time, and "this.hybrid.me".
bool programModule(TextBuffer& path, DateTime& time) {
  if (systemHost == nullptr) return false;
  // The resource module, when the host has one, is preferred to the main module.
  HMODULE module = systemHost->resourceModule != nullptr ? systemHost->resourceModule : systemHost->mainModule;
  if (!getModulePathOrDirectory(module, path, false)) return false;
  // This is published before the time is read, so it stays even if later steps stop.
  setProperty(u"this.hybrid.me", path.view());
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The current local time remains when the module's modified time cannot be read, since
  // modifiedTime's answer is not checked.
  convertDate(time, now, DateDirection::toRecord);
  NativeFile file(nullptr, path.view());
  file.modifiedTime(time, true);
  return true;
}

}  // namespace

bool findJavaRuntime(TextBuffer& out) {
  const WideView key(u"SOFTWARE\\JavaSoft\\Java Runtime Environment");
  TextBuffer version;
  // CurrentVersion names the subkey, so "1.8" leads to "...\Java Runtime Environment\1.8", whose
  // JavaHome gives the install directory.
  if (!getRegistryString(key, WideView(u"CurrentVersion"), version)) return false;
  TextBuffer versionKey;
  versionKey.appendWide(key.text, key.length);
  versionKey.appendWide(u"\\", 1);
  versionKey.appendWide(version.view().text, version.view().length);
  TextBuffer home;
  if (!getRegistryString(versionKey.view(), WideView(u"JavaHome"), home)) return false;
  home.appendWide(u"\\bin", -1);
  NativeFile bin(nullptr, home.view());
  // Executables have no suffix here: after each Windows name, its name
  // without ".exe".
  for (const WCHAR* name : {u"javaw.exe", u"javaw", u"java.exe", u"java"}) {
    // The first existing name wins, so the windowed launcher is preferred to the console one.
    if ((bin.status(WideView(name)) & kStatusExists) == 0) continue;
    NativeFile(&bin, WideView(name)).fullPath(out);
    // For example, "C:\jre\bin\javaw.exe" is published as "C:/jre/bin/javaw.exe".
    replaceSeparators(out, u'\\', u'/');
    return true;
  }
  return false;
}

bool writeHybridJar(ZipArchive& archive, const DateTime& programTime, NativeFile& jar, bool& built) {
  // Cleared first, so every failure answers with the flag false.
  built = false;
  if ((jar.status() & kStatusExists) != 0) {
    DateTime jarTime{};
    // A match to the millisecond keeps the existing jar and writes nothing; otherwise the old jar
    // must be removed, and truly gone, before going on.
    if (jar.modifiedTime(jarTime, true) && recordMillis(jarTime) == recordMillis(programTime)) return true;
    if (!jar.remove() || (jar.status() & kStatusExists) != 0) return false;
  }
  // The directory must be writable: a probe created new and removed.
  FileStream* probe = createNewFile(jar.path());
  if (probe == nullptr) return false;
  closeAndRelease(probe);
  // Only the probe's creation matters; the result of its removal is not checked, and the jar path
  // is not written to after this.
  jar.remove();
  TextBuffer copyPath;
  jar.fullPath(copyPath);
  // For example, "/opt/ixo.jar" is copied to "/opt/ixo.jar.tmp".
  copyPath.appendWide(u".tmp", -1);
  NativeFile copyFile(nullptr, copyPath.view());
  // A leftover copy is removed first, since CREATE_NEW would fail on it.
  if ((copyFile.status() & kStatusExists) != 0 && !copyFile.remove()) return false;
  FileStream* copy = createNewFile(copyPath.view());
  if (copy == nullptr) return false;
  bool copied = copyArchive(archive, *copy);
  closeAndRelease(copy);
  // The flag is set only when every block was written.
  built = copied;
  return copied;
}

void runHybridCheck() {
  ZipArchive* archive = classSources().systemArchive;
  if (archive == nullptr) return;
  int32_t ignore = 0;
  // A nonzero "IgnoreJava" value turns the whole check off; a missing value does not.
  if (getRegistryDword(WideView(u"SOFTWARE\\Hobrank\\IxoVM"), WideView(u"IgnoreJava"), ignore) && ignore != 0) return;
  // The archive must hold "_J_/Ixo.class"; without it nothing is published.
  if (archive->findEntry(ByteView("_J_/Ixo.class")) == nullptr) return;
  TextBuffer runtime;
  if (!findJavaRuntime(runtime)) return;
  setProperty(u"this.hybrid.java", runtime.view());
  TextBuffer program;
  DateTime programTime{};
  if (!programModule(program, programTime)) return;
  // The jar's path is the module's path with ".jar" added, so "/opt/ixo" gives "/opt/ixo.jar".
  program.appendWide(u".jar", -1);
  NativeFile jar(nullptr, program.view());
  bool built = false;
  if (!writeHybridJar(*archive, programTime, jar, built)) return;
  TextBuffer jarPath;
  jar.fullPath(jarPath);
  setProperty(u"this.hybrid.jar", jarPath.view());
  // Left unset, rather than set to "false", when an existing jar was kept.
  if (built) setProperty(u"this.hybrid.build", WideView(u"true"));
  TextBuffer classes;
  // The class list is built last, only after the jar step succeeded.
  appendHybridClasses(*archive, classes);
  setProperty(u"this.hybrid.classes", classes.view());
}

}  // namespace ixo
