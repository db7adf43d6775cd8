#include "gui/desktop/clipboard.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>

#include "gui/images/packed_dib.h"
#include "platform/system_services.h"
#include "win32/clipboard.h"
#include "win32/desktop.h"
#include "win32/gdi/gdi.h"
#include "win32/global_memory.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

// Puts a block of size bytes, written by fill, on the clipboard; false when
// it cannot be made or put (the block is then freed).
template <typename Fill>
bool putBlock(UINT format, uint64_t size, UINT flags, Fill fill) {
  HGLOBAL block = size <= maxGlobalBlockBytes ? GlobalAlloc(flags, static_cast<SIZE_T>(size)) : nullptr;
  auto* memory = static_cast<uint8_t*>(block != nullptr ? GlobalLock(block) : nullptr);
  if (memory == nullptr) {
    if (block != nullptr) GlobalFree(block);
    return false;
  }
  fill(memory);
  GlobalUnlock(block);
  if (SetClipboardData(format, block) != nullptr) return true;
  GlobalFree(block);
  return false;
}

constexpr UINT kSharedBlock = GMEM_MOVEABLE | GMEM_DDESHARE;

// Puts a NUL-terminated text of the units.
template <typename Unit>
bool putText(UINT format, const std::vector<Unit>& units) {
  return putBlock(format, (units.size() + 1) * sizeof(Unit), kSharedBlock, [&](uint8_t* memory) {
    std::memcpy(memory, units.data(), units.size() * sizeof(Unit));
  });
}

// Appends the units with every CR that is followed by LF dropped. The
// units kept are counted first and written into one gap of the buffer: a
// buffer grows by a fixed step, so a unit at a time would copy a large
// text over and over.
void appendWithoutCrBeforeLf(TextBuffer& out, std::u16string_view units) {
  auto dropped = [&](size_t i) { return units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n'; };
  size_t kept = 0;
  for (size_t i = 0; i < units.size(); ++i) kept += dropped(i) ? 0 : 1;
  WCHAR* gap = kept <= INT32_MAX ? out.openGap(out.length - 1, static_cast<int32_t>(kept)) : nullptr;
  if (gap == nullptr) return;
  for (size_t i = 0; i < units.size(); ++i) {
    if (!dropped(i)) *gap++ = units[i];
  }
}

// Hands the units of the clipboard's text block, up to its 0 or its end,
// to use while the block is locked; nothing when it cannot be locked.
template <typename Unit, typename Use>
void useBlockText(HANDLE block, Use use) {
  size_t units = GlobalSize(block) / sizeof(Unit);
  const auto* memory = static_cast<const Unit*>(GlobalLock(block));
  if (memory == nullptr) return;
  std::basic_string_view<Unit> text(memory, units);
  use(text.substr(0, text.find(Unit{0})));
  GlobalUnlock(block);
}

// Whether a DIBV5 block is exactly what setImage puts: a 124-byte header
// of a top-down 32-bit image with ARGB masks, no colour table, and all its
// pixels within the block.
bool isArgbDibV5(const BITMAPV5HEADER& h, SIZE_T size) {
  if (h.bV5Size != sizeof h || h.bV5BitCount != 32 || h.bV5Compression != BI_BITFIELDS || h.bV5Height >= 0 ||
      h.bV5Height == INT32_MIN || h.bV5ClrUsed != 0) {
    return false;
  }
  if (h.bV5RedMask != 0xFF0000 || h.bV5GreenMask != 0xFF00 || h.bV5BlueMask != 0xFF ||
      h.bV5AlphaMask != 0xFF000000) {
    return false;
  }
  if (!acceptableImageSize(h.bV5Width, -h.bV5Height)) return false;
  return sizeof h + uint64_t{4} * static_cast<uint64_t>(h.bV5Width) * static_cast<uint64_t>(-h.bV5Height) <= size;
}

// Copies the pixels of a DIBV5 block that passes isArgbDibV5 into the words
// target gives for its size, with no image in between, so a picture is read
// back whatever its sides as long as its pixel count is acceptable. Nothing
// when the block is another kind of picture; else whether it was copied.
std::optional<bool> copyArgbDibV5(HANDLE block, const Clipboard::ImageTarget& target) {
  SIZE_T size = GlobalSize(block);
  const auto* bytes = static_cast<const uint8_t*>(size >= sizeof(BITMAPV5HEADER) ? GlobalLock(block) : nullptr);
  if (bytes == nullptr) return std::nullopt;
  BITMAPV5HEADER header;
  std::memcpy(&header, bytes, sizeof header);
  std::optional<bool> copied;
  if (isArgbDibV5(header, size)) {
    uint32_t* words = target(header.bV5Width, -header.bV5Height);
    if (words != nullptr) {
      std::memcpy(words, bytes + sizeof header, uint64_t{4} * header.bV5Width * static_cast<uint64_t>(-header.bV5Height));
    }
    copied = words != nullptr;
  }
  GlobalUnlock(block);
  return copied;
}

NativeImage* imageFromDib(HANDLE block) {
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  if (bytes == nullptr) return nullptr;
  NativeImage* image = imageFromPackedDib(bytes, GlobalSize(block));
  GlobalUnlock(block);
  return image;
}

// A copy of the clipboard's bitmap in a 24-bit image of its own: the
// bitmap stays the clipboard's, which deletes it when emptied.
NativeImage* imageFromBitmap(HBITMAP bitmap) {
  BITMAP info;
  if (GetObjectW(bitmap, sizeof info, &info) != sizeof info) return nullptr;
  auto* image = new NativeImage();
  if (!image->createDib(info.bmWidth, info.bmHeight, false)) {
    image->dropRef();
    return nullptr;
  }
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSource = SelectObject(source, bitmap);
  HGDIOBJ oldTarget = SelectObject(target, image->bitmap);
  BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  return image;
}

// The machine's one opening of the clipboard: taken from Clipboard::open
// until close.
struct ClipboardOpening {
  std::atomic<bool> taken{false};
};

ClipboardOpening& opening() {
  static ClipboardOpening instance;
  return instance;
}

bool formatPresent(UINT format) {
  for (UINT at = EnumClipboardFormats(0); at != 0; at = EnumClipboardFormats(at)) {
    if (at == format) return true;
  }
  return false;
}

}  // namespace

Clipboard* Clipboard::open(HWND window) {
  if (opening().taken.exchange(true)) return nullptr;
  return new Clipboard(window);
}

template <typename Use>
bool Clipboard::withStore(Use use) {
  if (!OpenClipboard(window_)) return false;
  bool done = use();
  CloseClipboard();
  return done;
}

uint32_t Clipboard::availableFormats(uint32_t mask) {
  uint32_t kinds = 0;
  withStore([&] {
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
      if (format == CF_TEXT || format == CF_UNICODETEXT) kinds |= kClipboardText;
      if (format == CF_BITMAP || format == CF_DIB || format == CF_DIBV5) kinds |= kClipboardImage;
      if (format == CF_HDROP) kinds |= kClipboardFiles;
    }
    return true;
  });
  return kinds & mask;
}

void Clipboard::close() {
  if (open_ != 0) opening().taken = false;
  open_ = 0;
}

bool Clipboard::empty() {
  return withStore([] { return EmptyClipboard() != FALSE; });
}

bool Clipboard::getText(TextBuffer& out) {
  return withStore([&] { return readText(out); });
}

bool Clipboard::readText(TextBuffer& out) {
  if (HANDLE wide = GetClipboardData(CF_UNICODETEXT)) {
    useBlockText<char16_t>(wide, [&](std::u16string_view text) { appendWithoutCrBeforeLf(out, text); });
    return true;
  }
  HANDLE narrow = GetClipboardData(CF_TEXT);
  if (narrow == nullptr) return false;
  useBlockText<char>(narrow, [&](std::string_view bytes) {
    TextBuffer decoded;
    decoded.appendUtf8(bytes.data(), static_cast<int32_t>(bytes.size()));
    WideView view = decoded.view();
    appendWithoutCrBeforeLf(out, std::u16string_view(view.text, static_cast<size_t>(view.length)));
  });
  return true;
}

bool Clipboard::readImage(const ImageTarget& target) {
  return withStore([&] { return readPicture(target); });
}

bool Clipboard::readPicture(const ImageTarget& target) {
  if (formatPresent(CF_DIBV5)) {
    if (std::optional<bool> copied = copyArgbDibV5(GetClipboardData(CF_DIBV5), target)) return *copied;
  }
  NativeImage* image = nullptr;
  if (formatPresent(CF_DIB)) {
    image = imageFromDib(GetClipboardData(CF_DIB));
  } else if (formatPresent(CF_BITMAP)) {
    image = imageFromBitmap(GetClipboardData(CF_BITMAP));
  }
  if (image == nullptr) return false;
  uint32_t* words = target(image->width, image->height);
  if (words != nullptr) image->readPixels(words, PixelRect{0, 0, 0, image->width, image->height}, image->width);
  image->dropRef();
  return words != nullptr;
}

bool Clipboard::getFileList(TextBuffer& out) {
  return withStore([&] {
    HANDLE drop = GetClipboardData(CF_HDROP);
    int32_t x = 0;
    int32_t y = 0;
    return drop != nullptr && getDroppedFiles(drop, x, y, out);
  });
}

bool Clipboard::setText(WideView text) {
  if (text.text != nullptr &&
      win32::utf8Length(std::u16string_view(text.text, static_cast<size_t>(text.length))) >
          win32::maxClipboardTextBytes) {
    return false;
  }
  return withStore([&] {
    EmptyClipboard();
    if (text.text == nullptr) return true;
    std::vector<char16_t> wide(text.text, text.text + text.length);
    putText(CF_UNICODETEXT, wide);
    std::vector<char> narrow(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) narrow[i] = static_cast<char>(wide[i] & 0xFF);
    putText(CF_TEXT, narrow);
    return true;
  });
}

bool Clipboard::setImage(int32_t width, int32_t height, const uint32_t* pixels, int64_t available) {
  if (width < 1 || height < 1 || int64_t{width} * height > win32::maxClipboardPicturePixels ||
      available < int64_t{width} * height) {
    return false;
  }
  return withStore([&] {
    EmptyClipboard();
    uint64_t pixelBytes = uint64_t{4} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    BITMAPV5HEADER header = win32::gdi::argbDibV5Header(width, height);
    return putBlock(CF_DIBV5, sizeof header + pixelBytes, kSharedBlock, [&](uint8_t* memory) {
      std::memcpy(memory, &header, sizeof header);
      std::memcpy(memory + sizeof header, pixels, pixelBytes);
    });
  });
}

bool Clipboard::setFileList(const std::vector<std::u16string>& names) {
  return withStore([&] { return putFileList(names); });
}

bool Clipboard::putFileList(const std::vector<std::u16string>& names) {
  EmptyClipboard();
  std::vector<char16_t> list;
  for (const std::u16string& name : names) {
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(0);
  }
  list.push_back(0);
  DROPFILES head{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
  return putBlock(CF_HDROP, sizeof head + list.size() * sizeof(char16_t), kSharedBlock | GMEM_ZEROINIT,
                  [&](uint8_t* memory) {
                    std::memcpy(memory, &head, sizeof head);
                    std::memcpy(memory + sizeof head, list.data(), list.size() * sizeof(char16_t));
                  });
}

}  // namespace ixo
