/*
 * Creates GDI bitmaps and hands out their handles. CreateBitmap, CreateCompatibleBitmap and
 * CreateDIBSection each check their arguments, get zeroed pixel memory from allocateBitmap, attach
 * a colour table where the depth has one, and register the result with issueObject.
 * SetDIBColorTable and GetDIBColorTable reach a bitmap only through a memory device context with a
 * DIB section selected, and edit or read that bitmap's palette in place.
 */
#include "win32/gdi/bitmaps.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "win32/errors.h"
#include "win32/gdi/gdi_state.h"

namespace win32::gdi {

namespace {

using gui::Guard;
using gui::guiState;

const std::vector<RGBQUAD> blackAndWhite{RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};

// A bitmap with zeroed pixels; null (with the error set) for a size out of
// range or memory that cannot be had. Sizes are reckoned in 64 bits.
std::shared_ptr<Bitmap> allocateBitmap(int64_t width, int64_t height, int bits) {
  if (width < 1 || height < 1 || width > maxBitmapExtent || height > maxBitmapExtent) {
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  // Each row is padded to a multiple of 4 bytes: width 10 at 1 bit gives 4 bytes, width 3 at 24
  // bits gives 12.
  uint64_t rowBytes = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32 * 4;
  uint64_t total = rowBytes * static_cast<uint64_t>(height);
  if (total > maxBitmapBytes) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  auto bitmap = std::make_shared<Bitmap>();
  // The total was checked before anything is allocated; the () value-initialises the array, so
  // every pixel starts at zero.
  bitmap->memory.reset(new (std::nothrow) uint8_t[total]());
  if (bitmap->memory == nullptr) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  bitmap->width = static_cast<int>(width);
  bitmap->height = static_cast<int>(height);
  bitmap->bits = bits;
  bitmap->rowBytes = static_cast<size_t>(rowBytes);
  return bitmap;
}

bool knownDibDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// The colour masks of a header, where BI_BITFIELDS puts them.
bool standardMasks(const BITMAPINFO& info) {
  DWORD red, green, blue;
  // A V5 header carries the masks in its own fields; a smaller header is followed directly by the
  // three masks, copied out with memcpy.
  if (info.bmiHeader.biSize == sizeof(BITMAPV5HEADER)) {
    BITMAPV5HEADER v5;
    std::memcpy(&v5, &info.bmiHeader, sizeof v5);
    red = v5.bV5RedMask;
    green = v5.bV5GreenMask;
    blue = v5.bV5BlueMask;
  } else {
    DWORD masks[3];
    std::memcpy(masks, &info.bmiHeader + 1, sizeof masks);
    red = masks[0];
    green = masks[1];
    blue = masks[2];
  }
  return red == 0xFF0000 && green == 0xFF00 && blue == 0xFF;
}

// The colour table a header asks for, or false when it is malformed.
bool readColourTable(const BITMAPINFO& info, std::vector<RGBQUAD>& palette) {
  const BITMAPINFOHEADER& header = info.bmiHeader;
  if (header.biBitCount > 8) return true;
  // Depths up to 8 index a table of at most 2^bits entries, 256 at 8 bits; a biClrUsed of 0 means
  // the full table, and a count above it is malformed.
  DWORD most = 1u << header.biBitCount;
  DWORD used = header.biClrUsed == 0 ? most : header.biClrUsed;
  if (used > most) return false;
  // The table starts biSize bytes after the header's start, so it is found after a V5 header as
  // well.
  const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(&info) + header.biSize);
  palette.assign(table, table + used);
  for (RGBQUAD& entry : palette) entry.rgbReserved = 0;
  return true;
}

std::shared_ptr<Bitmap> selectedBitmap(HDC dc) {
  auto context = findContext(dc);
  if (context == nullptr) return nullptr;
  // Colour tables are reached only through a memory context holding a DIB section; a plain bitmap
  // selected there is refused.
  if (!context->memory || !context->bitmap->section) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  return context->bitmap;
}

}  // namespace

}  // namespace win32::gdi

using namespace win32::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (planes != 1 || (bitCount != 1 && bitCount != 32)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  auto bitmap = allocateBitmap(width, height, static_cast<int>(bitCount));
  if (bitmap == nullptr) return nullptr;
  if (bitCount == 1) bitmap->palette = blackAndWhite;
  if (bits != nullptr) {
    // Source rows are padded to 2 bytes, not 4, so they are copied one by one: width 10 at 1 bit
    // reads 2 bytes per row into a 4-byte row whose padding stays zero. bits must hold height such
    // rows.
    size_t sourceRow = (static_cast<size_t>(width) * bitCount + 15) / 16 * 2;
    for (int y = 0; y < height; y++) {
      std::memcpy(bitmap->memory.get() + bitmap->rowBytes * y, static_cast<const uint8_t*>(bits) + sourceRow * y,
                  sourceRow);
    }
  }
  return issueObject(std::move(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  auto context = findContext(dc);
  if (context == nullptr) return nullptr;
  int bits = 32;
  std::vector<RGBQUAD> palette;
  // A memory context passes on its selected bitmap's depth and palette; any other context gives a
  // 32-bit bitmap with no table.
  if (context->memory) {
    bits = context->bitmap->bits;
    palette = context->bitmap->palette;
  }
  auto bitmap = allocateBitmap(width, height, bits);
  if (bitmap == nullptr) return nullptr;
  bitmap->palette = std::move(palette);
  return issueObject(std::move(bitmap));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0) {
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  int depth = header.biBitCount;
  bool formed = (header.biSize == sizeof(BITMAPINFOHEADER) || header.biSize == sizeof(BITMAPV5HEADER)) &&
                header.biPlanes == 1 && knownDibDepth(depth) &&
                (header.biCompression == BI_RGB || (header.biCompression == BI_BITFIELDS && depth == 32 &&
                                                    standardMasks(*info)));
  std::vector<RGBQUAD> palette;
  if (!formed || !readColourTable(*info, palette)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // A negative height marks a top-down bitmap; it is widened to 64 bits first so that negating the
  // smallest int cannot overflow.
  int64_t height = header.biHeight;
  auto bitmap = allocateBitmap(header.biWidth, height < 0 ? -height : height, depth);
  if (bitmap == nullptr) return nullptr;
  bitmap->topDown = height < 0;
  bitmap->section = true;
  bitmap->palette = std::move(palette);
  // The pixel address is taken before the bitmap is moved into issueObject, and given to the
  // caller only once a handle exists.
  void* memory = bitmap->memory.get();
  HBITMAP handle = issueObject(std::move(bitmap));
  if (handle != nullptr && bits != nullptr) *bits = memory;
  return handle;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  auto bitmap = selectedBitmap(dc);
  if (bitmap == nullptr || colours == nullptr || start >= bitmap->palette.size()) return 0;
  // Copies stop at the table's end: with 16 entries, start 10 and count 10, six are copied and 6
  // is answered; each stored entry has its reserved byte cleared.
  UINT copied = std::min<UINT>(count, static_cast<UINT>(bitmap->palette.size()) - start);
  for (UINT i = 0; i < copied; i++) bitmap->palette[start + i] = RGBQUAD{colours[i].rgbBlue, colours[i].rgbGreen, colours[i].rgbRed, 0};
  return copied;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
  auto bitmap = selectedBitmap(dc);
  if (bitmap == nullptr || colours == nullptr || start >= bitmap->palette.size()) return 0;
  UINT copied = std::min<UINT>(count, static_cast<UINT>(bitmap->palette.size()) - start);
  std::copy_n(bitmap->palette.begin() + start, copied, colours);
  return copied;
}
