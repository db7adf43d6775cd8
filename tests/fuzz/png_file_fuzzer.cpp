// libFuzzer target of the PNG files the clipboard exchanges with other
// programs. One input is a PNG file, read whole (chunks, CRCs, header,
// pixels) into a packed DIB; a picture that reads is written back as a
// file, which must read again to a DIB of the same size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/images/png_file.h"
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Whole pictures only when they are small, so one input cannot spend the
  // run on allocation: the reader's own cap refuses larger headers.
  constexpr uint64_t kMaxPixelBytes = 4 * ixo::fuzz::kFuzzPixels;
  std::optional<std::vector<uint8_t>> dib =
      ixo::packedDibFromPng(std::string_view(reinterpret_cast<const char*>(data), size), kMaxPixelBytes);
  if (!dib) return 0;
  std::optional<std::string> written = ixo::pngFromPackedDib(*dib);
  std::optional<std::vector<uint8_t>> again = written ? ixo::packedDibFromPng(*written, kMaxPixelBytes) : std::nullopt;
  if (!again || again->size() != dib->size()) std::abort();
  return 0;
}
