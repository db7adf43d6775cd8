// libFuzzer target of the clipboard's images. One input is a packed DIB (a
// BMP file's 14-byte file header is skipped, so BMP files seed it): the
// layout is read and its rows converted, and the same bytes go on the
// clipboard as CF_DIB and as CF_DIBV5 to be read back as images.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/desktop/clipboard.h"
#include "gui/images/packed_dib.h"
#include "image_fuzz.h"
#include "win32/clipboard.h"

namespace {

void convertRows(const uint8_t* data, size_t size) {
  ixo::PackedDibLayout layout;
  if (!ixo::readPackedDibLayout(data, size, layout)) return;
  std::vector<uint32_t> row(static_cast<size_t>(layout.width));
  int32_t rows = static_cast<int32_t>(std::min<int64_t>(layout.height, ixo::fuzz::kFuzzPixels / layout.width + 1));
  for (int32_t r = 0; r < rows; ++r) {
    ixo::convertPackedDibRow(layout, data + layout.bitsOffset + layout.rowBytes * static_cast<uint64_t>(r),
                             row.data());
  }
}

void readThroughClipboard(UINT format, const uint8_t* data, size_t size) {
  ixo::Clipboard* clipboard = ixo::Clipboard::open(nullptr);
  if (clipboard == nullptr) return;
  // Between the opening's operations the stand-in's clipboard is free:
  // the block goes on it as another program's data would.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block != nullptr && OpenClipboard(nullptr)) {
    EmptyClipboard();
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    if (SetClipboardData(format, block) == nullptr) GlobalFree(block);
    CloseClipboard();
  } else if (block != nullptr) {
    GlobalFree(block);
  }
  std::vector<uint32_t> pixels;
  clipboard->readImage([&](int32_t width, int32_t height) {
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    return pixels.data();
  });
  clipboard->empty();
  clipboard->dropRef();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
    data += 14;
    size -= 14;
  }
  if (size == 0 || size > (1 << 22)) return 0;
  convertRows(data, size);
  // Whole images only when they are small, so one input cannot spend the
  // run on allocation.
  ixo::PackedDibLayout layout;
  if (ixo::readPackedDibLayout(data, size, layout) && int64_t{layout.width} * layout.height > ixo::fuzz::kFuzzPixels) {
    return 0;
  }
  readThroughClipboard(CF_DIB, data, size);
  readThroughClipboard(CF_DIBV5, data, size);
  return 0;
}
