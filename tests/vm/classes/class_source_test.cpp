/*
 * Tests how the VM finds class bytes. They cover building the class path from the launcher's
 * program directory and user class path, and reading classes and other entries from zip archives
 * and directories in class-path order. They also check where registered containers, the system
 * archive, resource archives and the UI container fall relative to that path. Each test uses a
 * fixture that points the process-wide launcher settings, current directory and host at a scratch
 * tree, and rebuilds the provider list, container table and class sources on demand. Archives are
 * built with buildZip and containers with directoryImage. Lookups return a class's text after its
 * four magic bytes, so each expectation names where the class came from.
 */
#include "vm/classes/class_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../../platform/zip_writer.h"
#include "../../win32/directory_image.h"
#include "../../win32/scratch_directory.h"
#include "platform/file_stream.h"
#include "platform/host.h"
#include "vm/start/launcher.h"
#include "win32/libraries.h"
#include "win32/module_resources.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

using ziptest::buildZip;
using ziptest::ZipFileEntry;

// Puts the four class-file magic bytes in front of a marker string; find strips them again, so
// classFile("zip A") comes back from a lookup as "zip A".
std::string classFile(const std::string& origin) { return "\xCA\xFE\xBA\xBE" + origin; }

// Creates the parent directories first, so a nested path such as dir/pkg/C.class is written in one
// call.
void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // any lookup reads the file.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Turns a missing String into "<null>" so it can be compared with an expected text.
std::string utf8(String* text) { return text == nullptr ? "<null>" : text->utf8Bytes(); }

// The process-wide state the class path is built from, saved and restored:
// the launcher's settings, the current directory and the host, whose main
// module is a copy of the probe library in a directory of the test's own,
// so "beside the program" is a place the test controls.
class ClassSourceTest : public ::testing::Test {
 protected:
  // Saves the launcher's program directory, user class path, flags and the host, then clears the
  // settings so each test builds its class path only from what it sets.
  void SetUp() override {
    savedProgramDirectory_ = startSettings().programDirectory;
    savedUserClassPath_ = startSettings().userClassPath;
    savedVmFlags_ = startSettings().vmFlags;
    savedHost_ = systemHost;
    startSettings().programDirectory = nullptr;
    startSettings().userClassPath = nullptr;
    startSettings().vmFlags = 0;
    // getcwd with a null buffer allocates one, which is copied and then freed here.
    char* cwd = getcwd(nullptr, 0);
    savedDirectory_ = cwd;
    std::free(cwd);
    std::filesystem::create_directories(scratch.path("work"));
    // Running in the scratch work directory makes the "./" class-path entry and the
    // current-directory archive refer to files the test writes.
    ASSERT_EQ(chdir(scratch.path("work").c_str()), 0);
    std::filesystem::create_directories(scratch.path("program"));
    // The copy's directory becomes the program's directory as seen through the host's main module.
    std::filesystem::copy_file(std::string(IXO_BUILD_DIR) + "/library_probe.dll", scratch.path("program/probe.dll"));
    module_ = LoadLibraryW(scratch.wide("program/probe.dll").c_str());
    ASSERT_NE(module_, nullptr);
    host_ = new SystemHost;
    host_->mainModule = module_;
    systemHost = host_;
  }
  // The sources are destroyed before the table and the table before the providers, since each was
  // built on a reference to the next.
  void TearDown() override {
    sources_.reset();
    table_.reset();
    providers_.reset();
    // The saved host goes back before ours is deleted, so the global never points at freed memory.
    systemHost = savedHost_;
    delete host_;
    if (module_ != nullptr) {
      // Resources are detached before the module is freed, while resources_ still holds the bytes
      // they point to.
      win32::setModuleResources(module_, nullptr, 0);
      FreeLibrary(module_);
    }
    ASSERT_EQ(chdir(savedDirectory_.c_str()), 0);
    // Drops the references the test may have stored in the settings before the saved ones are put
    // back.
    dropRefOf(startSettings().programDirectory);
    dropRefOf(startSettings().userClassPath);
    startSettings().programDirectory = savedProgramDirectory_;
    startSettings().userClassPath = savedUserClassPath_;
    startSettings().vmFlags = savedVmFlags_;
  }

  // A fresh provider list, container table and class sources.
  ClassSources& fresh() {
    // Sources and table go first because they keep references into the provider list that emplace
    // is about to replace.
    sources_.reset();
    table_.reset();
    providers_.emplace();
    table_.emplace(*providers_);
    sources_.emplace(*table_, *providers_);
    return *sources_;
  }
  // Builds the objects on first use, so a test that only changes settings gets sources made from
  // them.
  ClassSources& sources() { return sources_ ? *sources_ : fresh(); }
  Containers& table() { return *table_; }

  // The class file's bytes after its magic, "<none>" when it is not found.
  std::string find(const char* name, bool* owned = nullptr, ImageBytes* utfPool = nullptr) {
    // A null data pointer is how findClassBytes reports a miss; utfPool is passed on so a test can
    // see whether it was filled.
    ClassBytes found = sources().findClassBytes(ByteView(name), utfPool);
    if (found.data == nullptr) return "<none>";
    std::string bytes(reinterpret_cast<const char*>(found.data), static_cast<size_t>(found.length));
    // owned is written only on a hit, so a caller's starting value survives a miss.
    if (owned != nullptr) *owned = found.owned;
    // Owned bytes are a heap copy released with std::free; unowned ones are not freed.
    if (found.owned) std::free(const_cast<uint8_t*>(found.data));
    return bytes.substr(4);
  }
  void setUserClassPath(const std::string& text) {
    // The old class path's reference is dropped before the setting is replaced.
    dropRefOf(startSettings().userClassPath);
    startSettings().userClassPath = new String(text.c_str(), -1, true);
  }
  // Serves the image as the main module's resources until the test ends.
  void setResources(const std::string& image) {
    // The copy in resources_ keeps the bytes alive while the module serves them.
    resources_ = image;
    win32::setModuleResources(module_, reinterpret_cast<const uint8_t*>(resources_.data()),
                              static_cast<uint32_t>(resources_.size()));
  }

  ScratchDirectory scratch;

 private:
  // Held in optionals so fresh() can destroy and rebuild them in dependency order.
  std::optional<ResourceProviders> providers_;
  std::optional<Containers> table_;
  std::optional<ClassSources> sources_;
  std::string resources_;
  HMODULE module_ = nullptr;
  SystemHost* host_ = nullptr;
  SystemHost* savedHost_ = nullptr;
  String* savedProgramDirectory_ = nullptr;
  String* savedUserClassPath_ = nullptr;
  uint32_t savedVmFlags_ = 0;
  std::string savedDirectory_;
};

TEST_F(ClassSourceTest, TheClassPathIsComposedOnceFromTheProgramDirectoryAndTheUserClassPath) {
  const struct {
    const char* programDirectory;
    const char* userClassPath;
    const char* classPath;
    std::vector<std::string> entries;
  } cases[] = {
      {nullptr, nullptr, "./", {"./"}},
      {"D", "a.zip;b", "D/classes;D;./;a.zip;b", {"D/classes", "D", "./", "a.zip", "b"}},
      {nullptr, ";;x;", "./;;;x;", {"./", "x"}},
  };
  // With program directory D and user path "a.zip;b", the text becomes "D/classes;D;./;a.zip;b".
  // With ";;x;", the text keeps the empty segments as "./;;;x;" while the entries skip them,
  // leaving "./" and "x".
  for (const auto& c : cases) {
    dropRefOf(startSettings().programDirectory);
    startSettings().programDirectory = c.programDirectory == nullptr ? nullptr : new String(c.programDirectory, -1);
    dropRefOf(startSettings().userClassPath);
    startSettings().userClassPath = c.userClassPath == nullptr ? nullptr : new String(c.userClassPath, -1);
    // Flags start at zero so the check below sees exactly the built flag.
    startSettings().vmFlags = 0;
    ClassSources& built = fresh();
    EXPECT_FALSE(built.classPathBuilt());
    built.buildClassPath();
    EXPECT_TRUE(built.classPathBuilt());
    // Building writes the composed text back into the user class path setting.
    EXPECT_EQ(utf8(startSettings().userClassPath), c.classPath);
    EXPECT_EQ(startSettings().vmFlags, kVmFlagsClassPathBuilt);
    std::vector<std::string> entries;
    for (int32_t i = 0; i < built.entries().length; ++i) {
      entries.push_back(utf8(static_cast<String*>(built.entries().items()[i])));
    }
    EXPECT_EQ(entries, c.entries);
    // A second build must leave both the text and the entry count unchanged.
    built.buildClassPath();
    EXPECT_EQ(utf8(startSettings().userClassPath), c.classPath);
    EXPECT_EQ(built.entries().length, static_cast<int32_t>(c.entries.size()));
  }
}

// lib.zip comes before dir, so its A hides the directory's; its B is stored rather than deflated,
// and Text lacks the magic.
TEST_F(ClassSourceTest, ClassesComeFromArchivesAndDirectoriesInClassPathOrder) {
  ziptest::writeFile(scratch.path("lib.zip"), buildZip({{"A.class", classFile("zip A")},
                                                        {"B.class", classFile("zip B"), 0},
                                                        {"Text.class", "plain text"}}));
  writeFile(scratch.path("dir/A.class"), classFile("dir A"));
  writeFile(scratch.path("dir/pkg/C.class"), classFile("dir C"));
  writeFile(scratch.path("dir/Short.class"), "\xCA\xFE");
  std::filesystem::create_directories(scratch.path("dir/Folder.class"));
  setUserClassPath(scratch.path("lib.zip") + ";" + scratch.path("dir"));
  bool owned = false;
  // Archive hits and directory hits both hand back owned copies.
  EXPECT_EQ(find("A", &owned), "zip A");
  EXPECT_TRUE(owned);
  EXPECT_EQ(find("B"), "zip B");
  // A slash-separated class name resolves to a subdirectory of the class-path directory.
  EXPECT_EQ(find("pkg/C", &owned), "dir C");
  EXPECT_TRUE(owned);
  // Not class files: no magic, too short for one, a directory, nothing.
  EXPECT_EQ(find("Text"), "<none>");
  EXPECT_EQ(find("Short"), "<none>");
  EXPECT_EQ(find("Folder"), "<none>");
  EXPECT_EQ(find("Missing"), "<none>");
}

// Consumes one reference to the stream: it reads everything, closes the stream and drops the
// reference, returning "<null>" when no stream was opened.
std::string readAll(Stream* stream) {
  if (stream == nullptr) return "<null>";
  ByteBuffer buffer;
  stream->readToEnd(buffer, 5);
  stream->closeOnce();
  stream->dropRef();
  return std::string(reinterpret_cast<const char*>(buffer.bytes()), static_cast<size_t>(buffer.length));
}

std::string errorText(const ErrorText& error) {
  if (error.record == nullptr || error.record->message == nullptr) return "<none>";
  return utf8(error.record->message);
}

TEST_F(ClassSourceTest, ArchiveEntriesReadWholeAndAsStreams) {
  // Method 12 is a compression method the reader rejects, and a local header offset of 1 makes the
  // entry's start unreadable; both are still found by name, so only reading them fails.
  ZipFileEntry odd{"odd.txt", "odd method", 12};
  ZipFileEntry moved{"moved.txt", "moved", 0};
  moved.localHeaderOffset = 1;
  ziptest::writeFile(scratch.path("lib.zip"),
                     buildZip({{"deflated.txt", "deflated text"}, {"stored.txt", "stored text", 0}, odd, moved}));
  NativeFile path(nullptr, scratch.wide("lib.zip").c_str());
  // A non-null result means the file was opened and read as an archive.
  ZipSource* zip = sources().tryPathAsZip(path, false);
  ASSERT_NE(zip, nullptr);
  for (const char* name : {"deflated.txt", "stored.txt"}) {
    // Picks the expected text by the name's first letter: d for deflated, s for stored.
    std::string expected = name[0] == 'd' ? "deflated text" : "stored text";
    ResourceEntry* entry = zip->open(ByteView(name));
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->size(), static_cast<int32_t>(expected.size()));
    // Each entry is read twice, as a stream and whole, and both reads must give the same text.
    EXPECT_EQ(readAll(entry->openStream()), expected);
    int32_t length = 0;
    bool owned = false;
    const uint8_t* bytes = entry->bytes(length, owned);
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(owned);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)), expected);
    std::free(const_cast<uint8_t*>(bytes));
    entry->dropRef();
  }
  const struct {
    const char16_t* name;
    const char* error;
  } failures[] = {{u"odd.txt", "Unknown Compression Method"}, {u"moved.txt", "Could not get start of entry."}};
  for (const auto& failure : failures) {
    ResourceEntry* entry = zip->find(failure.name, WideView());
    ASSERT_NE(entry, nullptr);
    // Opening fails, and the reason is left on the archive's error record rather than on the
    // entry.
    EXPECT_EQ(entry->openStream(), nullptr);
    EXPECT_EQ(errorText(zip->archive->error), failure.error);
    int32_t length = 0;
    bool owned = false;
    EXPECT_EQ(entry->bytes(length, owned), nullptr);
    entry->dropRef();
  }
  EXPECT_EQ(zip->find(u"absent.txt", WideView()), nullptr);
}

TEST_F(ClassSourceTest, DirectoryFilesReadWholeAndAsStreams) {
  writeFile(scratch.path("dir/sub/deep.txt"), "deep text");
  // The source resolves names relative to this native path.
  DirectorySource directory(new NativeFile(nullptr, scratch.wide("dir").c_str()));
  ResourceEntry* entry = directory.open(ByteView("sub/deep.txt"));
  ASSERT_NE(entry, nullptr);
  // 9 is the length of "deep text".
  EXPECT_EQ(entry->size(), 9);
  EXPECT_EQ(readAll(entry->openStream()), "deep text");
  EXPECT_EQ(readAll(entry->openSeekable()), "deep text");
  // The fifth byte stays zero, so the four bytes read form a terminated string.
  char head[5] = {};
  EXPECT_EQ(entry->readInto(head, 4), 4);
  EXPECT_STREQ(head, "deep");
  entry->dropRef();
  // A directory is not a file entry.
  EXPECT_EQ(directory.find(u"sub", WideView()), nullptr);
  EXPECT_EQ(directory.find(u"sub/none.txt", WideView()), nullptr);
  // The part before a NUL names a file, the whole name none (modified
  // UTF-8 writes the NUL as C0 80).
  EXPECT_EQ(directory.find(WideView(u"sub/deep.txt\0x", 14, true), WideView()), nullptr);
  EXPECT_EQ(directory.open(ByteView("sub/deep.txt\xC0\x80x", 15, false)), nullptr);
  // A class-path directory that does not exist finds nothing.
  DirectorySource missing(new NativeFile(nullptr, scratch.wide("nowhere").c_str()));
  EXPECT_EQ(missing.find(u"sub/deep.txt", WideView()), nullptr);
}

TEST_F(ClassSourceTest, WhatIsNoZipIsClosedAndRefused) {
  writeFile(scratch.path("text.zip"), "no archive here");
  IoError* error = nullptr;
  FileStream* stream = openFileStream(scratch.wide("text.zip").c_str(), "r", error);
  ASSERT_NE(stream, nullptr);
  // An extra reference keeps the stream alive after openZipFromStream is done with it, so isClosed
  // can still be asked.
  stream->addRef();
  EXPECT_EQ(sources().openZipFromStream(stream, false), nullptr);
  // A refused stream is left closed.
  EXPECT_TRUE(stream->isClosed());
  stream->dropRef();
  // A directory and a missing file are also refused when given by path.
  NativeFile folder(nullptr, scratch.wide("work").c_str());
  EXPECT_EQ(sources().tryPathAsZip(folder, false), nullptr);
  NativeFile missing(nullptr, scratch.wide("none.zip").c_str());
  EXPECT_EQ(sources().tryPathAsZip(missing, false), nullptr);
}

TEST_F(ClassSourceTest, AContainerClassComesFirstWithItsUtfPool) {
  // Registering this image makes its A found ahead of the class-path directory's, together with
  // its _UtfPool_ entry.
  std::string image = directoryImage({{"A.class", classFile("container A")}, {"_UtfPool_", "pool"}});
  writeFile(scratch.path("dir/A.class"), classFile("dir A"));
  writeFile(scratch.path("dir/B.class"), classFile("dir B"));
  setUserClassPath(scratch.path("dir"));
  ClassSources& built = fresh();
  ASSERT_NE(table().registerImage(reinterpret_cast<const uint8_t*>(image.data()),
                                  static_cast<int64_t>(image.size()), nullptr),
            nullptr);
  // owned starts true and the pool empty, so the checks show what the container hit set.
  bool owned = true;
  ImageBytes pool;
  EXPECT_EQ(find("A", &owned, &pool), "container A");
  EXPECT_FALSE(owned);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pool.data), pool.length), "pool");
  // A container hit does not need the class path.
  EXPECT_FALSE(built.classPathBuilt());
  // A class-path hit must leave the caller's pool alone, so a marker pool goes in and must come
  // out unchanged.
  ImageBytes untouched{reinterpret_cast<const uint8_t*>("kept"), 4};
  EXPECT_EQ(find("B", &owned, &untouched), "dir B");
  EXPECT_TRUE(owned);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(untouched.data), untouched.length), "kept");
  EXPECT_TRUE(built.classPathBuilt());
}

// Where "ixo-classes.zip" may be: beside the program (a zip, or a file that
// is none), embedded as a resource, in the current directory. Each holds
// A.class, and so does a class-path directory.
TEST_F(ClassSourceTest, TheSystemArchiveIsPlacedByWhereItWasFound) {
  enum Beside { noFile, validZip, notAZip };
  const struct {
    Beside beside;
    bool embedded;
    bool current;
    const char* found;   // where A.class comes from
    const char* system;  // the system archive's A.class, or "<none>"
  } cases[] = {
      {noFile, false, false, "dir", "<none>"},
      {noFile, false, true, "dir", "current"},
      {validZip, false, true, "beside", "beside"},
      {noFile, true, false, "embedded", "embedded"},
      // The current directory's archive comes before the embedded one; it
      // is searched after the class path.
      {noFile, true, true, "dir", "current"},
      {validZip, true, false, "beside", "beside"},
      // Found beside the program, the file is the one chosen even when it
      // is no zip: the others are not tried.
      {notAZip, true, true, "dir", "<none>"},
  };
  writeFile(scratch.path("dir/A.class"), classFile("dir"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.found) + " / " + c.system);
    // Both possible files are removed each round so a previous case's archive is not picked up.
    std::filesystem::remove(scratch.path("program/ixo-classes.zip"));
    std::filesystem::remove(scratch.path("work/ixo-classes.zip"));
    if (c.beside == validZip) {
      ziptest::writeFile(scratch.path("program/ixo-classes.zip"), buildZip({{"A.class", classFile("beside")}}));
    } else if (c.beside == notAZip) {
      writeFile(scratch.path("program/ixo-classes.zip"), "not a zip");
    }
    if (c.current) {
      ziptest::writeFile(scratch.path("work/ixo-classes.zip"), buildZip({{"A.class", classFile("current")}}));
    }
    // Resources are set every round, empty when nothing is embedded, replacing the previous case's
    // image.
    setResources(c.embedded ? directoryImage({{"ZIPFILE/IXO-CLASSES.ZIP", buildZip({{"A.class", classFile("embedded")}})}})
                            : directoryImage({}));
    setUserClassPath(scratch.path("dir"));
    ClassSources& built = fresh();
    // Per the cases, an archive beside the program or embedded is searched before the class-path
    // directory, and one in the current directory after it.
    EXPECT_EQ(find("A"), c.found);
    std::string system = "<none>";
    if (built.systemArchive != nullptr) {
      ByteBuffer bytes;
      // Entries of the system archive are read while holding the zip lock.
      EventLockGuard guard(zipLock());
      ZipEntry* entry = built.systemArchive->findEntry(ByteView("A.class"));
      ASSERT_NE(entry, nullptr);
      ASSERT_TRUE(built.systemArchive->readEntry(entry, bytes));
      // Skips the four magic bytes, as find does.
      system = std::string(reinterpret_cast<const char*>(bytes.bytes()) + 4, static_cast<size_t>(bytes.length) - 4);
    }
    EXPECT_EQ(system, c.system);
  }
}

TEST_F(ClassSourceTest, ResourceArchivesComeAfterTheClassPath) {
  setResources(directoryImage(
      {{"ZIPFILE/IXO-RESOURCES.ZIP", buildZip({{"A.class", classFile("resource A")}, {"R.class", classFile("resource R")}})}}));
  writeFile(scratch.path("dir/A.class"), classFile("dir A"));
  setUserClassPath(scratch.path("dir"));
  // The class path's A hides the resource archive's, while R, found nowhere else, comes from the
  // resource archive.
  EXPECT_EQ(find("A"), "dir A");
  EXPECT_EQ(find("R"), "resource R");
}

TEST_F(ClassSourceTest, TheUserInterfaceContainerIsTriedOnceForItsPackage) {
  const struct {
    bool versionOne;
    const char* file;
  } cases[] = {{false, "ixo2-ui.ixo"}, {true, "ixo-ui.ixo"}};
  // The UI container is looked for in this program directory.
  dropRefOf(startSettings().programDirectory);
  startSettings().programDirectory = new String(scratch.wide("program").c_str(), -1);
  // An image whose first four bytes read IXO1; while one is registered, ixo-ui.ixo is the file
  // used, otherwise ixo2-ui.ixo.
  std::string versionOne = directoryImage({{"x", "old"}});
  versionOne.replace(0, 4, "IXO1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove(scratch.path("program/ixo2-ui.ixo"));
    std::filesystem::remove(scratch.path("program/ixo-ui.ixo"));
    // The other name holds the class too, so a wrong choice would be seen.
    writeFile(scratch.path(std::string("program/") + (c.versionOne ? "ixo2-ui.ixo" : "ixo-ui.ixo")),
              directoryImage({{"ixo/ui/Button.class", classFile("wrong")}}));
    ClassSources& built = fresh();
    if (c.versionOne) {
      ASSERT_NE(table().registerImage(reinterpret_cast<const uint8_t*>(versionOne.data()),
                                      static_cast<int64_t>(versionOne.size()), nullptr),
                nullptr);
    }
    // A name outside the ixo/ui package, and the package name on its own, both give false.
    EXPECT_FALSE(built.loadUiContainer(ByteView("java/lang/Button")));
    EXPECT_FALSE(built.loadUiContainer(ByteView("ixo/ui")));
    // Missing at first: the failed attempt is not repeated.
    EXPECT_FALSE(built.loadUiContainer(ByteView("ixo/ui/Button")));
    writeFile(scratch.path(std::string("program/") + c.file), directoryImage({{"ixo/ui/Button.class", classFile("ui")}}));
    // The file exists now, yet these sources still answer false; only the fresh ones below see it.
    EXPECT_FALSE(built.loadUiContainer(ByteView("ixo/ui/Button")));
    ClassSources& again = fresh();
    if (c.versionOne) {
      ASSERT_NE(table().registerImage(reinterpret_cast<const uint8_t*>(versionOne.data()),
                                      static_cast<int64_t>(versionOne.size()), nullptr),
                nullptr);
    }
    // Fresh sources load it, and the class is then found through the container table.
    EXPECT_TRUE(again.loadUiContainer(ByteView("ixo/ui/Button")));
    EXPECT_EQ(find("ixo/ui/Button"), "ui");
    // Once the container is loaded, another class of the package does not load it again.
    EXPECT_FALSE(again.loadUiContainer(ByteView("ixo/ui/Other")));
  }
}

}  // namespace
}  // namespace ixo
