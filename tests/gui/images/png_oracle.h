// libpng as the oracle of the PNG file tests: a file in memory read into
// 8-bit RGBA in the form the machine's decoder delivers (16-bit samples by
// their high byte, palettes and transparency expanded; grey of fewer than
// 8 bits is not used here), and RGBA pixels written as a file.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ixo::testing {

struct RgbaPicture {
  int width = 0;
  int height = 0;
  int colorType = -1;  // the file's
  std::vector<uint8_t> rgba;

  // The pixel as 0xAARRGGBB.
  uint32_t argb(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

inline std::optional<RgbaPicture> readWithLibpng(const std::string& file) {
  struct Source {
    const std::string* file;
    size_t at;
  } source{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  RgbaPicture picture;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, &source, [](png_structp reader, png_bytep out, png_size_t size) {
    auto* from = static_cast<Source*>(png_get_io_ptr(reader));
    if (from->file->size() - from->at < size) png_error(reader, "cut short");
    std::memcpy(out, from->file->data() + from->at, size);
    from->at += size;
  });
  png_read_info(png, info);
  picture.colorType = png_get_color_type(png, info);
  png_set_strip_16(png);
  png_set_palette_to_rgb(png);
  png_set_tRNS_to_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
  std::vector<png_bytep> rows(picture.height);
  for (int y = 0; y < picture.height; ++y) rows[y] = &picture.rgba[static_cast<size_t>(y) * picture.width * 4];
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

// A PNG file written by libpng: its header, then each row as row(y)
// gives it (rowBytes bytes in the header's form).
template <typename RowSource>
std::string writePngRows(int width, int height, int bitDepth, int colourType, bool interlaced, RowSource row) {
  std::string file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(
      png, &file,
      [](png_structp writer, png_bytep bytes, png_size_t size) {
        static_cast<std::string*>(png_get_io_ptr(writer))->append(reinterpret_cast<char*>(bytes), size);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, bitDepth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Each pass of an interlaced file reads every row again.
  int passes = interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(row(y)));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// An 8-bit RGBA file of the picture, interlaced when asked.
inline std::string writeWithLibpng(const RgbaPicture& picture, bool interlaced) {
  return writePngRows(picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, interlaced, [&](int y) {
    return &picture.rgba[static_cast<size_t>(y) * picture.width * 4];
  });
}

}  // namespace ixo::testing
