// Builds icon files for tests: the layout that ExtractIconExW reads from
// "ICON" resources (win32/gui/module_icons.h).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace icon_file {

inline void putLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

// An icon file of square images of the sides, each filled with the colour
// (0xAARRGGBB) and a clear mask.
inline std::string iconFile(const std::vector<std::pair<int, uint32_t>>& images) {
  std::string header;
  putLittle(header, 0, 2);
  putLittle(header, 1, 2);
  putLittle(header, static_cast<uint32_t>(images.size()), 2);
  std::string bodies;
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (auto [side, colour] : images) {
    std::string image;
    putLittle(image, 40, 4);
    putLittle(image, side, 4);
    putLittle(image, 2 * side, 4);
    putLittle(image, 1, 2);
    putLittle(image, 32, 2);
    image += std::string(24, '\0');
    for (int i = 0; i < side * side; ++i) putLittle(image, colour, 4);
    image += std::string(static_cast<size_t>((side + 31) / 32 * 4 * side), '\0');
    header += static_cast<char>(side);
    header += std::string(3, '\0');
    putLittle(header, 1, 2);
    putLittle(header, 32, 2);
    putLittle(header, static_cast<uint32_t>(image.size()), 4);
    putLittle(header, offset + static_cast<uint32_t>(bodies.size()), 4);
    bodies += image;
  }
  return header + bodies;
}

}  // namespace icon_file
