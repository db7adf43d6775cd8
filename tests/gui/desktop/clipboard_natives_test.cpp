#include "gui/desktop/clipboard_natives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../natives/table_file_support.h"
#include "../../vm/machine_fixture.h"
#include "gui/desktop/clipboard.h"
#include "platform/host.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"
#include "win32/clipboard.h"

namespace ixo {
namespace {

using classtest::ClassWriter;

// Natives read their arguments as an array of words, in the order given here, for example
// {clipboard, kinds, object}.
uint32_t call(NativeFunction native, std::vector<uint32_t> args = {}) { return native(args.data()); }

// A host whose clipboard is the stand-in's, opened for no window.
class ClipboardHost : public SystemHost {
 public:
  Clipboard* openClipboard(bool& unsupported) override {
    unsupported = false;
    return Clipboard::open(nullptr);
  }
};

// The machine with the classes the natives make and raise, and a host
// whose clipboard is the stand-in's; everything put back afterwards.
class ClipboardNativesTest : public classtest::MachineTest {
 protected:
  void SetUp() override {
    setUpMachine(NativeRows());
    defineCoreClasses();
    ASSERT_NE(defineEmpty("java/lang/UnsupportedOperationException", "java/lang/Throwable"), nullptr);
    savedStringClass_ = heap().stringClass;
    ClassWriter stringClass("java/lang/String");
    stringClass.addField(0, "value", "[C");
    // newString and javaStringView then work on a String whose value field is a char array;
    // TearDown puts the previous class back.
    heap().stringClass = define("java/lang/String", stringClass.bytes());
    ASSERT_NE(heap().stringClass, nullptr);
    savedHost_ = systemHost;
    win32::resetClipboard();
    host_ = std::make_unique<ClipboardHost>();
    systemHost = host_.get();
  }
  void TearDown() override {
    peerTable().releaseAll();
    systemHost = savedHost_;
    host_.reset();
    heap().stringClass = savedStringClass_;
    MachineTest::TearDown();
    win32::resetClipboard();
  }

  static uint32_t string(const std::u16string& text) {
    return newString(static_cast<int32_t>(text.size()), nullptr, text.data());
  }
  uint32_t openClipboard() { return call(nativeClipboardControl, {0, kOpen}); }
  uint32_t data(uint32_t clipboard, uint32_t kinds, uint32_t object = 0) {
    return call(nativeClipboardData, {clipboard, kinds, object});
  }
  static uint32_t intArray(std::vector<uint32_t> words) {
    uint32_t array = newArray(kTypeInt, static_cast<int32_t>(words.size()));
    std::memcpy(ArrayRange(array).data(), words.data(), 4 * words.size());
    return array;
  }
  static std::vector<uint32_t> wordsOf(uint32_t array) {
    ArrayRange range(array);
    return std::vector<uint32_t>(range.data<uint32_t>(), range.data<uint32_t>() + range.count);
  }
  static std::u16string textOf(uint32_t string) {
    WideView view = javaStringView(string);
    return view.text == nullptr ? u"<null>" : std::u16string(view.text, static_cast<size_t>(view.length));
  }

  // Operation bits of the control word; the low bits are the kinds the cases use: 0x1 text, 0x2
  // image, 0x4 file list.
  static constexpr uint32_t kOpen = 1u << 30;
  static constexpr uint32_t kClose = 1u << 29;
  static constexpr uint32_t kEmpty = 1u << 31;
  static constexpr uint32_t kFormats = 1u << 28;

  std::unique_ptr<SystemHost> host_;

 private:
  ClassRecord* savedStringClass_ = nullptr;
  SystemHost* savedHost_ = nullptr;
};

// Both natives sit at the keys of their rows in the table file, with the
// descriptor and kind it declares.
TEST(ClipboardNativeRows, ServeTheMethodsTheTableFileDeclares) {
  expectRowsMatchTheTableFile(clipboardNatives());
  std::map<uint32_t, NativeFunction> rows;
  // emplace answers false for a key already present, so this also checks that no two rows share a
  // key.
  for (const NativeMethodEntry& entry : clipboardNatives()) EXPECT_TRUE(rows.emplace(entry.key, entry.function).second);
  EXPECT_EQ(rows, (std::map<uint32_t, NativeFunction>{{0xab51a152, nativeClipboardControl},
                                                       {0xab512db9, nativeClipboardData}}));
}

TEST_F(ClipboardNativesTest, AHostWithoutAClipboardRaisesOnOpenAndNoIdNamesOne) {
  host_ = std::make_unique<SystemHost>();
  systemHost = host_.get();
  // Closing id 0 answers 0 and raises nothing; only opening needs a clipboard.
  EXPECT_EQ(call(nativeClipboardControl, {0, kClose}), 0u);
  EXPECT_FALSE(exceptionPending());
  // The console host has no clipboard at all.
  EXPECT_EQ(call(nativeClipboardControl, {0, kOpen}), 0u);
  expectPending("java/lang/UnsupportedOperationException", "");
  clearPendingException();
}

TEST_F(ClipboardNativesTest, AnOpenedClipboardIsAPeerUntilClosed) {
  uint32_t clipboard = openClipboard();
  ASSERT_NE(clipboard, 0u);
  EXPECT_EQ(peerTable().kindOf(clipboard), PeerKind::kClipboard);
  // One opening at a time, as when another program holds the clipboard.
  EXPECT_EQ(openClipboard(), 0u);
  // Close ends the id.
  uint32_t text = string(u"a");
  // A successful put answers the object itself, and a refused one answers 0.
  EXPECT_EQ(data(clipboard, 0x1, text), text);
  // The query answers the asked kinds that are present: with only text (0x1) stored, asking 0x7
  // gives 0x1 and asking 0x6 gives 0.
  EXPECT_EQ(call(nativeClipboardControl, {clipboard, kFormats | 0x7}), 0x1u);
  EXPECT_EQ(call(nativeClipboardControl, {clipboard, kFormats | 0x6}), 0u);
  // Empty answers 1 and clears the formats, while the id stays open until the close below.
  EXPECT_EQ(call(nativeClipboardControl, {clipboard, kEmpty}), 1u);
  EXPECT_EQ(call(nativeClipboardControl, {clipboard, kFormats | 0x7}), 0u);
  EXPECT_EQ(call(nativeClipboardControl, {clipboard, 0}), 0u);
  EXPECT_EQ(call(nativeClipboardControl, {clipboard, kClose}), 1u);
  EXPECT_EQ(peerTable().kindOf(clipboard), PeerKind::kNone);
  EXPECT_EQ(call(nativeClipboardControl, {clipboard, kFormats | 0x7}), 0u);
  EXPECT_EQ(data(clipboard, 0x1), 0u);
  // Another thread may open it now.
  std::thread other([] {
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
  });
  other.join();
  uint32_t again = openClipboard();
  EXPECT_NE(again, 0u);
  call(nativeClipboardControl, {again, kClose});
}

TEST_F(ClipboardNativesTest, TextImagesAndFileListsComeBack) {
  uint32_t clipboard = openClipboard();
  uint32_t text = string(u"x\r\ny\rz");
  ASSERT_EQ(data(clipboard, 0x1, text), text);
  // Only CRLF pairs become LF on the way back; the lone CR before z is kept.
  EXPECT_EQ(textOf(data(clipboard, 0x1)), u"x\ny\rz");

  // Width 2 and height 1 come first, then width times height ARGB pixels.
  uint32_t image = intArray({2, 1, 0x80112233, 0xFF445566});
  ASSERT_EQ(data(clipboard, 0x2, image), image);
  // Images are tested first, whatever else the kinds ask for.
  EXPECT_EQ(wordsOf(data(clipboard, 0x3)), (std::vector<uint32_t>{2, 1, 0x80112233, 0xFF445566}));
  // Putting the image replaced the text, so asking for text alone finds nothing.
  EXPECT_EQ(data(clipboard, 0x1), 0u);

  uint32_t names = newObjectArray(heap().stringClass, 3);
  uint32_t first = string(u"/a");
  uint32_t second = string(u"/b c");
  ArrayRange(names).data<uint32_t>()[0] = first;
  // Slot 1 stays null and is skipped; each name comes back preceded by '|', which gives |/a|/b c.
  ArrayRange(names).data<uint32_t>()[2] = second;
  ASSERT_EQ(data(clipboard, 0x4, names), names);
  EXPECT_EQ(textOf(data(clipboard, 0x4)), u"|/a|/b c");
  EXPECT_EQ(data(clipboard, 0x8), 0u);
}

TEST_F(ClipboardNativesTest, DataOfTheWrongShapeIsNotPut) {
  uint32_t clipboard = openClipboard();
  struct Case {
    const char* what;
    uint32_t kinds;
    uint32_t object;
  } cases[] = {
      {"text not a String", 0x1, intArray({1})},
      {"image not an int array", 0x2, string(u"a")},
      {"image without its size", 0x2, intArray({1})},
      {"fewer pixels than the size", 0x2, intArray({2, 3, 1, 2, 3, 4, 5})},
      {"size whose product wraps", 0x2, intArray({0x10000, 0x10000, 1})},
      {"negative size", 0x2, intArray({static_cast<uint32_t>(-1), 1, 1})},
      {"file list not an array of objects", 0x4, intArray({1})},
      {"no known kind", 0x8, string(u"a")},
  };
  // Each shape answers 0. In the wrapping case, 0x10000 x 0x10000 is 2^32, which is 0 in 32 bits,
  // and only one pixel is given.
  for (const Case& c : cases) EXPECT_EQ(data(clipboard, c.kinds, c.object), 0u) << c.what;
  // Id 0 and an id that no peer holds are refused as well.
  EXPECT_EQ(data(0, 0x1, string(u"a")), 0u);
  EXPECT_EQ(data(12345, 0x1, string(u"a")), 0u);
}

}  // namespace
}  // namespace ixo
