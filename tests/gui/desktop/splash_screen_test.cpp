/*
 * Tests the splash screen from end to end. It covers reading the configuration text as
 * bar-separated entries, choosing an entry whose size fits the screen, turning BMP resource bytes
 * into a DIB section, and showing and closing the splash window from module resources. The helpers
 * build BMP bytes by hand, so any header field can be overwritten with a broken value.
 * SplashWindowTest installs a resource directory image through setModuleResources. Its TearDown
 * closes any splash and waits until no IXO_SPLASH window is left, and only then removes the
 * resources and resets the window system.
 */
#include "gui/desktop/splash_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "../../win32/directory_image.h"
#include "../../win32/gui/desktop_setting.h"
#include "win32/desktop.h"
#include "win32/gui/desktop_folder.h"
#include "win32/gui/gui.h"
#include "win32/gui/gui_seams.h"
#include "win32/module_resources.h"

namespace ixo {
namespace {

// Writes `value` as `size` little-endian bytes at offset `at`, overwriting the bytes there. The
// headers are built 54 bytes long first, so every field written lies inside them.
void putLe(std::string& bytes, size_t at, uint32_t value, int size = 4) {
  std::string word;
  for (int i = 0; i < size; ++i) word += static_cast<char>(value >> (8 * i));
  bytes.replace(at, word.size(), word);
}

// A BMP file: the 54-byte headers, `tableEntries` colours (entry i is
// blue i, green 2i, red 3i) and `rows` rows whose byte j is row + j.
std::string bmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t tableEntries, int32_t rows) {
  // The row is rounded up to whole bytes and then to a multiple of four. At 24 bits, width 300
  // gives 900 bytes and width 301 gives 903, padded to 904.
  uint32_t stride = ((static_cast<uint32_t>(width) * bits + 7) / 8 + 3) & ~3u;
  // A 14-byte file header and a 40-byte info header, all zero until set. The fields written are
  // the pixel offset at 10, the header size at 14, the width at 18, the height at 22, the planes
  // at 26 and the bits per pixel at 28; the compression field at 30 stays zero.
  std::string bytes(54, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  // The pixels begin after the colour table, which takes four bytes per entry.
  uint32_t offset = 54 + 4 * tableEntries;
  putLe(bytes, 10, offset);
  putLe(bytes, 14, 40);
  putLe(bytes, 18, static_cast<uint32_t>(width));
  putLe(bytes, 22, static_cast<uint32_t>(height));
  putLe(bytes, 26, 1, 2);
  putLe(bytes, 28, bits, 2);
  for (uint32_t i = 0; i < tableEntries; ++i) {
    // Each entry is stored as blue, green, red and a zero byte; the char cast keeps only the low
    // byte of each value.
    bytes += std::string{static_cast<char>(i), static_cast<char>(2 * i), static_cast<char>(3 * i), 0};
  }
  for (int32_t row = 0; row < rows; ++row) {
    // Every row is a full stride long, padding included, and its bytes count up from the row
    // number.
    for (uint32_t j = 0; j < stride; ++j) bytes += static_cast<char>(row + j);
  }
  return bytes;
}

// Holds the bitmap made from a file, the size it reports and the GDI description, whose bmBits
// points at the section's pixels.
struct Section {
  HBITMAP bitmap = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  BITMAP info{};
};

// The description is read only when a bitmap was made; the caller deletes the bitmap.
Section section(const std::string& bytes) {
  Section out;
  out.bitmap = bitmapFromBmpResource(reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<int32_t>(bytes.size()), &out.width, &out.height);
  if (out.bitmap != nullptr) GetObjectW(out.bitmap, sizeof out.info, &out.info);
  return out;
}

TEST(SplashConfig, EntriesSplitAtBarsAndTheFirstEquals) {
  // The text holds a NUL before "|Hidden=1", and sizeof - 1 passes it along. The expected list
  // ends at "Second", so parsing stops at the first NUL. "||" yields an empty entry, "B" an empty
  // value, and "C=x=y" is split only at its first '='.
  const char text[] = "A=1|B|C=x=y||SplashScreenTitle=First|SplashScreenTitle=Second\0|Hidden=1";
  SplashConfig config = parseSplashConfig(reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  SplashConfig expected{{"A", "1"}, {"B", ""}, {"C", "x=y"}, {"", ""}, {"SplashScreenTitle", "First"},
                        {"SplashScreenTitle", "Second"}};
  EXPECT_EQ(config, expected);
  EXPECT_EQ(splashTitle(config), "First");
  // The key must match case for case; with no match the title falls back to "My Splash Screen".
  EXPECT_EQ(splashTitle({{"splashscreentitle", "case counts"}}), "My Splash Screen");
}

TEST(SplashConfig, EntryValuesGiveSizeAndName) {
  struct Case {
    const char* value;
    int32_t width;
    int32_t height;
    const char* name;
  };
  // Runs of 'x' and ';' between the parts are skipped, but the name keeps any later ';', as in
  // "Big;x". Missing numbers give 0, and numbers beyond int32_t give INT32_MAX: 4294967296 is 2 to
  // the 32nd.
  for (const Case& c : {Case{"320x240;A", 320, 240, "A"}, Case{"320xxx240;;;Big;x", 320, 240, "Big;x"},
                        Case{"x;NoNumbers", 0, 0, "NoNumbers"}, Case{"", 0, 0, ""},
                        Case{"99999999999999x4294967296;N", INT32_MAX, INT32_MAX, "N"}}) {
    SplashChoice choice = parseSplashEntry(c.value);
    EXPECT_EQ(choice.width, c.width) << c.value;
    EXPECT_EQ(choice.height, c.height) << c.value;
    EXPECT_EQ(choice.resource, c.name) << c.value;
  }
}

TEST(SplashConfig, TheLargestEntryThatFitsIsChosenElseTheFirst) {
  struct Case {
    SplashConfig config;
    int32_t screenWidth;
    int32_t screenHeight;
    const char* chosen;
  };
  SplashConfig twoSizes{{"SplashScreen", "320x240;A"}, {"SplashScreen", "640x480;B"}};
  SplashConfig firstTooLarge{{"SplashScreen", "1024x768;Big"}, {"SplashScreen", "640x480;Small"}};
  SplashConfig wider{{"SplashScreen", "1024x768;Big"}, {"SplashScreen", "640x800;Tall"}};
  SplashConfig smaller{{"SplashScreen", "640x480;B"}, {"Other", "800x600;X"}, {"SplashScreen", "320x240;A"}};
  SplashConfig huge{{"SplashScreen", "1x1;One"}, {"SplashScreen", "99999999999x2;Huge"}};
  // At 800 x 600 both twoSizes entries fit and the larger one, B, wins, while 480 x 360 fits only
  // A. When nothing fits, the first entry is chosen: Big for firstTooLarge at 800 x 600, and Big
  // for wider at 800 x 700, where Tall's 800 rows are too many. Entries under another key, like
  // Other, are ignored. Huge's width is clamped to INT32_MAX, so Huge fits only a screen that
  // wide.
  for (const Case& c : {Case{twoSizes, 800, 600, "B"}, Case{twoSizes, 480, 360, "A"},
                        Case{firstTooLarge, 800, 600, "Big"}, Case{wider, 800, 700, "Big"},
                        Case{wider, 800, 900, "Tall"}, Case{smaller, 800, 600, "B"},
                        Case{huge, INT32_MAX, 600, "Huge"}, Case{huge, 800, 600, "One"}}) {
    SplashChoice choice;
    ASSERT_TRUE(chooseSplashEntry(c.config, c.screenWidth, c.screenHeight, choice));
    EXPECT_EQ(choice.resource, c.chosen) << c.screenWidth << " x " << c.screenHeight;
  }
  SplashChoice none;
  // A configuration without a SplashScreen entry gives no choice at all.
  EXPECT_FALSE(chooseSplashEntry({{"SplashScreenTitle", "T"}}, 800, 600, none));
}

TEST(SplashBitmap, RowsArePaddedToFourBytesAndCopiedFromThePixelOffset) {
  for (int32_t width : {300, 301}) {
    Section made = section(bmpFile(width, 3, 24, 0, 3));
    ASSERT_NE(made.bitmap, nullptr);
    EXPECT_EQ(made.width, width);
    EXPECT_EQ(made.height, 3);
    // The section's rows are padded like the file's, as computed in bmpFile.
    EXPECT_EQ(made.info.bmWidthBytes, width == 300 ? 900 : 904);
    const auto* bits = static_cast<const uint8_t*>(made.info.bmBits);
    // Byte 5 of file row 2 holds 2 + 5, and it appears at row 2 of the section, so the row order
    // is kept.
    EXPECT_EQ(bits[2 * made.info.bmWidthBytes + 5], 2 + 5);
    DeleteObject(made.bitmap);
  }
}

TEST(SplashBitmap, AnEightBitFileKeepsItsOwnColourTable) {
  // Four pixels of 8 bits make a 4-byte row that needs no padding; the table has three entries and
  // there are two rows.
  std::string file = bmpFile(4, 2, 8, 3, 2);
  Section made = section(file);
  ASSERT_NE(made.bitmap, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  RGBQUAD colours[256]{};
  HGDIOBJ previous = SelectObject(memory, made.bitmap);
  // The section's table always has 256 entries; only the first three come from the file.
  ASSERT_EQ(GetDIBColorTable(memory, 0, 256, colours), 256u);
  SelectObject(memory, previous);
  DeleteDC(memory);
  EXPECT_EQ(colours[2].rgbBlue, 2);
  // Entry 2 in the file is blue 2, green 4 and red 6.
  EXPECT_EQ(colours[2].rgbRed, 6);
  EXPECT_EQ(colours[3].rgbRed, 0);  // entries the file lacks are zero
  const auto* bits = static_cast<const uint8_t*>(made.info.bmBits);
  EXPECT_EQ(bits[0], 0);  // row 0 starts after the table
  // Byte 1 of row 1 is 1 + 1, found at byte 4 + 1 because each row is 4 bytes.
  EXPECT_EQ(bits[4 + 1], 2);
  DeleteObject(made.bitmap);
}

TEST(SplashBitmap, BrokenLayoutsGiveNoBitmap) {
  // Returns a changed copy, so every case starts from the same good file.
  auto with = [](std::string bytes, size_t at, uint32_t value, int size = 4) {
    putLe(bytes, at, value, size);
    return bytes;
  };
  std::string good = bmpFile(2, 2, 24, 0, 2);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case breaks one thing. The file is shorter than the 54-byte headers; the magic reads
  // "BA"; the header size is 108; the width is 0 or 65536; the height is negative (top-down); the
  // depth is 32 or 16 bits; an 8-bit file uses compression 1; or the pixel offset lies inside the
  // headers, one byte past the end, or near the 32-bit limit.
  for (const Case& c : {Case{"short", good.substr(0, 53)}, Case{"magic", with(good, 0, 'B' | 'A' << 8, 2)},
                        Case{"header size", with(good, 14, 108)}, Case{"width 0", with(good, 18, 0)},
                        Case{"width 65536", with(good, 18, 65536)}, Case{"top-down", with(good, 22, 0xFFFFFFFE)},
                        Case{"32 bits", with(good, 28, 32, 2)}, Case{"16 bits", with(good, 28, 16, 2)},
                        Case{"RLE", with(with(good, 28, 8, 2), 30, 1)},
                        Case{"offset inside the header", with(good, 10, 20)},
                        Case{"offset past the end", with(good, 10, static_cast<uint32_t>(good.size()) + 1)},
                        Case{"offset far past the end", with(good, 10, 0xFFFFFFF0)}}) {
    EXPECT_EQ(section(c.bytes).bitmap, nullptr) << c.what;
  }
  // Rows the data does not hold stay zero; an offset at the very end holds
  // no row at all.
  Section partial = section(bmpFile(2, 4, 24, 0, 1) + "xx");
  ASSERT_NE(partial.bitmap, nullptr);
  const auto* bits = static_cast<const uint8_t*>(partial.info.bmBits);
  EXPECT_EQ(bits[1], 1);
  EXPECT_EQ(bits[8 + 1], 0);
  DeleteObject(partial.bitmap);
  // An offset equal to the file's size still gives a bitmap, just one with no rows copied, while
  // one byte further is rejected.
  Section empty = section(with(good, 10, static_cast<uint32_t>(good.size())));
  EXPECT_NE(empty.bitmap, nullptr);
  DeleteObject(empty.bitmap);
}

// The executable's resources hold a configuration and a 24-bit splash
// bitmap of 8 x 4 in two colours (left half red, right half blue).
class SplashWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::gui::resetWindowSystem();
    // The headers come first with no rows; the four rows of 8 pixels are appended below, 24 bytes
    // each, so no padding is needed.
    bitmap_ = bmpFile(8, 4, 24, 0, 0);
    for (int row = 0; row < 4; ++row) {
      // Pixels are stored blue, green, red, so the first triple is red and the second blue.
      for (int x = 0; x < 8; ++x) bitmap_ += x < 4 ? std::string("\0\0\xFF", 3) : std::string("\xFF\0\0", 3);
    }
    useResources({{"SPLASHSCREEN/PICTURE", bitmap_},
                  {"TEXT/CONFIG", "SplashScreenTitle=Starting|SplashScreen=8x4;Picture"}});
  }
  void useResources(const DirectoryEntries& entries) {
    image_ = directoryImage(entries);
    // A null module stands for the executable itself.
    win32::setModuleResources(nullptr, reinterpret_cast<const uint8_t*>(image_.data()),
                              static_cast<uint32_t>(image_.size()));
  }
  void TearDown() override {
    // The splash is closed and its window waited out before the resources it reads are taken away.
    closeSplashScreen();
    waitForNoSplash();
    win32::gui::unpublishDesktopWindows();
    win32::setModuleResources(nullptr, nullptr, 0);
    win32::gui::resetWindowSystem();
  }

  // Polls up to 200 times, 10 ms apart, for every IXO_SPLASH window to be gone, and reports
  // whether that happened.
  static bool waitForNoSplash() {
    for (int tries = 0; tries < 200; ++tries) {
      if (FindWindowW(u"IXO_SPLASH", nullptr) == nullptr) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  DesktopSetting setting_{"splash-window"};
  std::string bitmap_;
  std::string image_;
};

TEST_F(SplashWindowTest, ShowsTheBitmapCentredUntilClosed) {
  HWND splash = splashScreenStart(nullptr, nullptr);
  ASSERT_NE(splash, nullptr);
  // The window's title comes from SplashScreenTitle in the configuration.
  EXPECT_EQ(FindWindowW(u"IXO_SPLASH", u"Starting"), splash);
  RECT bounds{};
  GetWindowRect(splash, &bounds);
  // The window is centred across the screen, and its height equals the bitmap's 4 rows.
  EXPECT_EQ(bounds.left, (GetSystemMetrics(SM_CXSCREEN) - 8) / 2);
  EXPECT_EQ(bounds.bottom - bounds.top, 4);
  win32::gui::Pixels pixels;
  ASSERT_TRUE(win32::gui::readPixels(splash, pixels));
  // Pixel (0, 0) lies in the red left half and (7, 3) in the blue right half.
  EXPECT_EQ(pixels.at(0, 0), 0xFF0000u);
  EXPECT_EQ(pixels.at(7, 3), 0x0000FFu);
  EXPECT_TRUE(closeSplashScreen());
  EXPECT_TRUE(waitForNoSplash());
}

TEST_F(SplashWindowTest, TitleAndResourceNameBytesAreLatinOne) {
  // Resource names are kept in modified UTF-8: U+00E9 is C3 A9.
  useResources({{"SPLASHSCREEN/PICT\xC3\xA9", bitmap_},
                {"TEXT/CONFIG", "SplashScreenTitle=Caf\xE9|SplashScreen=8x4;Pict\xE9"}});
  // The Latin-1 name in the configuration still finds the resource stored under its UTF-8 name.
  HWND splash = splashScreenStart(nullptr, nullptr);
  ASSERT_NE(splash, nullptr);
  char16_t title[16] = {};
  GetWindowTextW(splash, title, 16);
  EXPECT_EQ(std::u16string(title), u"Caf\u00E9");
}

TEST_F(SplashWindowTest, ACloseBeforeTheWindowExistsKeepsItFromAppearing) {
  // The splash thread cannot make its window while the lock is held: the
  // start gives up waiting, and the host's close comes before the window.
  EnterCriticalSection(&splashLock());
  EXPECT_EQ(splashScreenStart(nullptr, nullptr), nullptr);
  EXPECT_FALSE(closeSplashScreen());
  LeaveCriticalSection(&splashLock());
  // The pause gives the splash thread time to run once the lock is free.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(FindWindowW(u"IXO_SPLASH", nullptr), nullptr);
}

TEST_F(SplashWindowTest, NoConfigurationOrAMissingBitmapShowsNothing) {
  // The cases are no resources at all, a configuration naming an absent resource, and a resource
  // of just "BM", far too short for the headers.
  for (const DirectoryEntries& entries :
       {DirectoryEntries{}, DirectoryEntries{{"TEXT/CONFIG", "SplashScreen=8x4;Absent"}},
        DirectoryEntries{{"SPLASHSCREEN/A", "BM"}, {"TEXT/CONFIG", "SplashScreen=8x4;A"}}}) {
    useResources(entries);
    EXPECT_EQ(splashScreenStart(nullptr, nullptr), nullptr);
  }
}

}  // namespace
}  // namespace ixo
