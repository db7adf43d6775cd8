#include "win32/resource_directory.h"

#include <algorithm>
#include <cstring>

namespace win32 {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t bigEndian16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// The end of the offset table, which is where the first entry may start.
uint64_t tableEnd(uint32_t count) { return 8 + 4 * (uint64_t{count} + 1); }

// Orders the key against the entry's name (its stored bytes without the
// trailing NULs): the common prefix decides, then the shorter text comes
// first. Answers < 0, 0 or > 0 for key before, equal to or after the name.
int compareName(std::string_view key, const uint8_t* name, uint32_t storedLength) {
  uint32_t length = storedLength;
  while (length > 0 && name[length - 1] == 0) --length;
  size_t common = std::min<size_t>(key.size(), length);
  int order = common == 0 ? 0 : std::memcmp(key.data(), name, common);
  if (order != 0) return order;
  if (key.size() == length) return 0;
  return key.size() < length ? -1 : 1;
}

void appendModifiedUtf8(std::string& out, char16_t unit) {
  if (unit != 0 && unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | (unit >> 6));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
}

void appendKeyText(std::string& out, LPCWSTR text) {
  for (; *text != 0; ++text) {
    char16_t unit = *text;
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    appendModifiedUtf8(out, unit);
  }
}

}  // namespace

uint32_t directoryCount(const uint8_t* image, uint32_t size) {
  if (image == nullptr || size < 8) return 0;
  uint32_t count = bigEndian32(image + 4);
  return tableEnd(count) <= size ? count : 0;
}

bool directoryEntry(const uint8_t* image, uint32_t size, uint32_t index, DirectoryEntry& out) {
  uint32_t count = directoryCount(image, size);
  if (index >= count) return false;
  const uint8_t* slot = image + 8 + 4 * uint64_t{index};
  uint64_t start = bigEndian32(slot);
  uint64_t end = bigEndian32(slot + 4);
  if (start < tableEnd(count) || end > size || start + 2 > end) return false;
  uint32_t nameLength = bigEndian16(image + start);
  uint64_t data = start + 2 + nameLength;
  if (data > end) return false;
  out.index = index;
  out.name = image + start + 2;
  out.nameLength = nameLength;
  out.data = image + data;
  out.size = static_cast<uint32_t>(end - data);
  return true;
}

bool findDirectoryEntry(const uint8_t* image, uint32_t size, std::string_view key, DirectoryEntry& out) {
  // A search over [low, high) of the entries. A damaged middle entry is
  // stepped over: the next sound entry above it is compared instead, and
  // the damaged ones in between leave the range whichever way it goes.
  uint32_t low = 0;
  uint32_t high = directoryCount(image, size);
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    uint32_t probe = middle;
    while (probe < high && !directoryEntry(image, size, probe, out)) ++probe;
    if (probe == high) {
      high = middle;
      continue;
    }
    int order = compareName(key, out.name, out.nameLength);
    if (order == 0) return true;
    if (order < 0) {
      high = middle;
    } else {
      low = probe + 1;
    }
  }
  return false;
}

std::string resourceKey(LPCWSTR name, LPCWSTR type) {
  std::string key;
  if (type != nullptr) {
    appendKeyText(key, type);
    key += '/';
  }
  if (name != nullptr) appendKeyText(key, name);
  return key;
}

}  // namespace win32
