// Images of packed DIBs (the clipboard's CF_DIB). The stand-in reads and
// checks a block's layout (win32/gdi/packed_dib.h, which the X11 selection
// shares); the machine's image code names its reader here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gui/images/native_image.h"
#include "win32/gdi/packed_dib.h"

namespace ixo {

using win32::gdi::convertPackedDibRow;
using win32::gdi::packedDibCarriesAlpha;
using win32::gdi::PackedDibLayout;
using win32::gdi::readPackedDibLayout;

static_assert(win32::gdi::kMaxPackedDibPixels == kMaxImagePixels, "a block the reader takes makes an image");

// A 24-bit image without alpha holding the packed DIB's pixels, top row
// first, with one reference for the caller; null when the block is refused
// or the image cannot be made.
NativeImage* imageFromPackedDib(const uint8_t* data, size_t size);

}  // namespace ixo
