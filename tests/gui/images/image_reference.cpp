// The corpora test's oracle: writes the pixels libpng or libjpeg decodes
// from a file as a binary PPM (and, for PNG, the alpha as a binary PGM),
// in the form the machine's decoders deliver them: 16-bit samples by their
// high byte, palettes and transparency expanded, and grey of 1, 2 and 4
// bits by the decoders' rule (the sample shifted to the top of the byte,
// 255 with every bit set). Reads lines of "png|jpeg IMAGE OUT.ppm OUT.pgm"
// from its input; exits 1 when a file could not be decoded.
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  std::vector<unsigned char> alpha;
};

bool writeNetpbm(const std::string& path, const char* magic, const Pixels& image,
                 const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << magic << "\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

unsigned char lowDepthLevel(unsigned value, int depth) {
  return value == (1u << depth) - 1 ? 255 : static_cast<unsigned char>(value << (8 - depth));
}

bool readPng(const std::string& path, Pixels& image) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<unsigned char> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  int depth = png_get_bit_depth(png, info);
  int type = png_get_color_type(png, info);
  bool lowGrey = (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) && depth < 8;
  png_color_16p key = nullptr;
  bool greyKey = lowGrey && png_get_tRNS(png, info, nullptr, nullptr, &key) != 0;
  unsigned keyValue = greyKey ? key->gray : 0x10000;
  if (lowGrey) {
    // Raw samples, one a byte; the level and the key are applied below.
    png_set_packing(png);
  } else {
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_tRNS_to_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  size_t rowBytes = png_get_rowbytes(png, info);
  rows.resize(rowBytes * image.height);
  std::vector<png_bytep> pointers(image.height);
  for (int y = 0; y < image.height; ++y) pointers[y] = rows.data() + rowBytes * y;
  png_read_image(png, pointers.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  const size_t step = lowGrey ? 1 : 4;
  for (int y = 0; y < image.height; ++y) {
    for (size_t x = 0; x < static_cast<size_t>(image.width); ++x) {
      const unsigned char* pixel = pointers[y] + x * step;
      unsigned char level = lowGrey ? lowDepthLevel(pixel[0], depth) : 0;
      for (int c = 0; c < 3; ++c) image.rgb.push_back(lowGrey ? level : pixel[c]);
      image.alpha.push_back(lowGrey ? (pixel[0] == keyValue ? 0 : 255) : pixel[3]);
    }
  }
  return true;
}

struct JpegErrors {
  jpeg_error_mgr standard;
  std::jmp_buf jump;
};

bool readJpeg(const std::string& path, Pixels& image) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.standard);
  errors.standard.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->jump, 1);
  };
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  std::vector<JSAMPLE> row(info.output_width * info.output_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (unsigned x = 0; x < info.output_width; ++x) {
      for (int c = 0; c < 3; ++c) image.rgb.push_back(row[x * info.output_components + (info.output_components == 3 ? c : 0)]);
      image.alpha.push_back(255);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

}  // namespace

int main() {
  int status = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string kind, path, ppm, pgm;
    if (!(words >> kind >> path >> ppm >> pgm)) continue;
    Pixels image;
    bool read = kind == "png" ? readPng(path, image) : readJpeg(path, image);
    if (!read || !writeNetpbm(ppm, "P6", image, image.rgb) || !writeNetpbm(pgm, "P5", image, image.alpha)) {
      std::cerr << path << ": not decoded\n";
      status = 1;
    }
  }
  return status;
}
