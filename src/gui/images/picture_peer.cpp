#include "gui/images/picture_peer.h"

#include <algorithm>

#include "gui/images/pixel_conversion.h"
#include "gui/images/png_decoder.h"

namespace ixo {

namespace {

constexpr uint32_t kMaskVisible = 0xFF000000;
constexpr uint32_t kMaskHidden = 0xFFFFFFFF;

// The image type a decode of the source fills: grey and palette types by
// depth, ARGB for colour with alpha, else RGB.
int32_t pictureType(const ImageSource& source, bool transparent) {
  auto byDepth = [&](int32_t first) {
    switch (source.bitDepth) {
      case 1: return first;
      case 2: return first + 1;
      case 4: return first + 2;
      default: return first + 3;
    }
  };
  switch (source.colorType) {
    case 0:
    case 4: return byDepth(3);
    case 3: return byDepth(7);
    case 6: return 2;
    default: return source.bitDepth == 32 || transparent ? 2 : 1;
  }
}

// The decoder's grey levels of a 2- or 4-bit grey source; empty for
// other sources (1 and 8 bits match the grey palettes already).
std::vector<uint32_t> greyLevelsOf(const ImageSource& source) {
  std::vector<uint32_t> levels;
  bool grey = source.colorType == 0 || source.colorType == 4;
  if (!grey || (source.bitDepth != 2 && source.bitDepth != 4)) return levels;
  for (uint32_t sample = 0; sample < (1u << source.bitDepth); ++sample) {
    levels.push_back(pngGreyLevel(sample, source.bitDepth) * 0x010101);
  }
  return levels;
}

int64_t maskRowBytes(int32_t width) { return (int64_t{width} + 7) / 8; }

bool maskBit(const std::vector<uint8_t>& mask, int64_t rowBytes, int32_t x, int32_t y) {
  return (mask[static_cast<size_t>(y * rowBytes + x / 8)] & (0x80 >> (x & 7))) != 0;
}

// Calls the visitor with each chunk of rows of the surface read into
// words, and writes the chunk back when the visitor answers true.
template <typename Visit>
void forEachChunk(SurfaceBase& surface, int32_t width, int32_t height, Visit visit) {
  int32_t rows = chunkRows(width, height, 4);
  if (rows == 0) return;
  std::vector<uint32_t> words(static_cast<size_t>(width) * rows);
  for (int32_t first = 0; first < height; first += rows) {
    int32_t count = std::min(rows, height - first);
    PixelRect rect{0, 0, first, width, count};
    surface.readPixels(words.data(), rect, width);
    if (visit(words.data(), first, count)) surface.writePixels(words.data(), rect, width);
  }
}

// Sets the mask bits of the chunk's pixels (rows first.. of `count`) that
// are visible: alpha not 0, or with a key, a colour other than the key.
void markVisible(const uint32_t* words, int32_t width, int32_t first, int32_t count, std::optional<uint32_t> key,
                 std::vector<uint8_t>& mask) {
  int64_t rowBytes = maskRowBytes(width);
  for (int32_t y = 0; y < count; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t pixel = words[static_cast<size_t>(y) * width + x];
      bool visible = key ? (pixel & 0xFFFFFF) != (*key & 0xFFFFFF) : (pixel >> 24) != 0;
      if (visible) mask[static_cast<size_t>((first + y) * rowBytes + x / 8)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
}

std::vector<uint8_t> emptyMask(int32_t width, int32_t height) {
  return std::vector<uint8_t>(static_cast<size_t>(maskRowBytes(width) * height), 0);
}

// The mask of the pixels whose alpha is not 0, or whose colour is not the
// key.
std::vector<uint8_t> maskOf(NativeImage& image, std::optional<uint32_t> key) {
  std::vector<uint8_t> mask = emptyMask(image.width, image.height);
  forEachChunk(image, image.width, image.height, [&](const uint32_t* words, int32_t first, int32_t count) {
    markVisible(words, image.width, first, count, key, mask);
    return false;
  });
  return mask;
}

// Mask bytes shorter than the image's mask are not used.
const std::vector<uint8_t>* fittingMask(const std::vector<uint8_t>* maskBytes, int32_t width, int32_t height) {
  if (maskBytes == nullptr || maskBytes->size() < static_cast<size_t>(maskRowBytes(width) * height)) return nullptr;
  return maskBytes;
}

}  // namespace

DecodedPicture* DecodedPicture::fromImageSource(const ImageSource& source) {
  bool transparent = source.hasKey() || !source.paletteAlpha.empty();
  int32_t type = pictureType(source, transparent);
  const bool palette = type >= 7;
  // Grey pictures of 2 and 4 bits take the levels the decoder writes as
  // their table, so every decoded pixel matches an entry exactly.
  std::vector<uint32_t> table = palette ? source.palette : greyLevelsOf(source);
  auto image = std::make_unique<NativeImage>(source.destination.width, source.destination.height, type,
                                             table.empty() ? nullptr : table.data(),
                                             static_cast<int32_t>(table.size()));
  if (image->bitmap != nullptr && !image->hasAlphaPlane() &&
      (source.colorType == 6 || source.colorType == 4 || source.bitDepth == 32 || transparent)) {
    image->fillAlphaPlane(255);
  }
  return new DecodedPicture(std::move(image));
}

DecodedPicture* DecodedPicture::fromImageData(SurfaceBase& source, const std::vector<uint8_t>* maskBytes, int32_t type,
                                              bool forceMask) {
  ImageInfo info;
  if (!source.getInfo(info) || !acceptableImageSize(info.width, info.height)) return nullptr;
  const int32_t width = info.width, height = info.height;
  int32_t kind = classifyAlpha(source);
  auto image = std::make_unique<NativeImage>(width, height, kind == 2 ? 2 : type);
  if (image->bitmap == nullptr) return nullptr;
  // The pixels' own mask is gathered while they are copied: the copy may
  // have no alpha to read it from afterwards.
  std::vector<uint8_t> ownMask = emptyMask(width, height);
  NativeImage& target = *image;
  forEachChunk(source, width, height, [&](const uint32_t* words, int32_t first, int32_t count) {
    target.writePixels(words, {0, 0, first, width, count}, width);
    markVisible(words, width, first, count, std::nullopt, ownMask);
    return false;
  });
  auto* picture = new DecodedPicture(std::move(image));
  maskBytes = fittingMask(maskBytes, width, height);
  if (forceMask || kind == 1 || maskBytes != nullptr) {
    picture->buildMask(maskBytes != nullptr ? maskBytes : &ownMask);
    picture->toDeviceBitmap();
  } else if (kind != 2) {
    picture->toDeviceBitmap();
  }
  return picture;
}

DecodedPicture::~DecodedPicture() {
  if (mask_ != nullptr) mask_->dropRef();
}

void DecodedPicture::finish(const std::vector<uint8_t>* maskBytes, std::optional<uint32_t> key) {
  NativeImage& inner = image();
  maskBytes = fittingMask(maskBytes, inner.width, inner.height);
  if (maskBytes != nullptr || key) {
    inner.alphaPlane.clear();
    std::vector<uint8_t> keyed;
    if (maskBytes == nullptr) keyed = maskOf(inner, key);
    buildMask(maskBytes != nullptr ? maskBytes : &keyed);
    toDeviceBitmap();
    return;
  }
  const std::vector<uint8_t>& plane = inner.alphaPlane;
  bool allOpaque = std::all_of(plane.begin(), plane.end(), [](uint8_t a) { return a == 255; });
  bool onlyTwoLevels = std::all_of(plane.begin(), plane.end(), [](uint8_t a) { return a == 0 || a == 255; });
  if (allOpaque) {
    inner.alphaPlane.clear();
  } else if (onlyTwoLevels) {
    buildMask(nullptr);
  } else {
    // Partial alpha: the picture stays an image with its alpha plane.
    return;
  }
  toDeviceBitmap();
}

void DecodedPicture::buildMask(const std::vector<uint8_t>* maskBytes) {
  NativeImage& inner = image();
  std::vector<uint8_t> fromAlpha;
  if (maskBytes == nullptr) {
    fromAlpha = maskOf(inner, std::nullopt);
    maskBytes = &fromAlpha;
  }
  const std::vector<uint8_t>& mask = *maskBytes;
  int64_t rowBytes = maskRowBytes(inner.width);
  auto* maskImage = new NativeImage(inner.width, inner.height, 3);
  // The hidden pixels become transparent black, so the XOR leaves what is
  // under them (a palette image keeps its nearest entry until
  // toDeviceBitmap).
  inner.alphaPlane.clear();
  forEachChunk(inner, inner.width, inner.height, [&](uint32_t* words, int32_t first, int32_t count) {
    std::vector<uint32_t> maskWords(static_cast<size_t>(inner.width) * count);
    for (int32_t y = 0; y < count; ++y) {
      for (int32_t x = 0; x < inner.width; ++x) {
        bool visible = maskBit(mask, rowBytes, x, first + y);
        size_t at = static_cast<size_t>(y) * inner.width + x;
        if (!visible) words[at] = 0;
        maskWords[at] = visible ? kMaskVisible : kMaskHidden;
      }
    }
    maskImage->writePixels(maskWords.data(), {0, 0, first, inner.width, count}, inner.width);
    return true;
  });
  inner.alphaPlane.resize(static_cast<size_t>(int64_t{inner.width} * inner.height));
  for (int32_t y = 0; y < inner.height; ++y) {
    for (int32_t x = 0; x < inner.width; ++x) {
      inner.alphaPlane[static_cast<size_t>(int64_t{y} * inner.width + x)] = maskBit(mask, rowBytes, x, y) ? 255 : 0;
    }
  }
  if (mask_ != nullptr) mask_->dropRef();
  mask_ = maskImage;
}

void DecodedPicture::toDeviceBitmap() {
  NativeImage& inner = image();
  auto device = std::make_unique<NativeImage>();
  if (inner.bitmap == nullptr || !device->createCompatible(sharedDisplayDC(), inner.width, inner.height) ||
      device->bitmap == nullptr) {
    return;
  }
  // The pixels go first, while the inner image still has its plane to read
  // alpha from; the plane then moves over as it is. Pixels the mask hides
  // (alpha 0 since buildMask) go over as 0 whatever the inner image made
  // of them: a palette image holds its table's nearest entry instead, which
  // the XOR of drawing would put onto the background.
  const bool masked = mask_ != nullptr;
  forEachChunk(inner, inner.width, inner.height, [&](uint32_t* words, int32_t first, int32_t count) {
    for (size_t i = 0; masked && i < static_cast<size_t>(inner.width) * count; ++i) {
      if ((words[i] >> 24) == 0) words[i] = 0;
    }
    device->writePixels(words, {0, 0, first, inner.width, count}, inner.width);
    return false;
  });
  device->alphaPlane = std::move(inner.alphaPlane);
  replaceImage(std::move(device));
}

}  // namespace ixo
