// What the tests check of a PDF written by the printers: the pages with
// their media boxes, and each page's raster (the image XObjects in file
// order, inflated). Enough for the files cairo writes, nothing more: the
// objects are found by their dictionary text, streams are inflated from
// the "stream" keyword until zlib's end.
#pragma once
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct PdfImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top down

  // 0xRRGGBB, or -1 outside the image.
  long pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    if (at + 2 >= rgb.size()) return -1;
    return (long{rgb[at]} << 16) | (long{rgb[at + 1]} << 8) | rgb[at + 2];
  }
};

struct PdfSummary {
  // Each page's media box width and height in points.
  std::vector<std::pair<double, double>> pageSizes;
  std::vector<PdfImage> images;
  // Where each drawn image lands: the matrix of the last "cm" before its
  // "Do" in the content streams (a d e f: width, minus height, left and
  // top from the bottom, in points, as cairo writes a raster).
  std::vector<std::array<double, 4>> placements;
};

namespace pdf_summary_detail {

inline int numberAfter(const std::string& text, size_t from, size_t end, const char* key) {
  size_t at = text.find(key, from);
  if (at == std::string::npos || at >= end) return 0;
  return std::atoi(text.c_str() + at + std::char_traits<char>::length(key));
}

inline std::vector<uint8_t> inflateAt(const std::string& text, size_t at) {
  std::vector<uint8_t> out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
  stream.avail_in = static_cast<uInt>(text.size() - at);
  uint8_t chunk[65536];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  }
  inflateEnd(&stream);
  return out;
}

}  // namespace pdf_summary_detail

inline PdfSummary summarisePdf(const std::string& text) {
  using namespace pdf_summary_detail;
  PdfSummary out;
  for (size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1)) {
    if (text.compare(at, 12, "/Type /Pages") == 0) continue;
    size_t end = text.find(">>", at);
    size_t box = text.find("/MediaBox [", at);
    if (box == std::string::npos || box > end) box = text.rfind("/MediaBox [", at);
    double width = 0, height = 0;
    if (box != std::string::npos) {
      double left, bottom;
      std::sscanf(text.c_str() + box + 11, "%lf %lf %lf %lf", &left, &bottom, &width, &height);
    }
    out.pageSizes.emplace_back(width, height);
  }
  for (size_t at = text.find("stream"); at != std::string::npos; at = text.find("stream", at + 1)) {
    size_t start = text.rfind("<<", at);
    if (text.compare(at - 3, 3, "end") == 0 || start == std::string::npos ||
        text.find("/Subtype /Image", start) < at) {
      continue;
    }
    size_t data = at + 6;
    if (text.compare(data, 2, "\r\n") == 0) data += 2; else if (text[data] == '\n') data += 1;
    std::vector<uint8_t> inflated = inflateAt(text, data);
    std::string content(inflated.begin(), inflated.end());
    for (size_t draw = content.find(" Do"); draw != std::string::npos; draw = content.find(" Do", draw + 1)) {
      size_t matrix = content.rfind(" cm", draw);
      if (matrix == std::string::npos) continue;
      size_t line = content.rfind('\n', matrix);
      double a, b, c, d, e, f;
      if (std::sscanf(content.c_str() + (line == std::string::npos ? 0 : line + 1), "%lf %lf %lf %lf %lf %lf", &a, &b, &c,
                      &d, &e, &f) == 6) {
        out.placements.push_back({a, d, e, f});
      }
    }
  }
  for (size_t at = text.find("/Subtype /Image"); at != std::string::npos; at = text.find("/Subtype /Image", at + 1)) {
    size_t start = text.rfind("<<", at);
    size_t data = text.find("stream", at);
    if (start == std::string::npos || data == std::string::npos) break;
    PdfImage image;
    image.width = numberAfter(text, start, data, "/Width ");
    image.height = numberAfter(text, start, data, "/Height ");
    data += 6;
    if (text.compare(data, 2, "\r\n") == 0) data += 2; else if (text[data] == '\n') data += 1;
    image.rgb = inflateAt(text, data);
    out.images.push_back(std::move(image));
  }
  return out;
}
