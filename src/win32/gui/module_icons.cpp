/*
 * Turns the executable's icon resources into icon handles for ExtractIconExW. A resource is
 * fetched by index through the installed reader, whose default reads the module's own resources
 * and which setIconResourceReader may swap at any time. iconOfWidth checks the icon file's header
 * and entry table and picks an image by width. iconOfImage checks that image's bitmap header and
 * sizes, flips its rows and builds the icon from a colour bitmap and a mask bitmap. Offsets and
 * sizes read from a resource are checked against the resource's size before any read that depends
 * on them.
 */
#include "win32/gui/module_icons.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "win32/gdi/gdi.h"
#include "win32/gui/icons.h"
#include "win32/module_resources.h"
#include "win32/process_env.h"

namespace {

constexpr uint32_t kHeaderSize = 6;
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kInfoSize = 40;
constexpr int32_t kMaxIconSide = 256;
// More icons than any file has; the count stops there.
constexpr int kMaxIcons = 1000;

// Reads `bytes` bytes as a little-endian number, starting from the last byte: the bytes 0x10 0x02
// give 0x0210.
uint32_t little(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

struct IconFile {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

bool moduleIconResource(LPCWSTR name, const uint8_t** data, uint32_t* size) {
  HRSRC resource = FindResourceW(nullptr, name, u"ICON");
  if (resource == nullptr) return false;
  *data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource)));
  *size = SizeofResource(nullptr, resource);
  return *data != nullptr;
}

// Read without any lock: the release store in setIconResourceReader pairs with the acquire load in
// iconResource.
std::atomic<win32::IconResourceReader> iconReader{moduleIconResource};

// The icon resource of the index in the executable; false when there is none.
bool iconResource(int index, IconFile& out) {
  // Resource names are the decimal digits of index + 1 in UTF-16: index 0 asks for "1", and index
  // 11 asks for "12".
  std::u16string name;
  for (char digit : std::to_string(index + 1)) name += static_cast<char16_t>(digit);
  return iconReader.load(std::memory_order_acquire)(name.c_str(), &out.data, &out.size);
}

// An image of the file made into an icon; null when it does not hold.
HICON iconOfImage(const IconFile& file, const uint8_t* entry) {
  uint64_t bytes = little(entry + 8, 4);
  uint64_t offset = little(entry + 12, 4);
  // The sum is 64-bit, so an offset near 4 GiB cannot wrap past the check. The image must also
  // hold at least its 40-byte header.
  if (offset + bytes > file.size || bytes < kInfoSize) return nullptr;
  const uint8_t* image = file.data + offset;
  auto width = static_cast<int32_t>(little(image + 4, 4));
  auto doubled = static_cast<int32_t>(little(image + 8, 4));
  bool wellFormed = little(image, 4) == kInfoSize && little(image + 12, 2) == 1 && little(image + 14, 2) == 32 &&
                    little(image + 16, 4) == 0 && width >= 1 && width <= kMaxIconSide && doubled >= 2 &&
                    doubled <= 2 * kMaxIconSide && doubled % 2 == 0;
  if (!wellFormed) return nullptr;
  int32_t height = doubled / 2;
  size_t colourRow = static_cast<size_t>(width) * 4;
  // File rows are padded to 4 bytes. Width 40 gives 40 * 4 = 160 colour bytes and (40 + 31) / 32 *
  // 4 = 8 mask bytes a row.
  size_t maskRow = (static_cast<size_t>(width) + 31) / 32 * 4;
  // Every colour and mask row must fit inside the entry's byte count. With width and height at
  // most 256, the product cannot overflow.
  if (kInfoSize + (colourRow + maskRow) * height > bytes) return nullptr;
  // Bitmaps take their rows top first; masks 2-byte aligned.
  size_t bitmapMaskRow = (static_cast<size_t>(width) + 15) / 16 * 2;
  std::vector<uint8_t> colour(colourRow * height);
  std::vector<uint8_t> mask(bitmapMaskRow * height);
  const uint8_t* colourRows = image + kInfoSize;
  const uint8_t* maskRows = colourRows + colourRow * height;
  for (int32_t y = 0; y < height; ++y) {
    int32_t from = height - 1 - y;
    std::memcpy(colour.data() + colourRow * y, colourRows + colourRow * from, colourRow);
    // Width 40 copies (40 + 15) / 16 * 2 = 6 of each row's 8 mask bytes. A 2-byte-aligned row is
    // never longer than the 4-byte one, so the read stays inside the row.
    std::memcpy(mask.data() + bitmapMaskRow * y, maskRows + maskRow * from, bitmapMaskRow);
  }
  HBITMAP colourBitmap = CreateBitmap(width, height, 1, 32, colour.data());
  HBITMAP maskBitmap = CreateBitmap(width, height, 1, 1, mask.data());
  // The hot spot is the image's centre.
  ICONINFO info{TRUE, static_cast<DWORD>(width / 2), static_cast<DWORD>(height / 2), maskBitmap, colourBitmap};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colourBitmap);
  DeleteObject(maskBitmap);
  return icon;
}

// The icon of the file's image that is `width` wide, else of its first
// usable image; null when none is usable.
HICON iconOfWidth(const IconFile& file, int32_t width) {
  if (file.size < kHeaderSize || little(file.data, 2) != 0 || little(file.data + 2, 2) != 1) return nullptr;
  uint32_t count = little(file.data + 4, 2);
  if (uint64_t{kHeaderSize} + uint64_t{kEntrySize} * count > file.size) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = file.data + kHeaderSize + kEntrySize * i;
    // A width byte of 0 means 256.
    int32_t entryWidth = entry[0] == 0 ? kMaxIconSide : entry[0];
    // The first pass takes only an image of the exact width whose data also checks out.
    if (entryWidth != width) continue;
    if (HICON icon = iconOfImage(file, entry)) return icon;
  }
  // The fallback takes the first image that checks out, whatever its width.
  for (uint32_t i = 0; i < count; ++i) {
    if (HICON icon = iconOfImage(file, file.data + kHeaderSize + kEntrySize * i)) return icon;
  }
  return nullptr;
}

bool isExecutable(LPCWSTR file) {
  constexpr DWORD kPathUnits = 4096;
  std::vector<WCHAR> path(kPathUnits);
  // A path that fills the whole buffer may be cut off, so it is refused, as is an empty one. The
  // comparison is exact, code unit for code unit.
  DWORD length = GetModuleFileNameW(nullptr, path.data(), kPathUnits);
  return file != nullptr && length > 0 && length < kPathUnits &&
         std::u16string_view(file) == std::u16string_view(path.data(), length);
}

}  // namespace

UINT ExtractIconExW(LPCWSTR file, int index, HICON* large, HICON* small, UINT count) {
  if (!isExecutable(file)) return 0;
  IconFile icon;
  if (index == -1 && large == nullptr && small == nullptr) {
    int icons = 0;
    while (icons < kMaxIcons && iconResource(icons, icon)) ++icons;
    return static_cast<UINT>(icons);
  }
  if (index < 0) return 0;
  UINT made = 0;
  // Stops at the first missing resource, so made is never more than count.
  for (UINT i = 0; i < count && iconResource(index + static_cast<int>(i), icon); ++i) {
    HICON largeIcon = large != nullptr ? iconOfWidth(icon, 32) : nullptr;
    HICON smallIcon = small != nullptr ? iconOfWidth(icon, 16) : nullptr;
    // A slot gets null when no image was usable. An icon counts as made when either size came out.
    if (large != nullptr) large[i] = largeIcon;
    if (small != nullptr) small[i] = smallIcon;
    if (largeIcon != nullptr || smallIcon != nullptr) ++made;
  }
  return made;
}

namespace win32 {

void setIconResourceReader(IconResourceReader reader) {
  iconReader.store(reader != nullptr ? reader : moduleIconResource, std::memory_order_release);
}

}  // namespace win32
