// The pixel half of BMP decoding. The class library reads the headers and
// the palette into an ImageSource; this decoder reads the file from its
// start, skips to the pixel data and delivers the uncompressed rows
// (stored bottom-up) of 1, 2, 4, 8, 24 and 32 bits as 0xAARRGGBB words.
// Compressed bitmaps are not decoded: their bytes are read as plain rows.
#pragma once

#include "gui/images/image_source.h"
#include "platform/stream.h"

namespace ixo {

// False for a short header, gap or row, a depth without a conversion, or a
// row size beyond the cap. A bitmap of no rows succeeds. Rows delivered
// before a failure stay delivered.
bool decodeBmp(PixelConsumer& consumer, const ImageSource& source, Stream& stream);

}  // namespace ixo
