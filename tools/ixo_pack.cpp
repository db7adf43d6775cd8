// ixo_pack: writes a plain .ixo container, or with -p one whose class files
// are packed into a class pool (tools/class_packer.h).
//
//   ixo_pack [-p] -o OUTPUT PATH...
//
// A directory contributes every file under it, named by its path relative
// to the directory (classes/java/lang/Object.class becomes
// java/lang/Object.class); a file is named by its relative path as given.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/class_packer.h"
#include "tools/container_writer.h"

namespace {

namespace fs = std::filesystem;
using ixo::tools::ImageEntry;

// The entry name of a file argument: its normalised relative path, or ""
// when the path leaves the current directory.
std::string fileEntryName(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (normal.is_absolute() || normal.empty() || *normal.begin() == "..") return {};
  return normal.generic_string();
}

bool addArgument(const char* argument, std::vector<ImageEntry>& entries, std::string& error) {
  std::error_code code;
  if (fs::is_directory(argument, code)) return ixo::tools::addDirectoryEntries(argument, entries, error);
  std::string name = fileEntryName(argument);
  if (name.empty()) {
    error =
        std::string(argument) + ": a file is named by its relative path, which must stay below the current directory";
    return false;
  }
  return ixo::tools::addFileEntry(argument, name, entries, error);
}

}  // namespace

int main(int argc, char** argv) {
  bool packed = argc > 1 && std::strcmp(argv[1], "-p") == 0;
  int first = packed ? 2 : 1;
  if (argc < first + 3 || std::strcmp(argv[first], "-o") != 0) {
    std::fputs("usage: ixo_pack [-p] -o OUTPUT PATH...\n", stderr);
    return 2;
  }
  const char* output = argv[first + 1];
  std::vector<ImageEntry> entries;
  std::string error;
  for (int i = first + 2; i < argc; ++i) {
    if (!addArgument(argv[i], entries, error)) {
      std::fprintf(stderr, "ixo_pack: %s\n", error.c_str());
      return 1;
    }
  }
  std::string image;
  bool written = packed ? ixo::tools::packClasses(entries, error) &&
                              ixo::tools::writePackedContainerImage(std::move(entries), image, error)
                        : ixo::tools::writeContainerImage(std::move(entries), image, error);
  if (!written) {
    std::fprintf(stderr, "ixo_pack: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "ixo_pack: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
