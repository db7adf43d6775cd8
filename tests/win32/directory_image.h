// Builds resource directories in the container layout for tests: "IXO2",
// the big-endian entry count, count + 1 big-endian offsets and the entries
// (16-bit big-endian name-field length, the name field, the data), in the
// order given. Tests damage an image afterwards through putBigEndian.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using DirectoryEntries = std::vector<std::pair<std::string, std::string>>;

inline void putBigEndian(std::string& image, size_t at, uint32_t value, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) image[at + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

// Where entry i's offset is kept in the image.
inline size_t offsetSlot(size_t index) { return 8 + 4 * index; }

// Each entry: the name field as stored (padding NULs included) and the data.
inline std::string directoryImage(const DirectoryEntries& entries) {
  std::string image = "IXO2";
  image.resize(offsetSlot(entries.size() + 1));
  putBigEndian(image, 4, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    putBigEndian(image, offsetSlot(i), static_cast<uint32_t>(image.size()));
    std::string field(2, '\0');
    putBigEndian(field, 0, static_cast<uint32_t>(entries[i].first.size()), 2);
    image += field + entries[i].first + entries[i].second;
  }
  putBigEndian(image, offsetSlot(entries.size()), static_cast<uint32_t>(image.size()));
  return image;
}

inline std::string bigEndian(uint32_t value) {
  std::string word(4, '\0');
  putBigEndian(word, 0, value);
  return word;
}

// A block of data appended to an executable that will start at file offset
// `start`: its length word, the padding that puts the payload on a multiple
// of 4, the payload and the length word again.
inline std::string appendedBlock(const std::string& payload, size_t start) {
  size_t padding = (4 - (start + 4) % 4) % 4;
  auto length = static_cast<uint32_t>(4 + padding + payload.size() + 4);
  return bigEndian(length) + std::string(padding, '\0') + payload + bigEndian(length);
}
