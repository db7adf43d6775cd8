// Writes .ixo containers in the layout that vm/classes/container.h reads:
//
//   "IXO2", the big-endian entry count N, N + 1 big-endian offsets from the
//   image's start (entry i runs to offset i + 1), then the entries sorted
//   by name as unsigned bytes, each a 16-bit big-endian name length, the
//   name and the data.
//
// These are plain containers: every entry is stored as it is given. Packed
// classes with their shared class and UTF pools ("_ClassPool_",
// "_UtfPool_") are a transformation of the entry list made before
// writeContainerImage: tools/class_packer.h.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ixo::tools {

struct ImageEntry {
  std::string name;
  std::string data;
};

// Adds the regular files under directory, each named by its path relative
// to the directory with '/' separators. False with the reason in error.
bool addDirectoryEntries(const std::filesystem::path& directory, std::vector<ImageEntry>& entries, std::string& error);
// Adds one file under the given name. False with the reason in error.
bool addFileEntry(const std::filesystem::path& file, const std::string& name, std::vector<ImageEntry>& entries,
                  std::string& error);

// Lays the entries out as a container image. Refuses, with the reason in
// error, what a reader could not find again: an empty name, a name that
// ends in NUL (read as padding), a name longer than 65535 bytes, a name
// given twice, and an image of 2 GB or more.
bool writeContainerImage(std::vector<ImageEntry> entries, std::string& image, std::string& error);

}  // namespace ixo::tools
