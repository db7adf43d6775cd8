// The CLIPBOARD selection against a real X server (Xvfb in CI): a second
// client written here, on its own connection, takes what the program put
// and puts what the program reads, as another program would. Without
// DISPLAY the cases skip; the data conversions are checked without a
// server.
#include "win32/gui/x11_selection.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../gui/images/png_oracle.h"
#include "../global_block.h"
#include "../gdi/argb_dib.h"
#include "x11_other_owner.h"
#include "x11_test_support.h"
#include "gui/desktop/clipboard.h"
#include "gui/images/png_file.h"
#include "win32/desktop.h"
#include "win32/gdi/packed_dib.h"
#include "win32/gui/backend.h"
#include "win32/gui/x11_backend.h"
#include "win32/gui/x11_clipboard_data.h"
#include "win32/unicode.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace win32::gui;
using Clock = std::chrono::steady_clock;
using ixo::testing::argbDibV5;

// A packed DIB: a 40-byte header of 24-bit rows (bottom-up) and its rows.
std::vector<uint8_t> packedDib(LONG width, LONG height) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> dib(sizeof header + rowBytes * static_cast<size_t>(height));
  std::memcpy(dib.data(), &header, sizeof header);
  for (size_t i = sizeof header; i < dib.size(); i++) dib[i] = static_cast<uint8_t>(i * 7);
  return dib;
}

std::string bmpOf(const std::vector<uint8_t>& dib) { return bmpFromDib(dib).value_or(""); }

// The pixels of a packed DIB, top row first, with the alpha given.
std::vector<uint32_t> pixelsOf(const std::vector<uint8_t>& dib, uint32_t alpha) {
  win32::gdi::PackedDibLayout layout;
  EXPECT_TRUE(win32::gdi::readPackedDibLayout(dib.data(), dib.size(), layout));
  std::vector<uint32_t> pixels(static_cast<size_t>(layout.width) * layout.height);
  for (int32_t y = 0; y < layout.height; y++) {
    int32_t stored = layout.bottomUp ? layout.height - 1 - y : y;
    win32::gdi::convertPackedDibRow(layout, dib.data() + layout.bitsOffset + stored * layout.rowBytes,
                                    &pixels[static_cast<size_t>(y) * layout.width]);
  }
  for (uint32_t& pixel : pixels) pixel = (pixel & 0xFFFFFF) | alpha << 24;
  return pixels;
}

constexpr uint64_t kNoCap = UINT64_MAX;

TEST(X11ClipboardData, BmpFilesWrapCheckedPackedDibsAndComeInWithTheirAlpha) {
  std::vector<uint8_t> dib = packedDib(3, 2);
  std::string bmp = bmpOf(dib);
  ASSERT_EQ(bmp.size(), 14 + dib.size());
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  uint32_t rowsAt;
  std::memcpy(&rowsAt, bmp.data() + 10, sizeof rowsAt);
  EXPECT_EQ(rowsAt, 14u + 40u);
  std::vector<uint8_t> opaque = argbDibV5(3, 2, pixelsOf(dib, 0xFF));
  EXPECT_EQ(argbDibV5FromBmp(bmp, kNoCap), opaque);
  // The cap counts the pixels at 4 bytes each.
  EXPECT_EQ(argbDibV5FromBmp(bmp, 24), opaque);
  EXPECT_FALSE(argbDibV5FromBmp(bmp, 23).has_value());

  // A gap before the rows, as the file header announces it, is skipped.
  std::string gapped = bmp.substr(0, 54) + "gap!" + bmp.substr(54);
  uint32_t later = 58;
  std::memcpy(gapped.data() + 10, &later, sizeof later);
  EXPECT_EQ(argbDibV5FromBmp(gapped, kNoCap), opaque);

  // A DIBV5 goes out with its alpha mask and comes back with its alpha;
  // 32-bit words without masks keep theirs unless all of it is 0.
  std::vector<uint8_t> translucent = argbDibV5(3, 1, {0x80102030, 0x00405060, 0x7F708090});
  EXPECT_EQ(argbDibV5FromBmp(bmpOf(translucent), kNoCap), translucent);
  BITMAPINFOHEADER plainHeader{sizeof plainHeader, 3, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint8_t> plain(translucent);
  plain.erase(plain.begin() + 40, plain.begin() + 124);
  std::memcpy(plain.data(), &plainHeader, sizeof plainHeader);
  EXPECT_EQ(argbDibV5FromBmp(bmpOf(plain), kNoCap), translucent);
  for (size_t at = 40 + 3; at < plain.size(); at += 4) plain[at] = 0;
  EXPECT_EQ(argbDibV5FromBmp(bmpOf(plain), kNoCap), argbDibV5(3, 1, {0xFF102030, 0xFF405060, 0xFF708090}));

  auto lying = [&](size_t at, uint32_t value) {
    std::string copy = bmp;
    std::memcpy(copy.data() + at, &value, sizeof value);
    return copy;
  };
  struct Refused {
    const char* what;
    std::string bmp;
  };
  const Refused refused[] = {
      {"not a BMP", "BX" + bmp.substr(2)},
      {"rows start inside the header", lying(10, 20)},
      {"rows start past the end", lying(10, static_cast<uint32_t>(bmp.size() + 1))},
      {"rows run past the end", lying(10, 14 + 40 + 4)},
      {"more rows than there are bytes", lying(14 + 8, 1000)},
      {"a header larger than the file", lying(14, 4000)},
      {"cut short", bmp.substr(0, 30)},
  };
  for (const Refused& c : refused) EXPECT_FALSE(argbDibV5FromBmp(c.bmp, kNoCap).has_value()) << c.what;
  // The sides have no cap of their own: a picture longer than a bitmap
  // may be comes in within the pixel cap.
  for (auto [width, height] : {std::pair{40000, 1}, std::pair{1, 40000}}) {
    std::string picture = bmpOf(packedDib(width, height));
    EXPECT_TRUE(argbDibV5FromBmp(picture, 4 * 40000).has_value()) << width << " x " << height;
    EXPECT_FALSE(argbDibV5FromBmp(picture, 4 * 40000 - 1).has_value()) << width << " x " << height;
  }
  EXPECT_FALSE(bmpFromDib(std::vector<uint8_t>(dib.begin(), dib.end() - 1)).has_value());
}

TEST(X11ClipboardData, UriListsCarryOnlyWellFormedLocalFiles) {
  EXPECT_EQ(uriListFromNames({u"/tmp/a b", u"/tmp/\u00e9%"}),
            "file:///tmp/a%20b\r\nfile:///tmp/%C3%A9%25\r\n");
  std::string list =
      "# a comment\r\n"
      "file:///tmp/a%20b\r\n"
      "file://localhost/tmp/%C3%A9\n"
      "http://example.com/x\r\n"
      "file://elsewhere/tmp/x\r\n"
      "file:///tmp/broken%2\r\n"
      "file:///tmp/bad%zz\r\n"
      "file:///tmp/nul%00\r\n"
      "file:///tmp/notutf8%FF\r\n"
      "\r\n"
      "file:///last";
  EXPECT_EQ(namesFromUriList(list), (std::vector<std::u16string>{u"/tmp/a b", u"/tmp/\u00e9", u"/last"}));
  EXPECT_EQ(namesFromUriList(uriListFromNames({u"/x/\u20ac y"})), std::vector<std::u16string>{u"/x/\u20ac y"});
}

// ---- Against the server ----

// Another client's view of a property or a conversion: its type's name,
// format and items' bytes, and whether it came in increments.
struct Received {
  std::string type;
  int format = 0;
  std::string bytes;
  bool incremental = false;
};

std::string atomName(Display* display, Atom atom) {
  if (atom == None) return "";
  char* name = XGetAtomName(display, atom);
  std::string copy = name != nullptr ? name : "";
  if (name != nullptr) XFree(name);
  return copy;
}

// Waits up to five seconds for an event that passes the check.
template <typename Check>
bool waitForEvent(Display* display, XEvent& event, Check check) {
  Clock::time_point end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (check(event)) return true;
    }
    pollfd wait{ConnectionNumber(display), POLLIN, 0};
    poll(&wait, 1, 50);
  }
  return false;
}

// Reads and deletes the property.
Received takeProperty(Display* display, ::Window window, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  Received out;
  if (XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success) {
    size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
    out = Received{atomName(display, type), format, std::string(reinterpret_cast<char*>(data), count * unit)};
  }
  if (data != nullptr) XFree(data);
  return out;
}

// Converts CLIPBOARD to the target as a client would, following
// increments; nothing when refused or when no answer comes.
std::optional<Received> convertClipboard(Display* display, const char* target) {
  ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  Atom property = XInternAtom(display, "PEER_TAKE", False);
  XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, target, False),
                    property, window, CurrentTime);
  XEvent event;
  std::optional<Received> out;
  if (waitForEvent(display, event, [&](const XEvent& e) { return e.type == SelectionNotify; }) &&
      event.xselection.property != None) {
    out = takeProperty(display, window, property);
    if (out->type == "INCR") {
      out = Received{"", 8, "", true};
      for (;;) {
        bool arrived = waitForEvent(display, event, [&](const XEvent& e) {
          return e.type == PropertyNotify && e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
        });
        Received part = takeProperty(display, window, property);
        if (!arrived || part.bytes.empty()) break;
        out->type = part.type;
        out->bytes += part.bytes;
      }
    }
  }
  XDestroyWindow(display, window);
  return out;
}

class X11Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    useX11Display();
    if (IsSkipped() || HasFatalFailure()) return;
    static const PngConversions png{ixo::pngFromPackedDib, ixo::packedDibFromPng};
    setPngConversions(png);
    win32::resetClipboard();
    peer_ = XOpenDisplay(nullptr);
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    if (peer_ == nullptr) return;
    win32::resetClipboard();
    XCloseDisplay(peer_);
  }

  static void put(UINT format, const void* bytes, size_t size) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(format, blockWith(bytes, size));
    ASSERT_TRUE(CloseClipboard());
  }
  static void putText(const std::u16string& text) { put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * 2); }

  // The clipboard's formats and text as the program sees them.
  static std::vector<UINT> formats() {
    std::vector<UINT> listed;
    if (!OpenClipboard(nullptr)) return listed;
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
      listed.push_back(format);
    }
    CloseClipboard();
    return listed;
  }
  static std::optional<std::vector<uint8_t>> read(UINT format) {
    std::optional<std::vector<uint8_t>> bytes;
    if (!OpenClipboard(nullptr)) return bytes;
    if (HANDLE data = GetClipboardData(format)) bytes = bytesOf(data);
    CloseClipboard();
    return bytes;
  }
  static std::optional<std::u16string> readText() {
    std::optional<std::vector<uint8_t>> bytes = read(CF_UNICODETEXT);
    if (!bytes) return std::nullopt;
    std::u16string text(reinterpret_cast<const char16_t*>(bytes->data()), bytes->size() / 2);
    return text.substr(0, text.find(u'\0'));
  }

  // Whether the check holds within five seconds: the X thread takes and
  // loses CLIPBOARD a moment after the program's calls return.
  template <typename Check>
  static bool eventually(Check check) {
    Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (!check()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // Whether the peer converts the program's clipboard to the target and
  // gets the bytes, once the X thread offers what the program put last.
  bool peerGets(const char* target, const std::string& bytes, bool* incremental = nullptr) {
    return eventually([&] {
      std::optional<Received> got = convertClipboard(peer_, target);
      if (got && incremental != nullptr) *incremental = got->incremental;
      return got && got->bytes == bytes;
    });
  }

  // The program holds CLIPBOARD with a picture and no text, so that the
  // text of a client that takes CLIPBOARD later shows once it did.
  void holdPictureAlone() {
    std::vector<uint8_t> dib = packedDib(2, 2);
    put(CF_DIB, dib.data(), dib.size());
    ASSERT_TRUE(peerGets("image/bmp", bmpOf(dib)));
  }

  Display* peer_ = nullptr;
};

TEST_F(X11Clipboard, AnotherClientTakesTheProgramsTextPictureAndFiles) {
  putText(u"h\u00e9llo \u20ac");
  ASSERT_TRUE(peerGets("UTF8_STRING", "h\xc3\xa9llo \xe2\x82\xac"));
  std::optional<Received> targets = convertClipboard(peer_, "TARGETS");
  ASSERT_TRUE(targets.has_value());
  EXPECT_EQ(targets->type, "ATOM");
  std::vector<std::string> names;
  for (size_t i = 0; i < targets->bytes.size() / sizeof(long); i++) {
    long atom;
    std::memcpy(&atom, targets->bytes.data() + i * sizeof atom, sizeof atom);
    names.push_back(atomName(peer_, static_cast<Atom>(atom)));
  }
  for (const char* name : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  struct Case {
    const char* target;
    std::optional<std::string> type;  // nothing: refused
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF8_STRING", "UTF8_STRING", "h\xc3\xa9llo \xe2\x82\xac"},
      {"TEXT", "UTF8_STRING", "h\xc3\xa9llo \xe2\x82\xac"},
      {"STRING", "STRING", "h\xe9llo ?"},
      {"image/bmp", std::nullopt, ""},
      {"application/x-unknown", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::optional<Received> got = convertClipboard(peer_, c.target);
    ASSERT_EQ(got.has_value(), c.type.has_value()) << c.target;
    if (!got) continue;
    EXPECT_EQ(got->type, *c.type) << c.target;
    EXPECT_EQ(got->bytes, c.bytes) << c.target;
  }

  std::vector<uint8_t> dib = packedDib(5, 3);
  put(CF_DIB, dib.data(), dib.size());
  EXPECT_TRUE(peerGets("image/bmp", bmpOf(dib)));

  std::vector<uint8_t> drop = dropListOf({u"/tmp/a b"});
  put(CF_HDROP, drop.data(), drop.size());
  EXPECT_TRUE(peerGets("text/uri-list", "file:///tmp/a%20b\r\n"));
  EXPECT_FALSE(convertClipboard(peer_, "UTF8_STRING").has_value());  // the text went with the emptying

  // Line ends go out as X programs write them; a lone CR stays.
  putText(u"one\r\ntwo\rthree\r\n");
  EXPECT_TRUE(peerGets("UTF8_STRING", "one\ntwo\rthree\n"));
  EXPECT_EQ(convertClipboard(peer_, "STRING").value_or(Received{}).bytes, "one\ntwo\rthree\n");
}

// A picture with alpha half, fully and almost half transparent, and
// colour under the transparent pixels.
const std::vector<uint32_t> kTranslucent = {0x80102030, 0x00405060, 0x7F708090,
                                            0xFFA0B0C0, 0x00000000, 0x01FFFFFF};

ixo::testing::RgbaPicture rgbaOf(int width, int height, const std::vector<uint32_t>& pixels) {
  ixo::testing::RgbaPicture picture{width, height, -1, {}};
  for (uint32_t p : pixels) {
    picture.rgba.insert(picture.rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
  }
  return picture;
}

std::vector<uint32_t> pixelsOf(const ixo::testing::RgbaPicture& picture) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < picture.height; y++) {
    for (int x = 0; x < picture.width; x++) pixels.push_back(picture.argb(x, y));
  }
  return pixels;
}

// A PNG of a black picture of one bit a pixel: a few kilobytes for
// millions of pixels. Written a row at a time.
std::string blankPng(int width, int height) {
  std::vector<uint8_t> row((width + 7) / 8, 0);
  return ixo::testing::writePngRows(width, height, 1, PNG_COLOR_TYPE_GRAY, false,
                                    [&](int) { return row.data(); });
}

// The program's clipboard picture as the clipboard natives read it: its
// width, height and pixels; nothing when there is none.
struct ProgramPicture {
  int32_t width;
  int32_t height;
  std::vector<uint32_t> pixels;
  bool operator==(const ProgramPicture&) const = default;
};
std::optional<ProgramPicture> programPicture() {
  ixo::Clipboard* clipboard = ixo::Clipboard::open(nullptr);
  if (clipboard == nullptr) return std::nullopt;
  std::optional<ProgramPicture> picture;
  clipboard->readImage([&](int32_t width, int32_t height) {
    picture = ProgramPicture{width, height, {}};
    picture->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    return picture->pixels.data();
  });
  clipboard->close();
  clipboard->dropRef();
  return picture;
}

TEST_F(X11Clipboard, PicturesGoBothWaysWithTheirAlpha) {
  // Out: the program's picture as an RGBA PNG and as a 32-bit BMP whose
  // header (the clipboard's DIBV5) has an alpha mask.
  ixo::Clipboard* clipboard = ixo::Clipboard::open(nullptr);
  ASSERT_NE(clipboard, nullptr);
  ASSERT_TRUE(clipboard->setImage(3, 2, kTranslucent.data(), 6));
  clipboard->close();
  clipboard->dropRef();
  std::optional<Received> png;
  ASSERT_TRUE(eventually([&] { return (png = convertClipboard(peer_, "image/png")).has_value(); }));
  EXPECT_EQ(png->type, "image/png");
  std::optional<ixo::testing::RgbaPicture> sent = ixo::testing::readWithLibpng(png->bytes);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  ASSERT_EQ(sent->width, 3);
  ASSERT_EQ(sent->height, 2);
  EXPECT_EQ(pixelsOf(*sent), kTranslucent);
  std::optional<Received> bmp = convertClipboard(peer_, "image/bmp");
  ASSERT_TRUE(bmp.has_value());
  ASSERT_EQ(bmp->bytes.size(), 14 + sizeof(BITMAPV5HEADER) + 4 * kTranslucent.size());
  BITMAPV5HEADER header;
  std::memcpy(&header, bmp->bytes.data() + 14, sizeof header);
  EXPECT_EQ(header.bV5BitCount, 32);
  EXPECT_EQ(header.bV5Compression, static_cast<DWORD>(BI_BITFIELDS));
  EXPECT_EQ(header.bV5AlphaMask, 0xFF000000u);
  EXPECT_EQ(bmp->bytes.substr(14), bmpOf(argbDibV5(3, 2, kTranslucent)).substr(14));

  // In: another program's RGBA PNG, and its BMP with an alpha mask, come
  // back as the same picture (each one a picture of its own, so that one
  // cannot pass for the other), also when the PNG does not decode.
  std::vector<uint32_t> mirrored(kTranslucent.rbegin(), kTranslucent.rend());
  std::vector<uint32_t> shifted(kTranslucent.begin() + 1, kTranslucent.end());
  shifted.push_back(kTranslucent[0]);
  struct Case {
    const char* what;
    std::vector<Offered> offered;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      {"PNG", {{"image/png", "image/png", 8, ixo::testing::writeWithLibpng(rgbaOf(3, 2, mirrored), false)}},
       mirrored},
      {"BMP", {{"image/bmp", "image/bmp", 8, bmpOf(argbDibV5(3, 2, shifted))}}, shifted},
      {"BMP beside a broken PNG",
       {{"image/png", "image/png", 8, "\x89PNG\r\n\x1a\nbroken"},
        {"image/bmp", "image/bmp", 8, bmpOf(argbDibV5(3, 2, kTranslucent))}},
       kTranslucent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OtherOwner other(c.offered);
    ProgramPicture expected{3, 2, c.pixels};
    ASSERT_TRUE(eventually([&] { return programPicture() == expected; }));
    // Offered as the DIBV5 of the program's own pictures, CF_DIB made from it.
    EXPECT_EQ(formats(), (std::vector<UINT>{CF_DIBV5, CF_DIB}));
    EXPECT_EQ(read(CF_DIBV5), argbDibV5(3, 2, c.pixels));
  }
}

TEST_F(X11Clipboard, AnotherProgramsPictureIsTakenUpToItsCapFromItsHeader) {
  // 4096 x 4096 pixels at most: 4000 x 3000 arrives, 4096 x 4097 and
  // 8192 x 8192 (8 KB as a PNG, 256 MB decoded) are no picture, refused
  // before they are decoded.
  {
    OtherOwner other({{"image/png", "image/png", 8, blankPng(4000, 3000)}});
    std::optional<ProgramPicture> picture;
    ASSERT_TRUE(eventually([&] { return (picture = programPicture()).has_value(); }));
    EXPECT_EQ(picture->width, 4000);
    EXPECT_EQ(picture->height, 3000);
    EXPECT_EQ(picture->pixels.back(), 0xFF000000u);
  }
  // The sides have no cap of their own: one pixel by 40000 arrives.
  {
    OtherOwner other({{"image/png", "image/png", 8, blankPng(1, 40000)}});
    std::optional<ProgramPicture> picture;
    ASSERT_TRUE(eventually([&] { return (picture = programPicture()).has_value(); }));
    EXPECT_EQ(picture->width, 1);
    EXPECT_EQ(picture->height, 40000);
  }
  for (auto [width, height] : {std::pair{8192, 8192}, std::pair{4096, 4097}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    OtherOwner huge({{"image/png", "image/png", 8, blankPng(width, height)}});
    ASSERT_TRUE(eventually([] { return IsClipboardFormatAvailable(CF_DIBV5) && !programPicture().has_value(); }));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_DIBV5), nullptr);
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
  }
}

// Whether the window has the property (it is not read or deleted).
bool hasProperty(Display* display, ::Window window, Atom property) {
  int count = 0;
  Atom* listed = XListProperties(display, window, &count);
  bool found = listed != nullptr && std::find(listed, listed + count, property) != listed + count;
  if (listed != nullptr) XFree(listed);
  return found;
}

TEST_F(X11Clipboard, ForgedRequestsAndRequestsIntoARootGoUnanswered) {
  putText(u"secret");
  ASSERT_TRUE(peerGets("UTF8_STRING", "secret"));
  Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False);
  ::Window owner = XGetSelectionOwner(peer_, clipboard);
  ::Window root = DefaultRootWindow(peer_);
  ::Window mine = XCreateSimpleWindow(peer_, root, 0, 0, 1, 1, 0, 0, 0);
  Atom forged = XInternAtom(peer_, "IXO_FORGED", False);
  XDeleteProperty(peer_, root, forged);
  // A request of the peer's own making, sent to the owner's window.
  auto sendRequest = [&](::Window requestor) {
    XSelectionRequestEvent request{};
    request.type = SelectionRequest;
    request.owner = owner;
    request.requestor = requestor;
    request.selection = clipboard;
    request.target = XInternAtom(peer_, "UTF8_STRING", False);
    request.property = forged;
    request.time = CurrentTime;
    XSendEvent(peer_, owner, False, NoEventMask, reinterpret_cast<XEvent*>(&request));
  };
  sendRequest(root);
  sendRequest(mine);
  sendRequest(mine + 0x1000);  // no such window
  // A request the server makes, but into the root window.
  XConvertSelection(peer_, clipboard, XInternAtom(peer_, "UTF8_STRING", False), forged, root, CurrentTime);
  XFlush(peer_);
  // The owner takes events in order: once a later request is answered,
  // those before it were dealt with.
  ASSERT_EQ(convertClipboard(peer_, "UTF8_STRING").value_or(Received{}).bytes, "secret");
  XSync(peer_, False);
  EXPECT_FALSE(hasProperty(peer_, root, forged));
  EXPECT_FALSE(hasProperty(peer_, mine, forged));
  XEvent event;
  bool notified = false;
  while (XCheckTypedEvent(peer_, SelectionNotify, &event)) notified = true;
  EXPECT_FALSE(notified);
  XDestroyWindow(peer_, mine);
}

// A clipboard manager on a connection and thread of its own, as desktops
// run one: asked for SAVE_TARGETS, it reads the target list the asker
// left in its property, fetches those targets from CLIPBOARD's holder with
// one MULTIPLE conversion and answers the asker once it has them.
class TestManager {
 public:
  TestManager() : display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, atom("CLIPBOARD_MANAGER"), window_, CurrentTime);
    XSync(display_, False);
    thread_ = std::thread([this] { run(); });
  }
  ~TestManager() {
    finish();
    XCloseDisplay(display_);
  }
  // Waits for the thread to end.
  void finish() {
    if (thread_.joinable()) thread_.join();
  }

  // What was listed and saved, once finished.
  std::vector<std::string> listed;
  std::map<std::string, std::string> saved;

 private:
  Atom atom(const char* name) { return XInternAtom(display_, name, False); }

  void run() {
    XEvent event;
    if (!waitForEvent(display_, event, [&](const XEvent& e) { return e.type == SelectionRequest; })) return;
    XSelectionRequestEvent request = event.xselectionrequest;
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    if (request.target == atom("SAVE_TARGETS") && save(request.requestor, request.property)) {
      notify.property = request.property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
    XFlush(display_);
  }

  bool save(::Window asker, Atom list) {
    Received targets = takeProperty(display_, asker, list);
    if (targets.type != "ATOM" || targets.format != 32) return false;
    std::vector<long> pairs;
    for (size_t i = 0; i < targets.bytes.size() / sizeof(long); i++) {
      long target;
      std::memcpy(&target, targets.bytes.data() + i * sizeof target, sizeof target);
      listed.push_back(atomName(display_, static_cast<Atom>(target)));
      pairs.push_back(target);
      pairs.push_back(static_cast<long>(atom(("KEPT_" + std::to_string(i)).c_str())));
    }
    Atom pairsAtom = atom("KEPT_PAIRS");
    XChangeProperty(display_, window_, pairsAtom, atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    XConvertSelection(display_, atom("CLIPBOARD"), atom("MULTIPLE"), pairsAtom, window_, CurrentTime);
    XEvent event;
    if (!waitForEvent(display_, event, [&](const XEvent& e) { return e.type == SelectionNotify; }) ||
        event.xselection.property != pairsAtom) {
      return false;
    }
    for (size_t i = 0; i < pairs.size(); i += 2) {
      Received data = takeProperty(display_, window_, static_cast<Atom>(pairs[i + 1]));
      if (!data.type.empty()) saved[atomName(display_, static_cast<Atom>(pairs[i]))] = data.bytes;
    }
    return true;
  }

  Display* const display_;
  ::Window window_ = 0;
  std::thread thread_;
};

TEST_F(X11Clipboard, TheClipboardManagerKeepsAFullCopyWhenTheProgramEnds) {
  std::vector<uint8_t> drop = dropListOf({u"/tmp/kept"});
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  std::u16string text = u"kept\r\n";
  SetClipboardData(CF_UNICODETEXT, blockWith(text.c_str(), (text.size() + 1) * 2));
  SetClipboardData(CF_HDROP, blockWith(drop.data(), drop.size()));
  ASSERT_TRUE(CloseClipboard());
  ASSERT_TRUE(peerGets("UTF8_STRING", "kept\n"));
  TestManager manager;
  win32::handOverClipboard();
  manager.finish();
  for (const char* target : {"UTF8_STRING", "STRING", "text/uri-list"}) {
    EXPECT_NE(std::find(manager.listed.begin(), manager.listed.end(), target), manager.listed.end()) << target;
  }
  EXPECT_EQ(manager.saved["UTF8_STRING"], "kept\n");
  EXPECT_EQ(manager.saved["text/uri-list"], "file:///tmp/kept\r\n");
}

TEST_F(X11Clipboard, TextLargerThanARequestGoesInIncrements) {
  std::u16string large(1 << 20, u'x');
  for (size_t i = 0; i < large.size(); i += 1000) large[i] = u'\u00e9';
  putText(large);
  bool incremental = false;
  EXPECT_TRUE(peerGets("UTF8_STRING", win32::toUtf8(large), &incremental));
  EXPECT_TRUE(incremental);
}

TEST_F(X11Clipboard, TheProgramReadsAnotherClientsTextPictureAndFilesOnceItTookTheClipboard) {
  putText(u"the program's");
  // The other client takes CLIPBOARD only after the X thread did.
  ASSERT_TRUE(peerGets("UTF8_STRING", "the program's"));
  std::vector<uint8_t> dib = packedDib(4, 4);
  std::string large(300000, 'y');
  large += "\xe2\x9c\x93";
  OtherOwner other({{"UTF8_STRING", "UTF8_STRING", 8, large},
                    {"image/bmp", "image/bmp", 8, bmpOf(dib)},
                    {"text/uri-list", "text/uri-list", 8, "file:///tmp/x%C3%A9\r\nhttp://a/b\r\n"}},
                   false, 65536);
  // The other client's data shows once the program lost CLIPBOARD to it.
  ASSERT_TRUE(eventually([] { return IsClipboardFormatAvailable(CF_DIB); }));
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_UNICODETEXT, CF_DIBV5, CF_HDROP, CF_TEXT, CF_DIB}));
  EXPECT_EQ(readText(), win32::toUtf16(large));  // in increments of 64 KB
  EXPECT_EQ(read(CF_DIBV5), argbDibV5(4, 4, pixelsOf(dib, 0xFF)));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE drop = GetClipboardData(CF_HDROP);
  ASSERT_NE(drop, nullptr);
  ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 1u);
  char16_t name[32];
  DragQueryFileW(drop, 0, reinterpret_cast<LPWSTR>(name), 32);
  EXPECT_EQ(std::u16string(name), u"/tmp/x\u00e9");
  CloseClipboard();
}

// The size an INCR reply announces is only a lower bound: one that
// announces none brings its text all the same.
TEST_F(X11Clipboard, AnIncrementalAnswerWithoutASizeArrivesWhole) {
  holdPictureAlone();
  std::string large(300000, 'w');
  OtherOwner other({{"UTF8_STRING", "UTF8_STRING", 8, large}}, false, 65536, true);
  ASSERT_TRUE(eventually([] { return IsClipboardFormatAvailable(CF_UNICODETEXT); }));
  EXPECT_EQ(readText(), win32::toUtf16(large));
  EXPECT_EQ(other.finished(), 1);
}

// An incremental answer refused on the way (increments of format 16) is
// still taken to its empty increment, so that its owner finishes.
TEST_F(X11Clipboard, AnIncrementalAnswerRefusedOnTheWayIsFollowedToItsEnd) {
  holdPictureAlone();
  OtherOwner other({{"UTF8_STRING", "UTF8_STRING", 16, std::string(300000, 'v')}}, false, 65536);
  ASSERT_TRUE(eventually([] { return IsClipboardFormatAvailable(CF_UNICODETEXT); }));
  EXPECT_FALSE(readText().has_value());
  EXPECT_EQ(other.finished(), 1);
}

TEST_F(X11Clipboard, AClientThatNeverAnswersReadsAsEmpty) {
  putText(u"the program's");
  // The other client takes CLIPBOARD only after the X thread did.
  ASSERT_TRUE(peerGets("UTF8_STRING", "the program's"));
  OtherOwner silent({{"UTF8_STRING", "UTF8_STRING", 8, "never"}}, true);
  // Each look waits its bounded second for the answer that never comes.
  ASSERT_TRUE(eventually([] { return !IsClipboardFormatAvailable(CF_UNICODETEXT); }));
  EXPECT_TRUE(formats().empty());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(readText().has_value());
}

// Steps of 300 ms and 3 s for a fetch in all while a case runs, so that
// slow owners show in moments.
struct ShortWaits {
  ShortWaits() { setSelectionWaits(std::chrono::milliseconds(300), std::chrono::seconds(3)); }
  ~ShortWaits() { setSelectionWaits(std::chrono::seconds(1), std::chrono::seconds(60)); }
};

const std::string kUtf8Text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\n";
const std::u16string kText = u"a\u00e9\u20ac\U0001F600\n";

// UTF8_STRING is asked for also when the owner does not list it: an owner
// that answers it with UTF-8 gives its text whole; one that hands its
// Latin-1 bytes for it, or refuses it, gives its STRING.
TEST_F(X11Clipboard, UnlistedUtf8IsTakenOnlyWhenItIsUtf8) {
  holdPictureAlone();
  struct Case {
    const char* what;
    std::optional<std::string> utf8Answer;  // nothing: refused
    std::string latin1;
    std::u16string expected;
  };
  const Case cases[] = {
      {"UTF-8", kUtf8Text, "a\xe9??\n", kText},
      {"Latin-1 bytes", "a\xe9\n", "a\xe9\n", u"a\u00e9\n"},
      {"refused", std::nullopt, "a\xe9\n", u"a\u00e9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OtherOwner other({{"UTF8_STRING", "UTF8_STRING", 8, c.utf8Answer.value_or(""), false, !c.utf8Answer},
                      {"STRING", "STRING", 8, c.latin1}});
    ASSERT_TRUE(eventually([] { return IsClipboardFormatAvailable(CF_UNICODETEXT); }));
    EXPECT_EQ(readText(), c.expected);
  }
}

// Text is what the owner sent or nothing: a transfer that began and broke
// gives no text rather than the owner's STRING; one whose increments keep
// coming within a step each arrives whole however long it takes in all, up
// to the ceiling, which ends even an owner that never finishes.
TEST_F(X11Clipboard, ABrokenTransferGivesNoTextAndASlowOneArrivesWhole) {
  holdPictureAlone();
  ShortWaits waits;
  std::string sent;
  for (int i = 0; i < 300; i++) sent += kUtf8Text;
  std::u16string whole;
  for (int i = 0; i < 300; i++) whole += kText;
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    Pacing pacing;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {"increments within a step, longer than a step in all", {300, false, milliseconds(150)}, whole},
      {"an increment later than a step", {1000, false, milliseconds(600)}, std::nullopt},
      {"an increment of another type", {1000, false, milliseconds(0), false, "STRING"}, std::nullopt},
      {"increments without end", {1000, false, milliseconds(50), true}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OtherOwner other({{"UTF8_STRING", "UTF8_STRING", 8, sent}, {"STRING", "STRING", 8, "lossy"}}, c.pacing);
    ASSERT_TRUE(eventually([] { return IsClipboardFormatAvailable(CF_UNICODETEXT); }));
    EXPECT_EQ(readText(), c.expected);
  }
}

TEST_F(X11Clipboard, MalformedDataOfAnotherClientIsRefusedOrCleaned) {
  std::string lying = bmpOf(packedDib(4, 4));
  int32_t rows = 5000;
  std::memcpy(lying.data() + 14 + 8, &rows, sizeof rows);
  OtherOwner other({{"UTF8_STRING", "UTF8_STRING", 8, "a\xff\xc3(b\xc0\x80"},
                    {"image/bmp", "image/bmp", 8, lying},
                    {"text/uri-list", "text/uri-list", 8, "file:///a%zz\r\nfile://host/b\r\n"}});
  ASSERT_TRUE(eventually([] { return IsClipboardFormatAvailable(CF_HDROP); }));
  EXPECT_EQ(readText(), u"a\uFFFD\uFFFD(b\uFFFD\uFFFD");
  EXPECT_FALSE(read(CF_DIB).has_value());
  EXPECT_FALSE(read(CF_HDROP).has_value());

  // Text of format 16, or of a type other than the one asked for, is no
  // text.
  for (Offered wrong : {Offered{"UTF8_STRING", "UTF8_STRING", 16, "abcd"},
                        Offered{"UTF8_STRING", "STRING", 8, "abcd"}}) {
    SCOPED_TRACE(wrong.format);
    OtherOwner shaped({wrong});
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(readText().has_value());
  }
}

}  // namespace
