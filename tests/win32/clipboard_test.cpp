/*
 * Exercises the Win32 clipboard built here: global memory blocks, ownership by the one thread that
 * opened it, data that is put and replaced, text and DIB formats made on demand from what was put,
 * and DROPFILES lists. A ClipboardShare stands in for another program. Closing a changed clipboard
 * publishes it to the share. When the share does not speak for the shared clipboard, its offered
 * formats are listed and fetched only on their first read. Each fixture case resets the clipboard
 * before and after, and the shared variant installs the share only between those resets.
 */
#include "win32/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/win32/global_block.h"
#include "win32/desktop.h"
#include "win32/errors.h"
#include "win32/gdi/gdi.h"

namespace {

// Each case starts with an empty clipboard opened by this thread.
class Win32Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::resetClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
  }
  void TearDown() override { win32::resetClipboard(); }

  // EnumClipboardFormats takes the previous format and returns 0 after the last, so starting from
  // 0 walks the clipboard's whole list in its own order.
  std::vector<UINT> formats() {
    std::vector<UINT> listed;
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
      listed.push_back(format);
    }
    return listed;
  }
};

TEST(Win32GlobalMemory, BlocksAreZeroedSizedAndGoneWhenFreed) {
  HGLOBAL block = GlobalAlloc(GHND, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 10u);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10), std::vector<uint8_t>(10, 0));
  // Releasing the only lock returns FALSE with ERROR_SUCCESS, which tells it apart from a failure;
  // a second unlock finds no lock and sets ERROR_NOT_LOCKED.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  // GlobalFree returns null on success and hands the handle back on failure, so freeing the block
  // a second time returns the block itself.
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, maxGlobalBlockBytes + 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(Win32Clipboard, OnlyTheOpeningThreadUsesItUntilItCloses) {
  // Four bytes: the single UTF-16 unit of "a" and its terminator.
  HGLOBAL text = blockWith(u"a", 4);
  std::thread other([] {
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  });
  other.join();
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
  EXPECT_TRUE(CloseClipboard());
  // Reading data needs the clipboard open, but IsClipboardFormatAvailable does not, and CF_TEXT
  // counts as available though only CF_UNICODETEXT was put.
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  std::thread later([] {
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
  });
  later.join();
  // The other thread's open and close ended this thread's hold, so closing again fails.
  EXPECT_FALSE(CloseClipboard());
  EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(uintptr_t{0x7777})));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Win32Clipboard, DataIsTheClipboardsUntilEmptiedOrReplaced) {
  HGLOBAL first = blockWith("one", 4);
  HGLOBAL second = blockWith("two", 4);
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // CF_BITMAP wants a bitmap handle, so a global block is refused as an invalid handle.
  EXPECT_EQ(SetClipboardData(CF_BITMAP, first), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  ASSERT_EQ(SetClipboardData(CF_TEXT, first), first);
  ASSERT_EQ(SetClipboardData(CF_TEXT, second), second);
  EXPECT_EQ(GlobalSize(first), 0u);  // replaced: freed
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  ASSERT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
  // Formats come in the order they were put, followed by CF_UNICODETEXT, which is made from
  // CF_TEXT.
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_TEXT, CF_BITMAP, CF_UNICODETEXT}));
  // Emptying frees the text block and deletes the bitmap, so GetObjectW finds nothing; the empty
  // enumeration then ends with ERROR_SUCCESS, not an error.
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GlobalSize(second), 0u);
  BITMAP seen;
  EXPECT_EQ(GetObjectW(bitmap, sizeof seen, &seen), 0);
  EXPECT_EQ(formats(), std::vector<UINT>{});
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST_F(Win32Clipboard, TextIsMadeBothWaysAndEndsWithinTheBlock) {
  // No terminator: the text ends at the block's end.
  const char16_t wide[] = {u'a', 0x0101, u'\r', u'\n'};
  SetClipboardData(CF_UNICODETEXT, blockWith(wide, sizeof wide));
  HANDLE narrow = GetClipboardData(CF_TEXT);
  ASSERT_NE(narrow, nullptr);
  // U+0101 becomes the two UTF-8 bytes C4 81, CR and LF pass through unchanged, and a 0 is added:
  // six bytes from four units.
  EXPECT_EQ(bytesOf(narrow), (std::vector<uint8_t>{'a', 0xC4, 0x81, '\r', '\n', 0}));
  EXPECT_EQ(GetClipboardData(CF_TEXT), narrow);  // kept once made

  // Putting data drops what was made; text stops at its first 0.
  EmptyClipboard();
  // Nine bytes: h, the two UTF-8 bytes of é, a 0, then junk. Conversion stops at the 0 and gives
  // h, é and a terminator, three units in all.
  SetClipboardData(CF_TEXT, blockWith("h\xC3\xA9\0junk", 9));
  HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
  std::vector<uint8_t> units = bytesOf(unicode);
  std::u16string text(reinterpret_cast<const char16_t*>(units.data()), units.size() / 2);
  EXPECT_EQ(text, std::u16string(u"h\u00e9\0", 3));
}

TEST_F(Win32Clipboard, DibIsMadeFromADibV5WhoseHeaderFits) {
  std::vector<uint8_t> v5(sizeof(BITMAPV5HEADER) + 8);
  // Only the second argument is checked below, as biHeight -1; a negative height means the rows
  // run top-down.
  BITMAPV5HEADER header = argbDibV5Header(2, -1);
  std::memcpy(v5.data(), &header, sizeof header);
  const uint32_t pixels[2] = {0x11223344, 0x55667788};
  std::memcpy(v5.data() + sizeof header, pixels, sizeof pixels);
  SetClipboardData(CF_DIBV5, blockWith(v5.data(), v5.size()));
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_DIBV5, CF_DIB}));
  std::vector<uint8_t> dib = bytesOf(GetClipboardData(CF_DIB));
  // 40 bytes of BITMAPINFOHEADER, 12 bytes of red, green and blue masks with no alpha mask, then
  // the two 4-byte pixels unchanged.
  ASSERT_EQ(dib.size(), 40u + 12u + 8u);
  BITMAPINFOHEADER info;
  std::memcpy(&info, dib.data(), sizeof info);
  EXPECT_EQ(info.biSize, 40u);
  EXPECT_EQ(info.biHeight, -1);
  uint32_t masksAndPixels[5];
  std::memcpy(masksAndPixels, dib.data() + 40, sizeof masksAndPixels);
  EXPECT_EQ(std::vector<uint32_t>(masksAndPixels, masksAndPixels + 5),
            (std::vector<uint32_t>{0xFF0000, 0xFF00, 0xFF, 0x11223344, 0x55667788}));

  // A header larger than its block makes nothing.
  header.bV5Size = static_cast<DWORD>(v5.size() + 1);
  std::memcpy(v5.data(), &header, sizeof header);
  EmptyClipboard();
  // bV5Size now claims one byte more than the block holds, so no CF_DIB can be made from it.
  SetClipboardData(CF_DIBV5, blockWith(v5.data(), v5.size()));
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
}

// A DROPFILES list in a block, names as given (wide or narrow units).
template <typename Unit>
HGLOBAL dropBlock(DWORD at, std::basic_string<Unit> names, BOOL wide) {
  // The block is the names' offset plus the names. With an offset of 20 the names start right
  // after the 20-byte head, and a larger offset leaves a gap.
  std::vector<uint8_t> bytes(at + names.size() * sizeof(Unit));
  // Fields in order: pFiles, the point (3, 4), fNC and fWide.
  DROPFILES head{at, {3, 4}, FALSE, wide};
  std::memcpy(bytes.data(), &head, sizeof head);
  std::memcpy(bytes.data() + at, names.data(), names.size() * sizeof(Unit));
  return blockWith(bytes.data(), bytes.size());
}

std::vector<std::u16string> droppedNames(HDROP drop) {
  std::vector<std::u16string> names;
  // Index 0xFFFFFFFF asks for the number of names rather than one name.
  UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char16_t name[64];
    DragQueryFileW(drop, i, reinterpret_cast<LPWSTR>(name), 64);
    names.emplace_back(name);
  }
  return names;
}

// The clipboard of another program as a share: it keeps what the store
// publishes, and offers its formats with a text of its own (any other
// format it offers it cannot hand over).
class OtherProgram : public win32::ClipboardShare {
 public:
  // Keeps every published clipboard so tests can count and inspect them.
  void publish(win32::SharedClipboard contents) override { published.push_back(std::move(contents)); }
  bool speaksForShared() override { return speaks; }
  std::vector<UINT> offered() override {
    // Counted so a test can show whether the other program was asked for its formats at all.
    asked++;
    return formats;
  }
  HGLOBAL fetch(UINT format) override {
    fetched.push_back(format);
    // Eight bytes: "far" and its terminator. Every other format yields null, which the clipboard
    // then stops offering.
    return format == CF_UNICODETEXT ? blockWith(u"far", 8) : nullptr;
  }

  std::vector<win32::SharedClipboard> published;
  bool speaks = true;
  std::vector<UINT> formats;
  int asked = 0;
  std::vector<UINT> fetched;
};

class Win32SharedClipboard : public Win32Clipboard {
 protected:
  void SetUp() override {
    Win32Clipboard::SetUp();
    // Installed after the base SetUp has reset and opened the clipboard, and removed in TearDown
    // before the final reset, so other_ is registered only while the fixture lives.
    win32::setClipboardShare(&other_);
  }
  void TearDown() override {
    win32::setClipboardShare(nullptr);
    Win32Clipboard::TearDown();
  }
  OtherProgram other_;
};

TEST_F(Win32SharedClipboard, ClosingAChangedStorePublishesItsTextPictureAndFiles) {
  // Four bytes: h, the two UTF-8 bytes of é, and a terminator; the share receives it as the UTF-16
  // text h é.
  SetClipboardData(CF_TEXT, blockWith("h\xC3\xA9", 4));
  std::vector<uint8_t> v5(sizeof(BITMAPV5HEADER) + 4);
  BITMAPV5HEADER header = argbDibV5Header(1, 1);
  std::memcpy(v5.data(), &header, sizeof header);
  SetClipboardData(CF_DIBV5, blockWith(v5.data(), v5.size()));
  // Wide names at offset 20, with a double 0 ending the list.
  SetClipboardData(CF_HDROP, dropBlock<char16_t>(20, std::u16string(u"/a\0/b c\0\0", 9), TRUE));
  ASSERT_TRUE(CloseClipboard());
  ASSERT_EQ(other_.published.size(), 1u);
  const win32::SharedClipboard& shared = other_.published[0];
  EXPECT_EQ(shared.text, u"h\u00e9");
  ASSERT_TRUE(shared.dib.has_value());
  EXPECT_EQ(*shared.dib, v5);  // as it is: its alpha mask goes along
  EXPECT_EQ(shared.files, (std::vector<std::u16string>{u"/a", u"/b c"}));

  // An open that changes nothing publishes nothing; emptying publishes the
  // empty clipboard.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Only reads, so the clipboard is unchanged and the following close publishes nothing.
  GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(other_.published.size(), 1u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_TRUE(CloseClipboard());
  ASSERT_EQ(other_.published.size(), 2u);
  // The emptied clipboard is published with text, picture and files all absent.
  EXPECT_FALSE(other_.published[1].text || other_.published[1].dib || other_.published[1].files);
  EXPECT_EQ(other_.asked, 0);  // the store spoke for the clipboard throughout
}

TEST_F(Win32SharedClipboard, AnotherProgramsFormatsAreListedAndFetchedOnTheirFirstRead) {
  SetClipboardData(CF_TEXT, blockWith("mine", 5));
  ASSERT_TRUE(CloseClipboard());
  // From here the other program answers for the clipboard and offers these two formats.
  other_.speaks = false;
  other_.formats = {CF_UNICODETEXT, CF_DIB};
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // closed: asked afresh
  // CF_HDROP is neither offered nor made from anything offered.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));

  ASSERT_TRUE(OpenClipboard(nullptr));
  // The offered formats come first in the other program's order, then CF_TEXT made from its text;
  // listing them fetches nothing.
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_UNICODETEXT, CF_DIB, CF_TEXT}));
  EXPECT_TRUE(other_.fetched.empty());
  // Reading CF_TEXT fetches CF_UNICODETEXT and converts "far" into four bytes, the last of them
  // the terminator.
  HANDLE narrow = GetClipboardData(CF_TEXT);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(bytesOf(narrow), (std::vector<uint8_t>{'f', 'a', 'r', 0}));
  GetClipboardData(CF_UNICODETEXT);
  EXPECT_EQ(other_.fetched, std::vector<UINT>{CF_UNICODETEXT});  // kept once fetched
  // A format that cannot be fetched is offered no more.
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_UNICODETEXT, CF_TEXT}));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(other_.published.size(), 1u);  // "mine" alone: reading publishes nothing

  // Put data replaces what the other program offered.
  ASSERT_TRUE(OpenClipboard(nullptr));
  SetClipboardData(CF_HDROP, dropBlock<char16_t>(20, std::u16string(u"/x\0\0", 4), TRUE));
  EXPECT_EQ(formats(), std::vector<UINT>{CF_HDROP});
}

TEST(Win32DropBlocks, FileListsAreReadWithinTheBlock) {
  using Names = std::vector<std::u16string>;
  // Wide names right after the head, ending with a double 0, give two names.
  EXPECT_EQ(droppedNames(dropBlock<char16_t>(20, std::u16string(u"a\0bc\0\0", 6), TRUE)), (Names{u"a", u"bc"}));
  // Narrow names are UTF-8; the list may end at the block's end.
  EXPECT_EQ(droppedNames(dropBlock<char>(24, std::string("\xC3\xA9\0z", 4), FALSE)), (Names{u"\u00e9", u"z"}));
  // One wide name, so the block is 22 bytes. DragQueryPoint returns the head's point (3, 4), and
  // DragFinish frees the block.
  HDROP drop = dropBlock<char16_t>(20, u"x", TRUE);
  POINT point{};
  EXPECT_TRUE(DragQueryPoint(drop, &point));
  EXPECT_EQ(point.x, 3);
  EXPECT_EQ(point.y, 4);
  DragFinish(drop);
  EXPECT_EQ(GlobalSize(drop), 0u);
  // The names' offset must lie within the block and after the head.
  for (DWORD at : {0u, 19u, 23u}) {
    // Offsets 0 and 19 fall inside the 20-byte head, and 23 lies past the end of the 22-byte
    // block.
    HDROP bad = dropBlock<char16_t>(20, u"x", TRUE);
    DROPFILES head;
    std::memcpy(&head, GlobalLock(bad), sizeof head);
    head.pFiles = at;
    std::memcpy(GlobalLock(bad), &head, sizeof head);
    // Each GlobalLock above added a lock, so two unlocks are needed before the block is freed.
    GlobalUnlock(bad);
    GlobalUnlock(bad);
    // An offset outside the allowed range gives a count of 0 and sets ERROR_INVALID_HANDLE.
    EXPECT_EQ(DragQueryFileW(bad, 0xFFFFFFFFu, nullptr, 0), 0u) << at;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    GlobalFree(bad);
  }
}

}  // namespace
