#include "gui/desktop/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/win32/global_block.h"
#include "win32/clipboard.h"
#include "win32/gdi/gdi.h"

namespace ixo {
namespace {

// The clipboard's picture as its pixels; empty when there is none.
std::vector<uint32_t> pixelsOf(Clipboard& clipboard) {
  std::vector<uint32_t> pixels;
  bool read = clipboard.readImage([&](int32_t width, int32_t height) {
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    return pixels.data();
  });
  EXPECT_EQ(read, !pixels.empty());
  return pixels;
}

bool openFromAnotherThread() {
  bool opened = false;
  std::thread other([&] {
    opened = OpenClipboard(nullptr) != FALSE;
    if (opened) CloseClipboard();
  });
  other.join();
  return opened;
}

// The stand-in's clipboard as it is between operations: the block of the
// format, and a block put there.
std::vector<uint8_t> storedBytes(UINT format) {
  std::vector<uint8_t> bytes;
  if (!OpenClipboard(nullptr)) return bytes;
  if (HANDLE data = GetClipboardData(format)) bytes = bytesOf(data);
  CloseClipboard();
  return bytes;
}

HANDLE store(UINT format, HANDLE data) {
  if (!OpenClipboard(nullptr)) return nullptr;
  HANDLE put = SetClipboardData(format, data);
  CloseClipboard();
  return put;
}

// Each case holds an opening of an empty clipboard.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::resetClipboard();
    clipboard = Clipboard::open(nullptr);
    ASSERT_NE(clipboard, nullptr);
  }
  void TearDown() override {
    if (clipboard != nullptr) clipboard->dropRef();
    win32::resetClipboard();
  }

  void putDibV5(const BITMAPV5HEADER& header, std::vector<uint32_t> pixels) {
    std::vector<uint8_t> block(sizeof header + 4 * pixels.size());
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + sizeof header, pixels.data(), 4 * pixels.size());
    store(CF_DIBV5, blockWith(block.data(), block.size()));
  }

  Clipboard* clipboard = nullptr;
};

// The machine has one opening at a time, ended by close or by letting it
// go; the stand-in's clipboard is held only while an operation runs, and an
// operation that cannot open it (another thread holds it) does nothing.
TEST_F(ClipboardTest, OneOpeningAtATimeWhichHoldsTheClipboardOnlyDuringAnOperation) {
  EXPECT_EQ(Clipboard::open(nullptr), nullptr);
  EXPECT_TRUE(openFromAnotherThread());
  ASSERT_TRUE(clipboard->setText(WideView(u"kept", 4, true)));

  std::promise<void> held;
  std::promise<void> done;
  std::thread holder([&] {
    OpenClipboard(nullptr);
    held.set_value();
    done.get_future().wait();
    CloseClipboard();
  });
  held.get_future().wait();
  EXPECT_FALSE(clipboard->setText(WideView(u"lost", 4, true)));
  TextBuffer out;
  EXPECT_FALSE(clipboard->getText(out));
  done.set_value();
  holder.join();
  ASSERT_TRUE(clipboard->getText(out));
  EXPECT_EQ(std::u16string(out.view().text, out.view().length), u"kept");

  clipboard->dropRef();
  clipboard = Clipboard::open(nullptr);
  ASSERT_NE(clipboard, nullptr);
  clipboard->close();
  Clipboard* again = Clipboard::open(nullptr);
  EXPECT_NE(again, nullptr);
  if (again != nullptr) again->dropRef();
}

// Text goes only when its UTF-8 form fits the cap that another program's
// text is taken in: 22,369,622 x U+20AC is 44.7 MB as units but passes the
// 64 MB as UTF-8, and leaves the clipboard as it was.
TEST_F(ClipboardTest, TextLongerThanTheCapAsUtf8IsRefused) {
  ASSERT_TRUE(clipboard->setText(WideView(u"kept", 4, true)));
  std::u16string euros(win32::maxClipboardTextBytes / 3 + 1, u'\u20ac');
  EXPECT_FALSE(clipboard->setText(WideView(euros.c_str(), static_cast<int32_t>(euros.size()), true)));
  TextBuffer out;
  ASSERT_TRUE(clipboard->getText(out));
  EXPECT_EQ(std::u16string(out.view().text, out.view().length), u"kept");
}

TEST_F(ClipboardTest, TextGoesAsUnicodeAndLowBytesAndComesBackWithLfLineEnds) {
  const char16_t text[] = u"a\u0101\r\n\r";
  ASSERT_TRUE(clipboard->setText(WideView(text, 5, true)));
  EXPECT_EQ(storedBytes(CF_TEXT), (std::vector<uint8_t>{'a', 0x01, '\r', '\n', '\r', 0}));
  TextBuffer out;
  ASSERT_TRUE(clipboard->getText(out));
  EXPECT_EQ(std::u16string(out.view().text, out.view().length), u"a\u0101\n\r");

  // Narrow text alone is UTF-8 and may lack its terminator.
  clipboard->empty();
  store(CF_TEXT, blockWith("\xC3\xA9\r\n", 4));
  TextBuffer narrow;
  ASSERT_TRUE(clipboard->getText(narrow));
  EXPECT_EQ(std::u16string(narrow.view().text, narrow.view().length), u"\u00e9\n");
  clipboard->empty();
  EXPECT_FALSE(clipboard->getText(narrow));
}

TEST_F(ClipboardTest, ImagesArePutAsTopDownDibV5AndReadBack) {
  const uint32_t pixels[6] = {1, 2, 3, 4, 5, 0x80FFFFFF};
  ASSERT_TRUE(clipboard->setImage(2, 3, pixels, 6));
  std::vector<uint8_t> block = storedBytes(CF_DIBV5);
  ASSERT_EQ(block.size(), 124u + 24u);
  BITMAPV5HEADER header;
  std::memcpy(&header, block.data(), sizeof header);
  EXPECT_EQ(header.bV5SizeImage, 24u);
  EXPECT_EQ(header.bV5Height, -3);
  EXPECT_EQ(header.bV5CSType, 0x57696E20u);
  EXPECT_EQ(pixelsOf(*clipboard), std::vector<uint32_t>(pixels, pixels + 6));
  EXPECT_EQ(clipboard->availableFormats(0x7), kClipboardImage);
}

// The picture is held to the pixel limit alone: a side longer than a
// bitmap may have comes back whole.
TEST_F(ClipboardTest, ALongThinImageComesBackAsItWasPut) {
  for (auto [width, height] : {std::pair{1, 32768}, std::pair{40000, 2}}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i);
    ASSERT_TRUE(clipboard->setImage(width, height, pixels.data(), static_cast<int64_t>(pixels.size())));
    EXPECT_EQ(pixelsOf(*clipboard), pixels) << width << " x " << height;
  }
}

TEST_F(ClipboardTest, SetImageRefusesSizesItsPixelsDoNotCover) {
  const uint32_t pixels[6] = {};
  struct Case {
    int32_t width, height;
    int64_t available;
  } cases[] = {{2, 3, 5}, {0, 3, 6}, {-2, -3, 6}, {0x10000, 0x10000, 6}, {8193, 8192, INT64_MAX}};
  for (const Case& c : cases) {
    EXPECT_FALSE(clipboard->setImage(c.width, c.height, pixels, c.available)) << c.width << " x " << c.height;
  }
  EXPECT_EQ(clipboard->availableFormats(0x7), 0u);
}

// A picture of more pixels than another program takes from the shared
// clipboard (4096 x 4096) is not put, however many pixels are given.
TEST_F(ClipboardTest, SetImageRefusesAPictureLargerThanTheClipboardCarries) {
  std::vector<uint32_t> pixels(size_t{4096} * 4097, 0xFF336699u);
  const int64_t count = static_cast<int64_t>(pixels.size());
  EXPECT_FALSE(clipboard->setImage(4096, 4097, pixels.data(), count));
  EXPECT_FALSE(clipboard->setImage(1, (1 << 24) + 1, pixels.data(), count));
  EXPECT_EQ(clipboard->availableFormats(0x7), 0u);
  EXPECT_TRUE(clipboard->setImage(1, 1 << 24, pixels.data(), count));
}

// A DIBV5 other than a top-down 32-bit ARGB one, or one whose pixels do not
// fit its block, is read through its packed-DIB form and that form's checks.
TEST_F(ClipboardTest, OtherDibV5ImagesAreReadThroughTheirDibForm) {
  putDibV5(argbDibV5Header(1, 2), {0x00000001, 0x00000002});  // bottom-up
  EXPECT_EQ(pixelsOf(*clipboard), (std::vector<uint32_t>{0xFF000002, 0xFF000001}));

  BITMAPV5HEADER swapped = argbDibV5Header(1, -1);
  swapped.bV5RedMask = 0xFF;
  swapped.bV5BlueMask = 0xFF0000;
  clipboard->empty();
  putDibV5(swapped, {0x00112233});
  EXPECT_EQ(pixelsOf(*clipboard), (std::vector<uint32_t>{0xFF332211}));

  clipboard->empty();
  putDibV5(argbDibV5Header(2, -2), {1, 2, 3});  // a pixel short
  EXPECT_TRUE(pixelsOf(*clipboard).empty());
}

TEST_F(ClipboardTest, ABitmapIsCopiedAndStaysTheClipboards) {
  const uint32_t pixels[2] = {0x00FF0000, 0x000000FF};
  HBITMAP bitmap = CreateBitmap(2, 1, 1, 32, pixels);
  ASSERT_EQ(store(CF_BITMAP, bitmap), bitmap);
  EXPECT_EQ(pixelsOf(*clipboard), (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}));
  BITMAP info;
  EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(pixelsOf(*clipboard).size(), 2u);
}

TEST_F(ClipboardTest, FileListsGoAsWideDropFilesAndComeBackJoined) {
  ASSERT_TRUE(clipboard->setFileList({u"/a b", u"/c"}));
  std::vector<uint8_t> block = storedBytes(CF_HDROP);
  EXPECT_EQ(block.size(), 20u + 2 * (5 + 3) + 2);
  TextBuffer names;
  names.appendWide(u"|", 1);
  ASSERT_TRUE(clipboard->getFileList(names));
  EXPECT_EQ(std::u16string(names.view().text, names.view().length), u"|/a b|/c");
  clipboard->empty();
  EXPECT_FALSE(clipboard->getFileList(names));
}

}  // namespace
}  // namespace ixo
