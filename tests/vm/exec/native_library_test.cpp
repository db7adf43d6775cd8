/*
 * Tests how a library name becomes its key name and how the native library search walks its
 * directories. LibraryKeyNameTest checks libraryKeyName on its own. NativeLibrarySearchTest points
 * every directory of the search at a scratch directory in SetUp and puts the old ones back in
 * TearDown. Its tests then read the order of the attempts from the error text that the search
 * builds up in nativeLibraries().error.
 */
#include "vm/exec/native_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../win32/scratch_directory.h"
#include "platform/host.h"
#include "vm/classes/native_binding.h"
#include "vm/start/launcher.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

// Turns a wide view into UTF-8 through a std::u16string, so the search's error text can be
// compared with plain std::string paths.
std::string narrow(WideView text) { return win32::toUtf8(std::u16string(text.text, text.length)); }

// The cases show that only the last extension goes ("x.y.dll" keeps "x.y") and that a non-ASCII
// capital such as U+00C4 is left as it is.
TEST(LibraryKeyNameTest, DropsTheDirectoryAndTheLastExtensionAndLowersAsciiCapitals) {
  const struct {
    std::u16string name;
    std::u16string key;
  } cases[] = {
      {u"Foo", u"foo"},
      {u"/x/y/FOO.DLL", u"foo"},
      {u"c:\\libs\\Demo.dll", u"demo"},
      {u"x.y.dll", u"x.y"},
      {u"\u00C4bc.dll", u"\u00C4bc"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(libraryKeyName(WideView(test.name.data(), static_cast<int32_t>(test.name.size()), false)), test.key);
  }
}

// The search with every directory set: the program directory of the
// launcher and the host's working and program directories are scratch
// directories, and the test runs in a fourth.
class NativeLibrarySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* directory : {"work", "program", "host-work", "host-program"}) {
      std::filesystem::create_directories(scratch.path(directory));
    }
    // With a null buffer, getcwd allocates the string itself; it is copied and freed at once, so
    // TearDown can return to this directory.
    char* cwd = getcwd(nullptr, 0);
    savedDirectory_ = cwd;
    std::free(cwd);
    // The first attempt is relative ("./name"), so running in "work" makes it look in a scratch
    // directory.
    ASSERT_EQ(chdir(scratch.path("work").c_str()), 0);
    savedProgramDirectory_ = startSettings().programDirectory;
    // The launcher's program directory is swapped for a new String; TearDown drops that reference
    // and puts the saved pointer back.
    startSettings().programDirectory = new String(scratch.wide("program").c_str(), -1);
    savedHost_ = systemHost;
    // A fresh SystemHost supplies the third and fourth places searched. TearDown puts the saved
    // host back before it deletes this one.
    host_ = new SystemHost;
    host_->workingDirectory = new String(scratch.wide("host-work").c_str(), -1);
    host_->programDirectory = new String(scratch.wide("host-program").c_str(), -1);
    systemHost = host_;
  }
  void TearDown() override {
    systemHost = savedHost_;
    delete host_;
    dropRefOf(startSettings().programDirectory);
    startSettings().programDirectory = savedProgramDirectory_;
    ASSERT_EQ(chdir(savedDirectory_.c_str()), 0);
  }

  bool find(const std::u16string& name) {
    return findNativeLibrary(WideView(name.data(), static_cast<int32_t>(name.size()), false));
  }
  static std::string errorText() { return narrow(nativeLibraries().error.view()); }

  ScratchDirectory scratch;
  std::string savedDirectory_;
  String* savedProgramDirectory_ = nullptr;
  SystemHost* savedHost_ = nullptr;
  SystemHost* host_ = nullptr;
};

TEST_F(NativeLibrarySearchTest, ANameFoundNowhereLeavesOneBlockPerAttemptInOrder) {
  EXPECT_FALSE(find(u"absent.dll"));
  const char* failure = "The specified module could not be found.\n";
  // Each failed attempt adds a "Not found: <path>" line and then the system's message, in search
  // order: the working directory, the launcher's program directory, the host's working directory,
  // the host's program directory.
  EXPECT_EQ(errorText(), std::string("Not found: ./absent.dll\n") + failure +                      //
                             "Not found: " + scratch.path("program/absent.dll") + "\n" + failure +      //
                             "Not found: " + scratch.path("host-work/absent.dll") + "\n" + failure +    //
                             "Not found: " + scratch.path("host-program/absent.dll") + "\n" + failure);
}

// A path from the root names one file: the search looks nowhere else (a
// directory joined with it would name a file under that directory).
TEST_F(NativeLibrarySearchTest, APathFromTheRootIsTriedThereAlone) {
  // Places a real library where the program directory joined with the rooted path would point. The
  // failed search therefore shows that no joined path was tried.
  std::filesystem::create_directories(scratch.path("program") + scratch.path("absent"));
  std::filesystem::copy_file(std::string(IXO_BUILD_DIR) + "/library_probe.dll",
                             scratch.path("program") + scratch.path("absent/Rooted.dll"));
  EXPECT_FALSE(find(scratch.wide("absent/Rooted.dll")));
  // Only one block is present: the rooted path itself.
  EXPECT_EQ(errorText(), "Not found: " + scratch.path("absent/Rooted.dll") +
                             "\nThe specified module could not be found.\n");
}

TEST_F(NativeLibrarySearchTest, ALibraryIsLoadedOnceByItsKeyNameAndItsSymbolsAreFound) {
  // Without init entries; found at the last place searched.
  std::filesystem::copy_file(std::string(IXO_BUILD_DIR) + "/library_probe.dll", scratch.path("host-program/Probe.dll"));
  ASSERT_TRUE(find(u"Probe.dll"));
  // The three failures before the hit stay in the error text, and the successful attempt adds no
  // block of its own.
  EXPECT_EQ(errorText().find("host-program"), std::string::npos) << "three attempts failed before it";
  ASSERT_NE(nativeLibraries().head, nullptr);
  EXPECT_EQ(nativeLibraries().head->keyName, u"probe");
  // Loading a library binds the class linker's symbol lookup to this module's findLibrarySymbol.
  EXPECT_EQ(nativeBinding().findLibrarySymbol, findLibrarySymbol);
  EXPECT_NE(findLibrarySymbol("ixoProbeAnswer"), nullptr);
  EXPECT_EQ(findLibrarySymbol("Tul_no_such_symbol"), nullptr);

  // Another path of the same key name loads nothing and searches nowhere.
  NativeLibraryRecord* head = nativeLibraries().head;
  std::string before = errorText();
  // A different directory with different capitals still gives the key "probe", so the record
  // already loaded answers. The head and the error text stay unchanged, which shows that no
  // attempt was made.
  EXPECT_TRUE(find(u"/elsewhere/PROBE.DLL"));
  EXPECT_EQ(nativeLibraries().head, head);
  EXPECT_EQ(errorText(), before);
}

}  // namespace
}  // namespace ixo
