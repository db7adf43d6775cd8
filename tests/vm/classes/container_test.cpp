#include "vm/classes/container.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../../win32/directory_image.h"
#include "../../win32/message_box_recorder.h"
#include "../../win32/scratch_directory.h"
#include "vm/classes/class_arena.h"
#include "vm/start/launcher.h"
#include "win32/dialogs.h"
#include "win32/module_resources.h"
#include "win32/service_seams.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

// The view borrows the string's bytes, so the string must outlive every lookup made with it.
ByteView key(const std::string& name) { return ByteView(name.data(), static_cast<int32_t>(name.size()), false); }

std::string text(ImageBytes bytes) {
  return bytes.data == nullptr ? "<none>" : std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
}

// Low byte first: 0x01020304 becomes the bytes 04 03 02 01.
std::string littleEndian(uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

// A class pool of `classes` classes whose fixed tables fit exactly, with
// the UTF pool right after them.
std::string classPool(uint32_t classes) {
  // For two classes this is 16 + 24 + 510 = 550 bytes of tables. The fourth header word is then
  // 546, and the whole pool is 553 bytes with "utf".
  uint32_t tables = 16 + 8 * (classes + 1) + 510;
  // The fourth word holds the UTF pool's offset less four; the poolPastUtf case below moves the
  // pool by changing only this word.
  std::string pool = littleEndian(classes) + littleEndian(0) + littleEndian(0) + littleEndian(tables - 4);
  pool.resize(tables, '\0');
  return pool + "utf";
}

void writeFile(const std::string& path, const std::string& bytes) {
  // Parent directories are created first so nested paths such as "sub/app.ixo" can be written. The
  // temporary stream closes at the end of the statement, so the file is complete before any test
  // opens it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ContainerTest : public ::testing::Test {
 protected:
  // Registers a copy of the image that lives as long as the test.
  ContainerImage* add(const std::string& image) {
    // A deque never moves existing elements on push_back, so images registered earlier keep valid
    // addresses after later ones are added.
    images_.push_back(image);
    return table.registerImage(reinterpret_cast<const uint8_t*>(images_.back().data()),
                               static_cast<int64_t>(images_.back().size()), nullptr);
  }
  std::string errorText() {
    if (table.error.record == nullptr || table.error.record->message == nullptr) return "<none>";
    return win32::toUtf8(std::u16string(table.error.record->message->wideChars()));
  }

  ResourceProviders providers;
  // Declared after providers, so the provider list already exists when the table is built with a
  // reference to it.
  Containers table{providers};

 private:
  std::deque<std::string> images_;
};

TEST_F(ContainerTest, BinarySearchFindsEveryNameUnderItsUnpaddedForm) {
  struct Case {
    DirectoryEntries entries;
    std::vector<std::string> misses;
  };
  // The cases are an empty directory, names padded with NULs to different lengths, and an entry
  // with empty data. The misses include the empty key and a name with a stray byte after its text.
  const Case cases[] = {
      {{}, {"a", ""}},
      {{{"a", "A"}, {"ab", "AB"}, {"b", "B"}}, {"aa", "", "c", "abc", "0"}},
      // "ab" must sort after the padded "a": only its unpadded length counts.
      {{{"0", "zero"}, {std::string("a\0\0\0", 4), "A"}, {"ab", "AB"}}, {"aa", "a0", "b"}},
      {{{std::string("a\0", 2), "1"},
        {std::string("b\0\0", 3), "2"},
        {"ba", "3"},
        {std::string("bb\0", 3), ""},
        {std::string("c\0\0\0\0", 5), "5"},
        {"cb", "6"},
        {"d", "7"}},
       {"", "bab", "bc", "c\x01", "e"}},
  };
  for (const Case& c : cases) {
    ContainerImage* image = add(directoryImage(c.entries));
    ASSERT_NE(image, nullptr) << errorText();
    for (const auto& [field, data] : c.entries) {
      // Stored names may carry NUL padding; the lookup key is only the text before the first NUL,
      // so "a\0\0\0" is sought as "a".
      std::string name = field.substr(0, field.find('\0'));
      EXPECT_EQ(text(image->find(key(name), nullptr)), data) << name;
    }
    for (const std::string& miss : c.misses) EXPECT_EQ(text(image->find(key(miss), nullptr)), "<none>") << miss;
  }
}

TEST_F(ContainerTest, ImagesAreSearchedInRegistrationOrderWithTheirVersionAndUtfPool) {
  // No image has been registered yet, so the version still reads -1.
  EXPECT_EQ(table.containerVersion, -1);
  std::string first = directoryImage({{"_UtfPool_", "pool"}, {"x", "first"}});
  // The first four bytes carry the version: "IXO1" gives version 1, while directoryImage's own
  // header gives 2.
  first.replace(0, 4, "IXO1");
  ContainerImage* old = add(first);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->version, 1);
  EXPECT_EQ(text(old->utfPool), "pool");
  EXPECT_EQ(table.containerVersion, 1);
  ContainerImage* next = add(directoryImage({{"x", "second"}, {"y", "only here"}}));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->version, 2);
  EXPECT_EQ(text(next->utfPool), "<none>");
  EXPECT_EQ(table.containerVersion, 2);

  ImageBytes pool;
  // "x" is in both images, and the earlier registration wins; the pool out-parameter gets that
  // image's UTF pool.
  EXPECT_EQ(text(table.find(key("x"), &pool)), "first");
  EXPECT_EQ(text(pool), "pool");
  EXPECT_EQ(text(table.find(key("y"), &pool)), "only here");
  EXPECT_EQ(text(pool), "<none>");
  pool = ImageBytes{reinterpret_cast<const uint8_t*>("kept"), 4};
  // On a miss the pool out-parameter is left untouched, as the "kept" value shows.
  EXPECT_EQ(text(table.find(key("z"), &pool)), "<none>");
  EXPECT_EQ(text(pool), "kept");
  EXPECT_EQ(table.count(), 2);
}

TEST_F(ContainerTest, AClassPoolSetsThePoolPlacesAndALaterOneIsIgnoredWithAWarning) {
  ContainerImage* image = add(directoryImage({{"_ClassPool_", classPool(2)}, {"_UtfPool_", "unused"}}));
  ASSERT_NE(image, nullptr) << errorText();
  // With a class pool present, the image's own "_UtfPool_" entry is not used; the global UTF pool
  // comes from the class pool.
  EXPECT_EQ(text(image->utfPool), "<none>");
  const uint8_t* pool = table.classPoolBase;
  ASSERT_NE(pool, nullptr);
  // For two classes: table at byte 16, chains at 28, buckets at 40, and a pool length of 553.
  EXPECT_EQ(table.classPool.length, classPool(2).size());
  EXPECT_EQ(table.packedClassTable, pool + 16);
  EXPECT_EQ(table.packedClassChains, pool + 20 + 4 * 2);
  EXPECT_EQ(table.packedClassBuckets, pool + 24 + 8 * 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.globalUtfPool), 3), "utf");

  // Packed classes keep pointers into the first pool: a second one (a
  // user-interface container, say) must not replace it.
  testing::internal::CaptureStdout();
  ContainerImage* later = add(directoryImage({{"_ClassPool_", classPool(0)}, {"x", "X"}}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Class pool ignored: another container's class pool is in force.\n");
  ASSERT_NE(later, nullptr);
  // The ignored pool does not block registration; the image's other entries are still found.
  EXPECT_EQ(text(later->find(key("x"), nullptr)), "X");
  EXPECT_EQ(table.classPoolBase, pool);
  EXPECT_EQ(table.packedClassBuckets, pool + 24 + 8 * 2);
  EXPECT_EQ(table.classPool.length, classPool(2).size());
}

TEST_F(ContainerTest, DamagedImagesAreRefusedWithTheReason) {
  std::string good = directoryImage({{"a", "A"}, {"b", "B"}});
  // Each damaged copy overwrites `bytes` big-endian bytes of the good image at offset `at`.
  auto damaged = [&](size_t at, uint32_t value, int bytes = 4) {
    std::string image = good;
    putBigEndian(image, at, value, bytes);
    return image;
  };
  // Two entries need an 8-byte header and three 4-byte offset slots, so the first entry starts at
  // byte 20.
  uint32_t firstEntry = 8 + 4 * 3;
  // The fixed tables end one byte past the pool.
  std::string shortPool = classPool(2);
  // Dropping four bytes leaves the pool at 549 bytes while its tables need 550.
  shortPool.resize(shortPool.size() - 4);
  // The UTF pool starts one byte past the pool.
  std::string poolPastUtf = classPool(1);
  // For one class the pool is 545 bytes; writing 542 puts the UTF pool at 546, one byte past the
  // end.
  poolPastUtf.replace(12, 4, littleEndian(static_cast<uint32_t>(poolPastUtf.size()) - 3));
  const struct {
    std::string image;
    const char* reason;
  } cases[] = {
      {"IXO2\0\0\0", "Container is too short."},
      {good.substr(0, firstEntry - 1), "Container entry table does not fit."},
      {damaged(4, 0x40000000), "Container entry table does not fit."},
      {damaged(offsetSlot(0), firstEntry - 1), "Container entry offsets are out of order."},
      {damaged(offsetSlot(1), firstEntry - 1), "Container entry offsets are out of order."},
      {damaged(offsetSlot(2), static_cast<uint32_t>(good.size()) + 1), "Container entry lies outside the image."},
      {good.substr(0, good.size() - 1), "Container entry lies outside the image."},
      {damaged(offsetSlot(1), firstEntry + 1), "Container entry name does not fit its entry."},
      {damaged(firstEntry, 3, 2), "Container entry name does not fit its entry."},
      {directoryImage({{"_ClassPool_", "short"}}), "Container class pool is damaged."},
      {directoryImage({{"_ClassPool_", shortPool}}), "Container class pool is damaged."},
      {directoryImage({{"_ClassPool_", poolPastUtf}}), "Container class pool is damaged."},
  };
  // Every case must fail with its own reason text.
  for (const auto& c : cases) {
    EXPECT_EQ(add(c.image), nullptr) << c.reason;
    EXPECT_EQ(errorText(), c.reason);
  }
  // Refused images leave no trace: no count, no version and no class pool. The good image is still
  // accepted afterwards.
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.containerVersion, -1);
  EXPECT_EQ(table.classPoolBase, nullptr);
  EXPECT_NE(add(good), nullptr);
}

TEST_F(ContainerTest, ASeventySixthImageIsRefused) {
  std::string image = directoryImage({{"a", "A"}});
  // Exactly kCapacity registrations succeed.
  for (int32_t i = 0; i < Containers::kCapacity; ++i) ASSERT_NE(add(image), nullptr);
  EXPECT_EQ(add(image), nullptr);
  EXPECT_EQ(errorText(), "Too many containers are open.");
  // The refused registration does not change the count.
  EXPECT_EQ(table.count(), Containers::kCapacity);
}

TEST_F(ContainerTest, LookupsThroughTheProviderListSeeWholeImagesWhileOthersAreRegistered) {
  // Registration holds the VmLock and the container source's lookups only
  // the provider list's lock, so the two run at the same time.
  providers.add(new ContainerSource(table), false);
  std::vector<std::string> images;
  for (int32_t i = 0; i < Containers::kCapacity; ++i) {
    images.push_back(directoryImage({{"n" + std::to_string(i), "image " + std::to_string(i)}}));
  }
  std::atomic<bool> lookingUp = false;
  std::atomic<bool> registered = false;
  std::thread registrant([&] {
    while (!lookingUp) std::this_thread::yield();
    for (const std::string& image : images) add(image);
    registered = true;
  });
  // Each round asks for every name, the unregistered ones walking the
  // whole table; whatever is found must be the entry's own data.
  std::vector<std::string> wrong;
  int32_t found = 0;
  // `registered` is read before each round, so the round that starts after all registrations are
  // seen is the last one. That round must find every name.
  for (bool last = false; !last;) {
    last = registered;
    // Only the final round's count is checked, so it is reset every round.
    found = 0;
    for (int32_t i = 0; i < Containers::kCapacity; ++i) {
      std::u16string name = u"n" + win32::toUtf16(std::to_string(i));
      ResourceEntry* entry = providers.find(WideView(name.c_str(), static_cast<int32_t>(name.size()), true));
      lookingUp = true;
      if (entry == nullptr) continue;
      ++found;
      int32_t length = 0;
      bool owned = false;
      const uint8_t* bytes = entry->bytes(length, owned);
      std::string data(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
      // Mismatches are collected instead of asserted inside the loop, which gives one comparison
      // at the end that shows every bad value.
      if (data != "image " + std::to_string(i)) wrong.push_back(data);
      // Each entry returned by find holds a reference that is released here.
      entry->dropRef();
    }
  }
  registrant.join();
  EXPECT_EQ(wrong, std::vector<std::string>{});
  EXPECT_EQ(found, Containers::kCapacity);
}

TEST_F(ContainerTest, AMisalignedImageWithAClassPoolIsReportedAndRegistered) {
  // The string's heap block is aligned; one byte into it is not.
  std::string shifted = " " + directoryImage({{"_ClassPool_", classPool(1)}});
  testing::internal::CaptureStdout();
  ContainerImage* image = table.registerImage(reinterpret_cast<const uint8_t*>(shifted.data()) + 1,
                                              static_cast<int64_t>(shifted.size()) - 1, nullptr);
  // The warning is printed, but registration still goes ahead and the class pool is taken.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not 32-bit aligned!\n\r");
  ASSERT_NE(image, nullptr);
  EXPECT_NE(table.classPoolBase, nullptr);
}

// Containers opened by name: files, resources and the program directory.
class OpenContainerTest : public ContainerTest {
 protected:
  void SetUp() override {
    // Clearing the setting stops an earlier value from changing how names are resolved.
    savedProgramDirectory_ = startSettings().programDirectory;
    startSettings().programDirectory = nullptr;
  }
  void TearDown() override {
    // Releases the String a test may have installed before the saved value is put back.
    dropRefOf(startSettings().programDirectory);
    startSettings().programDirectory = savedProgramDirectory_;
    // Clears any module resources a test installed so later tests do not see them.
    win32::setModuleResources(nullptr, nullptr, 0);
  }

  ContainerImage* open(const std::u16string& name, bool report, std::string* path = nullptr) {
    TextBuffer opened;
    // `report` decides whether a failure is shown in a message box; `opened` receives the path
    // that was opened.
    ContainerImage* image = table.openContainer(WideView(name.c_str(), static_cast<int32_t>(name.size()), true),
                                                 report, &opened);
    // The length counts a trailing terminator, which is dropped before conversion.
    if (path != nullptr) *path = win32::toUtf8(std::u16string(opened.text(), opened.length - 1));
    return image;
  }

  ScratchDirectory scratch;
  // Records message boxes so tests can check what would have been shown.
  MessageBoxRecorder recorder;

 private:
  String* savedProgramDirectory_ = nullptr;
};

TEST_F(OpenContainerTest, AFileIsMappedByItsPathAndServedAsResources) {
  writeFile(scratch.path("app.ixo"), directoryImage({{"Main.run", "Main x y"}, {"res/a.txt", "text"}}));
  std::string path;
  ContainerImage* image = open(scratch.wide("app.ixo"), true, &path);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(path, scratch.path("app.ixo"));
  EXPECT_EQ(text(table.find(key("Main.run"), nullptr)), "Main x y");
  EXPECT_TRUE(recorder.boxes().empty());

  ResourceEntry* entry = providers.find(u"res/a.txt");
  ASSERT_NE(entry, nullptr);
  int32_t length = 0;
  // Starting from true shows that bytes() itself reports the data as not owned.
  bool owned = true;
  const uint8_t* bytes = entry->bytes(length, owned);
  EXPECT_FALSE(owned);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "text");
  Stream* stream = entry->openStream();
  char read[8] = {};
  // The buffer is zero-filled and larger than the data, so the text read is NUL-terminated for the
  // comparison below.
  EXPECT_EQ(stream->read(read, sizeof read), 4);
  EXPECT_EQ(std::string(read), "text");
  // The stream is closed, and then its reference is released.
  stream->closeOnce();
  stream->dropRef();
  entry->dropRef();
  EXPECT_EQ(providers.find(u"res/b.txt"), nullptr);
}

// Packed records are used in place and may be written: an image with a
// class pool, from a file or a resource, is a private copy in the class
// arena; a plain image stays a read-only mapping.
TEST_F(OpenContainerTest, AnImageWithAClassPoolIsAWritableCopyInTheClassArena) {
  std::string packed = directoryImage({{"_ClassPool_", classPool(1)}, {"a", "A"}});
  writeFile(scratch.path("packed.ixo"), packed);
  writeFile(scratch.path("plain.ixo"), directoryImage({{"a", "plain"}}));
  ContainerImage* fromFile = open(scratch.wide("packed.ixo"), false);
  ASSERT_NE(fromFile, nullptr);
  ContainerImage* plain = open(scratch.wide("plain.ixo"), false);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(classArena().contains(fromFile->image));
  // The arena copy has no owner, while the plain file's mapping has one.
  EXPECT_EQ(fromFile->owner, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fromFile->image), fromFile->size), packed);
  EXPECT_FALSE(classArena().contains(plain->image));
  EXPECT_NE(plain->owner, nullptr);
  EXPECT_TRUE(classArena().contains(table.classPoolBase));

  // The copy is private: writing it leaves the file as it was.
  uint8_t* writable = const_cast<uint8_t*>(table.classPool.data);
  // Flips one byte of the pool in memory; the file on disk must still match the original bytes.
  writable[4] ^= 0xFF;
  std::ifstream file(scratch.path("packed.ixo"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), packed);

  std::string resources = directoryImage({{"IXOFILE/RES.IXO", packed}});
  win32::setModuleResources(nullptr, reinterpret_cast<const uint8_t*>(resources.data()),
                            static_cast<uint32_t>(resources.size()));
  // The resource is found under "IXOFILE/" with its name upper-cased, and it is copied into the
  // arena too.
  ContainerImage* fromResource = open(u"res.ixo", false);
  ASSERT_NE(fromResource, nullptr);
  EXPECT_TRUE(classArena().contains(fromResource->image));
}

TEST_F(OpenContainerTest, TheFileNameIsSoughtInTheProgramDirectory) {
  // Length -1 takes the text up to its terminator.
  startSettings().programDirectory = new String(scratch.wide().c_str(), -1);
  writeFile(scratch.path("sub/app.ixo"), directoryImage({{"a", "in sub"}}));
  writeFile(scratch.path("lib.ixo"), directoryImage({{"a", "in lib"}}));
  std::string path;
  // A path with '/' but no '\' is looked for under its whole text.
  ASSERT_NE(open(u"sub/app.ixo", true, &path), nullptr);
  EXPECT_EQ(path, scratch.path("sub/app.ixo"));
  // Only the part after the last '\' is the file name.
  ASSERT_NE(open(u"nowhere\\lib.ixo", true, &path), nullptr);
  EXPECT_EQ(path, scratch.path("lib.ixo"));
  // Both lookups registered an image, and neither showed a box.
  EXPECT_EQ(table.count(), 2);
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(OpenContainerTest, AnIxoFileResourceIsRegisteredWithoutAPath) {
  std::string container = directoryImage({{"a", "from the resource"}});
  std::string resources = directoryImage({{"IXOFILE/RES.IXO", container}});
  win32::setModuleResources(nullptr, reinterpret_cast<const uint8_t*>(resources.data()),
                            static_cast<uint32_t>(resources.size()));
  std::string path = "unset";
  // Only the part after the last backslash is used, upper-cased to match "IXOFILE/RES.IXO".
  ASSERT_NE(open(u"somewhere\\res.ixo", true, &path), nullptr);
  // A resource has no file path, so the reported path is empty.
  EXPECT_EQ(path, "");
  EXPECT_EQ(text(table.find(key("a"), nullptr)), "from the resource");
}

TEST_F(OpenContainerTest, AMissingContainerIsReportedOnlyWhenAsked) {
  // With reporting off, a missing file fails silently.
  EXPECT_EQ(open(u"missing.ixo", false), nullptr);
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_EQ(open(u"missing.ixo", true), nullptr);
  std::vector<win32::RecordedMessageBox> shown = recorder.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"missing.ixo");
  EXPECT_EQ(shown[0].caption, u"File Not Found");
  // The box text is the name as given, and it carries the warning icon.
  EXPECT_EQ(shown[0].type & MB_ICONWARNING, MB_ICONWARNING);
}

TEST_F(OpenContainerTest, ADamagedFileIsRefusedAndTheReportSaysWhy) {
  std::string image = directoryImage({{"a", "A"}});
  writeFile(scratch.path("bad.ixo"), image.substr(0, image.size() - 1));
  std::u16string name = scratch.wide("bad.ixo");
  EXPECT_EQ(open(name, true), nullptr);
  EXPECT_EQ(table.count(), 0);
  std::vector<win32::RecordedMessageBox> shown = recorder.boxes();
  ASSERT_EQ(shown.size(), 1u);
  // The box shows the name, a newline, and the same reason the error record holds.
  EXPECT_EQ(shown[0].text, name + u"\nContainer entry lies outside the image.");
  // An empty file is no container either.
  writeFile(scratch.path("empty.ixo"), "");
  EXPECT_EQ(open(scratch.wide("empty.ixo"), false), nullptr);
  // The reason is still recorded when reporting is off.
  EXPECT_EQ(errorText(), "Container is too short.");
}

}  // namespace
}  // namespace ixo
