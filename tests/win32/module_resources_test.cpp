/*
 * Checks the resource lookups FindResourceW, LoadResource, LockResource and SizeofResource against
 * directory images served per module. Each test installs an image through a ModuleResources scope
 * and reads entries with load, which turns a failed lookup into text carrying the error code. That
 * text is compared with notFound or noResources, which tell apart a name missing from a directory
 * and a module that has no directory at all.
 */
#include "win32/module_resources.h"

#include <gtest/gtest.h>

#include <string>

#include "directory_image.h"
#include "win32/errors.h"
#include "win32/libraries.h"
#include "win32/process_env.h"
#include "win32/unicode.h"

namespace {

// Serves an image as a module's resources for the length of a test.
class ModuleResources {
 public:
  // Registers a pointer into image_, so the string must outlive the registration; the destructor
  // body unregisters before image_ is destroyed.
  ModuleResources(HMODULE module, std::string image) : module_(module), image_(std::move(image)) {
    win32::setModuleResources(module_, reinterpret_cast<const uint8_t*>(image_.data()),
                              static_cast<uint32_t>(image_.size()));
  }
  ~ModuleResources() { win32::setModuleResources(module_, nullptr, 0); }
  // No copies: a copy's destructor would unregister the module while the original still serves it.
  ModuleResources(const ModuleResources&) = delete;
  ModuleResources& operator=(const ModuleResources&) = delete;

 private:
  HMODULE module_;
  std::string image_;
};

// The resource's bytes as text, or "<none>" with the error code.
std::string load(HMODULE module, LPCWSTR name, LPCWSTR type) {
  HRSRC resource = FindResourceW(module, name, type);
  if (resource == nullptr) return "<none " + std::to_string(GetLastError()) + ">";
  HGLOBAL data = LoadResource(module, resource);
  const char* bytes = static_cast<const char*>(LockResource(data));
  return std::string(bytes, SizeofResource(module, resource));
}

const std::string notFound = "<none " + std::to_string(ERROR_RESOURCE_NAME_NOT_FOUND) + ">";
const std::string noResources = "<none " + std::to_string(ERROR_RESOURCE_DATA_NOT_FOUND) + ">";

TEST(Win32ModuleResources, FindsByTypeAndNameIgnoringAsciiCase) {
  // Directory keys read TYPE/NAME; the lookups below use other letter cases, and both a null
  // module and the program's own handle.
  ModuleResources resources(nullptr, directoryImage({{"TEXT/COMMANDLINE", "-v Main"}, {"ZIPFILE/IXO-CLASSES.ZIP", "PK"}}));
  EXPECT_EQ(load(nullptr, u"CommandLine", u"Text"), "-v Main");
  EXPECT_EQ(load(GetModuleHandleW(nullptr), u"ixo-classes.zip", u"ZIPFILE"), "PK");
  EXPECT_EQ(load(nullptr, u"CommandLine", u"Zipfile"), notFound);
  // A null name or a null type reports the name as not found.
  EXPECT_EQ(load(nullptr, nullptr, u"Text"), notFound);
  EXPECT_EQ(load(nullptr, u"CommandLine", nullptr), notFound);
}

TEST(Win32ModuleResources, AModuleWithoutResourcesFindsNothing) {
  // The test program links no directory in.
  EXPECT_EQ(load(nullptr, u"CommandLine", u"Text"), noResources);
  HMODULE stranger = reinterpret_cast<HMODULE>(uintptr_t{0x1234});
  EXPECT_EQ(load(stranger, u"CommandLine", u"Text"), noResources);
  // An image with no entries still counts as no resources, not as a missing name.
  ModuleResources empty(nullptr, directoryImage({}));
  EXPECT_EQ(load(nullptr, u"CommandLine", u"Text"), noResources);
}

TEST(Win32ModuleResources, HandlesOnlyWorkWithTheirModule) {
  ModuleResources resources(nullptr, directoryImage({{"T/A", "a"}, {"T/B", "bb"}}));
  // The lower-case u"b" in type u"t" finds T/B, whose value "bb" gives the size of 2.
  HRSRC resource = FindResourceW(nullptr, u"b", u"t");
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, resource), 2u);
  EXPECT_EQ(FreeResource(LoadResource(nullptr, resource)), FALSE);

  HMODULE other = reinterpret_cast<HMODULE>(uintptr_t{0x5678});
  ModuleResources otherResources(other, directoryImage({{"T/A", "other"}}));
  EXPECT_EQ(load(other, u"a", u"t"), "other");
  // A handle from the main module, the same address plus one byte, and null are each rejected by
  // the other module even though it has its own T/A; SetLastError(0) first shows that each failure
  // sets the error itself.
  for (HRSRC forged : {resource, static_cast<HRSRC>(static_cast<char*>(resource) + 1), HRSRC{nullptr}}) {
    SetLastError(0);
    EXPECT_EQ(LoadResource(other, forged), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    EXPECT_EQ(SizeofResource(other, forged), 0u);
  }
}

TEST(Win32ModuleResources, ALoadedLibraryServesTheResourcesLinkedIntoIt) {
  std::u16string path = win32::toUtf16(std::string(IXO_BUILD_DIR) + "/library_probe.dll");
  HMODULE library = LoadLibraryW(path.c_str());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(load(library, u"Library", u"Text"), "library resource");
  EXPECT_EQ(load(library, u"CommandLine", u"Text"), notFound);
  EXPECT_TRUE(FreeLibrary(library));
  // After FreeLibrary the old handle reads as a module without resources.
  EXPECT_EQ(load(library, u"Library", u"Text"), noResources);
}

}  // namespace
