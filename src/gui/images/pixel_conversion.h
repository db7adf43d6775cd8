// Pixel conversion between scan lines of every image type and ARGB words,
// and the alpha classification of a surface or a block of words.
//
// A scan line holds one row of an image in the format its ImageInfo
// describes: bytes (scanLineType 1) or 32-bit words (2); RGB, ARGB, or
// indices of 1, 2, 4 or 8 bits packed most significant bits first into a
// grey palette or the image's colour table. The functions here trust the
// sizes they are given: callers holding language arrays check first that
// every row lies inside them (scanLineElements says how long one row is).
#pragma once
#include <cstdint>

#include "gui/images/native_image.h"

namespace ixo {

// The grey palette of 1, 2, 4 or 8 bits per pixel (2^bits entries of
// alpha 0), made once and kept.
const uint32_t* greyPalette(int32_t bits);

// Bits per pixel of a packed type (3-10), else 0.
int32_t packedBits(int32_t imageType);

// The colour table to read packed pixels through: the image's own, else
// the grey palette of a grey type. False (nothing set) for an indexed
// type without a table. Other types answer true with no table.
bool paletteOf(const ImageInfo& info, const uint32_t*& table, int32_t& count);

// Elements (bytes or words) one scan line of the info's width needs; -1
// for an image type or scan-line type this conversion does not know, or a
// negative width.
int64_t scanLineElements(const ImageInfo& info);

// Rows of scan lines (lineLength elements apart; below 1: scanLineLength)
// to ARGB words (rows outStride apart). False for indexed data without a
// table or an unknown format. Packed pixels come out opaque; an index past
// the table reads as black.
bool scanLinesToArgb(const ImageInfo& info, const void* lines, int32_t lineLength, uint32_t* out, int32_t outStride,
                     int32_t rows);

// The mirror: ARGB words to scan lines. Packed types take the palette
// entry of the same RGB (the previous pixel's index for a repeated colour),
// else the nearest one by the sum of channel distances.
bool argbToScanLines(const uint32_t* in, int32_t inStride, const ImageInfo& info, void* lines, int32_t lineLength,
                     int32_t rows);

// Clips the rectangle to {0, 0, width, height} and answers the first word
// of the clipped rectangle in words (rows stride apart); null when
// nothing is left.
uint32_t* clipToImage(int32_t width, int32_t height, PixelRect& rect, uint32_t* words, int32_t stride);

// 2 at the first word with 0 < alpha < 255, else 1 when some word has
// alpha 0, else 0.
int32_t alphaKind(const uint32_t* pixels, int32_t width, int32_t rows, int32_t stride);

// The same for a surface read row by row; 0 for a surface whose image type
// is not ARGB.
int32_t classifyAlpha(SurfaceBase& surface);

}  // namespace ixo
