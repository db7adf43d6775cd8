/*
 * Tests ExtractIconExW against icon resources served as the executable's own. serve builds a
 * resource image from named entries and installs it with setModuleResources, and TearDown removes
 * it after each test. Each icon returned is read back with readIcon to check its width and its
 * first pixel, and pixelOf destroys each icon it manages to read.
 */
#include "win32/gui/module_icons.h"

#include <gtest/gtest.h>

#include <string>

#include "../directory_image.h"
#include "icon_file.h"
#include "win32/gui/gui.h"
#include "win32/module_resources.h"
#include "win32/process_env.h"

namespace {

using icon_file::iconFile;

class ModuleIconsTest : public ::testing::Test {
 protected:
  void serve(const DirectoryEntries& entries) {
    // The image is kept in the fixture, and a pointer to its bytes is installed for the null
    // module.
    image_ = directoryImage(entries);
    win32::setModuleResources(nullptr, reinterpret_cast<const uint8_t*>(image_.data()),
                              static_cast<uint32_t>(image_.size()));
  }
  void TearDown() override { win32::setModuleResources(nullptr, nullptr, 0); }
  static std::u16string executable() {
    WCHAR path[260];
    DWORD length = GetModuleFileNameW(nullptr, path, 260);
    // length counts the characters written, without a terminator.
    return std::u16string(path, length);
  }
  static uint32_t pixelOf(HICON icon, int& width) {
    win32::gui::IconView view;
    // An icon that cannot be read gives 0 with width 0 and is not destroyed.
    if (!win32::gui::readIcon(icon, view)) return width = 0;
    width = view.width;
    DestroyIcon(icon);
    return view.at(0, 0);
  }

 private:
  std::string image_;
};

TEST_F(ModuleIconsTest, IconsComeFromTheExecutablesResourcesBySize) {
  // ICON/1 holds a 16 and a 32 image; ICON/2 holds only a 48 image.
  serve({{"ICON/1", iconFile({{16, 0xFF0000FF}, {32, 0xFF00FF00}})}, {"ICON/2", iconFile({{48, 0xFFFF0000}})}});
  std::u16string file = executable();
  // Index -1 with no arrays asks for the count of icons, here 2.
  EXPECT_EQ(ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0), 2u);
  HICON large[2] = {};
  HICON small[2] = {};
  ASSERT_EQ(ExtractIconExW(file.c_str(), 0, large, small, 2), 2u);
  int width = 0;
  // The large icon takes the 32 image, and the small icon takes the 16 image.
  EXPECT_EQ(pixelOf(large[0], width), 0xFF00FF00u);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(pixelOf(small[0], width), 0xFF0000FFu);
  EXPECT_EQ(width, 16);
  // Without its sizes an icon gives its first image for both.
  EXPECT_EQ(pixelOf(large[1], width), 0xFFFF0000u);
  EXPECT_EQ(width, 48);
  EXPECT_EQ(pixelOf(small[1], width), 0xFFFF0000u);
  HICON none = nullptr;
  // A file other than the executable gives no icon, and so does index 2, which is past the two
  // icons.
  EXPECT_EQ(ExtractIconExW(u"/bin/sh", 0, nullptr, &none, 1), 0u);
  EXPECT_EQ(ExtractIconExW(file.c_str(), 2, nullptr, &none, 1), 0u);
}

TEST_F(ModuleIconsTest, DamagedIconFilesGiveNoIcon) {
  std::string good = iconFile({{16, 0xFF0000FF}});
  std::string badDepth = good;
  // In the icon file a 6-byte header and one 16-byte entry come first, then the bitmap header, so
  // 6+16+14 is its bit count and 6+16+8 its height; 6+12 is the entry's image offset and 4 the
  // entry count.
  badDepth[6 + 16 + 14] = 24;
  std::string tooTall = good;
  tooTall[6 + 16 + 8] = 64;  // biHeight 64: rows beyond the image
  std::string entryOutside = good;
  entryOutside[6 + 12] = 100;  // the image's offset moves past the end
  std::string truncated = good.substr(0, good.size() - 8);
  std::string tooManyEntries = good;
  tooManyEntries[4] = static_cast<char>(200);
  serve({{"ICON/1", badDepth}, {"ICON/2", tooTall}, {"ICON/3", entryOutside}, {"ICON/4", truncated},
         {"ICON/5", tooManyEntries}, {"ICON/6", "\1"}});
  std::u16string file = executable();
  for (int index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    // The handle starts non-null so the test can see the call clear it.
    HICON small = reinterpret_cast<HICON>(uintptr_t{1});
    EXPECT_EQ(ExtractIconExW(file.c_str(), index, nullptr, &small, 1), 0u);
    EXPECT_EQ(small, nullptr);
  }
}

}  // namespace
