/*
 * Builds a container image from named entries, gathered from single files or whole directory
 * trees. The writer sorts the entries by name, checks each name and the total size, then emits
 * "IXO2", a big-endian entry count, count+1 offsets, and for each entry its 2-byte name length,
 * name and data.
 */
#include "tools/container_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace ixo::tools {
namespace {

namespace fs = std::filesystem;

// Images stay below 2 GB, so every offset is a positive 32-bit number.
constexpr uint64_t kImageLimit = 0x7fffffff;
// Each name is stored after a 2-byte length, so it can hold at most 65535 bytes.
constexpr size_t kNameLimit = 0xffff;

// Unsigned byte order, the order of the reader's binary search.
bool nameBefore(const ImageEntry& a, const ImageEntry& b) {
  size_t common = std::min(a.name.size(), b.name.size());
  int order = std::memcmp(a.name.data(), b.name.data(), common);
  // When one name is a prefix of the other, the shorter one sorts first, so "ab" comes before
  // "abc".
  return order != 0 ? order < 0 : a.name.size() < b.name.size();
}

void appendBigEndian(std::string& out, uint64_t value, int bytes) {
  // Writes the most significant byte first, so 0x0102 in 4 bytes gives 00 00 01 02; any higher
  // bits are dropped.
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// The reason a name cannot be found again, or null.
const char* nameFault(const std::string& name) {
  if (name.empty()) return "an entry name is empty";
  if (name.back() == '\0') return "an entry name ends in a NUL byte";
  if (name.size() > kNameLimit) return "an entry name is longer than 65535 bytes";
  return nullptr;
}

}  // namespace

bool addFileEntry(const fs::path& file, const std::string& name, std::vector<ImageEntry>& entries, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream data;
  if (in) data << in.rdbuf();
  // A file that cannot be opened leaves in false, and a failed read sets badbit.
  if (!in || in.bad()) {
    error = "cannot read " + file.string();
    return false;
  }
  entries.push_back({name, data.str()});
  return true;
}

bool addDirectoryEntries(const fs::path& directory, std::vector<ImageEntry>& entries, std::string& error) {
  std::error_code code;
  if (!fs::is_directory(directory, code)) {
    error = directory.string() + " is not a directory";
    return false;
  }
  // An error while listing ends the loop and is reported after it.
  for (fs::recursive_directory_iterator it(directory, code), end; !code && it != end; it.increment(code)) {
    if (!it->is_regular_file()) continue;
    // The name is the path relative to the directory with forward slashes, so dir/a/b.class
    // becomes "a/b.class".
    if (!addFileEntry(it->path(), it->path().lexically_relative(directory).generic_string(), entries, error)) {
      return false;
    }
  }
  if (code) {
    error = "cannot list " + directory.string() + ": " + code.message();
    return false;
  }
  return true;
}

bool writeContainerImage(std::vector<ImageEntry> entries, std::string& image, std::string& error) {
  std::sort(entries.begin(), entries.end(), nameBefore);
  // 8 bytes of magic and count plus count+1 offsets, so 2 entries give 8 + 12 = 20.
  uint64_t size = 8 + 4 * (uint64_t{entries.size()} + 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (const char* fault = nameFault(entries[i].name)) {
      error = fault;
      return false;
    }
    // Sorting puts equal names next to each other, so comparing neighbours finds every duplicate.
    if (i > 0 && entries[i].name == entries[i - 1].name) {
      error = "the entry name " + entries[i].name + " is given twice";
      return false;
    }
    size += 2 + entries[i].name.size() + entries[i].data.size();
  }
  if (size > kImageLimit) {
    error = "the container would reach 2 GB";
    return false;
  }
  // All checks are done before this point, so a refused image leaves image as it was.
  image.clear();
  image.reserve(size);
  image += "IXO2";
  appendBigEndian(image, entries.size(), 4);
  uint64_t offset = 8 + 4 * (uint64_t{entries.size()} + 1);
  for (const ImageEntry& entry : entries) {
    appendBigEndian(image, offset, 4);
    offset += 2 + entry.name.size() + entry.data.size();
  }
  // The extra offset marks the end of the last entry and equals the total image size.
  appendBigEndian(image, offset, 4);
  for (const ImageEntry& entry : entries) {
    appendBigEndian(image, entry.name.size(), 2);
    image += entry.name;
    image += entry.data;
  }
  return true;
}

}  // namespace ixo::tools
